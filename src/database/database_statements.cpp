// The statement forms of DATABASE: execution with the comment refusal and the retry on lock
// time-outs, bound parameters, row counts and value queries, all on raw ODBC statements.
#include <QStringEncoder>
#include <functional>

#include "database/database.h"
#include "database/query_ostrstream.h"

namespace {

constexpr int MAX_RUNS = 10;

}  // namespace

struct DATABASE::RUN {
  enum FORM { EXECUTE, DIRECT, ROW_COUNT, PARAMETERS, VALUE };
  RUN(FORM form, const QString &statement, const QString &tag, bool commit)
      : Form(form), Statement(statement), Tag(tag), Commit(commit) {}
  FORM Form = EXECUTE;
  QString Statement;
  QString Tag;
  bool Commit = false;
  int32_t *RowCount = nullptr;
  const std::vector<SQL_PARAMETER> *Params = nullptr;
  bool Typed = false;
  // Value queries: reads column 1 of the current row after the first fetch.
  std::function<SQLRETURN(SQLHSTMT)> ReadValue;
  // Filled by RunOnce.
  DB_FAILURE Failure;
  bool RowCountFailed = false;
  DB_FAILURE RowCountFailure;
  bool Retries() const { return Form == EXECUTE || Form == ROW_COUNT || Form == VALUE; }
};

void DATABASE::DrainResults(SQLHSTMT statement) { DrainAll(statement); }

// True when every result was read to its end (the statement has no open cursor left).
bool DATABASE::DrainAll(SQLHSTMT statement) {
  for (;;) {
    SQLSMALLINT columns = 0;
    if (!ODBC::Succeeded(ODBC::Api().NumResultCols(statement, &columns))) return false;
    if (columns > 0) {
      for (;;) {
        const SQLRETURN rc = ODBC::Api().Fetch(statement);
        if (rc == SQL_NO_DATA) break;
        if (!ODBC::Succeeded(rc)) return false;
      }
    }
    const SQLRETURN rc = ODBC::Api().MoreResults(statement);
    if (rc == SQL_NO_DATA) return true;
    if (!ODBC::Succeeded(rc)) return false;
  }
}

// The statement handle of the connection's statements, kept from one statement to the next (an
// allocation and release per statement cost as much as a small insert). Called under the lock;
// a nested statement of the same thread gets a handle of its own.
SQLRETURN DATABASE::TakeStatement(SQLHSTMT &handle) {
  handle = SQL_NULL_HSTMT;
  if (!IsOpen()) return SQL_INVALID_HANDLE;
  if (SpareStatement != SQL_NULL_HSTMT) {
    handle = SpareStatement;
    SpareStatement = SQL_NULL_HSTMT;
    if (SpareTimeout != QueryTimeout) {
      ODBC::Api().SetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT,
                              reinterpret_cast<SQLPOINTER>(SQLULEN(QueryTimeout)), 0);
    }
    return SQL_SUCCESS;
  }
  const SQLRETURN rc = ODBC::Api().AllocHandle(SQL_HANDLE_STMT, Connection, &handle);
  if (!ODBC::Succeeded(rc)) return rc;
  ODBC::Api().SetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(QueryTimeout)),
                          0);
  return rc;
}

// Keeps the handle for the next statement, its cursor closed (unless its results were drained to
// the end) and its parameters unbound; a handle whose statement failed is freed, so that no
// state of a failure carries over.
void DATABASE::GiveBackStatement(SQLHSTMT handle, bool reuse, bool drained, bool hadParams) {
  if (handle == SQL_NULL_HSTMT) return;
  if (reuse && !drained) reuse = ODBC::Succeeded(ODBC::Api().FreeStmt(handle, SQL_CLOSE));
  if (reuse && hadParams) reuse = ODBC::Succeeded(ODBC::Api().FreeStmt(handle, SQL_RESET_PARAMS));
  if (reuse && SpareStatement == SQL_NULL_HSTMT) {
    SpareStatement = handle;
    SpareTimeout = QueryTimeout;
    return;
  }
  ODBC::Api().FreeHandle(SQL_HANDLE_STMT, handle);
}

void DATABASE::DropSpareStatement() {
  if (SpareStatement == SQL_NULL_HSTMT) return;
  ODBC::Api().FreeHandle(SQL_HANDLE_STMT, SpareStatement);
  SpareStatement = SQL_NULL_HSTMT;
}

// The statement as UTF-8 in a buffer kept by the connection (used under the lock).
SQLCHAR *DATABASE::StatementBytes(const QString &statement, SQLINTEGER &length) {
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  StatementText.resize(encoder.requiredSpace(statement.size()) + 1);
  char *end = encoder.appendToBuffer(StatementText.data(), statement);
  *end = 0;
  length = SQLINTEGER(end - StatementText.constData());
  return reinterpret_cast<SQLCHAR *>(StatementText.data());
}

