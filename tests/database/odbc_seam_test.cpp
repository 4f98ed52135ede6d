// Failures the real driver cannot produce on demand, injected through the ODBC function table on
// the ODBC back end (the PostgreSQL test server): a lock time-out with the retry flag, a failing
// autocommit step, a failing row count and a driver that cannot tell a value's length.
#include "database/database.h"
#include "database/odbc_api.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "support/db_fixture.h"
#include "support/pg_test_db.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace DB_TEST;

namespace {

// State of the injected functions (captureless, so they fit the table).
int ExecCalls = 0;
// Compared by case and from the first character, so the tests' lower-case update statements fail
// while create, insert and select reach the server.
const char *FailingStatementStart = "update";
// These flags are globals because plain function pointers cannot carry state. They outlive a test,
// so SetUp resets them.
bool FailAutocommitOn = false;
bool FailRowCount = false;

// A matching statement is counted and failed without being sent, so its table need not exist. The
// other statements go to RealApi; calling through the installed table would lead straight back
// here.
SQLRETURN LockedExecDirect(SQLHSTMT h, SQLCHAR *text, SQLINTEGER length) {
  if (std::strncmp(reinterpret_cast<const char *>(text), FailingStatementStart, std::strlen(FailingStatementStart)) == 0) {
    ++ExecCalls;
    return SQL_ERROR;
  }
  return ODBC::RealApi().ExecDirect(h, text, length);
}

SQLRETURN LockDiag(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT record, SQLCHAR *state, SQLINTEGER *native,
                   SQLCHAR *text, SQLSMALLINT size, SQLSMALLINT *length) {
  // Passing on records after the first lets a caller that loops over the records reach the
  // driver's own end of data. The fake record answers for any failed statement, so a missing table
  // also looks like a lock time-out in these tests.
  if (type != SQL_HANDLE_STMT || record > 1) return ODBC::RealApi().GetDiagRec(type, h, record, state, native, text, size, length);
  // Six bytes are the five characters of the state and the closing zero.
  std::memcpy(state, "HYT00", 6);
  *native = 1222;
  const char *message = "[Fake][Server]Lock request time out period exceeded.";
  std::strncpy(reinterpret_cast<char *>(text), message, size_t(size));
  *length = SQLSMALLINT(std::strlen(message));
  return SQL_SUCCESS;
}

SQLRETURN AutocommitFails(SQLHDBC h, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  // ODBC passes this integer attribute in the pointer argument itself, so the pointer is compared
  // and not followed. Switching autocommit off still works, which lets BeginTransaction succeed
  // before the step under test fails.
  if (FailAutocommitOn && attribute == SQL_ATTR_AUTOCOMMIT && value == reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON))
    return SQL_ERROR;
  return ODBC::RealApi().SetConnectAttr(h, attribute, value, length);
}

SQLRETURN RowCountFails(SQLHSTMT h, SQLLEN *count) {
  if (FailRowCount) return SQL_ERROR;
  return ODBC::RealApi().RowCount(h, count);
}

// Each test gets its own PG_TEST_DB and a connection that runs through the replaced functions.
class SeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEP_REQUIRE_POSTGRESQL();
    // Empties the shared report list, so that reports left by an earlier test are not counted in
    // this one.
    TakeReports();
    Pg = std::make_unique<PG_TEST_DB>();
    ASSERT_TRUE(Pg->Ok());
    ExecCalls = 0;
    FailAutocommitOn = false;
    FailRowCount = false;
    // Starting from a copy of the real table keeps the entries that are not replaced working. It
    // is installed before the connection is opened, so the connection uses it from its first call.
    ODBC_API api = ODBC::RealApi();
    api.ExecDirect = LockedExecDirect;
    api.GetDiagRec = LockDiag;
    api.SetConnectAttr = AutocommitFails;
    api.RowCount = RowCountFails;
    ODBC::SetApi(api);
    Db.SetErrorCallback(CollectReport);
    Db.SetUtf8(true);
    ASSERT_TRUE(Db.OpenConnection(Pg->ConnectString())) << qPrintable(Db.GetErrorText());
    ASSERT_EQ(Db.Dialect(), SQL_DIALECT::POSTGRESQL);
  }
  // The table is shared by the whole process, so the fakes would otherwise stay in force for later
  // tests.
  void TearDown() override { ODBC::SetApi(ODBC::RealApi()); }
  QString Psql(const QString &sql) const { return QString::fromUtf8(Pg->Psql(sql)).trimmed(); }
  std::unique_ptr<PG_TEST_DB> Pg;
  // Declared after Pg and therefore destroyed first, before the object that supplied its
  // connection string.
  DATABASE Db;
};

TEST_F(SeamTest, LockTimeoutWithRetryRunsTenTimesAndReportsOnce) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer)"_qs, u"T-0"_qs));
  ASSERT_TRUE(Db.SetLockTimeout(5000, true)) << qPrintable(Db.GetErrorText());
  EXPECT_FALSE(Db.Execute(u"update T set Id=1"_qs, u"T-1"_qs));
  // Ten is the total number of executions, the first attempt included. The failures in between are
  // not reported; the callback hears of one.
  EXPECT_EQ(ExecCalls, 10);
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  // The bracketed start of the driver message is cut off and placed after Origin, so the text
  // begins with the part that matters to a reader.
  EXPECT_TRUE(reports[0].startsWith(u"(T-1) SQL Error -1, Lock request time out period exceeded.\nState:HYT00,Native:1222,Origin:[Fake][Server]"_qs))
      << qPrintable(reports[0]);
  EXPECT_EQ(Db.GetNativeError(), 1222);

  // The row-count form and the value queries retry too; the direct form does not.
  ExecCalls = 0;
  int32_t rows = 0;
  EXPECT_FALSE(Db.ExecuteRowCount(u"update T set Id=2"_qs, rows, u"T-2"_qs));
  EXPECT_EQ(ExecCalls, 10);
  EXPECT_EQ(TakeReports().size(), 1u);
  ExecCalls = 0;
  EXPECT_FALSE(Db.ExecuteDirect(u"update T set Id=2"_qs, u"T-3"_qs));
  EXPECT_EQ(ExecCalls, 1);
  EXPECT_EQ(TakeReports().size(), 1u);
}

