#pragma once
// Storage faults of a PostgreSQL server put in place through the ODBC function table
// (database/odbc_api.h): the Nth write of the process (an insert, update or delete, run at once
// or prepared), or every commit, fails with a server's SQLSTATE: 53100 (disk full), 58030 (I/O
// error) or 25006 (read-only transaction). The failure is real on the server: a statement that
// fails there puts the transaction into its failed state, as the server's own fault would; only
// its diagnostic is the injected one. A failing commit rolls the transaction back. One injection
// at a time; its destructor puts the real functions back.
#include <QHash>
#include <QMutex>
#include <atomic>
#include <cstring>

#include "database/odbc_api.h"
#include "support/fault_plan.h"

class ODBC_FAULT_INJECTION {
 public:
  struct PLAN {
    const char *State = "53100";
    // The write (1-based, over the whole process) that fails; 0: none.
    int AtWrite = 0;
    bool AtCommit = false;
  };

  explicit ODBC_FAULT_INJECTION(const PLAN &plan) {
    Replan(plan);
    ODBC_API api = ODBC::RealApi();
    api.AllocHandle = &AllocHandle;
    api.Prepare = &Prepare;
    api.Execute = &Execute;
    api.ExecDirect = &ExecDirect;
    api.EndTran = &EndTran;
    api.GetDiagRec = &GetDiagRec;
    ODBC::SetApi(api);
  }
  ~ODBC_FAULT_INJECTION() {
    ODBC::SetApi(ODBC::RealApi());
    QMutexLocker lock(&Lock());
    Texts().clear();
    Owners().clear();
    Injected().clear();
  }
  ODBC_FAULT_INJECTION(const ODBC_FAULT_INJECTION &) = delete;
  ODBC_FAULT_INJECTION &operator=(const ODBC_FAULT_INJECTION &) = delete;

  // A new plan for the injection in place, its counts started again; see FAULT_PLAN.
  static void Replan(const PLAN &plan) { STATE::Set(plan); }
  static int WriteCount() { return STATE::Writes.load(); }
  static int FailureCount() { return STATE::Failures.load(); }

 private:
  using STATE = FAULT_PLAN<PLAN>;

  static QMutex &Lock() {
    static QMutex lock;
    return lock;
  }
  // Statement handle -> prepared text, statement handle -> its connection, handle -> injected state.
  static QHash<SQLHANDLE, QByteArray> &Texts() {
    static QHash<SQLHANDLE, QByteArray> texts;
    return texts;
  }
  static QHash<SQLHANDLE, SQLHANDLE> &Owners() {
    static QHash<SQLHANDLE, SQLHANDLE> owners;
    return owners;
  }
  static QHash<SQLHANDLE, bool> &Injected() {
    static QHash<SQLHANDLE, bool> injected;
    return injected;
  }

  static bool IsWrite(const QByteArray &text) {
    const QByteArray t = text.trimmed().left(7).toLower();
    return t.startsWith("insert") || t.startsWith("update") || t.startsWith("delete");
  }

  static SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE *output) {
    const SQLRETURN rc = ODBC::RealApi().AllocHandle(type, input, output);
    if (type == SQL_HANDLE_STMT && SQL_SUCCEEDED(rc)) {
      QMutexLocker lock(&Lock());
      Owners().insert(*output, input);
    }
    return rc;
  }
  static SQLRETURN Prepare(SQLHSTMT h, SQLCHAR *text, SQLINTEGER length) {
    {
      QMutexLocker lock(&Lock());
      Texts().insert(
          h, QByteArray(reinterpret_cast<const char *>(text),
                        length == SQL_NTS ? int(std::strlen(reinterpret_cast<char *>(text))) : length));
      Injected().remove(h);
    }
    return ODBC::RealApi().Prepare(h, text, length);
  }
  // Fails the statement on the server (a second statement handle of its connection), so that
  // the transaction is in the state the real fault leaves it, and marks `h` to answer the fault.
  static SQLRETURN Fail(SQLHANDLE h, SQLSMALLINT type, SQLHANDLE connection) {
    ++STATE::Failures;
    if (connection) {
      SQLHSTMT other = SQL_NULL_HSTMT;
      if (SQL_SUCCEEDED(ODBC::RealApi().AllocHandle(SQL_HANDLE_STMT, connection, &other))) {
        ODBC::RealApi().ExecDirect(other, reinterpret_cast<SQLCHAR *>(const_cast<char *>("select 1/0")),
                                   SQL_NTS);
        ODBC::RealApi().FreeHandle(SQL_HANDLE_STMT, other);
      }
    }
    QMutexLocker lock(&Lock());
    Injected().insert(h, type == SQL_HANDLE_STMT);
    return SQL_ERROR;
  }
  // Whether this run of `h` is the write that fails (then failed on the server already).
  static bool FailsNow(SQLHSTMT h, const QByteArray &text) {
    SQLHANDLE connection = nullptr;
    {
      QMutexLocker lock(&Lock());
      Injected().remove(h);
      connection = Owners().value(h);
    }
    if (!IsWrite(text) || ++STATE::Writes != STATE::Get().AtWrite) return false;
    Fail(h, SQL_HANDLE_STMT, connection);
    return true;
  }
  static SQLRETURN Execute(SQLHSTMT h) {
    QByteArray text;
    {
      QMutexLocker lock(&Lock());
      text = Texts().value(h);
    }
    return FailsNow(h, text) ? SQL_ERROR : ODBC::RealApi().Execute(h);
  }
  static SQLRETURN ExecDirect(SQLHSTMT h, SQLCHAR *text, SQLINTEGER length) {
    const QByteArray t(reinterpret_cast<const char *>(text),
                       length == SQL_NTS ? int(std::strlen(reinterpret_cast<char *>(text))) : length);
    return FailsNow(h, t) ? SQL_ERROR : ODBC::RealApi().ExecDirect(h, text, length);
  }
  static SQLRETURN EndTran(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT completion) {
    {
      QMutexLocker lock(&Lock());
      Injected().remove(h);
    }
    if (completion == SQL_COMMIT && STATE::Get().AtCommit) {
      ODBC::RealApi().EndTran(type, h, SQL_ROLLBACK);
      return Fail(h, SQL_HANDLE_DBC, nullptr);
    }
    return ODBC::RealApi().EndTran(type, h, completion);
  }
  static SQLRETURN GetDiagRec(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT record, SQLCHAR *state,
                              SQLINTEGER *native, SQLCHAR *text, SQLSMALLINT size, SQLSMALLINT *length) {
    bool injected = false;
    {
      QMutexLocker lock(&Lock());
      injected = Injected().contains(h);
    }
    if (!injected) return ODBC::RealApi().GetDiagRec(type, h, record, state, native, text, size, length);
    if (record > 1) return SQL_NO_DATA;
    const char *planned = STATE::Get().State;
    std::memcpy(state, planned, 6);
    *native = 7;
    const char *message = std::strcmp(planned, "53100") == 0
                              ? "[Fake][Server]ERROR: could not extend file: No space left on device"
                          : std::strcmp(planned, "25006") == 0
                              ? "[Fake][Server]ERROR: cannot execute INSERT in a read-only transaction"
                              : "[Fake][Server]ERROR: could not write to file: Input/output error";
    std::strncpy(reinterpret_cast<char *>(text), message, size_t(size));
    if (size > 0) text[size - 1] = 0;
    *length = SQLSMALLINT(std::strlen(message));
    return SQL_SUCCESS;
  }
};
