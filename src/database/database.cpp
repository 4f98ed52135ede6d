/*
 * Opens and closes the connection, serialises its use, ends transactions and carries each failure
 * to the error callback. A failure enters ReportError, mostly through Checked, where it becomes
 * masked text; DeliverReport notes its fault, and Deliver either holds the text while this thread
 * owns the lock or passes it on to OnError. Link is the state the rest depends on: it is replaced
 * here only between Lock and Unlock, and it is null while the connection is closed.
 */
#include "database/database.h"

#include "database/query_ostrstream.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/wformat.h"

namespace {

const QString REFUSED_COMMENT = QStringLiteral("Query appears to contain a comment");

// Reads the number that follows "Native:" in the state text: "Native:-104" gives -104, a text
// without the marker gives -1, and the marker without digits gives 0.
int ParseNative(const QString &state) {
  const qsizetype at = state.indexOf(QStringLiteral("Native:"));
  if (at < 0) return -1;
  qsizetype i = at + 7;
  bool negative = false;
  if (i < state.size() && state.at(i) == QLatin1Char('-')) {
    negative = true;
    ++i;
  }
  long long value = 0;
  while (i < state.size() && state.at(i).isDigit() && value < 0x7FFFFFFF) {
    value = value * 10 + (state.at(i).unicode() - '0');
    ++i;
  }
  return int(negative ? -value : value);
}

}  // namespace

SQL_VALUE::SQL_VALUE(TIME64 time) {
  // Leaving early keeps the default Kind, NULL_VALUE.
  if (time.Seconds <= 0) return;
  Kind = TIME;
  Time = TimeToTimestamp(time);
}

DATABASE::DATABASE() = default;

DATABASE::~DATABASE() { Disconnect(); }

// Looks for two adjacent dashes outside a quoted literal: "select 1 --x" is a comment, while
// "select '--x'" is not. The second scan runs only when the first has found a pair somewhere.
bool DATABASE::ContainsSqlComment(QStringView statement) {
  // Most statements hold no two dashes in a row at all: no scan needed.
  bool twoDashes = false;
  for (qsizetype i = statement.indexOf(u'-'); i >= 0 && !twoDashes; i = statement.indexOf(u'-', i + 1))
    twoDashes = i + 1 < statement.size() && statement.at(i + 1) == u'-';
  if (!twoDashes) return false;
  bool inLiteral = false;
  int dashes = 0;
  for (qsizetype i = 0; i < statement.size(); ++i) {
    const QChar c = statement.at(i);
    if (c == QLatin1Char('\'')) {
      // Inside a literal a doubled quote stands for one quote character, so both are skipped and
      // the literal goes on: in 'it''s --' the dashes still count as text.
      if (!inLiteral) inLiteral = true;
      else if (i + 1 < statement.size() && statement.at(i + 1) == QLatin1Char('\'')) ++i;
      else inLiteral = false;
    }
    if (inLiteral) continue;
    if (c == QLatin1Char('-')) {
      if (++dashes == 2) return true;
    } else {
      dashes = 0;
    }
  }
  return false;
}

QString DATABASE::DecodeText(QByteArrayView bytes) const {
  QString text;
  DecodeTextInto(bytes, text);
  return text;
}

void DATABASE::DecodeTextInto(QByteArrayView bytes, QString &text) const {
  if (!Utf8) {
    text = CP1252::Decode(bytes);
    return;
  }
  // QString::fromUtf8 would skip a leading byte-order mark, losing a character that was stored.
  DB_BACKEND::DecodeUtf8Into(bytes, text);
}

QString DATABASE::Masked(const QString &text) const {
  if (Secret.isEmpty()) return text;
  QString out = text;
  // The quoted form goes first, since a literal may be spelled differently from the plain secret
  // and the second replacement would then miss it.
  out.replace(SqlLiteral(Secret), QStringLiteral("'***'"));
  out.replace(Secret, QStringLiteral("***"));
  return out;
}

void DATABASE::ClearError() {
  ErrorText.clear();
  NativeError = 0;
  LastFault = DB_FAULT::NONE;
}

// ---- lock and report delivery ----

void DATABASE::Lock() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> l(LockMutex);
  if (LockDepth > 0 && LockOwner == me) {
    ++LockDepth;
    return;
  }
  // Counted under LockMutex, so Unlock sees every thread already waiting and can skip the wake-up
  // when there is none.
  ++LockWaiters;
  LockFree.wait(l, [this] { return LockDepth == 0; });
  --LockWaiters;
  LockOwner = me;
  LockDepth = 1;
}