// SetLockTimeout is not called here, so this shows the behaviour of a new connection: one attempt,
// one report.
TEST_F(SeamTest, LockTimeoutWithoutRetryIsReportedAtOnce) {
  EXPECT_FALSE(Db.Execute(u"update T set Id=1"_qs, u"T-1"_qs));
  EXPECT_EQ(ExecCalls, 1);
  EXPECT_EQ(TakeReports().size(), 1u);
}

TEST_F(SeamTest, SuppressedFailureIsNeitherReportedNorRetried) {
  Db.SetLockTimeout(5000, true);
  // Drops anything SetLockTimeout may have reported, so that the empty list below speaks for the
  // update alone.
  TakeReports();
  Db.SetSuppressNextReport(true);
  EXPECT_FALSE(Db.Execute(u"update T set Id=1"_qs, u"T-1"_qs));
  // Suppression wins over the retry flag, which is switched on here: a single attempt and no
  // report.
  EXPECT_EQ(ExecCalls, 1);
  EXPECT_TRUE(TakeReports().empty());
  // The flag was consumed.
  EXPECT_FALSE(Db.Execute(u"select * from NoSuchTable"_qs, u"T-2"_qs));
  EXPECT_EQ(TakeReports().size(), 1u);
}

TEST_F(SeamTest, FailingAutocommitStepReportsUnderTagA) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer)"_qs, u"T-0"_qs));
  FailAutocommitOn = true;
  ASSERT_TRUE(Db.BeginTransaction(u"T-1"_qs));
  ASSERT_TRUE(Db.Execute(u"insert into T values (1)"_qs, u"T-2"_qs));
  // The data is committed before autocommit is switched back on, so a failure of the later step
  // does not turn the result into false. It is reported under the caller's tag with -A added, T-3
  // becoming T-3-A.
  EXPECT_TRUE(Db.CommitTransaction(u"T-3"_qs));  // the commit itself worked
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-3-A) SQL Error -1, "_qs)) << qPrintable(reports[0]);
  // Rollback follows the same rule: true for the rollback itself, and a separate report for the
  // autocommit step.
  EXPECT_TRUE(Db.RollbackTransaction(u"T-4"_qs));
  reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-4-A) SQL Error -1, "_qs));
}

TEST_F(SeamTest, FailingRowCountReportsButTheStatementRan) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer)"_qs, u"T-0"_qs));
  FailRowCount = true;
  int32_t rows = 9;
  EXPECT_TRUE(Db.ExecuteRowCount(u"insert into T values (1)"_qs, rows, u"T-1"_qs));
  // The old 9 must not survive, yet 0 does not mean that nothing was inserted: psql finds the row.
  // After a failed count the true return value is what tells that the statement ran.
  EXPECT_EQ(rows, 0);
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-1) SQL Error -1"_qs));
  EXPECT_EQ(Psql(u"select count(*) from T"_qs), u"1"_qs);
}

// A driver that cannot tell a value's length answers SQL_NO_TOTAL on every chunk but the last.
SQLRETURN NoTotalGetData(SQLHSTMT h, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER buffer, SQLLEN size,
                         SQLLEN *indicator) {
  const SQLRETURN rc = ODBC::RealApi().GetData(h, column, type, buffer, size, indicator);
  // SUCCESS_WITH_INFO marks a chunk that was cut off, and there the length is hidden. The last
  // chunk returns plain SUCCESS and keeps its length, which lets the reader find the end.
  if (rc == SQL_SUCCESS_WITH_INFO && indicator) *indicator = SQL_NO_TOTAL;
  return rc;
}

TEST_F(SeamTest, UnknownLengthIsReadWhole) {
  // Removes the fakes that SetUp installed, since this test needs just the changed GetData.
  ODBC::SetApi(ODBC::RealApi());
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer, Note text)"_qs, u"T-0"_qs));
  QString longText;
  // The numbers 0 to 2999 give 10890 digits, and the 3000 two-byte dots bring the text to 16890
  // bytes in UTF-8. Because the numbers count up, a lost or repeated chunk shows, and a chunk
  // border may fall inside a dot.
  for (int i = 0; i < 3000; ++i) longText += QString::number(i) + u"\u00B7"_qs;
  QUERY_OSTRSTREAM q(Db.Dialect());
  q << "insert into T (Id, Note) values (1," << Quote << longText << ")";
  ASSERT_TRUE(Db.Execute(q, u"T-1"_qs));
  ODBC_API api = ODBC::RealApi();
  api.GetData = NoTotalGetData;
  ODBC::SetApi(api);
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Note from T"_qs, u"T-2"_qs));
  QString text;
  EXPECT_TRUE(rs.GetFieldText(0, text));
  EXPECT_EQ(text, longText);
  rs.Close();
  QString again;
  EXPECT_TRUE(Db.QueryText(u"select Note from T"_qs, again, u"T-3"_qs));
  EXPECT_EQ(again, longText);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
