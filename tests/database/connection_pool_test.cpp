/*
 * Takes the connection pool through reuse, idle dropping, closing, reopening, a failed open and
 * parallel writes. A POOLED_CONNECTION takes a connection when constructed and gives it back when
 * its scope ends, so the nested blocks decide what is free at each step. The pool copies data
 * source and settings from the global database after it has been emptied, which is why a test that
 * changes them closes all pooled connections, opens the global database and only then takes one.
 * Later connections no longer need the global one open.
 */
#include "database/connection_pool.h"

#include "database/odbc_ini.h"
#include "foundation/clock.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// Atomic because pooled connections carry the callback into the worker threads.
std::atomic<int> ReportCount{0};
QString LastReport;
void CountReport(const QString &text) {
  ++ReportCount;
  LastReport = text;
}

// The application's start-up around the pool: set-up, open the global database, hand one
// connection to the pool and close the global one.
class ConnectionPool : public testing::Test {
 protected:
  void SetUp() override {
    ODBC_INI::SetMode(ODBC_INI::MODE::SYSTEM);
    ReportCount = 0;
    // The pool outlives a single test; connections left from an earlier one must go before the
    // database is set up again.
    CloseAllPooledConnections();
    ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CountReport));
    VEXA_DATABASE &app = GetAppDatabase();
    app.SetErrorCallback(CountReport);
    app.SetUtf8(true);
    ASSERT_TRUE(app.OpenDsn(QString()));
    { POOLED_CONNECTION first; }
    // From here on the pool has to manage with the settings it took over from the global database.
    app.Disconnect();
    ASSERT_EQ(PooledConnectionCount(), 1);
  }
  void TearDown() override {
    CloseAllPooledConnections();
    CLOCK::ClearFake();
    ODBC_INI::SetMode(ODBC_INI::MODE::USER);
  }
};

TEST_F(ConnectionPool, NestedHoldersGetDistinctConnectionsAndSuccessiveOnesReuse) {
  VEXA_DATABASE *outerSeen = nullptr;
  {
    POOLED_CONNECTION outer;
    // Kept as a bare pointer so that identity can be compared after the holder is gone.
    outerSeen = outer.Get();
    EXPECT_TRUE(outer->IsOpen());
    {
      POOLED_CONNECTION inner;
      EXPECT_NE(inner.Get(), outer.Get());
      EXPECT_TRUE(inner->IsOpen());
      EXPECT_EQ(inner->GetConnect(), QStringLiteral("DSN=VornZEP2"));
      EXPECT_TRUE(inner->IsUtf8());
    }
    // The count covers free connections too: inner has already been given back.
    EXPECT_EQ(PooledConnectionCount(), 2);
  }
  POOLED_CONNECTION again;
  // Both connections are free here, and the one outer had is expected, not just either of the two.
  EXPECT_EQ(again.Get(), outerSeen);
  EXPECT_EQ(PooledConnectionCount(), 2);
  // Giving back something the pool does not hold, or twice, changes nothing.
  VEXA_DATABASE stranger;
  ReleasePooledConnection(&stranger);
  ReleasePooledConnection(nullptr);
  POOLED_CONNECTION other;
  EXPECT_NE(other.Get(), again.Get());
}

TEST_F(ConnectionPool, IdleDropKeepsOneAndWhatIsInUse) {
  // Set before the holders exist, so their give-back times come from the fake clock.
  CLOCK::SetFakeNow(TIME64(1700000000));
  {
    POOLED_CONNECTION a, b, c;
  }
  ASSERT_EQ(PooledConnectionCount(), 3);
  CLOCK::AdvanceFake(599);
  DropIdlePooledConnections();
  EXPECT_EQ(PooledConnectionCount(), 3);  // 9 minutes 59 seconds: all stay
  // Idle time is now 599 + 61 = 660 seconds, so the limit lies above 599 and not above 660.
  CLOCK::AdvanceFake(61);
  DropIdlePooledConnections();
  EXPECT_EQ(PooledConnectionCount(), 1);  // never empties the pool
  {
    POOLED_CONNECTION held;
    POOLED_CONNECTION second;
    VEXA_DATABASE *kept = held.Get();
    // The destructor of second gives the same pointer back again after the drop below has removed
    // it, so release must cope with a pointer the pool no longer knows.
    ReleasePooledConnection(second.Get());
    CLOCK::AdvanceFake(3600);
    DropIdlePooledConnections();  // the idle one goes, the held one stays
    // The held connection counts as the one that is kept; no free one is spared besides it.
    EXPECT_EQ(PooledConnectionCount(), 1);
    EXPECT_TRUE(kept->IsOpen());
  }
}