bool DATABASE::RunOnce(RUN &run) {
  Lock();
  struct {
    SQLHSTMT Handle;
  } stmt;
  SQLRETURN rc = TakeStatement(stmt.Handle);
  bool drained = false;
  std::vector<SQLLEN> indicators;
  if (ODBC::Succeeded(rc)) {
    if (run.Params) {
      // The indicators must stay put until the statement has run.
      indicators.resize(run.Params->size());
      static char empty = 0;
      for (size_t i = 0; i < run.Params->size() && ODBC::Succeeded(rc); ++i) {
        const SQL_PARAMETER &p = (*run.Params)[i];
        const char type = run.Typed ? p.Type : 'b';
        const SQLSMALLINT cType = type == 'b' ? SQL_C_BINARY : SQL_C_CHAR;
        const SQLSMALLINT sqlType = type == 'b' ? SQL_LONGVARBINARY : type == 'v' ? SQL_VARCHAR : SQL_LONGVARCHAR;
        indicators[i] = SQLLEN(p.Bytes.size());
        void *data = p.Bytes.isEmpty() ? &empty : const_cast<char *>(p.Bytes.data());
        rc = ODBC::Api().BindParameter(stmt.Handle, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType,
                                       SQLULEN(qMax<qsizetype>(p.Bytes.size(), 1)), 0, data, 0, &indicators[i]);
      }
    }
  }
  if (ODBC::Succeeded(rc)) {
    SQLINTEGER length = 0;
    SQLCHAR *text = StatementBytes(run.Statement, length);
    rc = ODBC::Api().ExecDirect(stmt.Handle, text, length);
    // A searched update or delete that touches no row answers SQL_NO_DATA: it ran.
    if (rc == SQL_NO_DATA) rc = SQL_SUCCESS;
    if (ODBC::Succeeded(rc)) {
      if (run.RowCount) {
        SQLLEN count = 0;
        const SQLRETURN countRc = ODBC::Api().RowCount(stmt.Handle, &count);
        if (ODBC::Succeeded(countRc)) {
          *run.RowCount = int32_t(count < 0 ? 0 : count);
        } else {
          *run.RowCount = 0;
          run.RowCountFailed = true;
          run.RowCountFailure = DB_FAILURE::FromDiagnostics(countRc, Connection, stmt.Handle);
        }
      }
      if (run.ReadValue) {
        rc = ODBC::Api().Fetch(stmt.Handle);
        if (rc == SQL_NO_DATA) rc = SQL_SUCCESS;
        else if (ODBC::Succeeded(rc)) rc = run.ReadValue(stmt.Handle);
      }
      if (ODBC::Succeeded(rc)) drained = DrainAll(stmt.Handle);
    }
  }
  const bool ok = ODBC::Succeeded(rc);
  if (!ok) {
    run.Failure = DB_FAILURE::FromDiagnostics(rc, Connection, stmt.Handle);
    if (stmt.Handle != SQL_NULL_HSTMT) ODBC::Api().Cancel(stmt.Handle);
  }
  GiveBackStatement(stmt.Handle, ok, drained, run.Params != nullptr);
  Unlock();
  return ok;
}

bool DATABASE::Run(RUN &run) {
  LastStatement = Masked(run.Statement);
  struct FORGET_SECRET {
    QString &Secret;
    ~FORGET_SECRET() { Secret.clear(); }
  } forget{Secret};
  const bool clearsSuppress = run.Form == RUN::EXECUTE || run.Form == RUN::ROW_COUNT || run.Form == RUN::VALUE;
  if (run.RowCount) *run.RowCount = 0;
  if (run.Form == RUN::EXECUTE && !IsOpen()) {
    // A statement that cannot run is reported under the caller's tag like any other failure,
    // so that a write on a dropped connection is never lost without a word.
    const bool suppress = SuppressNextReport;
    SuppressNextReport = false;
    if (!suppress) ReportError(DB_FAILURE::FromDiagnostics(SQL_INVALID_HANDLE, SQL_NULL_HDBC, SQL_NULL_HSTMT), run.Tag);
    return false;
  }
  if (RefuseComment(run.Statement, run.Tag)) {
    if (clearsSuppress) SuppressNextReport = false;
    return false;
  }
  for (int attempt = 1;; ++attempt) {
    if (RunOnce(run)) break;
    if (run.Form == RUN::EXECUTE && SuppressNextReport) {
      SuppressNextReport = false;
      return false;
    }
    ReportError(run.Failure, run.Tag);
    // ReportError held a lock time-out back: run again, or tell it now that no run follows.
    const bool heldBack = RetryOnLock && DIALECT::IsLockTimeout(ConnectionDialect, NativeError, run.Failure.State);
    if (heldBack && run.Retries() && attempt < MAX_RUNS) continue;
    if (heldBack) Deliver(ErrorText);
    if (clearsSuppress) SuppressNextReport = false;
    return false;
  }
  if (run.RowCountFailed) ReportError(run.RowCountFailure, run.Tag);
  if (run.Commit) CommitTransaction(run.Tag);
  if (!run.RowCountFailed) ClearError();
  if (clearsSuppress) SuppressNextReport = false;
  return true;
}

bool DATABASE::Execute(const QString &statement, const QString &tag, bool commit) {
  RUN run(RUN::EXECUTE, statement, tag, commit);
  return Run(run);
}

