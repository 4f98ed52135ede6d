// The statement forms of DATABASE: execution with the comment refusal and the retry on lock
// time-outs, bound parameters, row counts and value queries; the back end runs each statement.
#include "database/database.h"
#include "database/query_ostrstream.h"

namespace {

constexpr int MAX_RUNS = 10;

}  // namespace

struct DATABASE::RUN {
  enum FORM { EXECUTE, DIRECT, ROW_COUNT, PARAMETERS, VALUE };
  RUN(FORM form, const QString &statement, const QString &tag, bool commit)
      : Form(form), Tag(tag), Commit(commit), Answer(statement) {}
  FORM Form = EXECUTE;
  QString Tag;
  bool Commit = false;
  int32_t *RowCount = nullptr;
  // What the back end is asked and answers.
  DB_RUN Answer;
  bool Retries() const { return Form == EXECUTE || Form == ROW_COUNT || Form == VALUE; }
};

bool DATABASE::RunOnce(RUN &run) {
  DB_RUN &a = run.Answer;
  a.Found = false;
  a.RowCount = 0;
  a.RowCountFailed = false;
  a.Text.clear();
  Lock();
  const bool ok = Link ? Link->Run(run.Answer) : (run.Answer.Failure = NotOpen(), false);
  Unlock();
  return ok;
}

bool DATABASE::Run(RUN &run) {
  const QString &statement = run.Answer.Statement;
  LastStatement = Masked(statement);
  struct FORGET_SECRET {
    QString &Secret;
    ~FORGET_SECRET() { Secret.clear(); }
  } forget{Secret};
  const bool clearsSuppress = run.Form == RUN::EXECUTE || run.Form == RUN::ROW_COUNT || run.Form == RUN::VALUE;
  if (run.RowCount) *run.RowCount = 0;
  run.Answer.WantRowCount = run.RowCount != nullptr;
  if (run.Form == RUN::EXECUTE && !IsOpen()) {
    // A statement that cannot run is reported under the caller's tag like any other failure,
    // so that a write on a dropped connection is never lost without a word.
    const bool suppress = SuppressNextReport;
    SuppressNextReport = false;
    if (!suppress) ReportError(NotOpen(), run.Tag);
    return false;
  }
  if (RefuseComment(statement, run.Tag)) {
    if (clearsSuppress) SuppressNextReport = false;
    return false;
  }
  for (int attempt = 1;; ++attempt) {
    if (RunOnce(run)) break;
    if (run.Form == RUN::EXECUTE && SuppressNextReport) {
      // Not told, but a fault of the whole database still ends the unit of work.
      NoteFault(run.Answer.Failure.Fault, run.Answer.Failure.Message);
      SuppressNextReport = false;
      return false;
    }
    ReportError(run.Answer.Failure, run.Tag);
    // ReportError held a lock time-out back: run again, or tell it now that no run follows.
    const bool heldBack =
        RetryOnLock && DIALECT::IsLockTimeout(ConnectionDialect, NativeError, run.Answer.Failure.State);
    if (heldBack && run.Retries() && attempt < MAX_RUNS) continue;
    if (heldBack) DeliverReport(run.Answer.Failure.Fault);
    if (clearsSuppress) SuppressNextReport = false;
    return false;
  }
  if (run.RowCount) *run.RowCount = int32_t(run.Answer.RowCount);
  if (run.Answer.RowCountFailed) ReportError(run.Answer.RowCountFailure, run.Tag);
  // A statement run in autocommit mode is kept already: only an open transaction is committed.
  if (run.Commit && (InTransaction() || IsTransactionLost())) CommitTransaction(run.Tag);
  if (!run.Answer.RowCountFailed) ClearError();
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
  run.Answer.Params = &params;
  return Run(run);
}

bool DATABASE::ExecuteWithParameters(const QUERY_OSTRSTREAM &statement, const QString &tag,
                                     const std::vector<SQL_PARAMETER> &params, bool commit) {
  return ExecuteWithParameters(statement.str(), tag, params, commit);
}

bool DATABASE::ExecuteWithParameters(const QUERY_OSTRSTREAM &statement, int32_t &rowCount, const QString &tag,
                                     const std::vector<SQL_PARAMETER> &params, bool commit) {
  const QString text = statement.str();
  RUN run(RUN::PARAMETERS, text, tag, commit);
  run.RowCount = &rowCount;
  run.Answer.Params = &params;
  return Run(run);
}

bool DATABASE::ExecuteWithTypedParameters(const QUERY_OSTRSTREAM &statement, int32_t &rowCount, const QString &tag,
                                          const std::vector<SQL_PARAMETER> &params, bool commit) {
  const QString text = statement.str();
  RUN run(RUN::PARAMETERS, text, tag, commit);
  run.RowCount = &rowCount;
  run.Answer.Params = &params;
  run.Answer.Typed = true;
  return Run(run);
}

// ---- value queries ----

// Column 1 of the first row as the kind asked; false (nothing found) when the statement failed,
// gave no row or a NULL.
bool DATABASE::QueryValue(const QString &statement, int kind, const QString &tag, bool commit, DB_RUN &answer) {
  RUN run(RUN::VALUE, statement, tag, commit);
  run.Answer.Value = DB_RUN::VALUE(kind);
  const bool ok = Run(run);
  answer.Found = ok && run.Answer.Found;
  answer.Long = run.Answer.Long;
  answer.Double = run.Answer.Double;
  answer.Text = std::move(run.Answer.Text);
  return answer.Found;
}

bool DATABASE::QueryLong(const QString &statement, int32_t &value, const QString &tag, bool commit) {
  DB_RUN answer(statement);
  value = QueryValue(statement, DB_RUN::LONG, tag, commit, answer) ? int32_t(answer.Long) : 0;
  return answer.Found;
}

bool DATABASE::QueryLong(const QUERY_OSTRSTREAM &statement, int32_t &value, const QString &tag, bool commit) {
  return QueryLong(statement.str(), value, tag, commit);
}

bool DATABASE::QueryDouble(const QString &statement, double &value, const QString &tag, bool commit) {
  DB_RUN answer(statement);
  value = QueryValue(statement, DB_RUN::DOUBLE, tag, commit, answer) ? answer.Double : 0.0;
  return answer.Found;
}

bool DATABASE::QueryDouble(const QUERY_OSTRSTREAM &statement, double &value, const QString &tag, bool commit) {
  return QueryDouble(statement.str(), value, tag, commit);
}

bool DATABASE::QueryText(const QString &statement, QString &value, const QString &tag, bool commit) {
  DB_RUN answer(statement);
  if (QueryValue(statement, DB_RUN::TEXT, tag, commit, answer)) {
    value = DecodeText(answer.Text);
  } else {
    value.clear();
  }
  return answer.Found;
}

bool DATABASE::QueryText(const QUERY_OSTRSTREAM &statement, QString &value, const QString &tag, bool commit) {
  return QueryText(statement.str(), value, tag, commit);
}
