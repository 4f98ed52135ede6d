#include "foundation/line_splitter.h"

#include <algorithm>

#include "foundation/strutil.h"

namespace {
constexpr QChar Blank(u' ');
constexpr QChar LineFeed(u'\n');
bool IsPunctuationBreak(QChar c) {
  return c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(';');
}
bool IsBreak(QChar c) { return c == Blank || IsPunctuationBreak(c); }
}  // namespace

LINE_SPLITTER::LINE_SPLITTER(QStringView text, int width, TEXT_WIDTH_FUNCTION measure) {
  SetText(text, width, std::move(measure));
}

void LINE_SPLITTER::SetText(QStringView text, int width, TEXT_WIDTH_FUNCTION measure) {
  Measure = std::move(measure);
  Line.clear();
  HasLine = false;
  Position = 0;
  if (width < 1) {
    Text.clear();
    Width = 0;
    return;
  }
  Text = ReplaceChar(text, u'\r', 0);
  Width = width;
  NextLine();
}

bool LINE_SPLITTER::IsDone() const { return !HasLine || (Line.isEmpty() && Position >= Text.size()); }

void LINE_SPLITTER::NextLine() {
  Line.clear();
  HasLine = false;
  if (Width < 1) return;
  if (Measure)
    NextMeasuredLine();
  else
    NextCharacterLine();
}

// Where a line that must break before end ends: after a ',' or ';', after a '.' that ends a
// sentence (not a decimal point or an abbreviation), or before a blank; a word that fills the
// whole width is cut at the width.
qsizetype LINE_SPLITTER::CharacterBreak(qsizetype end) const {
  const qsizetype pos = Position;
  qsizetype i = end;
  for (;;) {
    // Punctuation that would start the next line belongs to the word before it.
    if (IsPunctuationBreak(Text[i])) --i;
    while (i > pos && !IsBreak(Text[i])) --i;
    if (i == pos) return end;
    if (Text[i] == Blank) return i;
    if (Text[i] == QLatin1Char('.') && i + 1 < Text.size() && Text[i + 1] != Blank && Text[i + 1] != LineFeed)
      continue;
    return i + 1;
  }
}

void LINE_SPLITTER::NextCharacterLine() {
  const qsizetype length = Text.size();
  const qsizetype pos = Position;
  qsizetype end = std::min<qsizetype>(pos + Width, length);
  const qsizetype lf = Text.indexOf(LineFeed, pos);
  if (lf >= 0 && lf <= end) end = lf;
  const qsizetype lineEnd = (end == length || Text[end] == LineFeed) ? end : CharacterBreak(end);
  Line = Text.mid(pos, lineEnd - pos);
  HasLine = true;
  Position = lineEnd;
  // Blanks around one line feed go with the break; a second line feed makes an empty line.
  while (Position < length && Text[Position] == Blank) ++Position;
  if (Position < length && Text[Position] == LineFeed) ++Position;
  while (Position < length && Text[Position] == Blank) ++Position;
}

void LINE_SPLITTER::NextMeasuredLine() {
  const qsizetype length = Text.size();
  while (Position < length && Text[Position] == Blank) ++Position;
  if (Position >= length) return;
  const qsizetype pos = Position;
  const qsizetype lf = Text.indexOf(LineFeed, pos);
  bool lineFeedEnds = lf >= 0;
  qsizetype n = (lf >= 0 ? lf : length) - pos;
  auto fits = [&](qsizetype count) {
    return count == 0 || Measure(QStringView(Text).mid(pos, count)) <= Width;
  };
  while (!fits(n)) {
    lineFeedEnds = false;
    qsizetype k = pos + n - 1;
    while (k > pos && Text[k] == Blank) --k;
    while (k > pos && Text[k] != Blank) --k;
    if (Text[k] == Blank) {
      // Break after the blank: it stays at the end of the line and counts in the measure.
      n = k - pos + 1;
      continue;
    }
    // One word fills the candidate: cut it inside, keeping at least one character.
    auto dropTrailingBlanks = [&] {
      while (n > 1 && Text[pos + n - 1] == Blank) --n;
    };
    dropTrailingBlanks();
    while (n > 1 && !fits(n)) {
      --n;
      dropTrailingBlanks();
    }
    break;
  }
  Line = Text.mid(pos, n);
  HasLine = true;
  Position = pos + n + (lineFeedEnds ? 1 : 0);
}
