/*
 * Checks how STRTOK cuts text into tokens and where it stops. The object works as a cursor:
 * construction with a text, or SetText, reads the first token at once, Next reads the following
 * one, and IsEnd turns true only after the last token has been stepped past. The table test runs
 * that loop over the rows from Cases; the others probe buffer growth, unquoting, delimiter changes
 * midway and eight-bit input.
 */
#include "foundation/strtok.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1252.h"

namespace {

struct TOKEN_CASE {
  const char *Name;
  QString Text;
  const char16_t *Delimiters;
  // Quotes stay in the token in each mode. With 0 they are plain characters, with 1 a quoted
  // stretch anywhere in the token shields delimiters, with 2 only one that opens the token after
  // leading blanks, which are dropped.
  int QuoteMode;
  std::vector<QString> Tokens;
  std::u16string Ends;  // the delimiter after each token, '0' for the end of the text; empty: not checked
};

QString L(const char16_t *s) { return QString::fromUtf16(s); }

std::vector<TOKEN_CASE> Cases() {
  const QString q = QStringLiteral("\"");
  // A run of blanks ends one token and adds nothing at the end of the text, while each comma or
  // tab ends a token of its own. In "a , b" the blank ends "a", the comma ends an empty token, the
  // next blank ends another, and the end of the text closes "b".
  std::vector<TOKEN_CASE> cases = {
      {"empty text", L(u""), u",", 0, {}, u""},
      {"two tokens", L(u"a,b"), u",", 0, {L(u"a"), L(u"b")}, u",0"},
      {"adjacent delimiters", L(u"a,,b"), u",", 0, {L(u"a"), L(u""), L(u"b")}, u""},
      {"leading delimiter", L(u",a"), u",", 0, {L(u""), L(u"a")}, u""},
      {"trailing delimiter", L(u"a,"), u",", 0, {L(u"a"), L(u"")}, u",0"},
      {"lone delimiter", L(u","), u",", 0, {L(u""), L(u"")}, u""},
      {"blank run counts once", L(u"a  b"), u" ", 0, {L(u"a"), L(u"b")}, u" 0"},
      {"trailing blanks", L(u"a b  "), u" ", 0, {L(u"a"), L(u"b")}, u""},
      {"leading blanks", L(u"  a"), u" ", 0, {L(u""), L(u"a")}, u""},
      {"blank after comma", L(u"a, b"), u", ", 0, {L(u"a"), L(u""), L(u"b")}, u", 0"},
      {"blank comma blank", L(u"a , b"), u", ", 0, {L(u"a"), L(u""), L(u""), L(u"b")}, u" , 0"},
      {"tab rows", L(u"1\t\t3\t"), u"\t", 0, {L(u"1"), L(u""), L(u"3"), L(u"")}, u""},
      {"mode 0 quotes are plain", L(u"a\"b,c\"d"), u",", 0, {L(u"a\"b"), L(u"c\"d")}, u""},
      {"mode 1 at blanks", L(u"x 'a b' y"), u" ", 1, {L(u"x"), L(u"'a b'"), L(u"y")}, u""},
      {"mode 1 quote inside token", L(u"ab\"c,d\"e,f"), u",", 1, {L(u"ab\"c,d\"e"), L(u"f")}, u""},
      {"mode 1 two stretches", L(u"'a,b'x\"c,d\",e"), u",", 1, {L(u"'a,b'x\"c,d\""), L(u"e")}, u""},
      {"mode 2 quote not at start", L(u"ab\"c,d\"e,f"), u",", 2, {L(u"ab\"c"), L(u"d\"e"), L(u"f")}, u""},
      {"mode 2 at tabs", L(u"  \"a\tb\"c\td"), u"\t", 2, {L(u"\"a\tb\"c"), L(u"d")}, u"\t0"},
      {"mode 2 later quote plain", L(u"'a,b' 'c,d'"), u",", 2, {L(u"'a,b' 'c"), L(u"d'")}, u""},
      {"mode 1 unclosed", L(u"a, \"b,c"), u",", 1, {L(u"a"), L(u" \"b,c")}, u",0"},
      {"mode 2 unclosed", L(u"a, \"b,c"), u",", 2, {L(u"a"), L(u"\"b,c")}, u""},
      {"serial settings",
       L(u"COM1:9600,N,8,1,N"),
       u":,",
       0,
       {L(u"COM1"), L(u"9600"), L(u"N"), L(u"8"), L(u"1"), L(u"N")},
       u":,,,,0"},
      {"date", L(u"05/03-2024 12:00"), u"/- ", 0, {L(u"05"), L(u"03"), L(u"2024"), L(u"12:00")}, u""},
      {"no delimiters", L(u"abc"), u"", 0, {L(u"abc")}, u""},
  };
  // Tokens around the growth steps of the token buffer.
  for (int n : {255, 256, 257, 600}) {
    const QString big(n, QLatin1Char('x'));
    // The unmatched quote adds one to the length, so n = 255 gives a token of 256 characters, the
    // first length that needs the second buffer step.
    cases.push_back({"long token", big + q + QStringLiteral(",y"), u",", 0, {big + q, L(u"y")}, u""});
  }
  return cases;
}

}  // namespace

