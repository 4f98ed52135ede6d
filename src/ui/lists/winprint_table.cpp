/*
 * Prints a tab-separated table on one job: row 0 holds the titles, the later rows the cells. Each
 * entry point checks the table, opens a printer and then runs one shared layout. The layout
 * measures the columns, shrinks, wraps or clips until they fit where the mode asks for it, may
 * turn the paper to portrait, counts the pages and prints. Column widths and positions are shared
 * state, so measuring must come before placing, and placing before printing. The page header reads
 * the same columns to set the titles above their cells. The job is still open when an entry point
 * returns true.
 */
#include "ui/lists/winprint_table.h"

#include <QPrinter>

#include "foundation/app_services.h"
#include "foundation/dates.h"
#include "foundation/field_split.h"
#include "foundation/line_splitter.h"
#include "foundation/wformat.h"
#include "ui/lists/winprint_device.h"

namespace {

// Control characters carry the formatting: a tab parts the cells, `\b` at the start of a row makes
// the row bold, and `\r` or `\a` in a title aligns its column right or centre.
constexpr QChar Tab = u'\t';
constexpr QChar Bs = u'\b';
constexpr int ColumnGap = 20;    // 2 mm between columns; the text sits 1 mm inside a grid box
constexpr int GridInset = 10;    // 1 mm before the first column when grid lines are drawn
constexpr int SmallestSize = 6;  // shrinking stops here
// 40 mm held back from the paper's side when testing whether the table also fits in portrait.
constexpr int PortraitMargin = 400;

// Line feeds stay in, because titles and cells are split on them afterwards.
QString WithoutMarks(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (c != u'\r' && c != u'\a' && c != Bs) out += c;
  return out;
}

}  // namespace

// The sign is tested before the cast, as a negative index would become a huge size_t. An index
// outside the table, or a call before any layout, answers false.
bool WINPRINT_AUTOSIZE::IsColumnShown(int column) const {
  return column >= 0 && size_t(column) < Columns.size() && Columns[size_t(column)].Shown;
}

// Runs before a printer is opened, so a table with titles but no rows returns false without
// showing a dialog or starting a job.
bool WINPRINT_AUTOSIZE::Prepare(const STRING_ARRAY &table, const QString &face, bool pageNumbers,
                                int orientation) {
  if (table.GetSize() < 2) return false;
  Face = face.isEmpty() ? QStringLiteral("Times New Roman") : face;
  PageNumbers = pageNumbers;
  PortraitRequested = orientation == 0;
  return true;
}

// True means that the job was opened and the layout was run. The table is the caller's own and is
// kept by pointer; wrapping a column replaces its rows, so the caller may find more rows in it
// afterwards.
bool WINPRINT_AUTOSIZE::PrintTable(QWidget *parent, STRING_ARRAY &table, bool gridLines,
                                   bool printEmptyColumns, const QString &title, const QString &jobTitle,
                                   int columnMode, bool inverseNegatives, const QString &face,
                                   int minimumFontSize, bool pageNumbers, int orientation) {
  if (!Prepare(table, face, pageNumbers, orientation)) return false;
  if (!OpenPrinterWithDialog(parent, jobTitle, true, orientation)) return false;
  Table = &table;
  HOURGLASS wait;
  LayOutAndPrint({gridLines, printEmptyColumns, inverseNegatives, title, columnMode, minimumFontSize});
  return true;
}

bool WINPRINT_AUTOSIZE::PrintTableOnPrinter(const QString &printerName, STRING_ARRAY &table, bool gridLines,
                                            bool printEmptyColumns, const QString &title,
                                            const QString &jobTitle, int columnMode, bool inverseNegatives,
                                            const QString &face, int minimumFontSize, bool pageNumbers,
                                            int orientation) {
  if (!Prepare(table, face, pageNumbers, orientation)) return false;
  if (!OpenNamedPrinter(printerName, jobTitle, true, orientation)) return false;
  Table = &table;
  HOURGLASS wait;
  LayOutAndPrint({gridLines, printEmptyColumns, inverseNegatives, title, columnMode, minimumFontSize});
  return true;
}

