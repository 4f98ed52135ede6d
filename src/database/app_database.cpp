#include "database/app_database.h"

#include "database/odbc_ini.h"
#include "database/recordset.h"
#include "database/sql_script.h"
#include "foundation/edition.h"
#include "foundation/log.h"
#include "foundation/regedit4.h"
#include "foundation/string_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The data source every product defines and uses by default, and the "Database" value its
// definition carries until the set-up gives it the file.
const QString kDefaultDsn = QStringLiteral("VornZEP2");
const QString kDatabasePlaceholder = QStringLiteral("yes probably");

QString &DsnNameStorage() {
  static QString name = kDefaultDsn;
  return name;
}

DATABASE_MESSAGE_CALLBACK MessageCallback = nullptr;
DATABASE_LOG_CALLBACK LogCallback = nullptr;
DATABASE_ACCESS LastAccess = DATABASE_ACCESS::WRITABLE;
DB_FAULT LastSetUpFault = DB_FAULT::NONE;

void ShowMessage(int stringId) {
  if (MessageCallback) MessageCallback(stringId, DatabaseMessageText(stringId));
}

void ShowOwnMessage(const QString &text) {
  if (MessageCallback) MessageCallback(0, text);
}

void Log(const QString &line) {
  if (LogCallback) LogCallback(line);
}

const QString kOdbcIniKey = QStringLiteral("Software\\ODBC\\ODBC.INI\\");
const QString kDataSourcesKey = QStringLiteral("ODBC Data Sources");

// Whether a data source is defined: its odbc.ini section names a driver. ("ODBC Data Sources"
// of the registry lists each data source with its driver; odbc.ini keeps the driver in the
// data source's own section.)
bool DataSourceDefined(const QString &dsn) {
  QString driver;
  return ODBC_INI::ReadString(dsn, QStringLiteral("Driver"), driver) && !driver.isEmpty();
}

// The data-source text's values: those under Software\ODBC\ODBC.INI go to odbc.ini, anything
// else to the settings store.
void WriteImportedValue(const REG_IMPORT_VALUE &value, bool &failed) {
  const bool odbc = value.Root == HKEY_CURRENT_USER &&
                    value.Path.startsWith(kOdbcIniKey, Qt::CaseInsensitive);
  if (!odbc) {
    if (!WriteRegImportValue(value)) failed = true;
    return;
  }
  QString text = value.Text;
  if (value.Type == REG_DWORD) text = QString::number(value.Number);
  else if (value.Type != REG_SZ) return;
  const QString section = value.Path.mid(kOdbcIniKey.size());
  if (section.compare(kDataSourcesKey, Qt::CaseInsensitive) == 0) {
    // The list entry names the data source's driver; a section that has one keeps it.
    if (!DataSourceDefined(value.Name) &&
        !ODBC_INI::WriteString(value.Name, QStringLiteral("Driver"), text)) {
      failed = true;
    }
    return;
  }
  if (section.isEmpty() || section.contains(u'\\')) return;
  if (!ODBC_INI::WriteString(section, value.Name, text)) failed = true;
}

bool DefineDataSource() {
  QString text;
  if (!SQL_SCRIPT::LoadResourceText(QStringLiteral("REG"), IDR_REG_DATASOURCE, SQL_DIALECT::SQLITE,
                                    text)) {
    return false;
  }
  bool failed = false;
  const bool read = ImportRegBytes(
      text.toLatin1(), HKEY_CURRENT_USER, nullptr,
      [&failed](const REG_IMPORT_VALUE &value) { WriteImportedValue(value, failed); });
  return read && !failed;
}

// The first 16 bytes of every SQLite 3 database file.
bool HasSqliteHeader(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return file.read(16) == QByteArray("SQLite format 3", 16);
}

// "pragma quick_check" on the connection, which reads every page, record and constraint as the
// full check does but leaves out matching every index entry to its row (on a large file that
// cross-check was half the start): true when it answers "ok". A failure is reported under
// "MYDB-3".
bool QuickCheckPasses(DATABASE &db) {
  RECORDSET rs(db, true);
  bool ok = false;
  if (rs.OpenForwardOnly(QStringLiteral("pragma quick_check"), QStringLiteral("MYDB-3"))) {
    QString answer;
    ok = !rs.IsEOF() && rs.GetFieldText(0, answer, true) &&
         answer.compare(QStringLiteral("ok"), Qt::CaseInsensitive) == 0;
    rs.Close();
  }
  return ok;
}

