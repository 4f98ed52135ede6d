/*
 * Starts the whole program inside the test process and checks the main frame from start-up to
 * close: placement, timers, template reload, menus, accelerators and background. TEST_APP puts a
 * WATCHED_FRAME in place through CreateMainFrame, so InitInstance runs its usual course while the
 * frame notes what it is asked to do. Tests with several runs pass their state on through the
 * settings and database files, so each program lives in its own block and calls ExitInstance
 * before the next one starts. Message boxes are recorded, and a recorder has to exist before
 * InitInstance to catch those of the start-up.
 */
#include "app/mainframe.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>

#include "app/about_dialog.h"
#include "app/app.h"
#include "app/command_router.h"
#include "app/frame_resources.h"
#include "app/mdi_background.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/odbc_ini.h"
#include "foundation/clock.h"
#include "foundation/regkey.h"
#include "support/test_env.h"
#include "ui/lists/general_view_services.h"

namespace {

// A main frame that records the entry points the start-up reaches.
class WATCHED_FRAME : public MAINFRAME {
 public:
  // Notes what is visible before the base class does the work, so the values describe the moment
  // the start-up asks for the reload. The chain stops at a missing application or splash window
  // before it would use a null pointer.
  void ReloadStandardTemplates() override {
    ++Reloads;
    ShownAtReload = isVisible();
    SplashAtReload = APP::Get() && APP::Get()->GetSplashWnd() && APP::Get()->GetSplashWnd()->isVisible();
    MAINFRAME::ReloadStandardTemplates();
  }
  // Counts only and leaves the base class out, so no device link is started in these tests.
  void StartDeviceLinks() override { ++LinkStarts; }
  int Reloads = 0;
  int LinkStarts = 0;
  // The two flags begin with the opposite of what the test expects, so a reload that never happens
  // cannot pass as one at the right moment.
  bool ShownAtReload = true;
  bool SplashAtReload = false;
};

// Supplies the watched frame and gives a test a moment inside InitInstance at which it can change
// the surroundings.
class TEST_APP : public APP {
 public:
  MAINFRAME *CreateMainFrame() override {
    // Runs before the frame exists, so a change to the database made here is in place when the
    // template count is made.
    if (BeforeFrame) BeforeFrame();
    return new WATCHED_FRAME;
  }
  std::function<void()> BeforeFrame;
  // The cast is valid because CreateMainFrame makes no other kind of frame. Before InitInstance
  // has made one there is nothing to use.
  WATCHED_FRAME *Frame() const { return static_cast<WATCHED_FRAME *>(GetMainFrame()); }
};

// The tests read this file directly, so an error that REGKEY made alike in writing and reading
// would still show.
QString RegistryFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Vorn/registry/HKEY_CURRENT_USER.ini");
}

// The placement as python3 decodes it from the settings file: "flags left top right bottom show".
QString PlacementByPython() {
  int rc = -1;
  // The script checks the stored form as well as the values: numbers are hexadecimal after a
  // colon, and the rectangle is 16 bytes holding four little-endian 32-bit integers. Four
  // backslashes in this literal are two in the Python source and one in the section name. Keys are
  // looked up after the section's heading, so a missing section or key ends the script with an
  // error and a non-zero code.
  const QByteArray out = TEST_ENV::RunTool(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral(
           "import struct, sys\n"
           "lines = open(sys.argv[1], encoding='utf-8').read().splitlines()\n"
           "i = lines.index('[Software\\\\Zentu\\\\ZEP\\\\Settings\\\\WindowPlacement]')\n"
           "v = dict(l.split('=', 1) for l in lines[i + 1:] if '=' in l and not l.startswith('['))\n"
           "rect = bytes.fromhex(v['MainWindowRect'].split(':', 1)[1])\n"
           "assert len(rect) == 16\n"
           "print(int(v['Flags'].split(':')[1], 16), *struct.unpack('<4i', rect),\n"
           "      int(v['ShowCmd'].split(':')[1], 16))\n"),
       RegistryFile()},
      &rc);
  EXPECT_EQ(rc, 0) << out.constData();
  return QString::fromUtf8(out).trimmed();
}

