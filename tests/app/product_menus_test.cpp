// The Vexa and Wev products as their users drive them: every command that reaches their
// instruments and registers stands on the menu bar and is enabled, disabled and checked by its
// rule as the main frame's router answers; their keys; the tree's department commands through the
// router; Send Updates Now asks first; the Wev tree's Reset Test Data Read Index; each test
// taken shows in the synchronisation window. Started programs over their SQLite file (sqlite3).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <map>

#include "app/app.h"
#include "app/command_router.h"
#include "app/frame_entry_points.h"
#include "app/info_wnd.h"
#include "app/mainframe.h"
#include "app/tree_bar.h"
#include "app/tree_control_with_drag.h"
#include "app/tree_keys.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "foundation/com_ports.h"
#include "foundation/dates.h"
#include "foundation/edition.h"
#include "foundation/string_table.h"
#include "instruments/zrig_test_receiver.h"
#include "ui/controls/msgbox_styles.h"

namespace {

using P = EDITION::PRODUCT;

// The commands of the menu bar, in walk order, with their texts.
struct MENU_BAR_WALK {
  QList<int> Ids;
  std::map<int, QString> Texts;
};

void WalkMenu(const QMenu *menu, MENU_BAR_WALK &walk) {
  for (QAction *action : menu->actions()) {
    if (action->menu()) {
      WalkMenu(action->menu(), walk);
    } else if (!action->isSeparator()) {
      walk.Ids << CommandIdOf(action);
      walk.Texts[CommandIdOf(action)] = action->text();
    }
  }
}

MENU_BAR_WALK WalkMenuBar(MAINFRAME *frame) {
  MENU_BAR_WALK walk;
  for (QAction *action : frame->menuBar()->actions()) {
    if (action->menu()) {
      WalkMenu(action->menu(), walk);
    } else if (!action->isSeparator()) {
      walk.Ids << CommandIdOf(action);
    }
  }
  return walk;
}

// A program started with the service switch (configuration) and the live-display switch.
class SWITCH_APP : public APP {
 public:
  void ApplyCommandLineSwitch(QChar letter, const QString &rest) override {
    if (letter == u'F') {
      ConfigurationAllowed = true;
    } else {
      APP::ApplyCommandLineSwitch(letter, rest);
    }
  }
};

class ProductTest : public ::testing::Test {
 protected:
  void Start(P product, const QStringList &switches = {}) {
    SetSerialDeviceSource([] { return QList<SERIAL_DEVICE>(); });
    SetComPortStore({[] { return std::map<unsigned, QString>(); }, [](unsigned, const QString &) {}});
    ResetFrameEntryPoints();
    ResetTreeEntryPoints();
    EDITION::Set(EDITION::BRAND::VORN, product);
    APP::SetMessageBoxHook([this](const QString &text, const QString &, uint32_t) {
      Messages << text;
      return Answer;
    });
    ASSERT_TRUE(App.InitInstance(QStringList{QStringLiteral("/W")} + switches));
    Frame = App.GetMainFrame();
    ASSERT_TRUE(Frame);
    File = DefaultDatabaseFilePath();
    // The instruments as the tests set them.
    FrameEntryPoints().LinkState = [this] { return LinkState; };
    FrameEntryPoints().SerialToolCount = [this] { return ToolCount; };
    FrameEntryPoints().SynchronizeNow = [this] { Calls << QStringLiteral("sync"); };
    FrameEntryPoints().SendUpdates = [this] { Calls << QStringLiteral("send"); };
    FrameEntryPoints().ClearDeviceQueue = [this] { Calls << QStringLiteral("clear"); };
    FrameEntryPoints().SynchronizeDepartment = [this](int32_t id) { Calls << QStringLiteral("sync %1").arg(id); };
    FrameEntryPoints().SendDepartmentUpdates = [this](int32_t id) { Calls << QStringLiteral("send %1").arg(id); };
    FrameEntryPoints().SerialToolCommand = [this](int id, QWidget *) { Calls << QString::number(id); };
  }
  void TearDown() override {
    App.ExitInstance();
    APP::SetMessageBoxHook(nullptr);
    ResetFrameEntryPoints();
    ResetTreeEntryPoints();
    ResetComPortDefaults();
    EDITION::Reset();
  }
  bool Enabled(int id) { return Frame->Router().Query(id).Enabled; }
  QString Sql(const QString &sql) { return QString::fromUtf8(Sqlite(File, sql)); }
  TREE_BAR *Bar() { return qobject_cast<TREE_BAR *>(Frame->GetTreeBar()); }
  // A key pressed where the user's focus is.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : Frame, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
  }