TEST_F(ConnectionPool, AfterCloseAllTheGlobalDatabaseIsCopiedAgain) {
  // A second SQLite data source stands for the database a restore reopens.
  const QString other = TEST_ENV::MakeTempDir(QStringLiteral("other")) + QStringLiteral("/other.sqlite");
  ODBC_INI::WriteString(QStringLiteral("ZepOther"), QStringLiteral("Driver"), QStringLiteral("SQLite3"));
  ODBC_INI::WriteString(QStringLiteral("ZepOther"), QStringLiteral("Database"), other);
  // Without this the pool would go on using the settings of the earlier data source.
  CloseAllPooledConnections();
  EXPECT_EQ(PooledConnectionCount(), 0);
  ASSERT_TRUE(GetAppDatabase().OpenDsn(QStringLiteral("ZepOther")));
  {
    POOLED_CONNECTION c;
    EXPECT_EQ(c->GetConnect(), QStringLiteral("DSN=ZepOther"));
    EXPECT_TRUE(c->Execute(QStringLiteral("create table Here (x int)"), QStringLiteral("TEST-1")));
  }
  GetAppDatabase().Disconnect();
  GetAppDatabase().OpenDsn(QStringLiteral("VornZEP2"));
  GetAppDatabase().Disconnect();
  EXPECT_TRUE(QFile::exists(other));
  EXPECT_EQ(ReportCount, 0);
}

TEST_F(ConnectionPool, ClosedFreeConnectionIsReopenedBeforeUse) {
  VEXA_DATABASE *seen = nullptr;
  {
    POOLED_CONNECTION c;
    seen = c.Get();
    // The holder returns a closed connection, which stays in the pool as a free entry.
    c->Disconnect();
  }
  POOLED_CONNECTION again;
  EXPECT_EQ(again.Get(), seen);
  EXPECT_TRUE(again->IsOpen());
  int32_t value = 0;
  EXPECT_TRUE(again->QueryLong(QStringLiteral("select count(*) from Tools"), value, QStringLiteral("TEST-2")));
  EXPECT_EQ(value, 1);
}

// A new or reopened connection opens with the settings the pool took from the application
// database, never with those of a pooled connection that another holder uses (and may be
// changing, or still opening).
TEST_F(ConnectionPool, NewAndReopenedConnectionsOpenWithThePoolsSettings) {
  // SetUp has already made the pool take its settings, without the timeout set below; emptying it
  // makes the next holder copy them anew.
  CloseAllPooledConnections();
  VEXA_DATABASE &app = GetAppDatabase();
  ASSERT_TRUE(app.OpenDsn(QString()));
  ASSERT_TRUE(app.SetLockTimeout(4321, false));
  // Asks SQLite for the timeout in force instead of trusting the value stored in the object; -1
  // remains if the query fails.
  const auto busyTimeout = [](VEXA_DATABASE &db) {
    int32_t ms = -1;
    EXPECT_TRUE(db.QueryLong(QStringLiteral("pragma busy_timeout"), ms, QStringLiteral("TEST-5")));
    return ms;
  };
  POOLED_CONNECTION held;
  app.Disconnect();
  EXPECT_EQ(busyTimeout(*held), 4321);
  // A value other than 4321 on the only open connection would show up below if a new one copied
  // its settings from there.
  ASSERT_TRUE(held->SetLockTimeout(7, false));  // the holder's own business
  VEXA_DATABASE *second = nullptr;
  {
    POOLED_CONNECTION c;
    second = c.Get();
    EXPECT_EQ(busyTimeout(*c), 4321);
    EXPECT_EQ(c->GetLockTimeout(), 4321);
    // Closed while held, so the next holder gets the same object and forces a reopen.
    c->Disconnect();
  }
  POOLED_CONNECTION reopened;
  ASSERT_EQ(reopened.Get(), second);
  ASSERT_TRUE(reopened->IsOpen());
  EXPECT_EQ(busyTimeout(*reopened), 4321);
  EXPECT_EQ(ReportCount, 0) << LastReport.toStdString();
}