// Three runs follow one another, each starting from the placement the one before wrote when its
// window closed.
TEST(MainFrame, PlacementMaximisedComesBackMaximisedMinimisedComesBackNormal) {
  RECORDED_BOXES boxes;
  {
    TEST_APP app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("/W")}));
    MAINFRAME *frame = app.GetMainFrame();
    ASSERT_TRUE(frame);
    frame->showNormal();
    // The normal rectangle has to be set before maximising, because it is this one that is stored
    // and not the size of the maximised window.
    frame->setGeometry(100, 120, 800, 600);
    frame->showMaximized();
    ASSERT_TRUE(frame->close());
    app.ExitInstance();
  }
  // The rectangle is stored by its edges: 100 + 800 = 900 and 120 + 600 = 720. The last number is
  // the Windows show command, 3 for maximised.
  EXPECT_EQ(PlacementByPython(), QStringLiteral("0 100 120 900 720 3"));
  {
    TEST_APP app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("/W")}));
    MAINFRAME *frame = app.GetMainFrame();
    EXPECT_TRUE(frame->isMaximized());
    // The maximised window still knows its normal rectangle, so restoring it later gives the old
    // size and position.
    EXPECT_EQ(frame->normalGeometry(), QRect(100, 120, 800, 600));
    // Leaves the maximised state first, so that the window is minimised from normal.
    frame->showNormal();
    frame->showMinimized();
    ASSERT_TRUE(frame->close());
    app.ExitInstance();
  }
  // A minimised window is stored with show command 1, normal, so the next start does not come up
  // hidden in the task bar. The rectangle is unchanged.
  EXPECT_EQ(PlacementByPython(), QStringLiteral("0 100 120 900 720 1"));
  {
    TEST_APP app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("/W")}));
    EXPECT_FALSE(app.GetMainFrame()->isMaximized());
    EXPECT_FALSE(app.GetMainFrame()->isMinimized());
    EXPECT_EQ(app.GetMainFrame()->geometry(), QRect(100, 120, 800, 600));
    app.ExitInstance();
  }
  EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join(u'\n').toStdString();
}