bool WINPRINT_AUTOSIZE::PrintTableOnPrepared(QPrinter *printer, STRING_ARRAY &table, bool gridLines,
                                             bool printEmptyColumns, const QString &title,
                                             const QString &jobTitle, int columnMode, bool inverseNegatives,
                                             const QString &face, int minimumFontSize, bool pageNumbers,
                                             int orientation) {
  if (!Prepare(table, face, pageNumbers, orientation)) return false;
  if (!OpenPreparedPrinter(printer, jobTitle, true, orientation)) return false;
  Table = &table;
  HOURGLASS wait;
  LayOutAndPrint({gridLines, printEmptyColumns, inverseNegatives, title, columnMode, minimumFontSize});
  return true;
}

// Cells[r - 1] belongs to table row r, since the title row is left out. Call it again whenever the
// table's rows change.
void WINPRINT_AUTOSIZE::SplitRows() {
  Cells.clear();
  Cells.reserve(size_t(Table->GetSize()));
  for (qsizetype r = 1; r < Table->GetSize(); ++r) Cells.push_back(Table->GetAt(r).split(Tab));
}

void WINPRINT_AUTOSIZE::LayOutAndPrint(const OPTIONS &options) {
  // Starts again from the body size, so shrinking done for an earlier table does not carry over.
  TableFontSize = BodyFontSize();
  QString now;
  SetHeader(options.Title, NowToShortDateText(now, true, false), HeaderFontSize(), STYLE_BOLD | STYLE_ITALIC,
            Face, 2);
  Columns.clear();
  for (const QString &title : Table->GetAt(0).split(Tab)) {
    COLUMN column;
    // A title with both marks is aligned right, because `\r` is tested first.
    column.Align = title.contains(u'\r') ? u'R' : title.contains(u'\a') ? u'C' : u'L';
    column.TitleLines = WithoutMarks(title).split(u'\n');
    Columns.push_back(column);
  }
  SplitRows();
  // An empty ReferencePx tells MeasureColumns to measure every cell afresh and take the current
  // size as its reference.
  ReferencePx.clear();
  int columnMode = options.ColumnMode;
  bool wrapped = false;
  int total = 0;
  // Each round measures and then changes one thing. In SHRINK mode with a start size of 10 and a
  // minimum of 8, it measures at 10, 9 and 8, wraps one column at 8, measures once more and stops,
  // whether or not the table fits now. With a minimum below 1 it shrinks down to 6 without
  // wrapping. A mode that is a column number leaves at once and is handled by the clipping below.
  for (;;) {
    total = MeasureColumns(options);
    if (total <= GetPrintableWidth()) break;
    if (columnMode == CLIP_WIDEST) {
      columnMode = 0;
      // The strict comparison keeps the leftmost of equally wide columns.
      for (size_t c = 1; c < Columns.size(); ++c)
        if (Columns[c].Width > Columns[size_t(columnMode)].Width) columnMode = int(c);
      break;
    }
    if (columnMode != SHRINK || TableFontSize <= SmallestSize) break;
    if (options.MinimumFontSize < 1 || options.MinimumFontSize != TableFontSize) {
      --TableFontSize;
    } else if (!wrapped) {
      WrapColumn(options);
      wrapped = true;
    } else {
      break;
    }
  }
  // Clipping; a mode naming no column of the table asks for no fitting.
  ClippedColumn = -1;
  // The whole excess is taken from one column: with a total of 2000, a printable width of 1900 and
  // a column of 700, it becomes 600. A column with nothing left is hidden instead.
  if (total > GetPrintableWidth() && columnMode >= 0 && size_t(columnMode) < Columns.size()) {
    COLUMN &column = Columns[size_t(columnMode)];
    column.Width -= total - GetPrintableWidth();
    if (column.Width <= 0)
      column.Shown = false;
    else
      ClippedColumn = columnMode;
  }
  LONG_ARRAY boundaries;
  PlaceColumns(options, boundaries);
  // The right edge of the last column. The list has at least its leading 0, so the index is valid
  // even when no column is shown.
  const int last = boundaries.GetAt(boundaries.GetSize() - 1);
  // On landscape paper the physical height is the side that becomes the width in portrait. At a
  // height of 2100 the table may reach 1700 for the paper to be turned.
  if (!PortraitRequested && GetPhysicalHeight() > PortraitMargin &&
      last <= GetPhysicalHeight() - PortraitMargin) {
    // Decided before anything is drawn: the same job turns to portrait, nothing is restarted.
    RestartWithOrientation(0);
    SetFont(TableFontSize, 0, false, Face);
  }
  if (options.GridLines) SetGridColumns(boundaries);
  // The page total has to be known before the first header is drawn, so the rows run once as a
  // measure pass and then again for real. Both runs must make the same calls, or the total in the
  // headers would be wrong.
  TotalPages = std::max(1, CountPages([&] { PrintRows(options); }));
  PrintRows(options);
}

