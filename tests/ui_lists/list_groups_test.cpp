// Groups of a list: rows in group order under their headers, sorting inside the groups, the
// paging keys of the group view, and copies that carry the headers (read back by python3's csv).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "list_control_test_support.h"
#include "support/test_env.h"
#include "ui/lists/list_control.h"

namespace {

using LIST_TEST::ColumnTexts;

enum : int { WRENCHES = 10, DRIVERS = 20, SPANNERS = 30 };

// Three groups, their rows added in turns, and a totals row.
void FillGroups(LIST_CONTROL &list) {
  list.InsertColumns(QStringLiteral("Serial\t\rTorque"));
  EXPECT_TRUE(list.InsertGroup(QStringLiteral("Wrenches"), WRENCHES));
  EXPECT_TRUE(list.InsertGroup(QStringLiteral("Drivers"), DRIVERS));
  EXPECT_TRUE(list.InsertGroup(QStringLiteral("Spanners"), SPANNERS));
  const std::pair<const char *, int> rows[] = {{"W-3\t30", WRENCHES}, {"D-1\t15", DRIVERS},  {"S-2\t5", SPANNERS},
                                               {"W-1\t10", WRENCHES}, {"D-2\t25", DRIVERS},  {"S-1\t8", SPANNERS},
                                               {"W-2\t20", WRENCHES}};
  for (const auto &[text, group] : rows) list.AddRow(QString::fromLatin1(text), false, group);
  list.AddTotalsRow(QStringLiteral("Total\t113"));
}

TEST(ListGroups, RowsStandUnderTheirGroupsAndSortInsideThem) {
  LIST_CONTROL list;
  FillGroups(list);
  // Before the group view is on, the rows stay as they were added.
  EXPECT_EQ(ColumnTexts(list, 0), (QStringList{"W-3", "D-1", "S-2", "W-1", "D-2", "S-1", "W-2", "Total"}));
  EXPECT_FALSE(list.IsGroupStart(0));
  ASSERT_TRUE(list.EnableGroupView(true));
  EXPECT_EQ(ColumnTexts(list, 0), (QStringList{"W-3", "W-1", "W-2", "D-1", "D-2", "S-2", "S-1", "Total"}));
  QStringList headers;
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (list.IsGroupStart(row)) headers << QString::number(row) + QLatin1Char(':') + list.GetGroupHeader(row);
  // The totals row, in no group, stands apart under a band without a header.
  EXPECT_EQ(headers, (QStringList{"0:Wrenches", "3:Drivers", "5:Spanners", "7:"}));

  list.SortBy(1, true);
  EXPECT_EQ(ColumnTexts(list, 0), (QStringList{"W-1", "W-2", "W-3", "D-1", "D-2", "S-2", "S-1", "Total"}));
  list.SortBy(1, false);
  EXPECT_EQ(ColumnTexts(list, 0), (QStringList{"W-3", "W-2", "W-1", "D-2", "D-1", "S-1", "S-2", "Total"}));
  // A row added now goes to the end of its group.
  EXPECT_EQ(list.AddRow(QStringLiteral("D-3\t1"), false, DRIVERS), 5);
  EXPECT_EQ(list.GetRowGroup(5), DRIVERS);
  // The header band sits above the cells of a group's first row only.
  list.resize(300, 300);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  const QModelIndex first = list.model()->index(0, 0), second = list.model()->index(1, 0);
  EXPECT_EQ(list.visualRect(first).height(), list.visualRect(second).height() + list.GroupBandHeight());
  EXPECT_EQ(list.CellRect(first).height(), list.visualRect(second).height());

  // Without the group view the list sorts as one.
  ASSERT_TRUE(list.EnableGroupView(false));
  list.SortBy(1, true);
  EXPECT_EQ(ColumnTexts(list, 0),
            (QStringList{"D-3", "S-2", "S-1", "W-1", "D-1", "W-2", "D-2", "W-3", "Total"}));
  EXPECT_FALSE(list.IsGroupStart(0));
  EXPECT_TRUE(list.uniformRowHeights());

  // A reset forgets the groups; a group id then puts a row nowhere.
  list.ResetList();
  EXPECT_FALSE(list.HasGroups());
  list.EnableGroupView(true);
  list.AddRow(QStringLiteral("X\t1"), false, WRENCHES);
  EXPECT_EQ(list.GetRowGroup(0), -1);
  EXPECT_FALSE(list.InsertGroup(QStringLiteral("Bad"), -1));
  EXPECT_TRUE(list.InsertGroup(QStringLiteral("Again"), WRENCHES));
  EXPECT_FALSE(list.InsertGroup(QStringLiteral("Twice"), WRENCHES));
}

TEST(ListGroups, CopiesCarryEachGroupsHeaderBeforeItsRows) {
  LIST_CONTROL list;
  FillGroups(list);
  list.EnableGroupView(true);
  list.SortBy(0, true);
  list.CopyToClipboard(false, false);
  EXPECT_EQ(TEST_ENV::TabRowsByPython(QGuiApplication::clipboard()->text(), false),
            (std::vector<QStringList>{{"Serial", "Torque"},
                                      {"Wrenches"},
                                      {"W-1", "10"},
                                      {"W-2", "20"},
                                      {"W-3", "30"},
                                      {"Drivers"},
                                      {"D-1", "15"},
                                      {"D-2", "25"},
                                      {"Spanners"},
                                      {"S-1", "8"},
                                      {"S-2", "5"},
                                      {"Total", "113"}}));
  // The selection: a header only for the groups it touches.
  list.SelectItem(1, true);  // W-2
  list.SelectItem(5, true);  // S-1
  list.CopyToClipboard(true, false);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("Serial\tTorque\r\nWrenches\r\nW-2\t20\r\nSpanners\r\nS-1\t8\r\n"));
}

