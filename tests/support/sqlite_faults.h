#pragma once
// Storage faults of SQLite put in place through its function table (database/sqlite_api.h): the
// Nth write of the process, or the commit, answers SQLITE_FULL, SQLITE_IOERR or SQLITE_READONLY
// as a full disk, a failing disk or a file turned read-only would. With RollsBack the fault also
// rolls the open transaction back, as SQLite itself may do for such a failure; without, the
// transaction stays open, as SQLite leaves it when only the statement was undone. Writes are
// statements that change the database, but not the ones that begin, end or mark a transaction
// (begin, commit, rollback, savepoint, release) or set the connection up (pragma). One injection
// at a time, on any thread; its destructor puts SQLite's own functions back.
#include <atomic>
#include <cstring>

#include "database/sqlite_api.h"
#include "support/fault_plan.h"

class SQLITE_FAULT_INJECTION {
 public:
  struct PLAN {
    int Code = SQLITE_FULL;
    // The write (1-based, counted over the whole process) that fails; 0: none.
    int AtWrite = 0;
    // Whether every commit fails (also one asked for through the end of a transaction).
    bool AtCommit = false;
    bool RollsBack = true;
    // Once failed, every later write (and commit) fails too, as a disk that stays full does.
    bool Stays = false;
  };

  explicit SQLITE_FAULT_INJECTION(const PLAN &plan) {
    Replan(plan);
    SQLITE_CALLS api = SQLITE::RealApi();
    api.step = &Step;
    SQLITE::SetApi(api);
  }
  ~SQLITE_FAULT_INJECTION() { SQLITE::SetApi(SQLITE::RealApi()); }
  SQLITE_FAULT_INJECTION(const SQLITE_FAULT_INJECTION &) = delete;
  SQLITE_FAULT_INJECTION &operator=(const SQLITE_FAULT_INJECTION &) = delete;

  // A new plan for the injection in place, its counts started again; see FAULT_PLAN.
  static void Replan(const PLAN &plan) { STATE::Set(plan); }
  static int WriteCount() { return STATE::Writes.load(); }
  static int FailureCount() { return STATE::Failures.load(); }

 private:
  using STATE = FAULT_PLAN<PLAN>;

  static bool StartsWith(const char *sql, const char *word) {
    const size_t n = std::strlen(word);
    return sqlite3_strnicmp(sql, word, int(n)) == 0 && (sql[n] == 0 || sql[n] == ' ' || sql[n] == ';');
  }
  static bool IsTransactionControl(const char *sql) {
    while (*sql == ' ' || *sql == '\n' || *sql == '\t') ++sql;
    // A connection's settings (journal mode, synchronous) are no write of a unit of work either.
    for (const char *word : {"begin", "commit", "end", "rollback", "savepoint", "release", "pragma"}) {
      if (StartsWith(sql, word)) return true;
    }
    return false;
  }
  static bool IsCommit(const char *sql) {
    while (*sql == ' ') ++sql;
    return StartsWith(sql, "commit") || StartsWith(sql, "end");
  }

  static int Fail(sqlite3_stmt *st) {
    ++STATE::Failures;
    STATE::Failed = true;
    sqlite3 *db = sqlite3_db_handle(st);
    const PLAN plan = STATE::Get();
    if (plan.RollsBack && !sqlite3_get_autocommit(db))
      sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    return plan.Code;
  }

  static int Step(sqlite3_stmt *st) {
    const char *sql = sqlite3_sql(st);
    const PLAN plan = STATE::Get();
    if (sql && plan.Code != SQLITE_OK) {
      if (IsCommit(sql) && (plan.AtCommit || (plan.Stays && STATE::Failed))) return Fail(st);
      if (!IsTransactionControl(sql) && !sqlite3_stmt_readonly(st)) {
        const int n = ++STATE::Writes;
        if (getenv("ZEP_FAULT_DEBUG")) fprintf(stderr, "write %d: %s\n", n, sql);
        if (n == plan.AtWrite || (plan.Stays && STATE::Failed)) return Fail(st);
      }
    } else if (sql && !IsTransactionControl(sql) && !sqlite3_stmt_readonly(st)) {
      ++STATE::Writes;
    }
    return sqlite3_step(st);
  }
};

// Counts the writes a piece of work makes, with no fault: a first run tells where the Nth is.
struct SQLITE_WRITE_COUNTER {
  SQLITE_WRITE_COUNTER() : Injection(SQLITE_FAULT_INJECTION::PLAN{SQLITE_OK, 0, false, false, false}) {}
  int Writes() const { return SQLITE_FAULT_INJECTION::WriteCount(); }
  SQLITE_FAULT_INJECTION Injection;
};
