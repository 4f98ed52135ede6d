/*
 * Holds the number readers and the case-blind text functions to the behaviour of the C runtime. On
 * overflow the integer readers differ: WToI and WToI64 clamp to the nearest limit, while ReadInt16
 * and ReadInt32 return false. WcsToD also reports how many characters it read, and is compared
 * with strtod_l as well as with fixed values.
 */
#include "foundation/cruntime.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

TEST(CRuntime, WToIAsTheCRuntime) {
  const struct {
    const char16_t *Text;
    int32_t Want;
  } cases[] = {
      {u"42", 42},          {u"  -17abc", -17},        {u"+8", 8},          {u"abc", 0},
      {u"", 0},             {u"\t\n 5", 5},            {u"- 5", 0},         {u"2147483647", 2147483647},
      {u"2147483648", INT32_MAX}, {u"-2147483648", INT32_MIN}, {u"-99999999999", INT32_MIN},
      {u"12.9", 12},
  };
  for (const auto &c : cases) EXPECT_EQ(CRT::WToI(c.Text), c.Want) << QString::fromUtf16(c.Text).toStdString();
  EXPECT_EQ(CRT::WToI64(u"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(CRT::WToI64(u"99999999999999999999"), INT64_MAX);
}

TEST(CRuntime, RangeCheckedReaders) {
  int16_t s = 5;
  EXPECT_TRUE(CRT::ReadInt16(u"-32768", s));
  EXPECT_EQ(s, -32768);
  s = 5;
  EXPECT_FALSE(CRT::ReadInt16(u"99999", s));
  // A refused value leaves the caller's variable as it was.
  EXPECT_EQ(s, 5);
  EXPECT_FALSE(CRT::ReadInt16(u"x", s));
  EXPECT_TRUE(CRT::ReadInt16(u"12abc", s));
  EXPECT_EQ(s, 12);
  // With the last argument true, text after the number is refused, though spaces around it still
  // pass.
  EXPECT_FALSE(CRT::ReadInt16(u"12abc", s, true));
  EXPECT_TRUE(CRT::ReadInt16(u" 12 ", s, true));
  int32_t l = 0;
  EXPECT_FALSE(CRT::ReadInt32(u"2147483648", l));
  EXPECT_TRUE(CRT::ReadInt32(u"-2147483648", l));
  EXPECT_EQ(l, INT32_MIN);
}

TEST(CRuntime, WcsToD) {
  const struct {
    const char16_t *Text;
    double Want;
    qsizetype Consumed;
  } cases[] = {
      {u"1.5", 1.5, 3},     {u"  -2.25e2x", -225.0, 9}, {u"3,5", 3.0, 1}, {u"abc", 0.0, 0},
      {u".5", 0.5, 2},      {u"+7", 7.0, 2},            {u"1e", 1.0, 1},  {u"", 0.0, 0},
  };
  // The length includes leading spaces: two of them and the seven characters of -2.25e2 make 9. An
  // exponent without digits is not part of the number, so 1e reads 1 character.
  for (const auto &c : cases) {
    qsizetype used = -1;
    EXPECT_DOUBLE_EQ(CRT::WcsToD(c.Text, &used), c.Want) << QString::fromUtf16(c.Text).toStdString();
    EXPECT_EQ(used, c.Consumed) << QString::fromUtf16(c.Text).toStdString();
  }
  EXPECT_TRUE(std::isinf(CRT::WcsToD(u"1e999")));
  EXPECT_EQ(CRT::WcsToD(u"1e-999"), 0.0);
}

// Out of range is decided by the number, not by the look of its exponent: the C runtime's own
// reader in the C locale is the oracle for value and length read.
TEST(CRuntime, WcsToDOutOfRangeAsTheCRuntime) {
  // Long digit runs offset the exponent: 1 with 400 zeros and e-700 is 1e-300, an ordinary number,
  // while the same digits with e-10 overflow.
  const std::string zeros330(330, '0'), zeros400(400, '0'), nines(400, '9');
  // clang-format off
  const std::string cases[] = {
      "0." + zeros330 + "1",  "-0." + zeros330 + "1",   "1" + zeros400 + "e-10", "-1" + zeros400 + "e-10",
      "1" + zeros400,         "0." + zeros330 + "1e400", "1" + zeros400 + "e-700", nines + "e-90",
      "." + zeros330 + "5x",  "1e999",                   "-1e999",                "1e-999",
      "1e+99999999999999999", "1e-99999999999999999",    "4.9e-324",              "2e-324",
      "3e-324",               "1.7976931348623157e308",  "1.7976931348623159e308", "2.2250738585072011e-308",
      "0.0e-999",             "000" + zeros400 + "e999", "12.5e3 N",               " +7.25e-2,5",
  };
  // clang-format on
  locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  ASSERT_NE(c, locale_t(0));
  for (const std::string &text : cases) {
    char *end = nullptr;
    const double want = strtod_l(text.c_str(), &end, c);
    qsizetype used = -1;
    const double got = CRT::WcsToD(QString::fromLatin1(text), &used);
    const std::string shown =
        text.size() > 40 ? text.substr(0, 20) + "..." + text.substr(text.size() - 12) : text;
    // Comparing the bytes also tells -0.0 from 0.0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << shown << ": " << got << " want " << want;
    EXPECT_EQ(used, end - text.c_str()) << shown;
  }
  freelocale(c);
}

TEST(CRuntime, AsciiCaseFolding) {
  EXPECT_EQ(CRT::CompareNoCase(u"Software\\Zentu\\ZEP", u"software\\zentu\\zep"), 0);
  EXPECT_LT(CRT::CompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_GT(CRT::CompareNoCase(u"abcd", u"ABC"), 0);
  // Only ASCII folds, as the C runtime does in the C locale.
  EXPECT_NE(CRT::CompareNoCase(u"\u00C4", u"\u00E4"), 0);
  // Letters compare lower-cased, so '_' (0x5F) sorts before 'A' (as 'a', 0x61).
  EXPECT_LT(CRT::CompareNoCase(u"_", u"A"), 0);
  EXPECT_EQ(CRT::FindNoCase(u"Torque Wrench", u"WRENCH"), 7);
  EXPECT_EQ(CRT::FindNoCase(u"Torque", u"x"), -1);
  // The search starts at index 1, so the match at 0 is passed over, and the result still counts
  // from the start of the text.
  EXPECT_EQ(CRT::FindNoCase(u"abcabc", u"ABC", 1), 3);
}

}  // namespace
