// Database backup and restore on a started program: what sqlite3 and cmp see of the backup and of
// the database after refused, failed and good restores, the pre-restore copy, the windows and
// the tree afterwards, and the refusals (server data source, live file, another instance, a link
// that does not stop); storage faults injected at each step of the copy, the backup file read
// read-only from a read-only folder, and the removal of what killed copies left.
#include "app/backup_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <cerrno>
#include <cstring>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_bar.h"
#include "app/tree_control_with_drag.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/database_file_lock.h"
#include "database/odbc_ini.h"
#include "database/sqlite_api.h"
#include "foundation/app_services.h"
#include "foundation/chunked_copy.h"
#include "foundation/regkey.h"
#include "instruments/zrig_list_interface.h"
#include "started_app_fixture.h"
#include "support/test_env.h"
#include "ui/controls/msgbox_styles.h"

namespace {

// The copy goes through SQLite's backup interface: after its first page the disk is full.
int FailingBackupStep(sqlite3_backup *backup, int) {
  static int calls = 0;
  return ++calls == 1 ? SQLITE::RealApi().backup_step(backup, 1) : SQLITE_FULL;
}

// Storage faults at the steps of a copy: the call that fails, at which of its calls (from 1),
// with which SQLite result or errno.
enum FAULT_PLACE { CREATE_FILE, BACKUP_STEP, BACKUP_FINISH, MAKE_SELF_CONTAINED, SYNC_FILE, RENAME_FILE };
struct FAULT {
  const char *Name;
  FAULT_PLACE Place;
  int At, Code;
  QString Reason;  // the message's reason, "%1" for the path it names
  bool NamesSource = false;
};
struct {
  FAULT_PLACE Place;
  int At = 0, Code = 0, Calls = 0;
} Injected;

bool Hit(FAULT_PLACE place) { return Injected.Place == place && ++Injected.Calls == Injected.At; }
int FaultyCreate(const char *path, int flags, mode_t mode) {
  if (!Hit(CREATE_FILE)) return ::open(path, flags, mode);
  errno = Injected.Code;
  return -1;
}
int FaultySync(int fd) {
  if (!Hit(SYNC_FILE)) return ::fdatasync(fd);
  errno = Injected.Code;
  return -1;
}
int FaultyRename(const char *from, const char *to) {
  if (!Hit(RENAME_FILE)) return ::rename(from, to);
  errno = Injected.Code;
  return -1;
}
// One page a step, so that a copy takes many steps.
int FaultyBackupStep(sqlite3_backup *backup, int) {
  return Hit(BACKUP_STEP) ? Injected.Code : SQLITE::RealApi().backup_step(backup, 1);
}
int FaultyBackupFinish(sqlite3_backup *backup) {
  const int rc = SQLITE::RealApi().backup_finish(backup);
  return Hit(BACKUP_FINISH) ? Injected.Code : rc;
}
int FaultyStep(sqlite3_stmt *statement) {
  const char *sql = sqlite3_sql(statement);
  if (sql && std::strcmp(sql, "pragma journal_mode=delete") == 0 && Hit(MAKE_SELF_CONTAINED))
    return Injected.Code;
  return SQLITE::RealApi().step(statement);
}

void Inject(const FAULT &fault) {
  Injected.Place = fault.Place;
  Injected.At = fault.At;
  Injected.Code = fault.Code;
  Injected.Calls = 0;
  SQLITE_CALLS lite = SQLITE::RealApi();
  lite.backup_step = FaultyBackupStep;
  lite.backup_finish = FaultyBackupFinish;
  lite.step = FaultyStep;
  SQLITE::SetApi(lite);
  CHUNK_FILE_CALLS files;
  files.Create = FaultyCreate;
  files.Sync = FaultySync;
  files.Rename = FaultyRename;
  SetChunkFileCalls(files);
}

void StopInjecting() {
  SQLITE::SetApi(SQLITE::RealApi());
  SetChunkFileCalls({});
}

const QString FULL = QStringLiteral("The disk is full: there is no room to write \"%1\".");
const QString IO_ERROR = QStringLiteral("The disk reported an input/output error with \"%1\".");
const QString READ_ONLY = QStringLiteral("\"%1\" is read-only, or you may not write there.");
const QString READ_ONLY_DISK = QStringLiteral("\"%1\" is on a read-only disk.");

// The faults both commands meet on the way of their copy.
const FAULT kCopyFaults[] = {
    {"no copy file on a read-only disk", CREATE_FILE, 1, EROFS, READ_ONLY_DISK},
    {"no copy file in a folder the user may not write", CREATE_FILE, 1, EACCES, READ_ONLY},
    {"disk full at the first page", BACKUP_STEP, 1, SQLITE_FULL, FULL},
    {"disk full part way", BACKUP_STEP, 5, SQLITE_FULL, FULL},
    {"write error part way", BACKUP_STEP, 3, SQLITE_IOERR_WRITE, IO_ERROR},
    {"read error of the source part way", BACKUP_STEP, 4, SQLITE_IOERR_READ, IO_ERROR, true},
    {"read-only copy", BACKUP_STEP, 1, SQLITE_READONLY, READ_ONLY},
    {"the copy's last commit fails", BACKUP_FINISH, 1, SQLITE_IOERR, IO_ERROR},
    {"disk full while the copy leaves WAL mode", MAKE_SELF_CONTAINED, 1, SQLITE_FULL, FULL},
    {"the sync fails", SYNC_FILE, 1, EIO, IO_ERROR},
};

// Every name in a folder, hidden ones included.
QStringList Entries(const QString &folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

int Cmp(const QString &a, const QString &b) {
  int rc = -1;
  TEST_ENV::RunTool(QStringLiteral("cmp"), {QStringLiteral("-s"), a, b}, &rc);
  return rc;
}

const char *const kTables[] = {"departments", "tools",        "tool_templates",    "targets",
                               "tests",       "test_devices", "system_parameters", "certificate_tests2",
                               "transducers"};

class BackupRestore : public StartedAppTest {
 protected:
  void SetUp() override {
    StartedAppTest::SetUp();
    if (HasFatalFailure()) return;
    // A little register of our own, written by sqlite3 while the program runs.
    Sql(
        QStringLiteral("insert into departments(department) values('Before');"
                       "insert into tools(serial_number,tool_template_id,department_id) select 'T-1',0,id "
                       "from departments where department='Before';"
                       "insert into test_devices(serial_number,model,last_test_id,received_tools) "
                       "values('12345','Z-Rig',77,'2024-01-01 00:00:00');"));
  }
  void TearDown() override {
    StopInjecting();
    StartedAppTest::TearDown();
  }
  QByteArray Counts(const QString &file) {
    QStringList parts;
    for (const char *table : kTables)
      parts << QStringLiteral("select count(*) from %1;").arg(QLatin1String(table));
    return Sql(parts.join(u' '), file);
  }
  DATABASE_BACKUP Backup() { return DATABASE_BACKUP(Frame()); }
};

TEST_F(BackupRestore, BackupIsAWholeDatabaseAndAFailedOneLeavesTheOlderBackup) {
  RECORDED_BOXES boxes(IDYES);
  const QString target = Folder + QStringLiteral("zep.backup");
  const int stops = Frame().Stops, starts = Frame().Starts;
  ASSERT_TRUE(Backup().Backup(target));
  EXPECT_EQ(boxes.Messages.last(),
            App->AppName + QStringLiteral("|The database has been backed up to file \"") + target + "\".");
  EXPECT_EQ(Sql(QStringLiteral("pragma integrity_check"), target), QByteArray("ok"));
  EXPECT_EQ(Counts(target), Counts(Live));
  EXPECT_EQ(Sql(QStringLiteral("select department from departments where department='Before'"), target),
            QByteArray("Before"));
  EXPECT_EQ(Frame().Stops, stops + 1);
  EXPECT_EQ(Frame().Starts, starts + 1);
  EXPECT_TRUE(Frame().IsTimerRunning(1) && Frame().IsTimerRunning(2));
  EXPECT_FALSE(Frame().IsInfoWindowOpen());
  EXPECT_GE(PooledConnectionCount(), 1);

  // A later backup over it fails half-way: the older one stays byte for byte.
  ASSERT_TRUE(QFile::copy(target, Folder + QStringLiteral("older.copy")));
  Sql(QStringLiteral("insert into departments(department) values('Later')"));
  SQLITE_CALLS failing = SQLITE::RealApi();
  failing.backup_step = FailingBackupStep;
  SQLITE::SetApi(failing);
  boxes.Messages.clear();
  EXPECT_FALSE(Backup().Backup(target));
  SQLITE::SetApi(SQLITE::RealApi());
  EXPECT_EQ(boxes.Messages, QStringList{App->AppName +
                                        QStringLiteral("|Backup failed.\nThe disk is full: there is "
                                                       "no room to write \"") +
                                        target + "\"."});
  EXPECT_EQ(Cmp(target, Folder + QStringLiteral("older.copy")), 0);
  EXPECT_EQ(QDir(Folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
  EXPECT_TRUE(Frame().IsTimerRunning(1));

  // The live file itself is no target; the program goes on with its database.
  boxes.Messages.clear();
  EXPECT_FALSE(Backup().Backup(Live));
  ASSERT_EQ(boxes.Messages.size(), 1);
  EXPECT_TRUE(boxes.Messages[0].contains(QStringLiteral("database file itself")));
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from departments where department in ('Before','Later')")),
            QByteArray("2"));
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}

TEST_F(BackupRestore, RestoreRefusesWhatIsNoBackupOfThisProgramAndLeavesTheDatabase) {
  RECORDED_BOXES boxes(IDYES);
  const QString text = Folder + QStringLiteral("notes.backup");
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("These are just some notes of mine, not a database at all.\n");
  }
  const QString foreign = Folder + QStringLiteral("foreign.backup");
  Sqlite(foreign, QStringLiteral("create table pets(name text); insert into pets values('Rex');"));
  const QString good = Folder + QStringLiteral("good.backup");
  ASSERT_TRUE(Backup().Backup(good));
  const QString truncated = Folder + QStringLiteral("truncated.backup");
  {
    QFile in(good), out(truncated);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
    out.write(in.read(in.size() * 2 / 3));
  }
  const QString before = Folder + QStringLiteral("live.copy");
  ASSERT_TRUE(QFile::copy(Live, before));

  struct CASE {
    QString File;
    QString Message;
  } cases[] = {
      {text, QStringLiteral("This is not a valid database backup file!")},
      {truncated, QStringLiteral("This is not a valid database backup file!")},
      {foreign, QStringLiteral("This is not a valid database backup file!")},
      {Live, QStringLiteral("This file is the database itself; choose a backup file to restore from.")},
      {Folder + QStringLiteral("missing.backup"),
       QStringLiteral("Unable to open file ") + Folder + QStringLiteral("missing.backup.")},
  };
  for (const CASE &c : cases) {
    boxes.Messages.clear();
    EXPECT_FALSE(Backup().Restore(c.File)) << qPrintable(c.File);
    EXPECT_EQ(boxes.Messages.value(boxes.Messages.size() - 1), App->AppName + u'|' + c.Message);
    EXPECT_EQ(Cmp(Live, before), 0) << qPrintable(c.File);
  }
  EXPECT_FALSE(QFile::exists(DATABASE_BACKUP::PreRestorePath(Live)));

  // Another instance holding the database: refused, nothing changed.
  const int other = ::open(QFile::encodeName(DATABASE_FILE_LOCK::LockPathFor(Live)).constData(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  boxes.Messages.clear();
  EXPECT_FALSE(Backup().Restore(good));
  ::close(other);
  EXPECT_TRUE(boxes.Messages.last().contains(QStringLiteral("Another copy of the program")));
  EXPECT_EQ(Cmp(Live, before), 0);
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}

TEST_F(BackupRestore, GoodRestoreKeepsThePreviousFileClosesWindowsAndRefillsTheTree) {
  RECORDED_BOXES boxes(IDYES);
  const QString good = Folder + QStringLiteral("good.backup");
  ASSERT_TRUE(Backup().Backup(good));
  Sql(QStringLiteral("insert into departments(department) values('After')"));
  auto *bar = qobject_cast<TREE_BAR *>(Frame().GetTreeBar());
  bar->RefreshTree();
  EXPECT_TRUE(TreeLabels().contains(QStringLiteral("After")));
  QMdiSubWindow *child = Frame().MdiClient()->addSubWindow(new QWidget);
  child->show();

  boxes.Messages.clear();
  ASSERT_TRUE(Backup().Restore(good));
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.Messages.first(),
            App->AppName + QStringLiteral("|Are you sure you want to restore the database from file \"") +
                good + QStringLiteral("\"? This will completely replace existing data."));
  EXPECT_EQ(boxes.Messages.last(), App->AppName + QStringLiteral("|The database has been restored."));
  EXPECT_TRUE(Frame().MdiClient()->subWindowList().isEmpty());
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from departments where department='After'")),
            QByteArray("0"));
  EXPECT_EQ(Sql(QStringLiteral("pragma integrity_check")), QByteArray("ok"));
  // The file it replaced is kept whole, its last writes included (they may have stood in the WAL
  // beside it, so its bytes are no copy of the bare file from before).
  const QString kept = DATABASE_BACKUP::PreRestorePath(Live);
  EXPECT_EQ(Sqlite(kept, QStringLiteral("pragma integrity_check")), QByteArray("ok"));
  EXPECT_EQ(Sqlite(kept, QStringLiteral("select count(*) from departments where department='After'")),
            QByteArray("1"));
  // Every tester exchanges everything again.
  EXPECT_EQ(Sql(QStringLiteral("select serial_number, last_test_id is null, received_tools is null from "
                               "test_devices")),
            QByteArray("12345|1|1"));
  const QStringList labels = TreeLabels();
  EXPECT_TRUE(labels.contains(QStringLiteral("Before")));
  EXPECT_FALSE(labels.contains(QStringLiteral("After")));
  EXPECT_TRUE(Frame().IsTimerRunning(1) && Frame().IsTimerRunning(2));
  // The program goes on working on the restored file.
  {
    POOLED_CONNECTION connection;
    EXPECT_TRUE(connection->Execute(QStringLiteral("insert into departments(department) values('Again')"),
                                    QStringLiteral("TEST")));
  }
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from departments where department='Again'")),
            QByteArray("1"));
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}

TEST_F(BackupRestore, ServerDataSourceAndBusyLinkAreRefused) {
  RECORDED_BOXES boxes(IDYES);
  const QString good = Folder + QStringLiteral("good.backup");
  ASSERT_TRUE(Backup().Backup(good));
  const QString before = Folder + QStringLiteral("live.copy");
  ASSERT_TRUE(QFile::copy(Live, before));

  // A link that does not stop: the database is left alone, everything runs again.
  Frame().LinksStop = false;
  const int starts = Frame().Starts;
  boxes.Messages.clear();
  EXPECT_FALSE(Backup().Backup(Folder + QStringLiteral("second.backup")));
  EXPECT_FALSE(Backup().Restore(good));
  Frame().LinksStop = true;
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("second.backup")));
  EXPECT_EQ(Cmp(Live, before), 0);
  EXPECT_EQ(Frame().Starts, starts + 2);
  EXPECT_TRUE(Frame().IsTimerRunning(1) && Frame().IsTimerRunning(2));
  ASSERT_EQ(boxes.Messages.size(), 3);  // two refusals and the restore question
  EXPECT_TRUE(boxes.Messages[0].contains(QStringLiteral("device link")));

  // A server data source has a database of its own on the server.
  ASSERT_TRUE(ODBC_INI::WriteString(QStringLiteral("LabServer"), QStringLiteral("Driver"),
                                    QStringLiteral("PostgreSQL Unicode")));
  ASSERT_TRUE(
      ODBC_INI::WriteString(QStringLiteral("LabServer"), QStringLiteral("Database"), QStringLiteral("zep")));
  const QString own = App->DataSourceName;
  App->DataSourceName = QStringLiteral("LabServer");
  boxes.Messages.clear();
  EXPECT_FALSE(Backup().Backup(Folder + QStringLiteral("server.backup")));
  EXPECT_FALSE(Backup().Restore(good));
  App->DataSourceName = own;
  ASSERT_EQ(boxes.Messages.size(), 2);
  EXPECT_TRUE(boxes.Messages[0].contains(QStringLiteral("LabServer is not an SQLite database file")));
  EXPECT_EQ(boxes.Messages[1], boxes.Messages[0]);
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("server.backup")));
  EXPECT_EQ(Cmp(Live, before), 0);
}

