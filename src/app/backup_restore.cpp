/*
 * Copies the data source's SQLite file out to a backup, or a chosen backup over that file, while
 * the program's own use of the database is suspended. The two command handlers pick a path,
 * remember its folder and pass it on; Backup and Restore refuse unsuitable paths first, then run
 * Suspend, CopyWithProgress, Reopen and Resume in that order. Once Suspend has succeeded, Reopen
 * and Resume follow whatever the copy returned, so the links and timers come back after a cancel
 * or an error too. The copy's error number picks the message, and ECANCELED gets none.
 */
#include "app/backup_restore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>

#include "app/app.h"
#include "app/info_wnd.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/text_imports.h"
#include "app/tree_bar.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/database_copy.h"
#include "database/database_file_lock.h"
#include "database/odbc_ini.h"
#include "database/sql_script.h"
#include "foundation/app_services.h"
#include "foundation/clock.h"
#include "foundation/file_utils.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "foundation/window_helpers.h"
#include "ui/controls/msgbox_styles.h"

namespace {

// The texts of 215, 295 and 359 are used as formats with one file path as their argument.
constexpr int IDS_BACKED_UP = 215;
constexpr int IDS_BACKUP_FILTER = 244;
constexpr int IDS_RESTORE_QUESTION = 295;
constexpr int IDS_NOT_A_BACKUP = 297;
constexpr int IDS_RESTORED = 298;
constexpr int IDS_RESTORING = 299;
constexpr int IDS_BACKUP_FAILED = 345;
constexpr int IDS_UNABLE_TO_OPEN = 359;

// The check sees the raw copy, before Reopen runs the schema script and the upgrade. A table
// listed here must therefore already be in the oldest backup that is to stay restorable.
const char *const kProgramTables[] = {"system_parameters", "departments", "tools",
                                      "tool_templates",    "targets",     "tests",
                                      "test_devices",      "transducers", "certificate_tests2"};

QString BackupDirValue() { return QStringLiteral("Backup Dir"); }

QString ReadBackupDir() {
  QString folder;
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey()).ReadString(BackupDirValue(), folder);
  return folder;
}

// Takes the chosen file's full path and keeps only its folder. The handlers call it before the
// copy, so the folder is remembered even when the copy fails.
void WriteBackupDir(const QString &path) {
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey())
      .WriteString(BackupDirValue(), GetPathFolder(path));
}

void Log(const QString &line) {
  if (APP *app = APP::Get()) app->MainLog.Write(line, LOG_PLAIN);
}

// The signature is 15 characters and a zero byte, hence the explicit 16; a shorter file yields a
// shorter array and compares unequal. `opened` lets Restore tell an unreadable file from one that
// is no database.
bool HasSqliteHeader(const QString &path, bool &opened) {
  QFile file(path);
  opened = file.open(QIODevice::ReadOnly);
  return opened && file.read(16) == QByteArray("SQLite format 3", 16);
}

// Journals SQLite would apply to whatever file carries the database's name.
void RemoveStaleJournals(const QString &databaseFile) {
  for (const char *suffix : {"-journal", "-wal", "-shm"}) QFile::remove(databaseFile + QLatin1String(suffix));
}

// One decimal, in units of 1024 * 1024 bytes: 1572864 gives "1.5".
QString MegaBytes(int64_t bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); }

}  // namespace

DATABASE_BACKUP::DATABASE_BACKUP(MAINFRAME &frame) : Frame(frame) {
  Dsn = APP::Get() ? APP::Get()->DataSourceName : GetDsnName();
}

// Without an application object the answer is 0, which is not IDYES, so the restore question then
// counts as refused.
int DATABASE_BACKUP::Message(const QString &text, unsigned style) const {
  APP *app = APP::Get();
  return app ? app->DoMessageBox(text, style) : 0;
}

QString DATABASE_BACKUP::PreRestorePath(const QString &databaseFile) {
  return databaseFile + QStringLiteral(".pre-restore");
}

