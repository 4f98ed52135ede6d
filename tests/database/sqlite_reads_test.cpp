// The SQLite read path's conversions: UTF-8 decoded into the caller's string (checked against
// Qt's own QString::fromUtf8, for fresh, reused and shared strings) and date and time texts read
// as times, over awkward inputs.
#include <gtest/gtest.h>

#include <QDir>

#include "database/database.h"
#include "database/db_backend.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/dates.h"
#include "support/db_fixture.h"

using namespace DB_TEST;

namespace {

// Bytes that stress the decoder: the edges of its 16-byte ASCII steps, every kind of broken or
// unusual sequence, NUL bytes, byte-order marks first, twice and in the middle.
std::vector<QByteArray> AwkwardUtf8() {
  const QByteArray a16(16, 'a'), a15(15, 'b'), a17(17, 'c');
  std::vector<QByteArray> texts = {
      QByteArray(""),
      QByteArray("a"),
      a15,
      a16,
      a17,
      QByteArray(33, 'd'),
      QByteArray("Calibration note 7: torque within tolerance; ").repeated(5),
      QByteArray("N\xC2\xB7m"),
      a16 + "\xC2\xB7" + a17,
      a15 + "\xE2\x82\xAC" + a16,
      a16 + "\xF0\x9F\x98\x80" + "x",  // a character beyond 16 bits: two UTF-16 units
      QByteArray("\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"),  // the edges of two and three bytes
      QByteArray("Gr\xC3\xB6\xC3\x9F" "e 12 N\xC2\xB7m \xE2\x82\xAC").repeated(3),
      QByteArray("\xC3"),                // cut short at the end
      a16 + "\xE2\x82",
      QByteArray("\xC3("),     // no continuation
      QByteArray("\x80" "abc"),  // a continuation alone
      QByteArray("\xC0\xAF"),    // overlong
      QByteArray("\xE0\x80\xAF"),
      QByteArray("\xED\xA0\x80" "x"),  // a surrogate's code
      QByteArray("\xF4\x90\x80\x80"),  // beyond U+10FFFF
      QByteArray("\xF8\x88\x80\x80\x80"),
      QByteArray("\xFF\xFE" "ab"),
      QByteArray("\xE9t\xE9"),  // code page 1252, not UTF-8
      QByteArray("\xEF\xBF\xBE\xEF\xBF\xBF"),
      QByteArray("a\0b", 3),
      a16 + QByteArray("\0\0", 2) + a15,
      QByteArray("\xEF\xBB\xBF" "Torque"),
      QByteArray("\xEF\xBB\xBF"),
      QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "N\xC2\xB7m"),
      a17 + "\xEF\xBB\xBF" + "tail",
      QByteArray("\xEF\xBB"),  // a mark cut short
  };
  return texts;
}

// What a read must give: QString::fromUtf8's text, with a leading byte-order mark kept as U+FEFF
// (fromUtf8 drops it; behind another character it decodes the mark like any other).
QString Expected(const QByteArray &bytes) {
  if (!bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);
  return QString::fromUtf8("a" + bytes).mid(1);
}

TEST(Utf8Decoding, GivesQtsTextIntoFreshReusedAndSharedStrings) {
  // The oracle itself: fromUtf8 drops a leading mark and keeps one behind other text.
  ASSERT_EQ(QString::fromUtf8("\xEF\xBB\xBFx"), u"x"_qs);
  ASSERT_EQ(Expected("\xEF\xBB\xBFx"), u"\uFEFFx"_qs);
  QString reused = QString(300, u'z');
  for (const QByteArray &bytes : AwkwardUtf8()) {
    const QString expected = Expected(bytes);
    const QByteArray hex = bytes.toHex();
    QString fresh;
    DB_BACKEND::DecodeUtf8Into(bytes, fresh);
    EXPECT_EQ(fresh, expected) << hex.constData();
    // A longer text before: its room is reused, nothing of it is left.
    const qsizetype capacity = reused.capacity();
    DB_BACKEND::DecodeUtf8Into(bytes, reused);
    EXPECT_EQ(reused, expected) << hex.constData();
    EXPECT_EQ(reused.capacity(), capacity) << hex.constData();
    // A string that shares its text with a copy gets its own: the copy keeps its text.
    QString shared = u"kept text of another owner"_qs;
    const QString copy = shared;
    DB_BACKEND::DecodeUtf8Into(bytes, shared);
    EXPECT_EQ(shared, expected) << hex.constData();
    EXPECT_EQ(copy, u"kept text of another owner"_qs);
  }
}

class SqliteReads : public SqliteTest {};

