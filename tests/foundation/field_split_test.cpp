/*
 * Table-driven checks of cutting delimited text into fields, editing one field in place, and
 * matching search words against item text. Wide and 8-bit input go through separate functions
 * whose rules differ in places, so each has its own expectations. Results land in arrays the
 * caller passes in, and several tests fill these beforehand to show that a split replaces old
 * content. For 8-bit text without quotes, the tokenizer serves as the reference.
 */
#include "foundation/field_split.h"

#include <gtest/gtest.h>

#include "foundation/strtok.h"

namespace {
QStringList Fields(const STRING_ARRAY &a) { return a.List(); }
}  // namespace

TEST(FieldSplit, NthTokenReadReplaceRemove) {
  // Indexes count from 0, and an empty text counts as one empty field. Replacing past the end adds
  // the missing delimiters: index 3 of "a;b" gives "a;b;;x". Removing takes one neighbouring
  // delimiter along, so "a,,c" without field 2 is "a,". A negative index changes nothing.
  struct {
    const char16_t *Text;
    char16_t Delimiter;
    int Index;
    const char16_t *Get, *Replaced, *Removed;
  } cases[] = {
      {u"a,,c", ',', 1, u"", u"a,x,c", u"a,c"},
      {u"a,,c", ',', 2, u"c", u"a,,x", u"a,"},
      {u"a,,c", ',', 3, u"", u"a,,c,x", u"a,,c"},
      {u"a;b", ';', 3, u"", u"a;b;;x", u"a;b;"},
      {u"", ';', 0, u"", u"x", u""},
      {u"", ';', 1, u"", u";x", u""},
      {u" a \t b", '\t', 0, u" a ", u"x\t b", u" b"},
      {u"a,b", ',', -1, u"", u"a,b", u"a,b"},
  };
  for (const auto &c : cases) {
    const QString text = QString::fromUtf16(c.Text);
    SCOPED_TRACE(text.toStdString() + " #" + std::to_string(c.Index));
    EXPECT_EQ(GetNthToken(text, QChar(c.Delimiter), c.Index), QString::fromUtf16(c.Get));
    EXPECT_EQ(ReplaceNthToken(text, QChar(c.Delimiter), c.Index, u"x"), QString::fromUtf16(c.Replaced));
    EXPECT_EQ(RemoveNthToken(text, QChar(c.Delimiter), c.Index), QString::fromUtf16(c.Removed));
  }
}