// A backup meeting a storage fault at each step of its copy: one message that says why and where,
// the older backup byte for byte, nothing of the copy left, the database as it was, the program
// running on. A read-only older backup is not replaced.
TEST_F(BackupRestore, StorageFaultsLeaveTheOlderBackupAndSayWhyAndWhere) {
  RECORDED_BOXES boxes(IDYES);
  const QString target = Folder + QStringLiteral("zep.backup");
  const QString older = TEST_ENV::MakeTempDir(QStringLiteral("older")) + QStringLiteral("/zep.backup");
  ASSERT_TRUE(Backup().Backup(target));
  ASSERT_TRUE(QFile::copy(target, older));
  Sql(QStringLiteral("insert into departments(department) values('Later')"));
  const QByteArray dump = Sql(QStringLiteral(".dump"));
  QList<FAULT> faults(std::begin(kCopyFaults), std::end(kCopyFaults));
  faults.append({"the rename fails", RENAME_FILE, 1, ENOSPC, FULL});
  for (const FAULT &fault : faults) {
    SCOPED_TRACE(fault.Name);
    boxes.Messages.clear();
    Inject(fault);
    EXPECT_FALSE(Backup().Backup(target));
    StopInjecting();
    EXPECT_EQ(boxes.Messages, QStringList{App->AppName + QStringLiteral("|Backup failed.\n") +
                                          fault.Reason.arg(fault.NamesSource ? Live : target)});
    EXPECT_EQ(Cmp(target, older), 0);
    EXPECT_EQ(Entries(Folder), QStringList{"zep.backup"});
    EXPECT_EQ(Sql(QStringLiteral("pragma integrity_check")), QByteArray("ok"));
    EXPECT_EQ(Sql(QStringLiteral(".dump")), dump);
    EXPECT_TRUE(Frame().IsTimerRunning(1) && Frame().IsTimerRunning(2));
  }
  // An older backup marked read-only stays as it is.
  ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
  boxes.Messages.clear();
  EXPECT_FALSE(Backup().Backup(target));
  EXPECT_EQ(boxes.Messages,
            QStringList{App->AppName + QStringLiteral("|Backup failed.\n") + READ_ONLY.arg(target)});
  EXPECT_EQ(Cmp(target, older), 0);
  ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  // And once the disk is well again the backup is whole.
  boxes.Messages.clear();
  EXPECT_TRUE(Backup().Backup(target));
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from departments where department='Later'"), target),
            QByteArray("1"));
  EXPECT_EQ(Entries(Folder), QStringList{"zep.backup"});
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}

