#include "database/odbc_ini.h"

#include <odbcinst.h>

#include <QMutex>
#include <QMutexLocker>

namespace ODBC_INI {
namespace {

QMutex IniLock;
MODE Mode = MODE::USER;

constexpr char kOdbcIni[] = "odbc.ini";
constexpr char kOdbcInstIni[] = "odbcinst.ini";
// Returned for a missing value so that it can be told apart from an empty one.
constexpr char kMissing[] = "\x01zep-missing\x01";

// Sets the installer's configuration mode for one call and puts the previous one back, so
// other code of the process that uses the installer sees no change.
class CONFIG_MODE_SCOPE {
 public:
  explicit CONFIG_MODE_SCOPE(UWORD mode) {
    if (!SQLGetConfigMode(&Saved)) Saved = ODBC_BOTH_DSN;
    SQLSetConfigMode(mode);
  }
  ~CONFIG_MODE_SCOPE() { SQLSetConfigMode(Saved); }
  CONFIG_MODE_SCOPE(const CONFIG_MODE_SCOPE &) = delete;
  CONFIG_MODE_SCOPE &operator=(const CONFIG_MODE_SCOPE &) = delete;

 private:
  UWORD Saved = ODBC_BOTH_DSN;
};

UWORD WriteMode() { return Mode == MODE::SYSTEM ? ODBC_SYSTEM_DSN : ODBC_USER_DSN; }
UWORD ReadMode() { return Mode == MODE::SYSTEM ? ODBC_SYSTEM_DSN : ODBC_BOTH_DSN; }

// One profile read; null section or entry lists names, NUL-separated. Grows the buffer until
// the answer fits.
QByteArray GetProfile(const char *section, const char *entry, const char *fallback,
                      const char *file) {
  for (int size = 1024; size <= (1 << 20); size *= 4) {
    QByteArray buffer(size, '\0');
    int n = SQLGetPrivateProfileString(section, entry, fallback, buffer.data(), size, file);
    if (n < 0) return {};
    if (n < size - 2) {
      buffer.truncate(n);
      return buffer;
    }
  }
  return {};
}

QStringList SplitNames(const QByteArray &list) {
  QStringList names;
  for (const QByteArray &part : list.split('\0')) {
    if (!part.isEmpty()) names << QString::fromUtf8(part);
  }
  return names;
}

bool ReadLocked(const QString &dsn, const QString &name, QString &value, UWORD mode,
                const char *file) {
  if (dsn.isEmpty() || name.isEmpty()) return false;
  CONFIG_MODE_SCOPE scope(mode);
  const QByteArray got =
      GetProfile(dsn.toUtf8().constData(), name.toUtf8().constData(), kMissing, file);
  if (got == kMissing) return false;
  value = QString::fromUtf8(got);
  return true;
}

}  // namespace

void SetMode(MODE mode) {
  QMutexLocker lock(&IniLock);
  Mode = mode;
}

MODE GetMode() {
  QMutexLocker lock(&IniLock);
  return Mode;
}

bool ReadString(const QString &dsn, const QString &name, QString &value) {
  QMutexLocker lock(&IniLock);
  return ReadLocked(dsn, name, value, ReadMode(), kOdbcIni);
}

bool WriteString(const QString &dsn, const QString &name, const QString &value) {
  if (dsn.isEmpty() || name.isEmpty()) return false;
  QMutexLocker lock(&IniLock);
  CONFIG_MODE_SCOPE scope(WriteMode());
  return SQLWritePrivateProfileString(dsn.toUtf8().constData(), name.toUtf8().constData(),
                                      value.toUtf8().constData(), kOdbcIni);
}

bool DeleteValue(const QString &dsn, const QString &name) {
  if (dsn.isEmpty() || name.isEmpty()) return false;
  QMutexLocker lock(&IniLock);
  CONFIG_MODE_SCOPE scope(WriteMode());
  // A null string removes the entry.
  return SQLWritePrivateProfileString(dsn.toUtf8().constData(), name.toUtf8().constData(),
                                      nullptr, kOdbcIni);
}

bool HasDataSource(const QString &dsn) {
  if (dsn.isEmpty()) return false;
  return DataSources().contains(dsn, Qt::CaseInsensitive);
}

QStringList DataSources() {
  QMutexLocker lock(&IniLock);
  CONFIG_MODE_SCOPE scope(ReadMode());
  return SplitNames(GetProfile(nullptr, nullptr, "", kOdbcIni));
}

QString DriverLibrary(const QString &dsn) {
  QString driver;
  {
    QMutexLocker lock(&IniLock);
    if (!ReadLocked(dsn, QStringLiteral("Driver"), driver, ReadMode(), kOdbcIni)) return {};
  }
  return LibraryOfDriver(driver);
}

QString LibraryOfDriver(const QString &driver) {
  QMutexLocker lock(&IniLock);
  // A Driver value may name an entry of the driver list or be the library path itself.
  QString library;
  if (ReadLocked(driver, QStringLiteral("Driver"), library, ODBC_BOTH_DSN, kOdbcInstIni)) {
    return library;
  }
  return driver;
}

bool IsSqliteDataSource(const QString &dsn) {
  QString driver;
  if (!ReadString(dsn, QStringLiteral("Driver"), driver)) return false;
  return driver.contains(QStringLiteral("sqlite"), Qt::CaseInsensitive) ||
         DriverLibrary(dsn).contains(QStringLiteral("sqlite"), Qt::CaseInsensitive);
}

}  // namespace ODBC_INI
