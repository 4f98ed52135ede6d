/*
 * Writes data source entries through ODBC_INI in system mode and reads them back in two ways:
 * through ODBC_INI itself, and through unixODBC's odbcinst tool together with the ini file on
 * disk. The fixture switches the shared mode before each test and sets it to user mode afterwards.
 * The entries depend on each other, since the driver checks on a data source need its Driver value
 * to be written first.
 */
#include "database/odbc_ini.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// ODBCSYSINI has to name the directory in use; if it is unset, the path becomes /odbc.ini.
QString SystemIniPath() { return qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbc.ini"); }

class OdbcIni : public testing::Test {
 protected:
  void SetUp() override { ODBC_INI::SetMode(ODBC_INI::MODE::SYSTEM); }
  // The mode belongs to ODBC_INI and not to this object, so it would otherwise carry over into
  // later tests.
  void TearDown() override { ODBC_INI::SetMode(ODBC_INI::MODE::USER); }
};

TEST_F(OdbcIni, WritesThroughTheInstallerAndOdbcinstSeesTheDataSource) {
  ASSERT_TRUE(ODBC_INI::WriteString(QStringLiteral("ZepOne"), QStringLiteral("Driver"),
                                    QStringLiteral("SQLite3")));
  ASSERT_TRUE(ODBC_INI::WriteString(QStringLiteral("ZepOne"), QStringLiteral("Database"),
                                    QStringLiteral("/tmp/ä b/x.sqlite")));
  ASSERT_TRUE(ODBC_INI::WriteString(QStringLiteral("ZepOne"), QStringLiteral("LoadExt"), QString()));

  QString value;
  EXPECT_TRUE(ODBC_INI::ReadString(QStringLiteral("ZepOne"), QStringLiteral("Database"), value));
  EXPECT_EQ(value, QStringLiteral("/tmp/ä b/x.sqlite"));
  // An empty value is present; a value never written is missing and leaves the output alone.
  EXPECT_TRUE(ODBC_INI::ReadString(QStringLiteral("ZepOne"), QStringLiteral("LoadExt"), value));
  EXPECT_TRUE(value.isEmpty());
  // A known value is put in first, so that the two failing reads can be shown to leave it alone. A
  // caller can therefore preload a default.
  value = QStringLiteral("keep");
  EXPECT_FALSE(ODBC_INI::ReadString(QStringLiteral("ZepOne"), QStringLiteral("Nothing"), value));
  EXPECT_FALSE(ODBC_INI::ReadString(QStringLiteral("NoSuchDsn"), QStringLiteral("Driver"), value));
  EXPECT_EQ(value, QStringLiteral("keep"));

  EXPECT_TRUE(ODBC_INI::HasDataSource(QStringLiteral("ZepOne")));
  EXPECT_FALSE(ODBC_INI::HasDataSource(QStringLiteral("ZepTwo")));
  EXPECT_TRUE(ODBC_INI::IsSqliteDataSource(QStringLiteral("ZepOne")));
  EXPECT_TRUE(ODBC_INI::DriverLibrary(QStringLiteral("ZepOne")).contains(QStringLiteral("sqlite3odbc")));

  // The oracle: unixODBC's own tool reads the same file.
  int rc = -1;
  const QByteArray listed =
      TEST_ENV::RunTool(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-s")}, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(listed.contains("[ZepOne]")) << listed.constData();
  QFile ini(SystemIniPath());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains("Database"));

  EXPECT_TRUE(ODBC_INI::DeleteValue(QStringLiteral("ZepOne"), QStringLiteral("Database")));
  // A deleted value reads as missing, unlike LoadExt, which was written empty and still reads as
  // present.
  EXPECT_FALSE(ODBC_INI::ReadString(QStringLiteral("ZepOne"), QStringLiteral("Database"), value));
}

// A data source with another driver and one that does not exist both give false, so false does not
// prove that the data source exists.
TEST_F(OdbcIni, ServerDataSourceIsNotSqlite) {
  ASSERT_TRUE(ODBC_INI::WriteString(QStringLiteral("ZepPg"), QStringLiteral("Driver"),
                                    QStringLiteral("PostgreSQL Unicode")));
  EXPECT_FALSE(ODBC_INI::IsSqliteDataSource(QStringLiteral("ZepPg")));
  EXPECT_FALSE(ODBC_INI::IsSqliteDataSource(QStringLiteral("Missing")));
}

}  // namespace
