// Printing a grid: GRIDCONTROL_HVQ's begin and end of printing with the page layout, and
// GRID_PRINT, the printing engine that puts the pages on paper.
#include "ui/lists/grid_print.h"

#include <QFontMetrics>
#include <QPrinter>
#include <QTableWidgetItem>
#include <algorithm>

#include "foundation/app_services.h"
#include "foundation/dates.h"
#include "foundation/wformat.h"
#include "ui/lists/grid_control.h"

namespace {

// The average character width is that of this text, as the grid always measured it.
const QString ALPHABET = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
constexpr int MARGIN_CHARS = 2;  // left and right of the columns, in average characters
constexpr int TITLE_STEP = 4;    // the page title is this many points above the printer font

// A cell as it goes on paper: one line.
QString PrintText(const GRIDCONTROL_HVQ &grid, int row, int column) {
  // PrintRow gives each grid row one printed line and RowsPerPage counts on that, so line breaks
  // inside a cell become spaces; a CR LF pair leaves two.
  QString text = grid.GetCellTextForCopy(row, column);
  text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

bool IsColumnShown(const GRIDCONTROL_HVQ &grid, int column) {
  return grid.columnWidth(column) > 0 && !grid.isColumnHidden(column);
}

}  // namespace

void WinprintFontOf(const QFont &font, int &size, int &style, QString &face) {
  // A font set in pixels reports a point size of -1; its pixel size is then converted at 96 pixels
  // per inch, so 16 pixels give 12 points. The result is at least 1.
  size = font.pointSize() > 0 ? font.pointSize() : std::max(1, qRound(font.pixelSize() * 72.0 / 96.0));
  style = (font.bold() ? WINPRINT::STYLE_BOLD : 0) | (font.italic() ? WINPRINT::STYLE_ITALIC : 0);
  face = font.family();
}

// ---- GRIDCONTROL_HVQ ----

int GRIDCONTROL_HVQ::GetPrintColumnWidth(int column) {
  if (!m_Printing) return columnWidth(column);
  if (column < 0 || column >= columnCount()) return -1;
  if (!IsColumnShown(*this, column)) return 0;
  // Measuring goes through every shown row, so the result is kept until printing next begins or
  // ends; a cell changed in between does not alter it.
  const auto found = m_PrintWidths.find(column);
  if (found != m_PrintWidths.end()) return found->second;
  int widest = 0;
  for (int row = 0; row < rowCount(); ++row) {
    if (isRowHidden(row)) continue;
    const QString text = PrintText(*this, row, column);
    if (text.isEmpty()) continue;
    const QFont font = GetDefaultCellFont(GetDefaultCellKind(row, column));
    // Engine units and pixels never mix in m_PrintWidths, because OnBeginPrinting empties it
    // whenever it sets the job.
    if (m_PrintJob) {
      int size = 0, style = 0;
      QString face;
      WinprintFontOf(font, size, style, face);
      widest = std::max(widest, m_PrintJob->TextWidth(text, size, style, face));
    } else {
      widest = std::max(widest, QFontMetrics(font).boundingRect(QRect(), 0, text).width());
    }
  }
  m_PrintWidths[column] = widest;
  return widest;
}

void GRIDCONTROL_HVQ::OnBeginPrinting(WINPRINT *printer) {
  // A second call before OnEndPrinting must not save again: m_KeptFonts would then take the
  // printer font and the default cells' own fonts would be lost.
  if (!m_Printing) {
    // The default cells draw in the printer font until printing ends.
    m_KeptFonts = m_DefaultFonts;
    m_DefaultFonts.fill(m_PrinterFont);
  }
  // The flag and the job are set before LayOutPages, which calls GetPrintColumnWidth; without the
  // flag that would return screen widths, and without the job pixels.
  m_Printing = true;
  m_PrintJob = printer && printer->IsStarted() ? printer : nullptr;
  m_PrintWidths.clear();
  m_PrintLayout = GRID_PRINT_LAYOUT();
  if (m_PrintJob) LayOutPages(*m_PrintJob);
}

void GRIDCONTROL_HVQ::OnEndPrinting() {
  // Without a begin before it m_KeptFonts is empty, and copying it back would wipe the default
  // fonts. The page layout is left as it was until the next begin.
  if (m_Printing) {
    m_DefaultFonts = m_KeptFonts;
    m_KeptFonts.fill(std::nullopt);
  }
  m_Printing = false;
  m_PrintJob = nullptr;
  m_PrintWidths.clear();
  for (int column = 0; column < columnCount(); ++column)
    if (columnWidth(column) > 0) resizeColumnToContents(column);
  viewport()->update();
}

void GRIDCONTROL_HVQ::LayOutPages(WINPRINT &printer) {
  GRID_PRINT_LAYOUT &layout = m_PrintLayout;
  int size = 0, style = 0;
  QString face;
  WinprintFontOf(m_PrinterFont, size, style, face);
  const int alphabet = printer.TextWidth(ALPHABET, size, style, face);
  // The alphabet text has 52 letters, so this is its width divided by 52 and rounded: 1020 / 26
  // gives 39, and (39 + 1) / 2 gives 20.
  layout.CharWidth = std::max(1, (alphabet / 26 + 1) / 2);
  layout.Margin = MARGIN_CHARS * layout.CharWidth;
  // Every shown column gets one character width on top of its widest text, which PrintRow spends
  // as padding, half on each side. An empty shown column is therefore still wider than 0, the mark
  // of a column left out.
  layout.Widths.assign(size_t(columnCount()), 0);
  for (int column = 0; column < columnCount(); ++column)
    if (IsColumnShown(*this, column))
      layout.Widths[size_t(column)] = GetPrintColumnWidth(column) + layout.CharWidth;
  for (int column = 0; column < std::min(m_FixedColumns, columnCount()); ++column)
    layout.FixedWidth += layout.Widths[size_t(column)];
  layout.PageWidth =
      std::max(layout.CharWidth, printer.GetPrintableWidth() - layout.FixedWidth - 2 * layout.Margin);
  // A new page across starts where the next column would overflow the page width.
  int first = -1, last = -1, used = 0;
  // With a page width of 1000 and columns of 400, 500 and 300, the first two use 900 and the third
  // would make 1200, so it opens a second band. The test on first keeps a column wider than the
  // page from closing an empty band: it gets a band of its own and UseBand cuts it to the page
  // width.
  for (int column = m_FixedColumns; column < columnCount(); ++column) {
    const int width = layout.Widths[size_t(column)];
    if (width == 0) continue;
    if (first >= 0 && used + width > layout.PageWidth) {
      layout.Bands.emplace_back(first, last);
      ++layout.PageMultiplier;
      first = -1;
      used = 0;
    }
    if (first < 0) first = column;
    last = column;
    used += width;
  }
  // Without other columns the fixed ones still make one page across.
  layout.Bands.emplace_back(first, last);
}

void GRIDCONTROL_HVQ::Print(const QString &title) {
  // The literal title serves only the dialog call; PrintGrid still receives the empty heading when
  // the window has no title either.
  const QString heading = title.isEmpty() ? window()->windowTitle() : title;
  GRID_PRINT printer(*this);
  if (!printer.OpenPrinterWithDialog(this, heading.isEmpty() ? QStringLiteral("Grid Print") : heading, true, 2))
    return;
  printer.PrintGrid(heading);
}

// ---- GRID_PRINT ----

GRID_PRINT::GRID_PRINT(GRIDCONTROL_HVQ &grid) : Grid(grid) {}

GRID_PRINT::~GRID_PRINT() { Close(); }

void GRID_PRINT::PrintGrid(const QString &title) {
  if (!IsStarted()) return;
  HOURGLASS wait;
  // The job must be open by now, since the grid lays out its bands only for a started job, and
  // PrintPages takes its pages across from them.
  Grid.OnBeginPrinting(this);
  WinprintFontOf(Grid.GetPrinterFont(), Size, Style, Face);
  QString now;
  NowToShortDateText(now, true, true);
  SetHeader(title, now, Size + TITLE_STEP, STYLE_BOLD, Face, 1);
  SetFont(Size, Style, true, Face);
  int fixedRows = 0;
  for (int row = 0; row < std::min(Grid.GetFixedRowCount(), Grid.rowCount()); ++row)
    if (!Grid.isRowHidden(row)) ++fixedRows;
  const int header = 2 * GetFontLineHeight(GetDC(), Size + TITLE_STEP, STYLE_BOLD, Face, IsMetric());
  // With a printable height of 2700, a title line of 45 (header 90), one fixed row and lines of
  // 30, (2700 - 90 - 30) / 30 gives 86 rows. The minimum of 1 matters: PrintPages steps by this
  // number and would never advance with 0.
  RowsPerPage = std::max(1, (GetPrintableHeight() - header - fixedRows * LineHeight) / std::max(1, LineHeight));
  // PageHeader prints the total on each page, so it has to be known before the first real page.
  // PrintPages is run for the count and again for the paper, and must therefore lay out the same
  // pages each time.
  TotalPages = std::max(1, CountPages([this] { PrintPages(); }));
  PrintPages();
  // This also clears the grid's pointer to this job, which would otherwise outlive the local
  // object.
  Grid.OnEndPrinting();
  Close();
}

void GRID_PRINT::PrintPages() {
  std::vector<int> rows;
  for (int row = Grid.GetFixedRowCount(); row < Grid.rowCount(); ++row)
    if (!Grid.isRowHidden(row)) rows.push_back(row);
  const size_t bands = Grid.GetPrintLayout().Bands.size();
  const size_t perPage = size_t(RowsPerPage);
  // While set, this flag holds back the form feed before the first page and lets the loop run once
  // for a grid without rows. With 100 rows, 86 per page and two bands, the order is rows 0-85 on
  // both bands, then rows 86-99 on both.
  bool first = true;
  // Across first: a page of rows on every page across, then the next rows.
  for (size_t start = 0; first || start < rows.size(); start += perPage) {
    for (size_t band = 0; band < bands && IsStarted(); ++band) {
      if (!first) FormFeed();
      first = false;
      // The band has to be chosen before the page header is printed, because the header prints the
      // fixed rows through PrintRow, which reads Columns, Lefts and Widths.
      UseBand(band);
      // The page header comes with the first line of a page, also when no row follows.
      CheckPageBreak();
      for (size_t k = start; k < std::min(rows.size(), start + perPage); ++k) PrintRow(rows[k]);
    }
    if (rows.empty()) break;
  }
}

void GRID_PRINT::UseBand(size_t band) {
  const GRID_PRINT_LAYOUT &layout = Grid.GetPrintLayout();
  Columns.clear();
  Lefts.clear();
  Widths.clear();
  // The boundaries hold one entry more than there are columns: a margin of 40 and widths of 220
  // and 300 give lefts 40 and 260, and boundaries 40, 260 and 560.
  int x = layout.Margin;
  LONG_ARRAY boundaries;
  boundaries.Add(x);
  const auto add = [&](int column, int width) {
    Columns.push_back(column);
    Lefts.push_back(x);
    Widths.push_back(width);
    x += width;
    boundaries.Add(x);
  };
  for (int column = 0; column < std::min(Grid.GetFixedColumnCount(), int(layout.Widths.size())); ++column)
    if (layout.Widths[size_t(column)] > 0) add(column, layout.Widths[size_t(column)]);
  // A first column of -1 marks the band of a grid with no other shown columns. A hidden column can
  // lie between the ends of a band, so its width of 0 is tested again.
  if (band < layout.Bands.size() && layout.Bands[band].first >= 0)
    for (int column = layout.Bands[band].first; column <= layout.Bands[band].second; ++column)
      if (layout.Widths[size_t(column)] > 0) add(column, std::min(layout.Widths[size_t(column)], layout.PageWidth));
  if (!Columns.empty()) SetGridColumns(boundaries);
}

void GRID_PRINT::PrintRow(int row) {
  const int pad = std::max(1, Grid.GetPrintLayout().CharWidth / 2);
  for (size_t i = 0; i < Columns.size(); ++i) {
    const QString text = PrintText(Grid, row, Columns[i]);
    // An empty cell can be skipped because each text is placed by an absolute position, not after
    // its neighbour. The line is ended even when all cells are empty, so the row keeps its place.
    if (text.isEmpty()) continue;
    const QTableWidgetItem *cell = Grid.item(row, Columns[i]);
    const int alignment = cell ? cell->textAlignment() : 0;
    // For a left edge of 260, a width of 300 and padding of 10, text starts at 270, is centred on
    // 410 or ends at 550, in a field 280 wide.
    const int left = Lefts[i], width = Widths[i];
    if (alignment & Qt::AlignRight)
      *this << TabRight(left + width - pad);
    else if (alignment & Qt::AlignHCenter)
      *this << TabCentre(left + width / 2);
    else
      *this << TabLeft(left + pad);
    *this << FieldWidth(std::max(1, width - 2 * pad)) << text;
  }
  *this << EndLine;
}

void GRID_PRINT::PageHeader() {
  WINPRINT::PageHeader();
  DrawPageText(WFormat("Page %d of %d", PageNumber, TotalPages));
  // The fixed rows are printed in the printer font and with the columns of the current band, so
  // they stand over the cells they head.
  SetFont(Size, Style, false, Face);
  for (int row = 0; row < std::min(Grid.GetFixedRowCount(), Grid.rowCount()); ++row)
    if (!Grid.isRowHidden(row)) PrintRow(row);
}