// Every awkward text stored as it is (as bytes cast to text) and read row after row through one
// string, a copy of each row's text taken before the next row is read.
TEST_F(SqliteReads, TextReaderGivesQtsTextRowAfterRow) {
  ASSERT_TRUE(Db.Execute(u"create table X (Id integer primary key, Note varchar(250))"_qs, u"S-1"_qs));
  const std::vector<QByteArray> texts = AwkwardUtf8();
  for (size_t i = 0; i < texts.size(); ++i) {
    const QString insert = u"insert into X values (%1, cast(X'%2' as text))"_qs.arg(i + 1).arg(
        QString::fromLatin1(texts[i].toHex()));
    ASSERT_TRUE(Db.Execute(insert, u"S-2"_qs));
  }
  ASSERT_TRUE(Db.Execute(u"insert into X values (1000, NULL)"_qs, u"S-3"_qs));
  // The stored bytes are the test's own, as the sqlite3 tool sees them.
  EXPECT_EQ(Sqlite3(File, u"select lower(hex(Note)) from X where Id=8"_qs), u"4ec2b76d"_qs);
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Note from X order by Id"_qs, u"S-4"_qs));
  QString text;
  std::vector<QString> copies;
  for (const QByteArray &bytes : texts) {
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetFieldText(0, text), !bytes.isEmpty()) << bytes.toHex().constData();
    EXPECT_EQ(text, Expected(bytes)) << bytes.toHex().constData();
    copies.push_back(text);
    ASSERT_TRUE(rs.MoveNext());
  }
  EXPECT_FALSE(rs.GetFieldText(0, text));  // NULL
  EXPECT_TRUE(text.isEmpty());
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(copies[i], Expected(texts[i])) << i;
  EXPECT_TRUE(TakeReports().empty());
}

