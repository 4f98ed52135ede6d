// LIST_CONTROL_PRINT, and LIST_CONTROL's two ways of printing: Print (through the list printer)
// and PrintTable (the rows handed to the auto-size table printer).
#include "ui/lists/list_control_print.h"

#include <algorithm>
#include <limits>

#include "foundation/app_services.h"
#include "foundation/dates.h"
#include "foundation/wformat.h"
#include "ui/lists/list_control.h"
#include "ui/lists/list_control_model.h"
#include "ui/lists/winprint_table.h"

namespace {

// Positions and widths in this layout are tenths of a millimetre.
constexpr int FIRST_COLUMN_X = 10;       // 1 mm from the margin
constexpr int FIRST_COLUMN_X_GRID = 20;  // 2 mm inside a grid box
constexpr int COLUMN_GAP = 40;           // 4 mm between columns
constexpr int PORTRAIT_WIDTH = 1701;     // a layout narrower than 170.1 mm prints portrait

// Tab positions are 16-bit: a wide list's position of 40000 becomes 32767 instead of wrapping to a
// negative number.
int16_t ToPosition(int x) { return int16_t(std::clamp(x, 0, int(std::numeric_limits<int16_t>::max()))); }

}  // namespace

// Members are initialised in the order of their declaration, so Rows is already filled when
// RowCount reads its size. Moving RowCount above Rows in the class would break this.
LIST_CONTROL_PRINT::LIST_CONTROL_PRINT(LIST_CONTROL &list, std::vector<int> rows)
    : List(list), Rows(std::move(rows)), RowCount(int32_t(Rows.size())) {}

// PrintList closes the job itself; this call covers the paths on which it returned early or was
// not reached.
LIST_CONTROL_PRINT::~LIST_CONTROL_PRINT() { Close(); }

// The argument is a display position, not a list column number. Titles and cells both take their
// tabs from here, so they line up.
WINPRINT_TAB LIST_CONTROL_PRINT::TabFor(int column) const {
  const int16_t position = Positions[size_t(column)];
  switch (Alignments[size_t(column)]) {
    case LIST_CONTROL::FORMAT_RIGHT:
      return TabRight(position);
    case LIST_CONTROL::FORMAT_CENTRE:
      return TabCentre(position);
    default:
      return TabLeft(position);
  }
}

void LIST_CONTROL_PRINT::PrintList(const QString &title, bool grid, const QString &face) {
  if (!IsStarted()) return;
  HOURGLASS wait;
  Face = face;
  QString now;
  NowToShortDateText(now, true, true);
  SetHeader(title, now, List.GetPrintTitleSize(), STYLE_BOLD | STYLE_ITALIC, face, 1);
  SetFont(List.GetPrintTextSize(), 0, false, face);

  // From here on ColumnTitles, Positions, Alignments and Printed are indexed by display position,
  // while calls to the list need the column number Order[i].
  Order = List.GetColumnOrder();
  ColumnTitles.clear();
  for (const int column : Order)
    ColumnTitles << List.GetPrintColumnTitle(column, List.GetColumnTitle(column).left(255));
  const size_t columns = Order.size();
  // These defaults are the final values for a fixed layout, except for the positions that
  // PlaceFixedColumns sets.
  Positions.assign(columns, 0);
  Alignments.assign(columns, LIST_CONTROL::FORMAT_LEFT);
  Printed.assign(columns, true);

  if (List.PrintMetric()) {
    LONG_ARRAY boundaries;
    MeasureColumns(grid, boundaries);
    if (grid) SetGridColumns(boundaries);
    // The last boundary lies half a gap to the right of the last printed column. The list of
    // boundaries always holds at least the leading 0, so reading its last entry works even when no
    // column is printed.
    if (List.GetPrintOrientation() == 1 && boundaries.GetAt(boundaries.GetSize() - 1) < PORTRAIT_WIDTH) {
      RestartWithOrientation(0);
      SetFont(List.GetPrintTextSize(), 0, true, face);
    }
  } else {
    PlaceFixedColumns();
  }
  // The page total of the header comes from this very layout, title block included.
  TotalPages = std::max(1, CountPages([this] {
                          PrintRows();
                          List.PrintAfterRows(RowCount, *this);
                        }));
  // The same two calls as in the counting pass: output added to one pass must be added to the
  // other, or the total in the page header no longer fits.
  PrintRows();
  List.PrintAfterRows(RowCount, *this);
  Close();
}

