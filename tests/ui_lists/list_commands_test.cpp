// The list's own commands: copy to the clipboard (read back by python3's csv), column sizes,
// the stored column layout, the context menu, the paging keys and the dialog buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "foundation/widgets/control_id.h"
#include "list_control_test_support.h"
#include "support/test_env.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/lists/header_ctrl.h"
#include "ui/lists/list_control.h"
#include "ui/lists/list_control_model.h"

namespace {

using LIST_TEST::AddRows;

// Drives LIST_CONTROL through its own commands and looks at what they leave behind: clipboard
// text, column widths, registry values, menu items and the selected row. Copies are split back
// into cells by Python's csv reader, so the tab format is judged by an independent reader. Layout
// tests write and read below KEY, and the dialog test reaches the same place from the
// application's key and the dialog's name. The paging tests first size a list to a known number of
// whole rows, since the expected rows depend on it.
const QString KEY = QStringLiteral("Software\\Vorn\\ZEP\\ToolsDue");

// The clipboard text as python3's csv module reads it with TAB as the delimiter.
std::vector<QStringList> ClipboardAsCsv() {
  return TEST_ENV::TabRowsByPython(QGuiApplication::clipboard()->text(), false);
}

void FillTools(LIST_CONTROL &list) {
  // The titles are split at tabs, and the carriage return before Due is not part of the title, as
  // the copied title line shows.
  list.InsertColumns(QStringLiteral("Serial\tModel\tId\t\rDue"));
  AddRows(list, {"S-1\tM 10\t7\t01/02/2024", "S-2\tM 20\t8\t03/04/2024", "S-3\tM 30\t9\t05/06/2024"});
}

TEST(ListCopy, TitlesAndRowsInDisplayOrderWithoutHiddenColumns) {
  LIST_CONTROL list;
  FillTools(list);
  // Width zero is what makes a column hidden; no separate flag is set.
  list.SetColumnWidth(2, 0);
  list.GetHeaderCtrl()->moveSection(3, 0);  // Due, Serial, Model, Id
  ASSERT_EQ(list.GetColumnOrder(), (std::vector<int>{3, 0, 1, 2}));

  // The first argument limits the copy to selected rows, the second leaves out hidden columns.
  list.CopyToClipboard(false, true);
  const QString raw = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(raw.endsWith(QStringLiteral("05/06/2024\tS-3\tM 30\r\n")));
  // One title line and three rows, with the last row ended by a line break too.
  EXPECT_EQ(raw.count(QStringLiteral("\r\n")), 4);
  const std::vector<QStringList> visible = ClipboardAsCsv();
  ASSERT_EQ(visible.size(), 4u);
  EXPECT_EQ(visible[0], (QStringList{"Due", "Serial", "Model"}));
  EXPECT_EQ(visible[2], (QStringList{"03/04/2024", "S-2", "M 20"}));

  // Everything: the zero-width column too, still in display order.
  list.CopyToClipboard(false, false);
  const std::vector<QStringList> all = ClipboardAsCsv();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], (QStringList{"Due", "Serial", "Model", "Id"}));
  EXPECT_EQ(all[1], (QStringList{"01/02/2024", "S-1", "M 10", "7"}));

  // The selection only; an empty selection gives the title line alone.
  list.SelectItem(2, true);
  list.CopyToClipboard(true, true);
  const std::vector<QStringList> selected = ClipboardAsCsv();
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[1], (QStringList{"05/06/2024", "S-3", "M 30"}));
  list.ClearSelection();
  list.CopyToClipboard(true, true);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Due\tSerial\tModel\r\n"));
  EXPECT_EQ(ClipboardAsCsv().size(), 1u);

  // A list without columns leaves the clipboard alone.
  LIST_CONTROL empty;
  empty.CopyToClipboard(false, false);
  // Still the text of the copy before, which shows that the empty list did not even clear the
  // clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Due\tSerial\tModel\r\n"));
}

