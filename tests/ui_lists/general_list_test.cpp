// The generic list over a demo list kind in an SQLite file: the first open, the layout kept per
// list kind (read back by python3), stored orders that do not fit, a document's saved layout,
// refilling with the selection, sort and scroll position kept, the stored sort's row limit, rows
// with hidden fields and totals, Esc during a fill, the context menu and the check boxes.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QJsonArray>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "foundation/app_services.h"
#include "foundation/clock.h"
#include "foundation/regkey.h"
#include "general_test_support.h"
#include "support/test_env.h"
#include "ui/lists/header_ctrl.h"

namespace {

using namespace GENERAL_TEST;

// Runs each test against a real list window in a shown MDI area, with the settings key of the list
// kind emptied first so that no layout from an earlier test leaks in. Tests write settings through
// REGKEY or close a window to have them stored, then open another window to see what is taken up.
class GeneralList : public testing::Test {
 protected:
  void SetUp() override {
    APP_SERVICES::SetApplicationRegistryKey(APP_KEY);
    REGKEY(HKEY_CURRENT_USER, APP_KEY).DeleteKeyTree(VIEW_NAME);
    Services.Area = &Area;
    Area.resize(900, 600);
    Area.show();
  }
  // Column 0 of the tools in the order the sqlite3 tool gives them.
  QStringList Oracle(const QString &orderBy) const {
    // The sorting is done by a separate program on the same file, so the expected order does not
    // rest on the list's own comparison. The line break at the end of the output would give an
    // empty last entry, hence SkipEmptyParts.
    const QByteArray out =
        TEST_ENV::RunTool(QStringLiteral("sqlite3"),
                          {Data.File, QStringLiteral("select Serial from Tools order by ") + orderBy});
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
  }
  // Writes each index as four bytes, lowest first: 4 becomes 04 00 00 00. The number of entries is
  // stored apart under "Column Count", so a test can make the two disagree.
  void StoreOrder(const std::vector<int32_t> &order) {
    QByteArray bytes;
    for (const int32_t v : order)
      for (int shift = 0; shift < 32; shift += 8) bytes += char(uint32_t(v) >> shift & 0xFF);
    REGKEY(HKEY_CURRENT_USER, KindKey())
        .WriteBinary(QStringLiteral("Column Order"), bytes.constData(), DWORD(bytes.size()));
  }

