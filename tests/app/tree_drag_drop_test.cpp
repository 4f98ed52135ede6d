// Dragging a tool in the department and tool tree, on SQLite and PostgreSQL: which items accept
// the drop, the move in the database (read back with sqlite3/psql) and in the tree with the
// tool's children, the rest that opens and closes a department on the clock seam, drags of
// another tree refused, and a failed update that leaves the item where it was.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <memory>

#include "app/tree_control_with_drag.h"
#include "app/tree_holder.h"
#include "support/tool_fixture.h"
#include "tree_test_support.h"

using namespace DB_TEST;
using namespace TOOL_FIXTURE;

namespace {

class TreeDragDrop : public TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Assembly = AddDepartment(D(), u"Assembly"_qs);
    Paint = AddDepartment(D(), u"Paint"_qs);
    const int32_t cw = AddTemplate(D(), u"CW-50"_qs);
    Tool = AddTool(D(), u"T2"_qs, cw, Assembly, -1, true);
    AddTool(D(), u"A3"_qs, cw, Paint);
    AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-01 11:00:00"_qs));
    AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-04 10:00:00"_qs).Iso().Calibration(5));
    Holder = std::make_unique<TREE_HOLDER>();
    Holder->resize(400, 600);
    Holder->show();
    Tree()->expandAll();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    Holder.reset();
    TreeDbTest::TearDown();
  }
  TREE_CONTROL_WITH_DRAG *Tree() { return Holder->GetTree(); }
  QTreeWidgetItem *Item(const QString &path) {
    QTreeWidgetItem *item = Tree()->FindPathItem(path);
    EXPECT_TRUE(item) << path.toStdString();
    return item;
  }
  // A point on the item's icon, or (beside) well right of its label.
  QPoint On(QTreeWidgetItem *item, bool beside = false) {
    Tree()->scrollToItem(item);
    const QRect rect = Tree()->visualItemRect(item);
    return QPoint(beside ? rect.left() + 300 : rect.left() + 4, rect.center().y());
  }
  QString DepartmentOfTool() {
    return Oracle(u"select department_id from tools where serial_number='T2'"_qs);
  }

  int32_t Assembly = 0, Paint = 0, Tool = 0;
  std::unique_ptr<TREE_HOLDER> Holder;
};
ZEP_BACKENDS(TreeDragDrop);

