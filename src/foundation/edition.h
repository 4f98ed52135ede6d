#pragma once
// The edition: a brand (Quorin, Zentu, Vorn) and a product (Vexa, Zep, Wev). The build gives the
// default (CMake options EDITION_BRAND and EDITION_PRODUCT); the application sets the edition
// once at start, on the UI thread before other threads run, and tests set other editions to run
// their branches in one build. Any thread reads it.
#include <QString>

#include "edition_config.h"

namespace EDITION {

enum class BRAND { QUORIN, ZENTU, VORN };
enum class PRODUCT { VEXA, ZEP, WEV };

constexpr bool SameText(const char *a, const char *b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The build's names. They also name the program's own folders (data, settings, temporary files),
// which stay those of the build whatever edition a test sets.
constexpr const char *Brand = ZEP_EDITION_BRAND;
constexpr const char *Product = ZEP_EDITION_PRODUCT;
static_assert(SameText(Brand, "Quorin") || SameText(Brand, "Zentu") || SameText(Brand, "Vorn"),
              "EDITION_BRAND must be Quorin, Zentu or Vorn");
static_assert(SameText(Product, "Vexa") || SameText(Product, "Zep") || SameText(Product, "Wev"),
              "EDITION_PRODUCT must be Vexa, Zep or Wev");
constexpr BRAND BuiltBrand = SameText(Brand, "Quorin")  ? BRAND::QUORIN
                             : SameText(Brand, "Zentu") ? BRAND::ZENTU
                                                        : BRAND::VORN;
constexpr PRODUCT BuiltProduct = SameText(Product, "Vexa")  ? PRODUCT::VEXA
                                 : SameText(Product, "Wev") ? PRODUCT::WEV
                                                            : PRODUCT::ZEP;

// The program's own edition: the build's, unless the program's main fixed another before anything
// else ran (the build's tests start a program of each product; users get one product per build).
BRAND ProgramBrand();
PRODUCT ProgramProduct();
void FixProgramEdition(BRAND brand, PRODUCT product);

// The current edition (the program's until set).
BRAND CurrentBrand();
PRODUCT CurrentProduct();
void Set(BRAND brand, PRODUCT product);
void SetBrand(BRAND brand);
void SetProduct(PRODUCT product);
// Back to the program's edition.
void Reset();

bool IsQuorin();
bool IsZentu();
bool IsVorn();
bool IsVexa();
bool IsZep();
bool IsWev();

// What the edition fixes: the registry root of every per-user setting, the short name written
// into PROGRAM_INFO, and the string ids of the title (the application name) and of the short
// title (heading printed lists). Pairs without a row give an empty root and ids 0.
struct SETTINGS {
  QString RegistryRoot;
  QString ShortName;
  int TitleId = 0;
  int ShortTitleId = 0;
};
SETTINGS Settings();
SETTINGS SettingsFor(BRAND brand, PRODUCT product);

// The edition marker: the brand's name and the product's in capitals ("VornZEP").
QString Marker();
QString BrandName(BRAND brand);
QString ProductName(PRODUCT product);

}  // namespace EDITION
