/*
 * Drives a list control and its header through their public calls and through real Qt events, then
 * reads back texts, styles, selection and counters. DESCRIBED_LIST counts the calls to its
 * overrides, so a test can tell how often the list reported something, and TOOLS_DIALOG shows what
 * a list gains from sitting in its dialog. Tests that need section or row positions show the
 * widget first, as the geometry is not settled before that. Row numbers mean present places, so
 * they shift after an insertion, a deletion or a sort.
 */
#include "ui/lists/list_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include "foundation/app_services.h"
#include "list_control_test_support.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/lists/header_ctrl.h"
#include "ui/lists/list_control_model.h"

namespace {

using LIST_TEST::AddRows;
using LIST_TEST::ColumnTexts;
using LIST_TEST::LOCALE_GUARD;

// The point is in the coordinates of the header's viewport, so events made with it must go to that
// viewport and not to the header itself.
QPoint SectionCentre(const QHeaderView *header, int column) {
  return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2};
}

class DESCRIBED_LIST : public LIST_CONTROL {
 public:
  // An empty answer means there is no description, which sends the header on to the column title.
  QString GetColumnDescription(const QString &title) const override {
    return title == QStringLiteral("Due") ? QStringLiteral("Date the next calibration is due") : QString();
  }
  void OnSelectionChanged() override { ++SelectionChanges; }
  void OnPainted() override { ++Paints; }
  int SelectionChanges = 0;
  int Paints = 0;
};

TEST(ListHeader, TipsFallBackFromTipToDescriptionToTitle) {
  DESCRIBED_LIST list;
  list.InsertColumns(QStringLiteral("Tool\tDue\tDepartment"));
  // The tips are split at tabs and trimmed. Column 0 gets the text, while columns 1 and 2 get
  // empty tips and fall back: Due to its description, Department to its title.
  list.SetHeaderTips(QStringLiteral("  Serial number of the tool \t\t"));
  list.resize(400, 200);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  LIST_HEADER_CONTROL *header = list.GetHeaderCtrl();
  const QString expected[] = {QStringLiteral("Serial number of the tool"),
                              QStringLiteral("Date the next calibration is due"),
                              QStringLiteral("Department")};
  for (int column = 0; column < 3; ++column) {
    QString tip;
    ASSERT_TRUE(header->GetTipText(SectionCentre(header, column), tip));
    EXPECT_EQ(tip, expected[column]);
    // Asking for a tip also records the column as the hovered one.
    EXPECT_EQ(header->GetHoverColumn(), column);
  }
  QString none;
  // x = 390 lies to the right of the last section, so there is no column to describe.
  EXPECT_FALSE(header->GetTipText(QPoint(390, header->height() / 2), none));
  // x = 10 is within column 0, but the point is below the header, so the height counts too.
  EXPECT_EQ(header->HitTestItem(10, header->height() + 5), -1);

  // The tip shows on a help event over the header and goes when the pointer leaves the column.
  const QPoint at = SectionCentre(header, 1);
  // Sent straight to the viewport, so the test need not wait for the tooltip delay; sendEvent
  // returns after the event is handled.
  QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
  QApplication::sendEvent(header->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), expected[1]);
  QTest::mouseMove(header->viewport(), SectionCentre(header, 2));
  // Leaving column 1 clears the hovered column. It does not become 2, since no tip has been asked
  // for there yet.
  EXPECT_EQ(header->GetHoverColumn(), -1);
}

class TOOLS_DIALOG : public SIZEABLE_DIALOG_WITH_LIST_CONTROL {
 public:
  explicit TOOLS_DIALOG(LIST_CONTROL *list) : SIZEABLE_DIALOG_WITH_LIST_CONTROL(4102, nullptr, list) {
    // The dialog becomes the list's parent and deletes it, so the list must be made with new and
    // must not be deleted by the caller.
    list->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
  }
  QString GetDialogName() const override { return QStringLiteral("ToolsDue"); }
};

