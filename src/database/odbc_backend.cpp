// The ODBC back end (see odbc_backend.h).
#include "database/odbc_backend.h"

#include "database/database.h"
#include "foundation/wformat.h"

#include <QStringEncoder>
#include <mutex>

namespace ODBC_BACKEND {
namespace {

// The length is in bytes. Driver text is read as UTF-8, matching the toUtf8() used for statements
// and connect strings sent the other way.
QString FromDriver(const SQLCHAR *text, qsizetype length) {
  return QString::fromUtf8(reinterpret_cast<const char *>(text), length);
}

// The bracketed components at the start of a driver message ("[unixODBC][Driver Manager]").
qsizetype OriginLength(const QString &message) {
  // Returns how many characters the leading components take, 0 when the message starts with none.
  // For "[unixODBC][Driver Manager]Data source name not found" the loop passes "[unixODBC]" (10)
  // and then "[Driver Manager]" (16) and returns 26. Brackets later in the text are not reached,
  // and one that is never closed ends the scan before it.
  qsizetype i = 0;
  while (i < message.size() && message.at(i) == QLatin1Char('[')) {
    const qsizetype close = message.indexOf(QLatin1Char(']'), i);
    if (close < 0) break;
    i = close + 1;
  }
  return i;
}

}  // namespace

// Turns the diagnostic records of a handle into one failure: Message gathers the texts without
// their origins, State gathers one line per record, and Fault is derived from State. Call it
// before the next ODBC call on the same handle and before freeing it, since either discards the
// records.
DB_FAILURE FromDiagnostics(SQLRETURN rc, SQLHDBC connection, SQLHSTMT statement) {
  DB_FAILURE f;
  f.ReturnCode = rc;
  // The statement's own records are preferred. Without a statement (it could not be allocated, or
  // was freed already) the connection's records are read.
  const SQLSMALLINT type = statement != SQL_NULL_HSTMT ? SQL_HANDLE_STMT : SQL_HANDLE_DBC;
  const SQLHANDLE handle = statement != SQL_NULL_HSTMT ? SQLHANDLE(statement) : SQLHANDLE(connection);
  // Records are numbered from 1 and end at the first call that does not succeed. With a null
  // handle the loop does not run, and the fallback messages below apply.
  for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE && record <= 50; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024];
    SQLSMALLINT length = 0;
    const SQLRETURN d = ODBC::Api().GetDiagRec(type, handle, record, state, &native, text, sizeof text, &length);
    if (!ODBC::Succeeded(d)) break;
    // The driver reports the full length of the message even when it cut the text to fit the
    // buffer. A message of 3000 bytes leaves 1023 here, the buffer less its terminator; a negative
    // length counts as 0.
    const qsizetype got = qMin<qsizetype>(length, qsizetype(sizeof text) - 1);
    const QString message = FromDriver(text, got < 0 ? 0 : got);
    const qsizetype origin = OriginLength(message);
    f.Message += message.mid(origin) + QLatin1Char('\n');
    f.State += WFormat("State:%s,Native:%ld,Origin:%s\n", FromDriver(state, 5), native, message.left(origin));
  }
  f.Fault = DB_BACKEND::FaultOfSqlState(f.State);
  // SQL_NO_DATA gets here when a getter asks again for a column that was already read in this row,
  // a case for which the driver leaves no message.
  if (f.Message.isEmpty()) {
    f.Message = rc == SQL_INVALID_HANDLE ? QStringLiteral("Invalid handle: the connection is not open")
                : rc == SQL_NO_DATA      ? QStringLiteral("The value of this column was read already")
                                         : QStringLiteral("The driver gave no message");
  }
  return f;
}

namespace {

bool IsBinaryType(int t) { return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY; }

class ODBC_CONNECTION;

// One statement handle on a connection it does not own, used either as Open, then Next and the
// getters, or as Prepare, then Run as often as needed. Opening or preparing again starts over with
// a new handle. Failures go through LastFailure, which Close does not clear, so Failure() still
// answers afterwards.
class ODBC_CURSOR final : public DB_CURSOR {
 public:
  ODBC_CURSOR(SQLHDBC connection, int queryTimeout) : Connection(connection), QueryTimeout(queryTimeout) {}
  ~ODBC_CURSOR() override { Close(); }

