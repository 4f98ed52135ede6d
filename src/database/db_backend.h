#pragma once
// The two back ends behind DATABASE and RECORDSET: SQLite's own interface for an SQLite file
// (sqlite_backend.cpp) and ODBC for every other data source, the PostgreSQL server
// (odbc_backend.cpp). Each gives one connection and its statements through the small interface
// below. DATABASE picks the back end when it opens, from the connect string, and only DATABASE,
// RECORDSET and PREPARED_STATEMENT talk to it: nothing above src/database knows which one a
// connection has. A connection and its cursors are used by one thread at a time (the
// connection's lock and the pool see to it).
#include "database/db_fault.h"
#include "database/sql_dialect.h"
#include "foundation/win_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct SQL_PARAMETER;
struct SQL_VALUE;

// One failure as the back end describes it: the return code, the messages and one state line
// "State:<sqlstate>,Native:<n>,Origin:<origin>" per diagnostic record.
struct DB_FAILURE {
  int ReturnCode = -1;
  QString Message;
  QString State;
  DB_FAULT Fault = DB_FAULT::NONE;
  static DB_FAILURE Of(const QString &message, int returnCode = -1) {
    DB_FAILURE f;
    f.ReturnCode = returnCode;
    f.Message = message;
    return f;
  }
};

// One column of the current result as the back end describes it; SqlType is the ODBC SQL type
// (SQLite's declared column types are mapped as the SQLite ODBC driver maps them).
struct RECORDSET_FIELD_INFO {
  QString Name;
  int16_t SqlType = 0;
  uint64_t Precision = 0;
  int16_t Scale = 0;
  int16_t Nullable = 0;
};

// One column value read whole. Bytes views the back end's own memory (valid until the cursor
// moves or reads the column again), First (a short value) or Heap (a long one).
struct DB_VALUE {
  char First[512];
  QByteArray Heap;
  QByteArrayView Bytes;
  bool IsNull = false;
};

enum class DB_FETCH { VALUE, IS_NULL, FAILED };
enum class DB_STEP { ROW, END, FAILED };

// A statement of a back end: run at once from its text, or prepared with "?" parameters and run
// with new values as often as needed; its rows stepped forward and its columns read on demand.
// After a call that failed, Failure() describes it (until the next call).
class DB_CURSOR {
 public:
  virtual ~DB_CURSOR() = default;
  // Runs the text and stands on its first row (END: no row, or no result).
  virtual DB_STEP Open(const QString &statement) = 0;
  virtual bool Prepare(const QString &statement) = 0;
  // Ends the previous run, binds the values in order, runs and stands on the first row. The back
  // end keeps what it needs of the values: they need not outlive the call.
  virtual DB_STEP Run(std::span<const SQL_VALUE> values) = 0;
  virtual DB_STEP Next() = 0;
  // The next result of a batch (false when there is none); `first` tells its first row.
  virtual bool NextResult(DB_STEP &first) = 0;
  // Ends the statement and frees it; false (described) when the back end refused.
  virtual bool Close() = 0;
  // Rows the last run changed (a prepared insert, update or delete).
  virtual int64_t ChangedRows() = 0;

  virtual const std::vector<RECORDSET_FIELD_INFO> &Columns() = 0;
  // Whether the column holds bytes (declared binary, or a byte value in an undeclared column).
  virtual bool IsBinary(int index) = 0;

  // The current row's value of a column converted to the reader's type; a value that cannot be
  // converted fails (described).
  virtual DB_FETCH GetInt64(int index, int64_t &value) = 0;
  virtual DB_FETCH GetDouble(int index, double &value) = 0;
  virtual DB_FETCH GetTimestamp(int index, DATE_RECORD &value) = 0;
  // Text as UTF-8 bytes (or bytes when `binary`), whole.
  virtual DB_FETCH GetBytes(int index, bool binary, DB_VALUE &value) = 0;
  // GetBytes's text (not `binary`) decoded as UTF-8 into `value` (DB_BACKEND::DecodeUtf8Into);
  // `value` is left as it was unless a value was read. A back end may decode from its own memory.
  virtual DB_FETCH GetUtf8Text(int index, QString &value);

