// The tests list's commands in the running program: a calibration list turned into a certificate
// through the real calibration dialog (its save question answered by clicking), the certificate
// window opened from the list, and tests cut and pasted between two tools' lists through the main
// frame's command routing, with the database read by the sqlite3 tool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include "app/app.h"
#include "app/app_menus.h"
#include "app/childframe.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_keys.h"
#include "app/ui_doctemplate.h"
#include "app_test_support.h"
#include "certificates/widgets/calibrate_dialog.h"
#include "certificates/widgets/save_options_message.h"
#include "database/app_database.h"
#include "foundation/widgets/control_id.h"
#include "ui/lists/test_row_format.h"
#include "views/tests_commands.h"
#include "views/tests_list.h"
#include "views/tests_view.h"

namespace {

// The ids are given outright because the tests pass them to OpenTestsView: 90001 is tool T9 and
// 90002 is tool T8. The template asks for 5 repeats at 20, 60 and 100 percent of a rated 100,
// which the 15 calibration rows of the first test match.
const QString kTemplate = QStringLiteral(
    "insert into Departments (Id,Department) values(90001,'Shop 9');"
    "insert into Tool_Templates (Id,Model_Number,Tool_Type,Rated_Torque,Rated_Torque_Units,"
    "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,Allow_Dial_Measurement_Mode,"
    "Allow_Clutch_Measurement_Mode,Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,"
    "Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode,"
    "Target_Percentage1F,Target_Percentage2F,Target_Percentage3F) values(90001,'M-ZZ9','Other',100,"
    "'N\u00B7m','N',5,25,50,'N','N','N','Y','N','N','N',20,60,100);"
    "insert into Tools (Id,Serial_Number,Tool_Template_Id,Department_Id,Scrapped) "
    "values(90001,'T9',90001,90001,'N'),(90002,'T8',90001,90001,'N');");

// One test row of tool T9 (or another serial).
QString TestRow(const QString &time, double torque, const QString &more) {
  // Seventeen significant digits let a double survive the trip through text, so 12.3456 can be
  // compared exactly later. The caller's `more` must hold the ten values from Is_ISO_Test to
  // Calibration_Id, in column order.
  return QStringLiteral(
             "insert into Tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,"
             "Transducer_Serial_Number,ZRig_Serial_Number,Mode,Torque,Is_ISO_Test,Angle,Is_Clockwise,Speed,"
             "ISO_Test_Percentage,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target,"
             "ISO_Test_PercentageF,Calibration_Id) "
             "values('%1','T9',NULL,'N\u00B7m','TR1','ZR-5','Click',%2);")
      .arg(time, QString::number(torque, 'g', 17) + u',' + more);
}

// Commands that open modal dialogs do not return until these close, so the fixture answers them
// from two timers that fire inside the dialogs' own event loops. A test fills Answers before it
// routes the command; an empty list means that the calibration dialog is cancelled.
class TestsCommandsApp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(App.InitInstance({}));
    File = DefaultDatabaseFilePath();
    Sqlite(File, kTemplate);
    // The calibration dialog, once shown, is started (inspector filled in) or, with no answers
    // left, cancelled; a start that saved nothing leaves it open, and the user then cancels it.
    Driver.setInterval(10);
    QObject::connect(&Driver, &QTimer::timeout, [this] {
      for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<CALIBRATE_DIALOG *>(w);
        if (!dialog || !dialog->isVisible() || dialog->property("driven").toBool()) continue;
        // Marks the dialog as handled, since the timer fires again every 10 ms while it stays open
        // and would otherwise count and start it again.
        dialog->setProperty("driven", true);
        ++Dialogs;
        // Taken before anything is entered or cancelled, so it is the reading the dialog opened
        // with.
        FirstReading = dialog->Readings[0];
        if (Answers.isEmpty()) {
          dialog->reject();
          continue;
        }
        qobject_cast<QComboBox *>(FindControl(dialog, CALIBRATE_DIALOG::IDC_INSPECTOR))
            ->setCurrentText(u"Ann"_qs);
        // Deferred so that this handler and its walk over the widgets end before OnOK raises the
        // save question. With the dialog as context, the call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, dialog, [dialog] {
          dialog->OnOK();
          if (dialog->isVisible() && dialog->result() != QDialog::Accepted) dialog->reject();
        });
      }
    });
    Driver.start();
    Answerer.setInterval(10);
    QObject::connect(&Answerer, &QTimer::timeout, [this] {
      for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<SAVE_OPTIONS_MESSAGE *>(w);
        // The answer leaves the list before the click runs, so whatever the click opens gets the
        // next answer and not the same one again.
        if (box && box->isVisible() && !Answers.isEmpty()) box->ButtonById(Answers.takeFirst())->click();
      }
    });
    Answerer.start();
  }
  void TearDown() override {
    // The timers stop first so that they cannot act on windows while the program closes.
    Answerer.stop();
    Driver.stop();
    App.ExitInstance();
  }
  QString Sql(const QString &sql) const { return QString::fromUtf8(Sqlite(File, sql)); }
  // Null when the active window holds another kind of view, for example the certificate window, so
  // the tests also use it to check which window is in front.
  TESTS_VIEW *ActiveTestsView() const {
    QMdiSubWindow *frame = App.GetMainFrame()->MdiClient()->activeSubWindow();
    return frame ? frame->findChild<TESTS_VIEW *>() : nullptr;
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // Declared before App, so it is destroyed after it and can record boxes for the program's whole
  // life.
  RECORDED_BOXES Boxes;
  APP App;
  QString File;
  QTimer Answerer;
  QTimer Driver;
  QList<int> Answers;
  int Dialogs = 0;
  double FirstReading = 0;
};

