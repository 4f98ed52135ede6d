#include "database/recordset.h"

#include "database/query_ostrstream.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"

#include <atomic>
#include <limits>

namespace {

std::atomic<bool> UseDefaultFetchTypes{false};

enum READER { R_SHORT, R_LONG, R_LONG_EXACT, R_BIGINT, R_DOUBLE, R_CHAR, R_BYTE, R_TIMESTAMP, R_TIME, R_TEXT, R_BINARY };

// Step tags of each reader: exact-type mode, default-type mode with a forced type, otherwise.
struct READER_TAGS {
  const char *Exact;
  const char *Forced;
  const char *Default;
};
const READER_TAGS TAGS[] = {
    {"DATABASE-5B", "DATABASE-5", "DATABASE-5A"},     {"DATABASE-5E", "DATABASE-5C", "DATABASE-5D"},
    {"DATABASE-5J", "DATABASE-5H", "DATABASE-5I"},    {"DATABASE-5EL", "DATABASE-5EL", "DATABASE-5EL"},
    {"DATABASE-5O", "DATABASE-5M", "DATABASE-5N"},    {"DATABASE-5Q", nullptr, "DATABASE-5P"},
    {"DATABASE-5S", nullptr, "DATABASE-5R"},          {"DATABASE-5W", nullptr, "DATABASE-5V"},
    {"DATABASE-5Y", nullptr, "DATABASE-5X"},          {"DATABASE-5ZA", nullptr, "DATABASE-5Z"},
    {"DATABASE-5ZD", nullptr, "DATABASE-5ZD"},
};

bool IsTextType(int t) {
  return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_WCHAR || t == SQL_WVARCHAR ||
         t == SQL_WLONGVARCHAR;
}
bool IsBinaryType(int t) { return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY; }
bool IsDateType(int t) {
  return t == SQL_DATE || t == SQL_TIME || t == SQL_TIMESTAMP || t == SQL_TYPE_DATE || t == SQL_TYPE_TIME ||
         t == SQL_TYPE_TIMESTAMP;
}

void TrimRight(QString &s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1).isSpace()) --n;
  s.truncate(n);
}

}  // namespace

SQL_VALUE::SQL_VALUE(TIME64 time) {
  if (time.Seconds <= 0) return;
  Kind = TIME;
  Time = TimeToTimestamp(time);
}

void RECORDSET::SetUseDefaultFetchTypes(bool useDefault) { UseDefaultFetchTypes = useDefault; }

RECORDSET::RECORDSET(DATABASE &database, bool lockWhileOpen) : Db(database), LockWhileOpen(lockWhileOpen) {}

RECORDSET::~RECORDSET() { Close(); }

QString RECORDSET::StepTag(STEP step) const {
  const QString s = QString::fromLatin1(step.Tag);
  return CallerTag.isEmpty() || step.Alone ? s : CallerTag + QLatin1Char('/') + s;
}

void RECORDSET::ReleaseLock() {
  if (!LockHeld) return;
  LockHeld = false;
  Db.Unlock();
}

bool RECORDSET::OpenSql(const QUERY_OSTRSTREAM &statement, const QString &tag, OPEN_TYPE type) {
  return OpenSql(statement.str(), tag, type);
}

// Takes the lock when asked, notes the statement and allocates the statement handle.
bool RECORDSET::StartRun(const QString &statement, const QString &tag, SQLRETURN &rc) {
  Close();
  CallerTag = tag;
  NextColumn = 0;
  if (LockWhileOpen) {
    Db.Lock();
    LockHeld = true;
  }
  Db.LastStatement = statement;
  rc = Db.IsOpen() ? ODBC::Api().AllocHandle(SQL_HANDLE_STMT, Db.Handle(), &Statement) : SQL_INVALID_HANDLE;
  if (!ODBC::Succeeded(rc)) return false;
  ODBC::Api().SetStmtAttr(Statement, SQL_ATTR_QUERY_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(SQLULEN(Db.GetQueryTimeout())), 0);
  return true;
}

