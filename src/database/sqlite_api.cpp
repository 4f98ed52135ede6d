/*
 * Holds a constant table of SQLite's functions and a working copy the back end calls through, so a
 * replaced entry also affects connections already open, even their closing.
 */
#include "database/sqlite_api.h"

namespace {

// Entries match the fields of SQLITE_CALLS by position alone: changes64 and total_changes64 share
// a signature, so swapping them would still compile.
const SQLITE_CALLS REAL_API = {
    sqlite3_open_v2,        sqlite3_close_v2,         sqlite3_busy_timeout,     sqlite3_prepare_v2,
    sqlite3_step,           sqlite3_reset,            sqlite3_finalize,         sqlite3_bind_null,
    sqlite3_bind_int64,     sqlite3_bind_double,      sqlite3_bind_text,        sqlite3_bind_blob,
    sqlite3_bind_parameter_count,
    sqlite3_column_count,   sqlite3_column_type,      sqlite3_column_int64,     sqlite3_column_double,
    sqlite3_column_text,    sqlite3_column_blob,      sqlite3_column_bytes,     sqlite3_column_name,
    sqlite3_column_decltype, sqlite3_stmt_readonly,   sqlite3_changes64,        sqlite3_total_changes64,
    sqlite3_get_autocommit, sqlite3_errcode,          sqlite3_extended_errcode, sqlite3_errmsg,
    sqlite3_progress_handler, sqlite3_db_filename,    sqlite3_backup_init,      sqlite3_backup_step,
    sqlite3_backup_remaining, sqlite3_backup_pagecount, sqlite3_backup_finish,
    sqlite3_column_value,   sqlite3_value_type,       sqlite3_value_int64,      sqlite3_value_double,
    sqlite3_value_text,     sqlite3_value_blob,       sqlite3_value_bytes,
};

SQLITE_CALLS CurrentApi = REAL_API;

}  // namespace

namespace SQLITE {

const SQLITE_CALLS &Api() { return CurrentApi; }
const SQLITE_CALLS &RealApi() { return REAL_API; }
// Copies every entry, so the caller's table need not outlive the call, and references already
// taken from Api() see the change. No lock guards the assignment against other threads.
void SetApi(const SQLITE_CALLS &api) { CurrentApi = api; }

}  // namespace SQLITE