  // Members are destroyed from the last to the first: the area goes with its windows while the
  // services and the database that their views refer to still exist.
  DEMO_DATABASE Data;
  FAKE_SERVICES Services;
  MESSAGE_SPY Messages;
  QMdiArea Area;
};

TEST_F(GeneralList, FirstOpenAutoSizesInTheDefaultOrderAndAHiddenColumnIsStoredAndRestored) {
  Data.AddTools(8);
  DEMO_WINDOW first(Area, Data.Db, [](DEMO_VIEW &view) { view.DefaultOrder = {0, 3, 1, 2, 4}; });
  DEMO_LIST *list = first.List();
  ASSERT_TRUE(list && first.Frame);
  EXPECT_TRUE(first.Frame->isVisible());
  EXPECT_TRUE(first.Frame->isMaximized());
  EXPECT_TRUE(list->isVisible());
  EXPECT_TRUE(list->WidthsDefaulted());
  EXPECT_EQ(list->GetColumnCount(), 5);
  const QFontMetrics metrics(list->font());
  for (int column = 0; column < 5; ++column) {
    // An automatic width is the widest text of the column, title included, plus 20 pixels.
    int expected = metrics.horizontalAdvance(list->GetColumnTitle(column)) + 20;
    for (const QString &cell : ColumnTexts(*list, column))
      expected = std::max(expected, metrics.horizontalAdvance(cell) + 20);
    EXPECT_EQ(list->GetColumnWidth(column), expected) << column;
  }
  EXPECT_EQ(list->GetColumnOrder(), (std::vector<int>{0, 3, 1, 2, 4}));
  EXPECT_EQ(ColumnTexts(*list, 0), Oracle(QStringLiteral("Position")));  // the fill's order
  EXPECT_EQ(list->GetSortColumn(), 0);
  EXPECT_EQ(list->GetHeaderImage(0), 0);  // the ascending mark
  EXPECT_EQ(list->GetColumnFormat(2), LIST_CONTROL::FORMAT_RIGHT);
  EXPECT_EQ(list->GetColumnFormat(1), LIST_CONTROL::FORMAT_LEFT);
  EXPECT_EQ(list->GetFirstSelected(), 0);
  EXPECT_EQ(list->GetFocusedRow(), 0);
  EXPECT_EQ(list->Adjusted, 1);

  // Column 2 of 5 hidden: its list column goes with its cells; the next fill leaves its field out.
  EXPECT_FALSE(list->ToggleColumn(0, 2, true));
  EXPECT_EQ(list->GetColumnCount(), 4);
  first.View->Refresh();
  EXPECT_EQ(list->Adjusted, 2);
  EXPECT_FALSE(list->IsTitleShown(QStringLiteral("torque")));
  // With Torque gone, Due moves from list column 3 to 2. The date found in that cell after the
  // refresh shows that the row text lost the same field as the header.
  EXPECT_EQ(list->GetShownPosition(QStringLiteral("Due")), 2);
  EXPECT_TRUE(list->GetItemText(0, 2).startsWith(QStringLiteral("2025-")));
  // Width, order and sort are all moved away from their defaults, so that the reopened window can
  // only match by reading them back. They are noted before the close, which deletes the list.
  list->SetColumnWidth(0, 123);
  list->GetHeaderCtrl()->moveSection(3, 0);
  list->SortBy(1, false);
  const std::vector<int> widths = Widths(*list);
  const std::vector<int> order = list->GetColumnOrder();
  first.Close();
  EXPECT_FALSE(first.View);

  const QJsonObject stored = StoredValues(KindKey());
  // This value has a flag for each of the five titles, hidden or not, while widths, order and
  // count cover only the four list columns that are left.
  EXPECT_EQ(stored[u"Column Show"].toString(), QStringLiteral("1,1,0,1,1"));
  const QStringList storedWidths = stored[u"Column Widths"].toString().split(u',');
  ASSERT_EQ(storedWidths.size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(storedWidths[i].toInt(), widths[size_t(i)]);
  const QJsonArray storedOrder = stored[u"Column Order"].toArray();
  // Four columns of four bytes each; the indexes are below 256, so the lowest byte at 4 * i is the
  // whole value.
  ASSERT_EQ(storedOrder.size(), 16);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(storedOrder[4 * i].toInt(), order[size_t(i)]);
  EXPECT_EQ(stored[u"Column Count"].toInt(), 4);
  EXPECT_EQ(stored[u"Sort Column"].toInt(), 1);
  EXPECT_EQ(stored[u"Sort Asc"].toInt(), 0);

  // No default order is given this time, so the order can only come from the settings.
  DEMO_WINDOW again(Area, Data.Db);
  DEMO_LIST *reopened = again.List();
  ASSERT_TRUE(reopened);
  EXPECT_FALSE(reopened->WidthsDefaulted());
  EXPECT_EQ(Widths(*reopened), widths);
  EXPECT_EQ(reopened->GetColumnOrder(), order);
  EXPECT_EQ(reopened->GetSortColumn(), 1);
  EXPECT_FALSE(reopened->IsSortAscending());
  // Image 1 is the descending mark.
  EXPECT_EQ(reopened->GetHeaderImage(1), 1);
  // Eight tools have the eight different models M-7, M-4, M-1, M-8, M-5, M-2, M-9 and M-6, so no
  // tie leaves the order open.
  EXPECT_EQ(ColumnTexts(*reopened, 0), Oracle(QStringLiteral("Model desc")));
}

TEST_F(GeneralList, AStoredOrderIsUsedOnlyWhenItHoldsEachShownColumnOnce) {
  Data.AddTools(3);
  // Show, Count and Order are written independently, so a case can describe a stored order that
  // contradicts the shown columns. Indexes in Order are list columns, counted among the shown ones
  // only.
  struct CASE {
    const char *Show;
    int32_t Count;
    std::vector<int32_t> Order;
    std::vector<int> Expected;  // empty: the view's default order
  } cases[] = {
      {"1,1,1,1,1", 5, {4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}},
      {"1,1,1,1,0", 4, {0, 1, 4, 2}, {}},            // names a column past the shown count
      {"1,1,1,0,0", 3, {1, 1, 0}, {}},               // a column twice, another unreachable
      {"1,1,1,1,1", 5, {1, 0}, {}},                  // fewer entries than its count
      {"1,1,1,1,1", 3, {2, 0, 1}, {2, 0, 1, 3, 4}},  // stored before two columns were added
      {"1,1,1,1,1", 0, {4, 3, 2, 1, 0}, {}},         // no count: not read
  };
  for (const CASE &c : cases) {
    SCOPED_TRACE(c.Show + QStringLiteral(" %1").arg(c.Count).toStdString());
    REGKEY key(HKEY_CURRENT_USER, KindKey());
    key.WriteString(QStringLiteral("Column Show"), QString::fromLatin1(c.Show));
    key.WriteDword(QStringLiteral("Column Count"), DWORD(c.Count));
    StoreOrder(c.Order);
    const int shown = int(QString::fromLatin1(c.Show).count(u'1'));
    // The default runs backwards so that a fallback differs from a list left in its natural order:
    // four shown columns give 3, 2, 1, 0. It has to be exactly as long as the shown count, since
    // the view refuses an order of another length.
    std::vector<int32_t> reversed;
    for (int i = shown - 1; i >= 0; --i) reversed.push_back(i);
    DEMO_WINDOW window(Area, Data.Db, [&](DEMO_VIEW &view) { view.DefaultOrder = reversed; });
    ASSERT_TRUE(window.List());
    const std::vector<int> expected =
        c.Expected.empty() ? std::vector<int>(reversed.begin(), reversed.end()) : c.Expected;
    EXPECT_EQ(window.List()->GetColumnOrder(), expected);
    window.View->GetList()->ResetList();  // nothing stored on close: the next case starts clean
    window.Close();
  }
}

// The settings show only the last column and the document shows four, so the column count alone
// tells which of the two was used.
TEST_F(GeneralList, ADocumentsSavedLayoutTakesThePlaceOfTheStoredOne) {
  Data.AddTools(5);
  REGKEY(HKEY_CURRENT_USER, KindKey())
      .WriteString(QStringLiteral("Column Show"), QStringLiteral("0,0,0,0,1"));
  DEMO_WINDOW window(Area, Data.Db, [](DEMO_VIEW &view) {
    UI_DOCUMENT *doc = view.GetDocument();
    doc->SavedListName = QStringLiteral("Monday");
    doc->LayoutColumnCount = 5;  // more than the order array holds: only what it holds is copied
    doc->LayoutColumnShown = {1, 1, 0x100, 1, 1};
    doc->LayoutColumnWidths = {50, 60, 70, 80};
    doc->LayoutColumnOrder = {1, 0};
    doc->LayoutSortColumn = 1;
    doc->LayoutSortAscending = false;
    doc->LayoutColouredBackground = true;
    doc->LayoutColour1 = 0x00112233;
    doc->LayoutColour2 = 0x00445566;
  });
  DEMO_LIST *list = window.List();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetColumnCount(), 4);  // a flag's low byte 0 hides Torque
  // The two copied entries come first, then the columns they do not name, in their natural order.
  EXPECT_EQ(list->GetColumnOrder(), (std::vector<int>{1, 0, 2, 3}));
  EXPECT_EQ(list->GetColumnWidth(0), 50);
  EXPECT_EQ(list->GetColumnWidth(1), 60);
  EXPECT_NE(list->GetColumnWidth(3),
            GENERAL_LIST::DEFAULT_COLUMN_WIDTH);  // placed after the copied order: auto-sized
  EXPECT_EQ(list->GetSortColumn(), 1);
  EXPECT_FALSE(list->IsSortAscending());
  // The document's two colours reach the list in the same order.
  EXPECT_EQ(list->GetRowColours(), (std::vector<COLORREF>{0x00112233, 0x00445566}));
  window.Close();
  EXPECT_FALSE(StoredValues(KindKey()).contains(u"Column Widths"));  // a saved list writes nothing
}

TEST_F(GeneralList, RefreshKeepsTheRecordSelectedTheSortAndTheScrollPosition) {
  Data.AddTools(200);
  DEMO_WINDOW window(Area, Data.Db);
  DEMO_LIST *list = window.List();
  ASSERT_TRUE(list);
  list->SortBy(2, false);
  // S-7 has a torque of 7 * 37 mod 101 + 0.5 = 57.5 and so starts somewhere below the top. The
  // selection has to follow the record to its new row, which only shows if that row changes.
  const int at = int(ColumnTexts(*list, 0).indexOf(QStringLiteral("S-7")));
  ASSERT_GT(at, 0);
  list->ClearSelection();
  list->SelectItem(at, true);
  // sqlite3 moves S-7 to the top of the sort.
  Data.Sql(QStringLiteral("update Tools set Torque = 999 where Serial = 'S-7';"));
  window.View->OnCommand(GENERAL_VIEW::ID_REFRESH);
  EXPECT_EQ(list->GetFirstSelected(), 0);
  EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("S-7"));
  EXPECT_EQ(list->GetSelectedCount(), 1);
  EXPECT_EQ(list->GetSortColumn(), 2);
  EXPECT_FALSE(list->IsSortAscending());
  // Torque has at most 101 different values in 200 rows, so there are ties. They keep the order of
  // the fill: S-1 and S-102 both have 37.5, and S-1 comes first with Position 13 against 126.
  EXPECT_EQ(ColumnTexts(*list, 0), Oracle(QStringLiteral("Torque desc, Position")));
  EXPECT_GT(window.Doc->LoadTime.Seconds, 0);
  EXPECT_EQ(Services.StatusUpdates.back(), 1);

