#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeWidget>

#include "app/app.h"
#include "app/app_main.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_bar.h"
#include "app/tree_control_with_drag.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/database_file_lock.h"
#include "database/odbc_ini.h"
#include "database/query_ostrstream.h"
#include "database/sqlite_api.h"
#include "foundation/app_services.h"
#include "foundation/file_utils.h"
#include "foundation/regkey.h"
#include "foundation/version_info.h"
#include "support/pg_test_db.h"
#include "support/test_env.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/lists/general_list.h"
#include "ui/lists/general_view.h"

namespace {

// A dialog that keeps its placement, as every resizable dialog of the program does.
class PLACED_DIALOG : public DIALOG_WITH_CLEAR {
 public:
  PLACED_DIALOG() : DIALOG_WITH_CLEAR(nullptr, 4000) { setFixedSize(200, 120); }
  QString GetDialogName() const override { return QStringLiteral("PlacedDialog"); }
};

QString RegistryFileText() {
  QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
             QStringLiteral("/Vorn/registry/HKEY_CURRENT_USER.ini"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString AllLogText() {
  QString text;
  for (const QString &file : MainLogFiles()) text += ReadLogWithPython(file).join(u'\n') + u'\n';
  return text;
}

TEST(AppStart, FreshHomeStartsAndEndsCleanly) {
  RECORDED_BOXES boxes;
  {
    APP app;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.MainFrame);
    EXPECT_TRUE(app.MainFrame->isVisible());
    EXPECT_EQ(app.MainFrame->windowTitle(), QStringLiteral("Vorn Zep"));
    EXPECT_EQ(APP_SERVICES::ApplicationRegistryKey(), QStringLiteral("Software\\Zentu\\ZEP"));
    EXPECT_EQ(app.DataSourceName, QStringLiteral("VornZEP2"));
    EXPECT_GE(PooledConnectionCount(), 1);  // the warmed pool; the global connection is closed
    EXPECT_FALSE(GetAppDatabase().IsOpen());
    {
      PLACED_DIALOG dialog;
      dialog.show();
      dialog.move(40, 50);
      dialog.OnCancel();
    }
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(PooledConnectionCount(), 0);
    EXPECT_FALSE(app.MainFrame);
  }
  EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();

  // The data source as unixODBC's own tool sees it.
  int rc = -1;
  const QByteArray isql =
      TEST_ENV::RunTool(QStringLiteral("isql"), {QStringLiteral("-b"), QStringLiteral("VornZEP2")}, &rc,
                        "select Value from System_Parameters where Name='DBVERSION'\n");
  EXPECT_EQ(rc, 0) << isql.constData();
  EXPECT_TRUE(isql.contains("| 4")) << isql.constData();

  // The schema and the program's line in the file.
  const QString file = DefaultDatabaseFilePath();
  EXPECT_EQ(
      Sqlite(file, QStringLiteral(
                       "select count(*) from sqlite_master where type='table' and name not like 'sqlite%'")),
      QByteArray("13"));
  const QString info = QString::fromUtf8(
      Sqlite(file, QStringLiteral("select Value from System_Parameters where Name='PROGRAM_INFO'")));
  EXPECT_TRUE(
      QRegularExpression(
          QStringLiteral("^Program version=2\\.0\\.0, Vorn\\. WinVer=\\d+\\.\\d+ (32|64)bit \\(\\d+\\)$"))
          .match(info)
          .hasMatch())
      << info.toStdString();

  // The main log, read as UTF-16LE by python3.
  const QStringList logs = MainLogFiles();
  ASSERT_EQ(logs.size(), 1);
  const QStringList lines = ReadLogWithPython(logs[0]);
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Log Opened: 0 existing entries"))) << lines[0].toStdString();
  EXPECT_TRUE(lines.filter(QStringLiteral(" PC name = ")).size() == 1);
  EXPECT_TRUE(lines.filter(QStringLiteral(" Program version = 2.0.0")).size() == 1);
  EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" Log Closed"))) << lines.last().toStdString();

  // Placement under the framework key and profile; the version record under the edition root.
  EXPECT_TRUE(RegistryFileText().contains(
      QStringLiteral("[software\\Quorin\\VEXA\\Quorin VEXA\\PlacedDialog]"), Qt::CaseInsensitive))
      << RegistryFileText().toStdString();
  QByteArray version(52, '\0');
  EXPECT_TRUE(REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP"))
                  .ReadBinary(QStringLiteral("Last Run Version"), version.data(), 52));
  VS_FIXEDFILEINFO fixed;
  memcpy(&fixed, version.constData(), 52);
  EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
}