TEST(Strtok, EdgeCaseTable) {
  for (const TOKEN_CASE &c : Cases()) {
    SCOPED_TRACE(c.Name);
    std::vector<QString> got;
    std::u16string ends;
    for (STRTOK tok(c.Text, QStringView(c.Delimiters), c.QuoteMode); !tok.IsEnd(); tok.Next()) {
      got.push_back(tok.GetToken());
      // GetDelimiter gives 0 when the end of the text closed the token; it is stored as the
      // character '0' so that it can be compared with Ends.
      ends.push_back(tok.GetDelimiter() ? tok.GetDelimiter() : u'0');
    }
    EXPECT_EQ(got, c.Tokens);
    if (!c.Ends.empty()) EXPECT_EQ(ends, c.Ends);
  }
}

TEST(Strtok, TokenBufferGrowsInStepsOf256) {
  // The capacity is the next multiple of 256 above the length, never equal to it: 255 fits in 256,
  // but 256 takes 512.
  struct {
    int Length, Capacity;
  } cases[] = {{1, 256}, {255, 256}, {256, 512}, {511, 512}, {512, 768}};
  for (const auto &c : cases) {
    STRTOK tok(QString(c.Length, QLatin1Char('z')), u",");
    EXPECT_EQ(tok.GetToken().size(), c.Length);
    EXPECT_EQ(tok.GetTokenCapacity(), c.Capacity) << c.Length;
  }
  // Shorter tokens reuse the grown buffer.
  STRTOK tok(QString(300, QLatin1Char('z')) + QStringLiteral(",a"), u",");
  tok.Next();
  EXPECT_EQ(tok.GetToken(), QStringLiteral("a"));
  EXPECT_EQ(tok.GetTokenCapacity(), 512);
}

TEST(Strtok, TrimmedAndUnquotedReads) {
  // Quotes come off only when the trimmed token starts and ends with the same kind, yet a lone
  // double quote counts as both ends and leaves nothing. The flag trims again inside: ' a ' keeps
  // its inner blanks with false and gives a bare "a" with true.
  struct {
    const char16_t *Token;
    const char16_t *Trimmed, *Unquoted, *UnquotedTrimInside;
  } cases[] = {
      {u" \"x\" ", u"\"x\"", u"x", u"x"},
      {u"\"", u"\"", u"", u""},
      {u"'abc", u"'abc", u"'abc", u"'abc"},
      {u"'a b'", u"'a b'", u"a b", u"a b"},
      {u"\t' a '\r\n", u"' a '", u" a ", u"a"},
      {u"\"x'", u"\"x'", u"\"x'", u"\"x'"},
      {u"''", u"''", u"", u""},
      {u"   ", u"", u"", u""},
  };
  for (const auto &c : cases) {
    STRTOK tok(QStringView(c.Token), u"|");
    ASSERT_FALSE(tok.IsEnd());
    EXPECT_EQ(tok.GetTrimmedToken(), L(c.Trimmed));
    EXPECT_FALSE(tok.GetTrimmedToken().isNull());
    EXPECT_EQ(tok.GetUnquotedToken(false), L(c.Unquoted));
    EXPECT_EQ(tok.GetUnquotedToken(true), L(c.UnquotedTrimInside));
    EXPECT_EQ(tok.GetToken(), L(c.Token));  // the raw token is untouched
  }
  STRTOK tok(u"a", u",");
  tok.Next();
  EXPECT_TRUE(tok.IsEnd());
  EXPECT_TRUE(tok.GetTrimmedToken().isNull());
  EXPECT_TRUE(tok.GetUnquotedToken(true).isNull());
  EXPECT_EQ(tok.GetToken(), QStringLiteral("a"));  // the last token read stays
  EXPECT_EQ(tok.GetDelimiter(), u'\0');
  tok.Next();  // the end stays reached
  EXPECT_TRUE(tok.IsEnd());
}