  // The first cell unchanged: the same row index, and the list scrolled where it was.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  const int scrolled = list->verticalScrollBar()->value();
  // A list that fits its window has nothing to scroll, and the check below would then prove
  // nothing.
  ASSERT_GT(scrolled, 0);
  // Two rows below the top one, so that selecting it does not itself move the list away from the
  // noted position.
  const int middle = list->GetTopIndex() + 2;
  list->ClearSelection();
  list->SelectItem(middle, true);
  window.View->Refresh();
  EXPECT_EQ(list->GetFirstSelected(), middle);
  EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
}

// The cases sit on both sides of the limit; the third is small enough to sort but has a style
// without a sorting header. Where the stored sort is not applied, the list reports column 0 and
// keeps the order of the fill.
TEST_F(GeneralList, TheStoredSortIsAppliedUpTo2500Rows) {
  struct CASE {
    int Rows;
    int Style;
    bool Applied;
  } cases[] = {{2500, 0, true}, {2501, 0, false}, {10, GENERAL_LIST::STYLE_NO_SORT_HEADER, false}};
  int added = 0;
  for (const CASE &c : cases) {
    SCOPED_TRACE(c.Rows);
    Data.Sql(QStringLiteral("delete from Tools;"));
    Data.AddTools(c.Rows);
    added = c.Rows;
    REGKEY key(HKEY_CURRENT_USER, KindKey());
    // Written anew for each case, because closing the previous window stored column 3.
    key.WriteDword(QStringLiteral("Sort Column"), 1);
    key.WriteDword(QStringLiteral("Sort Asc"), 0);
    DEMO_WINDOW window(Area, Data.Db, [&](DEMO_VIEW &view) { view.ListStyle = c.Style; });
    DEMO_LIST *list = window.List();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetItemCount(), added);
    EXPECT_EQ(list->GetSortColumn(), c.Applied ? 1 : 0);
    if (!c.Applied) {
      // Twenty rows are enough to tell the fill's order from a sorted one; with ten rows mid()
      // simply gives all ten.
      EXPECT_EQ(ColumnTexts(*list, 0).mid(0, 20), Oracle(QStringLiteral("Position")).mid(0, 20));
    }
    // The stored sort is written back whatever the header does.
    list->SortBy(3, true);
    window.Close();
    EXPECT_EQ(StoredValues(KindKey())[u"Sort Column"].toInt(), 3);
  }
}

