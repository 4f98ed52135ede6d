/*
 * Reads the rows of a query through a cursor of the back end. Start closes what was open, takes
 * the lock when asked and gets a cursor; OpenSql then runs the text at once, while Prepare leaves
 * the run to OpenPrepared. AtEnd tells whether there is a current row, and MoveNext advances it.
 * The field readers share one path: Resolve settles the column, Accepts checks the type, the
 * cursor fetches, and Fetched reports a failure or moves NextColumn on. Close gives back both
 * cursor and lock.
 */
#include "database/recordset.h"

#include "database/odbc_api.h"
#include "database/query_ostrstream.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"

#include <atomic>
#include <limits>

namespace {

// Process-wide: false lets the back end convert values, true makes the readers check the column
// type first. It is atomic because readers on several threads may load it while it is being set.
std::atomic<bool> UseDefaultFetchTypes{false};

// The values index TAGS, so a new reader needs its row there at the same position.
enum READER { R_SHORT, R_LONG, R_LONG_EXACT, R_BIGINT, R_DOUBLE, R_CHAR, R_BYTE, R_TIMESTAMP, R_TIME, R_TEXT, R_BINARY };

// Step tags of each reader: exact-type mode, default-type mode with a forced type, otherwise.
struct READER_TAGS {
  const char *Exact;
  // May be null: AcceptsByType marks a type as forced only for the short, long and double readers,
  // whose rows have this tag.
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
  // Both the older ODBC codes and the SQL_TYPE_ codes of ODBC 3 are taken, since a column may be
  // described with either.
  return t == SQL_DATE || t == SQL_TIME || t == SQL_TIMESTAMP || t == SQL_TYPE_DATE || t == SQL_TYPE_TIME ||
         t == SQL_TYPE_TIMESTAMP;
}

void TrimRight(QString &s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1).isSpace()) --n;
  s.truncate(n);
}

}  // namespace

void RECORDSET::SetUseDefaultFetchTypes(bool useDefault) { UseDefaultFetchTypes = useDefault; }

RECORDSET::RECORDSET(DATABASE &database, bool lockWhileOpen) : Db(database), LockWhileOpen(lockWhileOpen) {}

RECORDSET::~RECORDSET() { Close(); }

QString RECORDSET::StepTag(STEP step) const {
  // With the caller tag "load", step DATABASE-5E is reported as load/DATABASE-5E; a step marked
  // Alone leaves the caller out.
  const QString s = QString::fromLatin1(step.Tag);
  return CallerTag.isEmpty() || step.Alone ? s : CallerTag + QLatin1Char('/') + s;
}

void RECORDSET::ReleaseLock() {
  // LockHeld pairs each Unlock with the Lock taken in Start. Without it a second Close, such as
  // the destructor's, would unlock once too often.
  if (!LockHeld) return;
  LockHeld = false;
  Db.Unlock();
}

bool RECORDSET::OpenSql(const QUERY_OSTRSTREAM &statement, const QString &tag, OPEN_TYPE type) {
  return OpenSql(statement.str(), tag, type);
}

// Takes the lock when asked, notes the statement and gets a statement of the back end; false,
// reported, when the connection is closed.
bool RECORDSET::Start(const QString &statement, const QString &tag) {
  // The former cursor and its lock go first, so reopening does not take the lock a second time.
  Close();
  CallerTag = tag;
  NextColumn = 0;
  if (LockWhileOpen) {
    Db.Lock();
    // Set at once, so that Close can give the lock back when a later step fails.
    LockHeld = true;
  }
  Db.LastStatement = statement;
  Cursor = Db.NewCursor();
  if (Cursor) return true;
  Db.ReportError(DATABASE::NotOpen(), tag);
  Close();
  return false;
}

// The outcome of a run: standing on the first row, at the end, or failed (reported, closed).
bool RECORDSET::Opened(DB_STEP first) {
  // END is a success without rows. The failure text is read from the cursor, so OpenSql closes it
  // only after this returns; OpenPrepared keeps the cursor, and the statement stays prepared for
  // another run.
  AtEnd = first != DB_STEP::ROW;
  if (first != DB_STEP::FAILED) return true;
  Db.ReportError(Cursor->Failure(), CallerTag);
  return false;
}

bool RECORDSET::OpenSql(const QString &statement, const QString &tag, OPEN_TYPE) {
  if (!Start(statement, tag)) return false;
  if (Opened(Cursor->Open(statement))) return true;
  Close();
  return false;
}

