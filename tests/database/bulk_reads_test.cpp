/*
 * Runs the row, list, row-copy and column-name helpers against a newly set-up database and
 * compares the results with its sample rows. Error reports land in the shared Reports list through
 * CollectReport, so a test can tell a silent "no row" from a reported failure. The fixture clears
 * that list, sets up the database, opens Db by data source name and disconnects it afterwards. The
 * PostgreSQL test works without the fixture and does its own set-up and opening.
 */
#include "database/bulk_reads.h"

#include "database/app_database.h"
#include "database/odbc_ini.h"
#include "support/pg_test_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Shared by all tests here and filled by set-up as well as by Db, so an expected count of 1 holds
// only if nothing was reported since the last clear.
QStringList Reports;
void CollectReport(const QString &text) { Reports << text; }

// A connection on a freshly set-up application database (schema and sample rows).
class BulkReads : public testing::Test {
 protected:
  void SetUp() override {
    // The mode is static state. gtest runs TearDown even when an assertion in SetUp fails, so USER
    // mode comes back in that case too.
    ODBC_INI::SetMode(ODBC_INI::MODE::SYSTEM);
    Reports.clear();
    ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
    // Set before the open, so that a failure to connect is collected as well.
    Db.SetErrorCallback(CollectReport);
    Db.SetUtf8(true);
    ASSERT_TRUE(Db.OpenDsn(QStringLiteral("VornZEP2")));
  }
  void TearDown() override {
    Db.Disconnect();
    ODBC_INI::SetMode(ODBC_INI::MODE::USER);
  }
  VEXA_DATABASE Db;
};

TEST_F(BulkReads, QueryRowReadsTheFirstRowOrLeavesTheVariables) {
  QString model = QStringLiteral("x"), units;
  double torque = 0;
  int32_t repeat = 0;
  // Variables are filled by column position, not by name: the fourth column, Rated_Torque_Units,
  // goes to the last argument.
  EXPECT_TRUE(QueryRow(Db, QStringLiteral("select Model_Number, Rated_Torque, Repeat_Count, Rated_Torque_Units from Tool_Templates"),
                       QStringLiteral("TEST-1"), &model, &torque, &repeat, &units));
  EXPECT_EQ(model, QStringLiteral("SAMPLE"));
  EXPECT_EQ(torque, 10.0);
  EXPECT_EQ(repeat, 1);
  EXPECT_EQ(units, QStringLiteral("N·m"));
  model = QStringLiteral("kept");
  // No matching row gives false but no report and leaves model alone, so a default put there
  // beforehand survives.
  EXPECT_FALSE(QueryRow(Db, QStringLiteral("select Model_Number from Tool_Templates where Id < 0"), QStringLiteral("TEST-2"), &model));
  EXPECT_EQ(model, QStringLiteral("kept"));
  EXPECT_TRUE(Reports.isEmpty());
  EXPECT_FALSE(QueryRow(Db, QStringLiteral("select Nothing from Nowhere"), QStringLiteral("TEST-3"), &model));
  ASSERT_EQ(Reports.size(), 1);
  EXPECT_TRUE(Reports[0].startsWith(QStringLiteral("(TEST-3)")));
}

TEST_F(BulkReads, ColumnListsInRowOrder) {
  ASSERT_TRUE(Db.Execute(QStringLiteral("insert into Inspectors (Inspector) values ('Zoë'), ('Al'), ('Bo')"), QStringLiteral("TEST-4")));
  // The old entry shows that a query replaces the list's contents and does not append to them.
  STRING_ARRAY names{QStringLiteral("old")};
  EXPECT_TRUE(QueryStringList(Db, QStringLiteral("select Inspector from Inspectors order by Id"), names, QStringLiteral("TEST-5")));
  EXPECT_EQ(names.List(), QStringList({QStringLiteral("Zoë"), QStringLiteral("Al"), QStringLiteral("Bo")}));
  LONG_ARRAY ids;
  EXPECT_TRUE(QueryLongList(Db, QStringLiteral("select Id from Inspectors order by Id desc"), ids, QStringLiteral("TEST-6")));
  ASSERT_EQ(ids.GetSize(), 3);
  EXPECT_EQ(ids.GetAt(0), 3);
  // Unlike QueryRow, a failed list query does not keep earlier values: the three names read above
  // are gone.
  EXPECT_FALSE(QueryStringList(Db, QStringLiteral("select x from Nowhere"), names, QStringLiteral("TEST-7")));
  EXPECT_TRUE(names.IsEmpty());
}