TEST(AppStart, DatabaseFileOfRandomBytesStopsTheStart) {
  RECORDED_BOXES boxes;
  const QString file = DefaultDatabaseFilePath();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
  QByteArray noise(65536, '\0');
  QRandomGenerator random(19);
  for (char &byte : noise) byte = char(random.bounded(256));
  noise.replace(0, 16, "not an sqlite db");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(noise);
  }
  APP app;
  EXPECT_NE(RunApp(app, {}), 0);
  EXPECT_FALSE(app.MainFrame);
  EXPECT_TRUE(boxes.Messages.contains(QStringLiteral("Vorn Zep|Unable to setup the database.")))
      << boxes.Messages.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.Messages.filter(QStringLiteral("appears to be corrupt")).isEmpty());
  EXPECT_FALSE(boxes.DatabaseErrors.isEmpty());  // the driver's own report, shown and logged
  // The file is left as it was, and the log tells why the program ended.
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), noise);
  const QString log = AllLogText();
  EXPECT_TRUE(log.contains(QStringLiteral(" Unable to setup the database.\n"))) << log.toStdString();
  EXPECT_TRUE(log.contains(boxes.DatabaseErrors.value(0).section(u'\n', 0, 0)));
  EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral(" Log Closed")));
}

TEST(AppStart, DamagedFileShowsTheCorruptMessageBeforeTheWindowAndStillStarts) {
  const QString file = DefaultDatabaseFilePath();
  {
    RECORDED_BOXES boxes;
    APP app;
    ASSERT_TRUE(app.InitInstance({}));
    app.ExitInstance();
  }
  // A tool due for recalibration (its own period, never certified), and a damaged index page.
  Sqlite(file, QStringLiteral("insert into departments (Department,Name) values('D','D'); "
                              "insert into tools (Serial_Number,Department_Id,Tool_Template_Id,Scrapped,"
                              "Recalibration_Frequency) select 'T1', max(d.Id), min(t.Id), 'N', 12 from "
                              "departments d, tool_templates t; "
                              "with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                              "insert into Inspectors (Inspector) select 'Inspector ' || i from n"));
  ASSERT_TRUE(TEST_ENV::DamageIndexRootPage(file, QStringLiteral("Inspectors_Index")));
  // Each box with whether the main window showed yet.
  QStringList boxes;
  APP app;
  APP::SetMessageBoxHook([&boxes, &app](const QString &text, const QString &, uint32_t) {
    boxes << QString::number(app.MainFrame && app.MainFrame->isVisible()) + u'|' + text;
    return 1;
  });
  APP::SetDatabaseErrorBoxHook([](const QString &) {});
  const bool started = app.InitInstance({});
  QCoreApplication::processEvents();  // the start's recalibration check
  app.ExitInstance();
  APP::SetMessageBoxHook(nullptr);
  APP::SetDatabaseErrorBoxHook(nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(boxes.size(), 2) << boxes.join(u'\n').toStdString();
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("0|The database appears to be corrupt."))) << boxes[0].toStdString();
  EXPECT_EQ(boxes[1], QStringLiteral("1|Note: some tools require recalibration."));
  // The second start's log has the message before the window.
  const QString log = AllLogText();
  const qsizetype corrupt = log.indexOf(QStringLiteral("The database appears to be corrupt."));
  EXPECT_GT(corrupt, log.indexOf(QStringLiteral("Main window shown."))) << log.toStdString();
  EXPECT_LT(corrupt, log.lastIndexOf(QStringLiteral("Main window shown."))) << log.toStdString();
}

// Every box of a start in the order shown: "message|" or "error|" (the "DATABASE ERROR" box) and
// the text.
class ORDERED_BOXES {
 public:
  ORDERED_BOXES() {
    APP::SetMessageBoxHook([this](const QString &text, const QString &, uint32_t) {
      Boxes << QStringLiteral("message|") + text;
      return 1;
    });
    APP::SetDatabaseErrorBoxHook([this](const QString &text) { Boxes << QStringLiteral("error|") + text; });
  }
  ~ORDERED_BOXES() {
    APP::SetMessageBoxHook(nullptr);
    APP::SetDatabaseErrorBoxHook(nullptr);
  }
  QStringList Boxes;
};

// A damaged index that the tree's fill reads: the fill fails on it while the start's check, which
// runs beside the fill, finds it. The user reads the check's finding first, then the fill's own
// report, and the log has them in that order too.
TEST(AppStart, DamagedPageTheTreeReadsShowsTheCorruptMessageBeforeTheFillsError) {
  const QString file = DefaultDatabaseFilePath();
  {
    RECORDED_BOXES boxes;
    APP app;
    ASSERT_TRUE(app.InitInstance({}));
    app.ExitInstance();
  }
  Sqlite(file, QStringLiteral(
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                   "insert into Tests (Test_Time, Tool_Serial_Number, Test_Units, Transducer_Serial_Number, "
                   "Mode, Is_ISO_Test, Angle, Torque, Is_Clockwise, Speed, ISO_Test_Percentage, "
                   "Lower_Percentage_Tolerance, Upper_Percentage_Tolerance, Target, Workpiece_Comment) "
                   "select '2024-01-02 03:04:05', 'SAMPLE', 'N', 'T1', 'TRACK', 'N', 0, 1, 'Y', 0, 100, 5, "
                   "5, 10, 'Work ' || i from n"));
  ASSERT_TRUE(TEST_ENV::DamageIndexRootPage(file, QStringLiteral("Tests_Work_Id_Index")));
  ORDERED_BOXES boxes;
  APP app;
  const bool started = app.InitInstance({});
  app.ExitInstance();
  ASSERT_TRUE(started);
  const QString shown = boxes.Boxes.join(u'\n');
  ASSERT_GE(boxes.Boxes.size(), 2) << shown.toStdString();
  EXPECT_TRUE(boxes.Boxes[0].startsWith(QStringLiteral("message|The database appears to be corrupt.")))
      << shown.toStdString();
  EXPECT_EQ(boxes.Boxes.filter(QStringLiteral("appears to be corrupt")).size(), 1) << shown.toStdString();
  // The fill's report still shows, after it.
  EXPECT_TRUE(boxes.Boxes[1].startsWith(QStringLiteral("error|("))) << shown.toStdString();
  EXPECT_TRUE(boxes.Boxes[1].contains(QStringLiteral("malformed"))) << shown.toStdString();
  const QString log = AllLogText();
  const qsizetype corrupt = log.lastIndexOf(QStringLiteral("The database appears to be corrupt."));
  const qsizetype error =
      log.indexOf(QStringLiteral(" SQL Error "), log.lastIndexOf(QStringLiteral("Log Opened")));
  EXPECT_GE(corrupt, 0) << log.toStdString();
  EXPECT_LT(corrupt, error) << log.toStdString();
}

// SQLite as it opens a file that the user may only read: it falls back to a read-only connection
// (root, who runs the tests, never gets that from the file's permissions).
int OpenReadOnly(const char *file, sqlite3 **db, int, const char *vfs) {
  return sqlite3_open_v2(file, db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, vfs);
}

QStringList TreeLabels(APP &app) {
  QStringList labels;
  auto *bar = app.GetMainFrame() ? qobject_cast<TREE_BAR *>(app.GetMainFrame()->GetTreeBar()) : nullptr;
  QTreeWidget *tree = bar ? bar->GetTree() : nullptr;
  if (!tree) return labels;
  QList<QTreeWidgetItem *> items;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) items << tree->topLevelItem(i);
  while (!items.isEmpty()) {
    QTreeWidgetItem *item = items.takeFirst();
    labels << item->text(0);
    for (int i = 0; i < item->childCount(); ++i) items << item->child(i);
  }
  return labels;
}