// Date and time texts as a datetime column holds them, read as a record and as a time value.
TEST_F(SqliteReads, TimeTextsReadAsTheyAlwaysWere) {
  TEST_ENV::TIME_ZONE_GUARD zone("Europe/Berlin");
  struct CASE {
    const char *Text;  // nullptr: NULL
    bool Read;
    DATE_RECORD Record;
  };
  const CASE cases[] = {
      {"2024-03-05 07:05:09", true, {2024, 3, 5, 7, 5, 9, 0}},
      {"2024-03-05T07:05:09", true, {2024, 3, 5, 7, 5, 9, 0}},
      {"2024-03-05 07:05:09.25", true, {2024, 3, 5, 7, 5, 9, 250000000}},
      {" 2024-03-05 07:05:09 ", true, {2024, 3, 5, 7, 5, 9, 0}},
      {"2024-03-05  07:05:09", true, {2024, 3, 5, 7, 5, 9, 0}},
      {"2024-03-05 7:05:09", true, {2024, 3, 5, 7, 5, 9, 0}},
      {"2024-3-5 07:05:09", true, {2024, 3, 5, 7, 5, 9, 0}},
      {"2024.3.5 7:5:9", true, {2024, 3, 5, 7, 5, 9, 0}},
      {"2024/03/05 07:05", true, {2024, 3, 5, 7, 5, 0, 0}},
      {"2024-03-05", true, {2024, 3, 5, 0, 0, 0, 0}},
      {"2024-03-05 07:05:09Z", true, {2024, 3, 5, 7, 5, 9, 0}},
      {"2024-03-05 07:05:09+01", true, {2024, 3, 5, 7, 5, 9, 0}},
      {"2024-03-05+07:05:09", true, {2024, 3, 5, 0, 0, 0, 0}},  // a zone mark right after the date
      {"2024-02-29 23:59:59", true, {2024, 2, 29, 23, 59, 59, 0}},
      {"2024-03-05 07:05:61", true, {2024, 3, 5, 7, 5, 61, 0}},
      {"2024-03-31 02:30:00", true, {2024, 3, 31, 2, 30, 0, 0}},  // skipped by summer time
      {"0000-01-01 00:00:00", true, {0, 1, 1, 0, 0, 0, 0}},
      {"2023-02-29 12:00:00", false, {}},
      {"2024-04-31 10:00:00", false, {}},
      {"2024-13-05 07:05:09", false, {}},
      {"2024-00-05 07:05:09", false, {}},
      {"2024-03-00 07:05:09", false, {}},
      {"2024-03-05 24:00:00", false, {}},
      {"2024-03-05 07:60:00", false, {}},
      {"2024-03-05 07:05:62", false, {}},
      {"2024-03-05x07:05:09", false, {}},
      {"2024-03-05 07:05:0x", false, {}},
      {"2024-03-05 07-05-09", false, {}},
      {"20240305 070509", false, {}},
      {"2024-03-05 07:05:09 x", false, {}},
      {"2024-03-05 07:05:9 ", true, {2024, 3, 5, 7, 5, 9, 0}},  // 19 bytes of another shape
      {"2024-03-05 07:05:\xd9", false, {}},
      {"/024-03-05 07:05:09", false, {}},
      {"2024-03-05 07:05::9", false, {}},
      {"2024-03-05 07:5:09:", false, {}},
      {"2024-03-05 19:59:59", true, {2024, 3, 5, 19, 59, 59, 0}},
      {"1999-12-31 23:59:58", true, {1999, 12, 31, 23, 59, 58, 0}},
      {"", false, {}},
      {nullptr, false, {}},
  };
  ASSERT_TRUE(Db.Execute(u"create table D (Id integer primary key, Taken datetime)"_qs, u"S-5"_qs));
  int id = 0;
  for (const CASE &c : cases) {
    const QString value = c.Text ? SqlLiteral(QString::fromLatin1(c.Text)) : u"NULL"_qs;
    ASSERT_TRUE(Db.Execute(u"insert into D values (%1, %2)"_qs.arg(++id).arg(value), u"S-6"_qs));
  }
  ASSERT_TRUE(Db.Execute(u"insert into D values (1000, 5)"_qs, u"S-7"_qs));  // a number: no time
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Taken, Taken from D order by Id"_qs, u"S-8"_qs));
  for (const CASE &c : cases) {
    const char *text = c.Text ? c.Text : "NULL";
    ASSERT_FALSE(rs.IsEOF()) << text;
    DATE_RECORD record{1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(rs.GetFieldTimestamp(0, record), c.Read) << text;
    EXPECT_EQ(record, c.Record) << text;
    TIME64 time(123);
    EXPECT_EQ(rs.GetFieldTime(1, time), c.Read) << text;
    EXPECT_EQ(time, c.Read ? TimestampToTime(c.Record) : TIME64(0)) << text;
    ASSERT_TRUE(rs.MoveNext());
  }
  TIME64 time(123);
  EXPECT_FALSE(rs.GetFieldTime(0, time));
  EXPECT_EQ(time, TIME64(0));
  // One value against the clock: 07:05:09 in Berlin's winter is 06:05:09 UTC.
  EXPECT_EQ(TimestampToTime(cases[0].Record).Seconds, 1709618709);
  EXPECT_TRUE(TakeReports().empty());
}

// A reader given a column the result does not have fails, clears its variable and reports under
// its step tag: the UTF-8 text read under its own tag alone, the others after the caller's tag.
TEST_F(SqliteReads, ReaderOfAMissingColumnReportsUnderItsTag) {
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select 'N\u00B7m', 2.5, '2024-03-05 07:05:09'"_qs, u"S-9"_qs));
  QString text = u"old"_qs;
  double number = 1;
  TIME64 time(5);
  EXPECT_FALSE(rs.GetFieldText(3, text));
  EXPECT_TRUE(text.isEmpty());
  EXPECT_FALSE(rs.GetFieldDouble(3, number));
  EXPECT_EQ(number, 0.0);
  EXPECT_FALSE(rs.GetFieldTime(3, time));
  EXPECT_EQ(time, TIME64(0));
  Db.SetUtf8(false);  // code page 1252: the general text read
  text = u"old"_qs;
  EXPECT_FALSE(rs.GetFieldText(3, text));
  EXPECT_TRUE(text.isEmpty());
  // The columns it has read as ever (the next column follows each read).
  EXPECT_TRUE(rs.GetFieldText(0, text));
  EXPECT_EQ(text, QString::fromLatin1("N\xC2\xB7m"));
  Db.SetUtf8(true);
  EXPECT_TRUE(rs.GetFieldText(0, text));
  EXPECT_EQ(text, u"N\u00B7m"_qs);
  EXPECT_TRUE(rs.GetFieldDouble(-1, number));
  EXPECT_EQ(number, 2.5);
  EXPECT_TRUE(rs.GetFieldText(-1, text, true));
  EXPECT_EQ(text, u"2024-03-05 07:05:09"_qs);
  const std::vector<QString> reports = TakeReports();
  const QString expected[] = {u"(DATABASE-XX) "_qs, u"(S-9/DATABASE-5O) "_qs, u"(S-9/DATABASE-5Y) "_qs,
                              u"(S-9/DATABASE-5ZA) "_qs};
  ASSERT_EQ(reports.size(), std::size(expected));
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_TRUE(reports[i].startsWith(expected[i])) << qPrintable(reports[i]);
    EXPECT_TRUE(reports[i].contains(u"Invalid descriptor index"_qs)) << qPrintable(reports[i]);
    EXPECT_TRUE(reports[i].contains(u"State:07009"_qs)) << qPrintable(reports[i]);
  }
}

// An empty text reads like NULL (false) in every text read, the code page 1252 one too; a text
// of blanks is a value, trimmed or not.
TEST_F(SqliteReads, EmptyTextReadsLikeNullInBothTextReads) {
  for (const bool utf8 : {true, false}) {
    Db.SetUtf8(utf8);
    RECORDSET rs(Db, false);
    ASSERT_TRUE(rs.OpenForwardOnly(u"select '', '  ', null"_qs, u"S-10"_qs));
    QString text = u"old"_qs;
    EXPECT_FALSE(rs.GetFieldText(0, text)) << utf8;
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(rs.GetFieldText(1, text, true)) << utf8;
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(rs.GetFieldText(2, text)) << utf8;
  }
  Db.SetUtf8(true);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
