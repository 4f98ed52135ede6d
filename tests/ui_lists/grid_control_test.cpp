// The grid control: totals of the selected cells, the clipboard text (read by python3's csv),
// find and its flash, selection queries, modified state, cell replacement, printer widths, the
// tip delay and its hold on the mouse (clicks and the wheel go on to the grid), and printing
// (read back by poppler's pdftotext).
#include "ui/lists/grid_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <set>

#include "list_control_test_support.h"
#include "support/test_env.h"
#include "ui/lists/grid_print.h"
#include "winprint_pdf.h"

namespace {

// A header row and a header column, then data.
void Fill(GRIDCONTROL_HVQ &grid, const std::vector<QStringList> &rows) {
  // The size comes first because a table keeps only items that lie inside it. The first row sets
  // the column count, so `rows` can't be empty and no row may be longer than the first.
  grid.setRowCount(int(rows.size()));
  grid.setColumnCount(int(rows[0].size()));
  for (int r = 0; r < int(rows.size()); ++r)
    for (int c = 0; c < int(rows[r].size()); ++c) grid.setItem(r, c, new QTableWidgetItem(rows[r][c]));
  // The fixed row and column are ordinary cells at index 0, so data starts at row 1, column 1 in
  // all the tests that use this.
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
}

void SelectRange(GRIDCONTROL_HVQ &grid, int row, int first, int last) {
  // Adds to the selection and doesn't replace it, which is why the tests clear the selection
  // between cases.
  grid.setRangeSelected(QTableWidgetSelectionRange(row, first, row, last), true);
}

TEST(Grid, TotalsOfTheSelectedCells) {
  // The pound sign, the thousands comma and the decimal point are read and written by the locale,
  // so the expected text holds only for British English.
  LIST_TEST::LOCALE_GUARD english("en_GB");
  GRIDCONTROL_HVQ grid;
  Fill(grid, {{"", "A", "B", "C"}, {"1", QStringLiteral("£1,200.50"), "-3", "abc"}, {"2", "x", "y", "z"}});
  SelectRange(grid, 1, 1, 3);
  // 1200.50 - 3 = 1197.5. The cell "abc" is no number and adds nothing, but it doesn't suppress
  // the total.
  EXPECT_EQ(grid.SelectionTotalsText(), QStringLiteral("Total: 1,197.5, Rows: 1"));
  grid.clearSelection();
  grid.setRangeSelected(QTableWidgetSelectionRange(1, 3, 2, 3), true);  // "abc" and "z"
  // Without a single number in the selection the total is left out and only the row count remains.
  EXPECT_EQ(grid.SelectionTotalsText(), QStringLiteral("Rows: 2"));
  grid.clearSelection();
  SelectRange(grid, 1, 1, 1);
  EXPECT_EQ(grid.SelectionTotalsText(), QString());  // one cell: no tip
}

std::vector<QStringList> ClipboardRows() {
  return TEST_ENV::TabRowsByPython(QApplication::clipboard()->text(), true);
}

TEST(Grid, CopyQuotesEveryCellAndSkipsHiddenColumns) {
  GRIDCONTROL_HVQ grid;
  Fill(
      grid,
      {{"", "Name", "Hidden", "Note"}, {"1", "\r\nSay \"hi\"\r\n", "h", ""}, {"2", "two", "h", "tab\there"}});
  // A width of 0 is what hides a column here; there is no separate flag to set.
  grid.setColumnWidth(2, 0);
  grid.CopyAllToClipboard(true);
  const QString text = QApplication::clipboard()->text();
  // The name cell shows the clean-up: its leading line break is dropped, the trailing carriage
  // return and line feed become two spaces, and inner quotes are doubled. Empty cells are quoted
  // too.
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("\"\"\t\"Name\"\t\"Note\"\r\n\"1\"\t\"Say \"\"hi\"\"  \"\t\"\"\r\n")))
      << text.toStdString();
  const std::vector<QStringList> rows = ClipboardRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (QStringList{"1", "Say \"hi\"  ", ""}));
  // The tab inside a cell survives because the quotes keep it from being read as a column
  // separator.
  EXPECT_EQ(rows[2], (QStringList{"2", "two", "tab\there"}));
  // The selection, without the fixed row: the fixed column comes along.
  SelectRange(grid, 2, 1, 1);
  grid.CopySelectionToClipboard(false);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\"2\"\t\"two\"\r\n"));
}

