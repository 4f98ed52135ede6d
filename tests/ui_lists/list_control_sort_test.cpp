/*
 * Fills small lists with tab-separated rows, sorts them by call or by header click, and compares
 * the texts read back with the expected order. Sorted joins the sort and the reading for the tests
 * that sort by call. Tests whose cells hold dates or separators keep a LOCALE_GUARD alive
 * throughout, because such cells read differently in another locale. The last test goes below the
 * list as well: it asks LIST_ROW_COMPARER about random rows, since a few fixed cells would hardly
 * show an inconsistent order.
 */
#include "ui/lists/list_control_sort.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTest>
#include <random>

#include "list_control_test_support.h"
#include "ui/lists/header_ctrl.h"
#include "ui/lists/list_control.h"
#include "ui/lists/list_control_model.h"

namespace {

using LIST_TEST::AddRows;
using LIST_TEST::ColumnTexts;
using LIST_TEST::LOCALE_GUARD;

// Leaves the list sorted, so a second call starts from the order the first one made and not from
// the adding order.
QStringList Sorted(LIST_CONTROL &list, int column, bool ascending) {
  list.SortBy(column, ascending);
  return ColumnTexts(list, column);
}

TEST(ListControlSort, EachKindSortsByItsValue) {
  LOCALE_GUARD locale("en_GB");
  // R followed by 10^29 and by 10^29 - 1, too large for a 64-bit integer. Compared as plain text,
  // R1000... would come before R999..., so only a comparison of the digits as a number passes.
  const QString thirty = QStringLiteral("R1") + QString(29, QLatin1Char('0'));
  const QString twentyNine = QStringLiteral("R") + QString(29, QLatin1Char('9'));
  // No kind is set for the column, so the list must find it from the cells. Each case is picked so
  // that plain text order fails: "10" comes before "9" as text, and "02/01/2024" before
  // "31/12/2023". The integers also exceed 32 bits.
  struct {
    QStringList Cells;
    QStringList Ascending;
  } cases[] = {
      {{"10", "9", "100"}, {"9", "10", "100"}},
      {{"T10", "T9", "t1"}, {"t1", "T9", "T10"}},
      {{thirty, twentyNine, "R5"}, {"R5", twentyNine, thirty}},
      {{"1,099,511,627,776", "3,000,000,000", "-3,000,000,000", "0"},
       {"-3,000,000,000", "0", "3,000,000,000", "1,099,511,627,776"}},
      {{"2.5", "-1.25", "10", "\u00a30.5"}, {"-1.25", "\u00a30.5", "2.5", "10"}},
      {{"02/01/2024 10:00", "31/12/2023 23:59", "02/01/2024 09:59"},
       {"31/12/2023 23:59", "02/01/2024 09:59", "02/01/2024 10:00"}},
  };
  for (const auto &c : cases) {
    LIST_CONTROL list;
    list.InsertColumns(QStringLiteral("Value"));
    AddRows(list, c.Cells);
    EXPECT_EQ(Sorted(list, 0, true), c.Ascending) << c.Cells.join(QLatin1Char('|')).toStdString();
    QStringList descending = c.Ascending;
    // Reversing the ascending answer is enough because no case holds two equal cells; equal cells
    // would keep their order instead.
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(Sorted(list, 0, false), descending);
  }
}

TEST(ListControlSort, TotalsRowsFollowTheDataInAddingOrderBothWays) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Tool\tCount"));
  // Added before the data on purpose: its place must come from being a totals row, not from when
  // it was added.
  list.AddTotalsRow(QStringLiteral("Total A\t9"));
  AddRows(list, {"b\t3", "a\t1", "c\t2"});
  list.AddTotalsRow(QStringLiteral("Total B\t0"));
  // The totals 9 and 0 stay in that order in both directions, although their values would place 0
  // first going up and 9 first going down among the data.
  const QStringList ascending{"1", "2", "3", "9", "0"};
  const QStringList descending{"3", "2", "1", "9", "0"};
  EXPECT_EQ(Sorted(list, 1, true), ascending);
  EXPECT_EQ(Sorted(list, 1, false), descending);
  EXPECT_EQ(Sorted(list, 0, false), (QStringList{"c", "b", "a", "Total A", "Total B"}));
  // After three data rows, row 3 is the first totals row, and its bold font has moved there with
  // it.
  EXPECT_TRUE(list.CellStyle(3, 0).Font.bold());
  EXPECT_FALSE(list.CellStyle(0, 0).Font.bold());
}

TEST(ListControlSort, EmptyCellsStayAtOneEndBothWays) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Name\tValue"));
  // Row b has no second cell and row d has an empty one; both count as empty.
  AddRows(list, {"a\t5", "b", "c\t3", "d\t"});
  EXPECT_EQ(Sorted(list, 1, true), (QStringList{"3", "5", "", ""}));
  EXPECT_EQ(Sorted(list, 1, false), (QStringList{"5", "3", "", ""}));
  list.SetEmptyCellsLast(false);
  // The setting picks the end for the empty cells, and the direction then reverses just the filled
  // ones: 3, 5 becomes 5, 3 behind the same two blanks.
  EXPECT_EQ(Sorted(list, 1, true), (QStringList{"", "", "3", "5"}));
  EXPECT_EQ(Sorted(list, 1, false), (QStringList{"", "", "5", "3"}));
}