void DATABASE::Unlock() {
  std::vector<std::pair<QString, bool>> reports;
  bool waiters = false;
  {
    std::lock_guard<std::mutex> l(LockMutex);
    // A call from a thread that does not own the lock changes nothing, and only the outermost
    // Unlock of nested ones goes on to free it.
    if (LockDepth == 0 || LockOwner != std::this_thread::get_id()) return;
    if (--LockDepth > 0) return;
    LockOwner = std::thread::id();
    // The reports are taken out under the mutex and delivered from the local list after it, in the
    // order they arose; the callback can then use Lock itself without blocking on LockMutex.
    reports.swap(HeldReports);
    waiters = LockWaiters > 0;
  }
  if (waiters) LockFree.notify_all();
  // The callback may show a modal box: it runs only now that other threads can use the connection.
  for (const auto &[text, logOnly] : reports) DeliverNow(text, logOnly);
}

void DATABASE::Deliver(const QString &errorText, bool logOnly) {
  {
    std::lock_guard<std::mutex> l(LockMutex);
    // Only the reporting thread's own hold delays a report; a lock held by another thread does
    // not.
    if (LockDepth > 0 && LockOwner == std::this_thread::get_id()) {
      HeldReports.emplace_back(errorText, logOnly);
      return;
    }
  }
  DeliverNow(errorText, logOnly);
}

void DATABASE::DeliverNow(const QString &errorText, bool logOnly) {
  DeliveringForLogOnly = logOnly;
  OnError(errorText);
  DeliveringForLogOnly = false;
}

void DATABASE::OnError(const QString &errorText) {
  if (ErrorCallback) ErrorCallback(errorText);
}

// Sets NativeError and ErrorText for every failure. A lock time-out under the retry flag stops
// there: it is neither delivered nor noted as a fault, so the caller has to read those two fields.
void DATABASE::ReportError(const DB_FAILURE &failure, const QString &tag) {
  QString message = failure.Message;
  QString state = failure.State;
  if (message.endsWith(QLatin1Char('\n'))) message.chop(1);
  if (state.endsWith(QLatin1Char('\n'))) state.chop(1);
  NativeError = ParseNative(state);
  ErrorText = Masked(WFormat("(%s) SQL Error %d, %s\n%s", tag, failure.ReturnCode, message, state));
  // With the retry flag a lock time-out is told once, after the last attempt.
  if (RetryOnLock && DIALECT::IsLockTimeout(ConnectionDialect, NativeError, state)) return;
  DeliverReport(failure.Fault);
}

void DATABASE::NoteFault(DB_FAULT fault, const QString &report) {
  LastFault = fault;
  // LastFault has already been overwritten, even with NONE, but the first fault and its report
  // stay as they are until ClearFaults.
  if (fault == DB_FAULT::NONE || FirstFault != DB_FAULT::NONE) return;
  FirstFault = fault;
  FirstFaultReport = report;
}

void DATABASE::DeliverReport(DB_FAULT fault) {
  NoteFault(fault, ErrorText);
  // An ordinary failure (NONE) still reaches the user while FaultsToldByCaller is set; only faults
  // of the whole database are left to the caller.
  const bool logOnly = fault == DB_FAULT::TRANSACTION_LOST || (FaultsToldByCaller && fault != DB_FAULT::NONE);
  Deliver(ErrorText, logOnly);
}

void DATABASE::ClearFaults() {
  FirstFault = DB_FAULT::NONE;
  FirstFaultReport.clear();
}

bool DATABASE::IsTransactionLost() const { return Link && Link->IsTransactionLost(); }

bool DATABASE::InTransaction() const { return Link && Link->InTransaction(); }

// WasTold is read before the flag changes, so nested scopes put back the outer one's setting. With
// toldByCaller false the flag is left as found, not switched off.
DB_FAULT_SCOPE::DB_FAULT_SCOPE(DATABASE &db, bool toldByCaller) : Db(db), WasTold(db.GetFaultsToldByCaller()) {
  Db.ClearFaults();
  if (toldByCaller) Db.SetFaultsToldByCaller(true);
}

DB_FAULT_SCOPE::~DB_FAULT_SCOPE() { Db.SetFaultsToldByCaller(WasTold); }

bool DATABASE::Checked(bool ok, const DB_FAILURE &failure, const QString &tag) {
  if (ok) {
    ClearError();
    return true;
  }
  ReportError(failure, tag);
  return false;
}

DB_FAILURE DATABASE::NotOpen() {
  return DB_FAILURE::Of(QStringLiteral("Invalid handle: the connection is not open"), -2);
}

std::unique_ptr<DB_CURSOR> DATABASE::NewCursor() { return Link ? Link->NewCursor() : nullptr; }

