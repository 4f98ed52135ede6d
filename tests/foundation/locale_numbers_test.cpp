/*
 * Checks formatting and parsing of numbers under four pairs of decimal and thousands separators.
 * The separators are state shared by all the functions under test: Use sets them, and the fixture
 * puts '.' and ',' back after each test. Expected texts are written once in the '.' and ',' form,
 * and InLocale rewrites them for the pair in use. Besides the fixed tables, a sweep compares the
 * results with Python, and the appending formatters are held against the separate steps they
 * combine.
 */
#include "foundation/locale_numbers.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

struct SEPARATORS {
  char16_t Decimal;
  char16_t Thousands;  // 0: none
  const char *Name;
};
const SEPARATORS Pairs[] = {
    {u'.', u',', "dot-comma"},
    {u',', u'.', "comma-dot"},
    {u',', 0, "comma-none"},
    {u',', u'\u202F', "comma-narrow-nbsp"},
};

// A thousands separator of 0 means "take it from the locale", so having none needs a locale with
// grouping switched off.
void Use(const SEPARATORS &s) {
  SetDecimalSeparator(s.Decimal);
  if (s.Thousands != 0) {
    SetThousandsSeparator(s.Thousands);
  } else {
    QLocale ungrouped(QLocale::C);
    ungrouped.setNumberOptions(QLocale::OmitGroupSeparator);
    SetThousandsSeparator(0, ungrouped);
  }
}

// A number written with '.' and ',' rewritten into the given separators.
QString InLocale(const QString &text, const SEPARATORS &s) {
  QString out;
  // Each character is mapped once. Two replacements in a row would undo each other where '.' and
  // ',' change places. With no thousands separator the commas are dropped.
  for (QChar c : text) {
    if (c == QLatin1Char('.'))
      out += QChar(s.Decimal);
    else if (c == QLatin1Char(',')) {
      if (s.Thousands) out += QChar(s.Thousands);
    } else
      out += c;
  }
  return out;
}

// The separators outlive a test, and several tests start out assuming '.' and ',', so they are
// restored even after a failure.
class LocaleNumbers : public ::testing::Test {
 protected:
  void TearDown() override { Use(Pairs[0]); }
};

TEST_F(LocaleNumbers, SeparatorsFromTheLocale) {
  EXPECT_EQ(GetDecimalSeparator(), u'.');
  EXPECT_EQ(GetThousandsSeparator(), u',');
  const QLocale german(QLocale::German, QLocale::Germany);
  SetDecimalSeparator(0, german);
  SetThousandsSeparator(0, german);
  EXPECT_EQ(GetDecimalSeparator(), u',');
  EXPECT_EQ(GetThousandsSeparator(), u'.');
  // Only the thousands separator changes; French groups with a narrow no-break space.
  SetThousandsSeparator(0, QLocale(QLocale::French, QLocale::France));
  EXPECT_EQ(GetThousandsSeparator(), u'\u202F');
  Use(Pairs[2]);
  EXPECT_EQ(GetThousandsSeparator(), 0);
  // With 0 and no locale given, both come from the system's locale.
  SetDecimalSeparator(0);
  SetThousandsSeparator(0);
  EXPECT_EQ(GetDecimalSeparator(), QLocale::system().decimalPoint().at(0).unicode());
  EXPECT_EQ(GetThousandsSeparator(), QLocale::system().groupSeparator().at(0).unicode());
}

