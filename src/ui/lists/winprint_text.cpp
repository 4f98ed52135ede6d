// The printing engine's layout: the pending segment, tabs, line ends with grid boxes, page
// breaks and headers, wrapped text, columns, pictures and framed text.
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRect>
#include <QVarLengthArray>
#include <cmath>

#include "foundation/line_splitter.h"
#include "ui/lists/winprint.h"
#include "ui/lists/winprint_device.h"

namespace {
const QColor InverseColour(255, 0, 0);  // COLORREF 255
}  // namespace

// Holds the stream, font and page state that a measure pass changes and CountPages has to put
// back. A new member of that kind needs an entry here, in Save and in Restore, or a count would
// leave its mark on the real printing.
struct WINPRINT::SNAPSHOT {
  int X, Y, LineHeight, FontSize, FontStyle, PageNumber, DevicePages, FieldWidthValue, Precision;
  QString FontFace, Pending;
  bool InHeader, LineStarted, InverseFlag, NoTopBorder, NoBottomBorder, GridBoxes, HeaderDone;
  QChar Alignment;
  std::vector<int> Boundaries;
  std::shared_ptr<WINPRINT_FONT> Font;
};

// The values go in by position, so they must follow the declaration order of SNAPSHOT; two swapped
// ints would still compile.
WINPRINT::SNAPSHOT WINPRINT::Save() const {
  return SNAPSHOT{
      X,         Y,          LineHeight, FontSize,   FontStyle,   PageNumber,  DevicePages, FieldWidthValue,
      Precision, FontFace,   Pending,    InHeader,   LineStarted, InverseFlag, NoTopBorder, NoBottomBorder,
      GridBoxes, HeaderDone, Alignment,  Boundaries, Font};
}

void WINPRINT::Restore(const SNAPSHOT &s) {
  X = s.X;
  Y = s.Y;
  LineHeight = s.LineHeight;
  FontSize = s.FontSize;
  FontStyle = s.FontStyle;
  PageNumber = s.PageNumber;
  DevicePages = s.DevicePages;
  FieldWidthValue = s.FieldWidthValue;
  Precision = s.Precision;
  FontFace = s.FontFace;
  Pending = s.Pending;
  InHeader = s.InHeader;
  LineStarted = s.LineStarted;
  InverseFlag = s.InverseFlag;
  NoTopBorder = s.NoTopBorder;
  NoBottomBorder = s.NoBottomBorder;
  GridBoxes = s.GridBoxes;
  HeaderDone = s.HeaderDone;
  Alignment = s.Alignment;
  Boundaries = s.Boundaries;
  Font = s.Font;
}

// Runs the printing callback with Counting set: the drawing primitives return early while Y still
// advances, so the count follows the same layout as the printing. Going from device page 1 to 3
// gives 3 - 1 + 1 = 3. A job not started, a call from inside another count, or a job the callback
// closed gives 0.
int WINPRINT::CountPages(const std::function<void()> &print) {
  if (!IsStarted() || Counting) return 0;
  const SNAPSHOT saved = Save();
  const int first = DevicePages;
  Counting = true;
  print();
  Counting = false;
  const int pages = DevicePages - first + 1;
  const bool closed = Closed;
  Restore(saved);
  return closed ? 0 : pages;
}

// ---- the stream ----

WINPRINT &WINPRINT::operator<<(QStringView text) {
  // Text is only collected here; a tab, SetRightMargin or a line end flushes it as one segment, so
  // width and alignment apply to the whole of it.
  if (IsStarted()) Pending += text;
  return *this;
}
WINPRINT &WINPRINT::operator<<(QChar c) {
  if (IsStarted()) Pending += c;
  return *this;
}
WINPRINT &WINPRINT::operator<<(int value) { return *this << QString::number(value); }
WINPRINT &WINPRINT::operator<<(long value) { return *this << QString::number(value); }
WINPRINT &WINPRINT::operator<<(long long value) { return *this << QString::number(value); }
WINPRINT &WINPRINT::operator<<(unsigned value) { return *this << QString::number(value); }
WINPRINT &WINPRINT::operator<<(double value) {
  return *this << (Precision >= 0 ? FormatDoubleC(value, 'f', Precision) : FormatDoubleC(value, 'g', 6));
}
WINPRINT &WINPRINT::operator<<(WINPRINT_TAB tab) {
  ApplyTab(tab.Value);
  return *this;
}
WINPRINT &WINPRINT::operator<<(WINPRINT_FIELD_WIDTH width) {
  SetFieldWidth(width.Width);
  return *this;
}