bool RECORDSET::Prepare(const QUERY_OSTRSTREAM &statement, const QString &tag) {
  return Prepare(statement.str(), tag);
}

bool RECORDSET::Prepare(const QString &statement, const QString &tag) {
  if (!Start(statement, tag)) return false;
  if (!Cursor->Prepare(statement)) {
    Db.ReportError(Cursor->Failure(), tag);
    Close();
    return false;
  }
  Prepared = true;
  return true;
}

bool RECORDSET::OpenPrepared(std::vector<SQL_VALUE> values) {
  NextColumn = 0;
  // Set before the run, so that a call refused as unprepared does not leave an earlier row looking
  // current.
  AtEnd = true;
  if (!Prepared) {
    Db.ReportError(DB_FAILURE::Of(QStringLiteral("The statement was not prepared")), CallerTag);
    return false;
  }
  return Opened(Cursor->Run(values));
}

bool RECORDSET::Close() {
  bool ok = true;
  // The failure has to be read before the cursor is reset. The cleanup below runs either way, so a
  // cursor that fails to close does not keep the lock.
  if (Cursor && !Cursor->Close()) {
    Db.ReportError(Cursor->Failure(), StepTag(STEP{"DATABASE-4"}));
    ok = false;
  }
  Cursor.reset();
  AtEnd = true;
  Prepared = false;
  ReleaseLock();
  return ok;
}

bool RECORDSET::MoveNext() {
  NextColumn = 0;
  // Having no current row is reported as an error. Stepping off the last row is not: that call
  // returns true and sets AtEnd, so a read loop must test AtEnd and not this result.
  if (!IsOpen() || AtEnd) {
    Db.ReportError(DB_FAILURE::Of(QStringLiteral("Attempt to move past the end of the record set")),
                   QStringLiteral("DATABASE-ZJ"));
    return false;
  }
  const DB_STEP next = Cursor->Next();
  AtEnd = next != DB_STEP::ROW;
  if (next != DB_STEP::FAILED) return true;
  // A cursor that cannot move is at its end: a read loop must stop.
  Db.ReportError(Cursor->Failure(), QStringLiteral("DATABASE-ZJ"));
  return false;
}

bool RECORDSET::NextResultSet() {
  if (!IsOpen()) return false;
  DB_STEP first = DB_STEP::END;
  // With no further result set, the position in the present one is left as it was. A further one
  // that fails is reported and still returns true, with AtEnd set.
  if (!Cursor->NextResult(first)) return false;
  NextColumn = 0;
  AtEnd = first != DB_STEP::ROW;
  if (first == DB_STEP::FAILED) Db.ReportError(Cursor->Failure(), QStringLiteral("DATABASE-ZJ"));
  return true;
}

int16_t RECORDSET::GetODBCFieldCount() const { return Cursor ? int16_t(Cursor->Columns().size()) : 0; }

bool RECORDSET::GetODBCFieldInfo(int index, RECORDSET_FIELD_INFO &info) const {
  if (!Cursor) return false;
  const std::vector<RECORDSET_FIELD_INFO> &fields = Cursor->Columns();
  // The sign is tested before the cast, which would turn -1 into a huge index. On false, info is
  // left unchanged.
  if (index < 0 || size_t(index) >= fields.size()) return false;
  info = fields[size_t(index)];
  return true;
}

int64_t RECORDSET::GetFieldSize(int index) const {
  RECORDSET_FIELD_INFO info;
  // This is the column's Precision, not the length of the value in the current row; a closed set
  // or a bad index gives 0.
  return GetODBCFieldInfo(index, info) ? int64_t(info.Precision) : 0;
}

// ---- reader core ----

// In the default-type mode a reader takes only a value of its own kind; the tag depends on
// whether the column's type was forced. The exact-type mode takes whatever the back end converts.
inline bool RECORDSET::Accepts(int index, int reader, STEP &step) const {
  // Relaxed order is enough because the flag guards no other data. A closed set goes on to
  // AcceptsByType, which refuses it, so a reader may use Cursor after a true result.
  if (Cursor && !UseDefaultFetchTypes.load(std::memory_order_relaxed)) {
    step = STEP{TAGS[reader].Exact};
    return reader != R_BINARY || Cursor->IsBinary(index);
  }
  return AcceptsByType(index, reader, step);
}