  DB_STEP Open(const QString &statement) override {
    if (!Start()) return DB_STEP::FAILED;
    QByteArray text = statement.toUtf8();
    SQLRETURN rc =
        ODBC::Api().ExecDirect(Statement, reinterpret_cast<SQLCHAR *>(text.data()), SQLINTEGER(text.size()));
    // A searched update or delete that touches no row answers SQL_NO_DATA. It did run, so it goes
    // on to FirstRow, which finds no columns and answers END.
    if (rc == SQL_NO_DATA) rc = SQL_SUCCESS;
    if (!Check(rc)) return DB_STEP::FAILED;
    return FirstRow();
  }

  bool Prepare(const QString &statement) override {
    if (!Start()) return false;
    QByteArray text = statement.toUtf8();
    if (!Check(ODBC::Api().Prepare(Statement, reinterpret_cast<SQLCHAR *>(text.data()), SQLINTEGER(text.size()))))
      return false;
    Prepared = true;
    return true;
  }

  // Runs the prepared statement with one value per parameter marker, in order. FAILED leaves the
  // statement prepared, so it can be run again with other values.
  DB_STEP Run(std::span<const SQL_VALUE> values) override {
    if (!Prepared) {
      LastFailure = DB_FAILURE::Of(QStringLiteral("The statement was not prepared"));
      return DB_STEP::FAILED;
    }
    // The previous result ends here; the prepared statement stays.
    ODBC::Api().FreeStmt(Statement, SQL_CLOSE);
    SQLRETURN rc = BindValues(values);
    if (ODBC::Succeeded(rc)) rc = ODBC::Api().Execute(Statement);
    if (rc == SQL_NO_DATA) rc = SQL_SUCCESS;
    if (Check(rc)) {
      const DB_STEP first = FirstRow();
      if (first != DB_STEP::FAILED) return first;
    }
    // Closes whatever cursor the failed run left, so that the next Run does not meet an open one.
    // Check has copied the diagnostics into LastFailure by now, so this call cannot lose them.
    ODBC::Api().FreeStmt(Statement, SQL_CLOSE);
    return DB_STEP::FAILED;
  }

  DB_STEP Next() override {
    const SQLRETURN rc = ODBC::Api().Fetch(Statement);
    if (rc == SQL_NO_DATA) return DB_STEP::END;
    return Check(rc) ? DB_STEP::ROW : DB_STEP::FAILED;
  }

  // Moves on to the next result of a batch; false when there is none to move to. True says just
  // that the result was reached: its first row is reported in `first`, which can be FAILED. A
  // result without columns, such as that of an insert, gives END without a fetch, because fetching
  // without a cursor is an error.
  bool NextResult(DB_STEP &first) override {
    if (!ODBC::Succeeded(ODBC::Api().MoreResults(Statement))) return false;
    Fields.clear();
    if (!DescribeColumns()) return false;
    if (Fields.empty()) {
      first = DB_STEP::END;
      return true;
    }
    first = Next();
    return true;
  }

  bool Close() override {
    // The prepared statement and the parameter bindings belong to the handle and go with it. If
    // Bound stayed true, RebindsNothing would skip binding on the next handle.
    Prepared = false;
    Bound = false;
    Fields.clear();
    if (Statement == SQL_NULL_HSTMT) return true;
    const SQLRETURN rc = ODBC::Api().FreeHandle(SQL_HANDLE_STMT, Statement);
    // The handle is given up even when freeing it failed, so the destructor does not try it again.
    // That is why the failure is read from the connection.
    Statement = SQL_NULL_HSTMT;
    if (ODBC::Succeeded(rc)) return true;
    LastFailure = FromDiagnostics(rc, Connection, SQL_NULL_HSTMT);
    return false;
  }