  RECORDED_BOXES Boxes;  // the database error box
  SWITCH_APP App;
  MAINFRAME *Frame = nullptr;
  QString File;
  int LinkState = 2;
  int ToolCount = 0;
  QStringList Calls;
  QStringList Messages;
  int Answer = IDYES;
};

// The commands each product's menu must reach, and the Zep product's own that it must keep.
const QList<int> kVexaCommands = {33981, 33987, 33988, 33982, 33992, 33995, 34027};
const QList<int> kWevCommands = {33981, 33987, 33988, 34052, 33982, 33992, 34050, 34048, 34067, 34027};

TEST_F(ProductTest, VexaMenuReachesTheBenchTesterAndEachCommandFollowsItsRule) {
  Start(P::VEXA);
  EXPECT_EQ(Frame->windowTitle(), u"Vorn Vexa"_qs);  // no title string of its own: its names
  EXPECT_EQ(App.DataSourceName, u"VornZEP2"_qs);
  const MENU_BAR_WALK walk = WalkMenuBar(Frame);
  for (int id : kVexaCommands) EXPECT_TRUE(walk.Ids.contains(id)) << id;
  for (int id : {34052, 34050, 34048, 34067}) EXPECT_FALSE(walk.Ids.contains(id)) << id;
  EXPECT_EQ(walk.Texts.at(33982), QStringLiteral("&Synchronize Now\tF9"));
  EXPECT_EQ(walk.Texts.at(34027), QStringLiteral("&Find by Work Id...\tCtrl+Shift+F"));

  // Each command's state as the router gives it, by the link's state and the progress window.
  struct CASE {
    int LinkState;
    bool Busy;
    QList<int> Enabled;
  };
  const CASE cases[] = {
      {2, false, {33981, 33987, 33988, 33992, 34027}},
      {3, false, {33981, 33987, 33988, 33982, 33992, 33995, 34027}},
      {3, true, {}},
  };
  for (const CASE &c : cases) {
    LinkState = c.LinkState;
    if (c.Busy) Frame->ShowProgressWindow(QStringLiteral("Loading Data..."));
    for (int id : walk.Ids) {
      if (kVexaCommands.contains(id))
        EXPECT_EQ(Enabled(id), c.Enabled.contains(id)) << id << " link state " << c.LinkState << " busy " << c.Busy;
    }
    Frame->CloseProgressWindow();
  }
  // Automatic synchronisation carries its check mark and is kept in the database.
  EXPECT_FALSE(Frame->Router().Query(33992).Checked);
  ASSERT_TRUE(Frame->RouteCommand(33992));
  EXPECT_TRUE(Frame->Router().Query(33992).Checked);
  EXPECT_EQ(Sql(u"select Value from System_Parameters where Name='AUTOMATIC_SYNC'"_qs), u"Y"_qs);
  ASSERT_TRUE(Frame->RouteCommand(33992));
  EXPECT_FALSE(Frame->Router().Query(33992).Checked);
  EXPECT_EQ(Calls, QStringList{u"clear"_qs});  // turned off: the link's queue is emptied

  // F9 synchronises while the link is connected; Ctrl+Shift+F asks for a work id.
  Calls.clear();
  Key(Qt::Key_F9);
  EXPECT_EQ(Calls, QStringList{u"sync"_qs});
  int dialogs = 0;
  TreeEntryPoints().RunDialog = [&dialogs](QWidget *) { return ++dialogs, int(QDialog::Rejected); };
  Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(dialogs, 1);
  LinkState = 2;
  Key(Qt::Key_F9);
  EXPECT_EQ(Calls, QStringList{u"sync"_qs});
}