// A restore meeting a storage fault at each step of its copy: the old database stays, whole and
// in use, with one message after the question that says why and where, and nothing of the copy
// left beside it.
TEST_F(BackupRestore, StorageFaultsDuringARestoreLeaveTheOldDatabase) {
  RECORDED_BOXES boxes(IDYES);
  const QString good = Folder + QStringLiteral("good.backup");
  ASSERT_TRUE(Backup().Backup(good));
  Sql(QStringLiteral("insert into departments(department) values('After')"));
  const QByteArray dump = Sql(QStringLiteral(".dump"));
  const QString data = QFileInfo(Live).absolutePath();
  const QStringList dataFiles = Entries(data);
  QList<FAULT> faults(std::begin(kCopyFaults), std::end(kCopyFaults));
  faults.append({"keeping the replaced file fails", RENAME_FILE, 1, EIO, IO_ERROR});
  for (FAULT &fault : faults) {
    SCOPED_TRACE(fault.Name);
    boxes.Messages.clear();
    Inject(fault);
    EXPECT_FALSE(Backup().Restore(good));
    StopInjecting();
    QCoreApplication::processEvents();
    const QString path = fault.NamesSource            ? good
                         : fault.Place == RENAME_FILE ? DATABASE_BACKUP::PreRestorePath(Live)
                                                      : Live;
    ASSERT_EQ(boxes.Messages.size(), 2);
    EXPECT_EQ(boxes.Messages[1],
              App->AppName + QStringLiteral("|The database could not be restored; it was left as it was.\n") +
                  fault.Reason.arg(path));
    EXPECT_EQ(Sql(QStringLiteral("pragma integrity_check")), QByteArray("ok"));
    EXPECT_EQ(Sql(QStringLiteral(".dump")), dump);
    EXPECT_EQ(Entries(data), dataFiles);
  }
  // The program goes on with its database.
  {
    POOLED_CONNECTION connection;
    EXPECT_TRUE(connection->Execute(QStringLiteral("insert into departments(department) values('Again')"),
                                    QStringLiteral("TEST")));
  }
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from departments where department in ('After','Again')")),
            QByteArray("2"));
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}