TEST(ListControlSort, ItemDataNeverMakesATotalsRow) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Value"));
  AddRows(list, {"2", "1", "3"});
  list.AddTotalsRow(QStringLiteral("6"));
  // A negative number on a data row and a positive one on the totals row: neither may change what
  // kind of row it is. Row 0 holds "2", which the ascending sort moves to row 1, so its -5 is
  // looked for there.
  ASSERT_TRUE(list.SetItemData(0, -5));
  ASSERT_TRUE(list.SetItemData(3, 77));
  EXPECT_EQ(Sorted(list, 0, true), (QStringList{"1", "2", "3", "6"}));
  EXPECT_EQ(list.GetItemData(1), -5);
  EXPECT_FALSE(list.IsTotalsRow(1));
  EXPECT_FALSE(list.CellStyle(1, 0).Font.bold());
  EXPECT_TRUE(list.IsTotalsRow(3));
  EXPECT_EQ(list.GetItemData(3), 77);
  EXPECT_EQ(Sorted(list, 0, false), (QStringList{"3", "2", "1", "6"}));
}

// A list that fixes its own kinds: adding order in column 0, its own row and text orders.
class FIXED_LIST : public LIST_CONTROL {
 public:
  int GetFixedColumnSort(int column) const override {
    return column == 0 ? SORT_ADDING_ORDER : column == 1 ? SORT_CUSTOM_ROW : SORT_CUSTOM_TEXT;
  }
  // The sign gives the order: item data 10 against 30 makes -20, so the first row comes first. The
  // difference is narrowed to int, which the small values used here fit.
  int CompareRows(int, int row1, int row2) override { return int(GetItemData(row1) - GetItemData(row2)); }
  int CompareTexts(int, QStringView a, QStringView b) override { return int(a.size() - b.size()); }
};

TEST(ListControlSort, DerivedListsFixKindsAndCompare) {
  FIXED_LIST list;
  list.InsertColumns(QStringLiteral("Added\tById\tByLength"));
  AddRows(list, {"10\tx\tccc", "2\ty\ta", "33\tz\tbb"});
  list.SetItemData(0, 30);
  list.SetItemData(1, 10);
  list.SetItemData(2, 20);
  // Item data 10, 20 and 30 belong to y, z and x, so the cell texts play no part in this order.
  EXPECT_EQ(Sorted(list, 1, true), (QStringList{"y", "z", "x"}));
  // The list was just sorted by item data, yet this gives back the adding order. By value, 2 would
  // have come first.
  EXPECT_EQ(Sorted(list, 0, true), (QStringList{"10", "2", "33"}));
  EXPECT_EQ(Sorted(list, 0, false), (QStringList{"33", "2", "10"}));
  EXPECT_EQ(Sorted(list, 2, true), (QStringList{"a", "bb", "ccc"}));
}

TEST(ListControlSort, HeaderClicksToggleTheDirectionAndMoveTheMark) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Name\tValue"));
  AddRows(list, {"b\t2", "a\t10", "c\t1"});
  list.SetHeaderImageList(800, 7);
  list.resize(300, 200);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QHeaderView *header = list.header();
  // Clicks the middle of a section, away from its edges, where a press could start a resize. The
  // point is in viewport coordinates, so the list must be shown and laid out first.
  auto click = [&](int column) {
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  };
  click(1);
  EXPECT_EQ(ColumnTexts(list, 1), (QStringList{"1", "2", "10"}));
  // Image 0 marks an ascending column, 1 a descending one, and -1 means no mark.
  EXPECT_EQ(list.GetHeaderImage(1), 0);
  EXPECT_EQ(list.GetHeaderImage(0), -1);
  click(1);
  EXPECT_EQ(ColumnTexts(list, 1), (QStringList{"10", "2", "1"}));
  EXPECT_FALSE(list.IsSortAscending());
  EXPECT_EQ(list.GetHeaderImage(1), 1);
  // A click on another column starts ascending again, although the last sort was descending, and
  // takes the mark off the old column.
  click(0);
  EXPECT_EQ(ColumnTexts(list, 0), (QStringList{"a", "b", "c"}));
  EXPECT_TRUE(list.IsSortAscending());
  EXPECT_EQ(list.GetHeaderImage(0), 0);
  EXPECT_EQ(list.GetHeaderImage(1), -1);
  EXPECT_EQ(list.GetSelectedColumn(), 0);
}

TEST(ListControlSort, SelectionAndFocusFollowTheirRows) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Value"));
  AddRows(list, {"30", "10", "20", "40"});
  list.SelectItem(0, true);
  list.SelectItem(2, true);
  list.SetFocusedRow(2);
  list.SortBy(0, true);
  // The values 30 and 20 were selected in rows 0 and 2; in the order 10, 20, 30, 40 they stand in
  // rows 2 and 1.
  EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1, 2}));
  EXPECT_EQ(list.GetItemText(list.GetFocusedRow(), 0), QStringLiteral("20"));
}