TEST_F(ProductTest, WevMenuReachesTheSerialToolsAndEachCommandFollowsItsRule) {
  Start(P::WEV, {QStringLiteral("/FABCD"), QStringLiteral("/H")});
  const MENU_BAR_WALK walk = WalkMenuBar(Frame);
  for (int id : kWevCommands) EXPECT_TRUE(walk.Ids.contains(id)) << id;
  // Send Updates Now goes to the bench tester, and Wev reloads no standard templates.
  for (int id : {33995, 34031}) EXPECT_FALSE(walk.Ids.contains(id)) << id;
  EXPECT_EQ(walk.Texts.at(34052), QStringLiteral("&Receive Results...\tCtrl+R"));

  struct CASE {
    int Tools;
    bool Busy;
    QList<int> Enabled;
  };
  const CASE cases[] = {
      {0, false, {33981, 33987, 33988, 34052, 33992, 34027}},
      {1, false, {33981, 33987, 33988, 34052, 33982, 33992, 34050, 34048, 34067, 34027}},
      {2, false, {33981, 33987, 33988, 34052, 33982, 33992, 34050, 34027}},
      {1, true, {}},
  };
  for (const CASE &c : cases) {
    ToolCount = c.Tools;
    if (c.Busy) Frame->ShowProgressWindow(QStringLiteral("Loading Data..."));
    for (int id : walk.Ids) {
      if (kWevCommands.contains(id))
        EXPECT_EQ(Enabled(id), c.Enabled.contains(id)) << id << " tools " << c.Tools << " busy " << c.Busy;
    }
    Frame->CloseProgressWindow();
  }
  // The keys: F9 synchronises the tools present, Ctrl+R receives results.
  ToolCount = 1;
  Key(Qt::Key_F9);
  Key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Calls, (QStringList{u"sync"_qs, u"34052"_qs}));
}

TEST_F(ProductTest, WevWithoutTheSwitchesHasNoConfigurationOrLiveDisplay) {
  Start(P::WEV);
  const MENU_BAR_WALK walk = WalkMenuBar(Frame);
  for (int id : {34048, 34067}) EXPECT_FALSE(walk.Ids.contains(id)) << id;
  for (int id : {34052, 34050, 33982, 33992}) EXPECT_TRUE(walk.Ids.contains(id)) << id;
}

TEST_F(ProductTest, ZepMenuKeepsItsCommandsAndNoKeysOfTheOtherProducts) {
  Start(P::ZEP);
  const MENU_BAR_WALK walk = WalkMenuBar(Frame);
  const QList<int> zep = {33981, 33994, 33997, 34016, 34030, 33978, 33979, 34006, 34007, 34008, 34108, 34009,
                          34032, 34002, 34003, 34031, 34072, 34021, 34040, 34022, 34023, 32873, 32932, 32933,
                          33113, 33114, 57650, 57651, 57652, 57649, 33107, 57665};
  EXPECT_EQ(walk.Ids, zep);
  int dialogs = 0;
  TreeEntryPoints().RunDialog = [&dialogs](QWidget *) { return ++dialogs, int(QDialog::Rejected); };
  Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(dialogs, 0);
}

TEST_F(ProductTest, TreeDepartmentCommandsGoThroughTheFramesRouter) {
  Start(P::VEXA);
  const int32_t sample = Sql(u"select id from departments where department='Sample'"_qs).toInt();
  ASSERT_TRUE(Frame->SelectTreePath(u"Departments\\Sample"_qs));
  for (int id : {33993, 33996}) EXPECT_FALSE(Enabled(id)) << id;  // the link is not connected
  LinkState = 3;
  for (int id : {33993, 33996}) {
    EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(Frame->RouteCommand(id)) << id;
  }
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("sync %1").arg(sample), QStringLiteral("send %1").arg(sample)}));
  // On the root or a tool they are off; while a progress window is open too.
  ASSERT_TRUE(Frame->SelectTreePath(u"Departments"_qs));
  EXPECT_FALSE(Enabled(33993));
  ASSERT_TRUE(Frame->SelectTreePath(u"Departments\\Sample"_qs));
  Frame->ShowProgressWindow(QStringLiteral("Loading Data..."));
  EXPECT_FALSE(Enabled(33996));
  Frame->CloseProgressWindow();
}