TEST(Grid, FindSelectionAndModifiedState) {
  GRIDCONTROL_HVQ grid;
  Fill(grid, {{"", "A", "B"}, {"Wrench", "x1", "x2"}, {"Driver", "Y1", "spanner"}});
  // The search ignores case: "y1" finds "Y1".
  EXPECT_TRUE(grid.FindText(QStringLiteral("y1")));
  EXPECT_EQ(grid.currentRow(), 2);
  EXPECT_EQ(grid.currentColumn(), 1);
  // Either answer is accepted, no further match or a match further right. What must not happen is
  // finding the same cell again.
  EXPECT_TRUE(grid.FindNext() == false || grid.currentColumn() > 1);
  grid.clearSelection();
  EXPECT_TRUE(grid.FindText(QStringLiteral("WRENCH")));  // in the fixed column: its row's first cell
  EXPECT_EQ(grid.currentRow(), 1);
  EXPECT_EQ(grid.currentColumn(), 1);
  // Kept to show that a failed search leaves the current cell where it was.
  const int row = grid.currentRow(), column = grid.currentColumn();
  EXPECT_FALSE(grid.FindText(QStringLiteral("nowhere")));
  EXPECT_EQ(grid.currentRow(), row);
  EXPECT_EQ(grid.currentColumn(), column);

  grid.clearSelection();
  EXPECT_EQ(grid.GetFirstSelectedRow(), -1);
  // The range takes in the fixed row 0, which doesn't count as selected: the first row is 1 and
  // the count is 2, not 3.
  grid.setRangeSelected(QTableWidgetSelectionRange(0, 1, 2, 2), true);
  EXPECT_EQ(grid.GetFirstSelectedRow(), 1);
  EXPECT_EQ(grid.GetSelectedRowCount(), 2);

  EXPECT_FALSE(grid.GetModified());
  // Marking a cell also marks the grid, so the grid's flag and the cell's flag have to be kept in
  // step.
  grid.SetModified(true, 1, 1);
  EXPECT_TRUE(grid.GetModified());
  EXPECT_TRUE(grid.GetModified(1, 1));
  grid.SetModified(false, 1, 1);
  EXPECT_FALSE(grid.GetModified());  // no cell is modified any more: the flag clears

  // The new item carries no user data, so the 42 read back below can only have been carried over
  // from the old one.
  grid.item(1, 2)->setData(Qt::UserRole, 42);
  EXPECT_TRUE(grid.ReplaceCell(1, 2, new QTableWidgetItem(QStringLiteral("new"))));
  EXPECT_EQ(grid.item(1, 2)->data(Qt::UserRole).toInt(), 42);
  auto *stray = new QTableWidgetItem;
  // Row 9, column 9 lies outside the 3 by 3 grid. The refused item stays with the caller, who has
  // to delete it.
  EXPECT_FALSE(grid.ReplaceCell(9, 9, stray));
  delete stray;
  EXPECT_EQ(grid.GetCellTextTrimmed(1, 2), "new");
  EXPECT_TRUE(grid.DeleteRow(2));
  EXPECT_EQ(grid.rowCount(), 2);
}

TEST(Grid, PrintWidthsAndPaleSelection) {
  GRIDCONTROL_HVQ grid;
  Fill(grid, {{"", "A"}, {"1", "a much longer cell text"}});
  grid.setColumnWidth(1, 40);
  // Outside printing the print width is simply the screen width.
  EXPECT_EQ(grid.GetPrintColumnWidth(1), 40);
  grid.OnBeginPrinting();
  const int wide = grid.GetPrintColumnWidth(1);
  // While printing, the widths follow the contents, so the long text gets more room than the "1"
  // in the fixed column, although its screen width was set to 40.
  EXPECT_GT(wide, grid.GetPrintColumnWidth(0));
  // A column that doesn't exist gives -1, not 0, which would be the width of a hidden column.
  EXPECT_EQ(grid.GetPrintColumnWidth(5), -1);
  grid.OnEndPrinting();
  EXPECT_GT(grid.columnWidth(1), 40);  // sized to its contents again
  const QColor pale = GRIDCONTROL_HVQ::PaleSelectionColour(QColor(0, 120, 215));
  EXPECT_GT(pale.lightness(), QColor(0, 120, 215).lightness());
  // White can't become any lighter and must come back unchanged.
  EXPECT_EQ(GRIDCONTROL_HVQ::PaleSelectionColour(Qt::white), QColor(Qt::white));
}