// Sets each column's position, alignment and printed flag while x runs along as the left edge of
// the next column. A column is as wide as its widest title line or cell, each measured in its own
// size and style.
void LIST_CONTROL_PRINT::MeasureColumns(bool grid, LONG_ARRAY &boundaries) {
  int x = grid ? FIRST_COLUMN_X_GRID : FIRST_COLUMN_X;
  FirstX = x;
  boundaries.Add(0);
  const int titleSize = List.GetPrintTitleSize(), textSize = List.GetPrintTextSize();
  for (size_t i = 0; i < Order.size(); ++i) {
    const int column = Order[i];
    Alignments[i] = List.GetColumnFormat(column);
    // Unless the list wants empty columns, a column starts as not printed and the first cell with
    // text turns it on; a title alone is not enough.
    Printed[i] = List.PrintEmptyColumns();
    int width = 0;
    for (const QString &line : ColumnTitles[qsizetype(i)].split(QLatin1Char('\n')))
      width = std::max(width, TextWidth(line, titleSize, STYLE_BOLD | STYLE_ITALIC, Face));
    for (const int row : Rows) {
      const QString cell = List.GetCellText(row, column);
      if (cell.isEmpty()) continue;
      const bool totals = List.HasTotalsRows() && List.IsTotalsRow(row);
      // Totals are measured in bold because PrintRows prints them in bold, and bold text usually
      // needs more room.
      width = std::max(width, TextWidth(cell, textSize, totals ? STYLE_BOLD : 0, Face));
      Printed[i] = true;
    }
    // The position is the point its tab aligns to. With x 10 and width 200, a left column gets 10,
    // a centred one 110 and a right one 210; the next column then starts at 250, with the boundary
    // at 230.
    switch (Alignments[i]) {
      case LIST_CONTROL::FORMAT_RIGHT:
        Positions[i] = ToPosition(x + width);
        break;
      case LIST_CONTROL::FORMAT_CENTRE:
        Positions[i] = ToPosition(x + width / 2);
        break;
      default:
        Positions[i] = ToPosition(x);
        break;
    }
    // A column that is not printed takes no room, so the next one starts at the same x.
    if (Printed[i]) {
      x += COLUMN_GAP + width;
      boundaries.Add(x - COLUMN_GAP / 2);
    }
  }
}

void LIST_CONTROL_PRINT::PlaceFixedColumns() {
  const int scale = List.GetPrintOrientation() == 1 ? 29 : 21;
  // Starts at 1, so the first column stays at position 0. The list's positions count in parts of
  // the printable width: 7 with a scale of 21 lies a third of the way across.
  for (size_t i = 1; i < Order.size(); ++i)
    Positions[i] = ToPosition(List.GetPrintColumnPosition(int(i)) * GetPrintableWidth() / scale);
}

// Runs once for counting and once for printing, so it has to produce the same lines both times;
// group and header therefore start afresh on every call.
void LIST_CONTROL_PRINT::PrintRows() {
  const int textSize = List.GetPrintTextSize();
  int group = -1;
  QString header;
  for (const int row : Rows) {
    // The job can end between two rows, and nothing more may be written then.
    if (!IsStarted()) return;
    if (List.GroupHeaderBefore(row, group, header)) {
      // A group's header in bold on a line of its own, from where the first column starts.
      SetFont(textSize, STYLE_BOLD, false, Face);
      *this << TabLeft(FirstX) << header << EndLine;
      SetFont(textSize, 0, false, Face);
    }
    const bool totals = List.HasTotalsRows() && List.IsTotalsRow(row);
    // Bold is switched on for this row alone and taken back after its line, since the rows that
    // follow rely on the plain font.
    if (totals) SetFont(textSize, STYLE_BOLD, false, Face);
    for (size_t i = 0; i < Order.size(); ++i)
      if (Printed[i]) *this << TabFor(int(i)) << List.GetCellText(row, Order[i]);
    *this << EndLine;
    if (totals) SetFont(textSize, 0, false, Face);
  }
}