TEST(ListColumnSizes, AutoSizeFollowsTitleCellsAndTheFlags) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("A much longer title\tB\tEmpty"));
  AddRows(list, {"x\tshort\t", "y\ta considerably longer cell   \t"});
  const QFontMetrics fm(list.font());
  // After the column come three flags: count the title, never shrink, and go to zero when empty.
  // The cells here are just x and y, so the title decides the width, plus 20 of padding.
  list.AutoSizeColumn(0, true, false, false);
  EXPECT_EQ(list.GetColumnWidth(0), fm.horizontalAdvance(QStringLiteral("A much longer title")) + 20);
  list.AutoSizeColumn(1, false, false, false);
  // Trailing blanks do not count.
  EXPECT_EQ(list.GetColumnWidth(1), fm.horizontalAdvance(QStringLiteral("a considerably longer cell")) + 20);
  // Never shrink keeps a wider column; zero when empty hides a column without text.
  list.SetColumnWidth(1, 900);
  list.AutoSizeColumn(1, true, true, false);
  EXPECT_EQ(list.GetColumnWidth(1), 900);
  // The title does not count as content: with the last flag set, a column of empty cells goes to
  // zero although "Empty" would need room.
  list.AutoSizeColumn(2, true, false, true);
  EXPECT_EQ(list.GetColumnWidth(2), 0);
  list.AutoSizeColumn(2, true, false, false);
  EXPECT_EQ(list.GetColumnWidth(2), fm.horizontalAdvance(QStringLiteral("Empty")) + 20);
}

TEST(ListColumnSizes, LongListsSizeFromASampleAndKeepColumnsWithAFewTexts) {
  // 5,000 rows: the width comes from the sampled rows' longest texts, the first and last rows
  // among them; a column whose only text lies between the sampled rows still shows.
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Code\tNote"));
  const int rows = 5000;
  for (int row = 0; row < rows; ++row) {
    // The other codes have at most two digits (row % 97 is 96 at most), so the width is right only
    // if the last row was measured.
    const QString code = row == rows - 1 ? QStringLiteral("WWWWWWWWWWWWWWWW") : QString::number(row % 97);
    list.AddRow(code + (row == 1235 ? QStringLiteral("\tonly here") : QStringLiteral("\t")));
  }
  const QFontMetrics fm(list.font());
  list.AutoSizeColumn(0, false, false, true);
  EXPECT_EQ(list.GetColumnWidth(0), fm.horizontalAdvance(QStringLiteral("WWWWWWWWWWWWWWWW")) + 20);
  // Zero when empty is on here, so missing the single text in row 1235 would hide the column.
  list.AutoSizeColumn(1, false, false, true);
  EXPECT_EQ(list.GetColumnWidth(1), fm.horizontalAdvance(QStringLiteral("only here")) + 20);
}

class KEEPING_LIST : public LIST_CONTROL {
 public:
  // Asked about hidden columns during a reset: false for column 3 lets it come back, while column
  // 2 stays hidden.
  bool KeepColumnHidden(int column) const override { return column != 3; }
};

TEST(ListColumnSizes, ResetKeepsHiddenColumnsHiddenAndShowsTheSortMark) {
  KEEPING_LIST list;
  FillTools(list);
  list.SetHeaderImageList(800, 7);
  list.SortBy(1, false);
  list.SetColumnWidth(2, 0);
  list.SetColumnWidth(3, 0);
  // A width of 3 is narrow but not hidden, so the reset has to widen it.
  list.SetColumnWidth(0, 3);
  list.OnListCommand(LIST_CONTROL::ID_RESET_COLUMN_SIZES);
  EXPECT_EQ(list.GetColumnWidth(2), 0);
  EXPECT_GT(list.GetColumnWidth(3), 0);  // this list lets column 3 come back
  EXPECT_GT(list.GetColumnWidth(0), 3);
  EXPECT_EQ(list.GetHeaderImage(1), 1);
  // Without keep hidden every column comes back.
  list.ResetColumnSizes(false);
  EXPECT_GT(list.GetColumnWidth(2), 0);
}