TEST_F(GeneralList, RowsDropTheFieldsOfHiddenTitlesAndTotalsRowsCountApart) {
  Data.AddTools(4);
  REGKEY(HKEY_CURRENT_USER, KindKey()).WriteString(QStringLiteral("Column Show"), QStringLiteral("1,0,1"));
  DEMO_WINDOW window(Area, Data.Db, [](DEMO_VIEW &view) { view.WithTotals = true; });
  DEMO_LIST *list = window.List();
  ASSERT_TRUE(list);
  // Missing flags take the view's default (shown).
  EXPECT_EQ(list->GetColumnCount(), 4);
  // Translates a title's index to its list column: hidden Model has none and gives -1, and Note
  // moves from 4 to 3.
  EXPECT_EQ(list->GetListColumn(1), -1);
  EXPECT_EQ(list->GetListColumn(4), 3);
  EXPECT_EQ(list->GetColumnTitle(1), QStringLiteral("Torque"));
  EXPECT_TRUE(list->HasTotalsRow());
  // The item count includes the totals row, the data count leaves it out.
  EXPECT_EQ(list->GetItemCount(), 5);
  EXPECT_EQ(list->GetDataItemCount(), 4);
  EXPECT_EQ(list->GetItemText(4, 0), QStringLiteral("Total"));
  list->SortBy(1, false);
  // The four torques 37.5, 74.5, 10.5 and 47.5 add up to 170.00, which would come first in a
  // descending sort. The totals row is kept out of the sorting and stays last.
  EXPECT_EQ(list->GetItemText(4, 0), QStringLiteral("Total"));
  // A field past the last title is kept.
  const int row = list->AddRow(QStringLiteral("X\thidden\t1.00\tdue\tnote\textra"));
  // AddRow takes a field for every title, hidden ones too, and drops "hidden" itself: "1.00" moves
  // from field 2 to column 1, "note" from 4 to 3.
  EXPECT_EQ(list->GetItemText(row, 1), QStringLiteral("1.00"));
  EXPECT_EQ(list->GetItemText(row, 3), QStringLiteral("note"));
  // The same row from its cells apart.
  const int cellsRow = list->AddCells({"X", "hidden", "1.00", "due", "note", "extra"});
  QString text, cellsText;
  ASSERT_TRUE(list->GetRowText(row, text));
  ASSERT_TRUE(list->GetRowText(cellsRow, cellsText));
  EXPECT_EQ(cellsText, text);
  EXPECT_FALSE(list->HasTotalsRow());  // the last row is now a data row
  // Titles match whatever their case. The result is true here as the column is brought in, and
  // false for a title the list does not have.
  EXPECT_TRUE(list->ToggleColumnByTitle(QStringLiteral("MODEL")));
  EXPECT_EQ(list->GetColumnTitle(1), QStringLiteral("Model"));
  EXPECT_FALSE(list->ToggleColumnByTitle(QStringLiteral("Colour")));
}