TEST_F(LocaleNumbers, GroupingAndTrimmingUnderEachPair) {
  // Expected texts in '.'/',' form; each pair rewrites them.
  for (const SEPARATORS &s : Pairs) {
    SCOPED_TRACE(s.Name);
    Use(s);
    // Built anew for each pair, as the formatters read the separators when they are called. The
    // last flag decides whether zero prints or gives an empty text. FormatDecimalTrimmed judges
    // the value itself, so 0.0004 still gives "0", while FormatDecimalOrEmpty judges the printed
    // text, so 0.004 at two decimals is empty but "-0.00" is not.
    const std::vector<std::pair<QString, QString>> cases = {
        {FormatLongWithThousands(0, false), ""},
        {FormatLongWithThousands(0, true), "0"},
        {FormatLongWithThousands(-1000, false), "-1,000"},
        {FormatLongWithThousands(999, false), "999"},
        {FormatLongWithThousands(INT32_MIN, false), "-2,147,483,648"},
        {FormatShortWithThousands(-32768, false), "-32,768"},
        {FormatUShortWithThousands(65535, false), "65,535"},
        {FormatULongWithThousands(4294967295u, false), "4,294,967,295"},
        {FormatInt64WithThousands(INT64_MIN, false), "-9,223,372,036,854,775,808"},
        {FormatInt64WithThousands(0, false), ""},
        {FormatDecimalWithThousands(1234567.891, 2, false), "1,234,567.89"},
        {FormatDecimalWithThousands(0.0, 2, false), ""},
        {FormatDecimalWithThousands(0.0, 2, true), "0.00"},
        {FormatDecimalWithThousands(-999.5, 0, true), "-1,000"},  // round half to even: -1000
        {FormatDecimalTrimmed(10.0, 2, false, false), "10"},
        {FormatDecimalTrimmed(0.0004, 3, false, false), "0"},
        {FormatDecimalTrimmed(2.50, 3, false, false), "2.5"},
        {FormatDecimalTrimmed(12.0, 3, false, false), "12"},
        {FormatDecimalTrimmed(1234.5, 3, true, false), "1,234.5"},
        {FormatDecimalTrimmed(1234.5, 3, false, false), "1234.5"},
        {FormatDecimalTrimmed(1000000.0, 2, true, false), "1,000,000"},
        {FormatDecimalTrimmed(0.0, 2, false, true), "0"},
        {FormatDecimalTrimmed(0.0, 2, false, false), ""},
        {FormatDecimalTrimmed(-0.0004, 3, false, false), "-0"},  // printf's -0.000
        {FormatDecimalOrEmpty(0.004, 2), ""},
        {FormatDecimalOrEmpty(-0.004, 2), "-0.00"},
        {FormatDecimalOrEmpty(1234.5, 2), "1234.50"},
        {FormatLongOrEmpty(0), ""},
        {FormatLongOrEmpty(-1234), "-1234"},
        {RemoveTrailingZeros(InLocale("1.000", s)), "1"},
        {RemoveTrailingZeros(InLocale("1.050", s)), "1.05"},
        {RemoveTrailingZeros(u"100"), "100"},
        {RemoveTrailingZeros(InLocale("100.", s)), "100"},
        {InsertThousandsSeparators(InLocale("-1234.5678", s)), "-1,234.5678"},
        {InsertThousandsSeparators(InLocale("1234567.1234567", s)), "1,234,567.1234567"},
        {InsertThousandsSeparators(u"123"), "123"},
        {InsertThousandsSeparators(u"-123"), "-123"},
        {InsertThousandsSeparators(u" 1234"), " 1,234"},
        {InsertThousandsSeparators(u""), ""},
    };
    for (size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(cases[i].first, InLocale(cases[i].second, s)) << "case " << i;
    // Texts for machines keep '.' whatever the user's separators.
    EXPECT_EQ(FormatDecimalPlain(1234.5, 2), QStringLiteral("1234.50"));
  }
}

TEST_F(LocaleNumbers, OverlongNumbersKeepEveryDigit) {
  // Far longer than any number type could give. 400 digits are one digit and 133 groups of three,
  // hence 133 separators and the start "9,999,".
  const QString digits(400, QLatin1Char('9'));
  const QString grouped = InsertThousandsSeparators(digits);
  EXPECT_EQ(grouped.size(), 400 + 133);
  EXPECT_EQ(QString(grouped).remove(QLatin1Char(',')), digits);
  EXPECT_TRUE(grouped.startsWith(QStringLiteral("9,999,")));
  const QString huge = FormatDecimalWithThousands(1e300, 2, true);
  // 1e300 has 301 digits and so 100 separators; the other three characters are the point and two
  // decimals.
  EXPECT_EQ(huge.size(), 301 + 100 + 3);
  EXPECT_TRUE(huge.startsWith(QStringLiteral("1,000,000,")));
}

TEST_F(LocaleNumbers, DecimalCountsAreClamped) {
  // A negative count is taken as 0. In the next check 2.5 becomes "2", because a half is rounded
  // to the even digit.
  EXPECT_EQ(FormatDecimalWithThousands(1.25, -1, true), QStringLiteral("1"));
  EXPECT_EQ(FormatDecimalPlain(2.5, -100), QStringLiteral("2"));
  const QString many = FormatDecimalPlain(0.1, 100000);
  // The two extra characters are the "0" and the point.
  EXPECT_EQ(many.size(), 2 + LOCALE_NUMBERS_MAX_DECIMALS);
  EXPECT_TRUE(many.startsWith(QStringLiteral("0.1000000000000000")));
  EXPECT_EQ(FormatDecimalTrimmed(0.5, INT32_MAX, false, true), QStringLiteral("0.5"));
  EXPECT_EQ(FormatDecimalOrEmpty(0.5, INT32_MIN), QString());  // 0.5 at 0 decimals prints as 0 does
}

TEST_F(LocaleNumbers, DecimalsForValue) {
  // One decimal fewer for each power of ten, from 5 below 1 down to 0 from 10000 on, whatever the
  // sign. A value that falls short of 1 by a tiny rounding error counts as 1 and gets 4.
  const std::pair<double, int> cases[] = {
      {0.5, 5},   {0.0, 5},   {1.0, 4},    {0.99999999999995, 4}, {9.99, 4},    {10.0, 3},     {99.9, 3},
      {100.0, 2}, {999.0, 2}, {1000.0, 1}, {-9999.5, 1},          {10000.0, 0}, {-12345.0, 0},
  };
  for (const auto &[v, want] : cases) EXPECT_EQ(GetDecimalsForValue(v), want) << v;
}

TEST_F(LocaleNumbers, ParsingTypedNumbers) {
  EXPECT_EQ(ParseLocaleDouble(u"1,234.5"), 1234.5);
  EXPECT_EQ(ParseLocaleDouble(u""), 0.0);
  EXPECT_EQ(ParseLocaleDouble(u"abc"), 0.0);
  // Leading blanks are skipped and reading ends at the first character that does not fit; when
  // nothing could be read the result is 0.
  EXPECT_EQ(ParseLocaleDouble(u"  -12abc"), -12.0);
  Use(Pairs[1]);
  EXPECT_EQ(ParseLocaleDouble(u"1.234,5"), 1234.5);
  EXPECT_EQ(ParseLocaleDouble(u"-0,25"), -0.25);
  Use(Pairs[2]);
  EXPECT_EQ(ParseLocaleDouble(u"1234,5"), 1234.5);
  EXPECT_EQ(ParseLocaleDouble(u"1 234,5"), 1.0);  // reading stops at the blank
  Use(Pairs[3]);
  EXPECT_EQ(ParseLocaleDouble(u"1\u202F234\u202F567,25"), 1234567.25);
}

// Python's own fixed-point formatting with ',' grouping is the oracle for the texts, and the
// float it reads back from its ungrouped text the oracle for the round trip.
TEST_F(LocaleNumbers, RoundTripSweepAgainstPython) {
  // 24 exponents, seven mantissas and two signs give 336 values, and seven special ones follow.
  // With seven decimal counts that makes 2401 lines for Python.
  std::vector<double> values;
  const double mantissas[] = {1.0, 1.5, 2.675, 9.995, 3.14159265358979, 7.0000001, 123456.789};
  for (int e = -7; e <= 16; ++e) {
    for (double m : mantissas) {
      const double v = m * std::pow(10.0, e);
      values.push_back(v);
      values.push_back(-v);
    }
  }
  // Adds ties and near ties in rounding, the largest finite double, the smallest one above zero
  // and an integer with more digits than a double can hold.
  for (double v : {999.995, 0.125, 0.005, 1e300, -1.7976931348623157e308, 4.9e-324, 123456789012345678.0})
    values.push_back(v);
  const int decimalCounts[] = {0, 1, 2, 3, 5, 6, 12};

  QByteArray input;
  for (double v : values) {
    char buf[64];
    // Writes the shortest text that reads back as the same double, so Python works on exactly the
    // value tested here.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (int n : decimalCounts)
      input += QByteArray(buf, int(r.ptr - buf)) + ' ' + QByteArray::number(n) + '\n';
  }
  // Prints two fields for each line: the grouped text, and the float read back from the ungrouped
  // text. The second differs from the input wherever rounding dropped digits.
  const QString script = QStringLiteral(
      "import sys\n"
      "for line in sys.stdin:\n"
      "    v, n = line.split()\n"
      "    v = float(v); n = int(n)\n"
      "    print(format(v, ',.%df' % n), repr(float('%.*f' % (n, v))))\n");
  int rc = -1;
  const QList<QByteArray> lines =
      TEST_ENV::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script}, &rc, input).split('\n');
  ASSERT_EQ(rc, 0);
  // Not an exact count, since the split leaves an empty piece after the last line feed.
  ASSERT_GE(lines.size(), qsizetype(values.size() * std::size(decimalCounts)));

  for (const SEPARATORS &s : Pairs) {
    SCOPED_TRACE(s.Name);
    Use(s);
    // One run of Python serves all pairs, so the count restarts here. The two loops below must
    // nest in the same order as those that wrote the input.
    size_t line = 0;
    int failures = 0;
    for (double v : values) {
      for (int n : decimalCounts) {
        const QList<QByteArray> parts = lines[qsizetype(line++)].split(' ');
        ASSERT_EQ(parts.size(), 2);
        const QString text = FormatDecimalWithThousands(v, n, true);
        double want = 0;
        std::from_chars(parts[1].constData(), parts[1].constData() + parts[1].size(), want);
        if (text != InLocale(QString::fromLatin1(parts[0]), s) || ParseLocaleDouble(text) != want) {
          ADD_FAILURE() << v << " with " << n << " decimals: " << text.toStdString() << " read back as "
                        << ParseLocaleDouble(text) << ", python " << parts[0].toStdString();
          // Leaves the whole test at the sixth failure, so one broken rule does not flood the
          // output; the remaining pairs are then not run.
          if (++failures > 5) return;
        }
      }
    }
  }
}

}  // namespace