// The integrity check of the SQLite file at start. A file that is no SQLite database at all is
// nothing to start on: false. An SQLite file with problems, whether the check lists them or fails
// on them, keeps the corrupt-file message, since its data may still be viewed, and the set-up goes
// on.
bool CheckIntegrity(DATABASE &db, const QString &path) {
  if (QuickCheckPasses(db)) return true;
  if (!HasSqliteHeader(path)) return false;
  ShowMessage(IDS_DATABASE_CORRUPT);
  return true;
}

// The schema script, then the seed script; false when either is missing or a fault of the
// database as a whole ended it (logged; kept for SetUpDatabaseFault).
bool RunScripts(DATABASE &db) {
  if (RunSqlScriptResource(db, IDR_SQL_SCHEMA, false) && RunSqlScriptResource(db, IDR_SQL_SEED, false)) return true;
  LastSetUpFault = db.GetFirstFault();
  if (LastSetUpFault != DB_FAULT::NONE)
    Log(QStringLiteral("The schema script ended at a fault of the database: %1").arg(db.GetFirstFaultReport()));
  return false;
}

// SQLite's result codes for a file it cannot write (the native error of an SQLite report):
// SQLITE_READONLY (a read-only file, folder or disk), SQLITE_CANTOPEN (a file beside it that it
// cannot make), SQLITE_PERM.
bool CannotWrite(int nativeError) { return nativeError == 8 || nativeError == 14 || nativeError == 3; }

// Whether the set-up's connection can write the SQLite file, found without changing it: the
// header's user version rewritten with its own value in a transaction that is rolled back. Only
// SQLite's answers that it cannot write count: a lock held too long or a damaged page is no sign
// of a read-only file and is left to the rest of the start. `reason` gets SQLite's words.
DATABASE_ACCESS ProbeAccess(DATABASE &db, QString &reason) {
  // The probe's failures are its answer, not reports for the user.
  const DATABASE_ERROR_CALLBACK callback = db.GetErrorCallback();
  db.SetErrorCallback(nullptr);
  DATABASE_ACCESS access = DATABASE_ACCESS::WRITABLE;
  int32_t version = 0;
  if (!db.QueryLong(QStringLiteral("pragma user_version"), version, QStringLiteral("MYDB-4"))) {
    if (CannotWrite(db.GetNativeError())) access = DATABASE_ACCESS::UNREADABLE;
  } else if (!db.BeginTransaction(QStringLiteral("MYDB-4"))) {
    if (CannotWrite(db.GetNativeError())) access = DATABASE_ACCESS::READ_ONLY;
  } else {
    if (!db.Execute(QStringLiteral("pragma user_version=%1").arg(version), QStringLiteral("MYDB-4")) &&
        CannotWrite(db.GetNativeError()))
      access = DATABASE_ACCESS::READ_ONLY;
    const QString error = db.GetErrorText();
    db.RollbackTransaction(QStringLiteral("MYDB-4"));
    if (access != DATABASE_ACCESS::WRITABLE) reason = error;
  }
  if (access != DATABASE_ACCESS::WRITABLE && reason.isEmpty()) reason = db.GetErrorText();
  db.SetErrorCallback(callback);
  return access;
}

// What stands in the way of writing the file, as far as the file system tells.
QString WhatIsReadOnly(const QString &path) {
  const QFileInfo file(path);
  if (!file.isWritable()) return QStringLiteral("The database file\n%1\nis read-only.").arg(path);
  if (!QFileInfo(file.absolutePath()).isWritable())
    return QStringLiteral(
               "The folder of the database file\n%1\nis read-only, so SQLite cannot write the "
               "files it keeps beside it.")
        .arg(path);
  return QStringLiteral("The database file\n%1\ncannot be written (the disk it is on may be read-only).")
      .arg(path);
}