TEST(ListControlInDialog, GetsItsStylesAndHeaderImagesAndDoubleClickIsOk) {
  APP_SERVICES::SetApplicationRegistryKey(QStringLiteral("Software\\Vorn\\ZEP"));
  auto *list = new LIST_CONTROL;
  TOOLS_DIALOG dialog(list);
  list->InsertColumns(QStringLiteral("Tool\tDue"));
  AddRows(*list, {"T100\t01/02/2024", "T200\t03/04/2024"});
  // Both settings are spoiled on purpose before the dialog is shown, so the checks below prove
  // that they were set again and not merely left at their first values.
  list->setSelectionBehavior(QAbstractItemView::SelectItems);
  list->header()->setSectionsMovable(false);
  dialog.resize(400, 300);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  list->SetRedraw(true);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_TRUE(list->header()->sectionsMovable());
  EXPECT_EQ(list->GetHeaderCtrl()->GetOwnerList(), list);
  EXPECT_EQ(list->Model()->HeaderImageCount(), 2);
  // Column 0 carries the ascending mark although the test never sorts.
  EXPECT_EQ(list->GetHeaderImage(0), 0);
  const QVariant mark = list->Model()->headerData(0, Qt::Horizontal, Qt::DecorationRole);
  ASSERT_TRUE(mark.canConvert<QIcon>());
  // The icon size is in device pixels, so it is divided by the screen's ratio: 14 x 8 at a ratio
  // of 2 gives 7 x 4, half of the 14 x 4 bitmap that holds both marks.
  EXPECT_EQ(mark.value<QIcon>().availableSizes().value(0) / qMax(1.0, list->devicePixelRatioF()),
            QSize(7, 4));
  EXPECT_FALSE(list->LoadColumnLayout(dialog.GetRegistryKey()));

  // visualRect answers in viewport coordinates, which is why the double click goes to the
  // viewport.
  const QPoint row = list->visualRect(list->Model()->index(1, 0)).center();
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(ListControl, SortMarksAreTheTwoTrianglesOnWhite) {
  const QImage bitmap = LoadHeaderBitmap(800, 1);
  ASSERT_EQ(bitmap.size(), QSize(14, 4));
  // The bitmap holds two 7 x 4 images side by side. The left triangle points up, with its tip at
  // (3, 0) and its base on row 3; the right one points down, from its base on row 0 to its tip at
  // x = 7 + 3 = 10. The corners beside the tips are white.
  EXPECT_EQ(bitmap.pixel(3, 0), qRgb(255, 0, 255));
  EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(bitmap.pixel(0, 3), qRgb(255, 0, 255));
  EXPECT_EQ(bitmap.pixel(7, 0), qRgb(0, 0, 255));
  EXPECT_EQ(bitmap.pixel(10, 3), qRgb(0, 0, 255));
  EXPECT_EQ(bitmap.pixel(7, 3), qRgb(255, 255, 255));
  // An unknown bitmap number gives a null image.
  EXPECT_TRUE(LoadHeaderBitmap(801, 1).isNull());
}

TEST(ListControl, ColumnsKeepTitlesAlignmentsAndKindsInStep) {
  LIST_CONTROL list;
  // A \r before a title aligns the column right and \a centres it; a title without either is
  // aligned left. The character is not kept in the title, as the check of "Count" shows.
  list.InsertColumns(QStringLiteral("Name\t\rCount\t\aRatio"));
  EXPECT_EQ(list.GetColumnCount(), 3);
  EXPECT_EQ(list.GetColumnTitle(1), QStringLiteral("Count"));
  EXPECT_EQ(list.GetColumnFormat(0), LIST_CONTROL::FORMAT_LEFT);
  EXPECT_EQ(list.GetColumnFormat(1), LIST_CONTROL::FORMAT_RIGHT);
  EXPECT_EQ(list.GetColumnFormat(2), LIST_CONTROL::FORMAT_CENTRE);
  EXPECT_EQ(list.GetColumnWidth(2), 50);
  EXPECT_EQ(list.GetColumnTitle(7), QString());
  AddRows(list, {"a\t1\t0.5", "b\t2\t1.5"});
  list.SortBy(2, true);
  // Ratio moves from column 2 to 1, and its cells, its kind and the sort column must all move with
  // it. If one stayed behind, the list would sort Ratio by another column's rules.
  ASSERT_TRUE(list.DeleteColumn(1));
  EXPECT_EQ(list.GetColumnTitle(1), QStringLiteral("Ratio"));
  EXPECT_EQ(list.GetItemText(1, 1), QStringLiteral("1.5"));
  EXPECT_EQ(list.GetColumnSort(1), SORT_DECIMAL);
  EXPECT_EQ(list.GetSortColumn(), 1);
  ASSERT_TRUE(list.DeleteColumn(1));
  // With the sort column itself deleted, the sort column falls back to 0.
  EXPECT_EQ(list.GetSortColumn(), 0);
  EXPECT_FALSE(list.DeleteColumn(3));
  QString text;
  ASSERT_TRUE(list.GetRowText(0, text));
  EXPECT_EQ(text, QStringLiteral("a"));
}

TEST(ListControl, RowsAreSetInsertedReadAndFound) {
  LOCALE_GUARD locale("de_DE");
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Tool\tTorque\tCount"));
  // In this locale the point groups digits and the comma starts the decimals: "1.234" is 1234 and
  // "-1.234,5" is -1234.5. Gamma has just one cell, so its others read as empty.
  AddRows(list, {"Alpha\t\u20ac 3,5\t1.234", "beta\t-1.234,5\t-7", "Gamma"});
  // The list has three columns, so the fourth cell is dropped.
  EXPECT_EQ(list.InsertRow(1, QStringLiteral("Delta\t2\t3\textra")), 1);
  QString text;
  ASSERT_TRUE(list.GetRowText(1, text));
  EXPECT_EQ(text, QStringLiteral("Delta\t2\t3"));
  // The row stands in place 1 but was the fourth to be added, and adding numbers start at 0.
  EXPECT_EQ(list.GetAddingOrder(1), 3);
  // Replaces the whole row: Gamma, pushed to row 3 by the insertion, becomes Beta2 with an empty
  // third cell.
  EXPECT_TRUE(list.SetRow(3, QStringLiteral("Beta2\t9")));
  EXPECT_EQ(ColumnTexts(list, 2), (QStringList{"1.234", "3", "-7", ""}));
  EXPECT_FALSE(list.SetRow(9, QStringLiteral("x")));
  EXPECT_FALSE(list.GetRowText(4, text));
  // An empty text still makes a row.
  EXPECT_EQ(list.AddRow(QString()), 4);

  EXPECT_DOUBLE_EQ(list.GetCellDouble(0, 1), 3.5);
  EXPECT_DOUBLE_EQ(list.GetCellDouble(2, 1), -1234.5);
  EXPECT_EQ(list.GetCellInt(0, 2), 1234);
  EXPECT_EQ(list.GetCellInt(2, 2), -7);

  // Case is ignored. With true the whole cell must match; with false "DEL" is enough to find
  // Delta. A match replaces the earlier selection, so row 3 is no longer selected afterwards.
  EXPECT_TRUE(list.FindAndSelectItem(0, QStringLiteral("BETA2"), true));
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{3});
  EXPECT_EQ(list.GetFocusedRow(), 3);
  EXPECT_TRUE(list.FindAndSelectItem(0, QStringLiteral("DEL"), false));
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1});
  EXPECT_FALSE(list.FindAndSelectItem(0, QStringLiteral("del"), true));
  EXPECT_FALSE(list.FindAndSelectItem(1, QStringLiteral("zzz"), false));

  list.AddTotalsRow(QStringLiteral("Total\t\t99"));
  // Column 3 does not exist and counts as empty.
  EXPECT_TRUE(list.IsColumnEmpty(3, false));
  list.ResetList();
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_FALSE(list.HasTotalsRows());
  list.AddTotalsRow(QStringLiteral("T\t\t1"));
  list.AddRow(QStringLiteral("x"));
  // The totals row holds the one filled cell of column 2, so the answer depends on whether totals
  // rows are left out (true) or counted (false).
  EXPECT_TRUE(list.IsColumnEmpty(2, true));
  EXPECT_FALSE(list.IsColumnEmpty(2, false));
  // A totals row has no adding number and uses none up, so the data row after it gets 0. The
  // numbering has also started afresh with the reset.
  EXPECT_EQ(list.GetAddingOrder(0), -1);
  EXPECT_EQ(list.GetAddingOrder(1), 0);
  EXPECT_EQ(list.GetColumnCount(), 3);
}