// The backup is one file in rollback-journal mode: sqlite3 reads a copy of it read-only from a
// read-only folder, and nothing appears beside it there or beside the backup.
TEST_F(BackupRestore, BackupIsOneSelfContainedFileThatOpensReadOnly) {
  RECORDED_BOXES boxes(IDYES);
  const QString target = Folder + QStringLiteral("zep.backup");
  ASSERT_TRUE(Backup().Backup(target));
  EXPECT_EQ(Entries(Folder), QStringList{"zep.backup"});
  const QString medium = TEST_ENV::MakeTempDir(QStringLiteral("medium"));
  ASSERT_TRUE(QFile::copy(target, medium + QStringLiteral("/zep.backup")));
  ASSERT_EQ(::chmod(QFile::encodeName(medium + QStringLiteral("/zep.backup")).constData(), 0444), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(medium).constData(), 0555), 0);
  int rc = -1;
  const QByteArray answer = TEST_ENV::RunTool(
      QStringLiteral("sqlite3"),
      {QStringLiteral("-readonly"), medium + QStringLiteral("/zep.backup"),
       QStringLiteral("pragma journal_mode; select count(*) from departments where department='Before';")},
      &rc);
  const QStringList left = Entries(medium);
  ::chmod(QFile::encodeName(medium).constData(), 0755);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(answer.trimmed(), QByteArray("delete\n1"));
  EXPECT_EQ(left, QStringList{"zep.backup"});
}