  int64_t ChangedRows() override {
    SQLLEN count = 0;
    // 0 also stands for a count that failed or that the driver does not know, which ODBC reports
    // as -1.
    return ODBC::Succeeded(ODBC::Api().RowCount(Statement, &count)) && count > 0 ? count : 0;
  }

  const std::vector<RECORDSET_FIELD_INFO> &Columns() override { return Fields; }
  // Field indexes count from 0 here and in the getters; the getters add 1 because ODBC numbers
  // columns from 1.
  bool IsBinary(int index) override {
    return index >= 0 && size_t(index) < Fields.size() && IsBinaryType(Fields[size_t(index)].SqlType);
  }

  // As in the other fixed-size getters, `value` is written just for DB_FETCH::VALUE; on NULL or
  // failure the caller's variable keeps what it had.
  DB_FETCH GetInt64(int index, int64_t &value) override {
    SQLBIGINT v = 0;
    const DB_FETCH f = Fixed(index, SQL_C_SBIGINT, &v, sizeof v);
    if (f == DB_FETCH::VALUE) value = v;
    return f;
  }

  DB_FETCH GetDouble(int index, double &value) override {
    SQLDOUBLE v = 0;
    const DB_FETCH f = Fixed(index, SQL_C_DOUBLE, &v, sizeof v);
    if (f == DB_FETCH::VALUE) value = v;
    return f;
  }

  DB_FETCH GetTimestamp(int index, DATE_RECORD &value) override {
    SQL_TIMESTAMP_STRUCT ts{};
    const DB_FETCH f = Fixed(index, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts);
    if (f == DB_FETCH::VALUE)
      value = DATE_RECORD{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, ts.fraction};
    return f;
  }

  // Reads text or bytes of whatever length. The resulting Bytes may view storage inside `value`,
  // so they last no longer than it does. A second read of the same column in a row returns
  // SQL_NO_DATA, which Check turns into FAILED.
  DB_FETCH GetBytes(int index, bool binary, DB_VALUE &value) override {
    const SQLRETURN rc =
        ODBC::GetWholeValue(Statement, SQLUSMALLINT(index + 1), binary ? SQL_C_BINARY : SQL_C_CHAR, value);
    if (!Check(rc)) {
      value.Bytes = {};
      return DB_FETCH::FAILED;
    }
    return value.IsNull ? DB_FETCH::IS_NULL : DB_FETCH::VALUE;
  }

  DB_FAILURE Failure() override { return LastFailure; }

 private:
  // Hand it the code of the call just made on Statement: on failure it reads that handle's
  // diagnostics, which a further call would replace.
  bool Check(SQLRETURN rc) {
    if (ODBC::Succeeded(rc)) return true;
    LastFailure = FromDiagnostics(rc, Connection, Statement);
    return false;
  }

  // A fresh statement handle with the connection's query time-out.
  bool Start() {
    // Close also clears Prepared, Bound and Fields, so nothing of the previous statement reaches
    // the new handle.
    Close();
    const SQLRETURN rc = ODBC::Api().AllocHandle(SQL_HANDLE_STMT, Connection, &Statement);
    if (!ODBC::Succeeded(rc)) {
      Statement = SQL_NULL_HSTMT;
      LastFailure = FromDiagnostics(rc, Connection, SQL_NULL_HSTMT);
      return false;
    }
    // The result is not checked: a driver that does not take a time-out still runs the statement.
    ODBC::Api().SetStmtAttr(Statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(QueryTimeout)), 0);
    return true;
  }

  // After a run: the columns (described once per result) and the first row.
  DB_STEP FirstRow() {
    // Fields outlives a Run, so running a prepared query 1000 times describes its columns once.
    // Statements without columns leave Fields empty and are asked again after each run.
    if (Fields.empty() && !DescribeColumns()) return DB_STEP::FAILED;
    if (Fields.empty()) return DB_STEP::END;
    return Next();
  }

