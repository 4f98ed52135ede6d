// The register windows in the running program: the main frame's commands open them through
// their document templates, the tree opens the template dialog with the model number read-only,
// and the services the program installs clear the bench testers' received marks.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/app.h"
#include "app/command_router.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_keys.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "foundation/widgets/control_id.h"
#include "views/graph_tests_list.h"
#include "views/inventory_view.h"
#include "views/register_view_services.h"
#include "views/tests_view.h"
#include "views/tool_template_dialog.h"
#include "views/tool_templates_view.h"
#include "views/transducers_view.h"
#include "views/workid_search.h"

namespace {

template <typename VIEW>
VIEW *ActiveView(MAINFRAME *frame) {
  // A null answer means no area, no active window, or an active window with another kind of view,
  // so a non-null one shows that the view is open and in front.
  QMdiSubWindow *child = frame->MdiClient() ? frame->MdiClient()->activeSubWindow() : nullptr;
  return child ? child->findChild<VIEW *>() : nullptr;
}

TEST(RegisterViews, CommandsOpenTheWindowsAndTheTreeEditsATemplateWithItsModelFixed) {
  // Declared before the program, so it is in place when the program starts and outlives it.
  RECORDED_BOXES boxes;
  APP app;
  ASSERT_TRUE(app.InitInstance({}));
  MAINFRAME *frame = app.GetMainFrame();
  const QString file = DefaultDatabaseFilePath();

  ASSERT_TRUE(frame->RouteCommand(33981));
  auto *templates = ActiveView<TOOLTEMPLATES_VIEW>(frame);
  ASSERT_TRUE(templates);
  // Baseline for the check after the edit, which must change a template and add none.
  const int rows = templates->GetList()->GetItemCount();
  // A second time brings the same window forward.
  frame->RouteCommand(33981);
  EXPECT_EQ(ActiveView<TOOLTEMPLATES_VIEW>(frame), templates);
  EXPECT_EQ(frame->MdiClient()->subWindowList().size(), 1);
  EXPECT_TRUE(frame->Router().Query(33988).Enabled);
  ASSERT_TRUE(frame->RouteCommand(33988));
  EXPECT_TRUE(ActiveView<TRANSDUCERS_VIEW>(frame));
  EXPECT_EQ(frame->MdiClient()->subWindowList().size(), 2);

  // Both testers start with a mark. Accepting the template dialog must clear that of Z1, whose
  // model is Z-Rig, and leave that of B1, whose model is Other.
  Sqlite(file,
         QStringLiteral("insert into test_devices (serial_number, model, received_templates) "
                        "values('Z1','Z-Rig','2024-01-01 00:00:00'),('B1','Other','2024-01-01 00:00:00')"));
  const int32_t id = Sqlite(file, QStringLiteral("select min(id) from tool_templates")).toInt();
  // Starts as true so that the check below fails if the dialog never runs.
  bool modelEnabled = true;
  // Replaces the modal run: the dialog is shown, read and accepted in one call, so nothing waits
  // for a user. The lambda writes to a local of this test and must not be called after the test
  // ends.
  TreeEntryPoints().RunDialog = [&modelEnabled](QWidget *dialog) {
    auto *d = static_cast<TOOL_TEMPLATE_DIALOG *>(dialog);
    d->show();
    modelEnabled = FindControl(d, TOOL_TEMPLATE_DIALOG::IDC_MODEL)->isEnabled();
    d->OnOK();
    return d->result();
  };
  EXPECT_TRUE(TreeEntryPoints().EditToolTemplate(id, frame));
  EXPECT_FALSE(modelEnabled);
  // In SQL, joining text with null gives null, so ifnull is needed to keep the cleared tester's
  // line, as Z1:null.
  EXPECT_EQ(Sqlite(file, QStringLiteral("select serial_number || ':' || ifnull(received_templates, 'null') "
                                        "from test_devices order by serial_number")),
            QByteArray("B1:2024-01-01 00:00:00\nZ1:null"));
  EXPECT_EQ(templates->GetList()->GetItemCount(), rows);
  ResetTreeEntryPoints();

  // "List Tools" of the tree and the work-id search of the main frame.
  Sqlite(file, QStringLiteral(
                   "insert into departments (department) values('Assembly');"
                   "insert into tools (serial_number,tool_template_id,department_id,scrapped) "
                   "select 'S-1',min(t.id),min(d.id),'N' from tool_templates t, departments d;"
                   "insert into tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,"
                   "Transducer_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,"
                   "ISO_Test_Percentage,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target) "
                   "values('2024-03-01 10:00:00','S-1','W-7','N.m','TR1','CLICK','N',0,10,'Y',0,20,4,4,10),"
                   "('2024-03-02 10:00:00','S-1','W-7','N.m','TR1','GRAPH','N',0,10,'Y',0,20,4,4,10)"));
  TreeEntryPoints().OpenDeptInventory({-1});
  auto *inventory = ActiveView<DEPT_INVENTORY_VIEW>(frame);
  ASSERT_TRUE(inventory);
  // Pins the serial number to column 1, which the loop below reads by index.
  EXPECT_EQ(inventory->GetList()->FindColumn(QStringLiteral("Tool Serial Number")), 1);
  QStringList serials;
  for (int row = 0; row < inventory->GetList()->GetItemCount(); ++row)
    serials << inventory->GetList()->GetItemText(row, 1);
  EXPECT_TRUE(serials.contains(QStringLiteral("S-1"))) << serials.join(u' ').toStdString();
  TreeEntryPoints().RunDialog = [](QWidget *dialog) {
    dialog->show();
    // Typed in lower case while the tests hold W-7, so a hit also shows that the search ignores
    // case.
    static_cast<QLineEdit *>(FindControl(dialog, 7326))->setText(QStringLiteral("w-7"));
    static_cast<DIALOG_WITH_CLEAR *>(dialog)->OnOK();
    return static_cast<QDialog *>(dialog)->result();
  };
  EXPECT_TRUE(frame->Router().Query(34027).Enabled);
  ASSERT_TRUE(frame->RouteCommand(34027));
  auto *workIds = ActiveView<FIND_WORKID_VIEW>(frame);
  ASSERT_TRUE(workIds);
  EXPECT_EQ(workIds->GetList()->GetItemText(0, 0), QStringLiteral("W-7"));
  // View Tests opens the tool's tests of that work id.
  workIds->GetList()->SelectItem(0, true);
  workIds->OnCommand(FIND_WORKID_VIEW::ID_VIEW_TESTS);
  auto *tests = ActiveView<TESTS_VIEW>(frame);
  ASSERT_TRUE(tests);
  // Two tests carry W-7, a CLICK one on 1 March and a GRAPH one on 2 March. The count of 1 shows
  // that this row's window does not list both.
  EXPECT_EQ(tests->GetList()->GetItemCount(), 1);
  // And a graph day's row the graph tests of that day.
  ASSERT_EQ(workIds->GetList()->GetItemCount(), 2);
  // There are exactly two rows, so the graph row is found by elimination: if row 0 reads Work in
  // column 3 it is row 1, otherwise row 0.
  const int graphRow = workIds->GetList()->GetItemText(0, 3) == QStringLiteral("Work") ? 1 : 0;
  // Selecting a row adds to the selection, so row 0 is dropped first; otherwise the command would
  // find both rows selected.
  workIds->GetList()->ClearSelection();
  workIds->GetList()->SelectItem(graphRow, true);
  workIds->OnCommand(FIND_WORKID_VIEW::ID_VIEW_TESTS);
  auto *graphTests = ActiveView<GRAPH_TESTS_VIEW>(frame);
  ASSERT_TRUE(graphTests);
  EXPECT_EQ(graphTests->GetList()->GetItemCount(), 1);
  ResetTreeEntryPoints();
  app.ExitInstance();
  // Read after ExitInstance so that database errors raised while closing count too.
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}

}  // namespace