// An empty result means the user has already been told, so callers just return. An SQLite source
// without a file name in its "Database" entry is refused here as well.
QString DATABASE_BACKUP::DatabaseFileOrRefuse() const {
  QString file;
  if (ODBC_INI::IsSqliteDataSource(Dsn) && ODBC_INI::ReadString(Dsn, QStringLiteral("Database"), file) &&
      !file.isEmpty()) {
    return file;
  }
  Message(WFormat("The data source %s is not an SQLite database file of this program: back it up and "
                  "restore it with the tools of its database server.",
                  Dsn),
          MB_ICONSTOP);
  return QString();
}

// The header test comes first, so a file that is not SQLite, or cannot be opened, is turned down
// before the full check.
bool DATABASE_BACKUP::IsProgramDatabase(const QString &file) {
  bool opened = false;
  if (!HasSqliteHeader(file, opened)) return false;
  QStringList tables;
  for (const char *table : kProgramTables) tables << QLatin1String(table);
  return IsWholeDatabaseFile(file, tables);
}

void DATABASE_BACKUP::RemoveStaleCopies(const QString &dsn) {
  QStringList folders;
  QString file;
  if (ODBC_INI::IsSqliteDataSource(dsn) && ODBC_INI::ReadString(dsn, QStringLiteral("Database"), file) &&
      !file.isEmpty())
    folders << QFileInfo(file).absolutePath();
  const QString backups = ReadBackupDir();
  // The database's folder is listed in absolute form, so the backup folder is compared in that
  // form too; when both are the same folder it is swept once.
  if (!backups.isEmpty() && !folders.contains(QFileInfo(backups).absoluteFilePath())) folders << backups;
  for (const QString &folder : folders) {
    // The leading :: is needed: without it the name means this member, which also takes one
    // string, and it would call itself.
    if (const int removed = ::RemoveStaleCopies(folder))
      Log(WFormat("Removed %d file(s) that an unfinished backup or restore left in %s", removed, folder));
  }
}

// ---- the commands ----

