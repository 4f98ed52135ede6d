#pragma once
// DATABASE: one connection with a reentrant lock, statement forms that refuse SQL comments, value
// queries, transactions in the manner of ODBC's autocommit switch, and one tagged error report per
// failure, "(%s) SQL Error %d, %s\n%s", handed to an error callback the application installs.
// Opening picks the back end from the connect string (db_backend.h): an SQLite file through
// SQLite's own interface, any other data source through ODBC; callers never learn which. Each
// thread uses its own connection (from the pool); the lock only serialises a connection's
// statements against its open record sets. A report is delivered after the connection's lock is
// released by the reporting thread, never while held.
#include "database/db_backend.h"
#include "database/sql_dialect.h"
#include "foundation/win_types.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QUERY_OSTRSTREAM;
class RECORDSET;
class PREPARED_STATEMENT;

// Receives every error report of a connection (the formatted text). Runs on the failing thread.
using DATABASE_ERROR_CALLBACK = void (*)(const QString &errorText);

// One bound input parameter: 'b' binary (long binary), 'v' text (varchar), any other letter long
// text. Text parameters are UTF-8 bytes. The bytes must live until the statement has run.
struct SQL_PARAMETER {
  char Type = 'b';
  QByteArrayView Bytes;
  SQL_PARAMETER(QByteArrayView bytes) : Bytes(bytes) {}
  SQL_PARAMETER(const QByteArray &bytes) : Bytes(bytes) {}
  SQL_PARAMETER(char type, QByteArrayView bytes) : Type(type), Bytes(bytes) {}
};

// A value for one "?" of a prepared statement: an integer, a double, a text (sent as UTF-8), a
// time (a time value of 0 or less is NULL, as the SQL builder writes it), bytes, or NULL. A text
// is kept as given (a shared copy, no conversion) and converted to UTF-8 where it is bound.
struct SQL_VALUE {
  enum KIND { NULL_VALUE, INTEGER, DOUBLE, TEXT, TIME, BINARY };
  KIND Kind = NULL_VALUE;
  int64_t Integer = 0;
  double Double = 0;
  QString Text;
  QByteArray Bytes;
  DATE_RECORD Time;
  SQL_VALUE() = default;
  SQL_VALUE(std::nullptr_t) {}
  SQL_VALUE(int value) : Kind(INTEGER), Integer(value) {}
  SQL_VALUE(long value) : Kind(INTEGER), Integer(value) {}
  SQL_VALUE(long long value) : Kind(INTEGER), Integer(value) {}
  SQL_VALUE(double value) : Kind(DOUBLE), Double(value) {}
  SQL_VALUE(const QString &text) : Kind(TEXT), Text(text) {}
  SQL_VALUE(const char16_t *text) : SQL_VALUE(QString::fromUtf16(text)) {}
  SQL_VALUE(TIME64 time);
  SQL_VALUE(const DATE_RECORD &time) : Kind(time.IsEmpty() ? NULL_VALUE : TIME), Time(time) {}
  // A text as the SQL builder writes one: NULL when empty.
  static SQL_VALUE TextOrNull(const QString &text) { return text.isEmpty() ? SQL_VALUE() : SQL_VALUE(text); }
  static SQL_VALUE Binary(const QByteArray &bytes) {
    SQL_VALUE v;
    v.Kind = BINARY;
    v.Bytes = bytes;
    return v;
  }
};

class DATABASE {
 public:
  DATABASE();
  virtual ~DATABASE();
  DATABASE(const DATABASE &) = delete;
  DATABASE &operator=(const DATABASE &) = delete;

  // Settings.
  void SetErrorCallback(DATABASE_ERROR_CALLBACK callback) { ErrorCallback = callback; }
  DATABASE_ERROR_CALLBACK GetErrorCallback() const { return ErrorCallback; }
  void SetUtf8(bool utf8) { Utf8 = utf8; }
  bool IsUtf8() const { return Utf8; }
  bool SetLockTimeout(long lockTimeout, bool retryOnLock);
  long GetLockTimeout() const { return LockTimeout; }
  bool GetRetryOnLock() const { return RetryOnLock; }
  void SetLoginTimeout(int seconds) { LoginTimeout = seconds; }
  int GetLoginTimeout() const { return LoginTimeout; }
  // Statements running longer are stopped and reported (0: never).
  void SetQueryTimeout(int seconds);
  int GetQueryTimeout() const { return QueryTimeout; }
  // The next failure of Execute(text) is not reported (the script runner's tolerant statements).
  void SetSuppressNextReport(bool suppress) { SuppressNextReport = suppress; }
  // The next statement holds this secret (a password): its text is kept and reported with the
  // secret replaced by ***.
  void SetSecretForNextStatement(const QString &secret) { Secret = secret; }