  bool DescribeColumns() {
    Fields.clear();
    SQLSMALLINT count = 0;
    if (!Check(ODBC::Api().NumResultCols(Statement, &count))) return false;
    Fields.resize(size_t(count > 0 ? count : 0));
    for (SQLSMALLINT i = 0; i < count; ++i) {
      SQLCHAR name[256] = {};
      SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
      SQLULEN size = 0;
      if (!Check(ODBC::Api().DescribeCol(Statement, SQLUSMALLINT(i + 1), name, sizeof name, &nameLength, &type,
                                         &size, &scale, &nullable)))
        return false;
      RECORDSET_FIELD_INFO &f = Fields[size_t(i)];
      // nameLength is the full length of the name even if it was cut to the buffer: a name of 300
      // bytes is reported as 300 and limited to 255 here.
      f.Name = FromDriver(name, qMin<qsizetype>(nameLength, sizeof name - 1));
      f.SqlType = type;
      f.Precision = size;
      f.Scale = scale;
      f.Nullable = nullable;
    }
    return true;
  }

  // Reads one column into a buffer of fixed size, the driver converting to cType. NULL shows in
  // the indicator alone and leaves the buffer unfilled, so callers must look at the result before
  // the buffer.
  DB_FETCH Fixed(int index, SQLSMALLINT cType, void *buffer, SQLLEN size) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = ODBC::Api().GetData(Statement, SQLUSMALLINT(index + 1), cType, buffer, size, &indicator);
    if (!Check(rc)) return DB_FETCH::FAILED;
    return indicator == SQL_NULL_DATA ? DB_FETCH::IS_NULL : DB_FETCH::VALUE;
  }

  // Numbers of the same kinds as the last run go into the buffers already bound: no new binding.
  bool RebindsNothing(std::span<const SQL_VALUE> values) {
    // After a run with (7, 2.5), the values (8, 3.0) are copied into place and nothing is bound.
    // (NULL, 3.0) differs in kind and is bound anew, because its indicator changes. Text, binary
    // and time values are bound each time, as their data pointers, lengths or Stamps must be set
    // again.
    if (!Bound || values.size() != Values.size()) return false;
    for (size_t i = 0; i < values.size(); ++i) {
      const SQL_VALUE::KIND k = values[i].Kind;
      if (k != Values[i].Kind || (k != SQL_VALUE::INTEGER && k != SQL_VALUE::DOUBLE)) return false;
    }
    // Copies field by field into the existing elements: the driver holds the addresses of
    // Values[i].Integer and Values[i].Double, so the vector must not be reassigned here.
    for (size_t i = 0; i < values.size(); ++i) {
      Values[i].Integer = values[i].Integer;
      Values[i].Double = values[i].Double;
    }
    return true;
  }

  SQLRETURN BindValues(std::span<const SQL_VALUE> values) {
    if (RebindsNothing(values)) return SQL_SUCCESS;
    Bound = false;
    // The three vectors get their full size before the first bind, since the driver keeps pointers
    // into them until Execute; growing one inside the loop could move its elements. The values are
    // copies, so the caller's need not outlive this call.
    Values.assign(values.begin(), values.end());
    Stamps.assign(Values.size(), SQL_TIMESTAMP_STRUCT{});
    Indicators.assign(Values.size(), 0);
    static char empty = 0;
    SQLRETURN rc = SQL_SUCCESS;
    for (size_t i = 0; i < Values.size() && ODBC::Succeeded(rc); ++i) {
      SQL_VALUE &v = Values[i];
      SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
      SQLULEN size = 1;
      // A valid address for values without bytes: NULL is told by its indicator, and an empty text
      // by the length 0.
      void *data = &empty;
      SQLLEN &indicator = Indicators[i];
      switch (v.Kind) {
        case SQL_VALUE::NULL_VALUE:
          indicator = SQL_NULL_DATA;
          break;
        case SQL_VALUE::INTEGER:
          cType = SQL_C_SBIGINT, sqlType = SQL_BIGINT, size = 19, data = &v.Integer;
          break;
        case SQL_VALUE::DOUBLE:
          cType = SQL_C_DOUBLE, sqlType = SQL_DOUBLE, size = 15, data = &v.Double;
          break;
        case SQL_VALUE::TIME: {
          const DATE_RECORD &t = v.Time;
          // The fraction of a second is dropped: a bound time is whole seconds.
          Stamps[i] = SQL_TIMESTAMP_STRUCT{t.year, t.month, t.day, t.hour, t.minute, t.second, 0};
          cType = SQL_C_TYPE_TIMESTAMP, sqlType = SQL_TYPE_TIMESTAMP, size = 19, data = &Stamps[i];
          break;
        }
        case SQL_VALUE::TEXT:
        case SQL_VALUE::BINARY:
          if (v.Kind == SQL_VALUE::BINARY) cType = SQL_C_BINARY, sqlType = SQL_LONGVARBINARY;
          else v.Bytes = v.Text.toUtf8();
          // Lengths are in UTF-8 bytes, not characters: "é" gives indicator 2 and size 2. An empty
          // text gives indicator 0, which keeps it apart from NULL, and size 1, because a column
          // size of 0 can be refused.
          indicator = SQLLEN(v.Bytes.size());
          size = SQLULEN(qMax<qsizetype>(v.Bytes.size(), 1));
          if (!v.Bytes.isEmpty()) data = v.Bytes.data();
          break;
      }
      rc = ODBC::Api().BindParameter(Statement, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, size, 0, data,
                                     0, &indicator);
    }
    // A failure part way leaves some parameters bound and others not; Bound stays false, so the
    // next run binds them all again.
    Bound = ODBC::Succeeded(rc);
    if (!Bound) Check(rc);
    return rc;
  }

  SQLHDBC Connection;
  int QueryTimeout;
  // Null while no statement is open; owned by the cursor and freed in Close.
  SQLHSTMT Statement = SQL_NULL_HSTMT;
  std::vector<RECORDSET_FIELD_INFO> Fields;
  bool Prepared = false;
  bool Bound = false;
  // The bound values and their length indicators stay put until the statement has run.
  std::vector<SQL_VALUE> Values;
  std::vector<SQL_TIMESTAMP_STRUCT> Stamps;
  std::vector<SQLLEN> Indicators;
  DB_FAILURE LastFailure;
};