// What killed copies left: the next backup removes it from its folder, the start from the
// database's folder and the last backup folder. Only those files go: not a copy another process
// is making (held), not a link or anything under a name of another pattern, not a file that
// still has another name.
TEST_F(BackupRestore, StaleCopiesOfKilledBackupsAndRestoresAreRemovedAndNothingElse) {
  RECORDED_BOXES boxes(IDYES);
  const QString elsewhere = TEST_ENV::MakeTempDir(QStringLiteral("elsewhere")) + u'/';
  const QByteArray bulk(1 << 20, 'x');
  const QStringList stale{".zep.backup.0123456789abcdef.part", ".zep.backup.0123456789abcdef.part-journal",
                          ".zep.backup.fedcba9876543210.part-wal", ".old.backup.00112233445566ff.part"};
  for (const QString &name : stale) WriteFile(name, bulk);
  const QStringList others{".notes.part",
                           "zep.backup.0123456789abcdef.part",
                           ".zep.backup.0123456789ABCDEF.part",
                           ".zep.backup.12345.part",
                           ".zep.backup.00000000000000aa.part",
                           ".zep.backup.00000000000000aa.part-journal"};
  for (const QString &name : others) WriteFile(name, bulk);
  // A copy that is running in another process holds its file.
  const int held = ::open(QFile::encodeName(Folder + others[4]).constData(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const QString victim = elsewhere + QStringLiteral("victim"), linked = elsewhere + QStringLiteral("linked");
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the user's own");
  }
  ASSERT_TRUE(QFile::copy(victim, linked));
  ASSERT_TRUE(QFile::link(victim, Folder + QStringLiteral(".zep.backup.1111111111111111.part")));
  ASSERT_EQ(
      ::link(QFile::encodeName(linked).constData(),
             QFile::encodeName(Folder + QStringLiteral(".zep.backup.2222222222222222.part")).constData()),
      0);
  ASSERT_TRUE(QDir().mkpath(Folder + QStringLiteral(".zep.backup.3333333333333333.part")));
  QStringList kept = others;
  kept << ".zep.backup.1111111111111111.part"
       << ".zep.backup.2222222222222222.part"
       << ".zep.backup.3333333333333333.part"
       << "zep.backup";
  kept.sort();

  ASSERT_TRUE(Backup().Backup(Folder + QStringLiteral("zep.backup")));
  ::close(held);
  EXPECT_EQ(Entries(Folder), kept);
  EXPECT_EQ(QFileInfo(victim).size(), 14);
  EXPECT_EQ(QFileInfo(linked).size(), 14);

  // At start: beside the database, and in the folder of the last backup.
  const QString data = QFileInfo(Live).absolutePath() + u'/';
  const QString last = TEST_ENV::MakeTempDir(QStringLiteral("last")) + u'/';
  for (const QString &path :
       {data + ".ZEP.sqlite.4444444444444444.part", data + ".ZEP.sqlite.pre-restore.5555555555555555.part",
        last + ".zep.backup.6666666666666666.part", Folder + ".zep.backup.00000000000000aa.part"}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bulk);
  }
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey())
      .WriteString(QStringLiteral("Backup Dir"), last);
  App->ExitInstance();
  App = std::make_unique<LINK_APP>();
  ASSERT_TRUE(App->InitInstance({}));
  EXPECT_TRUE(Entries(data).filter(QStringLiteral(".part")).isEmpty())
      << qPrintable(Entries(data).join(u' '));
  EXPECT_TRUE(Entries(last).isEmpty());
  // The folder of an older backup is not the last one: what is left there waits for a backup there.
  EXPECT_TRUE(QFile::exists(Folder + ".zep.backup.00000000000000aa.part"));
}