// The low 16 bits are a signed offset from the left margin and bits 16 to 23 the alignment
// character: 0x00520064 gives LeftMargin + 100 and R, and a low half of 0xFFF6 gives -10. Pending
// text belongs to the previous tab, so it is flushed before X changes. That flush also clears the
// field width and the inverse flag, even with no text pending.
void WINPRINT::ApplyTab(uint32_t value) {
  if (!IsStarted()) return;
  if (FlushText()) LineStarted = true;
  X = LeftMargin + int(int16_t(uint16_t(value & 0xFFFFu)));
  Alignment = QChar(char16_t((value >> 16) & 0xFFu));
}

void WINPRINT::SetRightMargin() {
  if (!IsStarted()) return;
  // Flushed only when there is text, because an empty flush would drop a field width or inverse
  // flag already set for the text to come.
  if (!Pending.isEmpty() && FlushText()) LineStarted = true;
  Alignment = u'r';
}

// ---- drawing primitives (nothing is drawn in a measure pass) ----

void WINPRINT::DrawTextAt(int x, int y, QStringView text, QChar alignment) {
  if (Counting || text.isEmpty() || !Font || !BeginJob()) return;
  if (PainterFontKey != Font->Key) {
    Painter->setFont(Font->QtFont);
    PainterFontKey = Font->Key;
  }
  // The pen changes only when the text colour or a line came between: every change is a state
  // change in the printer's output.
  if (PainterPenWidth != 0 || PainterPenColour != TextColour) {
    Painter->setPen(TextColour);
    PainterPenColour = TextColour;
    PainterPenWidth = 0;
  }
  const QString s = text.toString();
  double dx = ToDeviceX(x);
  // Only the capitals R and C shift the text; any other letter draws from x, so DrawPending turns
  // r into R first. With x at device pixel 500 and an advance of 120, R starts at 380 and C at
  // 440.
  if (alignment == u'R' || alignment == u'C') {
    const double advance = Font->Fm.horizontalAdvance(s);
    dx -= alignment == u'R' ? advance : advance / 2;
  }
  // Qt places text by its baseline while y is the top of the line, hence the added ascent.
  Painter->drawText(QPointF(dx, ToDeviceY(y) + Font->Metrics.AscentPx), s);
}

