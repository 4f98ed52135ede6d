// The chart and page windows opened through the application's templates: the tree's setting graph
// of a certificate (one window per number), the statistics page's histograms, and the popups and
// their states that the command chain gives them.
#include "views/data_view_windows.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QMenu>

#include "app/app.h"
#include "app/app_menus.h"
#include "app/command_router.h"
#include "app/mainframe.h"
#include "app/tree_keys.h"
#include "app/ui_doctemplate.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "views/histogram_view.h"
#include "views/setting_graph_view.h"
#include "views/statistics_page.h"

namespace {

class DataViewWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(App.InitInstance({}));
    Frame = App.GetMainFrame();
  }
  void TearDown() override { App.ExitInstance(); }
  QList<UI_DOCUMENT *> Documents(DOC_TEMPLATE which) { return App.GetDocTemplate(which)->GetDocuments(); }
  // The popup's command states as the command chain gives them: id -> (enabled, checked).
  std::map<int, std::pair<bool, bool>> PopupStates(int menuId) {
    MENU resource, popup;
    EXPECT_TRUE(LoadMenuResource(menuId, resource));
    EXPECT_TRUE(GetSubMenu(resource, 0, popup));
    QMenu menu;
    BuildQMenu(popup, &menu);
    Frame->Router().PrepareMenu(&menu);
    std::map<int, std::pair<bool, bool>> states;
    for (QAction *action : menu.actions())
      if (CommandIdOf(action)) states[CommandIdOf(action)] = {action->isEnabled(), action->isChecked()};
    return states;
  }

  RECORDED_BOXES Boxes;
  APP App;
  MAINFRAME *Frame = nullptr;
};

TEST_F(DataViewWindows, TheTreesSettingGraphOpensOncePerCertificate) {
  QString columns = QStringLiteral(
      "Certificate_Number,Test_Time,Tool_Serial_Number,Tool_Model_Number,Tool_Type,"
      "Torque,Test_Units,Inspector,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,"
      "Test_Percentage1,Readings_Per_PC,Test_Percentage1F,Setting_Value_S1");
  QString values =
      QStringLiteral("12,'2026-01-05 10:00:00','SG-7','M','Other',10,'N\u00B7m','I',4,4,0,5,20,'4'");
  for (int i = 1; i <= 50; ++i)
    columns += QStringLiteral(",Reading_%1").arg(i), values += QStringLiteral(",%1").arg(i);
  POOLED_CONNECTION db;
  ASSERT_TRUE(
      db->Execute(QStringLiteral("insert into Certificate_Tests2 (%1) values (%2)").arg(columns, values),
                  QStringLiteral("T-1")))
      << qPrintable(Boxes.DatabaseErrors.join('\n'));
  TreeEntryPoints().OpenSettingGraph({12});
  TreeEntryPoints().OpenSettingGraph({12});
  ASSERT_EQ(Documents(DOC_TEMPLATE::SETTING_GRAPH).size(), 1);
  auto *doc = qobject_cast<SETTING_GRAPH_DOC *>(Documents(DOC_TEMPLATE::SETTING_GRAPH).front());
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->GetTitle().startsWith("SG-7 - "));
  EXPECT_EQ(doc->GetData().MeanReadings, std::vector<double>{3});
  EXPECT_TRUE(qobject_cast<SETTING_GRAPH_VIEW *>(doc->GetFirstView()));
  EXPECT_EQ(PopupStates(1016).at(34103), std::make_pair(true, false));
  TreeEntryPoints().OpenSettingGraph({13});  // no such certificate: nothing opens
  EXPECT_EQ(Documents(DOC_TEMPLATE::SETTING_GRAPH).size(), 1);
}

TEST_F(DataViewWindows, TheStatisticsPageOpensItsHistograms) {
  STATS_KEY key;
  key.ToolSerial = QStringLiteral("ST-1");
  key.Units = QStringLiteral("N\u00B7m");
  for (double v : {10.0, 11.0, 12.5}) key.Torques.Add(v), key.Angles.Add(0);
  UI_DOCUMENT *stats = DATA_VIEW_WINDOWS::Open(DATA_VIEW_WINDOW::STATISTICS, STATS_DOC::KEY(key), false);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->GetTitle(), "Statistics for ST-1 for Work Id <none>");
  const auto states = PopupStates(1015);
  EXPECT_EQ(states.at(34017), std::make_pair(true, false));
  EXPECT_EQ(states.at(34059), std::make_pair(false, false));  // no angles
  stats->GetFirstView()->OnCommand(ID_VIEW_HISTOGRAM_TORQUE);
  stats->GetFirstView()->OnCommand(ID_VIEW_HISTOGRAM_ANGLE);
  ASSERT_EQ(Documents(DOC_TEMPLATE::TORQUE_HISTOGRAM).size(), 1);
  EXPECT_TRUE(Documents(DOC_TEMPLATE::ANGLE_HISTOGRAM).isEmpty());
  UI_DOCUMENT *histogram = Documents(DOC_TEMPLATE::TORQUE_HISTOGRAM).front();
  EXPECT_EQ(histogram->GetTitle(), "Histogram for ST-1 for Work Id <none>");
  EXPECT_TRUE(qobject_cast<HISTOGRAM_TORQUE_VIEW *>(histogram->GetFirstView()));
}

}  // namespace
