// The main frame's own commands and the notifications of worker threads, on a started program
// over its SQLite file (read back with sqlite3).
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QMdiSubWindow>
#include <QTest>
#include <QThread>
#include <atomic>

#include "app/app.h"
#include "app/command_router.h"
#include "app/frame_entry_points.h"
#include "app/frame_notifications.h"
#include "app/frame_resources.h"
#include "app/info_wnd.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_keys.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "foundation/dates.h"
#include "foundation/edition.h"
#include "foundation/string_table.h"
#include "ui/controls/msgbox_styles.h"
#include "support/sqlite_faults.h"

namespace {

// A frame that counts the tree's refills and selections.
class COUNTING_FRAME : public MAINFRAME {
 public:
  // The count goes up before the real refill runs and nothing sets it back, so a test stores the
  // value first and compares the difference, as in refreshes + 1.
  void RefreshTree() override {
    ++Refreshes;
    MAINFRAME::RefreshTree();
  }
  // The path is recorded before the base class looks for it, so Selected shows what was asked for
  // whatever the result.
  bool SelectTreePath(const QString &path) override {
    Selected << path;
    return MAINFRAME::SelectTreePath(path);
  }
  // Does nothing until a test sets CheckOnStart, so the check that the start-up queues cannot add
  // a box to the messages a test counts.
  void CheckRecalibration() override {
    if (CheckOnStart) MAINFRAME::CheckRecalibration();
  }
  int Refreshes = 0;
  QStringList Selected;
  // Gates every call of CheckRecalibration, a later one through a notification included, not just
  // the one at start-up.
  bool CheckOnStart = false;
};

// Hands the counting frame in through the factory method, so InitInstance builds the program
// around it. The cast in the fixture's SetUp relies on this.
class FRAME_APP : public APP {
 public:
  MAINFRAME *CreateMainFrame() override { return new COUNTING_FRAME; }
};

// Each test gets its own started program. The recorder is declared before the application, so it
// is constructed first and destroyed last and also catches boxes raised while the program starts
// or goes.
class FrameCommands : public ::testing::Test {
 protected:
  // The entry points are shared by the whole process, so they are emptied before InitInstance.
  // Emptying them afterwards would remove the ones the start-up installs, such as the imports.
  void SetUp() override {
    ResetFrameEntryPoints();
    ResetTreeEntryPoints();
    ASSERT_TRUE(App.InitInstance({QStringLiteral("/W")}));
    Frame = static_cast<COUNTING_FRAME *>(App.GetMainFrame());
    ASSERT_TRUE(Frame);
    File = DefaultDatabaseFilePath();
  }
  // Tests install lambdas that hold references to their own local variables. Those variables are
  // gone by now, so the entry points are dropped before ExitInstance can reach them.
  void TearDown() override {
    ResetFrameEntryPoints();
    ResetTreeEntryPoints();
    EDITION::Reset();
    App.ExitInstance();
  }
  // Asks through the router for the command's current state, so a test sees Enabled and Checked
  // without opening a menu.
  COMMAND_UI State(int id) { return Frame->Router().Query(id); }
  // Reads the file outside the program's own connections, so only committed changes show. Columns
  // come back parted by a bar and rows by a line feed, as in "O1|5\nZ1|0".
  QString Sql(const QString &sql) { return QString::fromUtf8(Sqlite(File, sql)); }
  // Lets queued notifications run.
  static void Pump() {
    // A handler that runs may queue further events, so one round could leave work behind.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  // The template reload asks a question before it starts, and this answer lets it go on.
  RECORDED_BOXES Boxes{IDYES};
  FRAME_APP App;
  COUNTING_FRAME *Frame = nullptr;
  QString File;
};

// Walks through the language commands and reads the stored code after each, then shows that
// choosing the current language again leaves the database alone.
TEST_F(FrameCommands, CertificateLanguagesAreStoredAsGivenAndOnlyOnChange) {
  struct CASE {
    int Id;
    const char *Code;
  };
  // The pairs are written out because the ids do not follow one another: 34009 is RUS and 34008 is
  // SPA.
  for (const CASE &c : {CASE{33978, "ENG"},
                        {33979, "FRA"},
                        {34006, "GER"},
                        {34007, "ITA"},
                        {34009, "RUS"},
                        {34008, "SPA"},
                        {34108, "POL"},
                        {34073, "NOW"},
                        {34074, "HUN"},
                        {34075, "FIN"}}) {
    // Choosing the current language writes nothing, so the row would prove nothing about the
    // command. Going to French first makes the next line a real change. French itself follows
    // English in the table, so it is not current at its own turn.
    if (App.CertificateLanguage == QLatin1String(c.Code)) Frame->RouteCommand(33979);  // force a change
    Frame->RouteCommand(c.Id);
    EXPECT_EQ(Sql(u"select Value from System_Parameters where Name='LANGUAGE'"_qs), QLatin1String(c.Code));
  }
  Frame->RouteCommand(33979);
  // A second French writes nothing: a value put behind the program's back stays.
  Sql(u"update System_Parameters set Value='XXX' where Name='LANGUAGE'"_qs);
  // The program compares with the value it holds in memory, still FRA, and does not look at the
  // row, so XXX survives.
  Frame->RouteCommand(33979);
  EXPECT_EQ(Sql(u"select Value from System_Parameters where Name='LANGUAGE'"_qs), u"XXX"_qs);
  // The items behave as a radio group: after the French command 33979 alone is checked, and all of
  // these stay enabled.
  for (int id : {33978, 33979, 34006, 34007, 34009, 34008, 34108}) {
    const COMMAND_UI ui = State(id);
    EXPECT_TRUE(ui.Enabled);
    EXPECT_EQ(ui.Checked, id == 33979) << id;
  }
}

TEST_F(FrameCommands, CalibrateNeedsAPortAndDataCommandsWaitForTheInfoWindow) {
  // The word for no port is compared without regard to case.
  for (const char *port : {"None", "none", "NONE"}) {
    App.CalibrationTesterPort = QLatin1String(port);
    EXPECT_FALSE(State(33994).Enabled) << port;
  }
  for (const char *port : {"COM1", "/dev/ttyUSB0"}) {
    App.CalibrationTesterPort = QLatin1String(port);
    EXPECT_TRUE(State(33994).Enabled) << port;
  }
  // With these three filled in, none of the commands below can be disabled for want of a function
  // to call, which leaves the progress window as the only difference between the two loops.
  FrameEntryPoints().Backup = [](QWidget *) {};
  FrameEntryPoints().Restore = [](QWidget *) {};
  FrameEntryPoints().CalibrationOptions = [](QWidget *) { return false; };
  // Calibrate, 33994, is in this list too. It is enabled because the loop above left /dev/ttyUSB0
  // as the port; with "None" the first check would fail.
  const int dataCommands[] = {33994, 33997, 34002, 34003, 34031, 32873, 33992, 34013};
  for (int id : dataCommands) EXPECT_TRUE(State(id).Enabled) << id;
  Frame->ShowProgressWindow(u"Loading Data..."_qs);
  for (int id : dataCommands) EXPECT_FALSE(State(id).Enabled) << id;
  // Entry points of other windows and links are disabled while nobody has installed them.
  Frame->CloseProgressWindow();
  for (int id : {33982, 33995, 34048, 34050, 34052, 34067}) EXPECT_FALSE(State(id).Enabled) << id;
  EXPECT_TRUE(State(34021).Enabled);  // the imports are installed at start-up
  EXPECT_TRUE(State(34027).Enabled);  // so is the work-id search
  FrameEntryPoints().SerialToolCount = [] { return 2; };
  FrameEntryPoints().SerialToolCommand = [](int, QWidget *) {};
  // Both permissions are given so that the number of tools is the only reason left for a disabled
  // command. With two tools, 34050 is offered while 34048 and 34067 are not.
  App.ConfigurationAllowed = App.LiveTorqueAngleAllowed = true;
  EXPECT_FALSE(State(34048).Enabled);  // needs exactly one tool
  EXPECT_FALSE(State(34067).Enabled);
  EXPECT_TRUE(State(34050).Enabled);
}

// Runs the reload three times on one database: once with success, once refused by a trigger and
// once on a full disk. Rows are matched by model number, so an edited catalogue row is overwritten
// and a row with a model of the user's own stays.
TEST_F(FrameCommands, ReloadStandardTemplatesRestoresTheCatalogueAndKeepsTheUsersOwn) {
  const QString catalogue = Sql(u"select count(*) from tool_templates where model_number<>'SAMPLE'"_qs);
  EXPECT_GT(catalogue.toInt(), 100);  // loaded at the first start
  // Two columns are changed so that the check covers more than the text: the reload has to bring
  // back the description and turn the repeat count from 3 into 5.
  Sql(u"update tool_templates set Description='edited', Repeat_Count=3 where Model_Number='VCW-60'"_qs);
  Sql(u"insert into tool_templates (Model_Number,Description,Tool_Type,Rated_Torque,Rated_Torque_Units,"
      "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,Allow_Dial_Measurement_Mode,"
      "Allow_Clutch_Measurement_Mode,Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,"
      "Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode) "
      "values('MINE','own','Other',10,'N·m','Y',5,6,6,'Y','Y','Y','Y','Y','Y','Y')"_qs);
  Boxes.Messages.clear();
  Frame->RouteCommand(34031);
  EXPECT_EQ(Sql(u"select Description, Repeat_Count from tool_templates where Model_Number='VCW-60'"_qs),
            u"Click wrench 3/8 in. drive|5"_qs);
  EXPECT_EQ(Sql(u"select Description from tool_templates where Model_Number='MINE'"_qs), u"own"_qs);
  // The question comes first and the report of success second, so the order in the list matters to
  // the two checks below.
  ASSERT_EQ(Boxes.Messages.size(), 2);
  EXPECT_TRUE(Boxes.Messages[0].contains(u"REPLACE any existing templates"_qs));
  EXPECT_TRUE(Boxes.Messages[1].endsWith(LoadString(135)));

  // A merge that fails leaves the templates as they were and claims nothing.
  Sql(u"update tool_templates set Description='edited' where Model_Number='VCW-60'"_qs);
  // The catalogue row exists already, so the merge has to update it, and the trigger aborts that
  // statement.
  Sql(u"create trigger no_update before update on tool_templates begin select raise(abort,'refused'); end"_qs);
  Boxes.Messages.clear();
  Frame->RouteCommand(34031);
  EXPECT_EQ(Sql(u"select Description from tool_templates where Model_Number='VCW-60'"_qs), u"edited"_qs);
  for (const QString &m : Boxes.Messages) EXPECT_FALSE(m.endsWith(LoadString(135))) << m.toStdString();
  // The window has to close after a failure too. While it is open the data commands stay disabled
  // and the frame refuses to close.
  EXPECT_FALSE(Frame->IsInfoWindowOpen());

  // The disk fills during the reload: nothing of it is kept, and one message says why (no raw
  // database error box besides it).
  Sql(u"drop trigger no_update"_qs);
  Boxes.Messages.clear();
  Boxes.DatabaseErrors.clear();
  {
    // The second write fails, so the reload has already begun when the disk is full. The block
    // ends the injection before the results are read.
    SQLITE_FAULT_INJECTION fault({SQLITE_FULL, 2, false, true, false});
    Frame->RouteCommand(34031);
  }
  // The text 'edited' still stands from the pass before. Had any of the reload been kept for this
  // row, the catalogue's description would be here.
  EXPECT_EQ(Sql(u"select Description from tool_templates where Model_Number='VCW-60'"_qs), u"edited"_qs);
  EXPECT_TRUE(Boxes.DatabaseErrors.isEmpty()) << Boxes.DatabaseErrors.join(u'\n').toStdString();
  ASSERT_EQ(Boxes.Messages.size(), 2) << Boxes.Messages.join(u'\n').toStdString();
  EXPECT_TRUE(Boxes.Messages[1].contains(u"could not be reloaded: the disk is full"_qs)) << Boxes.Messages[1].toStdString();
}

// Switches automatic synchronisation twice and then resets the read index. Two switches end at the
// starting value, whichever it was, so the test does not depend on the default.
TEST_F(FrameCommands, AutomaticSynchronisationAndTheReadIndex) {
  int clears = 0;
  FrameEntryPoints().ClearDeviceQueue = [&] { ++clears; };
  const bool before = App.AutomaticSync;
  Frame->RouteCommand(33992);
  EXPECT_EQ(App.AutomaticSync, !before);
  EXPECT_EQ(State(33992).Checked, App.AutomaticSync);
  Frame->RouteCommand(33992);
  // One of the two switches turns the setting off whatever the start was, and only that one clears
  // the queue. Starting from on, the first clears and the second stores Y with text 334; starting
  // from off, the second clears and stores N with text 335.
  EXPECT_EQ(clears, 1);  // turned off once
  EXPECT_EQ(Sql(u"select Value from System_Parameters where Name='AUTOMATIC_SYNC'"_qs),
            before ? u"Y"_qs : u"N"_qs);
  EXPECT_TRUE(Boxes.Messages.last().endsWith(LoadString(before ? 334 : 335)));

  Sql(u"insert into test_devices (serial_number,model,last_test_id) values('Z1','Z-Rig',7),"
      "('Z2','Z-RigXL',9),('O1','Other',5)"_qs);
  // The reset goes by model: Z1 falls from 7 to 0 and Z2, a Z-RigXL, from 9 to 0, while the device
  // of model Other keeps its 5.
  Frame->RouteCommand(34013);
  EXPECT_EQ(Sql(u"select serial_number, last_test_id from test_devices order by serial_number"_qs),
            u"O1|5\nZ1|0\nZ2|0"_qs);
}

// Notifications from a simulated sender on a worker thread.
TEST_F(FrameCommands, SynchronisationWindowFollowsTheLettersAndClosesOnAStateChange) {
  // Posts come from worker threads, but the window is touched only when this thread handles its
  // events.
  FRAME_NOTIFIER *notifier = Frame->Notifier();
  QStringList texts;
  int opened = 0;
  // Adds nothing while the window is closed, so texts.last() then still holds the line seen
  // before.
  auto watch = [&] {
    if (INFO_WND *w = Frame->GetSyncWindow()) texts << w->GetText() + u'|' + w->GetSubText();
  };
  // Waiting for the thread guarantees that the notification is queued before Pump runs. The
  // window's state is read between the two, where no event can be handled, so opened counts
  // changes from closed to open and not letters.
  auto post = [&](unsigned message, uint64_t w = 0, const QString &path = QString()) {
    QThread *t = QThread::create([=] { notifier->Post(message, w, 0, path); });
    t->start();
    t->wait();
    delete t;
    const bool had = Frame->GetSyncWindow();
    Pump();
    if (!had && Frame->GetSyncWindow()) ++opened;
    watch();
  };
  const int refreshes = Frame->Refreshes;
  post(WM_DEVICE_COMMAND_SENT, 'A');
  post(WM_DEVICE_COMMAND_SENT, 'A');
  post(WM_DEVICE_COMMAND_SENT, 'B');
  // Three letters came, one of them repeated, and they share a single window.
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Frame->GetSyncWindow()->windowTitle(), LoadString(213));
  EXPECT_EQ(texts,
            QStringList({LoadString(281) + u'|' + LoadString(144), LoadString(281) + u'|' + LoadString(144),
                         LoadString(282) + u'|' + LoadString(144)}));
  // The helper passes 0 as the third argument, so the line ends in 5/0.
  post(WM_DOWNLOAD_PROGRESS, 5);
  EXPECT_TRUE(texts.last().startsWith(u"Locating new data in tool...\nCheck = 5/0"_qs));
  // Posted directly because the helper cannot pass the second number; here the line becomes 5/10.
  notifier->Post(WM_DOWNLOAD_PROGRESS, 5, 10);
  Pump();
  watch();
  EXPECT_TRUE(texts.last().endsWith(u"Check = 5/10|"_qs + LoadString(144)));
  // A time in 2040 lies beyond the range of a signed 32-bit count of seconds, so a narrowing on
  // the way to the window would show as another date.
  const TIME64 y2040 = MakeLocalTime(2040, 1, 1, 10, 30, 15);
  post(WM_STORED_TEST_TAKEN, uint64_t(y2040.Seconds));
  EXPECT_TRUE(texts.last().startsWith(LoadString(270) + u'\n' + TimeToShortDateString(y2040, true, true)));
  // One state change closes the window, refills the tree once and then selects the path it
  // carried.
  post(WM_DEVICE_STATE_CHANGED, 0, u"Departments"_qs);
  EXPECT_FALSE(Frame->GetSyncWindow());
  EXPECT_EQ(Frame->Refreshes, refreshes + 1);
  EXPECT_EQ(Frame->Selected, QStringList{u"Departments"_qs});