TEST_F(TestsCommandsApp, TheCertificateIsSavedThroughTheDialogOrNothingIsMarked) {
  // Repeat k falls in minute k and the percentage sets the seconds: 20 gives :20, 60 gives :00 and
  // 100 gives :40, so no two times are equal. Torques are the percentage plus k tenths, such as
  // 60.3 for k = 3, except the first 20 percent reading, 12.3456.
  QString rows;
  for (int k = 0; k < 5; ++k)
    for (int p : {20, 60, 100})
      rows += TestRow(
          QStringLiteral("2024-03-05 10:%1:%2").arg(k, 2, 10, QChar(u'0')).arg(p % 60, 2, 10, QChar(u'0')),
          k == 0 && p == 20 ? 12.3456 : p + k * 0.1, QStringLiteral("'Y',0,'Y',0,%1,50,25,100,%1,4").arg(p));
  // The update covers a database that already has NextCert and the insert one that lacks it, so
  // the next certificate number is 5 either way.
  Sql(rows + u"update System_Parameters set Value='5' where Name='NextCert';"_qs +
      u"insert into System_Parameters (Name,Value) select 'NextCert','5' where not exists "
      "(select * from System_Parameters where Name='NextCert');"_qs);
  // The 4 is the Calibration_Id that all 15 rows carry.
  TreeEntryPoints().OpenTestsView({90001, 4, QString(), false});
  TESTS_VIEW *view = ActiveTestsView();
  ASSERT_TRUE(view);
  ASSERT_EQ(view->GetTestsList()->GetItemCount(), 15);
  const QString marks =
      u"select count(*) from Tests where Certificate_Number is not null or "
      "ExtraResultNo is not null"_qs;

  // The certificate rows cannot be written: nothing is kept, nothing marked.
  Sql(u"create trigger zep_refuse before insert on Certificate_Tests2 begin select raise(abort,'refused'); end"_qs);
  // The second answer is for a save question that is still, or again, open after the trigger has
  // refused the first save.
  Answers = {int(SAVE_OPTIONS_MESSAGE::ID_SAVE), int(SAVE_OPTIONS_MESSAGE::ID_DONT_SAVE)};
  EXPECT_TRUE(App.GetMainFrame()->RouteCommand(ID_TESTS_CREATE_CERTIFICATE));
  EXPECT_EQ(Dialogs, 1);
  // The earliest test is the 60 percent one at 10:00:00, so this value shows that the dialog puts
  // the 20 percent reading first and does not simply go by time.
  EXPECT_EQ(FirstReading, 12.3456);
  EXPECT_EQ(Sql(u"select count(*) from Certificate_Tests2"_qs), u"0");
  EXPECT_EQ(Sql(marks), u"0");
  Sql(u"drop trigger zep_refuse"_qs);
  // The refused insert may have been reported; clearing it lets the later check cover only what
  // follows.
  Boxes.DatabaseErrors.clear();

  // Cancelled: nothing marked.
  Answers.clear();
  App.GetMainFrame()->RouteCommand(ID_TESTS_CREATE_CERTIFICATE);
  EXPECT_EQ(Dialogs, 2);
  EXPECT_EQ(Sql(marks), u"0");

  // Saved: every test carries the number, the list shows it.
  Answers = {int(SAVE_OPTIONS_MESSAGE::ID_SAVE)};
  App.GetMainFrame()->RouteCommand(ID_TESTS_CREATE_CERTIFICATE);
  EXPECT_EQ(Dialogs, 3);
  // A single group of 15 means that no test was left out. Number 5 also shows that the failed and
  // the cancelled attempt used up no certificate number.
  EXPECT_EQ(Sql(u"select Certificate_Number,ExtraResultNo,count(*) from Tests group by 1,2"_qs), u"5|0|15");
  EXPECT_EQ(Sql(u"select count(*) from Certificate_Tests2 where Certificate_Number=5"_qs), u"1");
  EXPECT_EQ(view->GetTestsList()->GetItemText(14, TEST_COL_CERTIFICATE), u"5");
  EXPECT_TRUE(Boxes.DatabaseErrors.isEmpty()) << Boxes.DatabaseErrors.join(u'\n').toStdString();

  // View certificate opens it; a second time brings the same window forward.
  UI_DOCTEMPLATE *certificates = App.GetDocTemplate(DOC_TEMPLATE::CERTIFICATE);
  ASSERT_TRUE(App.GetMainFrame()->RouteCommand(ID_TESTS_VIEW_CERTIFICATE));
  ASSERT_EQ(certificates->GetDocuments().size(), 1);
  QMdiSubWindow *certificateFrame = App.GetMainFrame()->MdiClient()->activeSubWindow();
  EXPECT_EQ(certificateFrame, UI_DOCTEMPLATE::FrameOf(certificates->GetDocuments().front()));
  // Opening the certificate made its window active, and commands go to the active view, so the
  // tests window must be in front again before the command is repeated.
  App.GetMainFrame()->MdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(view->GetParentFrame()));
  ASSERT_EQ(ActiveTestsView(), view);
  App.GetMainFrame()->RouteCommand(ID_TESTS_VIEW_CERTIFICATE);
  EXPECT_EQ(certificates->GetDocuments().size(), 1);
  EXPECT_EQ(App.GetMainFrame()->MdiClient()->activeSubWindow(), certificateFrame);
  // Create is refused now: the data has its certificate.
  App.GetMainFrame()->MdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(view->GetParentFrame()));
  Boxes.Messages.clear();
  App.GetMainFrame()->RouteCommand(ID_TESTS_CREATE_CERTIFICATE);
  ASSERT_EQ(Boxes.Messages.size(), 1);
  EXPECT_TRUE(Boxes.Messages[0].endsWith(u"This data already has a certificate."));
  // Still 3: the refusal comes before a calibration dialog is opened.
  EXPECT_EQ(Dialogs, 3);
}

