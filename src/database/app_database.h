#pragma once
// VEXA_DATABASE, the application's connection class, and the start-up set-up of its data source:
// define the data source in odbc.ini when missing, place and check the SQLite file, run the
// schema and seed scripts. The global application database and the data-source name are
// process-wide and written on the UI thread only, before worker threads run (and during backup
// and restore, after they stopped); pooled copies serve every other use.
#include "database/database.h"

#include <QString>

#include <memory>

class VEXA_DATABASE;

// Receives the reports of a connection together with the connection (its last statement is
// logged beside the report). Runs on the failing thread.
using DATABASE_ERROR_CALLBACK_WITH_DB = void (*)(const QString &errorText, VEXA_DATABASE *database);
// Shows a message of the set-up to the user (string id, 0 for a text of the program's own, and
// text; the application's error box).
using DATABASE_MESSAGE_CALLBACK = void (*)(int stringId, const QString &text);
// Writes a line of the set-up to the application's main log.
using DATABASE_LOG_CALLBACK = void (*)(const QString &line);

// What the set-up found of an SQLite file: writable (and every server), readable only (a read-only
// file, folder or disk: its data can be viewed, nothing stored), or not even readable (a WAL file
// whose -wal and -shm files SQLite cannot make beside it).
enum class DATABASE_ACCESS { WRITABLE, READ_ONLY, UNREADABLE };

// Strings of the set-up's messages (from the string table).
constexpr int IDS_NO_COMMON_DATA_DIR = 30002;
constexpr int IDS_DATABASE_CORRUPT = 30003;
QString DatabaseMessageText(int stringId);

class VEXA_DATABASE : public DATABASE {
 public:
  VEXA_DATABASE() = default;
  ~VEXA_DATABASE() override = default;

  // Opens "DSN=<name>" with a 120-second login time-out and then no query time-out; a non-empty
  // name also becomes the application data-source name.
  bool OpenDsn(const QString &dsnName);
  // A second connection on the other's data source, with its callbacks and settings.
  bool CopyConnectionFrom(const VEXA_DATABASE &other);
  void OnError(const QString &errorText) override;
  // Makes the log stamps follow the server's clock (for a server data source; not called).
  bool SyncLogClockWithServer();

  // When false the next report is dropped; set back to true by every report.
  bool ReportSwitch = true;
  // When false the next report holding "insert duplicate key" is dropped; set back by every report.
  bool DuplicateReportSwitch = true;
  bool LastReportWasDuplicate() const { return LastWasDuplicate; }
  // Receives the reports instead of the plain error callback when set.
  DATABASE_ERROR_CALLBACK_WITH_DB ErrorCallbackWithDatabase = nullptr;

 private:
  bool LastWasDuplicate = false;
};

// The start's integrity check of the SQLite file ("pragma quick_check") on a thread of its own,
// begun by SetUpDatabase, so that the schema script, the tree and the window are made meanwhile.
// Its own connection holds one read transaction from before the schema script to its end (WAL: it
// reads the file as the start found it, and no writer waits for it). Owned by the application
// shell on the UI thread, which calls Finish before the main window shows and before anything
// needs the file alone (backup, restore).
class START_INTEGRITY_CHECK {
 public:
  START_INTEGRITY_CHECK();
  // Waits for a check still running (after a start that failed); shows nothing.
  ~START_INTEGRITY_CHECK();
  START_INTEGRITY_CHECK(const START_INTEGRITY_CHECK &) = delete;
  START_INTEGRITY_CHECK &operator=(const START_INTEGRITY_CHECK &) = delete;

  bool IsPending() const { return State != nullptr; }
  // Waits for the check (processing the UI thread's events but user input and sockets), its connection
  // closed, then hands its reports to the set-up's error callback and, unless the file passed,
  // shows the corrupt-file message, as the set-up's own check does. Once; later calls do nothing.
  void Finish();

 private:
  friend bool SetUpDatabase(const QString &, DATABASE_ERROR_CALLBACK, START_INTEGRITY_CHECK *);
  // Opens the check's connection, starts its read transaction and its thread; false (nothing
  // started) when the connection or the transaction cannot be had.
  bool Begin(const QString &dsn, DATABASE_ERROR_CALLBACK callback);
  struct STATE;
  std::unique_ptr<STATE> State;
};

// The application data-source name ("VornZEP2" unless replaced).
QString GetDsnName();
// The data source the program defines and uses by default: "VornZEP2" in every product.
QString DefaultDsnName();
// The global application database.
VEXA_DATABASE &GetAppDatabase();
// The SQLite file of the program's own data source: the data folder (ZEP_DATA_DIR when set,
// else the XDG data folder) + "/Vorn/ZEP.sqlite".
QString DefaultDatabaseFilePath();

// Installs the callbacks through which the set-up shows its messages and logs (none: dropped).
void SetDatabaseMessageCallback(DATABASE_MESSAGE_CALLBACK callback);
void SetDatabaseLogCallback(DATABASE_LOG_CALLBACK callback);
// What the last SetUpDatabase found of the file (WRITABLE before any).
DATABASE_ACCESS SetUpDatabaseAccess();
// The fault of the database as a whole that ended the last SetUpDatabase's scripts (NONE: none).
DB_FAULT SetUpDatabaseFault();

// The start-up set-up; true when the database is ready. A non-empty name becomes the
// application data-source name. The program's data-source definition is imported only while
// "VornZEP2" is missing; an SQLite data source gets the program's file as its "Database" only
// while it names none, so a data source pointed at another file keeps it.
// With `check`, an SQLite file in WAL mode that holds the SQLite header is checked on a thread of
// its own while the start goes on (the caller's Finish shows what it found); a file in another
// journal mode is checked here after the schema script (the log says why); without `check`, or
// when that connection cannot be had, the check runs here first. A file that is no SQLite
// database fails the set-up either way.
// A file the program cannot write is named in one message (what it is and what the user can do)
// and used as it stands, for viewing: no script runs on it. A file it cannot even read fails the
// set-up after that message (SetUpDatabaseAccess tells the caller it was shown).
bool SetUpDatabase(const QString &dsnName, DATABASE_ERROR_CALLBACK callback,
                   START_INTEGRITY_CHECK *check = nullptr);
// Deletes the database file of the data source (uninstall): only the program's own SQLite file
// (DefaultDatabaseFilePath) is ever deleted, and only when it holds an SQLite header; with it go
// the files SQLite keeps beside it (-wal, -shm, -journal), which a crash leaves with data that a
// database file put at that path later would take for its own. True only when the file was
// deleted; the report (for the log) says what happened.
bool DeleteDatabaseFile(const QString &dsnName, QString *report = nullptr);