bool RECORDSET::AcceptsByType(int index, int reader, STEP &step) const {
  const READER_TAGS &t = TAGS[reader];
  if (!Cursor) {
    step = STEP{t.Exact};
    return false;
  }
  const std::vector<RECORDSET_FIELD_INFO> &fields = Cursor->Columns();
  // An index outside the columns gets type 0, which no case below accepts.
  const int type = size_t(index) < fields.size() ? fields[size_t(index)].SqlType : 0;
  const bool numeric = type == SQL_NUMERIC, decimal = type == SQL_DECIMAL;
  // Forced changes only the tag: for the long reader a NUMERIC column gives DATABASE-5C, an
  // INTEGER column DATABASE-5D.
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
  // The tag is set for a refused type as well, but the readers then return false without a report.
  step = STEP{forced ? t.Forced : t.Default};
  return accepted;
}

inline DB_FETCH RECORDSET::Fetched(DB_FETCH fetch, int index, STEP step) {
  if (fetch == DB_FETCH::FAILED) {
    ReportFailure(step);
    return fetch;
  }
  // NULL moves the position on just as a value does; only a failed fetch leaves it. A row with
  // NULLs therefore stays in step when read column after column.
  NextColumn = index + 1;
  return fetch;
}

// The tag is composed only for a report: reads that succeed build no text.
void RECORDSET::ReportFailure(STEP step) { Db.ReportError(Cursor->Failure(), StepTag(step)); }

// Integers are fetched 64 bits wide and range-checked, so a value that does not fit the
// caller's variable is refused rather than cut.
bool RECORDSET::FetchInteger(int index, int64_t low, int64_t high, int64_t &value, int reader) {
  value = 0;
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, reader, step)) return false;
  int64_t v = 0;
  if (Fetched(Cursor->GetInt64(index, v), index, step) != DB_FETCH::VALUE) return false;
  // Read by GetFieldShort, 40000 is above 32767: it is reported and the caller keeps 0. NextColumn
  // has already moved past the column.
  if (v < low || v > high) {
    Db.ReportError(DB_FAILURE::Of(QStringLiteral("Numeric value out of range: ") + QString::number(v)), StepTag(step));
    return false;
  }
  value = v;
  return true;
}

bool RECORDSET::GetFieldShort(int index, int16_t &value) {
  int64_t v = 0;
  const bool ok = FetchInteger(index, INT16_MIN, INT16_MAX, v, R_SHORT);
  // The cast loses nothing, as v is either within the limits or 0.
  value = int16_t(v);
  return ok;
}

bool RECORDSET::GetFieldLong(int index, int32_t &value) {
  int64_t v = 0;
  const bool ok = FetchInteger(index, INT32_MIN, INT32_MAX, v, R_LONG);
  value = int32_t(v);
  return ok;
}

bool RECORDSET::GetFieldLongExact(int index, int32_t &value) {
  int64_t v = 0;
  // Differs from GetFieldLong in its tags and, in default-type mode, in refusing a SMALLINT
  // column.
  const bool ok = FetchInteger(index, INT32_MIN, INT32_MAX, v, R_LONG_EXACT);
  value = int32_t(v);
  return ok;
}

bool RECORDSET::GetFieldBigInt(int index, int64_t &value) {
  // The limits span the whole type, so the range check turns nothing away.
  return FetchInteger(index, INT64_MIN, INT64_MAX, value, R_BIGINT);
}

bool RECORDSET::GetFieldByte(int index, uint8_t &value) {
  int64_t v = 0;
  const bool ok = FetchInteger(index, 0, 255, v, R_BYTE);
  value = uint8_t(v);
  return ok;
}

bool RECORDSET::GetFieldDouble(int index, double &value) {
  value = 0.0;
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, R_DOUBLE, step)) return false;
  double v = 0;
  // Fetching into a local keeps the caller's 0.0 in place on NULL or failure, whatever the cursor
  // wrote.
  if (Fetched(Cursor->GetDouble(index, v), index, step) != DB_FETCH::VALUE) return false;
  value = v;
  return true;
}

bool RECORDSET::GetFieldTimestamp(int index, DATE_RECORD &value) {
  value = DATE_RECORD{};
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, R_TIMESTAMP, step)) return false;
  DATE_RECORD v;
  if (Fetched(Cursor->GetTimestamp(index, v), index, step) != DB_FETCH::VALUE) return false;
  value = v;
  return true;
}

