// FORM: the text statements, their position, justification and colour, and the page layout
// statements origin and margin.
#include "certificates/form.h"
#include "certificates/form_args.h"
#include "foundation/cruntime.h"
#include "foundation/line_splitter.h"

namespace {

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// A template writes a line break as two characters, a backslash and an n; here they become one
// newline, which measuring and drawing can break at.
QString WithLineBreaks(const QString &text) {
  QString converted = text;
  converted.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  return converted;
}

}  // namespace

// Reads hexadecimal digits up to the first other character: "0xFF8000" gives red 255, green 128,
// blue 0. Digits fill from the right, so "FF" alone is blue 255, and of more than six digits only
// the last six count. Text with no digits gives black.
COLORREF ParseFormColour(QStringView text) {
  text = TrimSpaceView(text);
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) text = text.mid(2);
  uint32_t value = 0;
  for (QChar c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) break;
    value = (value << 4) | uint32_t(digit);
  }
  return MakeRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

void FORM::ParseTextStatement(TEXT_KIND kind) {
  TextKind = kind;
  ShrinkToFit = false;
  // These members outlive a statement, so the limits of the one before must be cleared; -1 stands
  // for no limit.
  WidthLimit = WrapWidth = MaxLines = -1;
  const QString &value = GetValue();
  if (kind == TEXT_PLAIN) {
    TextBuffer = value;
  } else {
    // Only the first comma separates, so the text itself may contain commas. For a wrapped text
    // "400:3,One, two" gives width 400, at most 3 lines and the text "One, two". Without a comma
    // the whole value is the width and the text is empty.
    const qsizetype comma = value.indexOf(u',');
    const QStringView head = comma < 0 ? QStringView(value) : QStringView(value).left(comma);
    if (kind == TEXT_WRAP) {
      const qsizetype colon = head.indexOf(u':');
      WrapWidth = Evaluate(colon < 0 ? head : head.left(colon));
      if (colon >= 0) MaxLines = Evaluate(head.mid(colon + 1));
    } else {
      WidthLimit = Evaluate(head);
      ShrinkToFit = kind == TEXT_FIT;
    }
    TextBuffer = comma < 0 ? QString() : value.mid(comma + 1);
  }
  if (TextBuffer.size() > CONFIGFILE_MAX_STATEMENT) TextBuffer.truncate(CONFIGFILE_MAX_STATEMENT);
}

// Expects the capital letter DoJustify stores; whatever is not C or R aligns left.
unsigned FORM::JustifyFlags() const {
  if (Justification == u'C') return FORM_DT_CENTER;
  if (Justification == u'R') return FORM_DT_RIGHT;
  return FORM_DT_LEFT;
}

// The far edge of a rectangle that has no bottom of its own.
int32_t FORM::OpenBottom() const { return TopLeftOrigin ? -100000 : 100000; }