// The one message of a file the program cannot write: what it is and what the user can do.
QString AccessMessage(DATABASE_ACCESS access, const QString &path, const QString &dsn) {
  const QString remedy = QStringLiteral(
                             "make the file and its folder writable for you, or point the data "
                             "source \"%1\" at another database file, and start the program again.")
                             .arg(dsn);
  if (access == DATABASE_ACCESS::UNREADABLE)
    return WhatIsReadOnly(path) + QStringLiteral(" The program cannot open it.\n\nTo work with it, ") +
           remedy;
  return WhatIsReadOnly(path) +
         QStringLiteral(
             " You can view its data, but nothing can be stored in it.\n\nTo work with it, close the "
             "program, ") +
         remedy;
}

// The files SQLite keeps beside a database file while it is open, and leaves after a crash.
const char *const kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Removes the companions of the program's own file (plain files only, as for the file itself);
// answers how many went and names those left.
int RemoveCompanions(const QString &path, QStringList &left) {
  int removed = 0;
  for (const char *suffix : kCompanionSuffixes) {
    const QString companion = path + QLatin1String(suffix);
    const QFileInfo info(companion);
    if (!info.exists() && !info.isSymLink()) continue;
    if (info.isFile() && !info.isSymLink() && QFile::remove(companion)) {
      ++removed;
    } else {
      left << companion;
    }
  }
  return removed;
}

// The check's own connection: its reports wait for START_INTEGRITY_CHECK::Finish, which hands
// them to the set-up's callback on the UI thread.
class CHECK_CONNECTION : public DATABASE {
 public:
  void OnError(const QString &errorText) override { Reports << errorText; }
  QStringList Reports;
};

}  // namespace

struct START_INTEGRITY_CHECK::STATE {
  CHECK_CONNECTION Db;
  DATABASE_ERROR_CALLBACK Callback = nullptr;
  std::unique_ptr<QThread> Thread;
  bool Passed = false;
  // Raised by the thread as its last step: what it wrote (the result, the reports, the closed
  // connection) is read on the UI thread only after this flag has been seen.
  std::atomic<bool> Done{false};

  // Waits for the thread's end; then everything it wrote may be read.
  void Join() {
    Thread->wait();
    (void)Done.load(std::memory_order_acquire);
  }
};

START_INTEGRITY_CHECK::START_INTEGRITY_CHECK() = default;

START_INTEGRITY_CHECK::~START_INTEGRITY_CHECK() {
  // The thread never calls back into this one, so waiting for it cannot hang on the UI.
  if (State && State->Thread) State->Join();
}

bool START_INTEGRITY_CHECK::Begin(const QString &dsn, DATABASE_ERROR_CALLBACK callback) {
  auto state = std::make_unique<STATE>();
  state->Callback = callback;
  state->Db.SetUtf8(true);
  state->Db.SetQueryTimeout(0);
  // The read transaction starts here, before the schema script writes: in WAL mode the check then
  // reads the file as the start found it, however the other connections write meanwhile.
  int32_t tables = 0;
  if (!state->Db.OpenConnection(QStringLiteral("DSN=") + dsn) || state->Db.Dialect() != SQL_DIALECT::SQLITE ||
      !state->Db.Execute(QStringLiteral("begin"), QStringLiteral("MYDB-3")) ||
      !state->Db.QueryLong(QStringLiteral("select count(*) from sqlite_master"), tables,
                           QStringLiteral("MYDB-3")))
    return false;  // the check runs where it always ran, on the set-up's connection
  STATE *s = state.get();
  state->Thread.reset(QThread::create([s] {
    s->Passed = QuickCheckPasses(s->Db);
    s->Db.Execute(QStringLiteral("rollback"), QStringLiteral("MYDB-3"));
    s->Db.Disconnect();
    s->Done.store(true, std::memory_order_release);
  }));
  state->Thread->start();
  // A thread that could not be made: the check runs on the set-up's connection instead.
  if (!state->Thread->isRunning() && !state->Thread->isFinished()) return false;
  State = std::move(state);
  return true;
}