// A database the user may only read: one message names it and says what to do, the program
// starts on it for viewing, and the start writes nothing into it (no statement's failure shows).
TEST(AppStart, ReadOnlyDatabaseStartsForViewingAfterOneMessage) {
  const QString file = DefaultDatabaseFilePath();
  {
    RECORDED_BOXES boxes;
    APP app;
    ASSERT_TRUE(app.InitInstance({}));
    app.ExitInstance();
  }
  Sqlite(file, QStringLiteral("insert into Departments (Department) values ('Viewed')"));
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray before = in.readAll();
  in.close();
  SQLITE_CALLS api = SQLITE::RealApi();
  api.open_v2 = OpenReadOnly;
  SQLITE::SetApi(api);
  ORDERED_BOXES boxes;
  QStringList labels;
  bool started = false;
  {
    APP app;
    started = app.InitInstance({});
    labels = TreeLabels(app);
    QCoreApplication::processEvents();  // the start's recalibration check
    app.ExitInstance();
  }
  SQLITE::SetApi(SQLITE::RealApi());
  ASSERT_TRUE(started);
  ASSERT_EQ(boxes.Boxes.size(), 1) << boxes.Boxes.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.Boxes[0].startsWith(QStringLiteral("message|The database file\n") + file + u'\n'))
      << boxes.Boxes[0].toStdString();
  EXPECT_TRUE(
      boxes.Boxes[0].contains(QStringLiteral("You can view its data, but nothing can be stored in it.")));
  EXPECT_TRUE(labels.contains(QStringLiteral("Viewed"))) << labels.join(u',').toStdString();
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), before);
  EXPECT_EQ(Sqlite(file, QStringLiteral("pragma integrity_check")), QByteArray("ok"));
  const QString log = AllLogText();
  EXPECT_TRUE(log.contains(QStringLiteral("The database is read-only: it is viewed as it stands")))
      << log.toStdString();
}