TEST_F(TestsCommandsApp, TheTestsPopupCarriesTheCommandsAndACutMovesThroughTheApplicationClipboard) {
  MENU popup;
  ASSERT_TRUE(LoadMenuResource(TESTS_VIEW::POPUP_MENU_ID, popup));
  MENU items;
  ASSERT_TRUE(GetSubMenu(popup, 0, items));
  for (int id : {34004, 34017, 33998, 34005, 34035, 34020, 32873, 32932, 33388})
    EXPECT_TRUE(items.FindCommand(id)) << id;

  // Plain tests, neither ISO nor part of a calibration, so the list is opened with 0 where the
  // certificate test passes its calibration number.
  Sql(TestRow(u"2024-03-05 10:00:00"_qs, 10, u"'N',0,'Y',0,0,0,0,0,NULL,NULL"_qs) +
      TestRow(u"2024-03-05 10:01:00"_qs, 11, u"'N',0,'Y',0,0,0,0,0,NULL,NULL"_qs));
  TreeEntryPoints().OpenTestsView({90001, 0, QString(), false});
  TESTS_VIEW *source = ActiveTestsView();
  ASSERT_TRUE(source);
  // A QPointer turns null when its widget is destroyed, which lets the check after the paste see
  // that the emptied source window is gone.
  QPointer<QWidget> sourceFrame = source->GetParentFrame();
  source->GetTestsList()->SelectItem(0, true);
  source->GetTestsList()->SelectItem(1, true);
  ASSERT_TRUE(App.GetMainFrame()->RouteCommand(ID_TESTS_CUT));
  EXPECT_EQ(App.TestsClipboard.Mode, 1);
  EXPECT_EQ(App.TestsClipboard.TestIds.size(), 2);
  EXPECT_EQ(App.TestsClipboard.SourceToolSerial, u"T9");

  TreeEntryPoints().OpenTestsView({90002, 0, QString(), false});
  TESTS_VIEW *target = ActiveTestsView();
  ASSERT_TRUE(target && target != source);
  // Taken after the cut and before the paste, so the comparison below shows that the rows keep
  // their ids: they are moved to T8, not copied.
  const QString ids = Sql(u"select group_concat(Id) from Tests"_qs);
  ASSERT_TRUE(App.GetMainFrame()->RouteCommand(ID_TESTS_PASTE));
  // Lets the deferred deletion of the source window happen before its pointer is checked.
  Settle();
  EXPECT_EQ(Sql(u"select group_concat(Id), group_concat(distinct Tool_Serial_Number) from Tests"_qs),
            ids + u"|T8"_qs);
  EXPECT_TRUE(sourceFrame.isNull());
  EXPECT_EQ(target->GetTestsList()->GetItemCount(), 2);
  // A cut can be pasted once: the paste empties the clipboard.
  EXPECT_TRUE(App.TestsClipboard.TestIds.isEmpty());
  EXPECT_TRUE(Boxes.DatabaseErrors.isEmpty());
}

}  // namespace