// A name typed without the extension is asked about as the file that will be written: "No" goes
// back to the dialog (cancelled here) and keeps the older backup, "Yes" replaces it.
TEST_F(BackupRestore, TheReplaceQuestionNamesTheFileThatIsWritten) {
  const QString older = Folder + QStringLiteral("zep.backup");
  {
    QFile f(older);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("an older backup");
  }
  QStringList questions;
  QList<int> answers{IDNO, IDYES};
  APP::SetMessageBoxHook([&](const QString &text, const QString &, uint32_t) {
    questions << text;
    return answers.isEmpty() ? IDOK : answers.takeFirst();
  });
  // What each file dialog gets, in turn: a name to accept, or nothing to cancel.
  QStringList typed{Folder + QStringLiteral("zep"), QString(), Folder + QStringLiteral("zep")};
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || typed.isEmpty()) return;
    const QString name = typed.takeFirst();
    if (name.isEmpty()) {
      dialog->reject();
    } else {
      dialog->selectFile(name);
      static_cast<QDialog *>(dialog)->accept();
    }
  });
  driver.start(10);
  const QString question = older + QStringLiteral(" already exists.\nDo you want to replace it?");
  Backup().OnDatabaseBackup();
  EXPECT_EQ(questions, QStringList{question});
  EXPECT_TRUE(typed.size() == 1);
  {
    QFile f(older);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("an older backup"));
  }
  Backup().OnDatabaseBackup();
  driver.stop();
  APP::SetMessageBoxHook(nullptr);
  ASSERT_EQ(questions.size(), 3);
  EXPECT_EQ(questions[1], question);
  EXPECT_TRUE(questions[2].startsWith(QStringLiteral("The database has been backed up to file \"") + older));
  EXPECT_EQ(Counts(older), Counts(Live));
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("zep")));
}

