/*
 * Holds two editions as pairs of atomics, the program's own and the current one, both starting as
 * the build's. FixProgramEdition changes both pairs, while Set, SetBrand and SetProduct change
 * only the current one and Reset copies the program's pair back over it. The Is... tests, Settings
 * and Marker keep no copy: they read the current pair at each call, so a change shows at once.
 */
#include "foundation/edition.h"

#include <atomic>

namespace EDITION {
namespace {

// Constant initialisation matters here: static constructors in other source files can already read
// the build's edition.
constinit std::atomic<int> CurrentBrandValue{static_cast<int>(BuiltBrand)};
constinit std::atomic<int> CurrentProductValue{static_cast<int>(BuiltProduct)};
constinit std::atomic<int> ProgramBrandValue{static_cast<int>(BuiltBrand)};
constinit std::atomic<int> ProgramProductValue{static_cast<int>(BuiltProduct)};

}  // namespace

BRAND ProgramBrand() { return static_cast<BRAND>(ProgramBrandValue.load()); }
PRODUCT ProgramProduct() { return static_cast<PRODUCT>(ProgramProductValue.load()); }

void FixProgramEdition(BRAND brand, PRODUCT product) {
  ProgramBrandValue.store(static_cast<int>(brand));
  ProgramProductValue.store(static_cast<int>(product));
  Set(brand, product);
}

BRAND CurrentBrand() { return static_cast<BRAND>(CurrentBrandValue.load()); }
PRODUCT CurrentProduct() { return static_cast<PRODUCT>(CurrentProductValue.load()); }

// Two separate stores, not one atomic step: a thread reading in between would see the new brand
// with the old product, so set the edition before other threads run.
void Set(BRAND brand, PRODUCT product) {
  SetBrand(brand);
  SetProduct(product);
}

void SetBrand(BRAND brand) { CurrentBrandValue.store(static_cast<int>(brand)); }
void SetProduct(PRODUCT product) { CurrentProductValue.store(static_cast<int>(product)); }
void Reset() { Set(ProgramBrand(), ProgramProduct()); }

bool IsQuorin() { return CurrentBrand() == BRAND::QUORIN; }
bool IsZentu() { return CurrentBrand() == BRAND::ZENTU; }
bool IsVorn() { return CurrentBrand() == BRAND::VORN; }
bool IsVexa() { return CurrentProduct() == PRODUCT::VEXA; }
bool IsZep() { return CurrentProduct() == PRODUCT::ZEP; }
bool IsWev() { return CurrentProduct() == PRODUCT::WEV; }

SETTINGS SettingsFor(BRAND brand, PRODUCT product) {
  // The Vorn brand keeps its settings under the Zentu root.
  if (brand == BRAND::QUORIN) {
    switch (product) {
      case PRODUCT::VEXA:
        return {QStringLiteral("Software\\Quorin\\VEXA"), QStringLiteral("VEXA"), 387, 158};
      case PRODUCT::ZEP:
        return {QStringLiteral("Software\\Quorin\\ZEP"), QStringLiteral("Quorin ZEP"), 389, 164};
      case PRODUCT::WEV:
        return {QStringLiteral("Software\\Quorin\\WEV"), QStringLiteral("Quorin WEV"), 391, 167};
    }
  }
  if (brand == BRAND::ZENTU && product == PRODUCT::ZEP)
    return {QStringLiteral("Software\\Zentu\\ZEP"), QStringLiteral("Zentu"), 388, 160};
  if (brand == BRAND::VORN && product == PRODUCT::ZEP)
    return {QStringLiteral("Software\\Zentu\\ZEP"), QStringLiteral("Vorn"), 444, 445};
  // Reached by pairs such as Zentu with Vexa; Quorin has a row for each product, the other brands
  // only for Zep.
  return {};
}

SETTINGS Settings() { return SettingsFor(CurrentBrand(), CurrentProduct()); }

QString BrandName(BRAND brand) {
  switch (brand) {
    case BRAND::QUORIN:
      return QStringLiteral("Quorin");
    case BRAND::ZENTU:
      return QStringLiteral("Zentu");
    case BRAND::VORN:
      break;
  }
  // Vorn leaves the switch by break, so the function returns a name on each path without a default
  // label.
  return QStringLiteral("Vorn");
}

QString ProductName(PRODUCT product) {
  switch (product) {
    case PRODUCT::VEXA:
      return QStringLiteral("Vexa");
    case PRODUCT::WEV:
      return QStringLiteral("Wev");
    case PRODUCT::ZEP:
      break;
  }
  return QStringLiteral("Zep");
}

// Only the product is put in capitals: Quorin with Wev gives "QuorinWEV".
QString Marker() { return BrandName(CurrentBrand()) + ProductName(CurrentProduct()).toUpper(); }

}  // namespace EDITION
