/*
 * Drives the started program through one menu command and checks the outcome from two sides: the
 * view's list and SQL on the same database file. Both routed commands are followed by Settle, so
 * that work left in the event queue is done before OpenTargetsView looks for the view. The rows
 * are inserted between the two commands, so the first must show an empty list and the second must
 * load them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/app.h"
#include "app/app_menus.h"
#include "app/command_router.h"
#include "app/mainframe.h"
#include "app/ui_doctemplate.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "views/targets_view.h"

namespace {

constexpr int ID_DEFINE_TARGETS = 33987;

// Outside a running event loop processEvents leaves deleteLater deletions pending, so they are
// sent explicitly. Several rounds are made because handling one event can queue another.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Answers null unless exactly one Targets document is open, so a non-null view also proves that no
// second window was made.
TARGETS_VIEW *OpenTargetsView(APP &app) {
  const QList<UI_DOCUMENT *> documents = app.GetDocTemplate(DOC_TEMPLATE::TARGETS)->GetDocuments();
  return documents.size() == 1 ? qobject_cast<TARGETS_VIEW *>(documents[0]->GetFirstView()) : nullptr;
}

// "Define Targets" opens one Targets window (reloaded and brought forward when open); deleting a
// target there makes every bench tester, and only those, take the target list again.
TEST(TargetsCommand, DefineTargetsOpensOneWindowAndDeletingClearsTheBenchTestersMarks) {
  RECORDED_BOXES boxes(6);  // Yes to the delete question
  APP app;
  ASSERT_TRUE(app.InitInstance({}));
  MAINFRAME *frame = app.GetMainFrame();
  const QString file = DefaultDatabaseFilePath();
  EXPECT_EQ(frame->Router().Query(ID_DEFINE_TARGETS).Enabled, true);

  ASSERT_TRUE(frame->Router().Route(ID_DEFINE_TARGETS));
  Settle();
  TARGETS_VIEW *view = OpenTargetsView(app);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetList()->GetItemCount(), 0);
  EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Targets"));

  Sqlite(file,
         QStringLiteral(
             "insert into Targets (Name, Target, Rated_Torque_Units, Upper_Percentage, Lower_Percentage, "
             "Direction, Results_Per_Test, Tool_Stop, Internal_Snug_Torque_Trigger, Snug_Torque, "
             "Angle_Limits, Angle_Direction, Angle_TargetF, Angle_UpperF, Angle_LowerF) "
             "values ('T1', 10, 'N\u00B7m', 5, 5, 0, 1, 0, 'N', 0, 'N', 0, 0, 0, 0);"
             "insert into Test_Devices (Serial_Number, Model, Received_Targets, Received_Tools) values "
             "('R1', 'Z-Rig', '2024-01-02 03:04:05', '2024-01-02 03:04:05'), "
             "('R2', 'Z-RigXL', '2024-01-02 03:04:05', '2024-01-02 03:04:05'), "
             "('T1', 'Other', '2024-01-02 03:04:05', '2024-01-02 03:04:05');"));
  // The rows went in behind the program's back, so the count of 1 below can come only from a
  // reload of the same view.
  ASSERT_TRUE(frame->Router().Route(ID_DEFINE_TARGETS));
  Settle();
  ASSERT_EQ(OpenTargetsView(app), view);
  ASSERT_EQ(view->GetList()->GetItemCount(), 1);

  view->GetList()->SelectItem(0, true);
  ASSERT_TRUE(view->OnCommand(TARGETS_VIEW::ID_TARGET_DELETE));
  EXPECT_EQ(Sqlite(file, QStringLiteral("select count(*) from Targets")), QByteArray("0"));
  // The columns are serial number, targets mark cleared, tools mark cleared. R1|1|0 means that R1
  // lost its targets mark but kept its tools mark; T1, of model Other, keeps both.
  EXPECT_EQ(
      Sqlite(file, QStringLiteral("select Serial_Number, Received_Targets is null, Received_Tools is null "
                                  "from Test_Devices order by Serial_Number")),
      QByteArray("R1|1|0\nR2|1|0\nT1|0|0"));
  EXPECT_EQ(view->GetList()->GetItemCount(), 0);
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();

  // The window's popup menu holds its own commands before the common list ones.
  MENU menu;
  ASSERT_TRUE(LoadMenuResource(TARGETS_VIEW::POPUP_MENU_ID, menu));
  const std::vector<int> ids = menu.CommandIds();
  // Only the first four ids are compared, so what follows them in the menu may change freely.
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 4), (std::vector<int>{34037, 34036, 34051, 34038}));
  app.ExitInstance();
}

}  // namespace