// After a run: the columns (described once per result) and the first row.
SQLRETURN RECORDSET::FirstRow() {
  if (Fields.empty() && !DescribeColumns()) return SQL_ERROR;
  AtEnd = true;
  if (Fields.empty()) return SQL_SUCCESS;
  const SQLRETURN rc = ODBC::Api().Fetch(Statement);
  AtEnd = rc == SQL_NO_DATA;
  return AtEnd ? SQL_SUCCESS : rc;
}

bool RECORDSET::OpenSql(const QString &statement, const QString &tag, OPEN_TYPE) {
  SQLRETURN rc = SQL_SUCCESS;
  if (StartRun(statement, tag, rc)) {
    QByteArray text = statement.toUtf8();
    rc = ODBC::Api().ExecDirect(Statement, reinterpret_cast<SQLCHAR *>(text.data()), SQLINTEGER(text.size()));
    if (rc == SQL_NO_DATA) rc = SQL_SUCCESS;
    if (ODBC::Succeeded(rc)) rc = FirstRow();
  }
  if (!ODBC::Succeeded(rc)) {
    Db.CheckReturnCode(rc, tag, Statement);
    Close();
    return false;
  }
  return true;
}

bool RECORDSET::Prepare(const QUERY_OSTRSTREAM &statement, const QString &tag) {
  return Prepare(statement.str(), tag);
}

bool RECORDSET::Prepare(const QString &statement, const QString &tag) {
  SQLRETURN rc = SQL_SUCCESS;
  if (StartRun(statement, tag, rc)) {
    QByteArray text = statement.toUtf8();
    rc = ODBC::Api().Prepare(Statement, reinterpret_cast<SQLCHAR *>(text.data()), SQLINTEGER(text.size()));
  }
  if (!ODBC::Succeeded(rc)) {
    Db.CheckReturnCode(rc, tag, Statement);
    Close();
    return false;
  }
  Prepared = true;
  return true;
}

// Numbers of the same kinds as the last run go into the buffers already bound: no new binding.
bool RECORDSET::RebindsNothing(const std::vector<SQL_VALUE> &values) {
  if (!Bound || values.size() != Values.size()) return false;
  for (size_t i = 0; i < values.size(); ++i) {
    const SQL_VALUE::KIND k = values[i].Kind;
    if (k != Values[i].Kind || (k != SQL_VALUE::INTEGER && k != SQL_VALUE::DOUBLE)) return false;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    Values[i].Integer = values[i].Integer;
    Values[i].Double = values[i].Double;
  }
  return true;
}

SQLRETURN RECORDSET::BindValues(const std::vector<SQL_VALUE> &values) {
  if (RebindsNothing(values)) return SQL_SUCCESS;
  Bound = false;
  Values = values;
  Stamps.assign(Values.size(), SQL_TIMESTAMP_STRUCT{});
  Indicators.assign(Values.size(), 0);
  static char empty = 0;
  SQLRETURN rc = SQL_SUCCESS;
  for (size_t i = 0; i < Values.size() && ODBC::Succeeded(rc); ++i) {
    SQL_VALUE &v = Values[i];
    if (v.Kind == SQL_VALUE::TIME && Db.Dialect() == SQL_DIALECT::SQLITE) {
      // SQLite keeps times as the ISO text the SQL builder writes; the driver's own text for a
      // bound time adds a fraction, which compares unequal to it.
      v.Kind = SQL_VALUE::TEXT;
      v.Bytes = QStringLiteral("%1-%2-%3 %4:%5:%6")
                    .arg(v.Time.year, 4, 10, QLatin1Char('0'))
                    .arg(v.Time.month, 2, 10, QLatin1Char('0'))
                    .arg(v.Time.day, 2, 10, QLatin1Char('0'))
                    .arg(v.Time.hour, 2, 10, QLatin1Char('0'))
                    .arg(v.Time.minute, 2, 10, QLatin1Char('0'))
                    .arg(v.Time.second, 2, 10, QLatin1Char('0'))
                    .toLatin1();
    }
    SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR, digits = 0;
    SQLULEN size = 1;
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
        Stamps[i] = SQL_TIMESTAMP_STRUCT{t.year, t.month, t.day, t.hour, t.minute, t.second, 0};
        cType = SQL_C_TYPE_TIMESTAMP, sqlType = SQL_TYPE_TIMESTAMP, size = 19, data = &Stamps[i];
        break;
      }
      case SQL_VALUE::TEXT:
      case SQL_VALUE::BINARY:
        if (v.Kind == SQL_VALUE::BINARY) cType = SQL_C_BINARY, sqlType = SQL_LONGVARBINARY;
        indicator = SQLLEN(v.Bytes.size());
        size = SQLULEN(qMax<qsizetype>(v.Bytes.size(), 1));
        if (!v.Bytes.isEmpty()) data = v.Bytes.data();
        break;
    }
    rc = ODBC::Api().BindParameter(Statement, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, size,
                                   digits, data, 0, &indicator);
  }
  Bound = ODBC::Succeeded(rc);
  return rc;
}