void WINPRINT::UseLinePen(int width) {
  // A pen of `width` logical units (at least one device pixel), solid black, square ends.
  const double px = std::max(1.0, ToDeviceX(width) - ToDeviceX(0));
  // px is at least 1, so it never equals the 0 that DrawTextAt stores for its text pen. The width
  // stored below in turn makes DrawTextAt set its own pen again.
  if (PainterPenWidth == px) return;
  Painter->setPen(QPen(Qt::black, px, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  PainterPenWidth = px;
}

// Answers true when a segment was handed on, which callers use to mark the line as started. Field
// width and inverse flag last for one segment and are cleared on the empty path too.
bool WINPRINT::FlushText() {
  if (Pending.isEmpty()) {
    FieldWidthValue = 0;
    InverseFlag = false;
    return false;
  }
  if (!IsStarted()) {
    Pending.clear();
    return false;
  }
  // Only the first segment of a line may break the page; the later ones stay on the page where
  // their line began.
  if (!InHeader && !LineStarted) CheckPageBreak();
  const QString text = Pending;
  Pending.clear();
  if (IsStarted()) DrawPending(text);
  FieldWidthValue = 0;
  InverseFlag = false;
  return true;
}

// Works out the anchor and final alignment of one segment. With X = 500 and a field width of 200,
// R gives the box 300 to 500 anchored at 500, C gives 400 to 600 anchored at 500, and r gives 500
// to 700 anchored at 700. Without a width, r ignores X and uses the frame's right edge.
void WINPRINT::DrawPending(const QString &text) {
  QChar alignment = Alignment;
  int anchor = X;
  QString shown = text;
  if (FieldWidthValue > 0) {
    // The box is anchored like the text: it ends at a right tab and is centred on a centre tab.
    const int w = FieldWidthValue;
    const int boxLeft = alignment == u'R' ? X - w : alignment == u'C' ? X - w / 2 : X;
    // TextWidth and w are logical units, but the font metrics work in device pixels, so the width
    // is converted before eliding.
    if (TextWidth(shown) > w && Font) {
      const double widthPx = ToDeviceX(w) - ToDeviceX(0);
      shown = Font->Fm.elidedText(text, Qt::ElideRight, widthPx);
    }
    if (alignment == u'C') {
      anchor = boxLeft + w / 2;
    } else if (alignment == u'R' || alignment == u'r') {
      anchor = boxLeft + w;
      alignment = u'R';
    } else {
      anchor = boxLeft;
      alignment = u'L';
    }
  } else if (alignment == u'r') {
    // Right-aligned text ends at the frame's right edge.
    anchor = LeftMargin + PrintableWidth;
    alignment = u'R';
  }
  // The background goes down before the text, or it would cover it. White lasts for this one
  // segment; the colour is black again after the draw.
  if (InverseFlag && !Counting) {
    FillInverse(TextWidth(shown), anchor, alignment);
    TextColour = Qt::white;
  }
  DrawTextAt(anchor, Y, shown, alignment);
  TextColour = Qt::black;
}

void WINPRINT::FillInverse(int textWidth, int anchorX, QChar alignment) {
  if (!BeginJob()) return;
  QRectF area;
  if (GridBoxes) {
    // X, not the text's anchor, picks the cell, and a boundary belongs to the cell on its right:
    // with boundaries 0, 100 and 250, an offset of 100 fills 100 to 250. Top and height match
    // DrawGridBoxes, so the fill ends at the box lines.
    const int offset = X - LeftMargin;
    for (size_t i = 0; i + 1 < Boundaries.size(); ++i) {
      if (offset >= Boundaries[i] && offset < Boundaries[i + 1]) {
        const double top = Y - 0.1 * LineHeight;
        area = QRectF(QPointF(ToDeviceX(LeftMargin + Boundaries[i]), ToDeviceY(top)),
                      QPointF(ToDeviceX(LeftMargin + Boundaries[i + 1]), ToDeviceY(top + LineHeight)));
        break;
      }
    }
  }
  if (area.isNull()) {
    // Without a cell (no grid, or outside every column) the text gets the background itself,
    // so white text never lands on white paper.
    const int left = alignment == u'R'   ? anchorX - textWidth
                     : alignment == u'C' ? anchorX - textWidth / 2
                                         : anchorX;
    area = QRectF(QPointF(ToDeviceX(left), ToDeviceY(Y)),
                  QPointF(ToDeviceX(left + textWidth), ToDeviceY(Y + Font->Metrics.CellHeight)));
  }
  Painter->fillRect(area, InverseColour);
}

// ---- lines and pages ----

void WINPRINT::NewLine() {
  if (!IsStarted()) return;
  const bool drew = FlushText();
  if (GridBoxes && Boundaries.size() >= 2 && IsStarted()) {
    // A row with no text is still a box of the table: it goes on a page with room for it.
    if (!drew && !LineStarted && !InHeader) CheckPageBreak();
    DrawGridBoxes();
  }
  // The boxes above are drawn around the current Y, so the advance has to come after them. Grid
  // boundaries and border flags stay in force for the next row.
  Y += LineHeight;
  X = LeftMargin;
  LineStarted = false;
  Alignment = u'l';
}

// Needs at least one boundary for front and back; NewLine calls it with two or more. The box
// starts a tenth of a line above the text: Y = 200 with LineHeight 40 gives 196 to 236, and the
// next row at 240 starts at 236, so neighbouring rows share an edge.
void WINPRINT::DrawGridBoxes() {
  if (Counting || !BeginJob()) return;
  const double y1 = ToDeviceY(Y - 0.1 * LineHeight);
  const double y2 = ToDeviceY(Y + 0.9 * LineHeight);
  const double x0 = ToDeviceX(LeftMargin + Boundaries.front());
  const double xn = ToDeviceX(LeftMargin + Boundaries.back());
  // The boxes of a row share their edges: one line along the top and the bottom, one at each
  // boundary, the same lines the boxes drawn one by one give.
  QVarLengthArray<QLineF, 32> lines;
  if (!NoTopBorder) lines.append(QLineF(x0, y1, xn, y1));
  if (!NoBottomBorder) lines.append(QLineF(x0, y2, xn, y2));
  for (int b : Boundaries) {
    const double x = ToDeviceX(LeftMargin + b);
    lines.append(QLineF(x, y1, x, y2));
  }
  UseLinePen(1);
  Painter->drawLines(lines.constData(), int(lines.size()));
}

// Must run before anything is drawn at Y, as it may move Y to another page and print the header.
// Inside a header it does nothing, so PageHeader cannot start a page of its own.
void WINPRINT::CheckPageBreak() {
  if (InHeader || !IsStarted()) return;
  // A line that ends exactly on the lower edge still fits: with TopOfPage 100, PrintableHeight
  // 1000 and LineHeight 40, Y = 1060 stays and 1061 breaks.
  if (Y + LineHeight > TopOfPage + PrintableHeight) {
    DevicePageBreak();
    Y = TopOfPage;
  }
  // A header that prints nothing leaves Y at TopOfPage; without HeaderDone the next check would
  // run PageHeader again and raise PageNumber twice for one page.
  if (Y == TopOfPage && !HeaderDone) BeginPage();
}

// Runs the virtual PageHeader in the middle of a flush, so the waiting segment and its position,
// alignment, width and inverse flag are set aside and put back with the font. Y is deliberately
// not restored: the body continues below whatever the header used.
void WINPRINT::BeginPage() {
  HeaderDone = true;
  const QString kept = Pending;
  Pending.clear();
  const int keptX = X;
  const bool keptLineStarted = LineStarted;
  const QChar keptAlignment = Alignment;
  const int keptFieldWidth = FieldWidthValue;
  const bool keptInverse = InverseFlag;
  const int keptSize = FontSize, keptStyle = FontStyle;
  const QString keptFace = FontFace;
  X = LeftMargin;
  LineStarted = false;
  FieldWidthValue = 0;
  InverseFlag = false;
  InHeader = true;
  PageHeader();
  SetFont(keptSize, keptStyle, false, keptFace);
  InHeader = false;
  Pending = kept;
  X = keptX;
  LineStarted = keptLineStarted;
  Alignment = keptAlignment;
  FieldWidthValue = keptFieldWidth;
  InverseFlag = keptInverse;
}

// Only stores the values; PageHeader reads them when a page begins, so page one shows them only if
// this is called before its first line.
void WINPRINT::SetHeader(const QString &title, const QString &rightText, int headerSize, int headerStyle,
                         const QString &headerFace, int headerLines) {
  Title = title;
  RightText = rightText;
  HeaderSize = headerSize;
  HeaderStyle = headerStyle;
  HeaderFace = headerFace;
  HeaderLines = headerLines;
}

// Boundaries are offsets from the left margin in ascending order, as the cell search in
// FillInverse expects; n boundaries make n - 1 cells.
void WINPRINT::SetGridColumns(const LONG_ARRAY &boundaries) {
  GridBoxes = true;
  Boundaries.assign(boundaries.begin(), boundaries.end());
}

void WINPRINT::PageHeader() {
  // Counted before the early return, so pages without a header are numbered too.
  ++PageNumber;
  if (Title.isEmpty() && RightText.isEmpty()) return;
  SetFont(HeaderSize, HeaderStyle, true, HeaderFace);
  if (!Font) return;
  if (!Title.isEmpty()) {
    const int rightWidth = TextWidth(RightText);
    // The right text keeps its full width and the title gets the rest, less a gap of 20 units.
    const int width = PrintableWidth - (rightWidth > 0 ? rightWidth + 20 : 0);
    DrawTitleBox(LeftMargin, Y, width, HeaderLines * Font->Metrics.CellHeight);
  }
  if (!RightText.isEmpty()) DrawTextAt(LeftMargin + PrintableWidth, Y, RightText, u'R');
  Y += 2 * LineHeight;
}

// The title broken at words into the box; a title that needs more lines than the box holds
// ends its last line in an ellipsis.
void WINPRINT::DrawTitleBox(int left, int top, int width, int height) {
  if (Counting || width < 1 || !Font) return;
  const int cell = std::max(1, Font->Metrics.CellHeight);
  const int maxLines = std::max(1, height / cell);
  QStringList lines;
  for (LINE_SPLITTER s(Title, width, [this](QStringView t) { return TextWidth(t); }); !s.IsDone();
       s.NextLine())
    lines.append(s.GetLine());
  // Everything from the last permitted line on is joined before the list is cut: with five lines
  // and room for two, lines two to five become one string, elided into line two.
  if (lines.size() > maxLines) {
    const QString rest = lines.mid(maxLines - 1).join(u' ');
    lines.resize(maxLines);
    lines.last() = Font->Fm.elidedText(rest, Qt::ElideRight, ToDeviceX(width) - ToDeviceX(0));
  }
  for (int line = 0; line < lines.size(); ++line) DrawTextAt(left, top + line * cell, lines[line], u'L');
}

// ---- wrapped text, columns, blank lines ----

void WINPRINT::PrintWrapped(const QString &text) {
  if (!IsStarted()) return;
  // Text streamed before is printed first, on its own line.
  if (FlushText() || LineStarted) NewLine();
  LINE_SPLITTER splitter(text, PrintableWidth, [this](QStringView t) { return TextWidth(t); });
  for (; !splitter.IsDone() && IsStarted(); splitter.NextLine()) {
    // Checked for each line, so a long text runs on over several pages, each with its header.
    CheckPageBreak();
    DrawTextAt(LeftMargin, Y, splitter.GetLine(), u'L');
    Y += LineHeight;
  }
  X = LeftMargin;
  LineStarted = false;
  Alignment = u'l';
  Pending.clear();
}

namespace {
bool EndsSegment(QChar c) { return c == QChar(0) || c == u'\n' || c == u'\r'; }
}  // namespace

// Prints the texts side by side, one line of every column per pass, with the next unprinted
// character of each text kept in at. Three texts on a width of 1000 get (1000 - 40) / 3 = 320 each
// and start at 0, 340 and 680. A NUL ends its column for good, and the loop stops after a pass in
// which no column had text left.
void WINPRINT::PrintColumns(const QStringList &texts) {
  if (!IsStarted() || texts.isEmpty()) return;
  NewLine();
  const int count = int(texts.size());
  const int columnWidth = (PrintableWidth - (count - 1) * 20) / count;
  std::vector<qsizetype> at(size_t(count), 0);
  for (bool any = true; any && IsStarted();) {
    any = false;
    bool checked = false;
    int x = LeftMargin;
    for (int c = 0; c < count; ++c, x += columnWidth + 20) {
      const QString &t = texts[c];
      qsizetype p = at[size_t(c)];
      if (p >= t.size() || t[p] == QChar(0)) continue;
      qsizetype end = p;
      while (end < t.size() && !EndsSegment(t[end])) ++end;
      // The longest piece that fits, but always one character, so every line makes progress.
      qsizetype low = std::min<qsizetype>(1, end - p), high = end - p;
      // Binary search for the longest fitting length. mid rounds up because low = mid would
      // otherwise never advance once high is low + 1.
      while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (TextWidth(QStringView(t).mid(p, mid)) <= columnWidth)
          low = mid;
        else
          high = mid - 1;
      }
      qsizetype n = low;
      // A cut inside a word moves back to the last blank: if 8 characters of "alpha beta" fit, n
      // becomes 5 and "beta" starts the next line. A word with no blank before it is cut where the
      // width ends.
      if (p + n < t.size() && !EndsSegment(t[p + n]) && t[p + n] != u' ') {
        const qsizetype blank = t.lastIndexOf(u' ', p + n - 1);
        if (blank > p) n = blank - p;
      }
      // One check per pass, before the first column draws, keeps all columns of a line at the same
      // Y.
      if (!checked) {
        CheckPageBreak();
        checked = true;
      }
      DrawTextAt(x, Y, QStringView(t).mid(p, n), u'L');
      p += n;
      while (p < t.size() && (t[p] == u' ' || t[p] == u'\r' || t[p] == u'\n')) ++p;
      at[size_t(c)] = p;
      any = true;
    }
    if (any) Y += LineHeight;
  }
}

// The check comes before the move, so space at the top of a page falls below its header. Y may end
// up past the lower edge; the next check then breaks the page.
void WINPRINT::AdvanceLines(int height) {
  if (!InHeader) CheckPageBreak();
  Y += height;
}

void WINPRINT::SkipLines(int count) {
  for (int i = 0; i < count && IsStarted(); ++i) AdvanceLines(LineHeight);
}

void WINPRINT::HalfLine() {
  if (IsStarted()) AdvanceLines(LineHeight / 2);
}

// Does nothing at the top of a page, so repeated calls leave no blank pages. The header of the new
// page waits for the next CheckPageBreak.
void WINPRINT::FormFeed() {
  if (!IsStarted() || Y <= TopOfPage) return;
  DevicePageBreak();
  Y = TopOfPage;
}

// ---- pictures and framed text ----

void WINPRINT::DrawBitmap(const QImage &image, int x, int y, int width, int height, int maxSourceWidth,
                          int maxSourceHeight) {
  // The source limits crop from the top left and do not scale: an 800 pixel wide image with a
  // limit of 400 shows its left half stretched over the target. Zero or less means no limit. Y is
  // untouched, so the caller leaves the room.
  if (!IsStarted() || image.isNull() || Counting || !BeginJob()) return;
  int sw = image.width(), sh = image.height();
  if (maxSourceWidth > 0) sw = std::min(sw, maxSourceWidth);
  if (maxSourceHeight > 0) sh = std::min(sh, maxSourceHeight);
  const QRectF target(QPointF(ToDeviceX(x), ToDeviceY(y)),
                      QPointF(ToDeviceX(x + width), ToDeviceY(y + height)));
  Painter->drawImage(target, image, QRectF(0, 0, sw, sh));
}

void WINPRINT::DrawBitmapResource(const QString &name, int x, int y, int width, int height,
                                  int maxSourceWidth, int maxSourceHeight) {
  DrawBitmap(QImage(name), x, y, width, height, maxSourceWidth, maxSourceHeight);
}

// Wraps the words by hand inside rect and draws the frame last, because its lower edge follows
// from the last text line; the bottom of rect is not used. Runs of blanks count as one, and
// neither Y nor the page is changed.
void WINPRINT::DrawFramedText(const QRect &rect, int penWidth, const QString &text, const QString &caption) {
  if (!IsStarted() || !Font) return;
  const int cell = Font->Metrics.CellHeight;
  int x = rect.left() + 10, y = rect.top() + 10;
  if (!caption.isEmpty()) {
    DrawTextAt(x, y, caption, u'L');
    y += cell + 10;
  }
  x += 10;
  const int blank = TextWidth(u" ");
  for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
    const int w = TextWidth(word);
    if (x + w >= rect.right()) {
      x = rect.left() + 20;
      y += cell;
    }
    DrawTextAt(x, y, word, u'L');
    x += w + blank;
  }
  if (Counting || !BeginJob()) return;
  UseLinePen(penWidth);
  Painter->setBrush(Qt::NoBrush);
  Painter->drawRect(QRectF(QPointF(ToDeviceX(rect.left()), ToDeviceY(rect.top())),
                           QPointF(ToDeviceX(rect.right()), ToDeviceY(y + cell + 20))));
}