// Three groups of ten rows in a list that shows about eight.
class GROUPED_PAGES : public ::testing::Test {
 protected:
  GROUPED_PAGES() {
    List.InsertColumns(QStringLiteral("Row"));
    for (const int group : {WRENCHES, DRIVERS, SPANNERS})
      List.InsertGroup(QStringLiteral("Group %1").arg(group), group);
    List.EnableGroupView(true);
    for (int i = 0; i < 30; ++i) List.AddRow(QString::number(i), false, (i / 10 + 1) * 10);
    List.resize(300, 400);
    List.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&List));
    const int row = List.visualRect(List.model()->index(1, 0)).height();
    List.resize(300, List.height() - List.viewport()->height() + 8 * row + row / 2);
    QApplication::processEvents();
  }
  // The focus on a row (none for -1), then the list scrolled to its top or its bottom.
  void Start(int focused, bool atBottom) {
    List.ClearSelection();
    if (focused >= 0) List.SetFocusedRow(focused);
    if (atBottom)
      List.scrollToBottom();
    else
      List.scrollToTop();
    QApplication::processEvents();
  }
  LIST_CONTROL List;
};

TEST_F(GROUPED_PAGES, PageKeysStepAPageFromTheFocusedRow) {
  const int page = List.GetCountPerPage();
  ASSERT_EQ(page, 8);
  struct CASE {
    int Focused;
    bool AtBottom;
    Qt::Key Key;
    int Selected;
  };
  const CASE cases[] = {
      {10, false, Qt::Key_PageDown, 10 + page},  // a page on from the focused row
      {-1, false, Qt::Key_PageDown, page},       // no focused row: from the top row
      {5, true, Qt::Key_PageDown, 5 + page},     // the focused row out of view above
      {27, false, Qt::Key_PageDown, 29},         // never past the last row
      {10, false, Qt::Key_PageUp, 10 - page},    // a page back from the focused row
      {25, true, Qt::Key_PageUp, 25 - page},
      {5, false, Qt::Key_PageUp, 0},  // never before the first row
  };
  for (const CASE &c : cases) {
    Start(c.Focused, c.AtBottom);
    QTest::keyClick(&List, c.Key);
    const std::vector<int> selected = List.GetSelectedRows();
    ASSERT_EQ(selected.size(), 1u) << c.Focused;
    EXPECT_EQ(selected[0], c.Selected) << c.Focused << (c.AtBottom ? " at the bottom" : " at the top");
    EXPECT_EQ(List.GetFocusedRow(), c.Selected);
    // The row selected is in view, its header band too.
    const QRect rect = List.visualRect(List.model()->index(c.Selected, 0));
    EXPECT_GE(rect.top(), 0) << c.Focused;
    EXPECT_LE(rect.bottom(), List.viewport()->height()) << c.Focused;
  }
}

}  // namespace