void START_INTEGRITY_CHECK::Finish() {
  if (!State) return;
  const std::unique_ptr<STATE> state = std::move(State);
  if (QCoreApplication::instance() && !state->Thread->isFinished()) {
    // The UI thread keeps its events (the splash window paints) while it waits; user input and
    // sockets (a stop signal, a second instance's call) wait for the window that is being made.
    QEventLoop loop;
    QObject::connect(state->Thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    if (!state->Thread->isFinished())
      loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
  }
  state->Join();
  for (const QString &report : state->Db.Reports)
    if (state->Callback) state->Callback(report);
  if (!state->Passed) ShowMessage(IDS_DATABASE_CORRUPT);
}

QString DatabaseMessageText(int stringId) { return LoadString(stringId); }

bool VEXA_DATABASE::OpenDsn(const QString &dsnName) {
  if (!dsnName.isEmpty()) DsnNameStorage() = dsnName;
  SetLoginTimeout(120);
  if (!OpenConnection(QStringLiteral("DSN=") + DsnNameStorage())) return false;
  SetQueryTimeout(0);
  return true;
}

bool VEXA_DATABASE::CopyConnectionFrom(const VEXA_DATABASE &other) {
  ReportSwitch = true;
  DuplicateReportSwitch = true;
  ErrorCallbackWithDatabase = other.ErrorCallbackWithDatabase;
  return CopyConnection(other);
}

void VEXA_DATABASE::OnError(const QString &errorText) {
  LastWasDuplicate = errorText.contains(QStringLiteral("insert duplicate key"));
  if (ReportSwitch && (DuplicateReportSwitch || !LastWasDuplicate)) {
    if (ErrorCallbackWithDatabase) {
      ErrorCallbackWithDatabase(errorText, this);
    } else {
      DATABASE::OnError(errorText);
    }
  }
  ReportSwitch = true;
  DuplicateReportSwitch = true;
}

bool VEXA_DATABASE::SyncLogClockWithServer() {
  RECORDSET rs(*this, false);
  if (!rs.OpenForwardOnly(QStringLiteral("select ") + DIALECT::CurrentTime(Dialect()), QStringLiteral("MYDB-1"))) {
    return false;
  }
  bool synced = false;
  TIME64 now;
  if (!rs.IsEOF() && rs.GetFieldTime(0, now)) {
    SetLogClock(now);
    synced = true;
  }
  rs.Close();
  return synced;
}

QString GetDsnName() { return DsnNameStorage(); }

VEXA_DATABASE &GetAppDatabase() {
  static VEXA_DATABASE database;
  return database;
}

QString DefaultDatabaseFilePath() {
  QString base = qEnvironmentVariable("ZEP_DATA_DIR");
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) return {};
  return QDir(base).filePath(QString::fromLatin1(EDITION::Brand) + QStringLiteral("/ZEP.sqlite"));
}

QString DefaultDsnName() { return kDefaultDsn; }

void SetDatabaseMessageCallback(DATABASE_MESSAGE_CALLBACK callback) { MessageCallback = callback; }

void SetDatabaseLogCallback(DATABASE_LOG_CALLBACK callback) { LogCallback = callback; }

DATABASE_ACCESS SetUpDatabaseAccess() { return LastAccess; }

DB_FAULT SetUpDatabaseFault() { return LastSetUpFault; }

