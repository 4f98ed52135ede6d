/*
 * Drives the plain combo box and its column variant as real widgets and checks item lookup,
 * drop-list width, column geometry, drawing colours, the edit part and the stored history. A row
 * is one item text whose cells are divided by TABs, and the cases put such rows in and read
 * indexes, positions or texts back. Expected widths are worked out from the same font the combo is
 * given, so they hold whichever font the platform picks. The history case depends on its order:
 * what one combo saves is read from the store's file, then loaded into a second combo, reordered,
 * saved and loaded again.
 */
#include "ui/controls/combo_box.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>

#include "foundation/arrays.h"
#include "foundation/reg_regkey_interface.h"
#include "ui/controls/sys_colours.h"

namespace {

// The combo and the QFontMetrics that gives the expected widths must both use this font; with two
// different fonts the sums would not agree.
QFont TestFont() {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(12);
  return font;
}

TEST(ComboBox, SelectByTextMatchesTrimmedCellsIgnoringCase) {
  COMBOBOX combo;
  combo.AddStrings(STRING_ARRAY{"A\t b ", "c\tB", "Whole row", "x"});
  combo.setCurrentIndex(3);
  struct {
    const char *text;
    int column;
    int expected;
  } cases[] = {
      {"B", 1, 0},                          // the cell " b " is trimmed, case ignored
      {"c", 0, 1},   {"WHOLE ROW", -1, 2},  // whole text
      {"c", -1, -1},                        // the whole text of row 1 is "c\tB"
      {" b", 1, -1},                        // the text itself is not trimmed
      {"B", 5, -1},                         // no such cell
  };
  for (const auto &c : cases) {
    // Row 3 is no case's answer, so finding 3 selected afterwards proves that a failed search left
    // the selection alone.
    combo.setCurrentIndex(3);
    EXPECT_EQ(combo.SelectByText(c.text, c.column), c.expected) << c.text << " " << c.column;
    EXPECT_EQ(combo.currentIndex(), c.expected < 0 ? 3 : c.expected) << c.text;
  }
  // The search starts after the given index, ignores case and accepts a beginning of the text.
  // From 0, "w" reaches "Whole row" at 2; from 2, "A" passes row 3 and comes round to row 0.
  EXPECT_EQ(combo.SelectString(0, "w"), 2);
  EXPECT_EQ(combo.SelectString(2, "A"), 0);  // wraps round
  // A miss returns CB_ERR and keeps the selection, which is still the 0 set by the search before
  // it.
  EXPECT_EQ(combo.SelectString(-1, "zz"), COMBOBOX::CB_ERR);
  EXPECT_EQ(combo.currentIndex(), 0);
  // The exact search also ignores case but needs the whole text, so "X" finds "x" while "Whole"
  // does not find "Whole row".
  EXPECT_EQ(combo.FindStringExact(-1, "X"), 3);
  EXPECT_EQ(combo.FindStringExact(-1, "Whole"), COMBOBOX::CB_ERR);
  // Success is reported as 0, not as true; index 9 lies past the four rows and gives CB_ERR.
  EXPECT_EQ(combo.SetItemData(1, 42), 0);
  EXPECT_EQ(combo.GetItemData(1), 42u);
  EXPECT_EQ(combo.SetItemData(9, 1), COMBOBOX::CB_ERR);
}

TEST(ComboBox, DroppedWidthFitsTheWidestItem) {
  COMBOBOX combo;
  combo.setFont(TestFont());
  const QFontMetrics fm(TestFont());
  // The preset width shows whether a fit left the value alone or wrote a new one.
  SetComboDroppedWidth(&combo, 77);
  combo.FitDroppedWidth();  // no items: unchanged
  EXPECT_EQ(combo.GetDroppedWidth(), 77);
  combo.addItem(QString());
  combo.FitDroppedWidth();  // only an empty item: unchanged
  EXPECT_EQ(combo.GetDroppedWidth(), 77);
  combo.addItem("abc");
  combo.addItem("abcdefgh");
  combo.FitDroppedWidth();
  EXPECT_EQ(combo.GetDroppedWidth(), fm.horizontalAdvance("abcdefgh") + ComboDropAllowance(&combo));
}

TEST(ComboBoxWithColumns, AutoSizeColumnsFollowsTheCellWidths) {
  COMBOBOX_WITH_COLUMNS combo;
  combo.setFont(TestFont());
  const QFontMetrics fm(TestFont());
  combo.SetColumns(2, 100, 'L', 100, 'R');
  ASSERT_EQ(combo.GetColumns().size(), 2);
  // Columns start at 3, so the second one begins at 3 + 100 = 103.
  EXPECT_EQ(combo.GetColumns()[1].Position, 103);
  EXPECT_EQ(combo.GetItemHeight(), fm.height());
  combo.addItem(" ab \tabcdefghijklmnop");
  combo.AutoSizeColumns();
  // The spaces around " ab " are trimmed before measuring, and each cell gets 12 pixels on top of
  // its text.
  const int w0 = fm.horizontalAdvance("ab") + 12;
  const int w1 = fm.horizontalAdvance("abcdefghijklmnop") + 12;
  EXPECT_EQ(combo.GetColumns()[0].Position, 3);
  EXPECT_EQ(combo.GetColumns()[1].Position, 3 + w0);
  // Resizing changes the positions but keeps the alignment given to SetColumns.
  EXPECT_EQ(combo.GetColumns()[1].Alignment, 'R');
  EXPECT_EQ(combo.GetDroppedWidth(), 3 + w0 + w1 + ComboDropAllowance(&combo));

  // A row with more cells than columns adds left-aligned columns; an empty cell counts 12.
  combo.addItem("a\tb\t\t");
  combo.AutoSizeColumns();
  ASSERT_EQ(combo.GetColumns().size(), 4);
  EXPECT_EQ(combo.GetColumns()[2].Alignment, 'L');
  // The new row's "a" and "b" are narrower than the cells above them, so w0 and w1 still hold; the
  // empty third cell adds 12 before the fourth column starts.
  EXPECT_EQ(combo.GetColumns()[3].Position, 3 + w0 + w1 + 12);

  // The drop width with columns: the last column's position plus the rest of the row.
  combo.clear();
  // The four columns made by the step above outlive clear(), so this row has a cell for each of
  // them and "xyz" is the one measured as the rest of the row.
  combo.addItem("a\tb\tc\txyz");
  combo.addItem("only\ttwo");  // fewer TABs than columns - 1: counts nothing
  combo.AutoSizeDropWidth();
  EXPECT_EQ(combo.GetDroppedWidth(),
            combo.GetColumns()[3].Position + fm.horizontalAdvance("xyz") + 3 + ComboDropAllowance(&combo));
}

TEST(ComboBoxWithColumns, CellsAndColoursAsDrawn) {
  COMBOBOX_WITH_COLUMNS combo;
  combo.SetColumns(1, 50, 'R');
  const QRect item(0, 0, 200, 16);
  auto cells = combo.LayoutCells(item, 3, 0);
  ASSERT_EQ(cells.size(), 1);  // cells beyond the last column are not drawn
  // The last column takes the rest of the item, not its own width of 50: the text starts at 3 + 2
  // = 5 and ends 2 before the right edge, 198 - 5 = 193.
  EXPECT_EQ(cells[0].TextRect, QRect(5, 0, 193, 16));
  EXPECT_FALSE(cells[0].Separator);

  combo.SetColumns(3, 100, 'L', 100, 'C', 100, 'L');
  cells = combo.LayoutCells(item, 2, 0);  // fewer cells: no third column, no third separator
  ASSERT_EQ(cells.size(), 2);
  EXPECT_TRUE(cells[1].Separator);
  EXPECT_EQ(cells[1].SeparatorX, 103);
  // Column 1 is not the last, so its own end counts: it runs from 103 to 203, the text starts 4
  // after the separator and stops 2 before the end, 201 - 107 = 94.
  EXPECT_EQ(cells[1].TextRect, QRect(107, 0, 94, 16));
  cells = combo.LayoutCells(item, 3, 150);  // scrolled: the first column is out of sight
  // Scrolling by 150 moves the first column's span of 3 to 103 wholly left of the item. The result
  // then starts with column 1, so a cell's place in the list is not its column number.
  ASSERT_EQ(cells.size(), 2);
  EXPECT_EQ(cells[0].Column, 1);

  // A selected row is highlighted, with the dotted frame, only when the combo has the focus;
  // without it the row gets the inactive background and normal text.
  struct {
    bool enabled, selected, focused;
    int background, text;
    bool dotted;
  } colours[] = {
      {true, true, false, COLOR_INACTIVEBORDER, COLOR_WINDOWTEXT, false},
      {true, true, true, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, true},
      {true, false, true, COLOR_WINDOW, COLOR_WINDOWTEXT, false},
      {false, false, false, COLOR_BTNFACE, COLOR_WINDOWTEXT, false},
  };
  for (const auto &c : colours) {
    const auto got = COMBOBOX_WITH_COLUMNS::ItemColours(c.enabled, c.selected, c.focused);
    EXPECT_EQ(got.Background, c.background);
    EXPECT_EQ(got.Text, c.text);
    EXPECT_EQ(got.DottedFrame, c.dotted);
  }
}

TEST(ComboBoxWithColumns, EditPartShowsTheFirstCell) {
  COMBOBOX_WITH_COLUMNS combo;
  combo.SetEditable(true);
  combo.SetColumns(2, 100, 'L', 100, 'L');
  ASSERT_NE(combo.GetEdit(), nullptr);
  EXPECT_EQ(combo.lineEdit(), combo.GetEdit());
  combo.addItem("A\tB");
  combo.addItem("C\tD");
  combo.setCurrentIndex(1);
  // The edit shows the text before the first TAB, while the item itself keeps the whole row, as
  // the copy below shows.
  EXPECT_EQ(combo.lineEdit()->text(), "C");
  combo.setCurrentIndex(0);
  EXPECT_EQ(combo.currentText(), "A");

  COMBOBOX_WITH_COLUMNS copy;
  // The copy has no items yet, so this call has nothing to mark; the two items counted below come
  // from CopyFrom.
  copy.SetItemData(0, 1);
  combo.SetItemData(1, 7);
  copy.CopyFrom(combo);
  EXPECT_EQ(copy.count(), 2);
  EXPECT_EQ(copy.itemText(1), "C\tD");
  EXPECT_EQ(copy.GetItemData(1), 7u);
  EXPECT_EQ(copy.GetColumns().size(), 2);
  EXPECT_EQ(copy.GetItemHeight(), combo.GetItemHeight());
}

TEST(ComboBox, HistoryIsStoredInTheSettingsAndLoadsBackInOrder) {
  const QString key = QStringLiteral("Software\\Zentu\\ZEP\\History Test");
  COMBOBOX combo;
  combo.SetEditable(true);
  // SaveHistory puts the edit text first and then the items, leaving out empty texts and repeats.
  // Here P, P, "", Q becomes P, Q, numbered 1 and 2 without a gap.
  combo.AddStrings(STRING_ARRAY{"P", "", "Q"});
  combo.setEditText("P");
  combo.SaveHistory("P", key);

  // Read the store's file itself, not through the settings classes.
  QFile file(REG_REGKEY_INTERFACE::Instance().StoreFile(HKEY_CURRENT_USER));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  const qsizetype section = text.indexOf("[" + key + "]");
  ASSERT_GE(section, 0) << qPrintable(text);
  // The text now begins with this key's '[', so the part between the first and second '[' is this
  // section alone, and another key's values cannot satisfy the checks.
  const QString values = text.mid(section).section('[', 1, 1);
  EXPECT_TRUE(values.contains("\nP 1=sz:P\n")) << qPrintable(values);
  EXPECT_TRUE(values.contains("\nP 2=sz:Q\n")) << qPrintable(values);
  EXPECT_FALSE(values.contains("P 3")) << qPrintable(values);

  COMBOBOX loaded;
  loaded.LoadHistory("P", key);
  ASSERT_EQ(loaded.count(), 2);
  EXPECT_EQ(loaded.itemText(0), "P");
  EXPECT_EQ(loaded.itemText(1), "Q");
  EXPECT_EQ(loaded.currentIndex(), 0);

  // The last saved text comes first; nothing is written for an empty edit text.
  loaded.SetEditable(true);
  loaded.setEditText("Q");
  // Saving with "Q" in the edit turns the loaded P, Q into Q, P: the text moves to the front and
  // is not stored twice.
  loaded.SaveHistory("P", key);
  COMBOBOX again;
  again.LoadHistory("P", key);
  ASSERT_EQ(again.count(), 2);
  EXPECT_EQ(again.itemText(0), "Q");
  EXPECT_EQ(again.itemText(1), "P");
  COMBOBOX none;
  none.LoadHistory("P", QStringLiteral("Software\\Nothing Here"));
  EXPECT_EQ(none.count(), 0);
}

}  // namespace
