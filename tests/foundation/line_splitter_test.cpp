/*
 * Splits texts with LINE_SPLITTER and compares the lines with expected lists, first counting
 * characters and then measuring pixels. Lines drives the splitter: the text is set once, then
 * GetLine and NextLine alternate until IsDone. The measured tests use a fixed width for each
 * character where the lines are worked out by hand, and a real font where only rules are checked:
 * lines stay within the width and no text is lost.
 */
#include "foundation/line_splitter.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

namespace {

// An empty measure selects counting by characters, and width is then a number of characters. The
// guard ends a splitter that makes no progress.
QStringList Lines(const QString &text, int width, TEXT_WIDTH_FUNCTION measure = {}) {
  QStringList lines;
  LINE_SPLITTER splitter;
  splitter.SetText(text, width, std::move(measure));
  for (int guard = 0; !splitter.IsDone() && guard < 10000; ++guard) {
    lines << splitter.GetLine();
    splitter.NextLine();
  }
  return lines;
}

// Makes widths easy to work out: a limit of 95 holds nine characters, as ten would take 100.
int TenPixelsEach(QStringView text) { return int(text.size()) * 10; }

struct SPLIT_CASE {
  QString Text;
  int Width;
  QStringList Want;
};

}  // namespace

TEST(LineSplitter, CharacterMode) {
  // A break falls at a blank or after punctuation, but not at a point inside a number:
  // "3.14159265" is cut hard at four characters. "Hello world." has 12, one too many for 11, so it
  // breaks at the blank. A final line feed adds no empty line, and a width of 0 gives no lines at
  // all.
  const SPLIT_CASE cases[] = {
      {QStringLiteral("The quick brown fox"), 10, {QStringLiteral("The quick"), QStringLiteral("brown fox")}},
      {QStringLiteral("3.14159265"),
       4,
       {QStringLiteral("3.14"), QStringLiteral("1592"), QStringLiteral("65")}},
      {QStringLiteral("Hello world."), 11, {QStringLiteral("Hello"), QStringLiteral("world.")}},
      {QStringLiteral("a,b,c,d"), 3, {QStringLiteral("a,"), QStringLiteral("b,"), QStringLiteral("c,d")}},
      {QStringLiteral("1.5 kg, 2.5 kg"), 7, {QStringLiteral("1.5 kg,"), QStringLiteral("2.5 kg")}},
      {QStringLiteral("Torque 12.5 Nm; limit 13.0 Nm."),
       12,
       {QStringLiteral("Torque 12.5"), QStringLiteral("Nm; limit"), QStringLiteral("13.0 Nm.")}},
      {QStringLiteral("one\ntwo"), 10, {QStringLiteral("one"), QStringLiteral("two")}},
      {QStringLiteral("one\n\ntwo"), 10, {QStringLiteral("one"), QString(), QStringLiteral("two")}},
      {QStringLiteral("one\r\ntwo"), 10, {QStringLiteral("one"), QStringLiteral("two")}},
      {QStringLiteral("one\n"), 10, {QStringLiteral("one")}},
      {QString(), 10, {}},
      {QStringLiteral("abc"), 0, {}},
      {QStringLiteral("  abc"), 10, {QStringLiteral("  abc")}},
      {QStringLiteral("abcdefg"), 3, {QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("g")}},
      {QStringLiteral("ab   \n  cd"), 2, {QStringLiteral("ab"), QStringLiteral("cd")}},
      {QStringLiteral("e.g. this"), 6, {QStringLiteral("e.g."), QStringLiteral("this")}},
      {QStringLiteral("a\tb c"), 4, {QStringLiteral("a\tb"), QStringLiteral("c")}},
  };
  for (const SPLIT_CASE &c : cases) EXPECT_EQ(Lines(c.Text, c.Width), c.Want) << c.Text.toStdString();
}

TEST(LineSplitter, MeasuredMode) {
  // Leading blanks are dropped here, while character mode keeps them. A single character wider
  // than the limit, as in "a b" at 5 pixels, still gets its own line, or the splitter could never
  // move on.
  const SPLIT_CASE cases[] = {
      // The blank kept at the end of a line counts: "The quick " is 100 pixels.
      {QStringLiteral("The quick brown fox"),
       95,
       {QStringLiteral("The "), QStringLiteral("quick "), QStringLiteral("brown fox")}},
      {QString(20, QLatin1Char('w')),
       95,
       {QString(9, QLatin1Char('w')), QString(9, QLatin1Char('w')), QStringLiteral("ww")}},
      {QStringLiteral("\nrest"), 95, {QString(), QStringLiteral("rest")}},
      {QStringLiteral("  lead\n\nx"), 95, {QStringLiteral("lead"), QString(), QStringLiteral("x")}},
      {QStringLiteral("a b"), 5, {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("end\n"), 95, {QStringLiteral("end")}},
      {QString(), 95, {}},
  };
  for (const SPLIT_CASE &c : cases)
    EXPECT_EQ(Lines(c.Text, c.Width, TenPixelsEach), c.Want) << c.Text.toStdString();
}

TEST(LineSplitter, RealFontMetricsKeepWidthAndText) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  const QFontMetrics metrics(font);
  const TEXT_WIDTH_FUNCTION measure = [&](QStringView t) { return metrics.horizontalAdvance(t.toString()); };
  const QString text = QStringLiteral(
      "Calibration certificate for torque wrench 1/2 inch, serial WX-20391; measured at 20 %, 60 % "
      "and 100 % of the nominal torque.\nAmbient temperature 21.5 \u00b0C, humidity 45 %.\n\n"
      "Supercalifragilisticexpialidocious-hyphenated-identifier-without-blanks and iiiiiii WWWWWWW "
      "m\u00e9lange \u00e0 la fran\u00e7aise   with   runs   of   blanks.");
  // The narrowest width forces cuts inside the long words, and the widest leaves mostly breaks at
  // blanks.
  for (int width : {40, 90, 150, 400}) {
    SCOPED_TRACE(width);
    const QStringList lines = Lines(text, width, measure);
    ASSERT_FALSE(lines.isEmpty());
    // The position in the text up to which the lines are accounted for; it only moves forward, so
    // lines out of order or repeated are found.
    qsizetype at = 0;
    for (const QString &line : lines) {
      // Only a line that is a single over-long character may pass the limit.
      if (line.size() > 1) EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
      // What lies between the lines is only dropped blanks and line feeds.
      while (at < text.size() && !QStringView(text).mid(at).startsWith(line)) {
        ASSERT_TRUE(text[at] == QLatin1Char(' ') || text[at] == QLatin1Char('\n')) << at;
        ++at;
      }
      ASSERT_TRUE(QStringView(text).mid(at).startsWith(line)) << line.toStdString();
      // An empty line matches anywhere and moves nothing; its line feed is skipped when the next
      // line is looked for.
      at += line.size();
    }
    // After the last line only blanks and line feeds may remain, which shows that the end of the
    // text was not lost.
    for (; at < text.size(); ++at) EXPECT_TRUE(text[at] == QLatin1Char(' ') || text[at] == QLatin1Char('\n'));
  }
}