TEST(AppStart, UninstallDeletesOnlyTheProgramsOwnFile) {
  RECORDED_BOXES boxes;
  {
    APP app;
    ASSERT_TRUE(app.InitInstance({}));
    app.ExitInstance();
  }
  const QString own = DefaultDatabaseFilePath();
  ASSERT_TRUE(QFile::exists(own));
  // A data source that names a file of its own: that file and ours stay.
  const QString other = TEST_ENV::MakeTempDir(QStringLiteral("other")) + QStringLiteral("/other.sqlite");
  Sqlite(other, QStringLiteral("create table kept (x integer)"));
  ASSERT_TRUE(
      ODBC_INI::WriteString(QStringLiteral("Other"), QStringLiteral("Driver"), QStringLiteral("SQLite3")));
  ASSERT_TRUE(ODBC_INI::WriteString(QStringLiteral("Other"), QStringLiteral("Database"), other));
  {
    APP app;
    EXPECT_EQ(RunApp(app, {QStringLiteral("-uninstall"), QStringLiteral("/OOther")}), 0);
    EXPECT_FALSE(app.MainFrame);
  }
  EXPECT_TRUE(QFile::exists(other));
  EXPECT_TRUE(QFile::exists(own));
  {
    APP app;
    EXPECT_EQ(RunApp(app, {QStringLiteral("/UNINSTALL")}), 0);
  }
  EXPECT_FALSE(QFile::exists(own));
  EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join(u'\n').toStdString();
  const QString log = AllLogText();
  EXPECT_TRUE(log.contains(QStringLiteral("Uninstall: ") + other +
                           QStringLiteral(" is not the program's database file; it was left.")))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Uninstall: ") + own + QStringLiteral(" deleted.")));
}

// Another instance holds the database (its shared lock beside the file): /Uninstall refuses,
// with a message, and deletes nothing; once that instance is gone it deletes the file.
TEST(AppStart, UninstallRefusesWhileAnotherInstanceHoldsTheDatabase) {
  RECORDED_BOXES boxes;
  {
    APP app;
    ASSERT_TRUE(app.InitInstance({}));
    app.ExitInstance();
  }
  const QString own = DefaultDatabaseFilePath();
  const QString lock = DATABASE_FILE_LOCK::LockPathFor(own);
  const int other = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  {
    APP app;
    EXPECT_EQ(RunApp(app, {QStringLiteral("/Uninstall")}), 1);
  }
  EXPECT_TRUE(QFile::exists(own));
  ASSERT_EQ(boxes.Messages.size(), 1);
  EXPECT_TRUE(
      boxes.Messages[0].contains(QStringLiteral("Another copy of the program is using the database")));
  EXPECT_TRUE(AllLogText().contains(QStringLiteral("Uninstall: the database is in use by another copy")));
  // The other instance may start its own shared lock again: nothing was left held.
  ::close(other);
  {
    APP app;
    EXPECT_EQ(RunApp(app, {QStringLiteral("/Uninstall")}), 0);
  }
  EXPECT_FALSE(QFile::exists(own));
  EXPECT_FALSE(QFile::exists(lock));
  EXPECT_EQ(boxes.Messages.size(), 1);
}