// The advance of a cell's widest line without its marks, device pixels; -1 for an empty cell.
static double CellAdvance(const WINPRINT_FONT *font, const QString &raw) {
  if (raw.isEmpty()) return -1;
  const bool marked = raw.contains(u'\r') || raw.contains(u'\a') || raw.contains(Bs);
  const QString cell = marked ? WithoutMarks(raw) : raw;
  // A cell made up of marks alone counts as empty, so it does not cause its column to be shown.
  if (cell.isEmpty()) return -1;
  if (!cell.contains(u'\n')) return font->Fm.horizontalAdvance(cell);
  double widest = 0;
  for (const QString &line : cell.split(u'\n')) widest = std::max(widest, font->Fm.horizontalAdvance(line));
  return widest;
}

// Every cell is measured at the first size. At a smaller size the outlines scale with the font,
// so the first widths, scaled, tell which cells can be the widest; only those are measured again
// (a margin of 0.5 mm covers the rounding of the advances), and the widths stay exact.
int WINPRINT_AUTOSIZE::MeasureColumns(const OPTIONS &options) {
  SetFont(TableFontSize, 0, false, Face);
  const WINPRINT_FONT *fonts[2] = {FontFor(TableFontSize, 0, Face), FontFor(TableFontSize, STYLE_BOLD, Face)};
  const WINPRINT_FONT *titleFont = FontFor(TableFontSize, STYLE_BOLD | STYLE_ITALIC, Face);
  // A total of 0 ends the caller's fitting loop.
  if (!fonts[0] || !fonts[1] || !titleFont) return 0;
  for (COLUMN &column : Columns) {
    // Without PrintEmpty a column starts hidden, and the first cell with text shows it. The title
    // alone does not.
    column.Shown = options.PrintEmpty;
    column.TitleWidth = 0;
    for (const QString &line : column.TitleLines)
      column.TitleWidth = std::max(column.TitleWidth, TextWidth(titleFont, line));
    column.Width = column.TitleWidth;
  }
  const size_t columns = Columns.size();
  const bool scaled = !ReferencePx.empty();
  if (!scaled) {
    // One entry per row and column, at r * columns + c; -1 marks an empty or absent cell.
    ReferencePx.assign(Cells.size() * columns, -1.0f);
    ReferencePoints[0] = fonts[0]->QtFont.pointSizeF();
    ReferencePoints[1] = fonts[1]->QtFont.pointSizeF();
  }
  // Normal and bold have separate ratios, because each is a font of its own with its own point
  // size.
  const double scale[2] = {fonts[0]->QtFont.pointSizeF() / ReferencePoints[0],
                           fonts[1]->QtFont.pointSizeF() / ReferencePoints[1]};
  std::vector<double> estimate(columns, 0.0);
  // The first measuring goes straight to pass 1. Later ones use pass 0 to find each column's
  // estimated maximum, and pass 1 to measure the cells close to it.
  for (int pass = scaled ? 0 : 1; pass < 2; ++pass) {
    const double tolerance = DevicePixels(5);
    for (size_t r = 0; r < Cells.size(); ++r) {
      const QStringList &row = Cells[r];
      const int bold = !row.isEmpty() && row.front().startsWith(Bs) ? 1 : 0;
      const size_t n = std::min(columns, size_t(row.size()));
      for (size_t c = 0; c < n; ++c) {
        float &reference = ReferencePx[r * columns + c];
        if (scaled && reference < 0) continue;
        COLUMN &column = Columns[c];
        if (pass == 0) {
          column.Shown = true;
          estimate[c] = std::max(estimate[c], reference * scale[bold]);
          continue;
        }
        // With an estimate of 900 px and a tolerance of 24 px, a reference of 970 at scale 0.9
        // gives 873 and is skipped, while 980 gives 882 and is measured.
        if (scaled && reference * scale[bold] < estimate[c] - tolerance) continue;
        const double px = CellAdvance(fonts[bold], row[qsizetype(c)]);
        if (!scaled) reference = float(px);
        if (px < 0) continue;
        column.Shown = true;
        column.Width = std::max(column.Width, LogicalWidth(px));
      }
    }
  }
  // The total counts the gap after the last column too, in step with PlaceColumns.
  int total = options.GridLines ? GridInset : 0;
  for (const COLUMN &column : Columns)
    if (column.Shown) total += column.Width + ColumnGap;
  return total;
}

