// DATABASE against a real SQLite file through the SQLite3 ODBC driver, checked with sqlite3.
#include "database/database.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "support/db_fixture.h"

#include <gtest/gtest.h>

using namespace DB_TEST;

namespace {

// Each text is written through the builder, then checked three ways: as raw bytes by the separate
// sqlite3 tool, as one value through QueryText, and as a row of a forward-only recordset. Reading
// back through the same class alone could hide an encoding mistake made the same way in both
// directions.
TEST_F(SqliteTest, QuotedTextsReachTheFileAsTheirUtf8Bytes) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer primary key, Name varchar(200))"_qs, u"T-0"_qs));
  const QStringList texts = {u"O'Brien"_qs,       u"a--b"_qs,       u"back\\slash"_qs, u"line1\r\nline2"_qs,
                             u"10 N\u00B7m"_qs,   u"\u20AC 5"_qs,   u"tool \U0001F527"_qs};
  for (int i = 0; i < texts.size(); ++i) {
    QUERY_OSTRSTREAM q;
    // Quote wraps the text and doubles quotes inside it, so O'Brien goes out as 'O''Brien'. The
    // text a--b passes the comment check because its dashes lie inside that literal. Ids start at
    // 1 and follow the list, which the ordered select further down relies on.
    q << "insert into T (Id, Name) values (" << i + 1 << "," << Quote << texts[i] << ")";
    ASSERT_TRUE(Db.Execute(q, u"T-1"_qs)) << qPrintable(Db.GetErrorText());
  }
  for (int i = 0; i < texts.size(); ++i) {
    // hex() shows the stored bytes themselves, so no decoding by the tool can blur the result: the
    // euro text must read E282AC2035, three bytes for the sign, then the space and the 5.
    EXPECT_EQ(Sqlite3(File, u"select hex(Name) from T where Id=%1"_qs.arg(i + 1)),
              QString::fromLatin1(texts[i].toUtf8().toHex().toUpper()));
    QUERY_OSTRSTREAM q;
    q << "select Name from T where Id=" << i + 1;
    QString back;
    EXPECT_TRUE(Db.QueryText(q, back, u"T-2"_qs));
    EXPECT_EQ(back, texts[i]);
  }
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Name from T order by Id"_qs, u"T-3"_qs));
  for (const QString &text : texts) {
    ASSERT_FALSE(rs.IsEOF());
    QString back;
    EXPECT_TRUE(rs.GetFieldText(-1, back));
    EXPECT_EQ(back, text);
    rs.MoveNext();
  }
  // One MoveNext per text has left the cursor behind the last row, so an extra row in the table
  // would show up here.
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_TRUE(TakeReports().empty());
}

// The table is never created, so the driver itself must refuse. The callback's report, the kept
// error text, the native code and LastStatement all have to describe that one failure.
TEST_F(SqliteTest, FailureIsReportedOnceWithTagNativeAndState) {
  EXPECT_FALSE(Db.Execute(u"select * from NoSuchTable"_qs, u"T-1"_qs));
  const std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-1) SQL Error -1, "_qs)) << qPrintable(reports[0]);
  EXPECT_TRUE(reports[0].contains(u"no such table"_qs)) << qPrintable(reports[0]);
  EXPECT_TRUE(reports[0].contains(u"Native:1"_qs)) << qPrintable(reports[0]);
  EXPECT_EQ(Db.GetErrorText(), reports[0]);
  EXPECT_EQ(Db.GetNativeError(), 1);
  EXPECT_EQ(Db.LastStatement, u"select * from NoSuchTable"_qs);
  int32_t one = 0;
  // A successful query clears the error state: the text becomes empty and the native code 0. Code
  // that wants the details of a failure must read them before it runs the next statement.
  EXPECT_TRUE(Db.QueryLong(u"select 1"_qs, one, u"T-2"_qs));
  EXPECT_EQ(one, 1);
  EXPECT_TRUE(Db.GetErrorText().isEmpty());
  EXPECT_EQ(Db.GetNativeError(), 0);
}