// Stores a rectangle far outside the screen and checks that the window keeps its size but is moved
// to the middle.
TEST(MainFrame, RectangleOffEveryScreenComesBackOnScreen) {
  // A fixed screen size makes the expected position independent of the machine. It has to be set
  // before InitInstance places the window.
  CResizableDialog::SetScreenSizeProvider([] { return QSize(1280, 1024); });
  RECORDED_BOXES boxes;
  REGKEY key(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP\\Settings\\WindowPlacement"));
  // Left, top, right and bottom, so the size is 6800 - 6000 = 800 by -3400 + 4000 = 600.
  const int32_t rect[4] = {6000, -4000, 6800, -3400};
  ASSERT_TRUE(key.WriteDword(QStringLiteral("Flags"), 0));
  ASSERT_TRUE(key.WriteBinary(QStringLiteral("MainWindowRect"), rect, sizeof rect));
  ASSERT_TRUE(key.WriteDword(QStringLiteral("ShowCmd"), 1));
  TEST_APP app;
  ASSERT_TRUE(app.InitInstance({}));
  // Centred on the screen: (1280 - 800) / 2 = 240 and (1024 - 600) / 2 = 212.
  EXPECT_EQ(app.GetMainFrame()->geometry(), QRect(240, 212, 800, 600));
  app.ExitInstance();
  // The provider is shared by the process, so later tests would otherwise keep this screen size.
  CResizableDialog::SetScreenSizeProvider(nullptr);
}

// A progress window blocks closing by both routes, the window's own close and the Exit command,
// until it is closed.
TEST(MainFrame, ClosingWhileAProgressWindowIsOpenIsRefusedAndWritesNoPlacement) {
  RECORDED_BOXES boxes;
  TEST_APP app;
  ASSERT_TRUE(app.InitInstance({}));
  MAINFRAME *frame = app.GetMainFrame();
  frame->ShowProgressWindow(QStringLiteral("Loading Data..."));
  EXPECT_TRUE(frame->IsInfoWindowOpen());
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
  frame->RouteCommand(ID_APP_EXIT);  // Exit says the same
  EXPECT_TRUE(frame->isVisible());
  // One box for each attempt, recorded as title, bar and text.
  EXPECT_EQ(boxes.Messages,
            QStringList({QStringLiteral("Vorn Zep|Please wait until synchronisation is complete."),
                         QStringLiteral("Vorn Zep|Please wait until synchronisation is complete.")}));
  DWORD flags = 0;
  // The value is absent altogether: a refused close must leave no trace of a placement behind.
  EXPECT_FALSE(
      REGKEY(HKEY_CURRENT_USER, MAINFRAME::PlacementKey()).ReadDword(QStringLiteral("Flags"), flags));
  // Data-changing commands wait too.
  COMMAND_UI ui(33981);
  // The update handler is called directly, which tests its rule without depending on what else is
  // attached to the command.
  frame->OnUpdateNotWhileInfoWindowOpen(ui);
  EXPECT_FALSE(ui.Enabled);

  frame->CloseProgressWindow();
  EXPECT_FALSE(frame->IsInfoWindowOpen());
  // The same command now closes the window, stores the placement and stops both timers.
  frame->RouteCommand(ID_APP_EXIT);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(REGKEY(HKEY_CURRENT_USER, MAINFRAME::PlacementKey()).ReadDword(QStringLiteral("Flags"), flags));
  EXPECT_FALSE(frame->IsTimerRunning(1));
  EXPECT_FALSE(frame->IsTimerRunning(2));
  app.ExitInstance();
}

TEST(MainFrame, TimerOneDropsIdleConnectionsAndTheZepStatusPaneStaysEmpty) {
  RECORDED_BOXES boxes;
  TEST_APP app;
  ASSERT_TRUE(app.InitInstance({}));
  MAINFRAME *frame = app.GetMainFrame();
  EXPECT_TRUE(frame->IsTimerRunning(1));
  EXPECT_TRUE(frame->IsTimerRunning(2));
  // The fake clock starts at the present and is set before any connection is taken below, so the
  // time these are given back is measured by the same clock that is moved on later.
  CLOCK::SetFakeNow(CLOCK::Now());
  {
    // Connections held at the same time cannot share one, so the pool has to make three. They go
    // back to it when the block ends.
    POOLED_CONNECTION a, b, c;  // three at once: the pool grows to three
  }
  ASSERT_EQ(PooledConnectionCount(), 3);
  frame->OnTimer(1);  // nothing idle long enough yet
  EXPECT_EQ(PooledConnectionCount(), 3);
  // Eleven minutes, given in seconds, take the three past the idle limit without any waiting. The
  // timer then keeps one of them.
  CLOCK::AdvanceFake(11 * 60);
  frame->OnTimer(1);
  EXPECT_EQ(PooledConnectionCount(), 1);
  // Neither the second timer nor a direct update puts a text in the pane in this product.
  frame->OnTimer(2);
  frame->UpdateStatusText(1);
  EXPECT_TRUE(frame->GetStatusPaneText().isEmpty());
  EXPECT_EQ(app.Frame()->Reloads, 1);  // the fresh database holds only the sample template
  // The clock is shared by the process, so it is set back before the program ends and other tests
  // run.
  CLOCK::ClearFake();
  app.ExitInstance();
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty());
}

