/*
 * Checks how list columns get their sort kind from their cells, and how cells are then compared
 * and read as numbers. Rows go into a LIST_CONTROL under a chosen locale, and the kind is read
 * back after they are added. Text order is tested twice: NaturalCompare against fixed answers,
 * then the byte keys of AppendNaturalKey against NaturalCompare, so the two cannot drift apart.
 * LOCALE_GUARD must be in place before cells are made or read, because separators and date formats
 * depend on it.
 */
#include "ui/lists/list_control_kinds.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <random>
#include <string>

#include "foundation/dates.h"
#include "list_control_test_support.h"
#include "ui/lists/list_control.h"

namespace {

using LIST_TEST::LOCALE_GUARD;

// "@yyyy-MM-dd" or "@yyyy-MM-dd HH:mm" becomes that date as the program writes it for the user:
// the short date format of the locale, with the time when given.
QString CellText(const char *pattern) {
  const QString text = QString::fromUtf8(pattern);
  if (!text.startsWith(QLatin1Char('@'))) return text;
  // "@yyyy-MM-dd" is 11 characters long, so anything longer carries a time.
  const bool withTime = text.size() > 11;
  const QDateTime at = QDateTime::fromString(
      text.mid(1), withTime ? QStringLiteral("yyyy-MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd"));
  // Without a time in the pattern the parsed value is midnight, so hour and minute are 0.
  const TIME64 time =
      MakeLocalTime(int16_t(at.date().year()), int16_t(at.date().month()), int16_t(at.date().day()),
                    int16_t(at.time().hour()), int16_t(at.time().minute()), 0);
  return TimeToShortDateString(time, withTime, false);
}

struct KIND_CASE {
  const char *Locale;
  std::vector<const char *> Cells;
  int Expected;
};

TEST(ListControlKinds, ColumnsTakeTheirKindFromTheCellsAdded) {
  // The same text can differ by locale: "1.234" is a grouped integer in German, while "3.5" is a
  // decimal in English. A column moves from integer to decimal when a decimal cell arrives, and a
  // cell that fits neither makes it text.
  const KIND_CASE cases[] = {
      {"en_GB", {"12", "1,234", "\u00a35"}, SORT_INTEGER},
      {"en_GB", {"$1,000", "\u20ac20", "-7", " 8"}, SORT_INTEGER},
      {"en_GB", {"1,099,511,627,776", "-3,000,000,000"}, SORT_INTEGER},
      {"en_GB", {"12", "1,234", "\u00a35", "3.5"}, SORT_DECIMAL},
      {"en_GB", {"1.5", "2,500.75", "-0.25"}, SORT_DECIMAL},
      {"en_GB", {"12", "3.5", "abc"}, SORT_TEXT},
      {"en_GB", {"1.5", "12:30"}, SORT_TEXT},  // no date test once decimal
      {"en_GB", {"@2024-03-15 10:30", "@2023-12-01 08:05"}, SORT_DATETIME},
      {"en_GB", {"@2024-03-15"}, SORT_DATETIME},
      {"en_GB", {"@2024-03-15 10:30", "n/a"}, SORT_TEXT},
      {"en_GB", {"T9", "T10"}, SORT_TEXT},
      {"en_US", {"@2024-03-15 10:30", "@2024-01-02 23:59"}, SORT_DATETIME},
      {"de_DE", {"12", "1.234", "5 \u20ac"}, SORT_INTEGER},
      {"de_DE", {"1.234.567", "12.345"}, SORT_INTEGER},
      {"de_DE", {"12", "3,5"}, SORT_DECIMAL},
      {"de_DE", {"3,5", "1.234,75"}, SORT_DECIMAL},
      {"de_DE", {"@2024-03-15 10:30", "@2024-01-02 23:59"}, SORT_DATETIME},
      {"de_DE", {"@2024-03-15", "@2024-01-02"}, SORT_DATETIME},
      {"de_DE", {"@2024-03-15", "7"}, SORT_TEXT},
  };
  for (const KIND_CASE &c : cases) {
    // Set before CellText runs, so dates are written in the format the list will expect.
    LOCALE_GUARD locale(c.Locale);
    LIST_CONTROL list;
    list.InsertColumns(QStringLiteral("Value"));
    QStringList added;
    for (const char *cell : c.Cells) {
      added << CellText(cell);
      list.AddRow(added.last());
    }
    EXPECT_EQ(list.GetColumnSort(0), c.Expected)
        << c.Locale << ": " << added.join(QLatin1Char('|')).toStdString();
  }
}

TEST(ListControlKinds, TotalsRowsAndFixedKindsAreLeftAlone) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("A\tB"));
  list.AddRow(QStringLiteral("12\t5"));
  // "Total" and "all" would make both columns text if a totals row counted.
  list.AddTotalsRow(QStringLiteral("Total\tall"));
  EXPECT_EQ(list.GetColumnSort(0), SORT_INTEGER);
  EXPECT_EQ(list.GetColumnSort(1), SORT_INTEGER);
  // Empty cells do not change a kind either.
  list.AddRow(QStringLiteral("\t7"));
  EXPECT_EQ(list.GetColumnSort(0), SORT_INTEGER);

  const std::vector<int> fixed{SORT_TEXT, SORT_DECIMAL};
  list.SetColumnSorts(&fixed);
  // Neither cell fits a decimal column, yet a fixed kind must hold.
  list.AddRow(QStringLiteral("abc\txyz"));
  EXPECT_EQ(list.GetColumnSort(0), SORT_TEXT);
  EXPECT_EQ(list.GetColumnSort(1), SORT_DECIMAL);
  // Lifting the fixed kinds forgets the old ones and does not look at earlier cells again: the
  // next row alone makes column 0 an integer column, although "abc" is still in it.
  list.SetColumnSorts(nullptr);
  EXPECT_EQ(list.GetColumnSort(0), SORT_NOT_FIXED);
  list.AddRow(QStringLiteral("3\t4"));
  EXPECT_EQ(list.GetColumnSort(0), SORT_INTEGER);
}