// The layout of a list window that is open when the program ends is kept, whichever way it ends:
// the frame closed (the Exit command, the window manager), a stop signal while a progress window
// keeps the frame open, or an exit without any close.
TEST(AppStart, OpenListWindowsKeepTheirLayoutsOnEveryWayOut) {
  RECORDED_BOXES boxes;
  enum WAY { CLOSE, STOP_SIGNAL, EXIT_ONLY };
  for (const WAY way : {CLOSE, STOP_SIGNAL, EXIT_ONLY}) {
    const int width = 131 + int(way);
    QString key;
    {
      APP app;
      ASSERT_TRUE(app.InitInstance({}));
      MAINFRAME *frame = app.GetMainFrame();
      ASSERT_TRUE(frame->RouteCommand(33981));  // Tool Templates
      QMdiSubWindow *child = frame->MdiClient()->activeSubWindow();
      auto *view = child ? child->findChild<GENERAL_VIEW *>() : nullptr;
      ASSERT_TRUE(view && view->GetList() && view->GetList()->GetItemCount() > 0) << way;
      GENERAL_LIST *list = view->GetList();
      key = list->GetSettingsKey();
      list->SetColumnWidth(0, width);
      ASSERT_EQ(list->GetColumnWidth(0), width);
      if (way == CLOSE) {
        EXPECT_TRUE(frame->close()) << way;
      } else if (way == STOP_SIGNAL) {
        frame->ShowProgressWindow(QStringLiteral("Working"));
        app.Stopping = true;
        QApplication::closeAllWindows();
        EXPECT_TRUE(frame->isVisible()) << way;  // the frame refused: the program ends all the same
      }
      app.ExitInstance();
    }
    QString widths;
    ASSERT_TRUE(REGKEY(HKEY_CURRENT_USER, key).ReadString(QStringLiteral("Column Widths"), widths)) << way;
    EXPECT_EQ(widths.split(u',').value(0), QString::number(width)) << way;
  }
}

TEST(AppStart, CommunicationsLogIsTheApplicationsOutsideTheWevProduct) {
  RECORDED_BOXES boxes;
  const QString comms = QDir(GetTempFolder())
                            .filePath(QStringLiteral("vexa-comms-%1.log"))
                            .arg(QDate::currentDate().day(), 2, 10, QLatin1Char('0'));
  for (EDITION::PRODUCT product : {EDITION::PRODUCT::WEV, EDITION::PRODUCT::ZEP}) {
    EDITION::Set(EDITION::BRAND::QUORIN, product);
    APP app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("/C")}));
    EXPECT_EQ(app.CommsLog.IsOpen(), product != EDITION::PRODUCT::WEV);
    app.ExitInstance();
    EXPECT_EQ(QFile::exists(comms), product != EDITION::PRODUCT::WEV);
  }
  EDITION::Reset();
  const QStringList lines = ReadLogWithPython(comms);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" Log Closed")));
}

TEST(AppStart, ServerDataSourceFromTheCommandLine) {
  ZEP_REQUIRE_POSTGRESQL();
  PG_TEST_DB pg(QStringLiteral("LabZep"));
  ASSERT_TRUE(pg.Ok());
  RECORDED_BOXES boxes;
  {
    APP app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("/OLabZep")}));
    EXPECT_EQ(GetDsnName(), QStringLiteral("LabZep"));
    EXPECT_EQ(QUERY_OSTRSTREAM().Dialect(), SQL_DIALECT::POSTGRESQL);
    app.ExitInstance();
  }
  EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
  int rc = -1;
  const QByteArray isql = TEST_ENV::RunTool(
      QStringLiteral("isql"), {QStringLiteral("-b"), QStringLiteral("-d|"), QStringLiteral("LabZep")}, &rc,
      "select value from system_parameters where name='PROGRAM_INFO'\n");
  EXPECT_EQ(rc, 0) << isql.constData();
  EXPECT_TRUE(isql.contains("Program version=2.0.0, Vorn. WinVer=")) << isql.constData();
  EXPECT_EQ(pg.Psql(QStringLiteral("select value from system_parameters where name='DBVERSION'")).trimmed(),
            QByteArray("4"));
  EXPECT_FALSE(QFile::exists(DefaultDatabaseFilePath()));  // no SQLite file for a server data source
}

}  // namespace