TEST(ListControl, RowsAddedTogetherReachTheViewAsOneResetOnlyIntoAnEmptyList) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Name\tCount"));
  list.resize(400, 300);
  list.show();
  // The spies are made after the columns are in, so the counts cover the rows alone.
  QSignalSpy resets(list.Model(), &QAbstractItemModel::modelReset);
  QSignalSpy inserts(list.Model(), &QAbstractItemModel::rowsInserted);
  list.BeginAddingRows();
  // The rows can be used before the view hears of them: AddRow already answers the row number that
  // SetItemData needs. arg fills both places with the same number.
  for (int i = 0; i < 100; ++i) list.SetItemData(list.AddRow(QStringLiteral("row %1\t%1").arg(i)), 1000 + i);
  EXPECT_TRUE(list.SetItemText(5, 1, QStringLiteral("five")));
  EXPECT_TRUE(list.DeleteItem(99));
  list.EndAddingRows();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserts.count(), 0);
  ASSERT_EQ(list.GetItemCount(), 99);
  EXPECT_EQ(list.Model()->rowCount(), 99);
  EXPECT_EQ(list.GetItemText(5, 1), QStringLiteral("five"));
  EXPECT_EQ(list.GetItemData(98), 1098);
  EXPECT_EQ(list.GetAddingOrder(98), 98);
  list.SelectItem(3, true);
  list.SortBy(1, false);
  EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("row 98"));
  // Row 3 had the value 3. Going down, the values 98 to 4 come before it, without 5, whose cell
  // now reads "five": 94 rows, so it lands in row 94.
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{94});
  // A list that holds rows takes more one by one: the selection stays.
  list.BeginAddingRows();
  list.AddRow(QStringLiteral("late\t1"));
  list.EndAddingRows();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserts.count(), 1);
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{94});
}

