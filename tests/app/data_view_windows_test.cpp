// The chart and page windows opened through the application's templates: the tree's setting graph
// of a certificate (one window per number), the statistics page's histograms, and the popups and
// their states that the command chain gives them.
#include "views/data_view_windows.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QMenu>

#include "app/app.h"
#include "app/app_menus.h"
#include "app/childframe.h"
#include "app/command_router.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_keys.h"
#include "app/ui_doctemplate.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "ui/controls/msgbox_styles.h"
#include "views/graph_tests_list.h"
#include "views/histogram_view.h"
#include "views/setting_graph_view.h"
#include "views/statistics_page.h"
#include "views/test_graph_view.h"

namespace {

// Each test starts the whole application and shuts it down again, so no window or document passes
// from one test to the next. A fatal failure in SetUp skips the test body, which is why the tests
// can use Frame without checking it.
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
    // The states are read from a throwaway QMenu built from the menu resource, so no popup has to
    // be shown. PrepareMenu must come before the loop, because it is the step that sets the
    // actions to what the command chain answers.
    MENU resource, popup;
    EXPECT_TRUE(LoadMenuResource(menuId, resource));
    EXPECT_TRUE(GetSubMenu(resource, 0, popup));
    QMenu menu;
    BuildQMenu(popup, &menu);
    Frame->Router().PrepareMenu(&menu);
    std::map<int, std::pair<bool, bool>> states;
    // Actions without a command id are left out. The tests look ids up with at(), so an id that
    // the popup lacks throws instead of passing as a default pair.
    for (QAction *action : menu.actions())
      if (CommandIdOf(action)) states[CommandIdOf(action)] = {action->isEnabled(), action->isChecked()};
    return states;
  }

  // Declared before App, so it is built first and destroyed last: boxes shown while the
  // application starts or ends are within its lifetime too.
  RECORDED_BOXES Boxes;
  APP App;
  MAINFRAME *Frame = nullptr;
};

TEST_F(DataViewWindows, TheTreesSettingGraphOpensOncePerCertificate) {
  // The column list and the value list are built as two separate texts, so the 14 fixed entries
  // and the readings added below must stay in the same order in both.
  QString columns = QStringLiteral(
      "Certificate_Number,Test_Time,Tool_Serial_Number,Tool_Model_Number,Tool_Type,"
      "Torque,Test_Units,Inspector,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,"
      "Test_Percentage1,Readings_Per_PC,Test_Percentage1F,Setting_Value_S1");
  QString values =
      QStringLiteral("12,'2026-01-05 10:00:00','SG-7','M','Other',10,'N\u00B7m','I',4,4,0,5,20,'4'");
  // Reading_1 to Reading_50 get the values 1 to 50. With Readings_Per_PC at 5, the first group is
  // 1, 2, 3, 4, 5, whose mean is 15 / 5 = 3, the single mean expected below.
  for (int i = 1; i <= 50; ++i)
    columns += QStringLiteral(",Reading_%1").arg(i), values += QStringLiteral(",%1").arg(i);
  POOLED_CONNECTION db;
  ASSERT_TRUE(
      db->Execute(QStringLiteral("insert into Certificate_Tests2 (%1) values (%2)").arg(columns, values),
                  QStringLiteral("T-1")))
      << qPrintable(Boxes.DatabaseErrors.join('\n'));
  // The same certificate number is asked for twice; the second request has to find the window of
  // the first, so one document is left.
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
  // Angles are added along with the torques, so both sample lists have three entries. The angles
  // are all 0, and that alone has to be enough to count as having none.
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
  // OnCommand is called on the view directly, past the menu's enabled state. The angle command
  // therefore has to refuse by itself, which the empty ANGLE_HISTOGRAM list shows.
  stats->GetFirstView()->OnCommand(ID_VIEW_HISTOGRAM_TORQUE);
  stats->GetFirstView()->OnCommand(ID_VIEW_HISTOGRAM_ANGLE);
  ASSERT_EQ(Documents(DOC_TEMPLATE::TORQUE_HISTOGRAM).size(), 1);
  EXPECT_TRUE(Documents(DOC_TEMPLATE::ANGLE_HISTOGRAM).isEmpty());
  UI_DOCUMENT *histogram = Documents(DOC_TEMPLATE::TORQUE_HISTOGRAM).front();
  EXPECT_EQ(histogram->GetTitle(), "Histogram for ST-1 for Work Id <none>");
  EXPECT_TRUE(qobject_cast<HISTOGRAM_TORQUE_VIEW *>(histogram->GetFirstView()));
}