// The first half checks the scanner alone, the second checks that the executing calls obey it and
// leave the table untouched.
TEST_F(SqliteTest, CommentRefusal) {
  struct CASE {
    const char16_t *Sql;
    bool Refused;
  };
  // Two adjacent dashes count as a comment outside a literal, even in x--1, while a space between
  // them makes x - -1 acceptable. The doubled quote in 'it''s--x' keeps the literal open, so its
  // dashes are text. The empty literal '' closes at once, so the dashes after it count. A literal
  // that never closes swallows the rest of the statement and is accepted.
  const CASE cases[] = {
      {u"select 1 -- note", true},  {u"x--1", true},        {u"select '--'", false},
      {u"select 'it''s--x'", false}, {u"x - -1", false},    {u"select 'open -- never closed", false},
      {u"select '' -- x", true},     {u"select 'a'--'b'", true},
  };
  for (const CASE &c : cases)
    EXPECT_EQ(DATABASE::ContainsSqlComment(QStringView(c.Sql)), c.Refused) << QString::fromUtf16(c.Sql).toStdString();

  ASSERT_TRUE(Db.Execute(u"create table T (Id integer)"_qs, u"T-0"_qs));
  ASSERT_TRUE(Db.Execute(u"insert into T values (1)"_qs, u"T-0"_qs));
  EXPECT_FALSE(Db.Execute(u"delete from T -- x"_qs, u"T-9"_qs));
  const std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  // The refusal uses the same report layout as a driver error but has no State line, since no
  // driver was asked. The native code is -1 for the same case.
  EXPECT_EQ(reports[0], u"(T-9) SQL Error -1, Query appears to contain a comment\n"_qs);
  EXPECT_EQ(Db.GetNativeError(), -1);
  EXPECT_EQ(Sqlite3(File, u"select count(*) from T"_qs), u"1"_qs);
  // Every form refuses before sending anything.
  int32_t n = 7;
  // n starts at 7 so that the 0 afterwards proves the output is cleared on refusal as well.
  EXPECT_FALSE(Db.QueryLong(u"select 1 --"_qs, n, u"T-10"_qs));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(Db.ExecuteRowCount(u"delete from T --"_qs, n, u"T-11"_qs));
  EXPECT_FALSE(Db.ExecuteDirect(u"delete from T --"_qs, u"T-12"_qs));
  EXPECT_EQ(TakeReports().size(), 3u);
  EXPECT_EQ(Sqlite3(File, u"select count(*) from T"_qs), u"1"_qs);
}

// Covers what callers get in the output variable when a query gives a value, a NULL or no row, and
// what a row count means when nothing matched.
TEST_F(SqliteTest, ValueQueriesAndRowCounts) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer, V float, S varchar(10))"_qs, u"T-0"_qs));
  ASSERT_TRUE(Db.Execute(u"insert into T values (1, 2.5, 'a'), (2, NULL, NULL), (3, 0, 'c')"_qs, u"T-0"_qs));
  int32_t rows = -1;
  // Ids 2 and 3 match, giving 2. The next update matches nothing and still returns true with 0, so
  // the return value tells whether the statement ran, not whether it changed a row.
  EXPECT_TRUE(Db.ExecuteRowCount(u"update T set S='x' where Id>1"_qs, rows, u"T-1"_qs));
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(Db.ExecuteRowCount(u"update T set S='x' where Id>10"_qs, rows, u"T-1"_qs));
  EXPECT_EQ(rows, 0);

  int32_t l = 5;
  // NULL and a missing row give the same answer: false, with the output set to 0. Neither is
  // reported, as the empty report list below confirms, so a caller cannot tell the two apart from
  // this call.
  EXPECT_FALSE(Db.QueryLong(u"select V from T where Id=2"_qs, l, u"T-2"_qs));  // NULL
  EXPECT_EQ(l, 0);
  l = 5;
  EXPECT_FALSE(Db.QueryLong(u"select Id from T where Id=99"_qs, l, u"T-2"_qs));  // no row
  EXPECT_EQ(l, 0);
  double d = 1;
  EXPECT_TRUE(Db.QueryDouble(u"select V from T where Id=1"_qs, d, u"T-3"_qs));
  EXPECT_EQ(d, 2.5);
  QString s = u"old"_qs;
  EXPECT_FALSE(Db.QueryText(u"select S from T where Id=99"_qs, s, u"T-4"_qs));
  EXPECT_TRUE(s.isEmpty());
  EXPECT_TRUE(Db.QueryLong(u"select 1 where exists (select * from T where Id=3)"_qs, l, u"T-5"_qs));
  EXPECT_EQ(l, 1);
  EXPECT_TRUE(TakeReports().empty());
  // A statement on a closed connection fails and is reported once under the caller's tag.
  Db.Disconnect();
  EXPECT_FALSE(Db.Execute(u"select 1"_qs, u"T-6"_qs));
  const auto reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  // A closed connection gives -2, where a statement refused by the driver gives -1.
  EXPECT_TRUE(reports[0].startsWith(u"(T-6) SQL Error -2, "_qs)) << reports[0].toStdString();
}