// The program's own device links, with a list merge that holds a database connection: backup
// waits for the merge to end, and is refused (nothing written, everything running again) when
// it does not end in time.
class SHORT_STOP_FRAME : public MAINFRAME {
 public:
  void SetStopTimeout(unsigned ms) { LinkStopTimeoutMs = ms; }
};

class SHORT_STOP_APP : public APP {
 public:
  MAINFRAME *CreateMainFrame() override { return new SHORT_STOP_FRAME; }
};

// Another program that holds the database file exclusively (python3's sqlite3) until told to let
// go, or for 20 seconds at most.
class FILE_HOLDER {
 public:
  explicit FILE_HOLDER(const QString &file) {
    Python.start(QStringLiteral("python3"),
                 {QStringLiteral("-u"), QStringLiteral("-c"),
                  QStringLiteral("import os, select, sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)\n"
                                 "held = False\n"
                                 "while True:\n"
                                 "    ready = select.select([0], [], [], 20 if held else None)[0]\n"
                                 "    data = os.read(0, 64) if ready else b'release'\n"
                                 "    if not data: break\n"
                                 "    if data.startswith(b'lock'):\n"
                                 "        db.execute('begin exclusive'); held = True\n"
                                 "    elif held:\n"
                                 "        db.execute('rollback'); held = False\n"
                                 "    print('held' if held else 'free')\n"),
                  file});
  }
  ~FILE_HOLDER() {
    Python.closeWriteChannel();
    Python.waitForFinished(30000);
  }
  bool Lock() { return Say("lock\n") == "held"; }
  void ReleaseLater() {
    Python.write("release\n");
    Python.waitForBytesWritten(5000);
  }
  QByteArray Say(const QByteArray &command) {
    Python.write(command);
    Python.waitForBytesWritten(5000);
    while (!Python.canReadLine() && Python.waitForReadyRead(30000)) {
    }
    return Python.readLine().trimmed();
  }