  // Connection.
  virtual bool OpenConnection(const QString &connectString);
  virtual void Disconnect();
  virtual bool CopyConnection(const DATABASE &other);
  bool IsOpen() const { return Link != nullptr; }
  const QString &GetConnect() const { return ConnectString; }
  SQL_DIALECT Dialect() const { return ConnectionDialect; }
  // What the connection reaches: the server's name, or the SQLite database file; false when the
  // connection is closed or the back end gives none.
  bool GetServerName(QString &name);
  // The SQLite file's journal mode as the open found it ("wal" normally; empty when closed, for a
  // server, or when it could not be read).
  QString JournalMode() const;

  // Statements. Each returns false on failure (already reported under the tag); commit asks for
  // CommitTransaction(tag) after a success.
  bool Execute(const QString &statement, const QString &tag, bool commit = false);
  bool Execute(const QUERY_OSTRSTREAM &statement, const QString &tag, bool commit = false);
  bool ExecuteDirect(const QString &statement, const QString &tag, bool commit = false);
  bool ExecuteDirect(const QUERY_OSTRSTREAM &statement, const QString &tag, bool commit = false);
  bool ExecuteRowCount(const QString &statement, int32_t &rowCount, const QString &tag, bool commit = false);
  bool ExecuteRowCount(const QUERY_OSTRSTREAM &statement, int32_t &rowCount, const QString &tag,
                       bool commit = false);
  // Parameters are bound as binary ('b') whatever their letter.
  bool ExecuteWithParameters(const QString &statement, const QString &tag, const std::vector<SQL_PARAMETER> &params,
                             bool commit = false);
  bool ExecuteWithParameters(const QUERY_OSTRSTREAM &statement, const QString &tag,
                             const std::vector<SQL_PARAMETER> &params, bool commit = false);
  bool ExecuteWithParameters(const QUERY_OSTRSTREAM &statement, int32_t &rowCount, const QString &tag,
                             const std::vector<SQL_PARAMETER> &params, bool commit = false);
  bool ExecuteWithTypedParameters(const QUERY_OSTRSTREAM &statement, int32_t &rowCount, const QString &tag,
                                  const std::vector<SQL_PARAMETER> &params, bool commit = false);

  // Column 1 of the first row; false (value reset) when the statement failed, gave no row or NULL.
  bool QueryLong(const QString &statement, int32_t &value, const QString &tag, bool commit = false);
  bool QueryLong(const QUERY_OSTRSTREAM &statement, int32_t &value, const QString &tag, bool commit = false);
  bool QueryDouble(const QString &statement, double &value, const QString &tag, bool commit = false);
  bool QueryDouble(const QUERY_OSTRSTREAM &statement, double &value, const QString &tag, bool commit = false);
  // The whole text, decoded from UTF-8 (or code page 1252 when the UTF-8 flag is off).
  bool QueryText(const QString &statement, QString &value, const QString &tag, bool commit = false);
  bool QueryText(const QUERY_OSTRSTREAM &statement, QString &value, const QString &tag, bool commit = false);

  // Transactions (autocommit off / end and autocommit on). The autocommit step of commit and
  // rollback reports under tag + "-A"; their result is that of the end of the transaction.
  bool BeginTransaction(const QString &tag);
  bool CommitTransaction(const QString &tag);
  bool RollbackTransaction(const QString &tag);

  // Formats and delivers one report (held back while this thread holds the lock).
  virtual void ReportError(const DB_FAILURE &failure, const QString &tag);
  // Hands a report to the error callback; an application database may show or log it as well.
  virtual void OnError(const QString &errorText);

  const QString &GetErrorText() const { return ErrorText; }
  int GetNativeError() const { return NativeError; }

