/*
 * Moves selected rows with Alt and the arrow keys and by drag and drop, then checks the order of
 * the names, the selection and the number of moves reported. The ListDrag fixture supplies a shown
 * list of six rows and stands in for the mouse by sending the drag events itself, as a real drag
 * would run its own event loop. COUNTING_LIST counts OnRowsMoved, so a refused move can be told
 * from one that put the rows back where they were. The last test puts the list between two edit
 * fields in a dialog to watch the keyboard focus.
 */
#include "ui/lists/list_drag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "foundation/app_services.h"
#include "list_control_test_support.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/lists/list_control_model.h"

namespace {

using LIST_TEST::ColumnTexts;

class COUNTING_LIST : public LIST_CONTROL_WITH_DRAG {
 public:
  void OnRowsMoved() override { ++Moves; }
  int Moves = 0;
};

// Six rows r0..r5 with item data 100..105, check boxes, r3 checked; shown, so rows have places.
class ListDrag : public testing::Test {
 protected:
  void SetUp() override {
    List.InsertColumns(QStringLiteral("Name\tValue"));
    List.SetCheckBoxes(true);
    for (int i = 0; i < 6; ++i) {
      List.AddRow(QStringLiteral("r%1\t%2").arg(i).arg(i * 10));
      List.SetItemData(i, 100 + i);
    }
    // One checked row among unchecked ones shows whether the check state moves with its row.
    List.SetCheck(3, true);
    List.resize(300, 400);
    List.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
  }
  void Select(std::initializer_list<int> rows) {
    // SelectItem adds to the selection, so the old one has to go first.
    List.ClearSelection();
    for (int row : rows) List.SelectItem(row, true);
  }
  QStringList Names() const { return ColumnTexts(List, 0); }
  QPoint PointOfRow(int row) const { return List.visualRect(List.Model()->index(row, 0)).center(); }
  // 30 pixels under the last row is empty list area, where a drop means behind all the rows.
  QPoint BelowLastRow() const {
    return List.visualRect(List.Model()->index(List.GetItemCount() - 1, 0)).bottomLeft() + QPoint(5, 30);
  }
  // Drags data over the list to a point and drops it there; answers whether the move was offered
  // and whether the drop was taken.
  std::pair<bool, bool> DragAndDrop(QMimeData *data, const QPoint &point) {
    // In a real drag QDrag owns the data. Here the events hold just the bare pointer, so it is
    // kept until the last of them is handled and then deleted.
    std::unique_ptr<QMimeData> owned(data);
    QDragEnterEvent enter(point, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List.viewport(), &enter);
    QDragMoveEvent move(point, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List.viewport(), &move);
    // All three must hold: the entry and the move accepted, and the action still a move, not a
    // copy.
    const bool offered = enter.isAccepted() && move.isAccepted() && move.dropAction() == Qt::MoveAction;
    QDropEvent drop(QPointF(point), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent even if the move was refused, so the drop handler has to refuse it by
    // itself.
    QApplication::sendEvent(List.viewport(), &drop);
    return {offered, drop.isAccepted()};
  }

  COUNTING_LIST List;
};

TEST_F(ListDrag, AltDownAndAltUpMoveTheSelectedRowsOnePlace) {
  Select({2, 3});
  QTest::keyClick(&List, Qt::Key_Down, Qt::AltModifier);
  // r4 steps over the pair, from row 4 to row 2, and the pair moves down to rows 3 and 4.
  EXPECT_EQ(Names(), (QStringList{"r0", "r1", "r4", "r2", "r3", "r5"}));
  EXPECT_EQ(List.GetSelectedRows(), (std::vector<int>{3, 4}));
  EXPECT_EQ(List.GetFocusedRow(), 3);
  // Item data and check states travel with their rows.
  EXPECT_EQ(List.GetItemData(4), 103);
  EXPECT_TRUE(List.GetCheck(4));
  EXPECT_FALSE(List.GetCheck(3));
  EXPECT_EQ(List.GetItemData(2), 104);

  // Rows 2 and 3 now hold r4 and r2, not the pair moved before. Moving them up sends r1 from row 1
  // to row 3.
  Select({2, 3});
  QTest::keyClick(&List, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Names(), (QStringList{"r0", "r4", "r2", "r1", "r3", "r5"}));
  EXPECT_EQ(List.GetSelectedRows(), (std::vector<int>{1, 2}));
  EXPECT_EQ(List.Moves, 2);
}

TEST_F(ListDrag, MovesPastEitherEndDoNothing) {
  // Row 2 has room above it, but row 0 has none, so the whole selection stays. Moving row 2 alone
  // would change the distance between the selected rows.
  Select({0, 2});
  QTest::keyClick(&List, Qt::Key_Up, Qt::AltModifier);
  Select({5});
  QTest::keyClick(&List, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Names(), (QStringList{"r0", "r1", "r2", "r3", "r4", "r5"}));
  EXPECT_EQ(List.Moves, 0);
  EXPECT_EQ(List.GetSelectedRows(), (std::vector<int>{5}));
}

TEST_F(ListDrag, DroppedRowsKeepTheirOrder) {
  Select({1, 2});
  EXPECT_EQ(DragAndDrop(List.MakeDragData(), BelowLastRow()), std::make_pair(true, true));
  EXPECT_EQ(Names(), (QStringList{"r0", "r3", "r4", "r5", "r1", "r2"}));
  EXPECT_EQ(List.GetSelectedRows(), (std::vector<int>{4, 5}));

  // Rows on both sides of the target: they follow it, in their order.
  List.ResetList();
  for (int i = 0; i < 6; ++i) List.AddRow(QStringLiteral("r%1").arg(i));
  // Row 0 lies above the target and rows 3 to 5 below it. The target r1 ends up first, the four
  // follow as r0, r3, r4, r5, and the unselected r2 comes last.
  Select({0, 3, 4, 5});
  EXPECT_EQ(DragAndDrop(List.MakeDragData(), PointOfRow(1)), std::make_pair(true, true));
  EXPECT_EQ(Names(), (QStringList{"r1", "r0", "r3", "r4", "r5", "r2"}));
  EXPECT_EQ(List.GetSelectedRows(), (std::vector<int>{1, 2, 3, 4}));

  // Moving up, the rows land before the target.
  Select({3, 4});
  EXPECT_EQ(DragAndDrop(List.MakeDragData(), PointOfRow(1)), std::make_pair(true, true));
  // Rows 3 and 4 held r4 and r5, and the target in row 1 was r0, which now stands behind them.
  EXPECT_EQ(Names(), (QStringList{"r1", "r4", "r5", "r0", "r3", "r2"}));
  EXPECT_EQ(List.Moves, 3);
}

TEST_F(ListDrag, OnlyOwnRowsOnAnUnselectedPlaceAreTaken) {
  COUNTING_LIST other;
  other.InsertColumns(QStringLiteral("Name"));
  other.AddRow(QStringLiteral("x"));
  // The token ties drag data to the list that made it, so rows of another list can be refused even
  // though both lists are of the same class.
  EXPECT_NE(other.GetDragToken(), List.GetDragToken());
  Select({2});
  EXPECT_EQ(DragAndDrop(other.MakeDragData(), PointOfRow(4)), std::make_pair(false, false));

  auto *text = new QMimeData;
  // The text matches a row's name, but plain text carries no rows and must not be taken for them.
  text->setText(QStringLiteral("r2"));
  EXPECT_EQ(DragAndDrop(text, PointOfRow(4)), std::make_pair(false, false));

  Select({2, 4});
  // Row 4 is itself selected, so it can't serve as the target for the rows being moved.
  EXPECT_EQ(DragAndDrop(List.MakeDragData(), PointOfRow(4)), std::make_pair(false, false));
  EXPECT_EQ(Names(), (QStringList{"r0", "r1", "r2", "r3", "r4", "r5"}));
  EXPECT_EQ(List.Moves, 0);
}

TEST_F(ListDrag, ADisabledListMovesNothing) {
  List.DisableDrag();
  Select({2, 3});
  QTest::keyClick(&List, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Names(), (QStringList{"r0", "r1", "r2", "r3", "r4", "r5"}));
  // Disabling covers both ways: the keys do nothing, and the view is told not to start a drag from
  // the row.
  EXPECT_FALSE(List.Model()->flags(List.Model()->index(2, 0)) & Qt::ItemIsDragEnabled);
}

class DRAG_LIST_DIALOG : public SIZEABLE_DIALOG_WITH_LIST_CONTROL {
 public:
  explicit DRAG_LIST_DIALOG(LIST_CONTROL_WITH_DRAG *list)
      : SIZEABLE_DIALOG_WITH_LIST_CONTROL(4101, nullptr, list) {
    auto *layout = new QVBoxLayout(this);
    // The fields before and after the list give the focus somewhere to go; without them the focus
    // checks below would prove little.
    layout->addWidget(new QLineEdit(this));
    list->setParent(this);
    layout->addWidget(list);
    layout->addWidget(new QLineEdit(this));
  }
  QString GetDialogName() const override { return QStringLiteral("DragListDialog"); }
};

TEST(ListDragInDialog, AltArrowsMoveRowsAndNeverTheFocus) {
  APP_SERVICES::SetApplicationRegistryKey(QStringLiteral("Software\\Vorn\\ZEP"));
  auto *list = new LIST_CONTROL_WITH_DRAG;
  DRAG_LIST_DIALOG dialog(list);
  list->InsertColumns(QStringLiteral("Column"));
  for (const char *name : {"a", "b", "c"}) list->AddRow(QString::fromLatin1(name));
  dialog.show();
  // focusWidget answers null while no window of the application is active.
  QApplication::setActiveWindow(&dialog);
  list->SetRedraw(true);
  list->setFocus();
  list->SelectItem(0, true);
  // The first row can't move up, but the list must still use up the key, or it would pass on to
  // the dialog.
  QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), list);
  list->ClearSelection();
  list->SelectItem(2, true);
  QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), list);
  // Row 2 has room above it, so c changes places with b. This shows that the keys did reach the
  // list in the two steps before.
  QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(ColumnTexts(*list, 0), (QStringList{"a", "c", "b"}));
}

}  // namespace