// Owns a connected handle and runs statements on it, either in one go through Run, which reuses a
// spare statement handle, or through cursors, which have their own. Handles, the text buffer and
// the transaction flag are kept without a lock, so one thread at a time may use a connection.
class ODBC_CONNECTION final : public DB_CONNECTION {
 public:
  ODBC_CONNECTION(SQLHDBC connection, SQL_DIALECT dialect) : Connection(connection), ConnectionDialect(dialect) {}
  ~ODBC_CONNECTION() override {
    // Statements go first, then the link, then the handle, which ODBC refuses to free while
    // connected. Disconnecting also frees statements still on the connection, so cursors must be
    // gone before it.
    DropSpareStatement();
    ODBC::Api().Disconnect(Connection);
    ODBC::Api().FreeHandle(SQL_HANDLE_DBC, Connection);
  }

  SQL_DIALECT Dialect() const override { return ConnectionDialect; }
  // The cursor copies the time-out: a later SetQueryTimeout affects new cursors and Run, not this
  // one.
  std::unique_ptr<DB_CURSOR> NewCursor() override { return std::make_unique<ODBC_CURSOR>(Connection, QueryTimeout); }
  void SetQueryTimeout(int seconds) override { QueryTimeout = seconds; }

  bool ServerName(QString &name) override {
    SQLCHAR text[512] = {};
    SQLSMALLINT length = 0;
    if (!ODBC::Succeeded(ODBC::Api().GetInfo(Connection, SQL_SERVER_NAME, text, sizeof text, &length))) return false;
    name = FromDriver(text, qBound(qsizetype(0), qsizetype(length), qsizetype(sizeof text) - 1));
    return !name.isEmpty();
  }