// The appending formatters give (in UTF-16 and in UTF-8), after what the text held, what the
// step-by-step functions give (printed, separator put in, zeros trimmed, grouped), for values
// across the whole range.
TEST_F(LocaleNumbers, AppendedDecimalMatchesTheStepByStepFormat) {
  const double values[] = {0.0,     -0.0,      0.0004,   -0.0004,  1.5,     -999.5,      1234.5,
                           999.999, 1000000.0, -1234567.891, 1e15,   -1.8e308, 123456.00001, 5e-7,
                           250.125, -12.5,     std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
  for (const SEPARATORS &s : Pairs) {
    Use(s);
    for (const double v : values) {
      for (const int decimals : {-1, 0, 2, 5, 20, 40}) {
        for (const bool grouped : {false, true}) {
          // The plain text has '.', so the separator has to be put in before the zeros are
          // trimmed, as RemoveTrailingZeros looks for the current one. Grouping comes last.
          const QString trimmed = RemoveTrailingZeros(InLocale(FormatDecimalPlain(v, decimals), s));
          const QString expected = grouped ? InsertThousandsSeparators(trimmed) : trimmed;
          // The text is not empty beforehand, so a formatter that overwrote it, or grouped from
          // its start, would be found.
          QString appended = QStringLiteral("x=");
          AppendDecimalTrimmed(appended, v, decimals, grouped);
          EXPECT_EQ(appended, QStringLiteral("x=") + expected)
              << s.Name << " " << v << " " << decimals << " " << grouped;
          QByteArray bytes = "x=";
          // The narrow no-break space takes one unit in UTF-16 but three bytes in UTF-8, so
          // lengths counted in one form do not hold in the other.
          AppendDecimalTrimmedUtf8(bytes, v, decimals, grouped);
          EXPECT_EQ(bytes, "x=" + expected.toUtf8()) << s.Name << " " << v << " " << decimals << " " << grouped;
        }
      }
    }
  }
}