// Narrows one column by spreading its text over extra table rows. The candidate is the widest
// shown column among those that lie wholly within the page, counted from the left.
void WINPRINT_AUTOSIZE::WrapColumn(const OPTIONS &options) {
  const int printable = GetPrintableWidth();
  int walk = options.GridLines ? GridInset : 0;
  int widest = 0;
  size_t candidate = 0;
  for (size_t c = 0; c < Columns.size() && walk < printable; ++c) {
    const COLUMN &column = Columns[c];
    if (!column.Shown) continue;
    if (walk + column.Width + ColumnGap > printable) break;
    if (column.Width > widest) {
      widest = column.Width;
      candidate = c;
    }
    walk += column.Width + ColumnGap;
  }
  // The candidate gets what the others leave. With 1900 printable, no grid and widths of 300, 900
  // and 800, the third column overruns, so the second is chosen and gets 1900 - 60 - 1100 = 740.
  int available = printable - (options.GridLines ? GridInset : 0);
  for (size_t c = 0; c < Columns.size(); ++c) {
    if (!Columns[c].Shown) continue;
    available -= ColumnGap;
    if (c != candidate) available -= Columns[c].Width;
  }
  // Not narrower than its title, since titles are not wrapped; the table may therefore still be
  // too wide.
  available = std::max(available, Columns[candidate].TitleWidth);
  WrappedColumn = int(candidate);

  const WINPRINT_FONT *normal = FontFor(TableFontSize, 0, Face);
  const WINPRINT_FONT *bold = FontFor(TableFontSize, STYLE_BOLD, Face);
  // As many tabs as there are columns before the candidate, so a continuation line lands in the
  // right column with the others empty.
  const QString indent(qsizetype(candidate), Tab);
  STRING_ARRAY wrappedTable;
  wrappedTable.Add(Table->GetAt(0));
  for (qsizetype r = 1; r < Table->GetSize(); ++r) {
    const QString &row = Table->GetAt(r);
    const bool isBold = row.startsWith(Bs);
    // A bold row is cut at the widths of its bold letters, so its lines fit as printed.
    const WINPRINT_FONT *font = isBold ? bold : normal;
    LINE_SPLITTER splitter(GetNthToken(row, Tab, int(candidate)), available,
                           [this, font](QStringView t) { return TextWidth(font, t); });
    if (splitter.IsDone()) {
      wrappedTable.Add(row);
      continue;
    }
    wrappedTable.Add(ReplaceNthToken(row, Tab, int(candidate), splitter.GetLine()));
    // Continuation rows repeat the bold mark at their start, as boldness is decided for each row
    // separately.
    for (splitter.NextLine(); !splitter.IsDone(); splitter.NextLine())
      wrappedTable.Add((isBold ? QString(Bs) : QString()) + indent + splitter.GetLine());
  }
  *Table = wrappedTable;
  SplitRows();
  ReferencePx.clear();
}

// Boundaries are box edges, positions are text anchors. With grid lines and widths of 200 and 300
// the boundaries are 0, 220 and 540; the columns start at 10 and 230, or are anchored at 210 and
// 530 when aligned right. Hidden columns take no space and keep their old position.
void WINPRINT_AUTOSIZE::PlaceColumns(const OPTIONS &options, LONG_ARRAY &boundaries) {
  boundaries.RemoveAll();
  boundaries.Add(0);
  int x = options.GridLines ? GridInset : 0;
  for (COLUMN &column : Columns) {
    if (!column.Shown) continue;
    boundaries.Add(boundaries.GetAt(boundaries.GetSize() - 1) + column.Width + ColumnGap);
    column.Position = x;
    if (column.Align == u'R') column.Position = x + column.Width;
    if (column.Align == u'C') column.Position = x + column.Width / 2;
    x += column.Width + ColumnGap;
  }
}

