#pragma once
// The SQLite back end: an SQLite file through SQLite's own interface (sqlite_api.h). Statements
// step their rows (nothing is read ahead), values are read straight from SQLite's memory, and
// every value converts as the SQLite ODBC driver converted it (a text that is no number reads as
// NULL, a number read as text has SQLite's own 15 digits), so callers see what they saw through
// the driver. The file runs in WAL mode: readers and one writer never wait for each other, and
// isql and other ODBC programs keep reaching the same file. Internal to src/database.
#include "database/db_backend.h"

struct sqlite3;

struct SQLITE_SETTINGS {
  QString File;
  // Milliseconds a statement waits for another connection's lock (the driver's "Timeout").
  int BusyTimeoutMs = 100000;
  // False: the file must exist ("NoCreat=1").
  bool Create = true;
  // The driver's "SyncPragma": PRAGMA synchronous when not empty (SQLite's default is FULL).
  QString Synchronous;
  // The driver's "FKSupport".
  bool ForeignKeys = false;
};

namespace SQLITE_BACKEND {

std::unique_ptr<DB_CONNECTION> Open(const SQLITE_SETTINGS &settings, DB_FAILURE &failure);

// A failure as the SQLite ODBC driver words it: the message with the result code in brackets,
// state HY000 (23000 for a constraint), native error the result code, origin [SQLite].
DB_FAILURE FailureOf(sqlite3 *db, int resultCode);

}  // namespace SQLITE_BACKEND
