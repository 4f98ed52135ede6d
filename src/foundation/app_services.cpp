/*
 * Holds process-wide settings in namespace-scope variables. The registry paths and the profile
 * name share one mutex, and their getters return copies, so a caller's text stays valid when a
 * setter runs later. Brand and product calls keep no state here and pass straight to EDITION.
 * HOURGLASS runs the begin hook when constructed and the end hook when destroyed.
 */
#include "foundation/app_services.h"

#include <QMutex>
#include <QMutexLocker>

#include "foundation/edition.h"

namespace APP_SERVICES {
namespace {

// The edition's root as the build fixes it; start-up sets the root of the edition it chose.
QString DefaultRegistryKey() {
  return EDITION::SettingsFor(EDITION::BuiltBrand, EDITION::BuiltProduct).RegistryRoot;
}

QMutex Lock;
// Computed during static initialisation, before main; SetApplicationRegistryKey replaces it.
QString RegistryKey = DefaultRegistryKey();
// The same in every edition.
QString FrameworkKey = QStringLiteral("Quorin\\VEXA");
QString ProfileName = QStringLiteral("Quorin VEXA");
std::function<void()> WaitBegin;
std::function<void()> WaitEnd;

}  // namespace

QString ApplicationRegistryKey() {
  QMutexLocker l(&Lock);
  return RegistryKey;
}

void SetApplicationRegistryKey(const QString &path) {
  QMutexLocker l(&Lock);
  RegistryKey = path;
}

QString FrameworkRegistryKey() {
  QMutexLocker l(&Lock);
  return FrameworkKey;
}

QString FrameworkProfileName() {
  QMutexLocker l(&Lock);
  return ProfileName;
}

// One lock covers both assignments, but each getter locks by itself, so readers get a matching
// pair only once this has finished.
void SetFrameworkRegistryKey(const QString &registryKey, const QString &profileName) {
  QMutexLocker l(&Lock);
  FrameworkKey = registryKey;
  ProfileName = profileName;
}

QString GetSettingsUserId() { return QStringLiteral("VEXA"); }

bool IsQuorin() { return EDITION::IsQuorin(); }
bool IsZentu() { return EDITION::IsZentu(); }
bool IsVorn() { return EDITION::IsVorn(); }
void OverrideBrandForTest(BRAND brand) { EDITION::SetBrand(brand); }
void ClearBrandOverride() { EDITION::SetBrand(EDITION::ProgramBrand()); }
void OverrideProductForTest(PRODUCT product) { EDITION::SetProduct(product); }
void ClearProductOverride() { EDITION::SetProduct(EDITION::ProgramProduct()); }

void SetWaitCursorHooks(std::function<void()> begin, std::function<void()> end) {
  WaitBegin = std::move(begin);
  WaitEnd = std::move(end);
}

}  // namespace APP_SERVICES

HOURGLASS::HOURGLASS() {
  // Calling an empty std::function would throw, hence the test; nested objects each run the hook.
  if (APP_SERVICES::WaitBegin) APP_SERVICES::WaitBegin();
}

HOURGLASS::~HOURGLASS() {
  if (APP_SERVICES::WaitEnd) APP_SERVICES::WaitEnd();
}