TEST_F(GeneralList, EscDuringAFillStopsItWithAMessageAndKeepsTheRows) {
  Data.AddTools(3);
  // CheckEscape looks at the keyboard only once in 100 ms. A fake clock stands still between the
  // steps, so the test decides when the next look is due.
  CLOCK::SetFakeNow(TIME64(1'700'000'000));
  DEMO_WINDOW window(Area, Data.Db);
  DEMO_LIST *list = window.List();
  ASSERT_TRUE(list);
  // A window's close request waits until the look is over, then goes through.
  QWidget other;
  other.show();
  // Queued, so the close request is still waiting when CheckEscape handles events.
  QMetaObject::invokeMethod(&other, &QWidget::close, Qt::QueuedConnection);
  EXPECT_FALSE(list->CheckEscape());
  EXPECT_TRUE(other.isVisible());
  QCoreApplication::processEvents();
  EXPECT_FALSE(other.isVisible());
  auto pressEsc = [list] {
    QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  };
  pressEsc();
  EXPECT_FALSE(list->CheckEscape());  // less than 100 ms since the last look
  CLOCK::AdvanceFake(1);
  // The key press was left in the queue by the call that came too early, and this look finds it.
  EXPECT_TRUE(list->CheckEscape());
  // CheckEscape only notes the key; the message comes from the refresh.
  EXPECT_TRUE(Messages.Texts.isEmpty());

  // Runs at the start of Fill, before the first row is read. This view does not ask about Esc in
  // its loop, so all three rows still arrive after the key was seen.
  window.View->DuringFill = [&] {
    pressEsc();
    CLOCK::AdvanceFake(1);
    list->CheckEscape();
  };
  window.View->Refresh();
  EXPECT_EQ(Messages.Texts,
            QStringList{QStringLiteral("ESC was pressed - all the data may not have been loaded.")});
  EXPECT_EQ(list->GetItemCount(), 3);
  window.View->DuringFill = nullptr;
  window.View->Refresh();
  // A new fill begins with the key forgotten, so the earlier press brings no second message.
  EXPECT_FALSE(list->IsEscPressed());
  EXPECT_EQ(Messages.Texts.size(), 1);
  // The clock is shared by the whole program and would stay frozen for the tests that follow.
  CLOCK::ClearFake();
}

TEST_F(GeneralList, TheContextMenuIsTheViewsAndCheckBoxesReportTheirRow) {
  Data.AddTools(3);
  DEMO_WINDOW window(Area, Data.Db, [](DEMO_VIEW &view) {
    view.PopupMenuId = 1003;
    view.WithTotals = true;
    view.List->SetCheckBoxes(true);
  });
  DEMO_LIST *list = window.List();
  ASSERT_TRUE(list);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(list->viewport(), &menu);
  ASSERT_EQ(Services.Popups.size(), 1u);
  EXPECT_EQ(Services.Popups[0].MenuId, 1003);
  // The view's true arrives as the number 1.
  EXPECT_EQ(Services.Popups[0].MenuData, 1);
  EXPECT_EQ(Services.Popups[0].DefaultCommand, GENERAL_VIEW::ID_OPEN_ITEM);
  EXPECT_EQ(Services.Popups[0].Window, window.View.data());

  const auto click = [list](int row) {
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  };
  click(1);
  click(3);  // the totals row
  // With three data rows the totals row has index 3; clicking it reports nothing.
  EXPECT_EQ(list->CheckRows, std::vector<int>{1});
  list->setFocus();
  list->ClearSelection();
  list->SelectItem(2, true);
  // The space key goes to the focused row, so the focus is set along with the selection.
  list->SetFocusedRow(2);
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->CheckRows, (std::vector<int>{1, 2}));
  // The row is known only while OnCheckChanged runs, where DEMO_LIST records it; afterwards it is
  // -1 again.
  EXPECT_EQ(list->GetCheckRow(), -1);
}

}  // namespace