void FORM::DrawTextStatement(const QString &text) {
  if (SkippingSection) return;
  // The loop offsets change X and Y themselves, and do so ahead of the empty-text test, so an
  // empty text moves the position as well. With X 100, column 2 and step 300, X becomes 700.
  if (LoopOffsetsActive()) {
    X = FORM_MATH::Add(X, FORM_MATH::Mul(LoopColumn, LoopColumnStep));
    Y = FORM_MATH::Add(Y, FORM_MATH::Mul(LoopRow, LoopRowStep));
  }
  if (text.isEmpty()) return;
  EnsurePageStarted();
  // X is the anchor the text is centred on or ends at, while the rectangle starts at its left
  // edge. For X 1000 and width 400, C moves X to 800 and R to 600. Limited and fitted texts are
  // not moved: their X is already the left edge, and the flags align inside the width.
  if (TextKind == TEXT_WRAP) {
    if (Justification == u'C') X = FORM_MATH::Sub(X, WrapWidth / 2);
    if (Justification == u'R') X = FORM_MATH::Sub(X, WrapWidth);
  } else if (TextKind == TEXT_PLAIN && (Justification == u'C' || Justification == u'R')) {
    // Measured on the first device, and the resulting position serves every device.
    const int32_t width = GetTextWidth(text);
    X = FORM_MATH::Sub(X, Justification == u'C' ? width / 2 : width);
  }
  const int32_t x = FORM_MATH::Add(OffsetX, X);
  const int32_t y = ToDeviceY(FORM_MATH::Add(OffsetY, Y));
  for (FORM_DEVICE *device : Devices) {
    device->SetTextColour(TextColour);
    // A width below 1 gives no usable rectangle, so such a text falls through to a plain TextOut.
    if ((TextKind == TEXT_LIMIT || TextKind == TEXT_FIT) && WidthLimit >= 1) {
      DrawLimitedText(*device, text, x, y);
    } else if (TextKind == TEXT_WRAP && WrapWidth >= 1) {
      DrawWrappedText(*device, text, x, y);
    } else if (TextKind == TEXT_PLAIN && text.contains(u'\b')) {
      DrawPiecedText(*device, text, x, y);
    } else {
      device->TextOut(x, y, text);
    }
  }
}

void FORM::DrawLimitedText(FORM_DEVICE &device, const QString &text, int32_t x, int32_t y) {
  const unsigned flags = FORM_DT_WORD_ELLIPSIS | FORM_DT_NOPREFIX | FORM_DT_SINGLELINE | JustifyFlags();
  FORM_RECT rect{x, y, FORM_MATH::Add(x, WidthLimit), OpenBottom()};
  if (!ShrinkToFit) {
    device.DrawText(text, rect, flags);
    return;
  }
  // Shrink one point at a time until the text fits or the size is down to 6 points.
  const int32_t remembered = CurrentFontSize;
  int32_t size = remembered;
  FORM_SIZE measured = device.MeasureText(text, 100000, FORM_DT_SINGLELINE | FORM_DT_NOPREFIX);
  // A size of 6 or less at the start is never reduced; from 12 there are at most six steps. Each
  // step selects the smaller font before measuring again, since the measure depends on the
  // selected font.
  while (measured.Width > WidthLimit && size > 6) {
    --size;
    SelectFont(CurrentFontNumber, size);
    measured = device.MeasureText(text, 100000, FORM_DT_SINGLELINE | FORM_DT_NOPREFIX);
  }
  // The rectangle now follows the measured text, not WidthLimit, so a text still too wide at 6
  // points keeps its full width here.
  rect.Right = FORM_MATH::Add(x, measured.Width);
  rect.Bottom = FORM_MATH::Sub(y, measured.Height);
  device.DrawText(text, rect, flags);
  // Later statements must find the size the template chose, not the shrunken one.
  if (size != remembered) SelectFont(CurrentFontNumber, remembered);
}

void FORM::DrawWrappedText(FORM_DEVICE &device, const QString &text, int32_t x, int32_t y) {
  FORM_RECT rect{x, y, FORM_MATH::Add(x, WrapWidth), OpenBottom()};
  if (MaxLines != -1) rect.Bottom = FORM_MATH::Sub(y, FORM_MATH::Mul(device.GetLineHeight(), MaxLines));
  const QString converted = WithLineBreaks(text);
  const FORM_SIZE measured = device.MeasureText(converted, WrapWidth, FORM_DT_WORDBREAK | FORM_DT_NOPREFIX);
  if (measured.Width <= WrapWidth) {
    device.DrawText(converted, rect, FORM_DT_WORDBREAK | FORM_DT_NOPREFIX | JustifyFlags());
    return;
  }
  // A word wider than the rectangle: cut inside words, one measured line at a time.
  const TEXT_WIDTH_FUNCTION measure = [&device](QStringView piece) {
    return device.GetTextExtent(piece).Width;
  };
  int32_t lineHeight = -1;
  for (LINE_SPLITTER lines(text, WrapWidth, measure); !lines.IsDone(); lines.NextLine()) {
    // The height is taken once, from the first piece, and steps all the following lines down
    // evenly.
    if (lineHeight < 0)
      lineHeight = device.MeasureText(lines.GetLine(), 100000, FORM_DT_SINGLELINE | FORM_DT_NOPREFIX).Height;
    device.DrawText(lines.GetLine(), rect, FORM_DT_SINGLELINE | FORM_DT_NOPREFIX | JustifyFlags());
    rect.Top = FORM_MATH::Sub(rect.Top, lineHeight);
  }
}

