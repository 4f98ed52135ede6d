/*
 * Pins down the text helpers mostly with tables of inputs and exact results, weighted towards
 * empty text, counts beyond the end and widths that are too small. The replacing, trimming,
 * number, layout and escaping helpers are called directly, with no state carried between tests.
 * URL encoding is also compared with Python's own quoting, so that test needs python3 on the
 * machine.
 */
#include "foundation/strutil.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <thread>

#include "support/test_env.h"

namespace {
QString U(const char16_t *s) { return QString::fromUtf16(s); }
}  // namespace

TEST(StrUtil, ReplaceSubstringAndChar) {
  // A Max of 0 means no limit, and an empty Search leaves the text as it is. For "aaa" the first
  // two letters become "a" and the scan goes on behind them, where a single "a" no longer matches.
  struct {
    const char16_t *Text, *Search, *Replacement;
    uint16_t Max;
    const char16_t *Want;
  } cases[] = {
      {u"aXbXc", u"X", u"YY", 0, u"aYYbYYc"},
      {u"aXbXc", u"X", u"YY", 1, u"aYYbXc"},
      {u"", u"X", u"YY", 0, u""},
      {u"abc", u"X", u"YY", 0, u"abc"},
      {u"abc", u"", u"YY", 0, u"abc"},
      {u"aaa", u"aa", u"a", 0, u"aa"},  // replaced text is not looked at again
      {u"xAx", u"a", u"b", 0, u"xAx"},  // exact case
      {u"abab", u"ab", u"", 0, u""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ReplaceSubstring(U(c.Text), U(c.Search), U(c.Replacement), c.Max), U(c.Want))
        << QString::fromUtf16(c.Text).toStdString();
  EXPECT_EQ(ReplaceChar(u"1,234,567", u',', 0), QStringLiteral("1234567"));
  EXPECT_EQ(ReplaceChar(u"1,234,567", u',', u'.', 1), QStringLiteral("1.234,567"));
}

TEST(StrUtil, ResultsHeldAtOnceStayIntact) {
  // Nested and simultaneous results used to share one buffer per thread.
  const QString first = ReplaceSubstring(u"one two", u"one", u"1");
  const QString second = ReplaceSubstring(first, u"two", u"2");
  const QString justified = JustifyLine(u"L", u"C", u"R", 5);
  EXPECT_EQ(first, QStringLiteral("1 two"));
  EXPECT_EQ(second, QStringLiteral("1 2"));
  EXPECT_EQ(justified, QStringLiteral("L C R"));
  QString inThread;
  std::thread t([&] { inThread = ReplaceChar(u"a-b-c", u'-', u'+'); });
  // Joining first makes the thread's write to inThread visible here and keeps the captured
  // reference valid.
  t.join();
  EXPECT_EQ(inThread, QStringLiteral("a+b+c"));
  EXPECT_EQ(first, QStringLiteral("1 two"));
}

TEST(StrUtil, TrimAndTests) {
  struct {
    const char16_t *Text, *Leading, *Trailing;
  } trims[] = {
      {u" \t\r\n", u"", u""},
      {u"", u"", u""},
      {u"\t a b \n", u"a b \n", u"\t a b"},
      {u"\va\f", u"\va\f", u"\va\f"},  // only blanks, tabs, CR and LF count
  };
  for (const auto &c : trims) {
    QString a = U(c.Text), b = U(c.Text);
    EXPECT_EQ(TrimLeadingSpace(a), U(c.Leading));
    EXPECT_EQ(TrimTrailingSpace(b), U(c.Trailing));
  }
  EXPECT_EQ(TrimSpaceView(u" \tx y\r\n"), QStringLiteral("x y"));

  // Blanks are accepted around a number but not within it, and signs are refused. A decimal may
  // hold one point at most, and a point without digits still passes.
  struct {
    const char16_t *Text;
    bool Integer, Decimal;
  } numbers[] = {
      {u" 12 ", true, true},    {u"-12", false, false}, {u"1 2", false, false}, {u"", false, false},
      {u"   ", false, false},   {u"1.5", false, true},  {u".5", false, true},   {u".", false, true},
      {u"1.2.3", false, false}, {u"+3", false, false},  {u"12a", false, false},
  };
  for (const auto &c : numbers) {
    EXPECT_EQ(IsIntegerText(U(c.Text)), c.Integer) << QString::fromUtf16(c.Text).toStdString();
    EXPECT_EQ(IsDecimalText(U(c.Text)), c.Decimal) << QString::fromUtf16(c.Text).toStdString();
  }
  EXPECT_EQ(FindNoCase(u"ABC", u""), 0);
  // Empty text gives -1 even for an empty search, which is otherwise found at 0.
  EXPECT_EQ(FindNoCase(u"", u""), -1);
  EXPECT_EQ(FindNoCase(u"Torque Wrench", u"WRE"), 7);
  EXPECT_EQ(FindNoCase(u"Torque", u"x"), -1);
  EXPECT_EQ(SubstringToShort(u"20240305", 4), 2024);
  // The count includes the leading blank: six characters are " 12345", hence 12345. A count beyond
  // the end takes what is there.
  EXPECT_EQ(SubstringToLong(u" 12345678", 6), 12345);
  EXPECT_EQ(SubstringToLong(u"12", 10), 12);
  QString dest = QStringLiteral("old");
  const QStringView rest = CopyChars(u"abcdef", dest, 4);
  EXPECT_EQ(dest, QStringLiteral("abcd"));
  EXPECT_EQ(rest, QStringLiteral("ef"));
  EXPECT_TRUE(CopyChars(u"ab", dest, 10).isEmpty());
  EXPECT_EQ(dest, QStringLiteral("ab"));
}

TEST(StrUtil, CaseAndLayout) {
  // A capital follows a blank or a plus sign, but not an apostrophe or a digit.
  QString name = QStringLiteral("o'neil mcDONALD 3RD");
  EXPECT_EQ(ProperCase(name), QStringLiteral("O'neil Mcdonald 3rd"));
  EXPECT_EQ(ProperCaseCopy(u"page up / ctrl+ALT"), QStringLiteral("Page Up / Ctrl+Alt"));
  EXPECT_EQ(ProperCaseCopy(u"m\u00dcLLER jos\u00c9"), U(u"M\u00fcller Jos\u00e9"));

  EXPECT_EQ(Abbreviate(u"Torque Wrench Model", {2, 1, 3}), QStringLiteral("ToWMod"));
  EXPECT_EQ(Abbreviate(u"Torque Wrench Model"), QStringLiteral("TWM"));
  // A count longer than the word takes the whole word, and 0 still takes one letter. Runs of
  // blanks make no extra words, so the third count goes unused.
  EXPECT_EQ(Abbreviate(u"  Torque   Wrench ", {9, 0, 5}), QStringLiteral("TorqueW"));

  // The right text wins over the left: with width 5, "rr" starts at 3 and covers the "t" of
  // "left". An odd spare blank goes to the right of the centre text, so "ab" in 5 starts at 1.
  struct {
    const char16_t *Left, *Centre, *Right;
    int Width;
    const char16_t *Want;
  } lines[] = {
      {u"x", u"y", u"z", 7, u"x  y  z"},  {u"abcde", u"", u"", 3, u"abc"},
      {u"", u"centre", u"", 4, u"cent"},  {u"", u"", u"right", 3, u"rig"},
      {u"left", u"", u"rr", 5, u"lefrr"}, {u"", u"ab", u"", 5, u" ab  "},
      {u"a", u"b", u"c", 0, u""},
  };
  for (const auto &c : lines) EXPECT_EQ(JustifyLine(U(c.Left), U(c.Centre), U(c.Right), c.Width), U(c.Want));

  // Blanks already in the text count as padding and are kept, so new ones go to the side that
  // lacks them: "ab" with four trailing blanks in 8 gains two in front. Unlike JustifyLine, text
  // wider than the width is not cut.
  struct {
    const char16_t *Text;
    int Width;
    const char16_t *Want;
  } centres[] = {
      {u"ab", 5, u" ab  "},        {u"ab", 6, u"  ab  "},     {u"", 3, u"   "},    {u"  ", 4, u"    "},
      {u"ab    ", 8, u"  ab    "}, {u"   ab", 7, u"   ab  "}, {u"abc", 2, u"abc"},
  };
  for (const auto &c : centres) {
    QString t = U(c.Text);
    EXPECT_EQ(CentreInPlace(t, c.Width), U(c.Want)) << "[" << QString::fromUtf16(c.Text).toStdString() << "]";
  }
}

TEST(StrUtil, HtmlEscape) {
  // Each ampersand is escaped, even one that begins an entity, so a second pass changes the text
  // again. CR and LF together make one break.
  struct {
    const char16_t *Text, *Want;
  } cases[] = {
      {u"a<b & c\"\r\n", u"a&lt;b &amp; c&quot;<br/>"},
      {u"10 \u20ac \u00a3 5\u00b7m", u"10 &#8364; &#163; 5&middot;m"},
      {u"&amp;", u"&amp;amp;"},
      {u"", u""},
  };
  for (const auto &c : cases) EXPECT_EQ(EscapeHtml(U(c.Text)), U(c.Want));
}

TEST(StrUtil, UrlEncodeMatchesPythonQuote) {
  EXPECT_EQ(UrlEncode(u"a b?c"), QStringLiteral("a%20b%3Fc"));
  EXPECT_EQ(UrlEncode(u"\u00a3"), QStringLiteral("%C2%A3"));
  const QStringList samples = {
      U(u"a b?c"),
      U(u"50% #1 +x"),
      U(u"N\u00b7m \u20ac \U0001F527 'q' \"d\" <&>"),
      QString(5000, u'\u00e9'),
  };
  // One oracle run for all samples: NUL-separated in, NUL-separated out.
  int exit = -1;
  // No sample contains a NUL, so the joined text splits back without doubt. Python's write adds no
  // newline, which would otherwise stick to the last result.
  const QByteArray oracle = TEST_ENV::RunTool(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys,urllib.parse;d=sys.stdin.buffer.read().decode('utf-8').split('\\0');"
                      "sys.stdout.write('\\0'.join(urllib.parse.quote(x,safe='~') for x in d))")},
      &exit, samples.join(QChar(0)).toUtf8());
  ASSERT_EQ(exit, 0);
  const QList<QByteArray> want = oracle.split('\0');
  // The loop indexes both lists by i, so a differing count has to stop the test here.
  ASSERT_EQ(want.size(), samples.size());
  // Nothing is cut, however long the text.
  for (qsizetype i = 0; i < samples.size(); ++i)
    EXPECT_EQ(UrlEncode(samples[i]), QString::fromLatin1(want[i])) << samples[i].left(20).toStdString();
}

TEST(StrUtil, Utf8Holder) {
  // A null pointer must stay null, while empty text must give a valid pointer to a terminator.
  const UTF8_STRING nullText(static_cast<const char16_t *>(nullptr));
  EXPECT_EQ(static_cast<const char *>(nullText), nullptr);
  const UTF8_STRING empty(QStringLiteral(""));
  ASSERT_NE(static_cast<const char *>(empty), nullptr);
  EXPECT_STREQ(empty, "");
  const UTF8_STRING euro(u"\u20ac");
  EXPECT_EQ(euro.GetBytes(), QByteArray("\xE2\x82\xAC"));
  EXPECT_EQ(static_cast<const char *>(euro)[3], '\0');
}