  virtual DB_FAILURE Failure() = 0;
};

// One run of a statement text on a connection (DATABASE's statement forms): what it asks and,
// after the run, what came of it.
struct DB_RUN {
  enum VALUE { NO_VALUE, LONG, DOUBLE, TEXT };
  explicit DB_RUN(const QString &statement) : Statement(statement) {}
  const QString &Statement;
  const std::vector<SQL_PARAMETER> *Params = nullptr;
  bool Typed = false;
  bool WantRowCount = false;
  // Column 1 of the first row, read as this kind (value queries).
  VALUE Value = NO_VALUE;

  int64_t RowCount = 0;
  bool RowCountFailed = false;
  DB_FAILURE RowCountFailure;
  bool Found = false;
  int64_t Long = 0;
  double Double = 0;
  QByteArray Text;
  DB_FAILURE Failure;
};

class DB_CONNECTION {
 public:
  virtual ~DB_CONNECTION() = default;
  virtual SQL_DIALECT Dialect() const = 0;
  virtual std::unique_ptr<DB_CURSOR> NewCursor() = 0;
  // Runs the statement text (every statement of it, every result drained); false with
  // run.Failure when it failed.
  virtual bool Run(DB_RUN &run) = 0;
  // Transactions as ODBC's autocommit switch has them: off begins one, EndTransaction commits or
  // rolls it back. Ending a transaction when none is open is a failure (TRANSACTION_LOST), also
  // when the database rolled it back by itself after an earlier fault.
  virtual bool SetAutocommit(bool on, DB_FAILURE &failure) = 0;
  virtual bool EndTransaction(bool commit, DB_FAILURE &failure) = 0;
  // Whether the database rolled a transaction back by itself (a full disk, an I/O error) while
  // the program still counts on it: until the program ends it (commit, rollback, or a new begin),
  // every statement is refused, so that no later write commits on its own.
  virtual bool IsTransactionLost() const { return false; }
  // Whether a transaction is open on the connection.
  virtual bool InTransaction() const = 0;
  // Statements longer than this many seconds are stopped (0: never).
  virtual void SetQueryTimeout(int seconds) = 0;
  // What the connection reaches: the server's name, or the SQLite file.
  virtual bool ServerName(QString &name) = 0;
  // The journal mode of an SQLite file as its open left it ("wal", "delete", ...; empty when it
  // could not be read, and for a server).
  virtual QString JournalMode() const { return {}; }
};

namespace DB_BACKEND {

// Opens the back end the connect string names: SQLite's own interface when it names an SQLite
// driver (DRIVER=...) or a data source whose driver is SQLite (DSN=...), ODBC otherwise. Null,
// with the failure, when the connection cannot be made.
std::unique_ptr<DB_CONNECTION> Open(const QString &connectString, int loginTimeout, DB_FAILURE &failure);

// Whether the connect string takes the SQLite back end.
bool IsSqlite(const QString &connectString);

// The fault of a PostgreSQL (or other ODBC) failure from its SQLSTATEs ("State:53100,...").
DB_FAULT FaultOfSqlState(const QString &state);
// The fault of an SQLite result code (primary or extended).
DB_FAULT FaultOfSqliteCode(int resultCode);


// UTF-8 decoded into `text` (replacing its content) as QString::fromUtf8 decodes it, except that a
// leading byte-order mark stays a character (U+FEFF): invalid bytes become U+FFFD, NUL bytes stay.
// The string's own buffer is reused when it has the room and no other copy shares it, so a reader
// that hands the same string row after row allocates nothing; plain ASCII is widened directly.
void DecodeUtf8Into(QByteArrayView bytes, QString &text);

}  // namespace DB_BACKEND
