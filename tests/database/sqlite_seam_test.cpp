// The SQLite back end under failures SQLite gives only under load or on a failing disk, injected
// through its function table (sqlite_api.h): a lock time-out, a step that fails in the middle of
// a result, a commit that fails; and the real lock time-out and query time-out. What was stored
// is checked with the sqlite3 tool.
#include "database/database.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sqlite_api.h"
#include "database/transaction_scope.h"
#include "support/db_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace DB_TEST;

namespace {

// What the injected step does (captureless, so it fits the table).
const char *BusyStatement = nullptr;  // statements that begin so meet a lock
int FailSelectAtStep = 0;             // the step of a select that fails (counted per run)
int SelectSteps = 0;
bool CommitFails = false;

bool Begins(sqlite3_stmt *st, const char *start) {
  const char *sql = sqlite3_sql(st);
  return start && sql && std::strncmp(sql, start, std::strlen(start)) == 0;
}

int InjectedStep(sqlite3_stmt *st) {
  if (Begins(st, BusyStatement)) return SQLITE_BUSY;
  if (CommitFails && Begins(st, "commit")) return SQLITE_FULL;
  if (FailSelectAtStep > 0 && Begins(st, "select Id from T")) {
    if (++SelectSteps == FailSelectAtStep) return SQLITE_IOERR;
  }
  return sqlite3_step(st);
}

int InjectedReset(sqlite3_stmt *st) {
  if (Begins(st, "select Id from T")) SelectSteps = 0;
  return sqlite3_reset(st);
}

class SqliteSeamTest : public SqliteTest {
 protected:
  void SetUp() override {
    BusyStatement = nullptr;
    FailSelectAtStep = 0;
    SelectSteps = 0;
    CommitFails = false;
    SQLITE_CALLS api = SQLITE::RealApi();
    api.step = InjectedStep;
    api.reset = InjectedReset;
    SQLITE::SetApi(api);
    SqliteTest::SetUp();
    ASSERT_TRUE(Db.Execute(u"create table T (Id integer primary key, Name varchar(20))"_qs, u"T-0"_qs));
    ASSERT_TRUE(Db.Execute(u"insert into T values (1,'a'),(2,'b'),(3,'c'),(4,'d'),(5,'e')"_qs, u"T-0"_qs));
  }
  void TearDown() override { SQLITE::SetApi(SQLITE::RealApi()); }
  QString Count() { return Sqlite3(File, u"select count(*) from T"_qs); }
};

TEST_F(SqliteSeamTest, LockTimeOutIsReportedOnceAndNothingIsWritten) {
  BusyStatement = "update";
  EXPECT_FALSE(Db.Execute(u"update T set Name='x'"_qs, u"T-1"_qs));
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], u"(T-1) SQL Error -1, database is locked (5)\nState:HY000,Native:5,Origin:[SQLite]"_qs);
  EXPECT_EQ(Db.GetNativeError(), 5);
  // The busy time-out has waited already: the retry rule does not run it again.
  ASSERT_TRUE(Db.SetLockTimeout(100, true));
  EXPECT_FALSE(Db.Execute(u"update T set Name='y'"_qs, u"T-2"_qs));
  EXPECT_EQ(TakeReports().size(), 1u);
  EXPECT_EQ(Sqlite3(File, u"select count(*) from T where Name in ('x','y')"_qs), u"0"_qs);

  // A transaction that cannot take the write lock does not begin.
  BusyStatement = "begin immediate";
  {
    TRANSACTION_SCOPE scope(Db, u"T-3"_qs);
    EXPECT_FALSE(scope.IsOpen());
  }
  EXPECT_FALSE(Db.BeginTransaction(u"T-4"_qs));
  reports = TakeReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-3) SQL Error -1, database is locked (5)"_qs)) << qPrintable(reports[0]);
  EXPECT_TRUE(reports[1].startsWith(u"(T-4) SQL Error -1, database is locked (5)"_qs)) << qPrintable(reports[1]);
  // The connection goes on in autocommit mode.
  BusyStatement = nullptr;
  ASSERT_TRUE(Db.Execute(u"insert into T values (6,'f')"_qs, u"T-5"_qs));
  EXPECT_EQ(Count(), u"6"_qs);
}

