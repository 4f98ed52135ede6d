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

void ShowMessage(int stringId) {
  if (MessageCallback) MessageCallback(stringId, DatabaseMessageText(stringId));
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

bool SetUpDatabase(const QString &dsnName, DATABASE_ERROR_CALLBACK callback, START_INTEGRITY_CHECK *check) {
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
  // A file with the SQLite header is checked beside the rest of the start when the caller takes
  // the check; any other file (none yet, or no database) is checked here, where a file that is no
  // database stops the set-up.
  if (db.Dialect() == SQL_DIALECT::SQLITE &&
      !(check && HasSqliteHeader(path) && check->Begin(DsnNameStorage(), callback)) &&
      !CheckIntegrity(db, path)) {
    db.Disconnect();
    return false;
  }
  const bool scripts = RunSqlScriptResource(db, IDR_SQL_SCHEMA, false) &&
                       RunSqlScriptResource(db, IDR_SQL_SEED, false);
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
  if (!info.exists()) return result(false, path + QStringLiteral(" does not exist."));
  if (!info.isFile() || info.isSymLink() || !HasSqliteHeader(path))
    return result(false, path + QStringLiteral(" is not an SQLite database; it was left."));
  if (!QFile::remove(path)) return result(false, path + QStringLiteral(" could not be deleted."));
  return result(true, path + QStringLiteral(" deleted."));
}