TEST_F(ProductTest, SendUpdatesNowCountsAndAsksBeforeTheTesterIsOverwritten) {
  Start(P::VEXA);
  LinkState = 3;
  // With templates of its own the register replaces the tester's lists: string 136.
  ASSERT_GT(Sql(u"select count(*) from tool_templates where model_number<>'SAMPLE'"_qs).toInt(), 0);
  Answer = IDNO;
  ASSERT_TRUE(Frame->RouteCommand(33995));
  EXPECT_EQ(Messages, QStringList{LoadString(136)});
  EXPECT_TRUE(Calls.isEmpty());
  Answer = IDYES;
  ASSERT_TRUE(Frame->RouteCommand(33995));
  EXPECT_EQ(Calls, QStringList{u"send"_qs});
  // With nothing but the samples it would empty the tester: string 137, Cancel sends nothing.
  Sql(u"delete from tool_templates where model_number<>'SAMPLE'"_qs);
  Messages.clear();
  Calls.clear();
  Answer = IDCANCEL;
  ASSERT_TRUE(Frame->RouteCommand(33995));
  EXPECT_EQ(Messages, QStringList{LoadString(137)});
  EXPECT_TRUE(Calls.isEmpty());
}

TEST_F(ProductTest, WevTreeResetsTheReadIndexOfTheSelectedTool) {
  Start(P::WEV);
  Sql(u"update tools set last_data_id=7, model_number='W1' where serial_number='SAMPLE'"_qs);
  Frame->RefreshTree();
  ASSERT_TRUE(Frame->SelectTreePath(u"Departments\\Sample"_qs));
  EXPECT_FALSE(Enabled(34013));  // a department: the tree's rule wants a tool
  ASSERT_TRUE(Frame->SelectTreePath(u"Departments\\Sample\\SAMPLE (W1)"_qs));
  EXPECT_TRUE(Enabled(34013));
  Answer = IDNO;
  ASSERT_TRUE(Frame->RouteCommand(34013));
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_EQ(Messages[0], LoadString(404));
  EXPECT_EQ(Sql(u"select ifnull(last_data_id, 'null') from tools where serial_number='SAMPLE'"_qs), u"7"_qs);
  Answer = IDYES;
  ASSERT_TRUE(Frame->RouteCommand(34013));
  EXPECT_EQ(Sql(u"select ifnull(last_data_id, 'null') from tools where serial_number='SAMPLE'"_qs), u"null"_qs);
  Frame->ShowProgressWindow(QStringLiteral("Loading Data..."));
  EXPECT_FALSE(Enabled(34013));
  Frame->CloseProgressWindow();
}

TEST_F(ProductTest, EachTestTakenShowsInTheSynchronisationWindow) {
  Start(P::VEXA);
  Frame->OnDeviceCommandSent('F');
  INFO_WND *window = Frame->GetSyncWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetText(), LoadString(270));
  // A record as the bench tester uploads it (fields separated by commas).
  ZRIG_TEST_RECEIVER receiver;
  receiver.SetTesterSerial(u"ZR-1"_qs);
  const QByteArray record =
      "05/03/2024 14:25:30,17,Line,T1,,N\xb7m,TR1,CLICK,N,0,12.5,CW,0,100,12.5,5,5,TM,,1,0";
  QByteArray buffer = record + '\0';
  EXPECT_EQ(receiver.OnTestRecordReceived(buffer.data(), int32_t(record.size())), ZRIG_RECORD_RESULT::TAKEN);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(Frame->GetSyncWindow(), window);
  const QString shown = window->GetText();
  EXPECT_TRUE(shown.startsWith(LoadString(270) + u'\n')) << shown.toStdString();
  EXPECT_TRUE(shown.contains(u"14:25:30"_qs)) << shown.toStdString();
}

}  // namespace