static WINPRINT_TAB TabFor(QChar align, int position) {
  return align == u'R' ? TabRight(position) : align == u'C' ? TabCentre(position) : TabLeft(position);
}

void WINPRINT_AUTOSIZE::PrintRows(const OPTIONS &options) {
  const size_t titles = Columns.size();
  for (const QStringList &row : Cells) {
    // Tested at every row, so printing stops once the job is no longer running.
    if (!IsStarted()) return;
    const bool isBold = !row.isEmpty() && row.front().startsWith(Bs);
    SetFont(TableFontSize, isBold ? STYLE_BOLD : 0, false, Face);
    // Cells beyond the last title have no column and are left out.
    const size_t n = std::min(titles, size_t(row.size()));
    for (size_t c = 0; c < n; ++c) {
      const COLUMN &column = Columns[c];
      if (!column.Shown) continue;
      QStringView cell = row[qsizetype(c)];
      // The bold mark sits in the first cell and must go before the minus sign is looked for.
      if (c == 0 && isBold) cell = cell.mid(1);
      *this << TabFor(column.Align, column.Position);
      if (int(c) == ClippedColumn) *this << FieldWidth(column.Width);
      if (options.InverseNegatives && cell.startsWith(u'-')) *this << Inverse;
      *this << cell;
    }
    *this << EndLine;
  }
}

int WINPRINT_AUTOSIZE::MaxTitleLines(bool shownOnly) const {
  int lines = 1;
  for (const COLUMN &column : Columns)
    if (!shownOnly || column.Shown) lines = std::max(lines, int(column.TitleLines.size()));
  return lines;
}

// The order matters: the page number goes on the line above Y as the base header leaves it, and
// the titles then move Y on.
void WINPRINT_AUTOSIZE::PageHeader() {
  WINPRINT::PageHeader();
  if (PageNumbers)
    DrawTextAt(GetLeftMargin() + GetPrintableWidth(), Y - LineHeight,
               WFormat("Page %hd of %d", PageNumber, TotalPages), u'R');
  AfterPageNumber();
  PrintColumnTitles();
}

void WINPRINT_AUTOSIZE::PrintColumnTitles() {
  const int maxLines = MaxTitleLines(true);
  SetFont(TableFontSize, STYLE_BOLD | STYLE_ITALIC, false, Face);
  for (int line = 0; line < maxLines; ++line) {
    for (const COLUMN &column : Columns) {
      if (!column.Shown) continue;
      // Titles sit on the bottom lines of the title box.
      const int k = line - (maxLines - int(column.TitleLines.size()));
      if (k < 0) continue;
      *this << TabFor(column.Align, column.Position) << column.TitleLines[k];
    }
    // The lines of a title share one box: the first leaves out its bottom edge, the last its top
    // edge, and those between leave out both.
    if (maxLines == 1)
      SetBorders(false, false);
    else if (line == 0)
      SetBorders(false, true);
    else if (line == maxLines - 1)
      SetBorders(true, false);
    else
      SetBorders(true, true);
    *this << EndLine;
  }
}

// Lines of body text below the header and the titles. A printable height of 2700 with two header
// lines of 60 and a body line of 45 gives 57 whole lines, less one title line, so 56. Without a
// printer or a usable line height it answers 1, which also avoids a division by zero.
int WINPRINT_AUTOSIZE::LinesPerPage() {
  if (!GetDC()) return 1;
  const int header = GetFontLineHeight(GetDC(), HeaderFontSize(), STYLE_BOLD | STYLE_ITALIC, Face, true);
  const int body = GetFontLineHeight(GetDC(), TableFontSize, 0, Face, true);
  if (body < 1) return 1;
  return std::max(1, (GetPrintableHeight() - HeaderLineCount() * header) / body - MaxTitleLines(false));
}
