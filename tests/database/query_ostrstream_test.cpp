// The SQL text builder: every case of its edge-case list in one table, plus the time literals,
// which depend on the local time zone (fixed to UTC here).
#include "database/query_ostrstream.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

// One row of the table: Write sends values to an empty stream, and Expected is the exact text that
// must result. Name is printed on failure, since the loop gives no other hint of which row failed.
struct BUILDER_CASE {
  const char *Name;
  std::function<void(QUERY_OSTRSTREAM &)> Write;
  QString Expected;
};

class UtcZone : public ::testing::Test {
 protected:
  // As a member it is built before the test body and destroyed after it, so the zone is already
  // fixed when a time is turned into local text.
  TEST_ENV::TIME_ZONE_GUARD Zone{"UTC"};
};

TEST_F(UtcZone, BuilderEdgeCases) {
  const TIME64 t(1236236703);  // 2009-03-05 07:05:03 UTC
  // Values without content become NULL, or the whole comparison " is NULL" after EqualOrIs and "
  // is not NULL" in mode 4; empty text, a zero character and the times 0 and -1 count as such.
  // Text values are quoted even without a manipulator, while narrow literals and SqlText pass
  // unchanged in mode 0. Integers ignore EqualOrIs, so 5 comes out without an equals sign. Zero
  // becomes NULL in kind 4 but is a valid midnight for a time in kind 3.
  const BUILDER_CASE cases[] = {
      {"quote O'Brien", [](auto &q) { q << Quote << QStringLiteral("O'Brien"); }, u"'O''Brien'"_qs},
      {"quote empty", [](auto &q) { q << Quote << QString(); }, u"NULL"_qs},
      {"equal ABC", [](auto &q) { q << EqualOrIs << QStringLiteral("ABC"); }, u"='ABC'"_qs},
      {"equal empty", [](auto &q) { q << EqualOrIs << QStringLiteral(""); }, u" is NULL"_qs},
      {"equal absent", [](auto &q) { q << EqualOrIs << QString(); }, u" is NULL"_qs},
      {"mode 4 empty", [](auto &q) { q.ComparisonMode = 4; q << QString(); }, u" is not NULL"_qs},
      {"mode 4 X", [](auto &q) { q.ComparisonMode = 4; q << QStringLiteral("X"); }, u"<>'X'"_qs},
      {"mode 0 fixed text unquoted", [](auto &q) { q << SqlText(QStringLiteral("a'b")); }, u"a'b"_qs},
      {"mode 0 literal unquoted", [](auto &q) { q << "a'b"; }, u"a'b"_qs},
      {"mode 0 value still quoted", [](auto &q) { q << QStringLiteral("a'b"); }, u"'a''b'"_qs},
      {"mode 0 bytes still quoted", [](auto &q) { q << QByteArray("x'y"); }, u"'x''y'"_qs},
      {"equal then number", [](auto &q) { q << EqualOrIs << 5; }, u"5"_qs},
      {"kind 4 zero", [](auto &q) { q.ValueKind = 4; q << 0; }, u"NULL"_qs},
      {"kind 4 seven", [](auto &q) { q.ValueKind = 4; q << 7; }, u"7"_qs},
      {"kind 4 double zero", [](auto &q) { q.ValueKind = 4; q << 0.0; }, u"NULL"_qs},
      {"char quote", [](auto &q) { q << '\''; }, u"''''"_qs},
      {"char zero", [](auto &q) { q << '\0'; }, u"NULL"_qs},
      {"char Y", [](auto &q) { q << 'Y'; }, u"'Y'"_qs},
      {"char equal", [](auto &q) { q << EqualOrIs << 'N'; }, u"='N'"_qs},
      {"char equal zero", [](auto &q) { q << EqualOrIs << '\0'; }, u" is NULL"_qs},
      {"char mode 3", [](auto &q) { q.ComparisonMode = 3; q << '\''; }, u"''"_qs},
      {"ushort number", [](auto &q) { q << (unsigned short)65; }, u"65"_qs},
      {"ushort quoted", [](auto &q) { q << Quote << (unsigned short)65; }, u"'A'"_qs},
      {"ushort kind 4 zero", [](auto &q) { q.ValueKind = 4; q << (unsigned short)0; }, u"NULL"_qs},
      {"as date-time zero", [](auto &q) { q << AsDateTime << TIME64(0); }, u"NULL"_qs},
      {"equal as date minus one", [](auto &q) { q << EqualOrIs << AsDate << TIME64(-1); }, u" is NULL"_qs},
      {"time without manipulator", [&](auto &q) { q << t; }, u"'2009-03-05 07:05:03'"_qs},
      {"time as date", [&](auto &q) { q << AsDate << t; }, u"'2009-03-05'"_qs},
      {"time kind 3", [&](auto &q) { q.ValueKind = 3; q << t; }, u"'07:05:03'"_qs},
      {"time kind 3 zero", [](auto &q) { q.ValueKind = 3; q << TIME64(0); }, u"'00:00:00'"_qs},
      {"time equal", [&](auto &q) { q << EqualOrIs << t; }, u"='2009-03-05 07:05:03'"_qs},
      {"time not equal absent", [](auto &q) { q.ComparisonMode = 4; q << TIME64(0); }, u" is not NULL"_qs},
      {"time mode 3", [&](auto &q) { q.ComparisonMode = 3; q << t; }, u"2009-03-05 07:05:03"_qs},
      {"time kind 4", [&](auto &q) { q.ValueKind = 4; q << t; }, u"1236236703"_qs},
      {"settings are one-shot", [](auto &q) { q << Quote << QStringLiteral("a") << SqlText(u"b"_qs); }, u"'a'b"_qs},
      {"manipulator then fixed text consumes it", [](auto &q) { q << Quote << "x" << QStringLiteral("y"); },
       u"'x''y'"_qs},
      {"binary", [](auto &q) { q.WriteBinary(QByteArray::fromHex("00abff")); }, u"X'00ABFF'"_qs},
      {"binary empty", [](auto &q) { q.WriteBinary(QByteArray()); }, u"X''"_qs},
      {"binary postgres",
       [](auto &q) { q.SetDialect(SQL_DIALECT::POSTGRESQL); q.WriteBinary(QByteArray::fromHex("00abff")); },
       u"'\\x00abff'::bytea"_qs},
      {"double 2.5", [](auto &q) { q << 2.5; }, u"2.5"_qs},
      {"double negative", [](auto &q) { q << -0.125; }, u"-0.125"_qs},
      {"float default precision", [](auto &q) { q << 1.0f / 3.0f; }, u"0.333333"_qs},
      {"float after double keeps 30", [](auto &q) { q << 1.0 << SqlText(u","_qs) << 0.5f; }, u"1,0.5"_qs},
      {"byte hex", [](auto &q) { q << (unsigned char)0x0B; }, u"0B"_qs},
      {"numbers", [](auto &q) { q << (short)-3 << SqlText(u","_qs) << 4000000000u << SqlText(u","_qs) << -9000000000LL; },
       u"-3,4000000000,-9000000000"_qs},
      {"narrow N-dot-m quoted", [](auto &q) { q << Quote << QByteArray("N\xB7m"); }, u"'N\u00B7m'"_qs},
      {"narrow N-dot-m with quote", [](auto &q) { q << Quote << QByteArray("N\xB7'm"); }, u"'N\u00B7''m'"_qs},
      {"narrow literal mode 0", [](auto &q) { q << "N\xB7m"; }, u"N\u00B7m"_qs},
      {"date record", [](auto &q) { q << DATE_RECORD{2009, 3, 5, 7, 5, 3, 0}; }, u"'2009-03-05 07:05:03'"_qs},
      {"date record as date", [](auto &q) { q << AsDate << DATE_RECORD{2009, 3, 5, 7, 5, 3, 0}; }, u"'2009-03-05'"_qs},
      {"date record empty", [](auto &q) { q << EqualOrIs << DATE_RECORD{}; }, u" is NULL"_qs},
      {"date record bad month", [](auto &q) { q << DATE_RECORD{2009, 13, 5, 0, 0, 0, 0}; }, u"NULL"_qs},
      {"date record kind 4", [](auto &q) { q.ValueKind = 4; q << DATE_RECORD{2009, 3, 5, 0, 0, 0, 0}; }, u""_qs},
  };
  // In the manipulator case the expected 'x''y' is two literals side by side and not an escaped
  // quote: Quote is used up by x, and y is quoted because it is a value.
  for (const BUILDER_CASE &c : cases) {
    // A new stream for each case keeps text and settings of one case out of the next.
    QUERY_OSTRSTREAM q;
    c.Write(q);
    EXPECT_EQ(q.str(), c.Expected) << c.Name;
    // Both settings must be back at 0 after the write, also where a case set the field directly. A
    // setting that stayed would change the next value in a longer statement.
    EXPECT_EQ(q.ComparisonMode, 0) << c.Name;
    EXPECT_EQ(q.ValueKind, 0) << c.Name;
  }
}

