// Shared main of every test executable: each process gets its own temporary HOME, XDG folders
// and ODBCSYSINI, the offscreen platform and Qt's test mode for standard paths, so no test can
// touch the user's real settings, data sources or database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void CopyDriverList(const QString &odbcDir) {
  // The driver list is read from ODBCSYSINI too: give the folder a copy of the installed one.
  QFile::copy(QStringLiteral("/etc/odbcinst.ini"), odbcDir + QStringLiteral("/odbcinst.ini"));
  QFile ini(odbcDir + QStringLiteral("/odbc.ini"));
  if (ini.open(QIODevice::WriteOnly | QIODevice::Append)) ini.close();
}

}  // namespace

int main(int argc, char **argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zep-test-XXXXXX"));
  if (!home.isValid()) return 2;
  const QString h = home.path();
  QDir(h).mkpath(QStringLiteral(".config"));
  QDir(h).mkpath(QStringLiteral(".local/share"));
  QDir(h).mkpath(QStringLiteral(".cache"));
  QDir(h).mkpath(QStringLiteral("odbc"));
  QDir(h).mkpath(QStringLiteral("tmp"));
  CopyDriverList(h + QStringLiteral("/odbc"));
  QFile::setPermissions(h + QStringLiteral("/tmp"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("HOME", qPrintable(h), 1);
  setenv("XDG_CONFIG_HOME", qPrintable(h + QStringLiteral("/.config")), 1);
  setenv("XDG_DATA_HOME", qPrintable(h + QStringLiteral("/.local/share")), 1);
  setenv("XDG_CACHE_HOME", qPrintable(h + QStringLiteral("/.cache")), 1);
  setenv("XDG_RUNTIME_DIR", qPrintable(h + QStringLiteral("/tmp")), 1);
  setenv("ZEP_DATA_DIR", qPrintable(h + QStringLiteral("/.local/share")), 1);
  setenv("ODBCSYSINI", qPrintable(h + QStringLiteral("/odbc")), 1);
  setenv("ODBCINSTINI", "odbcinst.ini", 1);
  setenv("ODBCINI", qPrintable(h + QStringLiteral("/odbc/odbc.ini")), 1);
  setenv("TMPDIR", qPrintable(h + QStringLiteral("/tmp")), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt's own event dispatcher rather than GLib's: no GLib worker threads that come and go on
  // their own, which the leak checker's scan at exit can trip over.
  setenv("QT_NO_GLIB", "1", 1);
  QStandardPaths::setTestModeEnabled(true);

  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