TEST(ListControl, SelectionChangesSkipHalfChangesAndChecksCount) {
  DESCRIBED_LIST list;
  list.InsertColumns(QStringLiteral("Name"));
  AddRows(list, {"a", "b", "c"});
  list.SetCheckBoxes(true);
  list.SelectItem(0, true);
  list.SelectItem(1, true);
  EXPECT_EQ(list.SelectionChanges, 2);
  // One row of two is unselected and another stays selected. The list takes this for half of a
  // change and does not report it.
  list.UnselectItem(1);
  EXPECT_EQ(list.SelectionChanges, 2);
  // A check box clicked on an unselected row while another is selected is a half change too.
  list.Model()->setData(list.Model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_TRUE(list.GetCheck(2));
  EXPECT_EQ(list.SelectionChanges, 2);
  // Row 0 is the selected row, so checking it is reported like a selection change, which the check
  // of row 2 was not.
  list.Model()->setData(list.Model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(list.SelectionChanges, 3);
  // Nothing stays selected, so this is a full change and is reported. The focus goes too.
  list.ClearSelection();
  EXPECT_EQ(list.SelectionChanges, 4);
  EXPECT_EQ(list.GetFocusedRow(), -1);
}

TEST(ListControl, RowColoursAlternateWithReadableText) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Name\tValue"));
  AddRows(list, {"a\t1", "b\t2", "c\t3"});
  list.SortBy(1, true);
  EXPECT_EQ(list.GetSelectedColumn(), 1);
  EXPECT_TRUE(list.CellStyle(0, 1).BackgroundColour.isValid());
  EXPECT_FALSE(list.CellStyle(0, 0).BackgroundColour.isValid());

  // A dark desktop palette: light window text would vanish on light row colours.
  QPalette dark = list.palette();
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Text, Qt::white);
  list.setPalette(dark);
  // The numbers hold blue, green and red from the high byte down, so 0x00E0D0C0 is red C0, green
  // D0, blue E0. Rows take the colours in turn: row 1 the second, row 2 the first again.
  list.SetRowColours({0x00FFFFFF, 0x00E0D0C0});
  // Row colours switch the highlight of the sorted column off, and an empty set of colours below
  // brings it back without a new sort.
  EXPECT_EQ(list.GetSelectedColumn(), -1);
  EXPECT_EQ(list.CellStyle(1, 0).BackgroundColour, QColor(0xC0, 0xD0, 0xE0));
  EXPECT_EQ(list.CellStyle(2, 1).BackgroundColour, QColor(Qt::white));
  EXPECT_EQ(list.CellStyle(1, 0).TextColour, QColor(Qt::black));
  EXPECT_EQ(list.viewport()->palette().color(QPalette::Base), QColor(Qt::white));
  list.SetRowColours({});
  EXPECT_EQ(list.GetSelectedColumn(), 1);
  EXPECT_FALSE(list.CellStyle(0, 0).TextColour.isValid());
  list.DisableSortHighlight();
  list.SortBy(0, true);
  EXPECT_EQ(list.GetSelectedColumn(), -1);
}

TEST(ListControl, PaintsAreSignalledOrHandledByTheList) {
  DESCRIBED_LIST list;
  list.InsertColumns(QStringLiteral("Name"));
  list.AddRow(QStringLiteral("a"));
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  // repaint paints at once, unlike update, so the counter can be read on the next line.
  list.viewport()->repaint();
  EXPECT_GT(list.Paints, 0);
  const int before = list.Paints;
  // The spy connects to the signal. From then on the list emits Painted and leaves OnPainted
  // alone, so the counter stands still.
  QSignalSpy painted(&list, &LIST_CONTROL::Painted);
  list.viewport()->repaint();
  EXPECT_GT(painted.count(), 0);
  EXPECT_EQ(list.Paints, before);
}

}  // namespace