// Returns true when the statement was refused, so the caller must not run it. The failure has no
// state text, which leaves NativeError at -1.
bool DATABASE::RefuseComment(const QString &statement, const QString &tag) {
  if (!ContainsSqlComment(statement)) return false;
  DB_FAILURE f;
  f.ReturnCode = -1;
  f.Message = REFUSED_COMMENT;
  ReportError(f, tag);
  return true;
}

// ---- connection ----

bool DATABASE::OpenConnection(const QString &connectString) {
  // The member's initial value of 15 seconds is raised to 120 for logging in; other values are
  // used as set.
  if (LoginTimeout == 15) LoginTimeout = 120;
  ConnectString = connectString;
  Disconnect();
  DB_FAILURE failure;
  // Opened into a local without holding the lock; on failure the connection simply stays closed,
  // as the old link is already gone.
  std::unique_ptr<DB_CONNECTION> link = DB_BACKEND::Open(connectString, LoginTimeout, failure);
  if (!link) {
    ReportError(failure, QStringLiteral("DATABASE-1"));
    return false;
  }
  // A timeout set while the connection was closed takes effect here, before other code can reach
  // the new link.
  link->SetQueryTimeout(QueryTimeout);
  ConnectionDialect = link->Dialect();
  Lock();
  Link = std::move(link);
  Unlock();
  ClearError();
  return true;
}

void DATABASE::SetQueryTimeout(int seconds) {
  QueryTimeout = seconds;
  if (Link) Link->SetQueryTimeout(seconds);
}

bool DATABASE::GetServerName(QString &name) {
  name.clear();
  if (!Link) return false;
  Lock();
  const bool ok = Link->ServerName(name);
  Unlock();
  return ok && !name.isEmpty();
}

QString DATABASE::JournalMode() const { return Link ? Link->JournalMode() : QString(); }

void DATABASE::Disconnect() {
  if (!Link) return;
  // Waits until no other thread holds the lock, so a link is not destroyed under a record set that
  // was opened with it.
  Lock();
  Link.reset();
  Unlock();
}

bool DATABASE::CopyConnection(const DATABASE &other) {
  // The settings come over before anything is opened, so a failure to open is already reported
  // through the copied callback. They are kept even when the other connection is closed and the
  // result is false.
  SuppressNextReport = other.SuppressNextReport;
  ErrorText = other.ErrorText;
  ErrorCallback = other.ErrorCallback;
  NativeError = other.NativeError;
  Utf8 = other.Utf8;
  if (!other.IsOpen()) {
    Disconnect();
    return false;
  }
  Disconnect();
  if (!OpenConnection(other.ConnectString)) return false;
  SetQueryTimeout(other.QueryTimeout);
  // The lock time-out is set by a statement, so it needs the open connection; -1 without the retry
  // flag means none was ever chosen, and nothing is run.
  if (other.LockTimeout >= 0 || other.RetryOnLock) return SetLockTimeout(other.LockTimeout, other.RetryOnLock);
  return true;
}

bool DATABASE::SetLockTimeout(long lockTimeout, bool retryOnLock) {
  LockTimeout = lockTimeout;
  RetryOnLock = retryOnLock;
  return Execute(DIALECT::LockTimeoutStatement(ConnectionDialect, lockTimeout), QStringLiteral("DATABASE-3A"));
}

// ---- transactions ----

bool DATABASE::BeginTransaction(const QString &tag) {
  DB_FAILURE failure;
  if (!Link) return Checked(false, NotOpen(), tag);
  // Checked takes the failure by reference, so it sees what SetAutocommit wrote there, although
  // both are arguments of the same call.
  return Checked(Link->SetAutocommit(false, failure), failure, tag);
}

bool DATABASE::CommitTransaction(const QString &tag) {
  if (!Link) return Checked(false, NotOpen(), tag);
  DB_FAILURE failure;
  const bool ok = Checked(Link->EndTransaction(true, failure), failure, tag);
  DB_FAILURE autocommit;
  // Autocommit goes back on even after a failed commit. Success here empties ErrorText and
  // LastFault again, so the commit's own outcome is kept in ok, and a fault it reported remains in
  // FirstFault.
  Checked(Link->SetAutocommit(true, autocommit), autocommit, tag + QStringLiteral("-A"));
  return ok;
}

bool DATABASE::RollbackTransaction(const QString &tag) {
  if (!Link) return Checked(false, NotOpen(), tag);
  DB_FAILURE failure;
  // Same order as a commit: the result is that of the rollback, whatever the autocommit step
  // gives.
  const bool ok = Checked(Link->EndTransaction(false, failure), failure, tag);
  DB_FAILURE autocommit;
  Checked(Link->SetAutocommit(true, autocommit), autocommit, tag + QStringLiteral("-A"));
  return ok;
}