// Three starts on one database file, each after a change to its templates: only the sample, one of
// the user's own, and a count that fails.
TEST(MainFrame, StandardTemplatesReloadOnlyWhenTheCountSucceededAndFoundNone) {
  RECORDED_BOXES boxes;
  {
    TEST_APP app;  // a fresh database: only the sample template
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.Frame()->Reloads, 1);
    EXPECT_FALSE(app.Frame()->ShownAtReload);  // before the window shows
    EXPECT_TRUE(app.Frame()->SplashAtReload);  // while the splash window is up
    // The watched frame counts the call, which shows that the start-up went on to the device links
    // after the reload.
    EXPECT_EQ(app.Frame()->LinkStarts, 1);
    EXPECT_FALSE(app.GetSplashWnd());
    app.ExitInstance();
  }
  const QString file = DefaultDatabaseFilePath();
  // The first start has loaded the catalogue, so it is removed again. Renaming the sample then
  // leaves exactly one template that is not SAMPLE.
  Sqlite(file, QStringLiteral("delete from tool_templates where model_number<>'SAMPLE'"));
  Sqlite(file, QStringLiteral("update tool_templates set model_number='W-10'"));
  {
    TEST_APP app;  // a template of the user's own: nothing to reload
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.Frame()->Reloads, 0);
    app.ExitInstance();
  }
  // With only the sample left, a count that worked would find none and reload. That makes the
  // failure the only reason for the missing reload below.
  Sqlite(file, QStringLiteral("update tool_templates set model_number='SAMPLE'"));
  {
    TEST_APP app;  // the count fails: reported, and nothing is reloaded
    // The table is renamed inside InitInstance, just before the frame is created, so the part of
    // the start-up before that still finds it.
    app.BeforeFrame = [&file] {
      Sqlite(file, QStringLiteral("alter table tool_templates rename to tool_templates_away"));
    };
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.Frame()->Reloads, 0);
    app.ExitInstance();
  }
  // The tree's fill reports the missing table too; the count is reported once.
  const QStringList frameErrors = boxes.DatabaseErrors.filter(QStringLiteral("(MAINFRM-"));
  // The filter keeps the frame's own reports, since other parts of the program complain about the
  // missing table as well.
  ASSERT_EQ(frameErrors.size(), 1);
  EXPECT_TRUE(frameErrors[0].startsWith(QStringLiteral("(MAINFRM-1) SQL Error"))) << frameErrors[0].toStdString();
}

TEST(MainFrame, MenusToolbarAndTitleOfTheEdition) {
  RECORDED_BOXES boxes;
  TEST_APP app;
  ASSERT_TRUE(app.InitInstance({}));
  MAINFRAME *frame = app.GetMainFrame();
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Vorn Zep"));
  QStringList titles;
  for (QAction *a : frame->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles,
            QStringList({"&Define", "&Calibration", "&Options", "D&atabase", "&View", "&Window", "E&xit"}));
  QList<int> buttons;
  // A separator is noted as 0 and a button by the command id in its action's data, so one list
  // checks order and grouping together.
  for (QAction *a : frame->MainToolBar()->actions()) buttons << (a->isSeparator() ? 0 : a->data().toInt());
  EXPECT_EQ(buttons, QList<int>({33981, 33975, 0,     33994, 33997, 0,     32873, 32932, 32933, 33113,
                                 33114, 0,     57650, 57651, 57652, 57649, 33107, 0,     57664, 57665}));
  EXPECT_TRUE(frame->MainToolBar()->isVisible());
  // The shared action of a command: one per id, in menu and toolbar alike, with its image.
  QAction *exit = frame->Router().FindAction(ID_APP_EXIT);
  ASSERT_TRUE(exit);
  EXPECT_TRUE(frame->MainToolBar()->actions().contains(exit));
  EXPECT_FALSE(exit->icon().isNull());
  EXPECT_EQ(exit->toolTip(), QStringLiteral("Exit"));
  // Before a menu shows its items ask the chain: no handler yet leaves an item disabled.
  QMenu *window = frame->menuBar()->actions()[5]->menu();
  // The signal is sent by hand, which updates the items without opening the menu.
  emit window->aboutToShow();
  EXPECT_FALSE(frame->Router().FindAction(ID_WINDOW_CASCADE)->isEnabled());  // no child window
  EXPECT_TRUE(frame->Router().Query(ID_APP_ABOUT).Enabled);                  // the application's
  EXPECT_TRUE(frame->Router().Query(ID_SET_PRINTER_MARGINS).Enabled);
  EXPECT_TRUE(frame->Router().Query(34002).Enabled);  // backup: installed at start-up
  app.ExitInstance();
}