TEST_F(SqliteTest, TransactionsAsASecondConnectionSeesThem) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer)"_qs, u"T-0"_qs));
  EXPECT_EQ(Db.GetLoginTimeout(), 120);  // the default 15 is raised for slow servers
  DATABASE other;
  other.SetLoginTimeout(30);
  // The copy takes over the error callback and the UTF-8 setting but keeps the login timeout of 30
  // that was set on it beforehand, not the 120 of the source.
  ASSERT_TRUE(other.CopyConnection(Db));
  EXPECT_EQ(other.GetLoginTimeout(), 30);
  EXPECT_EQ(other.GetErrorCallback(), &CollectReport);
  EXPECT_TRUE(other.IsUtf8());

  ASSERT_TRUE(Db.BeginTransaction(u"T-1"_qs));
  ASSERT_TRUE(Db.Execute(u"insert into T values (1)"_qs, u"T-2"_qs));
  ASSERT_TRUE(Db.RollbackTransaction(u"T-3"_qs));
  ASSERT_TRUE(Db.BeginTransaction(u"T-4"_qs));
  // The last argument ends the transaction opened under T-4, which is why no CommitTransaction
  // follows. Without that commit the second connection would count 0 rows for Id 2.
  ASSERT_TRUE(Db.Execute(u"insert into T values (2)"_qs, u"T-5"_qs, true));  // commit after success
  int32_t count = -1;
  EXPECT_TRUE(other.QueryLong(u"select count(*) from T where Id=1"_qs, count, u"T-6"_qs));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(other.QueryLong(u"select count(*) from T where Id=2"_qs, count, u"T-7"_qs));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Sqlite3(File, u"select group_concat(Id) from T"_qs), u"2"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SqliteTest, LongValuesRoundTripWhole) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer, B blob, S text)"_qs, u"T-0"_qs));
  QByteArray blob(100 * 1024, Qt::Uninitialized);
  // The i / 251 term shifts the pattern as it goes, so it does not simply repeat after 256 bytes
  // and a swapped or repeated block changes the result. At i = 251 the byte is 222, not 221. The
  // first byte is zero, which would cut the value short if it were handled as a C string.
  for (int i = 0; i < blob.size(); ++i) blob[i] = char((i * 7 + i / 251) & 0xFF);
  QString text;
  while (text.toUtf8().size() < 100 * 1024) text += u"N\u00B7m \u20AC \U0001F527 "_qs;
  const QByteArray utf8 = text.toUtf8();
  int32_t rows = 0;
  QUERY_OSTRSTREAM q;
  q << "insert into T (Id, B, S) values (1, ?, ?)";
  // The parameters fill the question marks in order: the 'b' one goes to B, and the 'l' one, given
  // as UTF-8 bytes, goes to S.
  ASSERT_TRUE(Db.ExecuteWithTypedParameters(q, rows, u"T-1"_qs, {SQL_PARAMETER('b', blob), SQL_PARAMETER('l', utf8)}))
      << qPrintable(Db.GetErrorText());
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(Sqlite3(File, u"select length(B) from T"_qs), u"102400"_qs);
  EXPECT_EQ(Sqlite3(File, u"select hex(B) from T"_qs), QString::fromLatin1(blob.toHex().toUpper()));
  EXPECT_EQ(Sqlite3(File, u"select hex(S) from T"_qs), QString::fromLatin1(utf8.toHex().toUpper()));
  QString back;
  EXPECT_TRUE(Db.QueryText(u"select S from T"_qs, back, u"T-2"_qs));
  EXPECT_EQ(back, text);
  // The untyped form binds binary: the blob again, as the curve data is stored.
  QUERY_OSTRSTREAM u;
  u << "update T set B=? where Id=1";
  ASSERT_TRUE(Db.ExecuteWithParameters(u, u"T-3"_qs, {blob.left(1000)}));
  // SQLite keeps a type with each stored value, so typeof shows how the parameter was bound; a
  // text binding would answer text here.
  EXPECT_EQ(Sqlite3(File, u"select length(B), typeof(B) from T"_qs), u"1000|blob"_qs);
}

}  // namespace

namespace {

// The insert fails on a missing table on purpose, because a failure produces both places where the
// secret could appear: LastStatement and the report.
TEST_F(SqliteTest, SecretIsMaskedInTheKeptStatementAndTheReport) {
  // The secret is given in its plain form, but the statement holds it with the quote doubled, as
  // s3cr''et. The mask has to cover that form too, leaving '***' between the outer quotes.
  Db.SetSecretForNextStatement(u"s3cr'et"_qs);
  QUERY_OSTRSTREAM q;
  q << "insert into NoSuchTable(name,value) values('PASSWORD'," << Quote << u"s3cr'et"_qs << ")";
  EXPECT_FALSE(Db.Execute(q, u"SYSPARAM-3"_qs));
  EXPECT_EQ(Db.LastStatement, u"insert into NoSuchTable(name,value) values('PASSWORD','***')"_qs);
  const std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  // Searching for the part before the quote finds a leak whether or not the quote was doubled.
  EXPECT_FALSE(reports[0].contains(u"s3cr"_qs));
  // Only the next statement is masked.
  EXPECT_FALSE(Db.Execute(u"select 's3cr' from NoSuchTable"_qs, u"T-2"_qs));
  EXPECT_TRUE(Db.LastStatement.contains(u"s3cr"_qs));
}

}  // namespace