  // Switching autocommit off is what opens a transaction. Switching it on commits work still open,
  // as ODBC defines, so a rollback must come first through EndTransaction(false).
  bool SetAutocommit(bool on, DB_FAILURE &failure) override {
    const SQLRETURN rc = ODBC::Api().SetConnectAttr(
        Connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (ODBC::Succeeded(rc)) {
      // Changed after the driver agreed, so that InTransaction keeps telling the mode really in
      // force.
      ManualCommit = !on;
      return true;
    }
    failure = FromDiagnostics(rc, Connection, SQL_NULL_HSTMT);
    return false;
  }

  bool EndTransaction(bool commit, DB_FAILURE &failure) override {
    // In autocommit mode the driver answers an end of transaction with success: a commit asked
    // for there keeps nothing that was not kept already, and must not say it did.
    if (!ManualCommit) {
      failure = DB_FAILURE::Of(QStringLiteral("No transaction is open"));
      failure.State = QStringLiteral("State:25000,Native:0,Origin:[ODBC]");
      return false;
    }
    const SQLRETURN rc = ODBC::Api().EndTran(SQL_HANDLE_DBC, Connection, commit ? SQL_COMMIT : SQL_ROLLBACK);
    // ManualCommit stays set: the connection remains in manual mode, and InTransaction true, until
    // SetAutocommit(true).
    if (ODBC::Succeeded(rc)) return true;
    failure = FromDiagnostics(rc, Connection, SQL_NULL_HSTMT);
    return false;
  }

  bool InTransaction() const override { return ManualCommit; }

  // Runs one statement to its end: take a handle, bind, execute, read the row count and one value
  // if wanted, drain the remaining results, give the handle back. Each step depends on rc, so the
  // first failure skips to the end, where the diagnostics are read.
  bool Run(DB_RUN &run) override {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    SQLRETURN rc = TakeStatement(handle);
    bool drained = false;
    std::vector<SQLLEN> indicators;
    if (ODBC::Succeeded(rc) && run.Params) {
      // The indicators must stay put until the statement has run.
      indicators.resize(run.Params->size());
      static char empty = 0;
      for (size_t i = 0; i < run.Params->size() && ODBC::Succeeded(rc); ++i) {
        const SQL_PARAMETER &p = (*run.Params)[i];
        // Untyped parameters are all sent as binary. With types, 'b' is binary, 'v' is VARCHAR and
        // other letters are long text.
        const char type = run.Typed ? p.Type : 'b';
        const SQLSMALLINT cType = type == 'b' ? SQL_C_BINARY : SQL_C_CHAR;
        const SQLSMALLINT sqlType = type == 'b' ? SQL_LONGVARBINARY : type == 'v' ? SQL_VARCHAR : SQL_LONGVARCHAR;
        indicators[i] = SQLLEN(p.Bytes.size());
        // The driver reads the parameter's own bytes, without a copy, so run.Params must stay
        // unchanged until Run returns.
        void *data = p.Bytes.isEmpty() ? &empty : const_cast<char *>(p.Bytes.data());
        rc = ODBC::Api().BindParameter(handle, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType,
                                       SQLULEN(qMax<qsizetype>(p.Bytes.size(), 1)), 0, data, 0, &indicators[i]);
      }
    }
    if (ODBC::Succeeded(rc)) {
      SQLINTEGER length = 0;
      SQLCHAR *text = StatementBytes(run.Statement, length);
      rc = ODBC::Api().ExecDirect(handle, text, length);
      // A searched update or delete that touches no row answers SQL_NO_DATA: it ran.
      if (rc == SQL_NO_DATA) rc = SQL_SUCCESS;
      if (ODBC::Succeeded(rc)) {
        // Read before fetching and draining, because the count belongs to the current result and
        // DrainAll moves past it. A failed count is reported in its own fields and does not fail
        // the run; an unknown count (-1) becomes 0.
        if (run.WantRowCount) {
          SQLLEN count = 0;
          const SQLRETURN countRc = ODBC::Api().RowCount(handle, &count);
          if (ODBC::Succeeded(countRc)) {
            run.RowCount = count < 0 ? 0 : count;
          } else {
            run.RowCount = 0;
            run.RowCountFailed = true;
            run.RowCountFailure = FromDiagnostics(countRc, Connection, handle);
          }
        }
        // Takes column 1 of the first row. With no row the run still succeeds, but ReadValue is
        // not called and run.Found keeps the caller's setting.
        if (run.Value != DB_RUN::NO_VALUE) {
          rc = ODBC::Api().Fetch(handle);
          if (rc == SQL_NO_DATA) rc = SQL_SUCCESS;
          else if (ODBC::Succeeded(rc)) rc = ReadValue(handle, run);
        }
        if (ODBC::Succeeded(rc)) drained = DrainAll(handle);
      }
    }
    const bool ok = ODBC::Succeeded(rc);
    if (!ok) {
      // Diagnostics first: Cancel is a call on the same handle and could replace them. If no
      // handle was obtained, they come from the connection.
      run.Failure = FromDiagnostics(rc, Connection, handle);
      if (handle != SQL_NULL_HSTMT) ODBC::Api().Cancel(handle);
    }
    GiveBackStatement(handle, ok, drained, run.Params != nullptr);
    return ok;
  }

 private:
  // Found is true just for a value that was read and is not NULL. A NULL number leaves 0 in Long
  // or Double, so callers must check Found to tell it from a stored 0.
  SQLRETURN ReadValue(SQLHSTMT h, DB_RUN &run) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQL_SUCCESS;
    switch (run.Value) {
      case DB_RUN::LONG: {
        SQLINTEGER v = 0;
        rc = ODBC::Api().GetData(h, 1, SQL_C_SLONG, &v, sizeof v, &indicator);
        run.Long = v;
        break;
      }
      case DB_RUN::DOUBLE: {
        SQLDOUBLE v = 0;
        rc = ODBC::Api().GetData(h, 1, SQL_C_DOUBLE, &v, sizeof v, &indicator);
        run.Double = v;
        break;
      }
      case DB_RUN::TEXT: {
        bool isNull = false;
        rc = ODBC::GetWholeData(h, 1, SQL_C_CHAR, run.Text, isNull);
        if (isNull) indicator = SQL_NULL_DATA;
        break;
      }
      case DB_RUN::NO_VALUE:
        break;
    }
    run.Found = ODBC::Succeeded(rc) && indicator != SQL_NULL_DATA;
    return rc;
  }

