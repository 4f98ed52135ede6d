#pragma once
// The few services of the application object that the lower layers use: the edition's settings
// root, the settings user id, the edition predicates and the wait cursor. Start-up sets them on
// the UI thread before any setting is read; afterwards any thread reads them. Tests set their own.
#include <QString>
#include <functional>

#include "foundation/edition.h"

namespace APP_SERVICES {

// The edition's registry path under HKEY_CURRENT_USER ("Software\Zentu\ZEP" for this build);
// every per-user settings path of the application begins with it.
QString ApplicationRegistryKey();
void SetApplicationRegistryKey(const QString &path);

// The framework registry key and profile name; dialog placement lives under
// "software\<registry key>\<profile name>\<section>".
QString FrameworkRegistryKey();
QString FrameworkProfileName();
void SetFrameworkRegistryKey(const QString &registryKey, const QString &profileName);

// "VEXA" in every edition: the user id of the table settings store.
QString GetSettingsUserId();

// The edition's brand (EDITION, set once at start; tests set their own).
bool IsQuorin();
bool IsZentu();
bool IsVorn();
using BRAND = EDITION::BRAND;
// Sets the brand of the edition; the clear form goes back to the build's brand.
void OverrideBrandForTest(BRAND brand);
void ClearBrandOverride();
// The same for the product (the Wev forms of the lists and commands).
using PRODUCT = EDITION::PRODUCT;
void OverrideProductForTest(PRODUCT product);
void ClearProductOverride();

// The wait cursor: the application installs begin/end hooks (a GUI-less program has none).
void SetWaitCursorHooks(std::function<void()> begin, std::function<void()> end);

}  // namespace APP_SERVICES

// A wait cursor kept on the stack for the length of a long operation.
class HOURGLASS {
 public:
  HOURGLASS();
  ~HOURGLASS();
  HOURGLASS(const HOURGLASS &) = delete;
  HOURGLASS &operator=(const HOURGLASS &) = delete;
};