// Both settings are written before the program exists because they are taken up during the start.
TEST(MainFrame, OtherDataSourceShowsInTheTitleAndTheToolbarCanStartHidden) {
  RECORDED_BOXES boxes;
  ASSERT_TRUE(REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP"))
                  .WriteDword(QStringLiteral("Show Main Toolbar"), 0));
  // The data source has to be known with its driver before it can be named on the command line.
  ASSERT_TRUE(
      ODBC_INI::WriteString(QStringLiteral("LabCopy"), QStringLiteral("Driver"), QStringLiteral("SQLite3")));
  TEST_APP app;
  // The name follows the switch letter without a space, and it reappears after a dash in the
  // title.
  ASSERT_TRUE(app.InitInstance({QStringLiteral("/OLabCopy")}));
  EXPECT_EQ(app.GetMainFrame()->windowTitle(), QStringLiteral("Vorn Zep - LabCopy"));
  EXPECT_FALSE(app.GetMainFrame()->MainToolBar()->isVisible());
  app.ExitInstance();
  EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join(u'\n').toStdString();
}

TEST(MainFrame, AcceleratorsRouteCommandsButLeaveEditorsTheirKeys) {
  RECORDED_BOXES boxes;
  TEST_APP app;
  ASSERT_TRUE(app.InitInstance({}));
  MAINFRAME *frame = app.GetMainFrame();
  QList<int> routed;
  for (int id : {33981, int(ID_LIST_MODIFY), int(ID_VIEW_REFRESH)}) {
    // Every command gets a handler and is enabled, so whether an id is recorded depends only on
    // what happens to its key.
    frame->Commands().On(id, [&routed, id] { routed << id; });
    frame->Commands().OnUpdate(id, [](COMMAND_UI &ui) { ui.Enable(true); });
  }
  auto *edit = new QLineEdit(frame->MdiClient());
  edit->show();
  // Key focus goes to a widget of the active window, so the frame is made active before the editor
  // asks for it.
  QApplication::setActiveWindow(frame);
  edit->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), edit);
  QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Return);  // the editor's own key
  QTest::keyClick(edit, Qt::Key_F5);
  // Ctrl+E and F5 are routed although the editor has the focus. ID_LIST_MODIFY has a handler as
  // well, so its absence shows that Return was left to the editor and not that nobody would have
  // taken it.
  EXPECT_EQ(routed, QList<int>({33981, ID_VIEW_REFRESH}));
  // Keys of a command nobody takes stay with the control.
  QTest::keyClick(edit, Qt::Key_T, Qt::ControlModifier);
  // Still the two from before: Ctrl+T started no command.
  EXPECT_EQ(routed.size(), 2);
  app.ExitInstance();
}

