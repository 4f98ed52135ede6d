#include "database/database.h"

#include <QStringDecoder>

#include "database/query_ostrstream.h"
#include "foundation/cp1252.h"
#include "foundation/wformat.h"

namespace {

const QString REFUSED_COMMENT = QStringLiteral("Query appears to contain a comment");

QString FromDriver(const SQLCHAR *text, qsizetype length) {
  return QString::fromUtf8(reinterpret_cast<const char *>(text), length);
}

// The bracketed components at the start of a driver message ("[unixODBC][Driver Manager]").
qsizetype OriginLength(const QString &message) {
  qsizetype i = 0;
  while (i < message.size() && message.at(i) == QLatin1Char('[')) {
    const qsizetype close = message.indexOf(QLatin1Char(']'), i);
    if (close < 0) break;
    i = close + 1;
  }
  return i;
}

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

DB_FAILURE DB_FAILURE::FromDiagnostics(SQLRETURN rc, SQLHDBC connection, SQLHSTMT statement) {
  DB_FAILURE f;
  f.ReturnCode = rc;
  const SQLSMALLINT type = statement != SQL_NULL_HSTMT ? SQL_HANDLE_STMT : SQL_HANDLE_DBC;
  const SQLHANDLE handle = statement != SQL_NULL_HSTMT ? SQLHANDLE(statement) : SQLHANDLE(connection);
  for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE && record <= 50; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024];
    SQLSMALLINT length = 0;
    const SQLRETURN d = ODBC::Api().GetDiagRec(type, handle, record, state, &native, text, sizeof text, &length);
    if (!ODBC::Succeeded(d)) break;
    const qsizetype got = qMin<qsizetype>(length, qsizetype(sizeof text) - 1);
    const QString message = FromDriver(text, got < 0 ? 0 : got);
    const qsizetype origin = OriginLength(message);
    f.Message += message.mid(origin) + QLatin1Char('\n');
    f.State += WFormat("State:%s,Native:%ld,Origin:%s\n", FromDriver(state, 5), native, message.left(origin));
  }
  if (f.Message.isEmpty()) {
    f.Message = rc == SQL_INVALID_HANDLE ? QStringLiteral("Invalid handle: the connection is not open")
                : rc == SQL_NO_DATA          ? QStringLiteral("The value of this column was read already")
                                             : QStringLiteral("The driver gave no message");
  }
  return f;
}


DATABASE::DATABASE() = default;

DATABASE::~DATABASE() { Disconnect(); }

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
  // Decoding into the caller's string also spares an allocation per value when it has room.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  text.resize(decoder.requiredSpace(bytes.size()));
  const QChar *end = decoder.appendToBuffer(text.data(), bytes);
  text.truncate(end - text.constData());
}

QString DATABASE::Masked(const QString &text) const {
  if (Secret.isEmpty()) return text;
  QString out = text;
  out.replace(SqlLiteral(Secret), QStringLiteral("'***'"));
  out.replace(Secret, QStringLiteral("***"));
  return out;
}

void DATABASE::ClearError() {
  ErrorText.clear();
  NativeError = 0;
}

// ---- lock and report delivery ----

void DATABASE::Lock() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> l(LockMutex);
  if (LockDepth > 0 && LockOwner == me) {
    ++LockDepth;
    return;
  }
  LockFree.wait(l, [this] { return LockDepth == 0; });
  LockOwner = me;
  LockDepth = 1;
}

void DATABASE::Unlock() {
  std::vector<QString> reports;
  {
    std::lock_guard<std::mutex> l(LockMutex);
    if (LockDepth == 0 || LockOwner != std::this_thread::get_id()) return;
    if (--LockDepth > 0) return;
    LockOwner = std::thread::id();
    reports.swap(HeldReports);
  }
  LockFree.notify_all();
  // The callback may show a modal box: it runs only now that other threads can use the connection.
  for (const QString &r : reports) OnError(r);
}

void DATABASE::Deliver(const QString &errorText) {
  {
    std::lock_guard<std::mutex> l(LockMutex);
    if (LockDepth > 0 && LockOwner == std::this_thread::get_id()) {
      HeldReports.push_back(errorText);
      return;
    }
  }
  OnError(errorText);
}

void DATABASE::OnError(const QString &errorText) {
  if (ErrorCallback) ErrorCallback(errorText);
}