bool RECORDSET::OpenPrepared(const std::vector<SQL_VALUE> &values) {
  NextColumn = 0;
  AtEnd = true;
  if (!Prepared) {
    DB_FAILURE f;
    f.Message = QStringLiteral("The statement was not prepared");
    Db.ReportError(f, CallerTag);
    return false;
  }
  // The previous result ends here; the prepared statement stays.
  ODBC::Api().FreeStmt(Statement, SQL_CLOSE);
  SQLRETURN rc = BindValues(values);
  if (ODBC::Succeeded(rc)) rc = ODBC::Api().Execute(Statement);
  if (rc == SQL_NO_DATA) rc = SQL_SUCCESS;
  if (ODBC::Succeeded(rc)) rc = FirstRow();
  if (ODBC::Succeeded(rc)) return true;
  Db.CheckReturnCode(rc, CallerTag, Statement);
  ODBC::Api().FreeStmt(Statement, SQL_CLOSE);
  AtEnd = true;
  return false;
}

bool RECORDSET::DescribeColumns() {
  Fields.clear();
  AtEnd = true;
  SQLSMALLINT count = 0;
  if (!ODBC::Succeeded(ODBC::Api().NumResultCols(Statement, &count))) return false;
  Fields.resize(size_t(count > 0 ? count : 0));
  for (SQLSMALLINT i = 0; i < count; ++i) {
    SQLCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    if (!ODBC::Succeeded(ODBC::Api().DescribeCol(Statement, SQLUSMALLINT(i + 1), name, sizeof name, &nameLength,
                                                 &type, &size, &scale, &nullable)))
      return false;
    RECORDSET_FIELD_INFO &f = Fields[size_t(i)];
    f.Name = QString::fromUtf8(reinterpret_cast<const char *>(name), qMin<qsizetype>(nameLength, sizeof name - 1));
    f.SqlType = type;
    f.Precision = size;
    f.Scale = scale;
    f.Nullable = nullable;
  }
  return true;
}

bool RECORDSET::Close() {
  bool ok = true;
  if (Statement != SQL_NULL_HSTMT) {
    const SQLRETURN rc = ODBC::Api().FreeHandle(SQL_HANDLE_STMT, Statement);
    if (!ODBC::Succeeded(rc)) {
      Db.ReportError(DB_FAILURE::FromDiagnostics(rc, Db.Handle(), SQL_NULL_HSTMT),
                     StepTag(STEP{"DATABASE-4"}));
      ok = false;
    }
    Statement = SQL_NULL_HSTMT;
  }
  Fields.clear();
  AtEnd = true;
  Prepared = false;
  Bound = false;
  ReleaseLock();
  return ok;
}

void RECORDSET::FailMove(SQLRETURN rc) {
  Db.CheckReturnCode(rc, QStringLiteral("DATABASE-ZJ"), Statement);
  // A cursor that cannot move is at its end: a read loop must stop.
  AtEnd = true;
}