TEST(Grid, TipWaitsForTheDoubleClickTimeAndThePointer) {
  GRIDCONTROL_HVQ grid;
  grid.show();
  grid.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
  GRID_TITLE_TIP *tip = grid.GetTitleTip();
  const QRect hover(100, 100, 50, 20);
  // The text needs more than the 10 pixels of its cell, so the tip is accepted. A true result
  // means only that it is waiting, as the next two checks show.
  ASSERT_TRUE(tip->Show(QRect(100, 100, 10, 20), QStringLiteral("a text wider than ten pixels"), QString(),
                        hover, grid.font(), Qt::black, Qt::yellow, false));
  EXPECT_TRUE(tip->IsPending());
  EXPECT_FALSE(tip->isVisible());
  // Text that fits and no second text: no tip.
  EXPECT_FALSE(tip->Show(QRect(0, 0, 500, 20), QStringLiteral("ok"), QString(), hover, grid.font(), Qt::black,
                         Qt::yellow, false));
  // The test calls the timer handler itself with a pointer position, so it needs neither the real
  // delay nor a real mouse. The point 10, 10 is outside the hover area.
  tip->OnTimer(QPoint(10, 10));  // the pointer left
  EXPECT_FALSE(tip->isVisible());
  // The text fits into 500 pixels, but a second text is reason enough for a tip, and it is the one
  // shown.
  ASSERT_TRUE(tip->Show(QRect(0, 0, 500, 20), QStringLiteral("ok"), QStringLiteral("second"), hover,
                        grid.font(), Qt::black, Qt::yellow, false));
  EXPECT_EQ(tip->GetText(), "second");
  // Inside the hover area, which spans 100 to 149 across and 100 to 119 down, so the waiting tip
  // appears.
  tip->OnTimer(QPoint(120, 110));
  EXPECT_TRUE(tip->isVisible());
}

TEST(Grid, FindFlashOutlivesItsRowAndItsGrid) {
  // The flash pauses in the event loop: meanwhile the found cell's row goes, or the whole grid.
  for (const bool gridGoes : {false, true}) {
    SCOPED_TRACE(gridGoes ? "grid deleted" : "row removed");
    // On the heap, because in one of the passes the timer deletes the grid in the middle of a call
    // on it.
    auto *grid = new GRIDCONTROL_HVQ;
    Fill(*grid, {{"", "A"}, {"Wrench", "x"}, {"Driver", "y"}});
    grid->show();
    // Becomes null when the grid is deleted, so both the timer and the checks can ask whether it
    // still exists.
    const QPointer<GRIDCONTROL_HVQ> alive(grid);
    // Set up before the search, so it fires inside the event loop of the flash while FindText is
    // still running.
    QTimer::singleShot(100, [alive, gridGoes] {
      if (gridGoes)
        delete alive.data();
      else if (alive)
        alive->DeleteRow(1);
    });
    // The search must return true even when the grid died during the flash, so after the pause it
    // can't touch the grid without checking that it is still there.
    EXPECT_TRUE(grid->FindText(QStringLiteral("wrench")));  // in the fixed column: it flashes
    if (gridGoes) {
      EXPECT_TRUE(alive.isNull());
      continue;
    }
    ASSERT_FALSE(alive.isNull());
    ASSERT_EQ(grid->rowCount(), 2);
    // "Driver" moved up from row 2 into the place of the removed row.
    EXPECT_EQ(grid->item(1, 0)->text(), "Driver");
    // The flash must not end by resetting whatever now stands at the old row number, since that is
    // another row's cell.
    EXPECT_EQ(grid->item(1, 0)->background(), QBrush());  // the row that moved up keeps its look
    delete grid;
  }
}

