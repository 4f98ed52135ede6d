#pragma once
// Storage faults in the certificate tests, on either back end: a full disk, an I/O error or a
// read-only database at the Nth write or at the commit (SQLite through its function table, with
// or without SQLite rolling the transaction back itself; PostgreSQL through the ODBC table, the
// failure real on the server), and the database's reports sorted as the application's error
// display sorts them: shown in a box, or for the log only.
#include <QStringList>
#include <optional>

#include "database/app_database.h"
#include "database/connection_pool.h"
#include "support/db_fixture.h"
#include "support/odbc_faults.h"
#include "support/sqlite_faults.h"

// One fault, as each back end makes it.
struct STORAGE_FAULT {
  const char *Name;
  int SqliteCode;        // SQLITE_FULL, SQLITE_IOERR, SQLITE_READONLY
  const char *SqlState;  // 53100, 58030, 25006: the server's disk full, I/O error, read-only
  DB_FAULT Fault;        // what the program makes of it
  const char *Cause;     // words of DescribeDatabaseFault the user must read
};

inline const STORAGE_FAULT STORAGE_FAULTS[] = {
    {"disk full", SQLITE_FULL, "53100", DB_FAULT::DISK_FULL, "the disk is full"},
    {"I/O error", SQLITE_IOERR, "58030", DB_FAULT::IO_ERROR, "an I/O error"},
    {"read-only", SQLITE_READONLY, "25006", DB_FAULT::READ_ONLY, "the database is read-only"},
};

// Puts one fault in place for its lifetime: at write `atWrite` (1-based, 0: none) or, with
// `atCommit`, at every commit. `rollsBack` is SQLite's choice; the server always fails the
// transaction.
class INJECTED_FAULT {
 public:
  INJECTED_FAULT(bool postgres, const STORAGE_FAULT &fault, int atWrite, bool atCommit, bool rollsBack) {
    if (postgres)
      Odbc.emplace(ODBC_FAULT_INJECTION::PLAN{fault.SqlState, atWrite, atCommit});
    else
      Lite.emplace(SQLITE_FAULT_INJECTION::PLAN{fault.SqliteCode, atWrite, atCommit, rollsBack, false});
  }
  int Failures() const {
    return Odbc ? ODBC_FAULT_INJECTION::FailureCount() : SQLITE_FAULT_INJECTION::FailureCount();
  }

 private:
  std::optional<SQLITE_FAULT_INJECTION> Lite;
  std::optional<ODBC_FAULT_INJECTION> Odbc;
};

// Counts the writes of a clean piece of work on either back end.
class WRITE_COUNT {
 public:
  explicit WRITE_COUNT(bool postgres) {
    if (postgres)
      Odbc.emplace(ODBC_FAULT_INJECTION::PLAN{"53100", 0, false});
    else
      Lite.emplace();
  }
  int Writes() const { return Odbc ? ODBC_FAULT_INJECTION::WriteCount() : Lite->Writes(); }

 private:
  std::optional<SQLITE_WRITE_COUNTER> Lite;
  std::optional<ODBC_FAULT_INJECTION> Odbc;
};

// While it lives, every report of the application database and its pooled copies is sorted as
// APP::ShowDatabaseError sorts it (and still collected for DB_TEST::TakeReports).
class SORTED_REPORTS {
 public:
  SORTED_REPORTS() {
    Shown().clear();
    Logged().clear();
    Install(&Sort);
  }
  ~SORTED_REPORTS() { Install(nullptr); }
  SORTED_REPORTS(const SORTED_REPORTS &) = delete;
  SORTED_REPORTS &operator=(const SORTED_REPORTS &) = delete;

  // The reports a "DATABASE ERROR" box would show, and those for the log only.
  static QStringList &Shown() {
    static QStringList shown;
    return shown;
  }
  static QStringList &Logged() {
    static QStringList logged;
    return logged;
  }
  static void Clear() {
    Shown().clear();
    Logged().clear();
  }

 private:
  static void Sort(const QString &text, VEXA_DATABASE *db) {
    (db && db->IsReportForLogOnly() ? Logged() : Shown()) << text;
    DB_TEST::CollectReport(text);
  }
  // Pooled connections copy the callback when they open: the open ones are closed first, and two
  // are opened again at once, so that the pragmas of their opening (writes to SQLite) come before
  // any fault a test counts writes for.
  static void Install(DATABASE_ERROR_CALLBACK_WITH_DB callback) {
    CloseAllPooledConnections();
    GetAppDatabase().ErrorCallbackWithDatabase = callback;
    if (!callback) return;
    POOLED_CONNECTION first;
    POOLED_CONNECTION second;
  }
};