bool RECORDSET::MoveNext() {
  NextColumn = 0;
  if (!IsOpen() || AtEnd) {
    DB_FAILURE f;
    f.Message = QStringLiteral("Attempt to move past the end of the record set");
    Db.ReportError(f, QStringLiteral("DATABASE-ZJ"));
    return false;
  }
  const SQLRETURN rc = ODBC::Api().Fetch(Statement);
  if (rc == SQL_NO_DATA) {
    AtEnd = true;
    return true;
  }
  if (!ODBC::Succeeded(rc)) {
    FailMove(rc);
    return false;
  }
  return true;
}

bool RECORDSET::NextResultSet() {
  if (!IsOpen()) return false;
  const SQLRETURN rc = ODBC::Api().MoreResults(Statement);
  if (!ODBC::Succeeded(rc)) return false;
  NextColumn = 0;
  if (!DescribeColumns()) return false;
  if (Fields.empty()) return true;
  const SQLRETURN f = ODBC::Api().Fetch(Statement);
  AtEnd = f == SQL_NO_DATA;
  if (!AtEnd && !ODBC::Succeeded(f)) FailMove(f);
  return true;
}

bool RECORDSET::GetODBCFieldInfo(int index, RECORDSET_FIELD_INFO &info) const {
  if (index < 0 || size_t(index) >= Fields.size()) return false;
  info = Fields[size_t(index)];
  return true;
}

int64_t RECORDSET::GetFieldSize(int index) const {
  if (index < 0 || size_t(index) >= Fields.size()) return 0;
  return int64_t(Fields[size_t(index)].Precision);
}

// ---- reader core ----

// In the default-type mode a reader takes only a value of its own kind; the tag depends on
// whether the column's type was forced. The exact-type mode takes whatever the driver converts.
bool RECORDSET::Accepts(int index, int reader, STEP &step) const {
  const READER_TAGS &t = TAGS[reader];
  if (!UseDefaultFetchTypes) {
    step = STEP{t.Exact};
    return reader != R_BINARY || (size_t(index) < Fields.size() && IsBinaryType(Fields[size_t(index)].SqlType));
  }
  const int type = size_t(index) < Fields.size() ? Fields[size_t(index)].SqlType : 0;
  const bool numeric = type == SQL_NUMERIC, decimal = type == SQL_DECIMAL;
  bool forced = false, accepted = false;
  switch (reader) {
    case R_SHORT: forced = numeric; accepted = forced || type == SQL_SMALLINT; break;
    case R_LONG: forced = numeric; accepted = forced || type == SQL_SMALLINT || type == SQL_INTEGER; break;
    case R_LONG_EXACT: forced = numeric; accepted = forced || type == SQL_INTEGER; break;
    case R_BIGINT: accepted = type == SQL_BIGINT || type == SQL_INTEGER || type == SQL_SMALLINT; break;
    case R_DOUBLE: forced = numeric || decimal; accepted = forced || type == SQL_DOUBLE || type == SQL_FLOAT; break;
    case R_BYTE: accepted = type == SQL_BIT || type == SQL_TINYINT; break;
    case R_TIMESTAMP:
    case R_TIME: accepted = IsDateType(type); break;
    case R_CHAR:
    case R_TEXT: accepted = IsTextType(type) || numeric || decimal || type == SQL_BIGINT; break;
    case R_BINARY: accepted = IsBinaryType(type); break;
  }
  step = STEP{forced ? t.Forced : t.Default};
  return accepted;
}

RECORDSET::FETCH RECORDSET::FetchFixed(int index, SQLSMALLINT cType, void *buffer, SQLLEN size, STEP step) {
  SQLLEN indicator = 0;
  const SQLRETURN rc = ODBC::Api().GetData(Statement, SQLUSMALLINT(index + 1), cType, buffer, size, &indicator);
  if (!ODBC::Succeeded(rc)) {
    // The tag is composed only for a report: reads that succeed build no text.
    Db.CheckReturnCode(rc, StepTag(step), Statement);
    return FAILED;
  }
  NextColumn = index + 1;
  return indicator == SQL_NULL_DATA ? IS_NULL : VALUE;
}

