/*
 * Checks the codec against two references, a table and iconv. Only 0x80 to 0x9F departs from a
 * plain byte-to-code-point mapping, so the table covers just those 32. The five unassigned bytes
 * decode to the code point of the same value, which lets all 256 bytes survive decoding and
 * encoding.
 */
#include "foundation/cp1252.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// The Windows table for 0x80-0x9F, written out independently of the codec's own table.
const char16_t kWindowsHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

TEST(Cp1252, DecodesAll256BytesAsWindows) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  const QString text = CP1252::Decode(all);
  ASSERT_EQ(text.size(), 256);
  for (int b = 0; b < 256; ++b) {
    const char16_t want = (b >= 0x80 && b <= 0x9F) ? kWindowsHigh[b - 0x80] : char16_t(b);
    EXPECT_EQ(text[b].unicode(), want) << "byte " << b;
  }
  EXPECT_EQ(CP1252::Encode(text), all);

  // iconv as an independent oracle for the assigned bytes (it rejects the five unassigned ones).
  QByteArray assigned;
  for (int b = 1; b < 256; ++b) {
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) assigned.append(char(b));
  }
  int rc = 0;
  const QByteArray utf8 = TEST_ENV::RunTool("iconv", {"-f", "CP1252", "-t", "UTF-8"}, &rc, assigned);
  ASSERT_EQ(rc, 0) << "iconv failed";
  EXPECT_EQ(CP1252::Decode(assigned), QString::fromUtf8(utf8));
}

TEST(Cp1252, UnmappableCharactersEncodeAsQuestionMark) {
  EXPECT_EQ(CP1252::Encode(u"\u0100"), QByteArray("?"));
  EXPECT_EQ(CP1252::Encode(u"N\u00B7m \u20AC"), QByteArray("N\xB7m \x80"));
  // The emoji takes two UTF-16 units in a QString, yet the pair must give one question mark, not
  // two.
  EXPECT_EQ(CP1252::Encode(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QByteArray("a?b"));
}

}  // namespace