TEST(ListLayout, SavedWidthsAndOrderComeBackInTheStoredFormats) {
  LIST_CONTROL list;
  FillTools(list);
  // The zero has to survive the round trip, or a hidden column would reappear on loading.
  const int widths[] = {80, 0, 45, 120};
  for (int c = 0; c < 4; ++c) list.SetColumnWidth(c, widths[c]);
  ASSERT_TRUE(list.SetColumnOrder({2, 0, 3, 1}));
  list.SaveColumnLayout(KEY);

  REGKEY key(HKEY_CURRENT_USER, KEY);
  QString stored;
  ASSERT_TRUE(key.ReadString(QStringLiteral("Column Widths"), stored));
  // Widths are stored by column index, not by display position: the order 2, 0, 3, 1 does not show
  // here.
  EXPECT_EQ(stored, QStringLiteral("80,0,45,120"));
  uint8_t order[17] = {};
  // Goes in as the room in the buffer and comes back as the bytes read. The buffer is one byte
  // longer than the 16 expected, so a 17-byte value would be noticed.
  DWORD size = sizeof order;
  ASSERT_TRUE(key.QueryValue(QStringLiteral("Column Order"), order, &size));
  ASSERT_EQ(size, 16u);
  // Four bytes a column, lowest byte first, holding the column indexes in display order.
  const uint8_t expected[16] = {2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(0, memcmp(order, expected, 16));

  LIST_CONTROL again;
  FillTools(again);
  EXPECT_TRUE(again.LoadColumnLayout(KEY));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(again.GetColumnWidth(c), widths[c]) << c;
  EXPECT_EQ(again.GetColumnOrder(), (std::vector<int>{2, 0, 3, 1}));

  // Fewer stored widths than columns: the rest take the automatic width.
  key.WriteString(QStringLiteral("Column Widths"), QStringLiteral("33,44"));
  LIST_CONTROL fewer;
  FillTools(fewer);
  EXPECT_TRUE(fewer.LoadColumnLayout(KEY));
  EXPECT_EQ(fewer.GetColumnWidth(1), 44);
  EXPECT_GT(fewer.GetColumnWidth(3), 0);

  // No columns: nothing read.
  LIST_CONTROL bare;
  EXPECT_FALSE(bare.LoadColumnLayout(KEY));
}

TEST(ListLayout, OlderWidthsStopAtAGapAndOnlyAPermutationOrders) {
  REGKEY key(HKEY_CURRENT_USER, KEY);
  // The low half, 0x0060, gives a width of 96; the 5 in the high half must be ignored.
  key.WriteDword(QStringLiteral("Column 0"), 0x00050060);  // low 16 bits used
  key.WriteDword(QStringLiteral("Column 1"), 70);
  // Writes the indexes lowest byte first whatever the machine's byte order. The cast to unsigned
  // makes -1 go out as four 0xFF bytes.
  const auto writeOrder = [&key](std::vector<int32_t> order) {
    QByteArray bytes;
    for (const int32_t c : order)
      for (int shift = 0; shift < 32; shift += 8) bytes += char(uint32_t(c) >> shift & 0xFF);
    key.WriteBinary(QStringLiteral("Column Order"), bytes.constData(), DWORD(bytes.size()));
  };
  writeOrder({1, 0, 2});

  // Three columns, "Column 2" missing: false, the first two widths applied, the order not read.
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("A\tB\tC"));
  // A width of its own shows below that the missing value left this column untouched.
  list.SetColumnWidth(2, 55);
  EXPECT_FALSE(list.LoadColumnLayout(KEY));
  EXPECT_EQ(list.GetColumnWidth(0), 0x60);
  EXPECT_EQ(list.GetColumnWidth(1), 70);
  EXPECT_EQ(list.GetColumnWidth(2), 55);
  EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{0, 1, 2}));

  // Complete older widths: true, and a valid order is applied.
  key.WriteDword(QStringLiteral("Column 2"), 90);
  EXPECT_TRUE(list.LoadColumnLayout(KEY));
  EXPECT_EQ(list.GetColumnWidth(2), 90);
  EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{1, 0, 2}));

  // Orders that are no permutation of the columns change nothing.
  for (const std::vector<int32_t> &bad : {std::vector<int32_t>{0, 0, 1}, {0, 1, 3}, {2, -1, 0}, {1, 0}}) {
    // The bad orders hold a duplicate, an index past the end, a negative index, and too few
    // entries.
    writeOrder(bad);
    LIST_CONTROL other;
    other.InsertColumns(QStringLiteral("A\tB\tC"));
    // Moves away from the default order first, so that a refused order can be told from a reset to
    // 0, 1, 2.
    other.GetHeaderCtrl()->moveSection(2, 0);
    // True even so: the widths decide the result, and a refused order does not turn it to false.
    EXPECT_TRUE(other.LoadColumnLayout(KEY));
    EXPECT_EQ(other.GetColumnOrder(), (std::vector<int>{2, 0, 1})) << bad.size();
    for (int c = 0; c < 3; ++c) EXPECT_GT(other.GetHeaderCtrl()->sectionSize(c), 0);
  }
  EXPECT_FALSE(list.SetColumnOrder({0, 0, 1}));
}

