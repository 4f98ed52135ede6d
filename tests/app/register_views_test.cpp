// The register windows in the running program: the main frame's commands open them through
// their document templates, the tree opens the template dialog with the model number read-only,
// and the services the program installs clear the bench testers' received marks.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_keys.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "foundation/widgets/control_id.h"
#include "views/tool_template_dialog.h"
#include "views/tool_templates_view.h"
#include "views/transducers_view.h"

namespace {

template <typename VIEW>
VIEW *ActiveView(MAINFRAME *frame) {
  QMdiSubWindow *child = frame->MdiClient() ? frame->MdiClient()->activeSubWindow() : nullptr;
  return child ? child->findChild<VIEW *>() : nullptr;
}

TEST(RegisterViews, CommandsOpenTheWindowsAndTheTreeEditsATemplateWithItsModelFixed) {
  RECORDED_BOXES boxes;
  APP app;
  ASSERT_TRUE(app.InitInstance({}));
  MAINFRAME *frame = app.GetMainFrame();
  const QString file = DefaultDatabaseFilePath();

  ASSERT_TRUE(frame->RouteCommand(33981));
  auto *templates = ActiveView<TOOLTEMPLATES_VIEW>(frame);
  ASSERT_TRUE(templates);
  const int rows = templates->GetList()->GetItemCount();
  // A second time brings the same window forward.
  frame->RouteCommand(33981);
  EXPECT_EQ(ActiveView<TOOLTEMPLATES_VIEW>(frame), templates);
  EXPECT_EQ(frame->MdiClient()->subWindowList().size(), 1);
  ASSERT_TRUE(frame->RouteCommand(33988));
  EXPECT_TRUE(ActiveView<TRANSDUCERS_VIEW>(frame));
  EXPECT_EQ(frame->MdiClient()->subWindowList().size(), 2);

  Sqlite(file,
         QStringLiteral("insert into test_devices (serial_number, model, received_templates) "
                        "values('Z1','Z-Rig','2024-01-01 00:00:00'),('B1','Other','2024-01-01 00:00:00')"));
  const int32_t id = Sqlite(file, QStringLiteral("select min(id) from tool_templates")).toInt();
  bool modelEnabled = true;
  TreeEntryPoints().RunDialog = [&modelEnabled](QWidget *dialog) {
    auto *d = static_cast<TOOL_TEMPLATE_DIALOG *>(dialog);
    d->show();
    modelEnabled = FindControl(d, TOOL_TEMPLATE_DIALOG::IDC_MODEL)->isEnabled();
    d->OnOK();
    return d->result();
  };
  EXPECT_TRUE(TreeEntryPoints().EditToolTemplate(id, frame));
  EXPECT_FALSE(modelEnabled);
  EXPECT_EQ(Sqlite(file, QStringLiteral("select serial_number || ':' || ifnull(received_templates, 'null') "
                                        "from test_devices order by serial_number")),
            QByteArray("B1:2024-01-01 00:00:00\nZ1:null"));
  EXPECT_EQ(templates->GetList()->GetItemCount(), rows);
  ResetTreeEntryPoints();
  app.ExitInstance();
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}

}  // namespace