  // Faults of the database as a whole (db_backend.h). The first one reported since ClearFaults,
  // with its report, stays until cleared: a unit of work clears them when it begins and ends at
  // the first (DB_FAULT_SCOPE), whatever its statements did after.
  DB_FAULT GetFirstFault() const { return FirstFault; }
  // The fault of the last failure (NONE once a statement has succeeded since).
  DB_FAULT GetLastFault() const { return LastFault; }
  const QString &GetFirstFaultReport() const { return FirstFaultReport; }
  void ClearFaults();
  // Whether the database rolled back a transaction the program still counts on: every statement
  // but the transaction's end is refused until then.
  bool IsTransactionLost() const;
  // Whether a transaction is open on the connection.
  bool InTransaction() const;
  // While set, a report of a fault of the database as a whole is for the log only: the unit of
  // work that set it tells the user itself, once. A report that only follows from an earlier
  // fault (TRANSACTION_LOST) is always for the log only. Asked by the error display while it
  // handles a report (IsReportForLogOnly, on the reporting thread).
  void SetFaultsToldByCaller(bool told) { FaultsToldByCaller = told; }
  bool GetFaultsToldByCaller() const { return FaultsToldByCaller; }
  bool IsReportForLogOnly() const { return DeliveringForLogOnly; }
  // Decodes text read from this connection (UTF-8, or code page 1252 with the flag off). Every
  // stored character comes back, a leading U+FEFF too.
  QString DecodeText(QByteArrayView bytes) const;
  // The same into `text`, reusing its buffer.
  void DecodeTextInto(QByteArrayView bytes, QString &text) const;

  // The connection's reentrant lock (record sets opened with the lock flag hold it).
  void Lock();
  void Unlock();

  // The text of the last statement handed to any execution or query (shown beside a report).
  QString LastStatement;

  static bool ContainsSqlComment(QStringView statement);

 private:
  friend class RECORDSET;
  friend class PREPARED_STATEMENT;
  struct RUN;
  bool Run(RUN &run);
  bool RunOnce(RUN &run);
  bool QueryValue(const QString &statement, int kind, const QString &tag, bool commit, DB_RUN &answer);
  bool RefuseComment(const QString &statement, const QString &tag);
  // A statement of the back end (null when closed), for the record sets and prepared statements.
  std::unique_ptr<DB_CURSOR> NewCursor();
  // Reports the failure under the tag unless `ok`; returns `ok` (the error text emptied on success).
  bool Checked(bool ok, const DB_FAILURE &failure, const QString &tag);
  static DB_FAILURE NotOpen();
  // Keeps the fault as the first one since ClearFaults unless one is kept already.
  void NoteFault(DB_FAULT fault, const QString &report);
  // Delivers ErrorText, the report of a failure with this fault (noted as the first fault).
  void DeliverReport(DB_FAULT fault);
  void Deliver(const QString &errorText, bool logOnly);
  // Hands one report to OnError, telling the error display whether it is for the log only.
  void DeliverNow(const QString &errorText, bool logOnly);
  void ClearError();
  QString Masked(const QString &text) const;

  std::unique_ptr<DB_CONNECTION> Link;
  QString ConnectString;
  SQL_DIALECT ConnectionDialect = SQL_DIALECT::SQLITE;
  DATABASE_ERROR_CALLBACK ErrorCallback = nullptr;
  QString ErrorText;
  int NativeError = 0;
  long LockTimeout = -1;
  bool RetryOnLock = false;
  bool Utf8 = false;
  bool SuppressNextReport = false;
  QString Secret;
  int LoginTimeout = 15;
  int QueryTimeout = 15;

  // The reentrant lock, with the reports that wait for its release.
  std::mutex LockMutex;
  std::condition_variable LockFree;
  std::thread::id LockOwner;
  int LockDepth = 0;
  // Threads waiting in Lock (the release wakes them only when there are any).
  int LockWaiters = 0;
  std::vector<std::pair<QString, bool>> HeldReports;

  DB_FAULT FirstFault = DB_FAULT::NONE;
  DB_FAULT LastFault = DB_FAULT::NONE;
  QString FirstFaultReport;
  bool FaultsToldByCaller = false;
  bool DeliveringForLogOnly = false;
};

// One unit of work on a connection that ends at the first fault of the database as a whole and
// tells the user itself what became of it: the connection's faults are cleared when it begins;
// with `toldByCaller`, while it lasts, such faults go to the log and not to a box of their own.
// On the connection's thread, on the stack.
class DB_FAULT_SCOPE {
 public:
  explicit DB_FAULT_SCOPE(DATABASE &db, bool toldByCaller = true);
  ~DB_FAULT_SCOPE();
  DB_FAULT_SCOPE(const DB_FAULT_SCOPE &) = delete;
  DB_FAULT_SCOPE &operator=(const DB_FAULT_SCOPE &) = delete;
  // The first fault since the scope began (NONE: none).
  DB_FAULT Fault() const { return Db.GetFirstFault(); }
  bool Failed() const { return Fault() != DB_FAULT::NONE; }

 private:
  DATABASE &Db;
  bool WasTold;
};
