// The tests windows in the running program: the tree's entry point opens them through the tests
// template, once per key.
#include <gtest/gtest.h>

#include <QMdiArea>

#include "app/app.h"
#include "app/childframe.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_keys.h"
#include "app/ui_doctemplate.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "views/tests_list.h"
#include "views/tests_view.h"

namespace {

TEST(TestsWindows, TheTreeEntriesOpenTheTestsWindowOncePerKey) {
  // Declared before app, so it is destroyed after it and covers the whole life of the program,
  // startup included.
  RECORDED_BOXES boxes;
  APP app;
  ASSERT_TRUE(app.InitInstance({}));
  const QString file = DefaultDatabaseFilePath();
  // The two Tests rows share the serial T9 and differ in what the windows select by: the first has
  // the comment Line and no Calibration_Id, the second has no comment and Calibration_Id 4.
  Sqlite(file,
         QStringLiteral(
             "insert into Departments (Id,Department) values(90001,'Shop 9');"
             "insert into Tool_Templates (Id,Model_Number,Tool_Type,Rated_Torque,Rated_Torque_Units,"
             "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,"
             "Allow_Dial_Measurement_Mode,Allow_Clutch_Measurement_Mode,Allow_Screwdriver_Measurement_Mode,"
             "Allow_Click_Measurement_Mode,Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,"
             "Allow_Graph_Measurement_Mode) values(90001,'M-ZZ9','Click',50,'N.m','N',5,4,4,'N','N','N','Y',"
             "'N','N','N');"
             "insert into Tools (Id,Serial_Number,Tool_Template_Id,Department_Id,Scrapped) "
             "values(90001,'T9',90001,90001,'N');"
             "insert into Tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,"
             "Transducer_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,"
             "Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target,Calibration_Id) values"
             "('2024-03-05 10:20:30','T9','Line','N.m','TR1','Click','N',0,12,'Y',0,0,0,0,0,NULL),"
             "('2024-03-05 10:21:30','T9',NULL,'N.m','TR1','Click','Y',0,13,'Y',0,20,0,0,50,4)"));
  UI_DOCTEMPLATE *tests = app.GetDocTemplate(DOC_TEMPLATE::TESTS);
  ASSERT_TRUE(tests->HasFactories());

  TreeEntryPoints().OpenTestsView({90001, 0, QStringLiteral("Line"), false});
  TreeEntryPoints().OpenTestsView({90001, 4, QString(), false});
  // Same tool, calibration 0 and work id as the first call; only the last flag differs. The two
  // documents counted below show that this flag does not make a new key.
  TreeEntryPoints().OpenTestsView({90001, 0, QStringLiteral("Line"), true});
  const QList<UI_DOCUMENT *> documents = tests->GetDocuments();
  // An ASSERT, since the lines below index both documents.
  ASSERT_EQ(documents.size(), 2);
  EXPECT_EQ(documents[0]->GetTitle(), u"Tests for T9 for Work Id Line");
  EXPECT_EQ(documents[1]->GetTitle(), u"Calibration Data for T9 #4");
  auto *view = qobject_cast<TESTS_VIEW *>(documents[0]->GetFirstView());
  ASSERT_TRUE(view);
  // Of T9's two tests only the one commented Line is listed; the calibration test stays out.
  EXPECT_EQ(view->GetTestsList()->GetItemCount(), 1);
  // The calibration window was opened second, so the first one is active here because the third
  // call brought it back to the front.
  EXPECT_EQ(app.GetMainFrame()->MdiClient()->activeSubWindow(), UI_DOCTEMPLATE::FrameOf(documents[0]));
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty());
  app.ExitInstance();
}

}  // namespace
