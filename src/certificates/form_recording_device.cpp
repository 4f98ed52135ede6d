/*
 * Each drawing call becomes one line of text added to Lines in call order. Font, pen and text
 * colour pass through a remembered current value, and a call that repeats it adds nothing, so a
 * drawing line takes its state from the nearest state lines above it, or from the initial values.
 * Measuring rests on character counts and two constants, which keeps a layout the same whatever
 * fonts a machine has. A picture is opened only for its size and carries its path along, so that
 * drawing it can name the file.
 */
#include "certificates/form_recording_device.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

#include "foundation/cruntime.h"
#include "foundation/wformat.h"

namespace {

QString Rect(const FORM_RECT &r) { return WFormat("%d %d %d %d", r.Left, r.Top, r.Right, r.Bottom); }

class RECORDED_PICTURE : public FORM_PICTURE {
 public:
  RECORDED_PICTURE(const QString &path, FORM_SIZE size) : Path(path), Size(size) {}
  FORM_SIZE GetSize() const override { return Size; }
  QString Path;
  FORM_SIZE Size;
};

// Widths in characters of the lines a paragraph breaks into at blanks within maxChars.
void BreakParagraph(QStringView paragraph, int64_t maxChars, std::vector<int64_t> &lines) {
  // -1 means no word yet, which keeps an empty first word (length 0) apart from the start. With
  // maxChars 10, "the quick brown fox" grows 3, 9, then 15 is too long, so 9 is stored; brown and
  // fox make another 9.
  int64_t current = -1;
  for (QStringView word : paragraph.split(u' ')) {
    if (current < 0) {
      // The first word of a line is taken without a test against maxChars. A longer word stays
      // whole and makes the measured width exceed the limit, which is how FORM::DrawWrappedText
      // notices it.
      current = word.size();
    } else if (current + 1 + word.size() <= maxChars) {
      current += 1 + word.size();
    } else {
      lines.push_back(current);
      current = word.size();
    }
  }
  // An empty paragraph still adds a line of width 0, so a blank line takes up height.
  lines.push_back(std::max<int64_t>(current, 0));
}

// Holds 64-bit results at the ends of the 32-bit range instead of letting them wrap: 110,000,000
// characters at 20 give INT32_MAX.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

QString ColourToRrggbb(COLORREF colour) {
  return WFormat("%02X%02X%02X", RgbRed(colour), RgbGreen(colour), RgbBlue(colour));
}

bool FORM_RECORDING_DEVICE::StartDoc(const QString &title) {
  // Written before the result is known, so a start that is set to fail shows in the list too.
  Lines << QStringLiteral("startdoc ") + title;
  return !FailStartDoc;
}

void FORM_RECORDING_DEVICE::SelectFont(const FORM_FONT *font) {
  // Fonts are compared by this text, not by pointer, so two objects with equal values count as
  // one. Null gives the starting value of CurrentFont and records nothing when it comes first.
  const QString text = font ? WFormat("%s %d %d %d %d %d", font->Face, font->Height, font->Weight,
                                      font->Italic ? 1 : 0, font->Escapement, font->CharSet)
                            : QStringLiteral("default");
  if (text == CurrentFont) return;
  CurrentFont = text;
  Lines << QStringLiteral("font ") + text;
}

void FORM_RECORDING_DEVICE::SelectPen(const FORM_PEN &pen) {
  if (pen == CurrentPen) return;
  CurrentPen = pen;
  Lines << WFormat("pen %s %d", ColourToRrggbb(pen.Colour), pen.Width);
}

void FORM_RECORDING_DEVICE::SetTextColour(COLORREF colour) {
  if (colour == CurrentTextColour) return;
  CurrentTextColour = colour;
  Lines << QStringLiteral("textcolour ") + ColourToRrggbb(colour);
}

bool FORM_RECORDING_DEVICE::IsFontInstalled(const QString &face) {
  for (const QString &missing : MissingFaces)
    if (CRT::EqualsNoCase(missing, face)) return false;
  return true;
}

FORM_SIZE FORM_RECORDING_DEVICE::GetTextExtent(QStringView text) {
  return {Clamp32(int64_t(text.size()) * CHARACTER_WIDTH), LINE_HEIGHT};
}

FORM_SIZE FORM_RECORDING_DEVICE::MeasureText(QStringView text, int32_t width, unsigned flags) {
  // Without this, empty text would measure one line high.
  if (text.isEmpty()) return {};
  std::vector<int64_t> lines;
  // On a single line a newline is just one more character. Otherwise "ab" and "cde" on two lines
  // measure 60 wide and 70 high.
  const QList<QStringView> paragraphs =
      (flags & FORM_DT_SINGLELINE) ? QList<QStringView>{text} : text.split(u'\n');
  for (QStringView paragraph : paragraphs) {
    // The division rounds down, so a width of 190 holds 9 characters. A width of zero or less
    // allows none and puts each word on its own line.
    if (flags & FORM_DT_WORDBREAK)
      BreakParagraph(paragraph, std::max(width, 0) / CHARACTER_WIDTH, lines);
    else
      lines.push_back(paragraph.size());
  }
  const int64_t widest = *std::max_element(lines.begin(), lines.end());
  return {Clamp32(widest * CHARACTER_WIDTH), Clamp32(int64_t(lines.size()) * LINE_HEIGHT)};
}

void FORM_RECORDING_DEVICE::TextOut(int32_t x, int32_t y, QStringView text) {
  Lines << WFormat("text %d %d %s", x, y, text);
}

void FORM_RECORDING_DEVICE::DrawText(QStringView text, const FORM_RECT &rect, unsigned flags) {
  Lines << WFormat("drawtext %s %X %s", Rect(rect), flags, text);
}

void FORM_RECORDING_DEVICE::Rectangle(const FORM_RECT &rect) { Lines << QStringLiteral("box ") + Rect(rect); }

void FORM_RECORDING_DEVICE::FillRect(const FORM_RECT &rect, COLORREF colour) {
  Lines << WFormat("fill %s %s", Rect(rect), ColourToRrggbb(colour));
}

void FORM_RECORDING_DEVICE::RoundRect(const FORM_RECT &rect, int32_t cornerWidth, int32_t cornerHeight,
                                      COLORREF fill) {
  Lines << WFormat("roundbox %s %d %d %s", Rect(rect), cornerWidth, cornerHeight,
                   fill == COLOUR_UNSET ? QStringLiteral("hollow") : ColourToRrggbb(fill));
}

void FORM_RECORDING_DEVICE::Ellipse(const FORM_RECT &rect) {
  Lines << QStringLiteral("ellipse ") + Rect(rect);
}

void FORM_RECORDING_DEVICE::Arc(const FORM_RECT &rect, FORM_POINT start, FORM_POINT end) {
  Lines << WFormat("arc %s %d %d %d %d", Rect(rect), start.X, start.Y, end.X, end.Y);
}

void FORM_RECORDING_DEVICE::Line(FORM_POINT from, FORM_POINT to) {
  Lines << WFormat("line %d %d %d %d", from.X, from.Y, to.X, to.Y);
}

std::unique_ptr<FORM_PICTURE> FORM_RECORDING_DEVICE::LoadPicture(const QString &path) {
  // Only regular files: opening a FIFO or a device would block or read forever.
  if (!QFileInfo(path).isFile()) return nullptr;
  // The reader reports the size without decoding the picture; a format that cannot do so gives an
  // invalid size and counts as not loadable.
  const QSize size = QImageReader(path).size();
  if (!size.isValid()) return nullptr;
  return std::make_unique<RECORDED_PICTURE>(path, FORM_SIZE{size.width(), size.height()});
}

void FORM_RECORDING_DEVICE::DrawPicture(const FORM_PICTURE &picture, const FORM_RECT &rect) {
  // A picture of another class is recorded with an empty path.
  const auto *recorded = dynamic_cast<const RECORDED_PICTURE *>(&picture);
  Lines << WFormat("picture %s %s", recorded ? recorded->Path : QString(), Rect(rect));
}

QStringList FORM_RECORDING_DEVICE::Filter(const QStringList &words) const {
  QStringList out;
  for (const QString &line : Lines) {
    // The whole first word must match, so "text" does not pick up textcolour lines; a line without
    // a blank, such as enddoc, is its own word.
    const QStringView word =
        QStringView(line).left(line.indexOf(u' ') < 0 ? line.size() : line.indexOf(u' '));
    if (words.contains(word.toString())) out << line;
  }
  return out;
}
