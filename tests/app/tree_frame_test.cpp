// The tree in the running program, through the main frame's router and key filter: in the Wev
// product a changed, deleted or scrapped tool has the serial tools identified again (a fake
// manager counts), a tool's label edit opens its dialog instead, and no label edit starts during
// a drag; F5 during a label edit ends the edit before the refill; Enter on a tree entry is the
// tree's even while a list window is active.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

#include "app/app.h"
#include "app/command_router.h"
#include "app/frame_entry_points.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_bar.h"
#include "app/tree_control_with_drag.h"
#include "app/tree_dialogs.h"
#include "app/tree_keys.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "foundation/com_ports.h"
#include "foundation/edition.h"
#include "instruments/fake_tool_access.h"
#include "ui/controls/msgbox_styles.h"
#include "views/register_view_services.h"
#include "views/tool_templates_view.h"

namespace {

using P = EDITION::PRODUCT;

class TreeInFrame : public ::testing::Test {
 protected:
  void Start(P product) {
    SetSerialDeviceSource([] { return QList<SERIAL_DEVICE>(); });
    SetComPortStore({[] { return std::map<unsigned, QString>(); }, [](unsigned, const QString &) {}});
    EDITION::Set(EDITION::BRAND::VORN, product);
    ResetTreeEntryPoints();
    APP::SetMessageBoxHook([this](const QString &text, const QString &, uint32_t) {
      Messages << text;
      return Answer;
    });
    ASSERT_TRUE(App.InitInstance({QStringLiteral("/W")}));
    Frame = App.GetMainFrame();
    ASSERT_TRUE(Frame);
    Bar = qobject_cast<TREE_BAR *>(Frame->GetTreeBar());
    ASSERT_TRUE(Bar);
    File = DefaultDatabaseFilePath();
    Kept = SerialToolAccess();
    SetSerialToolAccess(&Tools);
    // The tree's dialogs are answered with OK as they stand.
    TreeEntryPoints().RunDialog = [this](QWidget *dialog) {
      ++Dialogs;
      auto *d = static_cast<DIALOG_WITH_CLEAR *>(dialog);
      d->show();
      d->OnOK();
      return d->result();
    };
  }
  void TearDown() override {
    SetSerialToolAccess(Kept);
    App.ExitInstance();
    APP::SetMessageBoxHook(nullptr);
    ResetTreeEntryPoints();
    ResetComPortDefaults();
    EDITION::Reset();
  }
  QString Sql(const QString &sql) { return QString::fromUtf8(Sqlite(File, sql)); }
  QTreeWidgetItem *Select(const QString &path) {
    EXPECT_TRUE(Frame->SelectTreePath(path)) << path.toStdString();
    return Bar->GetTree()->currentItem();
  }
  // The user clicks into the tree: the main window is active again after a dialog (whose
  // window events are over first).
  void FocusTree() {
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(Frame);
    Bar->FocusTree();
  }
  // A key where the user's focus is, and what it queued.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : Frame, Qt::Key(key), modifiers);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  QLineEdit *Editor() { return Bar->GetTree()->GetEditControl(); }