TEST_F(ConnectionPool, UnreachableDataSourceStillGivesAConnection) {
  ODBC_INI::WriteString(QStringLiteral("ZepGone"), QStringLiteral("Driver"), QStringLiteral("PostgreSQL Unicode"));
  ODBC_INI::WriteString(QStringLiteral("ZepGone"), QStringLiteral("Servername"), QStringLiteral("127.0.0.1"));
  ODBC_INI::WriteString(QStringLiteral("ZepGone"), QStringLiteral("Port"), QStringLiteral("9"));
  CloseAllPooledConnections();
  GetAppDatabase().OpenDsn(QStringLiteral("ZepGone"));
  // Reset after the global open, so that the count below covers only the pool's own attempt.
  ReportCount = 0;
  {
    POOLED_CONNECTION c;
    // The holder has an object even when the open failed; users have to ask IsOpen, not test for
    // null.
    ASSERT_NE(c.Get(), nullptr);
    EXPECT_FALSE(c->IsOpen());
    EXPECT_EQ(ReportCount, 1);  // the open failure, through the copied callback
    EXPECT_TRUE(LastReport.startsWith(QStringLiteral("(DATABASE-1)")));
  }
  // The connection that failed to open still takes a place in the pool.
  EXPECT_EQ(PooledConnectionCount(), 1);
  GetAppDatabase().OpenDsn(QStringLiteral("VornZEP2"));
  GetAppDatabase().Disconnect();
}

TEST_F(ConnectionPool, EightThreadsWriteThroughPooledConnections) {
  constexpr int kThreads = 8;
  constexpr int kWrites = 200;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kWrites; ++i) {
        POOLED_CONNECTION c;
        // Each thread has 50 names of its own, 8 * 50 = 400 in all. No two threads write the same
        // name, so nobody can insert it between this thread's update and insert.
        const QString name = QStringLiteral("T%1_%2").arg(t).arg(i % 50);
        const QString value = QString::number(i);
        int32_t rows = 0;
        // Update, and insert when no row changed: the system parameters' write.
        if (!c->ExecuteRowCount(QStringLiteral("update System_Parameters set Value = '%1' where Name = '%2'").arg(value, name),
                                rows, QStringLiteral("TEST-3"))) {
          ++failures;
          continue;
        }
        // True in the first pass (i below 50) when the names are new; the three later passes find
        // the row and update it.
        if (rows == 0 &&
            !c->Execute(QStringLiteral("insert into System_Parameters (Name, Value) values ('%1', '%2')").arg(name, value),
                        QStringLiteral("TEST-4"))) {
          ++failures;
        }
      }
    });
  }
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(ReportCount, 0) << LastReport.toStdString();
  // The 8 * 200 = 1600 holders must share connections: at most 8 are held at once, and the bound
  // leaves room for one more.
  EXPECT_LE(PooledConnectionCount(), kThreads + 1);
  int rc = -1;
  // Reads the file with a separate process, so only committed rows count. T3_7, for example, is
  // written at i = 7, 57, 107 and 157 and must end as 150 + 7 = 157.
  const QByteArray out = TEST_ENV::RunTool(
      QStringLiteral("sqlite3"),
      {DefaultDatabaseFilePath(), QStringLiteral("select count(*), sum(Value = 150 + cast(substr(Name, instr(Name, '_') + 1) as int)) "
                                                 "from System_Parameters where Name like 'T%'")},
      &rc);
  EXPECT_EQ(rc, 0);
  // Each name was last written by the 4th pass: i = 150 + its number.
  EXPECT_EQ(out.trimmed(), QByteArray("400|400"));
}

}  // namespace