TEST_F(SqliteSeamTest, FailedStepEndsTheResultAndIsReported) {
  FailSelectAtStep = 3;
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Id from T order by Id"_qs, u"T-1"_qs));
  int32_t id = 0;
  EXPECT_TRUE(rs.GetFieldLong(0, id));
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(rs.MoveNext());
  EXPECT_FALSE(rs.MoveNext());
  EXPECT_TRUE(rs.IsEOF());
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], u"(DATABASE-ZJ) SQL Error -1, disk I/O error (10)\nState:HY000,Native:10,Origin:[SQLite]"_qs);
  rs.Close();

  // The same failure met while another statement made the cursor read ahead comes with the row
  // it stood at.
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Id from T order by Id"_qs, u"T-2"_qs));
  ASSERT_TRUE(Db.Execute(u"insert into T values (6,'f')"_qs, u"T-3"_qs));
  EXPECT_TRUE(TakeReports().empty());
  EXPECT_TRUE(rs.GetFieldLong(0, id));
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(rs.MoveNext());
  EXPECT_TRUE(rs.GetFieldLong(0, id));
  EXPECT_EQ(id, 2);
  EXPECT_FALSE(rs.MoveNext());
  EXPECT_TRUE(rs.IsEOF());
  reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(DATABASE-ZJ) SQL Error -1, disk I/O error (10)"_qs));
  EXPECT_EQ(Count(), u"6"_qs);
}

TEST_F(SqliteSeamTest, FailedCommitKeepsNothingAndTheConnectionGoesOn) {
  CommitFails = true;
  {
    TRANSACTION_SCOPE scope(Db, u"T-1"_qs);
    ASSERT_TRUE(scope.IsOpen());
    ASSERT_TRUE(Db.Execute(u"insert into T values (6,'f')"_qs, u"T-2"_qs));
    ASSERT_TRUE(Db.Execute(u"delete from T where Id=1"_qs, u"T-3"_qs));
    EXPECT_FALSE(scope.Commit());
  }
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-1-C) SQL Error -1, database or disk is full (13)"_qs)) << qPrintable(reports[0]);
  EXPECT_EQ(Sqlite3(File, u"select group_concat(Id) from T"_qs), u"1,2,3,4,5"_qs);

  ASSERT_TRUE(Db.BeginTransaction(u"T-4"_qs));
  ASSERT_TRUE(Db.Execute(u"insert into T values (7,'g')"_qs, u"T-5"_qs));
  EXPECT_FALSE(Db.CommitTransaction(u"T-6"_qs));
  reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-6) SQL Error -1, database or disk is full (13)"_qs)) << qPrintable(reports[0]);
  EXPECT_EQ(Count(), u"5"_qs);

  CommitFails = false;
  ASSERT_TRUE(Db.Execute(u"insert into T values (8,'h')"_qs, u"T-7"_qs));
  EXPECT_EQ(Sqlite3(File, u"select group_concat(Id) from T"_qs), u"1,2,3,4,5,8"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

// The real thing: another connection holds the write lock for longer than the busy time-out.
TEST_F(SqliteTest, WriterWaitsTheBusyTimeOutThenFails) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer)"_qs, u"T-0"_qs));
  DATABASE other, impatient;
  other.SetErrorCallback(CollectReport);
  impatient.SetErrorCallback(CollectReport);
  ASSERT_TRUE(other.OpenConnection(SqliteConnectString(File)));
  ASSERT_TRUE(impatient.OpenConnection(SqliteConnectString(File) + u"Timeout=300;"_qs));
  ASSERT_TRUE(other.Execute(u"begin immediate"_qs, u"T-1"_qs));
  ASSERT_TRUE(other.Execute(u"insert into T values (1)"_qs, u"T-2"_qs));
  // A reader is not held up by the writer.
  int32_t count = -1;
  EXPECT_TRUE(impatient.QueryLong(u"select count(*) from T"_qs, count, u"T-3"_qs));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(impatient.Execute(u"insert into T values (2)"_qs, u"T-4"_qs));
  {
    TRANSACTION_SCOPE scope(impatient, u"T-5"_qs);
    EXPECT_FALSE(scope.IsOpen());
  }
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-4) SQL Error -1, database is locked (5)"_qs)) << qPrintable(reports[0]);
  ASSERT_TRUE(other.Execute(u"commit"_qs, u"T-6"_qs));
  ASSERT_TRUE(impatient.Execute(u"insert into T values (2)"_qs, u"T-7"_qs));
  EXPECT_EQ(Sqlite3(File, u"select group_concat(Id) from T"_qs), u"1,2"_qs);
}

TEST_F(SqliteTest, QueryTimeOutStopsALongStatement) {
  Db.SetQueryTimeout(1);
  int32_t count = 0;
  EXPECT_FALSE(Db.QueryLong(
      u"with recursive n(i) as (select 1 union all select i + 1 from n) select count(*) from n"_qs, count,
      u"T-1"_qs));
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-1) SQL Error -1, Query timeout expired\nState:HYT00"_qs)) << qPrintable(reports[0]);
  // The connection goes on; without a time-out nothing is stopped.
  Db.SetQueryTimeout(0);
  EXPECT_TRUE(Db.QueryLong(
      u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) select count(*) from n"_qs,
      count, u"T-2"_qs));
  EXPECT_EQ(count, 100000);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