 private:
  QProcess Python;
};

bool WaitUntilEnded(const THREAD_FOR_MFC &thread) {
  QDeadlineTimer deadline(60000);
  while (thread.IsRunning() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return !thread.IsRunning();
}

TEST(BackupLinks, AMergeHoldingAConnectionIsWaitedForOrTheBackupIsRefused) {
  RECORDED_BOXES boxes(IDYES);
  SHORT_STOP_APP app;
  ASSERT_TRUE(app.InitInstance({}));
  auto *frame = static_cast<SHORT_STOP_FRAME *>(app.GetMainFrame());
  // The start-up's own queued work (the recalibration check reads the database) is done first.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const QString live = DefaultDatabaseFilePath();
  const QString folder = TEST_ENV::MakeTempDir(QStringLiteral("files")) + u'/';
  TEMPLATE_PROCESSOR &merge = frame->GetZRigInterface()->GetTemplateProcessor();
  QByteArray list;
  for (int i = 0; i < 20; ++i)
    list += "RACE-" + QByteArray::number(i) + ",D,Dial,10,N.m,Y,5,4,4,YNNNNNN,20,100\r\n";
  FILE_HOLDER holder(live);

  // The merge waits for the file and cannot stop in time: the backup is refused.
  ASSERT_TRUE(holder.Lock());
  ASSERT_TRUE(merge.Start(list, {}));
  frame->SetStopTimeout(200);
  EXPECT_FALSE(DATABASE_BACKUP(*frame).Backup(folder + QStringLiteral("refused.backup")));
  ASSERT_FALSE(boxes.Messages.isEmpty());
  EXPECT_TRUE(boxes.Messages.last().contains(QStringLiteral("device link")))
      << qPrintable(boxes.Messages.last());
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("refused.backup")));
  EXPECT_TRUE(frame->IsTimerRunning(1) && frame->IsTimerRunning(2));
  EXPECT_EQ(holder.Say("release\n"), QByteArray("free"));
  ASSERT_TRUE(WaitUntilEnded(merge));
  EXPECT_TRUE(merge.GetReport().Cancelled);

  // The file is let go while the backup waits for the merge: the merge ends, then the copy is made.
  ASSERT_TRUE(holder.Lock());
  ASSERT_TRUE(merge.Start(list, {}));
  frame->SetStopTimeout(30000);
  // Let go only once the backup has asked the merge to stop (the backup may pump events before it
  // does; a file let go earlier lets the merge finish whole).
  QTimer release;
  release.setInterval(10);
  QObject::connect(&release, &QTimer::timeout, [&] {
    if (!merge.IsStopRequested()) return;
    release.stop();
    holder.ReleaseLater();
  });
  release.start();
  const QString good = folder + QStringLiteral("good.backup");
  EXPECT_TRUE(DATABASE_BACKUP(*frame).Backup(good));
  EXPECT_FALSE(merge.IsRunning());
  EXPECT_TRUE(merge.GetReport().Cancelled);
  EXPECT_EQ(Sqlite(good, QStringLiteral("pragma integrity_check")), QByteArray("ok"));
  EXPECT_EQ(
      Sqlite(live, QStringLiteral("select count(*) from tool_templates where model_number like 'RACE-%'")),
      QByteArray("0"));
  EXPECT_TRUE(frame->IsTimerRunning(1) && frame->IsTimerRunning(2));
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
  app.ExitInstance();
}

}  // namespace
