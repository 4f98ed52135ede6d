#pragma once
// DATABASE: one ODBC connection (unixODBC, plain entry points, UTF-8 text) with a reentrant lock,
// statement forms that refuse SQL comments, value queries, transactions through the autocommit
// attribute, and one tagged error report per failure, "(%s) SQL Error %d, %s\n%s", handed to an
// error callback the application installs. Each thread uses its own connection (from the pool);
// the lock only serialises a connection's statements against its open record sets. A report is
// delivered after the connection's lock is released by the reporting thread, never while held.
#include "database/odbc_api.h"
#include "database/sql_dialect.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class QUERY_OSTRSTREAM;

// Receives every error report of a connection (the formatted text). Runs on the failing thread.
using DATABASE_ERROR_CALLBACK = void (*)(const QString &errorText);

// One failure as the driver describes it: the return code, the messages and one state line
// "State:<sqlstate>,Native:<n>,Origin:<origin>" per diagnostic record.
struct DB_FAILURE {
  int ReturnCode = SQL_ERROR;
  QString Message;
  QString State;
  // Reads the diagnostic records of a statement (or, when it is null, of the connection).
  static DB_FAILURE FromDiagnostics(SQLRETURN rc, SQLHDBC connection, SQLHSTMT statement);
};

// One bound input parameter: 'b' binary (long binary), 'v' text (varchar), any other letter long
// text. Text parameters are UTF-8 bytes. The bytes must live until the statement has run.
struct SQL_PARAMETER {
  char Type = 'b';
  QByteArrayView Bytes;
  SQL_PARAMETER(QByteArrayView bytes) : Bytes(bytes) {}
  SQL_PARAMETER(const QByteArray &bytes) : Bytes(bytes) {}
  SQL_PARAMETER(char type, QByteArrayView bytes) : Type(type), Bytes(bytes) {}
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
  void SetQueryTimeout(int seconds) { QueryTimeout = seconds; }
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
  bool IsOpen() const { return Connection != SQL_NULL_HDBC; }
  const QString &GetConnect() const { return ConnectString; }
  SQL_DIALECT Dialect() const { return ConnectionDialect; }
  SQLHDBC Handle() const { return Connection; }
  // The driver's SQL_SERVER_NAME (up to 512 bytes; the SQLite driver names the database file);
  // false when the connection is closed or the driver gives none.
  bool GetServerName(QString &name);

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

  // True for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO (error text emptied); otherwise reports the
  // driver's failure for the statement (or the connection) under the tag and returns false.
  bool CheckReturnCode(SQLRETURN rc, const QString &tag, SQLHSTMT statement = SQL_NULL_HSTMT);
  // Formats and delivers one report (held back while this thread holds the lock).
  virtual void ReportError(const DB_FAILURE &failure, const QString &tag);
  // Hands a report to the error callback; an application database may show or log it as well.
  virtual void OnError(const QString &errorText);
  void DrainResults(SQLHSTMT statement);

  const QString &GetErrorText() const { return ErrorText; }
  int GetNativeError() const { return NativeError; }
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
  struct RUN;
  bool Run(RUN &run);
  bool RunOnce(RUN &run);
  template <typename T, typename C>
  bool QueryScalar(const QString &statement, T &value, SQLSMALLINT cType, const QString &tag, bool commit);
  bool RefuseComment(const QString &statement, const QString &tag);
  SQLRETURN TakeStatement(SQLHSTMT &handle);
  void GiveBackStatement(SQLHSTMT handle, bool reuse, bool drained, bool hadParams);
  bool DrainAll(SQLHSTMT statement);
  void DropSpareStatement();
  SQLCHAR *StatementBytes(const QString &statement, SQLINTEGER &length);
  void Deliver(const QString &errorText);
  void ClearError();
  QString Masked(const QString &text) const;

  SQLHDBC Connection = SQL_NULL_HDBC;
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
  // A statement handle kept between statements (with the query time-out it carries) and the
  // buffer of the statement's UTF-8 text; both used under the lock.
  SQLHSTMT SpareStatement = SQL_NULL_HSTMT;
  int SpareTimeout = -1;
  QByteArray StatementText;

  // The reentrant lock, with the reports that wait for its release.
  std::mutex LockMutex;
  std::condition_variable LockFree;
  std::thread::id LockOwner;
  int LockDepth = 0;
  std::vector<QString> HeldReports;
};