// Pieces between backspaces alternate between the current and the alternate font.
void FORM::DrawPiecedText(FORM_DEVICE &device, const QString &text, int32_t x, int32_t y) {
  // Flips after each piece, even an empty one, so a text that begins with a backspace starts in
  // the alternate font.
  bool alternate = false;
  int32_t left = x;
  for (QStringView piece : QStringView(text).split(u'\b')) {
    const FORM_FONT *font = alternate ? AlternateFont : CurrentFont;
    if (font) device.SelectFont(font);
    if (!piece.isEmpty()) {
      const int32_t width = device.MeasureText(piece, 100000, FORM_DT_NOPREFIX).Width;
      device.DrawText(piece, FORM_RECT{left, y, 100000, OpenBottom()}, FORM_DT_NOPREFIX);
      left = FORM_MATH::Add(left, width);
    }
    alternate = !alternate;
  }
  // The last piece may have used the alternate font; the next text relies on the current one.
  if (CurrentFont) device.SelectFont(CurrentFont);
}

// Splits and alternates fonts just as DrawPiecedText does, so that a centred or right-aligned text
// is placed by the width it is drawn with. Without a device the width is 0.
int32_t FORM::GetTextWidth(QStringView text) {
  if (Devices.empty()) return 0;
  FORM_DEVICE &device = *Devices.front();
  if (!text.contains(u'\b')) return device.GetTextExtent(text).Width;
  int32_t width = 0;
  bool alternate = false;
  for (QStringView piece : text.split(u'\b')) {
    const FORM_FONT *font = alternate ? AlternateFont : CurrentFont;
    if (font) device.SelectFont(font);
    if (!piece.isEmpty())
      width = FORM_MATH::Add(width, device.MeasureText(piece, 999999, FORM_DT_NOPREFIX).Width);
    alternate = !alternate;
  }
  return width;
}

bool FORM::DoPos(const FORM_ARGS &args) {
  X = Evaluate(args[0]);
  Y = Evaluate(args[1]);
  return false;
}

bool FORM::DoJustify(const FORM_ARGS &args) {
  const QString letter = args[0];
  // Only the first letter counts, in either case: "right" gives R, and an empty argument gives L.
  // Subtracting 32 turns a small ASCII letter into its capital, as c (99) into C (67).
  char16_t c = letter.isEmpty() ? u'L' : letter[0].unicode();
  if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  Justification = c;
  return false;
}

bool FORM::DoTextColour(const FORM_ARGS &args) {
  TextColour = ParseFormColour(args[0]);
  return false;
}

// A word that is neither of the two leaves the origin as it was.
bool FORM::DoOrigin(const FORM_ARGS &args) {
  if (CRT::EqualsNoCase(args[0], u"topleft")) TopLeftOrigin = true;
  if (CRT::EqualsNoCase(args[0], u"bottomleft")) TopLeftOrigin = false;
  return false;
}

bool FORM::DoMargin(const FORM_ARGS &args) {
  OffsetX = Evaluate(args[0]);
  // Leaving out the second argument sets the vertical offset back to 0; an earlier margin is not
  // kept.
  OffsetY = args.Has(1) ? Evaluate(args[1]) : 0;
  return false;
}
