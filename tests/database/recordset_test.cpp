// RECORDSET over a real SQLite file: typed reads, whole rows, long values read to their end, the
// lock held while open, and the default-type mode.
#include "database/recordset.h"

#include "database/query_ostrstream.h"
#include "support/db_fixture.h"
#include "foundation/dates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace DB_TEST;

namespace {

// Each test gets a table T with a column for every kind of value, fills it through Db, then opens
// a RECORDSET on that same connection and compares what its readers hand back. Values are read
// either by column number, with -1 for the next column, or several at once into typed variables.
// Failures collect as reports until TakeReports empties them, so a test that expects one takes it
// before checking that no more follow. Record sets opened with the lock flag delay those reports
// until the lock is released.
class RecordsetTest : public SqliteTest {
 protected:
  void SetUp() override {
    SqliteTest::SetUp();
    ASSERT_TRUE(Db.Execute(u"create table T (Id integer, Name varchar(60), Value float, Flag char(1), "
                           u"Taken datetime, Big integer, Curve blob, Note text)"_qs,
                           u"T-0"_qs));
  }
};

TEST_F(RecordsetTest, ReadRowFillsVariablesByType) {
  ASSERT_TRUE(Db.Execute(u"insert into T values (7, 'Torque \u20AC', 2.25, 'Y', '2009-03-05 07:05:03', "
                         u"5000000000, X'00FF10', 'note')"_qs,
                         u"T-1"_qs));
  // Big is 1 here so that the descending order puts this row of NULLs second, after 5000000000.
  ASSERT_TRUE(Db.Execute(u"insert into T values (NULL, 'second', NULL, NULL, NULL, 1, NULL, NULL)"_qs, u"T-1"_qs));
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Id, Name, Value, Flag, Taken, Big, Curve, Note from T order by Big desc"_qs,
                                 u"T-2"_qs));
  int32_t id = -1;
  QString name;
  double value = -1;
  char16_t flag = 0;
  char flag8 = 0;
  TIME64 taken;
  int64_t big = 0;
  QByteArray curve;
  QString note;
  EXPECT_TRUE(rs.ReadRow(0, &id, &name, &value, &flag, &taken, &big, &curve, &note));
  EXPECT_EQ(id, 7);
  EXPECT_EQ(name, u"Torque \u20AC"_qs);
  EXPECT_EQ(value, 2.25);
  EXPECT_EQ(flag, u'Y');
  EXPECT_EQ(taken, MakeLocalTime(2009, 3, 5, 7, 5, 3));
  EXPECT_EQ(big, 5000000000LL);
  EXPECT_EQ(curve, QByteArray::fromHex("00FF10"));
  EXPECT_EQ(note, u"note"_qs);
  // A 64-bit value does not fit a 32-bit variable: refused and reported, the read goes on.
  int32_t small = 9;
  // Column 5 is Big: 5000000000 exceeds 2147483647, and the variable is set to 0 instead of
  // keeping its 9.
  EXPECT_FALSE(rs.ReadRowFrom(5, 1, &small));
  EXPECT_EQ(small, 0);
  // A value may be read again.
  QByteArray again;
  EXPECT_TRUE(rs.GetFieldBinary(6, again));
  EXPECT_EQ(again, curve);
  // Taking the reports here lets the empty check at the end cover the rest: neither the binary
  // mismatch nor the NULL reads add one.
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-2/DATABASE-5E) SQL Error -1, Numeric value out of range"_qs));
  // A binary column into a variable that is not a byte array ends the read there.
  QString notBinary = u"kept"_qs;
  QString afterIt = u"kept"_qs;
  EXPECT_FALSE(rs.ReadRowFrom(6, 0, &notBinary, &afterIt));
  // Unlike the overflow above, which zeroes its variable, a mismatched kind leaves the variable as
  // it was.
  EXPECT_EQ(notBinary, u"kept"_qs);

  ASSERT_TRUE(rs.MoveNext());
  ASSERT_FALSE(rs.IsEOF());
  // Fresh values keep row one's results from passing for row two's. big keeps 5000000000 on
  // purpose, since this row holds 1 and a stray read would show.
  id = 5;
  name.clear();
  // A NULL integer gives 0 and false, and the next column is still read; a null pointer ends it.
  EXPECT_FALSE(rs.ReadRow(0, &id, &name, &value, &flag8, nullptr, &big));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(name, u"second"_qs);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(flag8, '\0');
  EXPECT_EQ(big, 5000000000LL);  // after the null pointer: untouched
  // Stepping off the last row still succeeds; IsEOF tells that no row is left, and only a further
  // move fails.
  ASSERT_TRUE(rs.MoveNext());
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_TRUE(rs.Close());
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(RecordsetTest, TypedReadersFollowTheNextColumn) {
  ASSERT_TRUE(Db.Execute(u"insert into T (Id, Name, Flag, Taken) values (NULL, '  padded  ', '''', NULL)"_qs, u"T-1"_qs));
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Id, Name, Name, Flag, Taken, Note from T"_qs, u"T-2"_qs));
  int32_t id = 3;
  // Column -1 reads the next column, and a NULL still advances: the calls below take columns 0 to
  // 5 in select order.
  EXPECT_FALSE(rs.GetFieldLong(-1, id));
  EXPECT_EQ(id, 0);
  QString text;
  // The true flag strips trailing blanks only; Name is selected twice so that the next read can
  // show the text unstripped.
  EXPECT_TRUE(rs.GetFieldText(-1, text, true));
  EXPECT_EQ(text, u"  padded"_qs);
  EXPECT_TRUE(rs.GetFieldText(-1, text));
  EXPECT_EQ(text, u"  padded  "_qs);
  char16_t c = 0;
  EXPECT_TRUE(rs.GetFieldChar(-1, c));
  EXPECT_EQ(c, u'\'');
  TIME64 t(5);
  EXPECT_FALSE(rs.GetFieldTime(-1, t));
  EXPECT_EQ(t, TIME64(0));
  EXPECT_FALSE(rs.GetFieldText(-1, text));  // NULL text
  EXPECT_TRUE(text.isEmpty());
  RECORDSET_FIELD_INFO info;
  ASSERT_TRUE(rs.GetODBCFieldInfo(1, info));
  EXPECT_EQ(info.Name, u"Name"_qs);
  EXPECT_EQ(rs.GetODBCFieldCount(), 6);
  // Past the end the move fails and the next column is back at 0.
  ASSERT_TRUE(rs.MoveNext());
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_FALSE(rs.MoveNext());
  // The one report is from the failed move; the NULL reads above returned false without reporting.
  EXPECT_EQ(TakeReports().size(), 1u);

  RECORDSET empty(Db, false);
  ASSERT_TRUE(empty.OpenForwardOnly(u"select Id from T where Id=99"_qs, u"T-3"_qs));
  EXPECT_TRUE(empty.IsEOF());

  RECORDSET bad(Db, true);
  EXPECT_FALSE(bad.OpenForwardOnly(u"select Nothing from T"_qs, u"T-4"_qs));
  // Reports wait while the lock is held, so finding this one without a Close shows that the failed
  // open had let go.
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(T-4) SQL Error -1, "_qs));
  EXPECT_TRUE(Db.Execute(u"select 1"_qs, u"T-5"_qs));  // the failed open released the lock
}