// Paints the area into an image in two runs, with the logo and then with the switch that turns it
// off.
TEST(MainFrame, MdiBackgroundDrawsTheLogoInTheCornerUnlessSwitchedOff) {
  RECORDED_BOXES boxes;
  {
    TEST_APP app;
    ASSERT_TRUE(app.InitInstance({}));
    MDI_BACKGROUND *area = app.GetMainFrame()->MdiClient();
    area->resize(600, 400);
    // Grabbing paints the area into the image. The logo's rectangle is read afterwards, so it
    // belongs to the size just painted.
    const QImage shot = area->viewport()->grab().toImage();
    EXPECT_EQ(area->GetBackgroundColour(), 0xEAEAEAu);
    const QRect logo = area->GetPictureRect();
    EXPECT_EQ(logo.bottomRight(), area->viewport()->rect().bottomRight());
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0xEA, 0xEA, 0xEA));
    bool drawn = false;
    // The logo may contain pixels of the background colour, so its middle row is sampled at every
    // third pixel until one differs.
    for (int x = logo.left(); x <= logo.right() && !drawn; x += 3)
      drawn = shot.pixelColor(x, logo.center().y()) != QColor(0xEA, 0xEA, 0xEA);
    EXPECT_TRUE(drawn);
    area->resize(700, 450);  // the logo follows the corner
    // A fresh paint after the resize comes before the rectangle is compared with the new corner.
    area->viewport()->grab();
    EXPECT_EQ(area->GetPictureRect().bottomRight(), area->viewport()->rect().bottomRight());
    app.ExitInstance();
  }
  {
    TEST_APP app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-g")}));
    MDI_BACKGROUND *area = app.GetMainFrame()->MdiClient();
    area->viewport()->grab();
    // With -g there is no logo rectangle at all, and the background is no longer the light grey of
    // the first run.
    EXPECT_TRUE(area->GetPictureRect().isNull());
    EXPECT_NE(area->GetBackgroundColour(), 0xEAEAEAu);
    app.ExitInstance();
  }
}

TEST(MainFrame, AboutBoxNamesTheDatabaseFile) {
  RECORDED_BOXES boxes;
  TEST_APP app;
  ASSERT_TRUE(app.InitInstance({}));
  MY_ABOUT_DIALOG about;
  EXPECT_EQ(about.GetTemplateId(), IDD_ABOUT_VORN);
  about.show();
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Vorn Zep"));
  EXPECT_TRUE(about.findChild<QWidget *>() != nullptr);
  // Calls the handler directly, without a click on a button. It shows one box, whose text ends
  // with the path of the database file.
  about.OnDatabaseInfo();
  ASSERT_EQ(boxes.Messages.size(), 1);
  EXPECT_TRUE(boxes.Messages[0].endsWith(QStringLiteral("/Vorn/ZEP.sqlite")))
      << boxes.Messages[0].toStdString();
  about.close();
  app.ExitInstance();
}

}  // namespace

// The list windows reach the running program through the services the start-up installs: the
// progress window, the short title and the list font are the main frame's and APP's own.
TEST(MainFrame, ListWindowsAskTheRunningProgramThroughItsServices) {
  RECORDED_BOXES boxes;
  TEST_APP app;
  ASSERT_TRUE(app.InitInstance({}));
  // InitInstance has filled these services in, so they have to be asked after the start. Each
  // answer is worked out when asked: the same reference reports the progress window closed and
  // then open.
  GENERAL_VIEW_SERVICES &services = GENERAL_VIEW_SERVICES::Get();
  MAINFRAME *frame = app.GetMainFrame();
  EXPECT_FALSE(services.IsInfoWindowOpen());
  frame->ShowProgressWindow(QStringLiteral("Loading Data..."));
  EXPECT_TRUE(services.IsInfoWindowOpen());
  frame->CloseProgressWindow();
  // The short title writes ZEP in capitals, unlike the window title "Vorn Zep", so the two cannot
  // be swapped.
  EXPECT_EQ(services.ShortTitle(), QStringLiteral("Vorn ZEP"));
  EXPECT_EQ(services.ListFont(), app.NormalFont);
  // With no child window open the answer is null, which a list window must be ready for.
  EXPECT_EQ(services.GetActiveChildFrame(), nullptr);
  app.ExitInstance();
}