TEST(FieldSplit, SplitTextTable) {
  // Empty text gives no field at all, while a trailing delimiter gives a last empty one. Unquoting
  // drops blanks outside the quotes even without Trim; Trim also strips those inside, so ' a '
  // becomes "a". A quote in mid-field is ordinary text and does not protect the comma after it.
  struct {
    const char16_t *Text;
    bool Trim, Unquote;
    QStringList Want;
  } cases[] = {
      {u"ab, cd", true, false, {QStringLiteral("ab"), QStringLiteral("cd")}},
      {u"ab, cd", false, false, {QStringLiteral("ab"), QStringLiteral(" cd")}},
      {u"a,,b,", false, false, {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
      {u"", true, false, {}},
      // A quote at a field's start keeps commas; the pair of quotes goes.
      {u" \"x, y\" ,'z',q\"r,s\"",
       false,
       true,
       {QStringLiteral("x, y"), QStringLiteral("z"), QStringLiteral("q\"r"), QStringLiteral("s\"")}},
      {u"' a ', ' b '", true, true, {QStringLiteral("a"), QStringLiteral("b")}},
      {u"' a ', ' b '", false, true, {QStringLiteral(" a "), QStringLiteral(" b ")}},
  };
  for (const auto &c : cases) {
    STRING_ARRAY out{QStringLiteral("stale")};
    SplitText(QString::fromUtf16(c.Text), QLatin1Char(','), out, c.Trim, c.Unquote);
    EXPECT_EQ(Fields(out), c.Want) << QString::fromUtf16(c.Text).toStdString();
  }
}

TEST(FieldSplit, NarrowTextAndNumberLists) {
  STRING_ARRAY out;
  // Code page 1252 bytes; unquote in 8-bit text keeps delimiters in any quoted stretch.
  SplitNarrowText(QByteArrayView("\x80 5;x\"a;b\"y; 'c' "), QLatin1Char(';'), out, true, true);
  // The quotes around a;b stay because they do not enclose the whole field; those around c do, so
  // they go.
  EXPECT_EQ(Fields(out),
            (QStringList{QString::fromUtf16(u"\u20ac 5"), QStringLiteral("x\"a;b\"y"), QStringLiteral("c")}));
  SplitNarrowText(QByteArrayView("\xA3 1|\xB7"), QLatin1Char('|'), out, false, false);
  EXPECT_EQ(Fields(out), (QStringList{QString::fromUtf16(u"\u00a3 1"), QString::fromUtf16(u"\u00b7")}));

  LONG_ARRAY longs;
  longs.Add(7);
  SplitTextToLongs(u"12, -3,x,,4000000000", QLatin1Char(','), longs);
  // Text that is no number, or an empty field, becomes 0 and keeps its place; 4000000000 is capped
  // at the 32-bit maximum, not wrapped.
  EXPECT_EQ(longs.Join(QLatin1Char(',')), QStringLiteral("12,-3,0,0,2147483647"));
  // Two blanks in a row give no 0 between 2 and 3, unlike the empty field between commas above.
  SplitNarrowTextToLongs(QByteArrayView("1 2  3"), QLatin1Char(' '), longs);
  EXPECT_EQ(longs.Join(QLatin1Char(',')), QStringLiteral("1,2,3"));

  DOUBLE_ARRAY doubles;
  SplitTextToDoubles(u"1.5;2e2; -0.25;abc", QLatin1Char(';'), doubles);
  ASSERT_EQ(doubles.GetSize(), 4);
  EXPECT_DOUBLE_EQ(doubles[1], 200.0);
  EXPECT_DOUBLE_EQ(doubles[2], -0.25);
  EXPECT_DOUBLE_EQ(doubles[3], 0.0);
  SplitNarrowTextToDoubles(QByteArrayView("3.25"), QLatin1Char(';'), doubles);
  EXPECT_EQ(doubles.Join(QLatin1Char(';')), QStringLiteral("3.25"));
}

// Without quotes the 8-bit split cuts the fields itself: the same fields as the tokenizer gives,
// empty ones (never null) at either end and between two delimiters, and nothing after a NUL byte.
TEST(FieldSplit, NarrowTextCutsAsTheTokenizer) {
  // The texts holding a NUL need their length given, or the constructor would stop at that byte.
  const QByteArray texts[] = {QByteArray(),
                              QByteArray(","),
                              QByteArray("a,,b,"),
                              QByteArray(" a\t, b \r\n,\x80\x9f ,"),
                              QByteArray("x\0y,z", 5),
                              QByteArray(",x\xffy\xff\xff"),
                              QByteArray("\0,a", 3),
                              QByteArray("one field")};
  for (const QByteArray &text : texts) {
    // 0xFF is negative where char is signed, so a signed comparison with the delimiter would miss
    // it.
    for (const QChar delimiter : {QChar(u','), QChar(0xFF)}) {
      for (const bool trim : {false, true}) {
        STRING_ARRAY got;
        got.Add(QStringLiteral("stale"));
        SplitNarrowText(text, delimiter, got, trim, false);
        QStringList want;
        for (STRTOK tok(QByteArrayView(text), QStringView(&delimiter, 1)); !tok.IsEnd(); tok.Next())
          want << (trim ? tok.GetTrimmedToken() : tok.GetToken());
        EXPECT_EQ(Fields(got), want) << text.toHex().constData() << ' ' << int(delimiter.unicode()) << ' ' << trim;
        // A null QString compares equal to an empty one, so the list comparison alone cannot tell
        // them apart.
        for (qsizetype i = 0; i < got.GetSize(); ++i) EXPECT_FALSE(got[i].isNull());
      }
    }
  }
}

TEST(FieldSplit, WordMatcher) {
  // Each search word must begin some item word, in any order and regardless of case; a leading '%'
  // lets it match inside a word. "wrenches" fails against "wrench" because the item word is the
  // shorter one. An empty search matches any item here but the empty one.
  struct {
    const char16_t *Search, *Item;
    bool Want;
  } cases[] = {
      {u"torq 1/2", u"Torque wrench 1/2 inch", true},
      {u"torq 3/8", u"Torque wrench 1/2 inch", false},
      {u"WRENCH torque", u"Torque wrench 1/2 inch", true},
      {u"%ench", u"Torque wrench", true},
      {u"%ENCH", u"Torque wrench", true},
      {u"%ench", u"Torque", false},
      {u"ench", u"Torque wrench", false},  // without '%' a word must begin an item word
      {u"%", u"anything", true},
      {u"torq", u"", false},
      {u"", u"", false},
      {u"", u"x", true},
      {u"q-12 (b)", u"Q-12 (B) head", true},
      {u"torque wrenches", u"Torque wrench", false},
      {u"\u00e9", u"\u00e9lan", true},
      {u"a,,b", u"a b", true},
  };
  for (const auto &c : cases) {
    const WORD_MATCHER matcher(QString::fromUtf16(c.Search));
    EXPECT_EQ(matcher.Matches(QString::fromUtf16(c.Item)), c.Want)
        << QString::fromUtf16(c.Search).toStdString() << " / " << QString::fromUtf16(c.Item).toStdString();
  }
  WORD_MATCHER growing(u"torq");
  // SetWords adds to the words already held, so both TORQ and INCH must now be found.
  growing.SetWords(u"inch");
  EXPECT_EQ(growing.GetWords(), (QStringList{QStringLiteral("TORQ"), QStringLiteral("INCH")}));
  EXPECT_TRUE(growing.Matches(u"Torque wrench 1/2 inch"));
  EXPECT_FALSE(growing.Matches(u"Torque wrench"));
}