RECORDSET::FETCH RECORDSET::FetchWhole(int index, SQLSMALLINT cType, ODBC::VALUE &value, STEP step) {
  const SQLRETURN rc = ODBC::GetWholeValue(Statement, SQLUSMALLINT(index + 1), cType, value);
  if (!ODBC::Succeeded(rc)) {
    value.Bytes = {};
    Db.CheckReturnCode(rc, StepTag(step), Statement);
    return FAILED;
  }
  NextColumn = index + 1;
  return value.IsNull ? IS_NULL : VALUE;
}

// Integers are fetched 64 bits wide and range-checked, so a value that does not fit the
// caller's variable is refused rather than cut by the driver.
bool RECORDSET::FetchInteger(int index, int64_t low, int64_t high, int64_t &value, int reader, const char *) {
  value = 0;
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, reader, step)) return false;
  SQLBIGINT v = 0;
  if (FetchFixed(index, SQL_C_SBIGINT, &v, sizeof v, step) != VALUE) return false;
  if (v < low || v > high) {
    DB_FAILURE f;
    f.Message = QStringLiteral("Numeric value out of range: ") + QString::number(v);
    Db.ReportError(f, StepTag(step));
    return false;
  }
  value = v;
  return true;
}

bool RECORDSET::GetFieldShort(int index, int16_t &value) {
  int64_t v = 0;
  const bool ok = FetchInteger(index, INT16_MIN, INT16_MAX, v, R_SHORT, nullptr);
  value = int16_t(v);
  return ok;
}

bool RECORDSET::GetFieldLong(int index, int32_t &value) {
  int64_t v = 0;
  const bool ok = FetchInteger(index, INT32_MIN, INT32_MAX, v, R_LONG, nullptr);
  value = int32_t(v);
  return ok;
}

bool RECORDSET::GetFieldLongExact(int index, int32_t &value) {
  int64_t v = 0;
  const bool ok = FetchInteger(index, INT32_MIN, INT32_MAX, v, R_LONG_EXACT, nullptr);
  value = int32_t(v);
  return ok;
}

bool RECORDSET::GetFieldBigInt(int index, int64_t &value) {
  return FetchInteger(index, INT64_MIN, INT64_MAX, value, R_BIGINT, nullptr);
}

bool RECORDSET::GetFieldByte(int index, uint8_t &value) {
  int64_t v = 0;
  const bool ok = FetchInteger(index, 0, 255, v, R_BYTE, nullptr);
  value = uint8_t(v);
  return ok;
}

bool RECORDSET::GetFieldDouble(int index, double &value) {
  value = 0.0;
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, R_DOUBLE, step)) return false;
  SQLDOUBLE v = 0;
  if (FetchFixed(index, SQL_C_DOUBLE, &v, sizeof v, step) != VALUE) return false;
  value = v;
  return true;
}

bool RECORDSET::GetFieldTimestamp(int index, DATE_RECORD &value) {
  value = DATE_RECORD{};
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, R_TIMESTAMP, step)) return false;
  SQL_TIMESTAMP_STRUCT ts{};
  if (FetchFixed(index, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, step) != VALUE) return false;
  value = DATE_RECORD{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, ts.fraction};
  return true;
}

bool RECORDSET::GetFieldTime(int index, TIME64 &value) {
  value = TIME64(0);
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, R_TIME, step)) return false;
  SQL_TIMESTAMP_STRUCT ts{};
  if (FetchFixed(index, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, step) != VALUE) return false;
  value = TimestampToTime(DATE_RECORD{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, ts.fraction});
  return true;
}