void DATABASE::ReportError(const DB_FAILURE &failure, const QString &tag) {
  QString message = failure.Message;
  QString state = failure.State;
  if (message.endsWith(QLatin1Char('\n'))) message.chop(1);
  if (state.endsWith(QLatin1Char('\n'))) state.chop(1);
  NativeError = ParseNative(state);
  ErrorText = Masked(WFormat("(%s) SQL Error %d, %s\n%s", tag, failure.ReturnCode, message, state));
  // With the retry flag a lock time-out is told once, after the last attempt.
  if (RetryOnLock && DIALECT::IsLockTimeout(ConnectionDialect, NativeError, state)) return;
  Deliver(ErrorText);
}

bool DATABASE::CheckReturnCode(SQLRETURN rc, const QString &tag, SQLHSTMT statement) {
  if (ODBC::Succeeded(rc)) {
    ClearError();
    return true;
  }
  ReportError(DB_FAILURE::FromDiagnostics(rc, Connection, statement), tag);
  return false;
}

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
  if (LoginTimeout == 15) LoginTimeout = 120;
  ConnectString = connectString;
  Disconnect();
  const SQLHENV env = ODBC::Environment();
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLRETURN rc = ODBC::Api().AllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!ODBC::Succeeded(rc)) {
    DB_FAILURE f;
    f.ReturnCode = rc;
    f.Message = QStringLiteral("The ODBC driver manager refused a connection handle");
    ReportError(f, QStringLiteral("DATABASE-1"));
    return false;
  }
  ODBC::Api().SetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLLEN(LoginTimeout)), 0);
  QByteArray text = connectString.toUtf8();
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  rc = ODBC::Api().DriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(text.data()), SQLSMALLINT(text.size()),
                                 out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  if (!ODBC::Succeeded(rc)) {
    const DB_FAILURE f = DB_FAILURE::FromDiagnostics(rc, dbc, SQL_NULL_HSTMT);
    ODBC::Api().FreeHandle(SQL_HANDLE_DBC, dbc);
    ReportError(f, QStringLiteral("DATABASE-1"));
    return false;
  }
  Connection = dbc;
  SQLCHAR name[128] = {};
  SQLSMALLINT nameLength = 0;
  if (ODBC::Succeeded(ODBC::Api().GetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &nameLength)))
    ConnectionDialect = DIALECT::FromDbmsName(FromDriver(name, qMin<qsizetype>(nameLength, sizeof name - 1)));
  ClearError();
  return true;
}

bool DATABASE::GetServerName(QString &name) {
  name.clear();
  if (Connection == SQL_NULL_HDBC) return false;
  SQLCHAR text[512] = {};
  SQLSMALLINT length = 0;
  Lock();
  const SQLRETURN rc = ODBC::Api().GetInfo(Connection, SQL_SERVER_NAME, text, sizeof text, &length);
  Unlock();
  if (!ODBC::Succeeded(rc)) return false;
  name = FromDriver(text, qBound(qsizetype(0), qsizetype(length), qsizetype(sizeof text) - 1));
  return !name.isEmpty();
}

void DATABASE::Disconnect() {
  if (Connection == SQL_NULL_HDBC) return;
  Lock();
  DropSpareStatement();
  ODBC::Api().Disconnect(Connection);
  ODBC::Api().FreeHandle(SQL_HANDLE_DBC, Connection);
  Connection = SQL_NULL_HDBC;
  Unlock();
}

bool DATABASE::CopyConnection(const DATABASE &other) {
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
  QueryTimeout = other.QueryTimeout;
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
  const SQLRETURN rc =
      ODBC::Api().SetConnectAttr(Connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  return CheckReturnCode(rc, tag);
}

bool DATABASE::CommitTransaction(const QString &tag) {
  const bool ok = CheckReturnCode(ODBC::Api().EndTran(SQL_HANDLE_DBC, Connection, SQL_COMMIT), tag);
  const SQLRETURN rc =
      ODBC::Api().SetConnectAttr(Connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  CheckReturnCode(rc, tag + QStringLiteral("-A"));
  return ok;
}

bool DATABASE::RollbackTransaction(const QString &tag) {
  const bool ok = CheckReturnCode(ODBC::Api().EndTran(SQL_HANDLE_DBC, Connection, SQL_ROLLBACK), tag);
  const SQLRETURN rc =
      ODBC::Api().SetConnectAttr(Connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  CheckReturnCode(rc, tag + QStringLiteral("-A"));
  return ok;
}
