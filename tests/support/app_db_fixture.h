#pragma once
// The application database with the schema script run, on a fresh SQLite file or (when ./zep
// test started a server) on a fresh PostgreSQL database; the pool copies it. Oracle() runs SQL
// with the backend's own tool (sqlite3 or psql), fields separated by '|'.
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/sql_script.h"
#include "support/db_fixture.h"
#include "support/pg_test_db.h"

#include <gtest/gtest.h>

#include <memory>

namespace DB_TEST {

class AppDbTest : public ::testing::TestWithParam<const char *> {
 protected:
  bool IsPostgres() const { return QString::fromLatin1(GetParam()) == u"postgresql"_qs; }

  void SetUp() override {
    TakeReports();
    if (IsPostgres()) {
      if (!PG_TEST_DB::ServerAvailable()) GTEST_SKIP() << PG_TEST_DB::SkipReason();
      Pg = std::make_unique<PG_TEST_DB>();
      ASSERT_TRUE(Pg->Ok());
      Connect = Pg->ConnectString();
    } else {
      File = QDir(TEST_ENV::MakeTempDir(u"appdb"_qs)).filePath(u"zep.sqlite"_qs);
      Connect = SqliteConnectString(File);
    }
    ASSERT_TRUE(OpenApp(Connect));
    ASSERT_TRUE(RunSqlScriptResource(GetAppDatabase(), IDR_SQL_SCHEMA, false));
    ASSERT_TRUE(TakeReports().empty());
  }
  void TearDown() override {
    CloseAllPooledConnections();
    GetAppDatabase().Disconnect();
  }

  static bool OpenApp(const QString &connect) {
    CloseAllPooledConnections();
    VEXA_DATABASE &db = GetAppDatabase();
    db.Disconnect();
    db.SetErrorCallback(CollectReport);
    db.SetUtf8(true);
    return db.OpenConnection(connect);
  }

  // Runs SQL with sqlite3 or psql; the trimmed output.
  QString Oracle(const QString &sql) const {
    if (IsPostgres()) return QString::fromUtf8(Pg->Psql(sql)).trimmed();
    return Sqlite3(File, sql);
  }

  QString File;
  QString Connect;
  std::unique_ptr<PG_TEST_DB> Pg;
};

#define ZEP_BACKENDS(Suite) INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values("sqlite", "postgresql"))

}  // namespace DB_TEST