TEST(ListControlKinds, NaturalOrderComparesDigitRunsAsNumbers) {
  // 10 to the power 29 and, below, the number just before it. Both are far beyond 64 bits, so
  // digit runs cannot be compared by converting them to integers.
  const QString thirtyDigits = QStringLiteral("1") + QString(29, QLatin1Char('0'));
  const QString twentyNineNines = QString(29, QLatin1Char('9'));
  struct {
    QString A, B;
    int Sign;
  } cases[] = {
      {QStringLiteral("T9"), QStringLiteral("T10"), -1},
      {QStringLiteral("t10"), QStringLiteral("T9"), 1},
      {QStringLiteral("abc"), QStringLiteral("ABC"), 0},
      {QStringLiteral("a01"), QStringLiteral("a1"), 0},
      {QStringLiteral("x2y10"), QStringLiteral("x2y9"), 1},
      {QString(), QStringLiteral("a"), -1},
      {QStringLiteral("R") + twentyNineNines, QStringLiteral("R") + thirtyDigits, -1},
      {QStringLiteral("R") + thirtyDigits + QStringLiteral("1"),
       QStringLiteral("R") + thirtyDigits + QStringLiteral("2"), -1},
      {QStringLiteral("\u00c4rger"), QStringLiteral("\u00e4rger"), 0},
      {QStringLiteral("9"), QStringLiteral(":"), -1},
      {QStringLiteral("100"), QStringLiteral("/"), 1},
  };
  for (const auto &c : cases) {
    const int r = NaturalCompare(c.A, c.B);
    // Just the sign is compared, as the size of the result is not fixed.
    EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A.toStdString() << " vs " << c.B.toStdString();
    // Swapping the texts must flip the sign, or a sort could get contradictory answers.
    const int back = NaturalCompare(c.B, c.A);
    EXPECT_EQ((back > 0) - (back < 0), -c.Sign);
  }
}

