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
#include <mutex>

#include "database/sqlite_api.h"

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

  // A new plan for the injection in place, its counts started again. Threads that may be writing
  // take the plan under a lock, so an injection put in place before they start can be planned
  // again while they run (the function table itself is only swapped while none runs).
  static void Replan(const PLAN &plan) {
    std::lock_guard<std::mutex> lock(PlanLock());
    PlanStore() = plan;
    Writes() = 0;
    Failures() = 0;
    Failed() = false;
  }
  // Writes seen so far (the failed ones too), and the faults answered.
  static int WriteCount() { return Writes().load(); }
  static int FailureCount() { return Failures().load(); }

 private:
  static std::mutex &PlanLock() {
    static std::mutex lock;
    return lock;
  }
  static PLAN &PlanStore() {
    static PLAN plan;
    return plan;
  }
  static PLAN Plan() {
    std::lock_guard<std::mutex> lock(PlanLock());
    return PlanStore();
  }
  static std::atomic<int> &Writes() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::atomic<int> &Failures() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::atomic<bool> &Failed() {
    static std::atomic<bool> failed{false};
    return failed;
  }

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
    ++Failures();
    Failed() = true;
    sqlite3 *db = sqlite3_db_handle(st);
    const PLAN plan = Plan();
    if (plan.RollsBack && !sqlite3_get_autocommit(db))
      sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    return plan.Code;
  }

  static int Step(sqlite3_stmt *st) {
    const char *sql = sqlite3_sql(st);
    const PLAN plan = Plan();
    if (sql && plan.Code != SQLITE_OK) {
      if (IsCommit(sql) && (plan.AtCommit || (plan.Stays && Failed()))) return Fail(st);
      if (!IsTransactionControl(sql) && !sqlite3_stmt_readonly(st)) {
        const int n = ++Writes();
        if (getenv("ZEP_FAULT_DEBUG")) fprintf(stderr, "write %d: %s\n", n, sql);
        if (n == plan.AtWrite || (plan.Stays && Failed())) return Fail(st);
      }
    } else if (sql && !IsTransactionControl(sql) && !sqlite3_stmt_readonly(st)) {
      ++Writes();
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