  // A state change that arrives while the window is being made is done once, right after.
  notifier->Post(WM_DEVICE_COMMAND_SENT, 'A');
  // Both notifications wait in the queue before either is handled, so the second can arrive while
  // the first is still creating the window. It must be neither lost nor done twice: the total
  // rises by exactly one.
  notifier->Post(WM_DEVICE_STATE_CHANGED);
  Pump();
  EXPECT_FALSE(Frame->GetSyncWindow());
  EXPECT_EQ(Frame->Refreshes, refreshes + 2);
  // And the next letter opens it again.
  post(WM_DEVICE_COMMAND_SENT, 'A');
  EXPECT_TRUE(Frame->GetSyncWindow());
}

// Setting the window's texts pumps events: a state change queued before a letter's texts change
// closes the window only after both lines are set, once, with its path.
TEST_F(FrameCommands, StateChangeWhileTheWindowTextsChangeClosesItAfterwards) {
  const int refreshes = Frame->Refreshes;
  // Called directly on this thread, without the queue, so that the window exists before the first
  // state change is posted.
  Frame->OnDeviceCommandSent('T');
  ASSERT_TRUE(Frame->GetSyncWindow());
  for (const uint8_t letter : {'R', 'L'}) {
    // Posted before the letter is handled, so it is delivered in the middle of the call below,
    // when setting a text pumps events. Closing at that point would destroy a window whose second
    // line is still to be set.
    Frame->Notifier()->Post(WM_DEVICE_STATE_CHANGED, 0, 0, u"Departments"_qs);
    Frame->OnDeviceCommandSent(letter);
    EXPECT_FALSE(Frame->GetSyncWindow()) << letter;
    Frame->OnDeviceCommandSent('T');  // the letter was forgotten: the window opens again
    ASSERT_TRUE(Frame->GetSyncWindow()) << letter;
  }
  // A progress line behaves the same.
  Frame->Notifier()->Post(WM_DEVICE_STATE_CHANGED);
  Frame->OnNotification(SERIALTOOL_NOTIFICATION{WM_DOWNLOAD_PROGRESS, 1, 2, QString()});
  EXPECT_FALSE(Frame->GetSyncWindow());
  // Two letters and one progress line each brought a state change, which makes three refills. Only
  // the letters' changes carried a path, hence two selections.
  EXPECT_EQ(Frame->Refreshes, refreshes + 3);
  EXPECT_EQ(Frame->Selected, QStringList({u"Departments"_qs, u"Departments"_qs}));
}

TEST_F(FrameCommands, OtherNotifications) {
  FRAME_NOTIFIER *notifier = Frame->Notifier();
  const int refreshes = Frame->Refreshes;
  notifier->Post(WM_RESULTS_SAVED, 0, 0, u"Departments\\Unknown"_qs);
  notifier->Post(WM_RESULTS_SAVED);
  notifier->Post(WM_TOOLS_CHANGED);
  Pump();
  // Each of the three notifications refills the tree, but only the first has a path, so one
  // selection is recorded.
  EXPECT_EQ(Frame->Refreshes, refreshes + 3);
  EXPECT_EQ(Frame->Selected, QStringList{u"Departments\\Unknown"_qs});

  const TIME64 toolTime = MakeLocalTime(2031, 5, 6, 7, 8, 9);
  Boxes.Messages.clear();
  notifier->Post(WM_TOOL_CLOCK_DIFFERS, uint64_t(toolTime.Seconds));
  // Without a fault value the message ends with text 178. With DISK_FULL, as in the next post, the
  // same text is followed by a blank line, the cause and the advice.
  notifier->Post(WM_DATA_RETRIEVAL_FAILED);
  // A download that a full disk ended: the same message, naming the fault and what to do.
  notifier->Post(WM_DATA_RETRIEVAL_FAILED, uint64_t(DB_FAULT::DISK_FULL));
  Pump();
  ASSERT_EQ(Boxes.Messages.size(), 3);
  EXPECT_TRUE(Boxes.Messages[0].contains(u'(' + CTimeToShortDateString(toolTime, true, true) + u')'));
  EXPECT_TRUE(Boxes.Messages[1].endsWith(LoadString(178)));
  EXPECT_TRUE(Boxes.Messages[2].contains(LoadString(178) + u"\n\n"_qs));
  EXPECT_TRUE(Boxes.Messages[2].contains(u"because the disk is full"_qs)) << qPrintable(Boxes.Messages[2]);
  EXPECT_TRUE(Boxes.Messages[2].endsWith(DatabaseFaultAdvice(DB_FAULT::DISK_FULL)));

  // Wev: only F has a text.
  EDITION::SetProduct(EDITION::PRODUCT::WEV);
  EXPECT_EQ(CommandLetterText('F'), LoadString(406));
  // The letter is compared with regard to case: 'F' has a text in this product and 'f' has none.
  for (uint8_t letter : {'A', 'T', 'U', 'f'}) EXPECT_TRUE(CommandLetterText(letter).isEmpty()) << letter;
  EDITION::Reset();
  // Back in the default edition, 't' has its own text, 'u' is known but silent, and a letter
  // without an entry such as 'Z' gets the general text 213, the one that also titles the window.
  EXPECT_EQ(CommandLetterText('t'), LoadString(264));
  EXPECT_TRUE(CommandLetterText('u').isEmpty());
  EXPECT_EQ(CommandLetterText('Z'), LoadString(213));

  // A notification still queued when the frame goes is dropped.
  notifier->Post(WM_TOOLS_CHANGED);
}

TEST_F(FrameCommands, RecalibrationCheckOptionsAndBackgroundColour) {
  Pump();  // the start-up's own check has run
  Frame->CheckOnStart = true;
  Boxes.Messages.clear();
  // No tool has been added yet, so the check finds nothing due and stays silent.
  Frame->CheckRecalibration();
  EXPECT_TRUE(Boxes.Messages.isEmpty());
  // A tool with its own period that was never certified is due at once.
  Sql(u"insert into departments (Department,Name) values('D','D')"_qs);
  // The tool joins the department inserted above, which has the highest id, to the first template.
  // It gets a period of 12 and no certificate.
  Sql(u"insert into tools (Serial_Number,Department_Id,Tool_Template_Id,Scrapped,Recalibration_Frequency) "
      "select 'T1', max(d.Id), min(t.Id), 'N', 12 from departments d, tool_templates t"_qs);
  Frame->Notifier()->Post(WM_CHECK_RECALIBRATION);
  Pump();
  EXPECT_EQ(Boxes.Messages.size(), 1) << Boxes.Messages.join(u'\n').toStdString();
  if (!Boxes.Messages.isEmpty()) EXPECT_TRUE(Boxes.Messages[0].endsWith(LoadString(352)));

  bool changed = false;
  // The lambda holds a reference, so setting changed later alters what the installed function
  // returns. The frame refills the tree only when that is true.
  FrameEntryPoints().CalibrationOptions = [&](QWidget *) { return changed; };
  int refreshes = Frame->Refreshes;
  Frame->RouteCommand(33997);
  EXPECT_EQ(Frame->Refreshes, refreshes);
  changed = true;
  Frame->RouteCommand(33997);
  EXPECT_EQ(Frame->Refreshes, refreshes + 1);

  // Stands in for running the dialog, which would wait for a user. The cast holds because the only
  // command routed after this point, 33728, opens a colour dialog.
  TreeEntryPoints().RunDialog = [](QWidget *dialog) {
    static_cast<QColorDialog *>(dialog)->setCurrentColor(QColor(10, 200, 30));
    return int(QDialog::Accepted);
  };
  Frame->resize(800, 600);
  Frame->show();
  Frame->RouteCommand(33728);
  MDI_BACKGROUND *mdi = Frame->MdiClient();
  const QImage shot = mdi->viewport()->grab().toImage();
  // The point lies in the top left corner, away from the logo, which is drawn at the bottom right.
  EXPECT_EQ(shot.pixelColor(3, 3), QColor(10, 200, 30));
}

}  // namespace