TEST(Grid, ShownTipHoldsTheMouseUntilThePointerLeavesAndPassesClicksOn) {
  GRIDCONTROL_HVQ grid;
  Fill(grid, {{"", "A", "B"}, {"1", "x", "y"}, {"2", "z", "w"}});
  grid.show();
  grid.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
  GRID_TITLE_TIP *tip = grid.GetTitleTip();
  const QRect cell = grid.visualRect(grid.model()->index(2, 2));
  // The hover area is in screen coordinates, since the tip is compared with the global pointer
  // position.
  const QRect hover(grid.viewport()->mapToGlobal(cell.topLeft()), cell.size());
  const auto showTip = [&] {
    // The text area is only 2 pixels wide, so the text can't fit and the tip is due. An ASSERT in
    // a lambda leaves only the lambda, so the test itself goes on after a failure here.
    ASSERT_TRUE(tip->Show(QRect(hover.topLeft(), QSize(2, hover.height())), QStringLiteral("a long text"),
                          QString(), hover, grid.font(), Qt::black, Qt::yellow, true));
    tip->OnTimer(hover.center());
    ASSERT_TRUE(tip->isVisible());
  };
  // Sends the event straight to the tip, as the mouse grab would. The local position is worked out
  // from the global one so that the two agree, and a move reports no held button.
  const auto send = [tip](QEvent::Type type, const QPoint &global, Qt::MouseButton button) {
    QMouseEvent event(type, QPointF(tip->mapFromGlobal(global)), QPointF(global), button,
                      type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(tip, &event);
  };
  showTip();
  EXPECT_EQ(QWidget::mouseGrabber(), tip);
  // One pixel aside is still within the cell, so the tip stays.
  send(QEvent::MouseMove, hover.center() + QPoint(1, 0), Qt::NoButton);
  EXPECT_TRUE(tip->isVisible());
  send(QEvent::MouseMove, hover.bottomRight() + QPoint(30, 30), Qt::NoButton);
  EXPECT_FALSE(tip->isVisible());
  // Hiding the tip must release the grab, or the rest of the application would get no more mouse
  // input.
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  // A click on the tip is the cell's.
  showTip();
  send(QEvent::MouseButtonPress, hover.center(), Qt::LeftButton);
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  // The tip covers the cell, so the press has to be passed on to the grid for cell 2, 2 to become
  // current.
  EXPECT_EQ(grid.currentRow(), 2);
  EXPECT_EQ(grid.currentColumn(), 2);
  // And the wheel scrolls the grid.
  grid.setRowCount(200);
  // The scroll bar gets its new range only when the grid is laid out again in the event loop, so
  // the test waits for it.
  ASSERT_TRUE(QTest::qWaitFor([&grid] { return grid.verticalScrollBar()->maximum() > 0; }));
  ASSERT_EQ(grid.verticalScrollBar()->value(), 0);
  showTip();
  // An angle of -120 is one notch of the wheel towards the user, which scrolls down.
  QWheelEvent wheel(QPointF(tip->mapFromGlobal(hover.center())), QPointF(hover.center()), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(tip, &wheel);
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_GT(grid.verticalScrollBar()->value(), 0);
}

TEST(Grid, PrinterFontServesTheDefaultCellsWhilePrinting) {
  GRIDCONTROL_HVQ grid;
  QFont heading(QStringLiteral("DejaVu Serif"));
  heading.setBold(true);
  grid.SetDefaultCellFont(GRIDCONTROL_HVQ::CELL_FIXED_ROW, heading);
  // A kind of cell without a font of its own falls back to the grid's font.
  EXPECT_EQ(grid.GetDefaultCellFont(GRIDCONTROL_HVQ::CELL_NORMAL), grid.font());
  grid.OnBeginPrinting();
  // The heading font that was set for the fixed row gives way as well while printing.
  for (int kind = 0; kind < 4; ++kind)
    EXPECT_EQ(grid.GetDefaultCellFont(kind), grid.GetPrinterFont()) << kind;
  grid.OnEndPrinting();
  // The printer font only stood in front: the font set earlier is still there afterwards, and the
  // other kinds use the grid's font again.
  EXPECT_EQ(grid.GetDefaultCellFont(GRIDCONTROL_HVQ::CELL_FIXED_ROW), heading);
  EXPECT_EQ(grid.GetDefaultCellFont(GRIDCONTROL_HVQ::CELL_FIXED_CORNER), grid.font());
  EXPECT_FALSE(grid.IsPrinting());
}

// The words of a printed grid that stand for cells: row labels, column headings and cells.
std::multiset<QString> CellWords(const WINPRINT_PDF::PDF_PAGE &page) {
  // Leaves out the title and the page numbers. Any number of x is accepted, so a cell cut short is
  // still collected and then fails the comparison with the expected words.
  static const QRegularExpression cell(QStringLiteral("^(Row\\d+|Col\\d+|r\\d+c\\d+x+)$"));
  // A multiset, so that a cell printed twice on a page is noticed.
  std::multiset<QString> words;
  for (const WINPRINT_PDF::PDF_WORD &word : page.Words)
    if (cell.match(word.Text).hasMatch()) words.insert(word.Text);
  return words;
}

TEST(Grid, PrintsEveryCellOnceWithTheFixedColumnsOnEveryPage) {
  // Columns too wide for one page across and rows too many for one page down; column 5 hidden.
  constexpr int ROWS = 150, COLUMNS = 13;
  GRIDCONTROL_HVQ grid;
  // One row more than ROWS for the headings, so data rows count from 1 and their numbers match the
  // labels.
  grid.setRowCount(ROWS + 1);
  grid.setColumnCount(COLUMNS);
  for (int c = 1; c < COLUMNS; ++c) grid.setItem(0, c, new QTableWidgetItem(QStringLiteral("Col%1").arg(c)));
  for (int r = 1; r <= ROWS; ++r) {
    grid.setItem(r, 0, new QTableWidgetItem(QStringLiteral("Row%1").arg(r)));
    // Each text names its row and column and is therefore unique. The 14 letters make the columns
    // wide enough to need several pages across.
    for (int c = 1; c < COLUMNS; ++c)
      grid.setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c) + QString(14, u'x')));
  }
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  grid.setColumnWidth(5, 0);
  // Printing works on the grid itself and changes its fonts for the time being, so the screen font
  // is noted for comparison.
  const QFont screenFont = grid.GetDefaultCellFont(GRIDCONTROL_HVQ::CELL_NORMAL);

  const QString path = WINPRINT_PDF::NewPdfPath(QStringLiteral("grid"));
  const std::unique_ptr<QPrinter> pdf = WINPRINT_PDF::PdfPrinter(path);
  GRID_PRINT printer(grid);
  ASSERT_TRUE(printer.OpenPreparedPrinter(pdf.get(), QStringLiteral("Grid"), true, 0));
  printer.PrintGrid(QStringLiteral("Torque Grid"));
  const GRID_PRINT_LAYOUT &layout = grid.GetPrintLayout();
  // A band is the range of columns, first to last, that fits on one page across next to the fixed
  // column.
  const int bands = int(layout.Bands.size());
  const int perPage = printer.GetRowsPerPage();
  // Rounded up: with 60 rows to a page, for example, (150 + 59) / 60 gives 3 pages.
  const int rowPages = (ROWS + perPage - 1) / perPage;
  ASSERT_GE(bands, 2);
  ASSERT_GE(rowPages, 2);
  // The multiplier counts the additional pages for each run of rows, so a single band would give
  // 0.
  EXPECT_EQ(layout.PageMultiplier, bands - 1);
  EXPECT_EQ(grid.GetDefaultCellFont(GRIDCONTROL_HVQ::CELL_NORMAL), screenFont);  // given back
  EXPECT_FALSE(grid.IsPrinting());

  const std::vector<WINPRINT_PDF::PDF_PAGE> pages = WINPRINT_PDF::Words(path);
  ASSERT_EQ(int(pages.size()), bands * rowPages);
  EXPECT_EQ(WINPRINT_PDF::PageCount(path), bands * rowPages);
  std::multiset<QString> everything;
  for (int p = 0; p < int(pages.size()); ++p) {
    SCOPED_TRACE(p + 1);
    // Across first: every page across of a run of rows, then the next rows.
    const int rowPage = p / bands, band = p % bands;
    // With 60 rows to a page the runs would be 1 to 60, 61 to 120 and 121 to 150, the last one cut
    // off at ROWS.
    const int firstRow = rowPage * perPage + 1, lastRow = std::min(ROWS, firstRow + perPage - 1);
    std::multiset<QString> expected;
    for (int c = layout.Bands[size_t(band)].first; c <= layout.Bands[size_t(band)].second; ++c)
      if (c != 5) expected.insert(QStringLiteral("Col%1").arg(c));
    for (int r = firstRow; r <= lastRow; ++r) {
      // The label is expected on every page across, not only in the first band, because the fixed
      // column is repeated.
      expected.insert(QStringLiteral("Row%1").arg(r));
      for (int c = layout.Bands[size_t(band)].first; c <= layout.Bands[size_t(band)].second; ++c)
        if (c != 5) expected.insert(QStringLiteral("r%1c%2").arg(r).arg(c) + QString(14, u'x'));
    }
    const std::multiset<QString> found = CellWords(pages[size_t(p)]);
    EXPECT_TRUE(found == expected) << found.size() << " words, expected " << expected.size();
    // Collected over all pages, since a cell that was printed in two bands or lost between them
    // shows up only in the total.
    everything.insert(found.begin(), found.end());
    const QString lines = pages[size_t(p)].Lines().join(u'|');
    EXPECT_TRUE(lines.contains(QStringLiteral("Torque Grid")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())));
    // Cells in the printer font: six points, not the screen's size.
    const WINPRINT_PDF::PDF_WORD *word = pages[size_t(p)].Find(QStringLiteral("Row%1").arg(firstRow));
    ASSERT_NE(word, nullptr);
    // Word heights in the PDF are in points, so a six point font stays below 8.
    EXPECT_LT(word->YMax - word->YMin, 8.0);
  }
  // Every cell once in all, none of the hidden column.
  for (int r = 1; r <= ROWS; ++r)
    for (int c = 1; c < COLUMNS; ++c)
      EXPECT_EQ(everything.count(QStringLiteral("r%1c%2").arg(r).arg(c) + QString(14, u'x')),
                c == 5 ? 0u : 1u)
          << r << "," << c;
}

}  // namespace