void LIST_CONTROL_PRINT::PageHeader() {
  WINPRINT::PageHeader();
  DrawPageText(WFormat("Page %hd of %d", PageNumber, TotalPages));
  // The titles sit at the bottom of a block as tall as the tallest printed title.
  std::vector<QStringList> lines(ColumnTitles.size());
  int blockLines = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    lines[i] = ColumnTitles[qsizetype(i)].split(QLatin1Char('\n'));
    // Titles of columns that are not printed do not make the block taller.
    if (Printed[i]) blockLines = std::max(blockLines, int(lines[i].size()));
  }
  for (int line = 0; line < blockLines; ++line) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!Printed[i]) continue;
      // Shifts shorter titles down. In a block of 3 lines a title of one line gets k = -2, -1, 0
      // and so appears on the last line only.
      const int k = line - (blockLines - int(lines[i].size()));
      if (k >= 0) *this << TabFor(int(i)) << lines[i][k];
    }
    *this << EndLine;
  }
}

// ---- LIST_CONTROL ----

void LIST_CONTROL::Print(const QString &title, int titleSize, int textSize, bool selectedOnly, bool grid,
                         const QString &face) {
  if (GetColumnCount() == 0) return;
  // PrintList receives no sizes and asks the list for them, so they are stored before the printer
  // starts.
  m_PrintTitleSize = titleSize;
  m_PrintTextSize = textSize;
  m_PrintFace = face;
  // Nothing to print starts no job (no dialog, no empty page).
  std::vector<int> rows = RowsToOutput(selectedOnly);
  if (rows.empty()) return;
  LIST_CONTROL_PRINT printer(*this, std::move(rows));
  if (!printer.OpenPrinterWithDialog(this, GetPrintJobName(), PrintMetric(), GetPrintOrientation())) return;
  printer.PrintList(title, grid, face);
}

bool LIST_CONTROL::PrintTable(const QString &title, bool selectedOnly, bool gridLines, bool printEmptyColumns,
                              int columnMode, bool inverseNegatives, const QString &face, int minimumFontSize,
                              bool visibleOnly) {
  if (GetColumnCount() == 0) return false;
  std::vector<int> columns;
  // A column of width 0 counts as hidden and is left out when visibleOnly is set.
  for (const int column : GetColumnOrder())
    if (!visibleOnly || GetColumnWidth(column) > 0) columns.push_back(column);
  STRING_ARRAY table;
  QStringList titles;
  for (const int column : columns) {
    QString text = GetColumnTitle(column);
    // Each word of a title on a title line of its own.
    text.replace(QLatin1Char(' '), QLatin1Char('\n'));
    // A leading control character marks a right-aligned or centred column; a left-aligned title
    // carries none. It is added after the spaces were replaced, so it stays in front of the first
    // word.
    if (GetColumnFormat(column) == FORMAT_RIGHT) text.prepend(QLatin1Char('\r'));
    if (GetColumnFormat(column) == FORMAT_CENTRE) text.prepend(QLatin1Char('\a'));
    titles << text;
  }
  // The first entry of the table holds the titles. The rows follow with their cells in the same
  // column order, so the tabs of all entries correspond.
  table.Add(titles.join(QLatin1Char('\t')));
  for (const int row : RowsToOutput(selectedOnly)) {
    QStringList cells;
    // Takes the stored cell text, while PrintRows asks GetCellText.
    for (const int column : columns) cells << m_Model->Cell(row, column).toString();
    table.Add(cells.join(QLatin1Char('\t')));
  }
  WINPRINT_AUTOSIZE printer;
  return printer.PrintTable(this, table, gridLines, printEmptyColumns, title, title, columnMode,
                            inverseNegatives, face, minimumFontSize, true, 1);
}
