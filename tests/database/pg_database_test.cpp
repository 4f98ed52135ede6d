// DATABASE and RECORDSET against the PostgreSQL test server through odbc-postgresql, with psql as
// the oracle: the same statements, reports, transactions and byte values as on SQLite.
#include "database/database.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "support/db_fixture.h"
#include "support/pg_test_db.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

using namespace DB_TEST;

namespace {

// Each test starts with an empty table T in its own PG_TEST_DB. The dialect is checked here
// because the tests pass it to their streams, and a wrong one would produce literals that the
// server does not accept.
class PgDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEP_REQUIRE_POSTGRESQL();
    TakeReports();
    Pg = std::make_unique<PG_TEST_DB>();
    ASSERT_TRUE(Pg->Ok());
    Db.SetErrorCallback(CollectReport);
    Db.SetUtf8(true);
    ASSERT_TRUE(Db.OpenConnection(Pg->ConnectString())) << qPrintable(Db.GetErrorText());
    ASSERT_EQ(Db.Dialect(), SQL_DIALECT::POSTGRESQL);
    ASSERT_TRUE(Db.Execute(u"create table T (Id integer, Name varchar(100), B bytea)"_qs, u"T-0"_qs));
  }
  // psql ends its output with a line break, which is trimmed so that a single value can be
  // compared directly.
  QString Psql(const QString &sql) const { return QString::fromUtf8(Pg->Psql(sql)).trimmed(); }
  std::unique_ptr<PG_TEST_DB> Pg;
  DATABASE Db;
};

// One run through the main paths on the same table. The steps build on each other: row 1 from the
// first insert is still expected by the counts and the final list.
TEST_F(PgDatabase, TextReportsRefusalAndTransactions) {
  const QString text = u"O'Brien N\u00B7m \u20AC \U0001F527 back\\slash"_qs;
  QUERY_OSTRSTREAM q(Db.Dialect());
  q << "insert into T (Id, Name) values (1," << Quote << text << ")";
  ASSERT_TRUE(Db.Execute(q, u"T-1"_qs)) << qPrintable(Db.GetErrorText());
  // convert_to yields the UTF-8 bytes of the text on the server. encode writes lower-case hex, so
  // the expected side is not raised to upper case as it is for SQLite's hex().
  EXPECT_EQ(Psql(u"select encode(convert_to(Name, 'UTF8'), 'hex') from T"_qs),
            QString::fromLatin1(text.toUtf8().toHex()));
  QString back;
  EXPECT_TRUE(Db.QueryText(u"select Name from T"_qs, back, u"T-2"_qs));
  EXPECT_EQ(back, text);

  EXPECT_FALSE(Db.Execute(u"select * from NoSuchTable"_qs, u"T-3"_qs));
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-3) SQL Error -1, "_qs)) << qPrintable(reports[0]);
  // 42P01 is PostgreSQL's state for an undefined table. The native number after it is left open,
  // so the test does not depend on the driver's choice.
  EXPECT_TRUE(reports[0].contains(u"State:42P01,Native:"_qs)) << qPrintable(reports[0]);

  EXPECT_FALSE(Db.Execute(u"delete from T -- all"_qs, u"T-4"_qs));
  EXPECT_EQ(TakeReports().size(), 1u);
  EXPECT_EQ(Psql(u"select count(*) from T"_qs), u"1"_qs);

  ASSERT_TRUE(Db.BeginTransaction(u"T-5"_qs));
  ASSERT_TRUE(Db.Execute(u"insert into T (Id) values (2)"_qs, u"T-6"_qs));
  ASSERT_TRUE(Db.RollbackTransaction(u"T-7"_qs));
  ASSERT_TRUE(Db.BeginTransaction(u"T-8"_qs));
  ASSERT_TRUE(Db.Execute(u"insert into T (Id) values (3)"_qs, u"T-9"_qs));
  // psql works in a session of its own and sees committed rows only, so 0 here and 3 in the list
  // after the commit show that the insert really waited for CommitTransaction.
  EXPECT_EQ(Psql(u"select count(*) from T where Id=3"_qs), u"0"_qs);  // not yet committed
  ASSERT_TRUE(Db.CommitTransaction(u"T-10"_qs));
  // Row 2 is missing because its transaction was rolled back, and row 3 is there because its own
  // was committed.
  EXPECT_EQ(Psql(u"select string_agg(Id::text, ',' order by Id) from T"_qs), u"1,3"_qs);
  int32_t rows = -1;
  EXPECT_TRUE(Db.ExecuteRowCount(u"update T set Name='x' where Id=99"_qs, rows, u"T-11"_qs));
  EXPECT_EQ(rows, 0);
  EXPECT_TRUE(TakeReports().empty());
}

// The same column is filled once through a bound parameter and once through a literal in the SQL
// text, then both rows are read back through one recordset.
TEST_F(PgDatabase, BytesAsParametersAndLiterals) {
  QByteArray blob(100 * 1024, Qt::Uninitialized);
  for (int i = 0; i < blob.size(); ++i) blob[i] = char((i * 31 + i / 7) & 0xFF);
  QUERY_OSTRSTREAM q(Db.Dialect());
  q << "insert into T (Id, B) values (1, ?)";
  int32_t rows = 0;
  ASSERT_TRUE(Db.ExecuteWithParameters(q, rows, u"T-1"_qs, {blob})) << qPrintable(Db.GetErrorText());
  EXPECT_EQ(rows, 1);
  QUERY_OSTRSTREAM literal(Db.Dialect());
  literal << "insert into T (Id, B) values (2, ";
  // These five bytes include a zero, a backslash (5c) and a single quote (27), each of which could
  // end or change a plain text literal. The PostgreSQL form '\x00ab5cff27'::bytea carries them as
  // hex digits, so none appears raw in the statement.
  literal.WriteBinary(QByteArray::fromHex("00ab5cff27"));
  literal << ")";
  ASSERT_TRUE(Db.Execute(literal, u"T-2"_qs)) << qPrintable(Db.GetErrorText());
  EXPECT_EQ(Psql(u"select length(B) from T where Id=1"_qs), u"102400"_qs);
  // Comparing digests checks all 102400 bytes without sending the whole value through psql as
  // text.
  EXPECT_EQ(Psql(u"select md5(B) from T where Id=1"_qs),
            QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Md5).toHex()));
  EXPECT_EQ(Psql(u"select encode(B, 'hex') from T where Id=2"_qs), u"00ab5cff27"_qs);
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Id, B from T order by Id"_qs, u"T-3"_qs));
  int32_t id = 0;
  QByteArray bytes;
  // Reading starts at column 0 and fills the pointers in select order, so their types must match
  // Id and B.
  EXPECT_TRUE(rs.ReadRow(0, &id, &bytes));
  EXPECT_EQ(bytes, blob);
  rs.MoveNext();
  // The same variables are used again, so the five bytes must fully replace the 102400 of the
  // first row.
  EXPECT_TRUE(rs.ReadRow(0, &id, &bytes));
  EXPECT_EQ(bytes, QByteArray::fromHex("00ab5cff27"));
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