TEST_P(TreeDragDrop, OnlyAnotherDepartmentAcceptsAndTheToolMovesWithItsChildren) {
  QTreeWidgetItem *tool = Item(u"Departments\\Assembly\\T2 (CW-50)"_qs);
  ASSERT_TRUE(tool);
  const int children = tool->childCount();
  ASSERT_GT(children, 0);
  QStringList childLabels;
  for (int i = 0; i < children; ++i) childLabels << tool->child(i)->text(0);
  EXPECT_TRUE(TREE_CONTROL_WITH_DRAG::IsItemDisabled(tool));  // scrapped
  std::unique_ptr<QMimeData> data(Tree()->MakeDragData(tool));
  ASSERT_TRUE(data);
  // Departments, groups and entries start no drag.
  EXPECT_EQ(Tree()->MakeDragData(Item(u"Departments\\Paint"_qs)), nullptr);
  EXPECT_EQ(Tree()->MakeDragData(tool->child(0)), nullptr);

  struct CASE {
    QString Path;
    bool Beside;
    bool Accepts;
  } cases[] = {
      {u"Departments\\Assembly"_qs, false, false},           // its own department
      {u"Departments\\Paint\\A3 (CW-50)"_qs, false, false},  // another tool
      {tool->child(0)->text(0).prepend(u"Departments\\Assembly\\T2 (CW-50)\\"_qs), false, false},  // a group
      {u"Departments"_qs, false, false},                                                           // the root
      {u"Departments\\Paint"_qs, true, false},  // beside another department
      {u"Departments\\Paint"_qs, false, true},  // on another department
  };
  for (const CASE &c : cases) {
    QTreeWidgetItem *target = Item(c.Path);
    ASSERT_TRUE(target) << c.Path.toStdString();
    const QPoint point = On(target, c.Beside);
    EXPECT_EQ(Tree()->CanDrop(data.get(), point), c.Accepts) << c.Path.toStdString();
    EXPECT_EQ(Tree()->OnDragOver(data.get(), point), c.Accepts ? Qt::MoveAction : Qt::IgnoreAction)
        << c.Path.toStdString();
    if (!c.Accepts) EXPECT_FALSE(Tree()->OnDrop(data.get(), point)) << c.Path.toStdString();
  }
  EXPECT_EQ(DepartmentOfTool(), QString::number(Assembly));

  // The drag enters, moves and drops, delivered as the system delivers them.
  const QPoint onPaint = On(Item(u"Departments\\Paint"_qs));
  QDragEnterEvent enter(onPaint, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree()->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(onPaint, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree()->viewport(), &move);
  EXPECT_TRUE(move.isAccepted());
  EXPECT_EQ(move.dropAction(), Qt::MoveAction);
  QDropEvent drop(QPointF(onPaint), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree()->viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(DepartmentOfTool(), QString::number(Paint));
  QTreeWidgetItem *moved = Item(u"Departments\\Paint\\T2 (CW-50)"_qs);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(Tree()->FindPathItem(u"Departments\\Assembly\\T2 (CW-50)"_qs));
  EXPECT_EQ(Tree()->currentItem(), moved);
  EXPECT_EQ(TREE_CONTROL::GetItemData(moved), Tool);
  EXPECT_FALSE(TREE_CONTROL_WITH_DRAG::IsItemDisabled(moved));  // greyed again by the next refill
  EXPECT_FALSE(moved->isExpanded());
  QStringList movedLabels;
  for (int i = 0; i < moved->childCount(); ++i) movedLabels << moved->child(i)->text(0);
  EXPECT_EQ(movedLabels, childLabels);
  // The tree refilled from the database agrees.
  Holder->FillTree();
  EXPECT_TRUE(Tree()->FindPathItem(u"Departments\\Paint\\T2 (CW-50)"_qs));
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(TreeDragDrop, RestingOnADepartmentTogglesItAndOtherTreesAreRefused) {
  CLOCK::SetFakeNow(MakeLocalTime(2024, 6, 1, 12, 0, 0));
  QTreeWidgetItem *tool = Item(u"Departments\\Assembly\\T2 (CW-50)"_qs);
  std::unique_ptr<QMimeData> data(Tree()->MakeDragData(tool));
  QTreeWidgetItem *paint = Item(u"Departments\\Paint"_qs);
  paint->setExpanded(false);
  QCoreApplication::processEvents();
  const QPoint point = On(paint);
  EXPECT_EQ(Tree()->OnDragOver(data.get(), point), Qt::MoveAction);
  EXPECT_EQ(Tree()->currentItem(), paint);
  CLOCK::AdvanceFake(1);
  Tree()->OnDragOver(data.get(), point);
  EXPECT_FALSE(paint->isExpanded());
  CLOCK::AdvanceFake(1);
  Tree()->OnDragOver(data.get(), point);
  EXPECT_TRUE(paint->isExpanded());
  // A new period: 1.5 s more closes it again.
  Tree()->OnDragOver(data.get(), point);
  CLOCK::AdvanceFake(2);
  Tree()->OnDragOver(data.get(), point);
  EXPECT_FALSE(paint->isExpanded());

  // A drag of another tree (another window of the program) and data of another kind are refused.
  TREE_HOLDER other;
  QTreeWidgetItem *otherTool = other.GetTree()->FindPathItem(u"Departments\\Assembly\\T2 (CW-50)"_qs);
  ASSERT_TRUE(otherTool);
  std::unique_ptr<QMimeData> foreign(other.GetTree()->MakeDragData(otherTool));
  EXPECT_FALSE(Tree()->CanDrop(foreign.get(), On(paint)));
  QMimeData text;
  text.setText(u"T2"_qs);
  EXPECT_FALSE(Tree()->CanDrop(&text, On(paint)));
  // A tree that does not move refuses its own drags too.
  Tree()->SetMoveAllowed(false);
  EXPECT_FALSE(Tree()->CanDrop(data.get(), On(paint)));
  EXPECT_EQ(DepartmentOfTool(), QString::number(Assembly));
}

TEST_P(TreeDragDrop, FailedUpdateLeavesTheItemPut) {
  if (IsPostgres()) {
    Oracle(
        u"create function zep_refuse() returns trigger as $$ begin raise exception 'refused'; end $$ "
        "language plpgsql; create trigger zep_refuse before update on tools for each row execute "
        "function zep_refuse();"_qs);
  } else {
    Oracle(u"create trigger zep_refuse before update on tools begin select raise(abort,'refused'); end;"_qs);
  }
  QTreeWidgetItem *tool = Item(u"Departments\\Assembly\\T2 (CW-50)"_qs);
  std::unique_ptr<QMimeData> data(Tree()->MakeDragData(tool));
  EXPECT_TRUE(Tree()->OnDrop(data.get(), On(Item(u"Departments\\Paint"_qs))));
  EXPECT_EQ(TakeReports().size(), 1u);
  EXPECT_EQ(Tree()->FindPathItem(u"Departments\\Assembly\\T2 (CW-50)"_qs), tool);
  EXPECT_FALSE(Tree()->FindPathItem(u"Departments\\Paint\\T2 (CW-50)"_qs));
  EXPECT_EQ(DepartmentOfTool(), QString::number(Assembly));
  // A tool deleted meanwhile changes no row: the item stays too.
  Oracle(u"drop trigger zep_refuse"_qs + (IsPostgres() ? u" on tools"_qs : QString()));
  Oracle(u"delete from tools where serial_number='T2'"_qs);
  EXPECT_FALSE(Tree()->MoveToolToDepartment(tool, Item(u"Departments\\Paint"_qs)));
  EXPECT_EQ(Tree()->FindPathItem(u"Departments\\Assembly\\T2 (CW-50)"_qs), tool);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