TEST_F(BulkReads, CopyRowColumnsLeaveOutNamesIgnoringCase) {
  QUERY_OSTRSTREAM insert, select;
  // Id is left out because a copied row must not carry its source's Id.
  ASSERT_TRUE(BuildCopyRowQuery(Db, insert, select, QStringLiteral("Departments"), {QStringLiteral("ID")}));
  EXPECT_EQ(insert.str(), QStringLiteral("insert into Departments (Department,Name,Address"));
  EXPECT_EQ(select.str(), QStringLiteral("select Department,Name,Address"));
  // The statement the callers complete copies a row.
  insert << ") " << select << " from Departments where Department = 'Sample'";
  EXPECT_TRUE(Db.Execute(insert, QStringLiteral("TEST-8")));
  int32_t count = 0;
  EXPECT_TRUE(Db.QueryLong(QStringLiteral("select count(*) from Departments"), count, QStringLiteral("TEST-9")));
  EXPECT_EQ(count, 2);

  QUERY_OSTRSTREAM insert2, select2;
  // With every column left out the call still succeeds, so a true result does not promise that
  // there is a column to copy.
  ASSERT_TRUE(BuildCopyRowQuery(Db, insert2, select2, QStringLiteral("Departments"),
                                {QStringLiteral("id"), QStringLiteral("department"), QStringLiteral("NAME"), QStringLiteral("Address")}));
  EXPECT_EQ(insert2.str(), QStringLiteral("insert into Departments ("));
  EXPECT_EQ(select2.str(), QStringLiteral("select "));

  Reports.clear();
  QUERY_OSTRSTREAM insert3, select3;
  EXPECT_FALSE(BuildCopyRowQuery(Db, insert3, select3, QStringLiteral("Missing")));
  EXPECT_TRUE(insert3.str().isEmpty());
  ASSERT_EQ(Reports.size(), 1);
  EXPECT_TRUE(Reports[0].startsWith(QStringLiteral("(DATABASE-3D)")));
}

TEST_F(BulkReads, TableColumnsAndDriverFinder) {
  STRING_ARRAY columns;
  ASSERT_TRUE(GetTableColumns(Db, columns, QStringLiteral("Test_Device_Models"), {QStringLiteral("Id")}));
  EXPECT_EQ(columns.List(), QStringList({QStringLiteral("Name"), QStringLiteral("Device_Accuracy"),
                                         QStringLiteral("Device_Uncertainty"), QStringLiteral("Transducer_Uncertainty")}));
  QString driver;
  EXPECT_TRUE(FindOdbcDriver(QStringLiteral("sqlite3"), driver));
  EXPECT_EQ(driver, QStringLiteral("SQLITE3"));
  EXPECT_FALSE(FindOdbcDriver(QStringLiteral("no such driver"), driver));
}

TEST(BulkReadsServer, TableColumnsOnPostgreSql) {
  ZEP_REQUIRE_POSTGRESQL();
  ODBC_INI::SetMode(ODBC_INI::MODE::SYSTEM);
  PG_TEST_DB pg;
  ASSERT_TRUE(pg.Ok());
  ASSERT_TRUE(SetUpDatabase(pg.Dsn(), CollectReport));
  VEXA_DATABASE db;
  db.SetUtf8(true);
  ASSERT_TRUE(db.OpenDsn(pg.Dsn()));
  STRING_ARRAY columns;
  ASSERT_TRUE(GetTableColumns(db, columns, QStringLiteral("Test_Device_Models"), {QStringLiteral("ID")}));
  // PostgreSQL folds unquoted names to lower case, so the same table yields lower-case names here,
  // and the excluded ID has to match id.
  EXPECT_EQ(columns.Join(u','), QStringLiteral("name,device_accuracy,device_uncertainty,transducer_uncertainty"));
  QString units;
  EXPECT_TRUE(QueryRow(db, QStringLiteral("select Rated_Torque_Units from Tool_Templates"), QStringLiteral("TEST-10"), &units));
  EXPECT_EQ(units, QStringLiteral("N·m"));
  db.Disconnect();
  ODBC_INI::SetMode(ODBC_INI::MODE::USER);
}

}  // namespace

namespace {

TEST_F(BulkReads, LogClockFollowsTheDatabaseClock) {
  EXPECT_TRUE(Db.SyncLogClockWithServer());
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
}

}  // namespace
