#pragma once
// A PostgreSQL database of its own for one test, on the server that ./zep test starts
// (tests/support/services.sh exports ZEP_TEST_PG_CONNECT and ZEP_TEST_PG_PORT). The database is
// created empty, given a data source in the test process's temporary odbc.ini, and dropped when
// the object ends. Without a server the tests that need one skip.
#include <QString>

class PG_TEST_DB {
 public:
  // True when ./zep test started a server for this run.
  static bool ServerAvailable();
  // The line a skipped test prints.
  static const char *SkipReason();

  // Creates the database and the data source `dsn` for it; Ok() tells whether it worked.
  explicit PG_TEST_DB(const QString &dsn = QStringLiteral("ZepTestPG"));
  ~PG_TEST_DB();
  PG_TEST_DB(const PG_TEST_DB &) = delete;
  PG_TEST_DB &operator=(const PG_TEST_DB &) = delete;

  bool Ok() const { return Created; }
  const QString &Dsn() const { return DsnName; }
  const QString &DatabaseName() const { return Name; }
  // "DSN=<dsn>", for DATABASE::OpenConnection.
  QString ConnectString() const { return QStringLiteral("DSN=") + DsnName; }
  // Runs SQL with psql (the independent oracle) on this database; unaligned, tuples only,
  // fields separated by '|'. exitCode receives psql's status.
  QByteArray Psql(const QString &sql, int *exitCode = nullptr) const;

 private:
  QString DsnName;
  QString Name;
  bool Created = false;
};

#define ZEP_REQUIRE_POSTGRESQL()                                          \
  do {                                                                    \
    if (!PG_TEST_DB::ServerAvailable()) GTEST_SKIP() << PG_TEST_DB::SkipReason(); \
  } while (0)
