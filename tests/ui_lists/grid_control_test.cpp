// The grid control: totals of the selected cells, the clipboard text (read by python3's csv),
// find, selection queries, modified state, cell replacement, printer widths and the tip delay.
#include "ui/lists/grid_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "list_control_test_support.h"
#include "support/test_env.h"

namespace {

// A header row and a header column, then data.
void Fill(GRIDCONTROL_HVQ &grid, const std::vector<QStringList> &rows) {
  grid.setRowCount(int(rows.size()));
  grid.setColumnCount(int(rows[0].size()));
  for (int r = 0; r < int(rows.size()); ++r)
    for (int c = 0; c < int(rows[r].size()); ++c) grid.setItem(r, c, new QTableWidgetItem(rows[r][c]));
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
}

void SelectRange(GRIDCONTROL_HVQ &grid, int row, int first, int last) {
  grid.setRangeSelected(QTableWidgetSelectionRange(row, first, row, last), true);
}

TEST(Grid, TotalsOfTheSelectedCells) {
  LIST_TEST::LOCALE_GUARD english("en_GB");
  GRIDCONTROL_HVQ grid;
  Fill(grid, {{"", "A", "B", "C"}, {"1", QStringLiteral("£1,200.50"), "-3", "abc"}, {"2", "x", "y", "z"}});
  SelectRange(grid, 1, 1, 3);
  EXPECT_EQ(grid.SelectionTotalsText(), QStringLiteral("Total: 1,197.5, Rows: 1"));
  grid.clearSelection();
  grid.setRangeSelected(QTableWidgetSelectionRange(1, 3, 2, 3), true);  // "abc" and "z"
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
  grid.setColumnWidth(2, 0);
  grid.CopyAllToClipboard(true);
  const QString text = QApplication::clipboard()->text();
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("\"\"\t\"Name\"\t\"Note\"\r\n\"1\"\t\"Say \"\"hi\"\"  \"\t\"\"\r\n")))
      << text.toStdString();
  const std::vector<QStringList> rows = ClipboardRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (QStringList{"1", "Say \"hi\"  ", ""}));
  EXPECT_EQ(rows[2], (QStringList{"2", "two", "tab\there"}));
  // The selection, without the fixed row: the fixed column comes along.
  SelectRange(grid, 2, 1, 1);
  grid.CopySelectionToClipboard(false);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\"2\"\t\"two\"\r\n"));
}

TEST(Grid, FindSelectionAndModifiedState) {
  GRIDCONTROL_HVQ grid;
  Fill(grid, {{"", "A", "B"}, {"Wrench", "x1", "x2"}, {"Driver", "Y1", "spanner"}});
  EXPECT_TRUE(grid.FindText(QStringLiteral("y1")));
  EXPECT_EQ(grid.currentRow(), 2);
  EXPECT_EQ(grid.currentColumn(), 1);
  EXPECT_TRUE(grid.FindNext() == false || grid.currentColumn() > 1);
  grid.clearSelection();
  EXPECT_TRUE(grid.FindText(QStringLiteral("WRENCH")));  // in the fixed column: its row's first cell
  EXPECT_EQ(grid.currentRow(), 1);
  EXPECT_EQ(grid.currentColumn(), 1);
  const int row = grid.currentRow(), column = grid.currentColumn();
  EXPECT_FALSE(grid.FindText(QStringLiteral("nowhere")));
  EXPECT_EQ(grid.currentRow(), row);
  EXPECT_EQ(grid.currentColumn(), column);

  grid.clearSelection();
  EXPECT_EQ(grid.GetFirstSelectedRow(), -1);
  grid.setRangeSelected(QTableWidgetSelectionRange(0, 1, 2, 2), true);
  EXPECT_EQ(grid.GetFirstSelectedRow(), 1);
  EXPECT_EQ(grid.GetSelectedRowCount(), 2);

  EXPECT_FALSE(grid.GetModified());
  grid.SetModified(true, 1, 1);
  EXPECT_TRUE(grid.GetModified());
  EXPECT_TRUE(grid.GetModified(1, 1));
  grid.SetModified(false, 1, 1);
  EXPECT_FALSE(grid.GetModified());  // no cell is modified any more: the flag clears

  grid.item(1, 2)->setData(Qt::UserRole, 42);
  EXPECT_TRUE(grid.ReplaceCell(1, 2, new QTableWidgetItem(QStringLiteral("new"))));
  EXPECT_EQ(grid.item(1, 2)->data(Qt::UserRole).toInt(), 42);
  auto *stray = new QTableWidgetItem;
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
  EXPECT_EQ(grid.GetPrintColumnWidth(1), 40);
  grid.BeginPrinting();
  const int wide = grid.GetPrintColumnWidth(1);
  EXPECT_GT(wide, grid.GetPrintColumnWidth(0));
  EXPECT_EQ(grid.GetPrintColumnWidth(5), -1);
  grid.EndPrinting();
  EXPECT_GT(grid.columnWidth(1), 40);  // sized to its contents again
  const QColor pale = GRIDCONTROL_HVQ::PaleSelectionColour(QColor(0, 120, 215));
  EXPECT_GT(pale.lightness(), QColor(0, 120, 215).lightness());
  EXPECT_EQ(GRIDCONTROL_HVQ::PaleSelectionColour(Qt::white), QColor(Qt::white));
}

TEST(Grid, TipWaitsForTheDoubleClickTimeAndThePointer) {
  GRIDCONTROL_HVQ grid;
  grid.show();
  grid.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
  GRID_TITLE_TIP *tip = grid.GetTitleTip();
  const QRect hover(100, 100, 50, 20);
  ASSERT_TRUE(tip->Show(QRect(100, 100, 10, 20), QStringLiteral("a text wider than ten pixels"), QString(),
                        hover, grid.font(), Qt::black, Qt::yellow, false));
  EXPECT_TRUE(tip->IsPending());
  EXPECT_FALSE(tip->isVisible());
  // Text that fits and no second text: no tip.
  EXPECT_FALSE(tip->Show(QRect(0, 0, 500, 20), QStringLiteral("ok"), QString(), hover, grid.font(), Qt::black,
                         Qt::yellow, false));
  tip->OnTimer(QPoint(10, 10));  // the pointer left
  EXPECT_FALSE(tip->isVisible());
  ASSERT_TRUE(tip->Show(QRect(0, 0, 500, 20), QStringLiteral("ok"), QStringLiteral("second"), hover,
                        grid.font(), Qt::black, Qt::yellow, false));
  EXPECT_EQ(tip->GetText(), "second");
  tip->OnTimer(QPoint(120, 110));
  EXPECT_TRUE(tip->isVisible());
}

}  // namespace