TEST_F(RecordsetTest, LongValuesAreReadToTheirEnd) {
  // Each round adds 12 UTF-8 bytes (3+2+4+3), ending at 40008. The multi-byte characters would
  // expose a value decoded in pieces that split one.
  QString longText;
  while (longText.toUtf8().size() < 40000) longText += u"\u20AC\u00B7\U0001F527abc"_qs;
  QByteArray blob(70000, '\0');
  // The period of 253 does not divide block sizes that are powers of two, so a lost or repeated
  // block changes the bytes. The zeros catch a read that stops at one.
  for (int i = 0; i < blob.size(); ++i) blob[i] = char(i % 253);
  const QByteArray utf8 = longText.toUtf8();
  int32_t rows = 0;
  QUERY_OSTRSTREAM q;
  q << "insert into T (Id, Note, Curve) values (1, ?, ?)";
  ASSERT_TRUE(Db.ExecuteWithTypedParameters(q, rows, u"T-1"_qs, {SQL_PARAMETER('l', utf8), SQL_PARAMETER('b', blob)}));
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Note, Curve, Note from T"_qs, u"T-2"_qs));
  QString text;
  QByteArray bytes;
  EXPECT_TRUE(rs.ReadRow(2, &text, &bytes));
  EXPECT_EQ(text, longText);
  EXPECT_EQ(bytes, blob);
}