TEST_F(DataViewWindows, AGraphDayOpensOneWindowItsCurvesOnceAndDeletesAfterAsking) {
  POOLED_CONNECTION db;
  ASSERT_TRUE(db->Execute(QStringLiteral("insert into Tools (Serial_Number,Tool_Template_Id,Department_Id) "
                                         "values ('GR-1',0,1)"),
                          QStringLiteral("T-1")));
  // The database assigns the tool's id, so it is read back by serial number; the day window's key
  // needs the id, while the test rows refer to the serial.
  int32_t toolId = 0;
  ASSERT_TRUE(
      db->QueryLong(QStringLiteral("select id from tools where serial_number='GR-1'"), toolId, "T-2"));
  // Two curves fall on 2 March and one on 3 March, so a list for 2 March must show two rows and
  // leave the third out.
  for (const char *time : {"2026-03-02 10:00:00", "2026-03-02 15:30:00", "2026-03-03 09:00:00"})
    ASSERT_TRUE(db->Execute(
        QStringLiteral(
            "insert into tests (Test_Time,Tool_Serial_Number,Test_Units,Transducer_Serial_Number,Mode,"
            "Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,Lower_Percentage_Tolerance,"
            "Upper_Percentage_Tolerance,Target,Number_Of_Graph_Points,Graph_Data,Workpiece_Comment) "
            "values ('%1','GR-1','N\u00B7m','TR1','GRAPH','N',0,0,'Y',0,0,0,0,0,0,NULL,'W1')")
            .arg(QLatin1String(time)),
        QStringLiteral("T-3")));
  // The second request is for 23:59, when no curve was recorded. It still has to land in the same
  // window, so the key may depend only on the tool and the calendar day.
  TreeEntryPoints().OpenGraphTestsView({toolId, MakeLocalTime(2026, 3, 2, 10, 0, 0)});
  TreeEntryPoints().OpenGraphTestsView({toolId, MakeLocalTime(2026, 3, 2, 23, 59, 0)});
  ASSERT_EQ(Documents(DOC_TEMPLATE::GRAPH_TESTS).size(), 1);
  UI_DOCUMENT *day = Documents(DOC_TEMPLATE::GRAPH_TESTS).front();
  // Noon differs from both requested times, as only the date counts. The expected text goes
  // through the formatting function, so no date format is fixed here.
  EXPECT_EQ(day->GetTitle(), "Graph Data for GR-1 for " +
                                 CTimeToShortDateString(MakeLocalTime(2026, 3, 2, 12, 0, 0), false, false));
  auto *view = qobject_cast<GRAPH_TESTS_VIEW *>(day->GetFirstView());
  ASSERT_TRUE(view);
  GENERAL_LIST *list = view->GetList();
  ASSERT_EQ(list->GetItemCount(), 2);  // the next day's curve is not listed
  EXPECT_EQ(list->GetItemText(0, 1), "W1");
  EXPECT_EQ(list->GetItemText(0, 2), "N\u00B7m");
  // A double-click opens the curve; a second one brings the same window forward.
  list->SelectItem(0, true);
  EXPECT_TRUE(view->OnOpenItem());
  EXPECT_TRUE(view->OnOpenItem());
  ASSERT_EQ(Documents(DOC_TEMPLATE::TEST_GRAPH).size(), 1);
  EXPECT_EQ(Frame->MdiClient()->activeSubWindow(),
            UI_DOCTEMPLATE::FrameOf(Documents(DOC_TEMPLATE::TEST_GRAPH).front()));
  // Delete asks first: No keeps the rows, Yes deletes the selected one.
  {
    // Within these braces this recorder, not the fixture's, receives the box and answers No. Its
    // scope ends before the Yes recorder is created, so the two answers never overlap.
    RECORDED_BOXES no(IDNO);
    view->OnCommand(ID_DELETE_TESTS);
    EXPECT_EQ(no.Messages.size(), 1);
    // Only the end is compared, because a recorded message starts with the box's caption and a
    // bar.
    EXPECT_TRUE(
        no.Messages.front().endsWith("Are you sure you want to delete these tests? Data cannot be recovered "
                                     "once deleted."));
  }
  EXPECT_EQ(list->GetItemCount(), 2);
  {
    RECORDED_BOXES yes(IDYES);
    // Row 0 is selected again so that the deletion has exactly one row to act on, whatever the
    // refused attempt left selected.
    list->SelectItem(0, true);
    view->OnCommand(ID_DELETE_TESTS);
  }
  EXPECT_EQ(list->GetItemCount(), 1);
  int32_t left = 0;
  // The count covers the whole table: 3 inserted less 1 deleted leaves 2. This shows that the row
  // went from the database and not just from the list, and that the other day's curve was spared.
  ASSERT_TRUE(db->QueryLong(QStringLiteral("select count(*) from tests"), left, "T-4"));
  EXPECT_EQ(left, 2);
}

}  // namespace