TEST(Strtok, SetTextAndSetDelimiters) {
  STRTOK tok;
  EXPECT_TRUE(tok.IsEnd());
  tok.SetText(u"", u",");
  EXPECT_TRUE(tok.IsEnd());
  // The form language switches to a delimiter that does not occur to take the rest whole.
  tok.SetText(u"LINE 10, 20, rest, of it", u" ");
  EXPECT_EQ(tok.GetToken(), QStringLiteral("LINE"));
  // New delimiters take effect at the following Next. The blank after LINE is already consumed, so
  // that token starts at 10, while the blank before 20 no longer delimits and stays in its token.
  tok.SetDelimiters(u",");
  tok.Next();
  EXPECT_EQ(tok.GetToken(), QStringLiteral("10"));
  tok.Next();
  EXPECT_EQ(tok.GetToken(), QStringLiteral(" 20"));
  tok.SetDelimiters(u"\n");
  tok.Next();
  EXPECT_EQ(tok.GetToken(), QStringLiteral(" rest, of it"));
  tok.Next();
  EXPECT_TRUE(tok.IsEnd());
  tok.SetText(u"'a,b',c", u",", 1);
  EXPECT_EQ(tok.GetToken(), QStringLiteral("'a,b'"));
  tok.SetDelimiters(u",", 0);
  tok.Next();
  EXPECT_EQ(tok.GetToken(), QStringLiteral("c"));
}

TEST(Strtok, EightBitTextIsCodePage1252) {
  // Every byte 0x80-0xFF as a token of its own, separated by commas.
  QByteArray bytes;
  for (int b = 0x80; b <= 0xFF; ++b) {
    bytes += char(b);
    bytes += ',';
  }
  // Without this the last comma would add an empty token, and IsEnd would still be false after the
  // 128 expected ones.
  bytes.chop(1);
  STRTOK tok(QByteArrayView(bytes), u",");
  for (int b = 0x80; b <= 0xFF; ++b) {
    ASSERT_FALSE(tok.IsEnd()) << b;
    EXPECT_EQ(tok.GetToken(), QString(QChar(CP1252::DecodeByte(uchar(b))))) << b;
    tok.Next();
  }
  EXPECT_TRUE(tok.IsEnd());

  // A high byte as the delimiter, given as the character it decodes to; and a text ends at NUL.
  STRTOK euro(QByteArrayView("10\x80"
                             "20\x80\xA3"
                             "5\0ignored",
                             13),
              u"\u20ac");
  // The literal above is split because a hex escape swallows any hex digits after it. Its length
  // of 13 takes in the NUL and four letters behind it, which must not reach the last token.
  std::vector<QString> got;
  for (; !euro.IsEnd(); euro.Next()) got.push_back(euro.GetToken());
  EXPECT_EQ(got, (std::vector<QString>{QStringLiteral("10"), QStringLiteral("20"), L(u"\u00a35")}));
  STRTOK none(QByteArrayView("\0abc", 4), u",");
  EXPECT_TRUE(none.IsEnd());
}