// Check of an order on sampled triples: irreflexive, asymmetric, transitive, and equivalence
// transitive too.
void ExpectStrictWeakOrder(const LIST_ROW_COMPARER &order, int rows, std::mt19937 &random) {
  // Both bounds are included, so at least one row is needed. The generator comes by reference, so
  // a later call draws new triples.
  std::uniform_int_distribution<int> pick(0, rows - 1);
  int failures = 0;
  // Stops after five failures, so a broken order does not flood the output.
  for (int n = 0; n < 30000 && failures < 5; ++n) {
    const int a = pick(random), b = pick(random), c = pick(random);
    const bool ab = order.Less(a, b), ba = order.Less(b, a), bc = order.Less(b, c), cb = order.Less(c, b);
    const bool ac = order.Less(a, c), ca = order.Less(c, a);
    bool ok = !order.Less(a, a) && !(ab && ba);
    if (ab && bc) ok = ok && ac;
    // Two rows are equivalent when neither is less. An order that called "n/a" equal to every date
    // would fail here: 1 May ~ n/a and n/a ~ 2 May, yet 1 May < 2 May. Standard sorting has
    // undefined behaviour with such an order.
    if (!ab && !ba && !bc && !cb) ok = ok && !ac && !ca;
    if (!ok) ++failures;
    EXPECT_TRUE(ok) << "rows " << a << ", " << b << ", " << c;
  }
}

TEST(ListControlSort, RandomDatesWithUnreadableOnesSortByAStrictWeakOrder) {
  LOCALE_GUARD locale("en_GB");
  // A fixed seed lets a failing run be repeated with the same rows.
  std::mt19937 random(20240315);
  const QStringList unreadable{"31/02/2024 10:00", "n/a",        "",        "99/99/9999",
                               "garbage 12",       "15/13/2024", "00/00/00"};
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Time\tId"));
  const std::vector<int> kinds{SORT_DATETIME, SORT_INTEGER};
  list.SetColumnSorts(&kinds);
  const int rows = 20000;
  std::uniform_int_distribution<int> coin(0, 3), bad(0, int(unreadable.size()) - 1);
  std::uniform_int_distribution<qint64> second(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).toSecsSinceEpoch(),
                                               QDateTime(QDate(2025, 1, 1), QTime(0, 0)).toSecsSinceEpoch());
  for (int i = 0; i < rows; ++i) {
    // One row in four, on average, gets an unreadable time. The seconds are cut to whole minutes
    // (125 / 60 * 60 = 120), as the cell text holds no seconds.
    const QString time = coin(random) == 0 ? unreadable[bad(random)]
                                           : QDateTime::fromSecsSinceEpoch(second(random) / 60 * 60)
                                                 .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    list.AddRow(time + QLatin1Char('\t') + QString::number(i));
  }
  for (const bool ascending : {true, false}) {
    list.SortBy(0, ascending);
    // Built after the sort, since it is asked about rows by their present places.
    const LIST_ROW_COMPARER order(list, 0, SORT_DATETIME, ascending, true);
    ExpectStrictWeakOrder(order, rows, random);
    std::vector<bool> seen(rows);
    QDateTime previous;
    for (int row = 0; row < rows; ++row) {
      seen[size_t(list.GetItemText(row, 1).toInt())] = true;
      if (row + 1 < rows) {
        // Checking neighbours is enough for the whole list, because the order is transitive.
        ASSERT_FALSE(order.Less(row + 1, row)) << "rows " << row << " and " << row + 1;
        // Equivalent rows keep the order of the sort before (adding order the first time).
        if (!order.Less(row, row + 1)) {
          // The Id column holds the adding number. It still rises in the second pass, because the
          // ascending sort before it left equivalent rows in that order.
          EXPECT_LT(list.GetItemText(row, 1).toInt(), list.GetItemText(row + 1, 1).toInt());
        }
      }
      // Qt's own reading of the readable dates agrees with the order.
      const QDateTime at =
          QDateTime::fromString(list.GetItemText(row, 0), QStringLiteral("dd/MM/yyyy HH:mm"));
      // Unreadable rows are skipped and leave the last readable date in place for the next
      // comparison.
      if (!at.isValid()) continue;
      if (previous.isValid()) {
        EXPECT_TRUE(ascending ? previous <= at : previous >= at) << "row " << row;
      }
      previous = at;
    }
    // Every id must turn up; with as many ids as rows, this also rules out a row that appears
    // twice.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), rows);
    // Readable dates come first both ways; the empty cells come last.
    EXPECT_TRUE(QDateTime::fromString(list.GetItemText(0, 0), QStringLiteral("dd/MM/yyyy HH:mm")).isValid());
    EXPECT_TRUE(list.GetItemText(rows - 1, 0).isEmpty());
  }
}

}  // namespace