void DATABASE_BACKUP::OnDatabaseBackup() {
  // A native file dialog may change the process's working directory, so it is saved here and put
  // back after the loop.
  const QString current = QDir::currentPath();
  QString typed, target;
  // A name typed without an extension gets ".backup", so the dialog cannot ask about the file
  // that will be written: the question comes here, about that file. "No" goes back to the dialog.
  while (target.isEmpty()) {
    // The first round starts in the remembered folder; after a "No" the dialog opens again on the
    // name typed before.
    typed = QFileDialog::getSaveFileName(&Frame, QString(), typed.isEmpty() ? ReadBackupDir() : typed,
                                         MfcFilterToQt(LoadString(IDS_BACKUP_FILTER)), nullptr,
                                         QFileDialog::DontConfirmOverwrite);
    // Leaving the loop with `target` still empty is what marks a cancel.
    if (typed.isEmpty()) break;
    target = typed;
    // "plant" becomes "plant.backup", while "plant.v2" already counts as having an extension and
    // stays as typed.
    if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".backup");
    if (QFileInfo::exists(target) &&
        Message(WFormat("%s already exists.\nDo you want to replace it?", target),
                MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
      target.clear();
  }
  QDir::setCurrent(current);
  if (target.isEmpty()) return;
  WriteBackupDir(target);
  Backup(target);
}

void DATABASE_BACKUP::OnDatabaseRestore() {
  const QString current = QDir::currentPath();
  const QString source = QFileDialog::getOpenFileName(&Frame, QString(), ReadBackupDir(),
                                                      MfcFilterToQt(LoadString(IDS_BACKUP_FILTER)));
  QDir::setCurrent(current);
  if (source.isEmpty()) return;
  WriteBackupDir(source);
  Restore(source);
}

// ---- suspending and resuming the program's database users ----

bool DATABASE_BACKUP::Suspend() {
  // Links and timers stop before the connections close, so that they do not go on using the
  // database during the copy.
  Frame.StopDeviceLinks();
  Frame.StopFrameTimers();
  if (!Frame.AreDeviceLinksStopped()) {
    Log(QStringLiteral("Backup/restore: a device link did not stop; the database was left alone."));
    Message(QStringLiteral("A device link is still busy, so the database was left alone. Please try again "
                           "in a moment."),
            MB_ICONSTOP);
    // No connection has been closed yet at this point, so Resume is enough and Reopen is not
    // needed.
    Resume(false);
    return false;
  }
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  return true;
}

void DATABASE_BACKUP::Reopen(bool restored) {
  VEXA_DATABASE &database = GetAppDatabase();
  if (!database.OpenDsn(Dsn)) return;
  // The inner block ends this connection's use before the Disconnect below.
  if (restored) {
    POOLED_CONNECTION connection;
    RunSqlScriptResource(*connection, IDR_SQL_SCHEMA, false);
  } else {
    ReleasePooledConnection(GetPooledConnection());
  }
  database.Disconnect();
  if (!restored) return;
  // The restored file may have an older layout, so it is upgraded before the system parameters are
  // read from it.
  if (APP *app = APP::Get()) {
    app->UpgradeDatabase();
    app->LoadSystemParameters();
  }
  POOLED_CONNECTION connection;
  // Every tester's lists and tests count as never exchanged with this database.
  connection->Execute(QStringLiteral("update test_devices set Last_Test_Id=null,Received_Templates=null,"
                                     "Received_Targets=null,Received_Transducers=null,Received_Tools=null"),
                      QStringLiteral("MAINFRM-12"));
}

// The tree is refilled while the links and timers are still stopped.
void DATABASE_BACKUP::Resume(bool refillTree) {
  if (refillTree) {
    if (auto *bar = qobject_cast<TREE_BAR *>(Frame.GetTreeBar())) bar->RefreshTree();
  }
  Frame.StartDeviceLinks();
  Frame.RestartFrameTimers();
}

// The closes are queued, so the list is not changed while it is walked; during a restore they run
// when the copy's progress callback processes events.
void DATABASE_BACKUP::CloseChildWindows() {
  if (!Frame.MdiClient()) return;
  for (QMdiSubWindow *child : Frame.MdiClient()->subWindowList())
    QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
}

int DATABASE_BACKUP::CopyWithProgress(const QString &source, const QString &target, const QString &title,
                                      const CHUNKED_COPY_OPTIONS &options, QString &failedPath) {
  INFO_WND *progress = Frame.ShowProgressWindow(title);
  progress->ShowCancel();
  int64_t lastShown = -1;
  const int error = CopyDatabaseFile(
      source, target,
      [&](int64_t done, int64_t total) {
        const int64_t now = CLOCK::TickMs();
        // The text changes at most every 200 ms, apart from the first call and the last: calls at
        // 0, 150 and 230 ms show the first and third, and done == total is shown regardless.
        if (lastShown < 0 || now - lastShown >= 200 || done == total) {
          progress->SetSubText(QStringLiteral("%1 of %2 MB").arg(MegaBytes(done), MegaBytes(total)));
          lastShown = now;
        }
        // Runs on every call, not just when the text changes: the copy occupies the UI thread, and
        // a click on Cancel is only noticed here.
        QCoreApplication::processEvents();
        return !progress->IsCancelled();
      },
      options, &failedPath);
  Frame.CloseProgressWindow();
  return error;
}

// ---- backup ----

bool DATABASE_BACKUP::Backup(const QString &target) {
  const QString database = DatabaseFileOrRefuse();
  if (database.isEmpty()) return false;
  // The absolute paths are compared as well, so the refusal does not rest on IsSameFile alone.
  if (IsSameFile(database, target) ||
      QFileInfo(target).absoluteFilePath() == QFileInfo(database).absoluteFilePath()) {
    Message(
        QStringLiteral("The backup cannot be written over the database file itself. Please choose another "
                       "file."),
        MB_ICONSTOP);
    return false;
  }
  const HOURGLASS wait;
  if (!Suspend()) return false;
  CHUNKED_COPY_OPTIONS options;
  // A copy that is not a whole database (another instance wrote meanwhile) never replaces a backup.
  options.Check = [](const QString &copy) { return IsProgramDatabase(copy); };
  QString failedPath;
  const int error = CopyWithProgress(database, target, WFormat("Backing up the database to %s", target),
                                     options, failedPath);
  // The file was only read, so no schema script or upgrade is run. Reopening comes before the
  // messages, so the database is not left closed while a box waits for the user.
  Reopen(false);
  if (error == 0) {
    Log(WFormat("Database backed up to %s", target));
    Message(WFormat(LoadString(IDS_BACKED_UP), target), MB_OK);
  } else if (error != ECANCELED) {
    // A copy refused by its check read something other than a whole database.
    const QString reason =
        error == ENOTRECOVERABLE ? CopyErrorText(error, database) : CopyErrorText(error, failedPath);
    Log(WFormat("Database backup to %s failed: %s (%s)", target, GetSystemErrorText(error), reason));
    Message(LoadString(IDS_BACKUP_FAILED) + u'\n' + reason, MB_OK);
  }
  Resume(false);
  return error == 0;
}

// ---- restore ----

bool DATABASE_BACKUP::Restore(const QString &source) {
  const QString database = DatabaseFileOrRefuse();
  if (database.isEmpty()) return false;
  bool opened = false;
  const bool header = HasSqliteHeader(source, opened);
  if (!opened) {
    Message(WFormat(LoadString(IDS_UNABLE_TO_OPEN), source), MB_ICONSTOP);
    return false;
  }
  if (!header) {
    Message(LoadString(IDS_NOT_A_BACKUP), MB_ICONSTOP);
    return false;
  }
  if (IsSameFile(database, source)) {
    Message(QStringLiteral("This file is the database itself; choose a backup file to restore from."),
            MB_ICONSTOP);
    return false;
  }
  // "No" is the default button, and only an explicit "Yes" goes on.
  if (Message(WFormat(LoadString(IDS_RESTORE_QUESTION), source),
              MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return false;
  // From here on every way out must call ReturnToShared, or this instance would keep the exclusive
  // lock.
  if (!DATABASE_FILE_LOCK::TryExclusive()) {
    Message(QStringLiteral("Another copy of the program is using the database. Please close it before "
                           "restoring."),
            MB_ICONSTOP);
    return false;
  }
  const HOURGLASS wait;
  if (!Suspend()) {
    DATABASE_FILE_LOCK::ReturnToShared();
    return false;
  }
  Frame.SetStatusPaneText(LoadString(IDS_RESTORING));
  CloseChildWindows();
  CHUNKED_COPY_OPTIONS options;
  options.KeepOldAs = PreRestorePath(database);
  // The journals go only once the copy has passed its check; a refused copy returns earlier and
  // leaves the current database's journals in place.
  options.Check = [this, &database](const QString &copy) {
    if (!IsProgramDatabase(copy)) return false;
    RemoveStaleJournals(database);
    return true;
  };
  QString failedPath;
  const int error = CopyWithProgress(source, database, LoadString(IDS_RESTORING), options, failedPath);
  // Done while the lock is still exclusive, so the schema script, the upgrade and the reset of the
  // testers' exchange state run before other instances are let in.
  Reopen(error == 0);
  DATABASE_FILE_LOCK::ReturnToShared();
  if (error == 0) {
    Log(WFormat("Database restored from %s; the replaced file was kept as %s", source, options.KeepOldAs));
    Message(LoadString(IDS_RESTORED), MB_OK);
  } else if (error == ENOTRECOVERABLE) {
    Message(LoadString(IDS_NOT_A_BACKUP), MB_ICONSTOP);
  } else if (error != ECANCELED) {
    const QString reason = CopyErrorText(error, failedPath);
    Log(WFormat("Database restore from %s failed: %s (%s)", source, GetSystemErrorText(error), reason));
    Message(QStringLiteral("The database could not be restored; it was left as it was.\n") + reason,
            MB_ICONSTOP);
  }
  // The tree is refilled after a failed or cancelled restore too, since the child windows were
  // told to close and the database was reopened in either case.
  Resume(true);
  return error == 0;
}