TEST(ListMenu, ItemsEnabledByRowsAndSelectionAndCommandsRun) {
  LIST_CONTROL list;
  FillTools(list);
  // Fills a fresh menu on each call, so the enabled states follow the selection at that moment. An
  // item becomes "id text enabled", with 1 or 0 at the end.
  const auto states = [&list] {
    QMenu menu;
    list.FillContextMenu(menu);
    QStringList out;
    for (QAction *a : menu.actions())
      out << (a->isSeparator()
                  ? QStringLiteral("-")
                  : QStringLiteral("%1 %2 %3").arg(a->data().toInt()).arg(a->text()).arg(a->isEnabled()));
    return out;
  };
  EXPECT_EQ(states(), (QStringList{"20001 &Copy All to Clipboard 1", "20002 &Print All 1",
                                   "20003 Copy &Selection to Clipboard 0", "20004 Pr&int Selection 0", "-",
                                   "20005 Reset Column Si&zes 1"}));
  list.SelectItem(1, true);
  EXPECT_TRUE(states()[2].endsWith(QLatin1Char('1')));
  EXPECT_TRUE(states()[3].endsWith(QLatin1Char('1')));
  list.OnListCommand(LIST_CONTROL::ID_COPY_SELECTION);
  // No column is hidden, so Id is in the copy as well.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("Serial\tModel\tId\tDue\r\nS-2\tM 20\t8\t03/04/2024\r\n"));
  list.OnListCommand(LIST_CONTROL::ID_COPY_ALL);
  EXPECT_EQ(QGuiApplication::clipboard()->text().count(QStringLiteral("\r\n")), 4);

  LIST_CONTROL empty;
  empty.InsertColumns(QStringLiteral("A"));
  QMenu menu;
  empty.FillContextMenu(menu);
  EXPECT_FALSE(menu.actions()[0]->isEnabled());
  EXPECT_FALSE(menu.actions()[1]->isEnabled());
  // Resetting the sizes needs no rows, so it stays enabled when copy and print are not. Index 5
  // follows the separator at 4.
  EXPECT_TRUE(menu.actions()[5]->isEnabled());
}

// A list of 100 rows (or `rows`) showing exactly ten whole rows.
class PAGED_LIST {
 public:
  explicit PAGED_LIST(int rows) {
    List.InsertColumns(QStringLiteral("Row"));
    for (int i = 0; i < rows; ++i) List.AddRow(QString::number(i));
    List.resize(300, 400);
    List.show();
    // The real viewport height is needed below, and it is settled only once the window is on
    // screen. EXPECT, because ASSERT cannot be used in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&List));
    // Without rows there is no size hint, so the font height stands in and the division of space
    // still works.
    const int rowHeight = List.sizeHintForRow(0) > 0 ? List.sizeHintForRow(0) : List.fontMetrics().height();
    // Window height less viewport height is what header and frame take up. Ten rows and a half are
    // added to it: the half row absorbs small differences without counting as a whole row.
    List.resize(300, List.height() - List.viewport()->height() + 10 * rowHeight + rowHeight / 2);
    QApplication::processEvents();
  }
  // Brings the list to a known state before a key press: scrolled first, then cleared, then
  // focused. An empty list has no index to scroll to, and a negative focused row skips setting the
  // focus.
  void Start(int top, int focused) {
    if (List.GetItemCount() > 0) List.scrollTo(List.Model()->index(top, 0), QAbstractItemView::PositionAtTop);
    List.ClearSelection();
    if (focused >= 0) List.SetFocusedRow(focused);
  }
  LIST_CONTROL List;
};