bool RECORDSET::GetFieldText(int index, QString &value, bool trim) {
  index = Resolve(index);
  STEP step;
  // The text is decoded into the caller's string, whose buffer serves row after row.
  if (!Accepts(index, R_TEXT, step)) {
    value.clear();
    return false;
  }
  // The UTF-8 read of the exact-type mode reports under its own step tag alone.
  const bool raw = Db.IsUtf8() && !UseDefaultFetchTypes;
  if (raw) step = STEP{"DATABASE-XX", true};
  ODBC::VALUE bytes;
  if (FetchWhole(index, SQL_C_CHAR, bytes, step) != VALUE) {
    value.clear();
    return false;
  }
  Db.DecodeTextInto(bytes.Bytes, value);
  if (trim) TrimRight(value);
  return !raw || !bytes.Bytes.isEmpty();
}

bool RECORDSET::GetFieldChar(int index, char16_t &value) {
  value = 0;
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, R_CHAR, step)) return false;
  ODBC::VALUE bytes;
  if (FetchWhole(index, SQL_C_CHAR, bytes, step) != VALUE) return false;
  const QString text = Db.DecodeText(bytes.Bytes);
  value = text.isEmpty() ? char16_t(0) : text.at(0).unicode();
  return true;
}

bool RECORDSET::GetFieldBinary(int index, QByteArray &value) {
  value.clear();
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, R_BINARY, step)) return false;
  ODBC::VALUE bytes;
  if (FetchWhole(index, SQL_C_BINARY, bytes, step) != VALUE) return false;
  value = bytes.Heap.isEmpty() ? bytes.Bytes.toByteArray() : bytes.Heap;
  return true;
}

// ---- whole rows ----

bool RECORDSET::ReadInto(const FIELD_TARGET &target, int column) {
  switch (target.Kind) {
    case FIELD_TARGET::SHORT: return GetFieldShort(column, *static_cast<int16_t *>(target.Pointer));
    case FIELD_TARGET::LONG: return GetFieldLong(column, *static_cast<int32_t *>(target.Pointer));
    case FIELD_TARGET::BIGINT: return GetFieldBigInt(column, *static_cast<int64_t *>(target.Pointer));
    case FIELD_TARGET::DOUBLE: return GetFieldDouble(column, *static_cast<double *>(target.Pointer));
    case FIELD_TARGET::TEXT: return GetFieldText(column, *static_cast<QString *>(target.Pointer), false);
    case FIELD_TARGET::WCHAR: return GetFieldChar(column, *static_cast<char16_t *>(target.Pointer));
    case FIELD_TARGET::QCHAR: {
      char16_t c = 0;
      const bool ok = GetFieldChar(column, c);
      *static_cast<QChar *>(target.Pointer) = QChar(c);
      return ok;
    }
    case FIELD_TARGET::CHAR: {
      char16_t c = 0;
      const bool ok = GetFieldChar(column, c);
      *static_cast<char *>(target.Pointer) = c == 0 ? '\0' : CP1252::EncodeChar(c);
      return ok;
    }
    case FIELD_TARGET::BYTE: return GetFieldByte(column, *static_cast<uint8_t *>(target.Pointer));
    case FIELD_TARGET::TIME: return GetFieldTime(column, *static_cast<TIME64 *>(target.Pointer));
    case FIELD_TARGET::TIMESTAMP: return GetFieldTimestamp(column, *static_cast<DATE_RECORD *>(target.Pointer));
    case FIELD_TARGET::BINARY: return GetFieldBinary(column, *static_cast<QByteArray *>(target.Pointer));
    case FIELD_TARGET::END: break;
  }
  return false;
}

bool RECORDSET::ReadFields(int first, int count, std::initializer_list<FIELD_TARGET> targets) {
  if (!IsOpen() || AtEnd) return false;
  first = Resolve(first);
  int end = int(Fields.size());
  if (count > 0 && first + count < end) end = first + count;
  bool all = true;
  const FIELD_TARGET *target = targets.begin();
  for (int column = first; column < end; ++column, ++target) {
    if (target == targets.end() || target->Kind == FIELD_TARGET::END) break;
    // A binary column goes only into a byte array; anything else ends the read there.
    if (IsBinaryType(Fields[size_t(column)].SqlType) && target->Kind != FIELD_TARGET::BINARY) return false;
    if (!ReadInto(*target, column)) all = false;
  }
  return all;
}