  // True when every result was read to its end (the statement has no open cursor left).
  static bool DrainAll(SQLHSTMT statement) {
    for (;;) {
      SQLSMALLINT columns = 0;
      if (!ODBC::Succeeded(ODBC::Api().NumResultCols(statement, &columns))) return false;
      // Results without columns have no cursor to fetch from. For "insert ...; select ..." the
      // insert is passed over, the select is fetched to its end, and MoreResults then answers
      // SQL_NO_DATA.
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
  // allocation and release per statement cost as much as a small insert); a nested statement of
  // the same thread gets a handle of its own.
  SQLRETURN TakeStatement(SQLHSTMT &handle) {
    handle = SQL_NULL_HSTMT;
    if (SpareStatement != SQL_NULL_HSTMT) {
      handle = SpareStatement;
      // Emptied while the handle is in use, which is how a nested Run finds no spare and allocates
      // its own.
      SpareStatement = SQL_NULL_HSTMT;
      if (SpareTimeout != QueryTimeout) {
        ODBC::Api().SetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(QueryTimeout)), 0);
      }
      return SQL_SUCCESS;
    }
    const SQLRETURN rc = ODBC::Api().AllocHandle(SQL_HANDLE_STMT, Connection, &handle);
    if (!ODBC::Succeeded(rc)) return rc;
    ODBC::Api().SetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(QueryTimeout)), 0);
    return rc;
  }

  // Keeps the handle for the next statement, its cursor closed (unless its results were drained
  // to the end) and its parameters unbound; a handle whose statement failed is freed, so that no
  // state of a failure carries over.
  void GiveBackStatement(SQLHSTMT handle, bool reuse, bool drained, bool hadParams) {
    if (handle == SQL_NULL_HSTMT) return;
    // Any step that fails turns reuse off, and the handle is freed below instead of kept.
    if (reuse && !drained) reuse = ODBC::Succeeded(ODBC::Api().FreeStmt(handle, SQL_CLOSE));
    if (reuse && hadParams) reuse = ODBC::Succeeded(ODBC::Api().FreeStmt(handle, SQL_RESET_PARAMS));
    // One spare is enough. After a nested Run the inner handle comes back first and becomes the
    // spare; the outer one then finds the place taken and is freed.
    if (reuse && SpareStatement == SQL_NULL_HSTMT) {
      SpareStatement = handle;
      SpareTimeout = QueryTimeout;
      return;
    }
    ODBC::Api().FreeHandle(SQL_HANDLE_STMT, handle);
  }

  void DropSpareStatement() {
    if (SpareStatement == SQL_NULL_HSTMT) return;
    ODBC::Api().FreeHandle(SQL_HANDLE_STMT, SpareStatement);
    SpareStatement = SQL_NULL_HSTMT;
  }

  // The statement as UTF-8 in a buffer kept by the connection.
  SQLCHAR *StatementBytes(const QString &statement, SQLINTEGER &length) {
    // requiredSpace is an upper bound, so the true length is taken from where the encoder stopped,
    // without the terminator. The returned pointer lasts until the next call, which overwrites the
    // buffer.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    StatementText.resize(encoder.requiredSpace(statement.size()) + 1);
    char *end = encoder.appendToBuffer(StatementText.data(), statement);
    *end = 0;
    length = SQLINTEGER(end - StatementText.constData());
    return reinterpret_cast<SQLCHAR *>(StatementText.data());
  }

  SQLHDBC Connection;
  SQL_DIALECT ConnectionDialect;
  // In seconds; set on a handle when it is taken or, for a cursor, when it starts.
  int QueryTimeout = 15;
  SQLHSTMT SpareStatement = SQL_NULL_HSTMT;
  // The time-out last set on SpareStatement, so that TakeStatement sets it again just when
  // QueryTimeout has changed since.
  int SpareTimeout = -1;
  QByteArray StatementText;
  // Autocommit switched off: a transaction is open (ODBC begins the next one at once).
  bool ManualCommit = false;
};

}  // namespace