bool RECORDSET::GetFieldTime(int index, TIME64 &value) {
  value = TIME64(0);
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, R_TIME, step)) return false;
  DATE_RECORD v;
  // A time is fetched as a full timestamp and then converted; NULL leaves the 0 set above.
  if (Fetched(Cursor->GetTimestamp(index, v), index, step) != DB_FETCH::VALUE) return false;
  value = TimestampToTime(v);
  return true;
}

bool RECORDSET::GetFieldText(int index, QString &value, bool trim) {
  index = Resolve(index);
  STEP step;
  // The text is decoded into the caller's string, whose buffer serves row after row.
  if (!Accepts(index, R_TEXT, step)) {
    // The string is not cleared on entry as in the other readers, so each failing path clears it;
    // otherwise the text of the previous row would remain.
    value.clear();
    return false;
  }
  // The UTF-8 read of the exact-type mode reports under its own step tag alone, and an empty
  // text reads like NULL (false).
  if (Db.IsUtf8() && !UseDefaultFetchTypes.load(std::memory_order_relaxed)) {
    if (Fetched(Cursor->GetUtf8Text(index, value), index, STEP{"DATABASE-XX", true}) != DB_FETCH::VALUE) {
      value.clear();
      return false;
    }
    // Bytes always decode to at least one character.
    const bool any = !value.isEmpty();
    // Emptiness was noted before trimming: a text of blanks returns true with an empty value,
    // while an empty text returns false.
    if (trim) TrimRight(value);
    return any;
  }
  DB_VALUE bytes;
  // Reached in default-type mode or when the connection is not UTF-8: the bytes are fetched as
  // they are and decoded by the connection.
  if (Fetched(Cursor->GetBytes(index, false, bytes), index, step) != DB_FETCH::VALUE) {
    value.clear();
    return false;
  }
  Db.DecodeTextInto(bytes.Bytes, value);
  // As in the UTF-8 read: an empty text reads like NULL.
  const bool any = !value.isEmpty();
  if (trim) TrimRight(value);
  return any;
}

bool RECORDSET::GetFieldChar(int index, char16_t &value) {
  value = 0;
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, R_CHAR, step)) return false;
  DB_VALUE bytes;
  if (Fetched(Cursor->GetBytes(index, false, bytes), index, step) != DB_FETCH::VALUE) return false;
  const QString text = Db.DecodeText(bytes.Bytes);
  // Unlike GetFieldText, an empty text returns true here, with 0. Of a longer text only the first
  // UTF-16 unit is kept, so AB gives A.
  value = text.isEmpty() ? char16_t(0) : text.at(0).unicode();
  return true;
}

bool RECORDSET::GetFieldBinary(int index, QByteArray &value) {
  value.clear();
  index = Resolve(index);
  STEP step;
  if (!Accepts(index, R_BINARY, step)) return false;
  DB_VALUE bytes;
  if (Fetched(Cursor->GetBytes(index, true, bytes), index, step) != DB_FETCH::VALUE) return false;
  // Bytes is a view, so it is copied into an array that outlasts the local buffer; a filled Heap
  // is already a byte array and is handed on.
  value = bytes.Heap.isEmpty() ? bytes.Bytes.toByteArray() : bytes.Heap;
  return true;
}

// ---- whole rows ----

bool RECORDSET::ReadInto(const FIELD_TARGET &target, int column) {
  // Pointer carries no type, so Kind must match the variable it points to; the casts below rely on
  // that.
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
      // On NULL or failure c stays 0 and is stored as a null character, without going through the
      // code page.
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
  int end = GetODBCFieldCount();
  // A count of 0 or less reads to the last column, and a larger one is cut there. With 5 columns,
  // first 2 and count 2 give end 4, so columns 2 and 3 are read.
  if (count > 0 && first + count < end) end = first + count;
  bool all = true;
  const FIELD_TARGET *target = targets.begin();
  for (int column = first; column < end; ++column, ++target) {
    // Fewer targets than columns simply ends the read and does not make the result false.
    if (target == targets.end() || target->Kind == FIELD_TARGET::END) break;
    // A binary column goes only into a byte array; anything else ends the read there.
    if (target->Kind != FIELD_TARGET::BINARY && Cursor->IsBinary(column)) return false;
    // A NULL, refused or failed column makes the result false, but reading goes on, so one NULL
    // does not leave later targets holding the previous row's values.
    if (!ReadInto(*target, column)) all = false;
  }
  return all;
}
