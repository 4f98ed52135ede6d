#include "foundation/app_services.h"

#include "foundation/edition.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace APP_SERVICES {
namespace {

QString DefaultRegistryKey() {
  // The Zentu and Vorn brands share the Zentu root; the Quorin brand has its own per product.
  if (EDITION::IsQuorin) {
    if (EDITION::IsVexa) return QStringLiteral("Software\\Quorin\\VEXA");
    if (EDITION::IsWev) return QStringLiteral("Software\\Quorin\\WEV");
    return QStringLiteral("Software\\Quorin\\ZEP");
  }
  if (EDITION::IsVexa) return QStringLiteral("Software\\Zentu\\VEXA");
  if (EDITION::IsWev) return QStringLiteral("Software\\Zentu\\WEV");
  return QStringLiteral("Software\\Zentu\\ZEP");
}

QMutex Lock;
QString RegistryKey = DefaultRegistryKey();
QString FrameworkKey = QStringLiteral(ZEP_EDITION_BRAND);
QString ProfileName = QStringLiteral(ZEP_EDITION_PRODUCT);
std::atomic<int> BrandOverride{-1};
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

void SetFrameworkRegistryKey(const QString &registryKey, const QString &profileName) {
  QMutexLocker l(&Lock);
  FrameworkKey = registryKey;
  ProfileName = profileName;
}

QString GetSettingsUserId() { return QStringLiteral("VEXA"); }

static BRAND BuiltBrand() {
  if (EDITION::IsQuorin) return BRAND::QUORIN;
  if (EDITION::IsZentu) return BRAND::ZENTU;
  return BRAND::VORN;
}

static BRAND CurrentBrand() {
  const int o = BrandOverride.load();
  return o < 0 ? BuiltBrand() : static_cast<BRAND>(o);
}

bool IsQuorin() { return CurrentBrand() == BRAND::QUORIN; }
bool IsZentu() { return CurrentBrand() == BRAND::ZENTU; }
bool IsVorn() { return CurrentBrand() == BRAND::VORN; }
void OverrideBrandForTest(BRAND brand) { BrandOverride.store(static_cast<int>(brand)); }
void ClearBrandOverride() { BrandOverride.store(-1); }

void SetWaitCursorHooks(std::function<void()> begin, std::function<void()> end) {
  WaitBegin = std::move(begin);
  WaitEnd = std::move(end);
}

}  // namespace APP_SERVICES

HOURGLASS::HOURGLASS() {
  if (APP_SERVICES::WaitBegin) APP_SERVICES::WaitBegin();
}

HOURGLASS::~HOURGLASS() {
  if (APP_SERVICES::WaitEnd) APP_SERVICES::WaitEnd();
}
