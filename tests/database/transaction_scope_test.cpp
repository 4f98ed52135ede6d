/*
 * Checks that a transaction scope keeps its statements only when committed, and that units which
 * read and then write take turns between threads and between processes. The fixture creates
 * Race_Numbers and sets the counter RaceNext to 1; TakeNumber then moves one number from the
 * counter into the table per scope. Threads run that loop over pooled connections, while the
 * process test starts this same executable again and passes the connect string through the
 * environment. The totals are then read with Oracle, where a repeated number, a gap or a counter
 * out of step would show.
 */
#include "database/transaction_scope.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <thread>

#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "support/app_db_fixture.h"

using namespace DB_TEST;

namespace {

// Parent and child processes run the same executable, so both sides agree on this count.
constexpr int TAKES = 50;

// One number taken the way a certificate number is: read the counter, write it back advanced and
// use the number in a row, all in one scope. The read comes first on purpose: without the write
// lock taken at the start two takers read the same value. False when any step failed.
bool TakeNumber(DATABASE &db) {
  // The table named here is locked when the scope opens, before the read. Each early return below
  // leaves the scope uncommitted, and its destructor rolls back.
  TRANSACTION_SCOPE scope(db, QStringLiteral("SCOPETEST-1"), {QStringLiteral("Race_Numbers")});
  if (!scope.IsOpen()) return false;
  int32_t next = 0;
  if (!db.QueryLong(
          QStringLiteral("select cast(Value as integer) from System_Parameters where Name='RaceNext'"), next,
          QStringLiteral("SCOPETEST-2")))
    return false;
  QUERY_OSTRSTREAM used(db.Dialect());
  used << "insert into Race_Numbers(N) values(" << next << ")";
  QUERY_OSTRSTREAM advance(db.Dialect());
  advance << "update System_Parameters set Value=" << QString::number(next + 1) << " where Name='RaceNext'";
  // The commit is reached only when both writes succeeded, so a number is never used without the
  // counter moving on, nor the counter moved without its number being used.
  return db.Execute(used, QStringLiteral("SCOPETEST-3")) &&
         db.Execute(advance, QStringLiteral("SCOPETEST-4")) && scope.Commit();
}

int TakeNumbers(DATABASE &db, int count) {
  int taken = 0;
  // A failed take is not repeated: one failure makes the returned count fall short of what the
  // callers expect.
  for (int i = 0; i < count; ++i) taken += TakeNumber(db) ? 1 : 0;
  return taken;
}

// The database name is appended directly, so the environment value has to end with its own
// separator.
QString PgConnectString(const PG_TEST_DB &pg) {
  return qEnvironmentVariable("ZEP_TEST_PG_CONNECT") + QStringLiteral("Database=") + pg.DatabaseName() +
         QLatin1Char(';');
}

class TransactionScopeTest : public AppDbTest {
 protected:
  void SetUp() override {
    AppDbTest::SetUp();
    // A skip in the base SetUp returns from that function only; without this check the statements
    // below would run with no database prepared.
    if (IsSkipped()) return;
    VEXA_DATABASE &db = GetAppDatabase();
    // The column has no unique constraint on purpose: a number taken twice is stored twice and
    // shows in the count instead of failing the insert.
    ASSERT_TRUE(db.Execute(QStringLiteral("create table Race_Numbers (N integer not null)"), u"T"_qs));
    ASSERT_TRUE(db.Execute(QStringLiteral("insert into System_Parameters values('RaceNext','1')"), u"T"_qs));
  }
  // Every number 1..total used once and the counter past them.
  void ExpectNumbersUnique(int total) {
    // If the count, the distinct count and the maximum all equal the total and the minimum is 1,
    // no number is repeated or left out. For 200 takes the row reads 200|200|1|200 and the counter
    // stands at 201.
    EXPECT_EQ(
        Oracle(u"select count(*), count(distinct N), min(N), max(N) from Race_Numbers"_qs).toStdString(),
        QStringLiteral("%1|%1|1|%1").arg(total).toStdString());
    EXPECT_EQ(Oracle(u"select Value from System_Parameters where Name='RaceNext'"_qs).toStdString(),
              std::to_string(total + 1));
  }
};

TEST_P(TransactionScopeTest, RollsBackUnlessCommitted) {
  VEXA_DATABASE &db = GetAppDatabase();
  {
    TRANSACTION_SCOPE scope(db, u"SCOPETEST-5"_qs, {u"Race_Numbers"_qs});
    ASSERT_TRUE(scope.IsOpen());
    ASSERT_TRUE(db.Execute(u"insert into Race_Numbers(N) values(7)"_qs, u"SCOPETEST-6"_qs));
  }
  EXPECT_EQ(Oracle(u"select count(*) from Race_Numbers"_qs), u"0"_qs);
  {
    TRANSACTION_SCOPE scope(db, u"SCOPETEST-7"_qs);
    ASSERT_TRUE(db.Execute(u"insert into Race_Numbers(N) values(8)"_qs, u"SCOPETEST-8"_qs));
    EXPECT_TRUE(scope.Commit());
    EXPECT_FALSE(scope.IsOpen());
    // The first commit closed the scope, so a second one has nothing to keep and returns false.
    EXPECT_FALSE(scope.Commit());
  }
  // A failed statement inside leaves the scope to roll back what came before it.
  {
    TRANSACTION_SCOPE scope(db, u"SCOPETEST-9"_qs);
    ASSERT_TRUE(db.Execute(u"insert into Race_Numbers(N) values(9)"_qs, u"SCOPETEST-10"_qs));
    EXPECT_FALSE(db.Execute(u"insert into No_Such_Table(N) values(1)"_qs, u"SCOPETEST-11"_qs));
  }
  // Of the rows 7, 8 and 9 only the committed 8 is left.
  EXPECT_EQ(Oracle(u"select count(*), min(N) from Race_Numbers"_qs), u"1|8"_qs);
  // Drops the report of the deliberate failure above, so that the last check sees only what comes
  // after it.
  TakeReports();
  // The connection is back in autocommit mode: a plain statement is kept at once.
  ASSERT_TRUE(db.Execute(u"insert into Race_Numbers(N) values(10)"_qs, u"SCOPETEST-12"_qs));
  EXPECT_EQ(Oracle(u"select count(*) from Race_Numbers"_qs), u"2"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(TransactionScopeTest, RefusesALockTableThatIsNoPlainName) {
  TRANSACTION_SCOPE scope(GetAppDatabase(), u"SCOPETEST-13"_qs, {u"Race_Numbers; drop table Tools"_qs});
  EXPECT_FALSE(scope.IsOpen());
  EXPECT_FALSE(scope.Commit());
  // The count also proves that the table still exists: had the text after the semicolon been run,
  // this query would fail instead of answering 0.
  EXPECT_EQ(Oracle(u"select count(*) from Tools"_qs), u"0"_qs);
}

TEST_P(TransactionScopeTest, ConnectionsThatReadThenWriteTakeTurns) {
  constexpr int THREADS = 4;
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&taken] {
      // Each thread needs a connection of its own, since a transaction belongs to the connection
      // and not to the thread.
      POOLED_CONNECTION db;
      taken += TakeNumbers(*db, TAKES);
    });
  }
  for (std::thread &t : threads) t.join();
  // The sum shows takes that failed, the table shows numbers taken twice; either check alone would
  // miss the other case.
  EXPECT_EQ(taken.load(), THREADS * TAKES);
  ExpectNumbersUnique(THREADS * TAKES);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(TransactionScopeTest, ProcessesThatReadThenWriteTakeTurns) {
  // On PostgreSQL the string is built from this test's own database name, so that the children
  // work on the tables checked below.
  const QString connect = IsPostgres() ? PgConnectString(*Pg) : Connect;
  std::vector<std::unique_ptr<QProcess>> children;
  for (int i = 0; i < 2; ++i) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ZEP_SCOPE_CHILD_CONNECT"_qs, connect);
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->start(QCoreApplication::applicationFilePath(),
                 {u"--gtest_filter=TransactionScopeChild.TakesNumbers"_qs});
    children.push_back(std::move(child));
  }
  for (auto &child : children) {
    ASSERT_TRUE(child->waitForFinished(120000));
    const QByteArray output = child->readAll();
    EXPECT_EQ(child->exitCode(), 0) << output.constData();
    // The exit code is not enough: a child that skipped its test also exits with 0, but then
    // reports 0 tests passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
  }
  ExpectNumbersUnique(2 * TAKES);
}

ZEP_BACKENDS(TransactionScopeTest);

// The half of ProcessesThatReadThenWriteTakeTurns that runs in each second process.
TEST(TransactionScopeChild, TakesNumbers) {
  const QString connect = qEnvironmentVariable("ZEP_SCOPE_CHILD_CONNECT");
  // In an ordinary run of the suite the variable is not set and there is no database to join.
  if (connect.isEmpty()) GTEST_SKIP();
  DATABASE db;
  db.SetErrorCallback(CollectReport);
  db.SetUtf8(true);
  ASSERT_TRUE(db.OpenConnection(connect)) << qPrintable(db.GetErrorText());
  EXPECT_EQ(TakeNumbers(db, TAKES), TAKES);
  const std::vector<QString> reports = TakeReports();
  EXPECT_TRUE(reports.empty()) << qPrintable(reports.empty() ? QString() : reports.front());
}

}  // namespace