TEST(ListPaging, PageKeysMoveByAPageAndKeepTheOffset) {
  PAGED_LIST paged(100);
  LIST_CONTROL &list = paged.List;
  // The expected rows below all assume ten rows to a page, so the test stops here if the sizing
  // failed.
  ASSERT_EQ(list.GetCountPerPage(), 10);
  struct CASE {
    int Top, Focused;
    Qt::Key Key;
    int Selected, NewTop;
  };
  // The page moves by ten and the focused row keeps its distance from the top. From top 85 and row
  // 87, ten further would be 95, but the last full page starts at 90, so the result is 90 + 2 =
  // 92.
  const CASE cases[] = {
      {0, 3, Qt::Key_PageDown, 13, 10},    // one page on, same place on the page
      {90, 95, Qt::Key_PageDown, 99, 90},  // last page: the page stays, the last row
      {90, 99, Qt::Key_PageDown, 99, 90}, {20, 22, Qt::Key_PageUp, 12, 10},
      {0, 4, Qt::Key_PageUp, 0, 0},        // first page: the first row
      {5, 5, Qt::Key_PageUp, 0, 0},        // part of a page up: the offset from the new top
      {85, 87, Qt::Key_PageDown, 92, 90},  // never past the last full page
      {0, -1, Qt::Key_PageDown, 10, 10},   // no focused row: as if the top row had it
      {30, -1, Qt::Key_PageUp, 20, 20},
  };
  for (const CASE &c : cases) {
    paged.Start(c.Top, c.Focused);
    // A wrong starting position would make the outcome meaningless, so it is checked before the
    // key is sent.
    ASSERT_EQ(list.GetTopIndex(), c.Top);
    QTest::keyClick(&list, c.Key);
    const std::vector<int> selected = list.GetSelectedRows();
    ASSERT_EQ(selected.size(), 1u) << c.Top << " " << c.Focused;
    EXPECT_EQ(selected[0], c.Selected) << c.Top << " " << c.Focused;
    EXPECT_EQ(list.GetFocusedRow(), c.Selected);
    EXPECT_EQ(list.GetTopIndex(), c.NewTop) << c.Top << " " << c.Focused;
  }
  // With Ctrl or Shift the list's own handling does not run.
  paged.Start(0, 3);
  QTest::keyClick(&list, Qt::Key_PageDown, Qt::ShiftModifier);
  // Row 13 is what the plain key selects from this position, so any other selection shows the key
  // went elsewhere.
  EXPECT_NE(list.GetSelectedRows(), (std::vector<int>{13}));
}

TEST(ListPaging, ShortAndEmptyListsNeverSelectAMissingRow) {
  PAGED_LIST shortList(15);
  shortList.Start(0, 2);
  QTest::keyClick(&shortList.List, Qt::Key_PageDown);
  // With 15 rows the last full page starts at 5, and the offset of 2 is kept: 5 + 2 = 7.
  EXPECT_EQ(shortList.List.GetSelectedRows(), (std::vector<int>{7}));
  EXPECT_EQ(shortList.List.GetTopIndex(), 5);

  PAGED_LIST empty(0);
  for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
    QTest::keyClick(&empty.List, key);
    EXPECT_EQ(empty.List.GetFocusedRow(), -1);
    EXPECT_EQ(empty.List.GetSelectedCount(), 0);
  }
}

// Has no click handler of its own: the button carries IDC_COPY_LIST, and the base class, which was
// given the list, has to act on that id.
class BUTTONS_DIALOG : public SIZEABLE_DIALOG_WITH_LIST_CONTROL {
 public:
  explicit BUTTONS_DIALOG(LIST_CONTROL *list) : SIZEABLE_DIALOG_WITH_LIST_CONTROL(4102, nullptr, list) {
    setWindowTitle(QStringLiteral("Tools due"));
    list->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
    Copy = new QPushButton(QStringLiteral("Copy"), this);
    SetControlId(Copy, IDC_COPY_LIST);
    layout->addWidget(Copy);
  }
  // The last part of the registry path the layout is stored under, so it has to match the end of
  // KEY.
  QString GetDialogName() const override { return QStringLiteral("ToolsDue"); }
  QPushButton *Copy;
};

TEST(ListInDialog, CopyButtonCopiesEverythingAndLayoutIsKeptOnClose) {
  // Together with the dialog's name this makes the path in KEY, where the layout is looked for at
  // the end.
  APP_SERVICES::SetApplicationRegistryKey(QStringLiteral("Software\\Vorn\\ZEP"));
  // On the heap because the dialog becomes its parent and deletes it; a local list would be
  // destroyed twice.
  auto *list = new LIST_CONTROL;
  BUTTONS_DIALOG dialog(list);
  FillTools(*list);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  list->SetRedraw(true);
  list->SetColumnWidth(2, 0);
  // One selected row and one hidden column, both of which the button must ignore: four lines and
  // the Id column are expected.
  list->SelectItem(0, true);
  QTest::mouseClick(dialog.Copy, Qt::LeftButton);
  const std::vector<QStringList> rows = ClipboardAsCsv();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (QStringList{"Serial", "Model", "Id", "Due"}));
  // The click must hand the focus back to the list, so the keyboard works there again.
  EXPECT_EQ(dialog.focusWidget(), list);

  list->SetColumnWidth(0, 77);
  // Closing is what stores the layout; nothing here calls SaveColumnLayout. The second list then
  // loads it straight from KEY.
  dialog.reject();
  LIST_CONTROL again;
  FillTools(again);
  EXPECT_TRUE(again.LoadColumnLayout(KEY));
  EXPECT_EQ(again.GetColumnWidth(0), 77);
  EXPECT_EQ(again.GetColumnWidth(2), 0);
}

}  // namespace
