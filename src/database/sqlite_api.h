#pragma once
// The SQLite C interface calls the SQLite back end makes, gathered in one table of function
// pointers (like ODBC::Api() for the ODBC back end) so that tests can put a failing call in place
// of a real one: a lock time-out, a step that fails in the middle of a result, a commit that
// fails. The table is process-wide; it is swapped only by tests, before connections are used.
#include <sqlite3.h>

struct SQLITE_CALLS {
  int (*open_v2)(const char *, sqlite3 **, int, const char *);
  int (*close_v2)(sqlite3 *);
  int (*busy_timeout)(sqlite3 *, int);
  int (*prepare_v2)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **);
  int (*step)(sqlite3_stmt *);
  int (*reset)(sqlite3_stmt *);
  int (*finalize)(sqlite3_stmt *);
  int (*bind_null)(sqlite3_stmt *, int);
  int (*bind_int64)(sqlite3_stmt *, int, sqlite3_int64);
  int (*bind_double)(sqlite3_stmt *, int, double);
  int (*bind_text)(sqlite3_stmt *, int, const char *, int, void (*)(void *));
  int (*bind_blob)(sqlite3_stmt *, int, const void *, int, void (*)(void *));
  int (*bind_parameter_count)(sqlite3_stmt *);
  int (*column_count)(sqlite3_stmt *);
  int (*column_type)(sqlite3_stmt *, int);
  sqlite3_int64 (*column_int64)(sqlite3_stmt *, int);
  double (*column_double)(sqlite3_stmt *, int);
  const unsigned char *(*column_text)(sqlite3_stmt *, int);
  const void *(*column_blob)(sqlite3_stmt *, int);
  int (*column_bytes)(sqlite3_stmt *, int);
  const char *(*column_name)(sqlite3_stmt *, int);
  const char *(*column_decltype)(sqlite3_stmt *, int);
  int (*stmt_readonly)(sqlite3_stmt *);
  sqlite3_int64 (*changes64)(sqlite3 *);
  sqlite3_int64 (*total_changes64)(sqlite3 *);
  int (*get_autocommit)(sqlite3 *);
  int (*errcode)(sqlite3 *);
  int (*extended_errcode)(sqlite3 *);
  const char *(*errmsg)(sqlite3 *);
  void (*progress_handler)(sqlite3 *, int, int (*)(void *), void *);
  const char *(*db_filename)(sqlite3 *, const char *);
  sqlite3_backup *(*backup_init)(sqlite3 *, const char *, sqlite3 *, const char *);
  int (*backup_step)(sqlite3_backup *, int);
  int (*backup_remaining)(sqlite3_backup *);
  int (*backup_pagecount)(sqlite3_backup *);
  int (*backup_finish)(sqlite3_backup *);
  // A column's value of the current row, read once per getter (the connections have no mutex of
  // SQLite's own, so the value is read as the column functions would read it).
  sqlite3_value *(*column_value)(sqlite3_stmt *, int);
  int (*value_type)(sqlite3_value *);
  sqlite3_int64 (*value_int64)(sqlite3_value *);
  double (*value_double)(sqlite3_value *);
  const unsigned char *(*value_text)(sqlite3_value *);
  const void *(*value_blob)(sqlite3_value *);
  int (*value_bytes)(sqlite3_value *);
};

namespace SQLITE {
// The table in use: SQLite's own functions unless a test replaced some.
const SQLITE_CALLS &Api();
// SQLite's own functions (a test copies this, changes entries and installs the copy).
const SQLITE_CALLS &RealApi();
// Installs a table (tests only; call before connections are used, restore with RealApi()).
void SetApi(const SQLITE_CALLS &api);
}  // namespace SQLITE