// Checks two ways to change the date formats: an override in a derived stream, and defaults set
// for the class.
TEST_F(UtcZone, FormatsAndHashQuotesApplyToLaterStreams) {
  // Own formats of a derived stream win over the class defaults.
  struct DAY_FIRST : QUERY_OSTRSTREAM {
    // Only the date format is overridden, and AsDate picks it up through the virtual call, giving
    // 05-Mar-2009.
    QString DateFormat() const override { return QStringLiteral("%d-%b-%Y"); }
  };
  DAY_FIRST own;
  own << AsDate << TIME64(1236236703);
  EXPECT_EQ(own.str(), u"'05-Mar-2009'"_qs);

  // The three formats are for date with time, date alone and time alone, in that order. The calls
  // are static and act on the class, so q, built after them, uses them without any setting of its
  // own.
  QUERY_OSTRSTREAM::SetDefaultFormats(u"%Y%m%d%H%M%S"_qs, u"%Y%m%d"_qs, u"%H%M"_qs);
  QUERY_OSTRSTREAM::UseHashDateQuotes();
  QUERY_OSTRSTREAM q;
  q << TIME64(1236236703) << SqlText(u" "_qs) << Quote << QStringLiteral("t");
  // The hash signs replace the quotes around the date, while the text t keeps its single quotes.
  EXPECT_EQ(q.str(), u"#20090305070503# 't'"_qs);
}

// No time value is written here, so the test needs no fixed zone.
TEST(QueryStream, SubQueryAndTypicalStatement) {
  QUERY_OSTRSTREAM inner;
  // EqualOrIs writes the operator itself, so the literal before it ends at the column name. SN'1
  // becomes ='SN''1'.
  inner << "select Id from Tools where Serial_Number" << EqualOrIs << QStringLiteral("SN'1");
  QUERY_OSTRSTREAM q;
  // The inner stream goes in as finished SQL: it gets no quotes around it, and its SN''1 is not
  // doubled a second time. The absent QString at the end turns the comparison into " is NULL",
  // with the leading space supplied by the stream.
  q << "delete from Tests where Tool_Id in (" << inner << ") and Is_Deleted" << EqualOrIs << QString();
  EXPECT_EQ(q.str(), u"delete from Tests where Tool_Id in (select Id from Tools where Serial_Number='SN''1') "
                     u"and Is_Deleted is NULL"_qs);
}

}  // namespace