  RECORDED_BOXES Boxes;  // the database error box
  APP App;
  MAINFRAME *Frame = nullptr;
  TREE_BAR *Bar = nullptr;
  QString File;
  FAKE_TOOL_ACCESS Tools;
  SERIALTOOL_TOOL_ACCESS *Kept = nullptr;
  QStringList Messages;
  int Answer = IDYES;
  int Dialogs = 0;
};

TEST_F(TreeInFrame, WevToolChangesHaveTheToolsIdentifiedAgain) {
  Start(P::WEV);
  Sql(u"update tools set model_number='W1' where serial_number='SAMPLE';"
      u"insert into tools (serial_number, model_number, tool_template_id, department_id, scrapped) "
      u"select 'GONE', 'W2', 0, department_id, 'N' from tools where serial_number='SAMPLE'"_qs);
  Frame->RefreshTree();
  const QString sample = u"Departments\\Sample\\SAMPLE (W1)"_qs;

  // Change Tool Template (the Wev dialog renames the tool): after OK only.
  Select(sample);
  ASSERT_TRUE(Frame->RouteCommand(TREE_BAR::ID_CHANGE_TOOL_TEMPLATE));
  EXPECT_EQ(Dialogs, 1);
  EXPECT_EQ(Tools.Reidentified, 1);
  TreeEntryPoints().RunDialog = [this](QWidget *) { return ++Dialogs, int(QDialog::Rejected); };
  ASSERT_TRUE(Frame->RouteCommand(TREE_BAR::ID_CHANGE_TOOL_TEMPLATE));
  EXPECT_EQ(Tools.Reidentified, 1);

  // Scrap Tool, each way.
  ASSERT_TRUE(Frame->RouteCommand(TREE_BAR::ID_SCRAP_TOOL));
  EXPECT_EQ(Sql(u"select scrapped from tools where serial_number='SAMPLE'"_qs), u"Y"_qs);
  EXPECT_EQ(Tools.Reidentified, 2);
  ASSERT_TRUE(Frame->RouteCommand(TREE_BAR::ID_SCRAP_TOOL));
  EXPECT_EQ(Tools.Reidentified, 3);

  // Delete Tool: not after No, after Yes once the row went.
  Select(u"Departments\\Sample\\GONE (W2)"_qs);
  Answer = IDNO;
  ASSERT_TRUE(Frame->RouteCommand(TREE_BAR::ID_DELETE_TOOL));
  EXPECT_EQ(Tools.Reidentified, 3);
  Answer = IDYES;
  ASSERT_TRUE(Frame->RouteCommand(TREE_BAR::ID_DELETE_TOOL));
  EXPECT_EQ(Sql(u"select count(*) from tools where serial_number='GONE'"_qs), u"0"_qs);
  EXPECT_EQ(Tools.Reidentified, 4);
}

TEST_F(TreeInFrame, WevToolLabelEditOpensTheToolsDialogInstead) {
  Start(P::WEV);
  Sql(u"update tools set model_number='W1' where serial_number='SAMPLE'"_qs);
  Frame->RefreshTree();
  Select(u"Departments\\Sample\\SAMPLE (W1)"_qs);
  FocusTree();
  Key(Qt::Key_F2);
  EXPECT_FALSE(Editor());
  EXPECT_EQ(Dialogs, 1);
  EXPECT_EQ(Tools.Reidentified, 1);
  // A department is still renamed in place.
  Select(u"Departments\\Sample"_qs);
  FocusTree();
  Key(Qt::Key_F2);
  EXPECT_TRUE(Editor());
}

TEST_F(TreeInFrame, ZepToolChangesLeaveTheSerialToolsAlone) {
  Start(P::ZEP);
  Select(u"Departments\\Sample\\SAMPLE (SAMPLE)"_qs);
  ASSERT_TRUE(Frame->RouteCommand(TREE_BAR::ID_SCRAP_TOOL));
  ASSERT_TRUE(Frame->RouteCommand(TREE_BAR::ID_CHANGE_TOOL_TEMPLATE));
  EXPECT_EQ(Tools.Reidentified, 0);
  FocusTree();
  Key(Qt::Key_F2);
  EXPECT_TRUE(Editor());  // a tool's serial number is edited in place
}

TEST_F(TreeInFrame, NoLabelEditStartsWhileADragRuns) {
  Start(P::ZEP);
  TREE_CONTROL_WITH_DRAG *tree = Bar->GetTree();
  // While the drag's own loop runs, a rename that arrives is refused; after it, it is not.
  bool refused = false;
  tree->SetDragRunner([&](QDrag &, Qt::DropAction) {
    EXPECT_TRUE(tree->IsDragging());
    ASSERT_TRUE(Frame->SelectTreePath(u"Departments\\Sample"_qs));
    Frame->RouteCommand(TREE_BAR::ID_RENAME_DEPARTMENT);
    refused = Editor() == nullptr;
  });
  Select(u"Departments\\Sample\\SAMPLE (SAMPLE)"_qs);
  tree->StartToolDrag();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(tree->IsDragging());
  Select(u"Departments\\Sample"_qs);
  ASSERT_TRUE(Frame->RouteCommand(TREE_BAR::ID_RENAME_DEPARTMENT));
  EXPECT_TRUE(Editor());
}

TEST_F(TreeInFrame, RefreshDuringALabelEditEndsTheEditFirst) {
  Start(P::ZEP);
  Select(u"Departments\\Sample"_qs);
  ASSERT_TRUE(Frame->RouteCommand(TREE_BAR::ID_RENAME_DEPARTMENT));
  QLineEdit *editor = Editor();
  ASSERT_TRUE(editor);
  editor->selectAll();
  QTest::keyClicks(editor, u"Workshop"_qs);
  Key(Qt::Key_F5);  // in the editor: the main window's Refresh
  // The edit ended with its text (as when the editor loses the focus); the tree was refilled.
  EXPECT_FALSE(Editor());
  EXPECT_EQ(Sql(u"select group_concat(department) from departments"_qs), u"Workshop"_qs);
  // The renamed department stays selected in the refilled tree.
  ASSERT_TRUE(Bar->GetTree()->currentItem());
  EXPECT_EQ(TREE_CONTROL::GetItemPath(Bar->GetTree()->currentItem()), u"Departments\\Workshop"_qs);
  // Renames, F2 and Enter work on.
  FocusTree();
  Key(Qt::Key_F2);
  ASSERT_TRUE(Editor());
  editor = Editor();
  editor->selectAll();
  QTest::keyClicks(editor, u"Stores"_qs);
  Key(Qt::Key_Return);
  EXPECT_FALSE(Editor());
  EXPECT_EQ(Sql(u"select group_concat(department) from departments"_qs), u"Stores"_qs);
}

TEST_F(TreeInFrame, EnterInTheTreeIsTheTreesWhileAListWindowIsActive) {
  Start(P::ZEP);
  Sql(u"insert into tests (test_time, tool_serial_number, test_units, transducer_serial_number, mode, "
      u"is_iso_test, angle, torque, is_clockwise, speed, iso_test_percentage, lower_percentage_tolerance, "
      u"upper_percentage_tolerance, target) values ('2024-03-01 10:00:00', 'SAMPLE', 'N.m', 'TR1', 'CLICK', "
      u"'N', 0, 10, 'Y', 0, 0, 5, 5, 10)"_qs);
  Frame->RefreshTree();
  QList<TESTS_KEY> opened;
  TreeEntryPoints().OpenTestsView = [&opened](const TESTS_KEY &key) { opened << key; };
  int templateDialogs = 0;
  RegisterViewServices().RunDialog = [&templateDialogs](QDialog *) {
    return ++templateDialogs, int(QDialog::Rejected);
  };
  // The tool templates window is active with one template selected.
  ASSERT_TRUE(Frame->RouteCommand(33981));
  QMdiSubWindow *child = Frame->MdiClient()->activeSubWindow();
  ASSERT_TRUE(child);
  auto *templates = child->findChild<TOOLTEMPLATES_VIEW *>();
  ASSERT_TRUE(templates);
  templates->GetList()->SelectItem(0, true);
  ASSERT_TRUE(Frame->Router().Query(34036).Enabled);

  // Enter on a work-id entry opens its tests; the template stays closed.
  Select(u"Departments\\Sample\\SAMPLE (SAMPLE)\\Work Id\\<none>"_qs);
  FocusTree();
  Key(Qt::Key_Return);
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(templateDialogs, 0);
  // Enter, Insert and Delete on a tool are not the list's either.
  Select(u"Departments\\Sample\\SAMPLE (SAMPLE)"_qs);
  FocusTree();
  for (int key : {Qt::Key_Return, Qt::Key_Insert, Qt::Key_Delete}) Key(key);
  EXPECT_EQ(templateDialogs, 0);
  EXPECT_EQ(Messages, QStringList());
  // In the list itself Enter opens the selected template.
  QCoreApplication::processEvents();
  QApplication::setActiveWindow(Frame);
  templates->GetList()->setFocus();
  Key(Qt::Key_Return);
  EXPECT_EQ(templateDialogs, 1);
  ResetRegisterViewServices();
}

}  // namespace