// Connects and returns the connection, or null with `failure` filled and the handle freed.
std::unique_ptr<DB_CONNECTION> Open(const QString &connectString, int loginTimeout, DB_FAILURE &failure) {
  const SQLHENV env = ODBC::Environment();
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLRETURN rc = ODBC::Api().AllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!ODBC::Succeeded(rc)) {
    // There is no connection handle to read diagnostics from, so the message is made here. This is
    // also where a null environment ends up.
    failure = DB_FAILURE::Of(QStringLiteral("The ODBC driver manager refused a connection handle"), rc);
    return nullptr;
  }
  // Must come before DriverConnect, which is the call it limits.
  ODBC::Api().SetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLLEN(loginTimeout)), 0);
  QByteArray text = connectString.toUtf8();
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  {
    // The PostgreSQL driver switches the process's locale while it connects (setlocale, which is
    // not thread-safe), so connections open one at a time.
    static std::mutex connecting;
    std::lock_guard<std::mutex> guard(connecting);
    rc = ODBC::Api().DriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(text.data()), SQLSMALLINT(text.size()),
                                   out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  }
  if (!ODBC::Succeeded(rc)) {
    failure = FromDiagnostics(rc, dbc, SQL_NULL_HSTMT);
    ODBC::Api().FreeHandle(SQL_HANDLE_DBC, dbc);
    return nullptr;
  }
  // SQLite is assumed when the driver does not tell its database's name.
  SQL_DIALECT dialect = SQL_DIALECT::SQLITE;
  SQLCHAR name[128] = {};
  SQLSMALLINT nameLength = 0;
  if (ODBC::Succeeded(ODBC::Api().GetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &nameLength)))
    dialect = DIALECT::FromDbmsName(FromDriver(name, qMin<qsizetype>(nameLength, sizeof name - 1)));
  // From here the object owns dbc and disconnects it in its destructor.
  return std::make_unique<ODBC_CONNECTION>(dbc, dialect);
}

}  // namespace ODBC_BACKEND