TEST_F(RecordsetTest, LockFlagHoldsOffOtherThreadsUntilClosed) {
  ASSERT_TRUE(Db.Execute(u"insert into T (Id) values (1)"_qs, u"T-1"_qs));
  // The two passes release the lock by Close and by the destructor.
  for (bool destroyInstead : {false, true}) {
    auto rs = std::make_unique<RECORDSET>(Db, true);
    ASSERT_TRUE(rs->OpenForwardOnly(u"select Id from T"_qs, u"T-2"_qs));
    // The owning thread may still run statements on its connection.
    ASSERT_TRUE(Db.Execute(u"insert into T (Id) values (2)"_qs, u"T-3"_qs));
    std::atomic<bool> started{false}, done{false};
    std::thread other([&] {
      started = true;
      EXPECT_TRUE(Db.Execute(u"insert into T (Id) values (3)"_qs, u"T-4"_qs));
      done = true;
    });
    while (!started) std::this_thread::yield();
    // The wait begins once the thread is running, so a late start is not mistaken for blocking.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // This must not be an ASSERT: returning here would destroy a joinable std::thread, which ends
    // the process.
    EXPECT_FALSE(done) << "the other thread ran while the record set was open";
    if (destroyInstead) rs.reset();
    else rs->Close();
    other.join();
    EXPECT_TRUE(done);
  }
  // One row with Id 3 from each pass.
  EXPECT_EQ(Sqlite3(File, u"select count(*) from T where Id=3"_qs), u"2"_qs);
}

TEST_F(RecordsetTest, ReportsWaitForTheLockToBeReleased) {
  ASSERT_TRUE(Db.Execute(u"insert into T (Id, Name) values (1, 'abc')"_qs, u"T-1"_qs));
  RECORDSET rs(Db, true);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Name from T"_qs, u"T-2"_qs));
  int32_t n = 0;
  // Passes whether the read fails or gives 0, so the number of reports is left open and only the
  // last one is checked below.
  EXPECT_FALSE(rs.GetFieldLong(0, n) && n != 0);  // 'abc' as a number: the driver's answer
  EXPECT_FALSE(Db.Execute(u"select * from NoSuchTable"_qs, u"T-3"_qs));
  EXPECT_TRUE(TakeReports().empty());  // held while the lock is held
  rs.Close();
  std::vector<QString> reports = TakeReports();
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(reports.back().startsWith(u"(T-3) SQL Error -1"_qs));
}

TEST_F(RecordsetTest, DefaultTypeModeTakesOnlyItsOwnKind) {
  ASSERT_TRUE(Db.Execute(u"insert into T (Id, Name, Value) values (4, 'x', 1.5)"_qs, u"T-1"_qs));
  RECORDSET::SetUseDefaultFetchTypes(true);
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Id, Name, Value from T"_qs, u"T-2"_qs));
  double d = 7;
  // Integer 4 is refused, not converted, and without a report; the same column can then be read as
  // a long.
  EXPECT_FALSE(rs.GetFieldDouble(0, d));  // an integer column is not a double
  int32_t l = 0;
  EXPECT_TRUE(rs.GetFieldLong(0, l));
  EXPECT_EQ(l, 4);
  EXPECT_FALSE(rs.GetFieldLong(1, l));  // text
  QString s;
  EXPECT_TRUE(rs.GetFieldText(1, s));
  EXPECT_EQ(s, u"x"_qs);
  EXPECT_TRUE(rs.GetFieldDouble(2, d));
  EXPECT_EQ(d, 1.5);
  // The mode is static and would otherwise carry over to record sets in later tests of the same
  // process.
  RECORDSET::SetUseDefaultFetchTypes(false);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
