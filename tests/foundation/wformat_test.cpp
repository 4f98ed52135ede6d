/*
 * Checks WFormat, a printf-style formatter that also takes the Microsoft I64 prefix and returns a
 * QString. The first test runs it under a locale with a decimal comma and still expects points;
 * the second covers widths, flags, argument sizes and missing arguments.
 */
#include "foundation/wformat.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

struct FORMAT_CASE {
  QString Got;
  const char *Want;
};

TEST(WFormat, SystemFormatsUnderCommaLocale) {
  ASSERT_TRUE(TEST_ENV::SetCommaDecimalLocale()) << "no comma-decimal locale available";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  // Proves that the locale is in force; without it the decimal points expected below would show
  // nothing.
  ASSERT_STREQ(buf, "1,5") << "the test locale does not use a decimal comma";

  // The formatting happens while this array is built, so it must stay between setting the locale
  // and restoring it.
  const FORMAT_CASE cases[] = {
      {WFormat("(%s) SQL Error %d, %s\n%s", QStringLiteral("T-1"), -1, QStringLiteral("msg"),
               QStringLiteral("state")),
       "(T-1) SQL Error -1, msg\nstate"},
      {WFormat("%s %02hd:%02hd:%02hd %s", QStringLiteral("05-Mar-24"), short(7), short(5), short(3),
               QStringLiteral("Log Opened: 12 existing entries")),
       "05-Mar-24 07:05:03 Log Opened: 12 existing entries"},
      {WFormat("%I64d", int64_t(1) << 40), "1099511627776"},
      {WFormat("%.2lf", 1234.5), "1234.50"},
      {WFormat("<%02hX>", 0x0A), "<0A>"},
      {WFormat("%lf", 0.13), "0.130000"},
      {WFormat("%g", 1e-5), "1e-05"},
      {WFormat("%e", 12345.678), "1.234568e+04"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.Got, QString::fromUtf8(c.Want));
  TEST_ENV::RestoreCLocale();
}

TEST(WFormat, WidthsFlagsAndSizes) {
  // Integers are cut to the size the format names: 70000 under %hd keeps its low 16 bits, 70000 -
  // 65536 = 4464, and %d keeps the low 32 bits, leaving 5. A missing argument for %s gives empty
  // text.
  const FORMAT_CASE cases[] = {
      {WFormat("%hd", 70000), "4464"},
      {WFormat("%hu", -1), "65535"},
      {WFormat("%d", int64_t(1) << 32 | 5), "5"},
      {WFormat("%u", -1), "4294967295"},
      {WFormat("%ld", -2147483647 - 1), "-2147483648"},
      {WFormat("%I64u", uint64_t(18446744073709551615ull)), "18446744073709551615"},
      {WFormat("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
      {WFormat("%+d % d", 5, 5), "+5  5"},
      {WFormat("%.3d", 7), "007"},
      {WFormat("%x %X %#x %o", 255, 255, 255, 8), "ff FF 0xff 10"},
      {WFormat("%08.3f", -3.14159), "-003.142"},
      {WFormat("%.0f", 2.5), "2"},
      {WFormat("%10s|%-4s|%.2s", QStringLiteral("ab"), QStringLiteral("c"), QStringLiteral("xyz")),
       "        ab|c   |xy"},
      {WFormat("%c%c", 'A', char16_t(0x20AC)), "A\u20AC"},
      {WFormat("%*d", 4, 7), "   7"},
      {WFormat("100%%"), "100%"},
      {WFormat("%s"), ""},
      {WFormat("%d %s", 1), "1 "},
      {WFormat("%s", "N\u00B7m"), "N\u00B7m"},
      {WFormat("%f", 1.0 / 0.0), "inf"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.Got, QString::fromUtf8(c.Want));
}

}  // namespace
