#pragma once
// The edition (brand and product) fixed when the program is built, from the CMake options
// EDITION_BRAND and EDITION_PRODUCT. Any thread may read it.
#include "edition_config.h"

namespace EDITION {

constexpr bool SameText(const char *a, const char *b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

constexpr const char *Brand = ZEP_EDITION_BRAND;
constexpr const char *Product = ZEP_EDITION_PRODUCT;
constexpr bool IsQuorin = SameText(ZEP_EDITION_BRAND, "Quorin");
constexpr bool IsZentu = SameText(ZEP_EDITION_BRAND, "Zentu");
constexpr bool IsVorn = SameText(ZEP_EDITION_BRAND, "Vorn");
constexpr bool IsVexa = SameText(ZEP_EDITION_PRODUCT, "Vexa");
constexpr bool IsZep = SameText(ZEP_EDITION_PRODUCT, "Zep");
constexpr bool IsWev = SameText(ZEP_EDITION_PRODUCT, "Wev");
static_assert(IsQuorin || IsZentu || IsVorn, "EDITION_BRAND must be Quorin, Zentu or Vorn");
static_assert(IsVexa || IsZep || IsWev, "EDITION_PRODUCT must be Vexa, Zep or Wev");

}  // namespace EDITION