// The sort's keys order every pair of texts as NaturalCompare does: digit runs against digit
// runs and against other characters, leading zeros, case, letters outside ASCII that fold into
// it (the Kelvin sign), surrogates and characters past the digits and letters.
TEST(ListControlKinds, NaturalKeysOrderAsNaturalCompare) {
  QStringList texts{"",      "0",    "00",    "007",     "7",         "T9",     "T10",      "t10",
                    "T010",  "T1",   "T1a",   "T1-",     "a01",       "a1",     "a1b",      "x2y10",
                    "x2y9",  "9",    ":",     "/",       "100",       "1 0",    "abc",      "ABC",
                    "ab",    "TR-55", "TR-5", "TR-55a",  "\u00c4rger", "\u00e4rger", "\u212a1", "k1",
                    "K2",    "\u00ff", "\u0100", "\uffff", "~",         "\x7f",   "\U0001F600", QString(QChar(0xD800)),
                    "R" + QString(29, QLatin1Char('9')), "R1" + QString(29, QLatin1Char('0')), "99999999999"};
  // The fixed seed repeats the same texts on each run, so a failing pair can be found again.
  std::mt19937 random(55);
  // A small set of characters makes near-equal texts frequent. It holds both cases of a letter,
  // zeros for leading zeros, and the Kelvin sign, which folds to k.
  const char16_t alphabet[] = {u'0', u'1', u'9', u'a', u'A', u'-', u' ', u'z', u'\u00e9', u'\u00c9', u'\u212a', u'k'};
  std::uniform_int_distribution<int> length(0, 8), letter(0, int(std::size(alphabet)) - 1);
  for (int i = 0; i < 300; ++i) {
    QString text;
    for (int n = length(random); n > 0; --n) text += QChar(alphabet[letter(random)]);
    texts << text;
  }
  std::vector<std::string> keys;
  for (const QString &text : texts) {
    keys.emplace_back();
    ASSERT_TRUE(AppendNaturalKey(text, keys.back())) << text.toStdString();
  }
  for (qsizetype a = 0; a < texts.size(); ++a)
    for (qsizetype b = 0; b < texts.size(); ++b) {
      const int expected = NaturalCompare(texts[a], texts[b]);
      // std::string compares bytes as unsigned values and puts a shorter prefix first, and the
      // keys rely on exactly that order.
      const int got = keys[size_t(a)].compare(keys[size_t(b)]);
      ASSERT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0))
          << texts[a].toStdString() << " vs " << texts[b].toStdString();
    }
}

TEST(ListControlKinds, IntegerCellsReadAs64BitNumbersThatSaturate) {
  LOCALE_GUARD locale("en_GB");
  // 1,099,511,627,776 is 2 to the power 40, which a 32-bit reading would lose.
  EXPECT_EQ(ReadCellInteger(u"1,099,511,627,776"), int64_t(1) << 40);
  EXPECT_EQ(ReadCellInteger(u"-3,000,000,000"), -3000000000LL);
  EXPECT_EQ(ReadCellInteger(u"99999999999999999999999"), INT64_MAX);
  EXPECT_EQ(ReadCellInteger(u"-99999999999999999999999"), INT64_MIN);
  // The lowest value's magnitude is one more than INT64_MAX, so reading the digits as a positive
  // number first and then negating would not fit.
  EXPECT_EQ(ReadCellInteger(u"-9,223,372,036,854,775,808"), INT64_MIN);
  EXPECT_EQ(ReadCellInteger(u"\u00a35"), 5);
  // The minus may stand before the currency sign.
  EXPECT_EQ(ReadCellInteger(u"-\u20ac12"), -12);
  // Leading blanks are skipped and reading stops at the first character that is no part of the
  // number.
  EXPECT_EQ(ReadCellInteger(u"  42 kg"), 42);
  EXPECT_EQ(ReadCellInteger(u"abc"), 0);
  EXPECT_DOUBLE_EQ(ReadCellDecimal(u"\u00a31,234.5"), 1234.5);
  // Takes over from the English guard; locals are destroyed in reverse order, so this one is
  // undone first.
  LOCALE_GUARD german("de_DE");
  EXPECT_DOUBLE_EQ(ReadCellDecimal(u"1.234,5"), 1234.5);
  EXPECT_DOUBLE_EQ(ReadCellDecimal(u"-\u20ac0,25"), -0.25);
}

}  // namespace