bool SetUpDatabase(const QString &dsnName, DATABASE_ERROR_CALLBACK callback, START_INTEGRITY_CHECK *check) {
  LastAccess = DATABASE_ACCESS::WRITABLE;
  LastSetUpFault = DB_FAULT::NONE;
  if (!dsnName.isEmpty()) DsnNameStorage() = dsnName;
  const QString dsn = DsnNameStorage();

  // The definition (of the program's own data source) is imported only while that data source
  // is missing: an entry of that name, wherever its file lies, is never rewritten.
  if (!DataSourceDefined(dsn) && !DataSourceDefined(kDefaultDsn) && !DefineDataSource()) return false;

  const QString ownFile = DefaultDatabaseFilePath();
  if (ownFile.isEmpty() || !QDir().mkpath(QFileInfo(ownFile).absolutePath())) {
    ShowMessage(IDS_NO_COMMON_DATA_DIR);
    return false;
  }
  // Only an SQLite data source without a file of its own yet gets the program's file: one that
  // names a file keeps it, and a server data source keeps its "Database" (the server's name).
  QString path;
  if (ODBC_INI::IsSqliteDataSource(dsn)) {
    ODBC_INI::ReadString(dsn, QStringLiteral("Database"), path);
    if (path.isEmpty() || path == kDatabasePlaceholder) {
      path = ownFile;
      ODBC_INI::WriteString(dsn, QStringLiteral("Database"), path);
    }
  }

  DATABASE db;
  db.SetErrorCallback(callback);
  db.SetUtf8(true);
  // The integrity check reads the whole file, however long that takes.
  db.SetQueryTimeout(0);
  if (!db.OpenConnection(QStringLiteral("DSN=") + dsn)) return false;
  if (db.Dialect() != SQL_DIALECT::SQLITE) {
    const bool scripts = RunScripts(db);
    db.Disconnect();
    return scripts;
  }

  // A file the program cannot write is said so once, in place of the statements' own failures.
  QString reason;
  LastAccess = ProbeAccess(db, reason);
  if (LastAccess != DATABASE_ACCESS::WRITABLE) {
    Log(QStringLiteral("The database file %1 cannot be written: %2").arg(path, reason.section(u'\n', 0, 0)));
    ShowOwnMessage(AccessMessage(LastAccess, path, dsn));
    if (LastAccess == DATABASE_ACCESS::UNREADABLE) {
      db.Disconnect();
      return false;
    }
  }
  const bool header = HasSqliteHeader(path);
  // The check beside the start holds a read transaction while the schema script writes, which
  // only WAL allows: in another journal mode the script would wait for the check (or give up
  // after the busy time-out), so the check runs here, after the script.
  const QString mode = db.JournalMode();
  const bool wal = mode == QStringLiteral("wal");
  if (check && header && !wal) {
    Log(QStringLiteral(
            "The database file %1 is in journal mode \"%2\", not WAL: its integrity check runs after "
            "the schema script, before the start goes on.")
            .arg(path, mode.isEmpty() ? QStringLiteral("unknown") : mode));
  }
  // A file with the SQLite header in WAL mode is checked beside the rest of the start when the
  // caller takes the check; any other file (none yet, or no database) is checked here first, where
  // a file that is no database stops the set-up.
  const bool beside = check && header && wal && check->Begin(DsnNameStorage(), callback);
  const bool after = check && header && !wal;
  if (!beside && !after && !CheckIntegrity(db, path)) {
    db.Disconnect();
    return false;
  }
  // A read-only file is used as it stands: the scripts could only fail on it.
  const bool scripts = LastAccess != DATABASE_ACCESS::WRITABLE || RunScripts(db);
  if (after) CheckIntegrity(db, path);
  db.Disconnect();
  return scripts;
}

bool DeleteDatabaseFile(const QString &dsnName, QString *report) {
  auto result = [report](bool deleted, const QString &text) {
    if (report) *report = text;
    return deleted;
  };
  QString path;
  if (!ODBC_INI::ReadString(dsnName, QStringLiteral("Database"), path) || path.isEmpty())
    return result(false, QStringLiteral("The data source has no database file."));
  // Only the program's own file goes: a data source may name any file (or a server database).
  const QString own = DefaultDatabaseFilePath();
  const QFileInfo info(path);
  if (!ODBC_INI::IsSqliteDataSource(dsnName) || own.isEmpty() || !info.isAbsolute() ||
      QDir::cleanPath(info.absoluteFilePath()) != QDir::cleanPath(own)) {
    return result(false, path + QStringLiteral(" is not the program's database file; it was left."));
  }
  QStringList left;
  const auto leftText = [&left] {
    return left.isEmpty() ? QString()
                          : QStringLiteral(" Left beside it: ") + left.join(QStringLiteral(", ")) + u'.';
  };
  if (!info.exists() && !info.isSymLink()) {
    // A file deleted by hand may have left its companions, which a file put in its place would
    // take for its own.
    const int removed = RemoveCompanions(path, left);
    return result(false, path + QStringLiteral(" does not exist.") +
                             (removed ? QStringLiteral(" The files SQLite had left beside it were deleted.")
                                      : QString()) +
                             leftText());
  }
  if (!info.isFile() || info.isSymLink() || !HasSqliteHeader(path))
    return result(false, path + QStringLiteral(" is not an SQLite database; it was left."));
  if (!QFile::remove(path)) return result(false, path + QStringLiteral(" could not be deleted."));
  // Only after the file: a -wal file of a file that stays may hold its last commits.
  RemoveCompanions(path, left);
  return result(true, path + QStringLiteral(" deleted.") + leftText());
}
