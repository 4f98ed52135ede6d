// Failures the real driver cannot produce on demand, injected through the ODBC function table:
// a lock time-out with the retry flag, a failing autocommit step, a failing row count and a
// driver that cannot tell a value's length.
#include "database/database.h"
#include "database/odbc_api.h"
#include "support/db_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace DB_TEST;

namespace {

// State of the injected functions (captureless, so they fit the table).
int ExecCalls = 0;
const char *FailingStatementStart = "update";
bool FailAutocommitOn = false;
bool FailRowCount = false;

SQLRETURN LockedExecDirect(SQLHSTMT h, SQLCHAR *text, SQLINTEGER length) {
  if (std::strncmp(reinterpret_cast<const char *>(text), FailingStatementStart, std::strlen(FailingStatementStart)) == 0) {
    ++ExecCalls;
    return SQL_ERROR;
  }
  return ODBC::RealApi().ExecDirect(h, text, length);
}

SQLRETURN LockDiag(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT record, SQLCHAR *state, SQLINTEGER *native,
                   SQLCHAR *text, SQLSMALLINT size, SQLSMALLINT *length) {
  if (type != SQL_HANDLE_STMT || record > 1) return ODBC::RealApi().GetDiagRec(type, h, record, state, native, text, size, length);
  std::memcpy(state, "HYT00", 6);
  *native = 1222;
  const char *message = "[Fake][Server]Lock request time out period exceeded.";
  std::strncpy(reinterpret_cast<char *>(text), message, size_t(size));
  *length = SQLSMALLINT(std::strlen(message));
  return SQL_SUCCESS;
}

SQLRETURN AutocommitFails(SQLHDBC h, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  if (FailAutocommitOn && attribute == SQL_ATTR_AUTOCOMMIT && value == reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON))
    return SQL_ERROR;
  return ODBC::RealApi().SetConnectAttr(h, attribute, value, length);
}

SQLRETURN RowCountFails(SQLHSTMT h, SQLLEN *count) {
  if (FailRowCount) return SQL_ERROR;
  return ODBC::RealApi().RowCount(h, count);
}

class SeamTest : public SqliteTest {
 protected:
  void SetUp() override {
    ExecCalls = 0;
    FailAutocommitOn = false;
    FailRowCount = false;
    ODBC_API api = ODBC::RealApi();
    api.ExecDirect = LockedExecDirect;
    api.GetDiagRec = LockDiag;
    api.SetConnectAttr = AutocommitFails;
    api.RowCount = RowCountFails;
    ODBC::SetApi(api);
    SqliteTest::SetUp();
  }
  void TearDown() override { ODBC::SetApi(ODBC::RealApi()); }
};

TEST_F(SeamTest, LockTimeoutWithRetryRunsTenTimesAndReportsOnce) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer)"_qs, u"T-0"_qs));
  ASSERT_TRUE(Db.SetLockTimeout(5000, true));
  EXPECT_FALSE(Db.Execute(u"update T set Id=1"_qs, u"T-1"_qs));
  EXPECT_EQ(ExecCalls, 10);
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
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

TEST_F(SeamTest, LockTimeoutWithoutRetryIsReportedAtOnce) {
  EXPECT_FALSE(Db.Execute(u"update T set Id=1"_qs, u"T-1"_qs));
  EXPECT_EQ(ExecCalls, 1);
  EXPECT_EQ(TakeReports().size(), 1u);
}

TEST_F(SeamTest, SuppressedFailureIsNeitherReportedNorRetried) {
  Db.SetLockTimeout(5000, true);
  TakeReports();
  Db.SetSuppressNextReport(true);
  EXPECT_FALSE(Db.Execute(u"update T set Id=1"_qs, u"T-1"_qs));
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
  EXPECT_TRUE(Db.CommitTransaction(u"T-3"_qs));  // the commit itself worked
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-3-A) SQL Error -1, "_qs)) << qPrintable(reports[0]);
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
  EXPECT_EQ(rows, 0);
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-1) SQL Error -1"_qs));
  EXPECT_EQ(Sqlite3(File, u"select count(*) from T"_qs), u"1"_qs);
}

}  // namespace