bool DATABASE::Execute(const QUERY_OSTRSTREAM &statement, const QString &tag, bool commit) {
  return Execute(statement.str(), tag, commit);
}

bool DATABASE::ExecuteDirect(const QString &statement, const QString &tag, bool commit) {
  RUN run(RUN::DIRECT, statement, tag, commit);
  return Run(run);
}

bool DATABASE::ExecuteDirect(const QUERY_OSTRSTREAM &statement, const QString &tag, bool commit) {
  return ExecuteDirect(statement.str(), tag, commit);
}

bool DATABASE::ExecuteRowCount(const QString &statement, int32_t &rowCount, const QString &tag, bool commit) {
  RUN run(RUN::ROW_COUNT, statement, tag, commit);
  run.RowCount = &rowCount;
  return Run(run);
}

bool DATABASE::ExecuteRowCount(const QUERY_OSTRSTREAM &statement, int32_t &rowCount, const QString &tag,
                               bool commit) {
  return ExecuteRowCount(statement.str(), rowCount, tag, commit);
}

bool DATABASE::ExecuteWithParameters(const QString &statement, const QString &tag,
                                     const std::vector<SQL_PARAMETER> &params, bool commit) {
  int32_t rowCount = 0;
  RUN run(RUN::PARAMETERS, statement, tag, commit);
  run.RowCount = &rowCount;
  run.Params = &params;
  return Run(run);
}

bool DATABASE::ExecuteWithParameters(const QUERY_OSTRSTREAM &statement, const QString &tag,
                                     const std::vector<SQL_PARAMETER> &params, bool commit) {
  return ExecuteWithParameters(statement.str(), tag, params, commit);
}

bool DATABASE::ExecuteWithParameters(const QUERY_OSTRSTREAM &statement, int32_t &rowCount, const QString &tag,
                                     const std::vector<SQL_PARAMETER> &params, bool commit) {
  RUN run(RUN::PARAMETERS, statement.str(), tag, commit);
  run.RowCount = &rowCount;
  run.Params = &params;
  return Run(run);
}

bool DATABASE::ExecuteWithTypedParameters(const QUERY_OSTRSTREAM &statement, int32_t &rowCount, const QString &tag,
                                          const std::vector<SQL_PARAMETER> &params, bool commit) {
  RUN run(RUN::PARAMETERS, statement.str(), tag, commit);
  run.RowCount = &rowCount;
  run.Params = &params;
  run.Typed = true;
  return Run(run);
}

// ---- value queries ----

// Reads the first column of the first row as one fixed-size ODBC C type; a NULL reads as no row.
template <typename T, typename C>
bool DATABASE::QueryScalar(const QString &statement, T &value, SQLSMALLINT cType, const QString &tag, bool commit) {
  value = T();
  bool found = false;
  RUN run(RUN::VALUE, statement, tag, commit);
  run.ReadValue = [&](SQLHSTMT h) {
    C v{};
    SQLLEN indicator = 0;
    const SQLRETURN rc = ODBC::Api().GetData(h, 1, cType, &v, sizeof v, &indicator);
    if (ODBC::Succeeded(rc) && indicator != SQL_NULL_DATA) {
      value = T(v);
      found = true;
    }
    return rc;
  };
  if (!Run(run)) {
    value = T();
    return false;
  }
  return found;
}

bool DATABASE::QueryLong(const QString &statement, int32_t &value, const QString &tag, bool commit) {
  return QueryScalar<int32_t, SQLINTEGER>(statement, value, SQL_C_SLONG, tag, commit);
}

bool DATABASE::QueryLong(const QUERY_OSTRSTREAM &statement, int32_t &value, const QString &tag, bool commit) {
  return QueryLong(statement.str(), value, tag, commit);
}

bool DATABASE::QueryDouble(const QString &statement, double &value, const QString &tag, bool commit) {
  return QueryScalar<double, SQLDOUBLE>(statement, value, SQL_C_DOUBLE, tag, commit);
}

bool DATABASE::QueryDouble(const QUERY_OSTRSTREAM &statement, double &value, const QString &tag, bool commit) {
  return QueryDouble(statement.str(), value, tag, commit);
}

bool DATABASE::QueryText(const QString &statement, QString &value, const QString &tag, bool commit) {
  value.clear();
  bool found = false;
  RUN run(RUN::VALUE, statement, tag, commit);
  run.ReadValue = [&](SQLHSTMT h) {
    QByteArray bytes;
    bool isNull = false;
    const SQLRETURN rc = ODBC::GetWholeData(h, 1, SQL_C_CHAR, bytes, isNull);
    if (ODBC::Succeeded(rc) && !isNull) {
      value = DecodeText(bytes);
      found = true;
    }
    return rc;
  };
  if (!Run(run)) {
    value.clear();
    return false;
  }
  return found;
}

bool DATABASE::QueryText(const QUERY_OSTRSTREAM &statement, QString &value, const QString &tag, bool commit) {
  return QueryText(statement.str(), value, tag, commit);
}
