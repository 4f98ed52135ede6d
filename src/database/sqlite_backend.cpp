// The SQLite back end (see sqlite_backend.h).
//
// A cursor steps its statement, so while it stands on a row it holds a read transaction on its
// connection. Before any other statement starts on that connection, the cursors that still stand
// on a row read the rest of their rows into memory and let their statement go (ReadAhead): every
// statement thus starts from the latest committed data, as it did through the ODBC driver (which
// read each whole result at once), a write never meets its own connection's old snapshot, and a
// rollback never cuts a result off. A plain read (the common case) keeps only its current row.
#include "database/sqlite_backend.h"

#include "database/database.h"
#include "database/sqlite_api.h"
#include "foundation/dates.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

// The ODBC SQL types the SQLite ODBC driver gives for declared column types.
namespace {
constexpr int16_t T_CHAR = 1, T_NUMERIC = 2, T_INTEGER = 4, T_SMALLINT = 5, T_DOUBLE = 8, T_VARCHAR = 12,
                  T_LONGVARCHAR = -1, T_BINARY = -2, T_BIGINT = -5, T_TINYINT = -6, T_BIT = -7, T_DATE = 91,
                  T_TIME = 92, T_TIMESTAMP = 93;
}  // namespace

namespace SQLITE_BACKEND {

DB_FAILURE FailureOf(sqlite3 *db, int resultCode) {
  const SQLITE_CALLS &lite = SQLITE::Api();
  const int primary = resultCode & 0xFF;
  // The connection's own message when it describes this result (a test seam may answer a code the
  // connection never saw).
  const char *text = db && (lite.errcode(db) & 0xFF) == primary ? lite.errmsg(db) : sqlite3_errstr(resultCode);
  DB_FAILURE f;
  f.ReturnCode = -1;
  f.Message = QString::fromUtf8(text ? text : "unknown error") + QStringLiteral(" (%1)").arg(primary);
  f.State = QStringLiteral("State:%1,Native:%2,Origin:[SQLite]")
                .arg(primary == SQLITE_CONSTRAINT ? QStringLiteral("23000") : QStringLiteral("HY000"))
                .arg(primary);
  f.Fault = DB_BACKEND::FaultOfSqliteCode(resultCode);
  return f;
}

}  // namespace SQLITE_BACKEND

DB_FAULT DB_BACKEND::FaultOfSqliteCode(int resultCode) {
  switch (resultCode & 0xFF) {
    case SQLITE_FULL:
      return DB_FAULT::DISK_FULL;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      return DB_FAULT::IO_ERROR;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return DB_FAULT::READ_ONLY;
    case SQLITE_NOMEM:
      return DB_FAULT::NO_MEMORY;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DB_FAULT::LOCKED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return DB_FAULT::CORRUPT;
    default:
      return DB_FAULT::NONE;
  }
}

namespace {

using SQLITE_BACKEND::FailureOf;

const SQLITE_CALLS &Lite() { return SQLITE::Api(); }

DB_FAILURE Invalid(const char *state, const char *message) {
  DB_FAILURE f;
  f.Message = QString::fromLatin1(message);
  f.State = QStringLiteral("State:%1,Native:0,Origin:[SQLite]").arg(QLatin1String(state));
  return f;
}

// ---- values as the SQLite ODBC driver converts them ----

// One value of the current row: its storage class and whichever of the number or the bytes it has.
struct CELL {
  int Type = SQLITE_NULL;
  int64_t Integer = 0;
  double Real = 0;
  const char *Data = nullptr;  // text (NUL-terminated) or blob
  int Size = 0;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// An integer from the start of a text, as strtoll reads it in base 0 ("0x10" is 16, as through
// the driver); false when the text starts with no number.
bool TextToInteger(const char *text, int64_t &value) {
  if (!text) return false;
  char *end = nullptr;
  const long long v = std::strtoll(text, &end, 0);
  if (end == text) return false;
  value = v;
  return true;
}

// A double from the start of a text, whatever the process locale; false when there is none.
bool TextToDouble(const char *text, int size, double &value) {
  if (!text) return false;
  const char *p = text, *end = text + size;
  while (p < end && IsSpace(*p)) ++p;
  if (p < end && *p == '+') ++p;
  const std::from_chars_result r = std::from_chars(p, end, value);
  return r.ec == std::errc() && r.ptr != p;
}

bool ToInteger(const CELL &c, int64_t &value) {
  switch (c.Type) {
    case SQLITE_INTEGER:
      value = c.Integer;
      return true;
    case SQLITE_FLOAT:
      if (!std::isfinite(c.Real) || std::fabs(c.Real) >= 9.2e18) return false;
      value = int64_t(c.Real);
      return true;
    case SQLITE_TEXT:
      return TextToInteger(c.Data, value);
    default:
      return false;
  }
}

bool ToDouble(const CELL &c, double &value) {
  switch (c.Type) {
    case SQLITE_INTEGER:
      value = double(c.Integer);
      return true;
    case SQLITE_FLOAT:
      value = c.Real;
      return true;
    case SQLITE_TEXT:
      return TextToDouble(c.Data, c.Size, value);
    default:
      return false;
  }
}

// Reads up to `most` digits; false when there is none.
bool Digits(const char *&p, const char *end, int most, int &value) {
  value = 0;
  int n = 0;
  while (p < end && n < most && *p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0'), ++n;
  return n > 0;
}

// "H:M[:S[.fraction]]" at p.
bool ParseTime(const char *&p, const char *end, DATE_RECORD &r) {
  int hour = 0, minute = 0, second = 0;
  if (!Digits(p, end, 2, hour) || p >= end || *p != ':') return false;
  ++p;
  if (!Digits(p, end, 2, minute)) return false;
  if (p < end && *p == ':') {
    ++p;
    if (!Digits(p, end, 2, second)) return false;
    if (p < end && *p == '.') {
      ++p;
      uint32_t fraction = 0;
      int n = 0;
      for (; p < end && *p >= '0' && *p <= '9'; ++p, ++n)
        if (n < 9) fraction = fraction * 10 + uint32_t(*p - '0');
      for (; n < 9; ++n) fraction *= 10;
      r.fraction = fraction;
    }
  }
  if (hour > 23 || minute > 59 || second > 61) return false;
  r.hour = uint16_t(hour), r.minute = uint16_t(minute), r.second = uint16_t(second);
  return true;
}

// "YYYY-MM-DD HH:MM:SS", the text the SQL builder writes for a time (the driver's own text of a
// bound time adds a fraction, which compares unequal to it).
constexpr int TIME_TEXT_SIZE = 19;

// The fields of 19 bytes of that shape (digits where it has '0', its separators elsewhere),
// checked as the general reading below checks them: the common case of a stored time, read at
// fixed places. False when the bytes have another shape (`plain` false) or are no valid time.
bool PlainTimeText(const char *t, DATE_RECORD &r, bool &plain) {
  plain = t[4] == '-' && t[7] == '-' && t[10] == ' ' && t[13] == ':' && t[16] == ':';
  bool digits = true;
  const auto n = [t, &digits](int at) {
    const unsigned high = unsigned(t[at] - '0'), low = unsigned(t[at + 1] - '0');
    digits &= (high <= 9) & (low <= 9);
    return int(high * 10 + low);
  };
  const int year = n(0) * 100 + n(2), month = n(5), day = n(8), hour = n(11), minute = n(14), second = n(17);
  plain = plain && digits;
  if (!plain) return false;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  if (hour > 23 || minute > 59 || second > 61) return false;
  r.year = int16_t(year), r.month = uint16_t(month), r.day = uint16_t(day);
  r.hour = uint16_t(hour), r.minute = uint16_t(minute), r.second = uint16_t(second);
  return true;
}

// A date and time text as the driver reads one: "Y-M-D" (or with '/' or '.'), then optionally a
// blank or 'T' and "H:M[:S[.fraction]]", a zone mark at the end ignored; a time alone is today's.
// Anything else (an impossible date too) is no time.
bool TextToTimestamp(const char *text, int size, DATE_RECORD &r) {
  r = DATE_RECORD{};
  if (!text) return false;
  if (size == TIME_TEXT_SIZE) {
    bool plain = false;
    const bool valid = PlainTimeText(text, r, plain);
    if (plain) return valid;
  }
  const char *p = text, *end = text + size;
  while (p < end && IsSpace(*p)) ++p;
  while (end > p && IsSpace(end[-1])) --end;
  const char *start = p;
  int year = 0, month = 0, day = 0;
  if (Digits(p, end, 4, year) && p < end && (*p == '-' || *p == '/' || *p == '.') && p - start == 4) {
    const char sep = *p++;
    if (!Digits(p, end, 2, month) || p >= end || *p != sep) return false;
    ++p;
    if (!Digits(p, end, 2, day)) return false;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    r.year = int16_t(year), r.month = uint16_t(month), r.day = uint16_t(day);
    if (p < end && (*p == ' ' || *p == 'T')) {
      ++p;
      while (p < end && *p == ' ') ++p;
      if (!ParseTime(p, end, r)) return false;
    }
  } else {
    p = start;
    if (!ParseTime(p, end, r)) return false;
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    r.year = int16_t(today.tm_year + 1900), r.month = uint16_t(today.tm_mon + 1), r.day = uint16_t(today.tm_mday);
  }
  if (p < end && (*p == 'Z' || *p == 'z' || *p == '+' || *p == '-')) return true;
  return p == end;
}

// The ODBC SQL type and size the driver gives a declared column type; 0 when nothing is declared.
int16_t DeclaredSqlType(const char *declared, uint64_t &size) {
  size = 255;
  if (!declared || !*declared) return 0;
  const QByteArray d = QByteArray(declared).toLower();
  const auto sized = [&d](uint64_t fallback) {
    const qsizetype open = d.indexOf('(');
    bool ok = false;
    const uint64_t n = open >= 0 ? d.mid(open + 1, d.indexOf(')', open) - open - 1).trimmed().toULongLong(&ok) : 0;
    return ok && n > 0 ? n : fallback;
  };
  if (d.contains("int")) {
    if (d.contains("bigint")) return size = 20, T_BIGINT;
    if (d.contains("smallint")) return size = 6, T_SMALLINT;
    if (d.contains("tinyint")) return size = 4, T_TINYINT;
    return size = 10, T_INTEGER;
  }
  if (d.contains("blob") || d.contains("binary") || d.contains("image") || d.contains("bytea")) return T_BINARY;
  if (d.contains("text") || d.contains("clob") || d.contains("memo") || d.contains("longvarchar"))
    return size = 65536, T_LONGVARCHAR;
  if (d.contains("char")) return size = sized(255), T_VARCHAR;
  if (d.contains("float") || d.contains("double") || d.contains("real") || d.contains("numeric"))
    return size = 54, T_DOUBLE;
  if (d.contains("decimal")) return size = sized(255), T_VARCHAR;
  if (d.contains("timestamp") || d.contains("datetime")) return size = 32, T_TIMESTAMP;
  if (d.contains("date")) return size = 10, T_DATE;
  if (d.contains("time")) return size = 8, T_TIME;
  if (d.contains("bit") || d.contains("bool")) return size = 1, T_BIT;
  return T_VARCHAR;
}

// The type the driver gives an undeclared column (an expression): that of its first value.
int16_t ValueSqlType(int storageClass, uint64_t &size) {
  switch (storageClass) {
    case SQLITE_INTEGER: return size = 10, T_INTEGER;
    case SQLITE_FLOAT: return size = 54, T_DOUBLE;
    case SQLITE_BLOB: return size = 255, T_BINARY;
    default: return size = 255, T_VARCHAR;
  }
}

// "X'0A1B'", the driver's text of a byte value.
QByteArray BlobText(const char *data, int size) {
  return "X'" + QByteArray(data, size).toHex().toUpper() + '\'';
}

// ---- parameters ----

// A time as that text, written to `text`.
void WriteTimeText(const DATE_RECORD &t, char *text) {
  const auto put = [&text](int at, unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + i] = char('0' + value % 10);
  };
  put(0, unsigned(t.year < 0 ? 0 : t.year) % 10000, 4);
  put(5, t.month % 100, 2);
  put(8, t.day % 100, 2);
  put(11, t.hour % 100, 2);
  put(14, t.minute % 100, 2);
  put(17, t.second % 100, 2);
  text[4] = text[7] = '-';
  text[10] = ' ';
  text[13] = text[16] = ':';
}

// UTF-8 of UTF-16 text written to `out` (room for 3 bytes a unit), exactly as QString::toUtf8
// writes it: a surrogate without its pair becomes '?'. Returns the end.
char *WriteUtf8(QStringView text, char *out) {
  const char16_t *p = text.utf16(), *end = p + text.size();
  while (p < end) {
    // Plain ASCII (most texts), four units at a time.
    while (end - p >= 4) {
      uint64_t units;
      std::memcpy(&units, p, sizeof units);
      if (units & 0xFF80FF80FF80FF80ULL) break;
      out[0] = char(p[0]);
      out[1] = char(p[1]);
      out[2] = char(p[2]);
      out[3] = char(p[3]);
      p += 4;
      out += 4;
    }
    if (p == end) break;
    const char16_t u = *p++;
    if (u < 0x80) {
      *out++ = char(u);
    } else if (u < 0x800) {
      *out++ = char(0xC0 | (u >> 6));
      *out++ = char(0x80 | (u & 0x3F));
    } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
      const char32_t c = QChar::surrogateToUcs4(u, *p++);
      *out++ = char(0xF0 | (c >> 18));
      *out++ = char(0x80 | ((c >> 12) & 0x3F));
      *out++ = char(0x80 | ((c >> 6) & 0x3F));
      *out++ = char(0x80 | (c & 0x3F));
    } else if (QChar::isSurrogate(u)) {
      *out++ = '?';
    } else {
      *out++ = char(0xE0 | (u >> 12));
      *out++ = char(0x80 | ((u >> 6) & 0x3F));
      *out++ = char(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The bytes a cursor binds for one parameter (a text's UTF-8, a time's text), kept until its next
// run: SQLite reads them where they are. The room grows to the longest value and is reused, so a
// run converts its texts without allocating.
class BOUND_TEXT {
 public:
  QByteArrayView Utf8(QStringView text) {
    char *start = Room(text.size() * 3);
    return QByteArrayView(start, WriteUtf8(text, start) - start);
  }
  QByteArrayView Time(const DATE_RECORD &t) {
    char *start = Room(TIME_TEXT_SIZE);
    WriteTimeText(t, start);
    return QByteArrayView(start, TIME_TEXT_SIZE);
  }

 private:
  char *Room(qsizetype size) {
    if (size > Size || !Data) {
      Size = std::max<qsizetype>(size, 32);
      Data = std::make_unique<char[]>(size_t(Size));
    }
    return Data.get();
  }
  std::unique_ptr<char[]> Data;
  qsizetype Size = 0;
};

// Binds a value: a text's or a time's bytes kept in `text` until the next run, a blob copied by
// SQLite, so nothing of the caller's is read after the run.
int BindValue(sqlite3_stmt *st, int index, const SQL_VALUE &v, BOUND_TEXT &text) {
  const SQLITE_CALLS &lite = Lite();
  QByteArrayView bytes;
  switch (v.Kind) {
    case SQL_VALUE::NULL_VALUE: return lite.bind_null(st, index);
    case SQL_VALUE::INTEGER: return lite.bind_int64(st, index, v.Integer);
    case SQL_VALUE::DOUBLE: return lite.bind_double(st, index, v.Double);
    case SQL_VALUE::TIME: bytes = text.Time(v.Time); break;
    case SQL_VALUE::TEXT: bytes = text.Utf8(v.Text); break;
    case SQL_VALUE::BINARY:
      return lite.bind_blob(st, index, v.Bytes.isEmpty() ? "" : v.Bytes.constData(), int(v.Bytes.size()),
                            SQLITE_TRANSIENT);
  }
  // Never a null pointer: SQLite would bind NULL for an empty text.
  return lite.bind_text(st, index, bytes.isEmpty() ? "" : bytes.data(), int(bytes.size()), SQLITE_STATIC);
}

// DATABASE's parameters: 'b' bytes, any other letter text (the untyped forms pass only 'b').
int BindParameter(sqlite3_stmt *st, int index, const SQL_PARAMETER &p, bool typed) {
  const char type = typed ? p.Type : 'b';
  const char *data = p.Bytes.isEmpty() ? "" : p.Bytes.data();
  if (type == 'b') return Lite().bind_blob(st, index, data, int(p.Bytes.size()), SQLITE_TRANSIENT);
  return Lite().bind_text(st, index, data, int(p.Bytes.size()), SQLITE_TRANSIENT);
}

class SQLITE_CURSOR;

// The connection itself, shared by the DB_CONNECTION and its cursors so that a cursor left open
// past Disconnect still ends safely.
class SQLITE_LINK {
 public:
  explicit SQLITE_LINK(sqlite3 *db) : Db(db) {}
  ~SQLITE_LINK() { Lite().close_v2(Db); }
  SQLITE_LINK(const SQLITE_LINK &) = delete;
  SQLITE_LINK &operator=(const SQLITE_LINK &) = delete;

  sqlite3 *Db;
  // UTF-8 of the statement being prepared (kept between statements).
  QByteArray Text;
  // The journal mode the file runs in, as the open found it ("wal"; empty when it could not be read).
  QString JournalMode;

  // Cursors that stand on a row of a running statement.
  void Register(SQLITE_CURSOR *cursor) { Active.push_back(cursor); }
  void Unregister(SQLITE_CURSOR *cursor) {
    const auto it = std::find(Active.begin(), Active.end(), cursor);
    if (it != Active.end()) Active.erase(it);
  }
  // Before another statement starts: every running cursor but `keep` reads ahead.
  void Settle(SQLITE_CURSOR *keep);

  // The query time-out: a progress handler stops a statement that runs past the deadline.
  void SetTimeout(int seconds) {
    TimeoutSeconds = seconds;
    Lite().progress_handler(Db, seconds > 0 ? 4000 : 0, seconds > 0 ? &SQLITE_LINK::Progress : nullptr, this);
  }
  void StartClock() {
    if (TimeoutSeconds > 0) {
      Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
      TimedOut = false;
    }
  }
  DB_FAILURE Failure(int rc) const {
    if ((rc & 0xFF) == SQLITE_INTERRUPT && TimedOut) return Invalid("HYT00", "Query timeout expired");
    return FailureOf(Db, rc);
  }

  // The transaction the program counts on, and whether the database rolled it back by itself.
  // Start is asked before a statement runs: false (with the failure) while the transaction is
  // lost, unless the statement ends it (or begins a new one), which ends the lost state.
  // Failed is told after a statement failed; Done after one finished.
  enum class ENDING { NONE, BEGINS, ENDS };
  bool Start(ENDING ending, DB_FAILURE &failure) {
    if (Lost) {
      if (ending == ENDING::NONE) {
        failure = LostFailure();
        return false;
      }
      Lost = false;
      if (ending == ENDING::ENDS) {
        failure = LostFailure();
        return false;
      }
    }
    TransactionOpen = !Lite().get_autocommit(Db);
    return true;
  }
  void Failed() {
    const bool open = !Lite().get_autocommit(Db);
    if (TransactionOpen && !open) Lost = true;
    TransactionOpen = open;
  }
  void Done() { TransactionOpen = !Lite().get_autocommit(Db); }
  bool IsLost() const { return Lost; }
  static DB_FAILURE LostFailure() {
    DB_FAILURE f = Invalid("25000", "No transaction is open: the database rolled it back after an earlier failure");
    f.Fault = DB_FAULT::TRANSACTION_LOST;
    return f;
  }
  // Whether a statement text begins or ends a transaction as a whole (not a savepoint's).
  static ENDING EndingOf(QStringView text) {
    text = text.trimmed();
    // Most statements are no such words at all.
    if (text.size() > 40 || text.isEmpty()) return ENDING::NONE;
    const QString words = text.toString().toLower().simplified().remove(u';').trimmed();
    static const QStringList ends{QStringLiteral("commit"), QStringLiteral("end"), QStringLiteral("rollback"),
                                  QStringLiteral("commit transaction"), QStringLiteral("end transaction"),
                                  QStringLiteral("rollback transaction")};
    if (ends.contains(words)) return ENDING::ENDS;
    if (words == u"begin" || words.startsWith(u"begin ")) return ENDING::BEGINS;
    return ENDING::NONE;
  }

  // Prepares the first statement of the text at `from`; `tail` gets where the next one starts.
  int PrepareUtf8(const char *from, const char *end, sqlite3_stmt *&st, const char *&tail) {
    st = nullptr;
    tail = end;
    return Lite().prepare_v2(Db, from, int(end - from), &st, &tail);
  }
  const char *Encode(const QString &statement) {
    Text = statement.toUtf8();
    return Text.constData();
  }

 private:
  static int Progress(void *self) {
    auto *link = static_cast<SQLITE_LINK *>(self);
    if (std::chrono::steady_clock::now() < link->Deadline) return 0;
    link->TimedOut = true;
    return 1;
  }

  std::vector<SQLITE_CURSOR *> Active;
  bool TransactionOpen = false;
  bool Lost = false;
  int TimeoutSeconds = 0;
  std::chrono::steady_clock::time_point Deadline;
  bool TimedOut = false;
};

// ---- cursors ----

class SQLITE_CURSOR final : public DB_CURSOR {
 public:
  explicit SQLITE_CURSOR(std::shared_ptr<SQLITE_LINK> link) : Link(std::move(link)) {}
  ~SQLITE_CURSOR() override { Close(); }

  DB_STEP Open(const QString &statement) override {
    if (!Prepare(statement)) return DB_STEP::FAILED;
    return First();
  }

  bool Prepare(const QString &statement) override {
    Close();
    const char *text = Link->Encode(statement);
    const char *end = text + Link->Text.size();
    const char *tail = nullptr;
    const int rc = Link->PrepareUtf8(text, end, Stmt, tail);
    if (rc != SQLITE_OK) {
      Fail(Link->Failure(rc));
      Stmt = nullptr;
      return false;
    }
    if (!Stmt) {  // nothing but blanks
      Fail(Invalid("42000", "The statement is empty"));
      return false;
    }
    ColumnCount = Lite().column_count(Stmt);
    Texts.resize(size_t(std::max(Lite().bind_parameter_count(Stmt), 0)));
    return true;
  }

  DB_STEP Run(std::span<const SQL_VALUE> values) override {
    if (!Stmt) {
      Fail(Invalid("HY010", "The statement was not prepared"));
      return DB_STEP::FAILED;
    }
    End();
    const int parameters = int(Texts.size());
    for (int i = 0; i < parameters; ++i) {
      const int rc = size_t(i) < values.size() ? BindValue(Stmt, i + 1, values[size_t(i)], Texts[size_t(i)])
                                               : Lite().bind_null(Stmt, i + 1);
      if (rc != SQLITE_OK) {
        Fail(Link->Failure(rc));
        return DB_STEP::FAILED;
      }
    }
    return First();
  }

  DB_STEP Next() override {
    if (Ahead) {
      if (++Ahead->Row < Ahead->Rows()) return DB_STEP::ROW;
      Positioned = false;
      if (Ahead->Failed) {
        Fail(Ahead->Failure);
        return DB_STEP::FAILED;
      }
      return DB_STEP::END;
    }
    if (!Stmt || !Positioned) {
      Positioned = false;
      return DB_STEP::END;
    }
    Link->StartClock();
    return Step();
  }

  bool NextResult(DB_STEP &) override { return false; }

  bool Close() override {
    End();
    if (Stmt) Lite().finalize(Stmt);
    Stmt = nullptr;
    Texts.clear();
    ColumnCount = 0;
    Info.clear();
    Declared.clear();
    return true;
  }

  int64_t ChangedRows() override { return Lite().changes64(Link->Db); }

  const std::vector<RECORDSET_FIELD_INFO> &Columns() override {
    if (Info.empty() && ColumnCount > 0) {
      Info.resize(size_t(ColumnCount));
      for (int i = 0; i < ColumnCount; ++i) {
        RECORDSET_FIELD_INFO &f = Info[size_t(i)];
        const char *name = Lite().column_name(Stmt, i);
        f.Name = QString::fromUtf8(name ? name : "");
        f.SqlType = DeclaredSqlType(Lite().column_decltype(Stmt, i), f.Precision);
        if (f.SqlType == 0) f.SqlType = ValueSqlType(Positioned ? Cell(i).Type : SQLITE_NULL, f.Precision);
        f.Nullable = 1;
      }
    }
    return Info;
  }

  bool IsBinary(int index) override {
    if (index < 0 || index >= ColumnCount) return false;
    if (Declared.empty()) {
      Declared.resize(size_t(ColumnCount));
      for (int i = 0; i < ColumnCount; ++i) {
        uint64_t size = 0;
        const int16_t type = DeclaredSqlType(Lite().column_decltype(Stmt, i), size);
        Declared[size_t(i)] = type == 0 ? UNDECLARED : type == T_BINARY ? BYTES : OTHER;
      }
    }
    const int8_t kind = Declared[size_t(index)];
    return kind == BYTES || (kind == UNDECLARED && Positioned && Cell(index).Type == SQLITE_BLOB);
  }

  DB_FETCH GetInt64(int index, int64_t &value) override {
    CELL c;
    if (!Read(index, c)) return DB_FETCH::FAILED;
    return ToInteger(c, value) ? DB_FETCH::VALUE : DB_FETCH::IS_NULL;
  }

  DB_FETCH GetDouble(int index, double &value) override {
    CELL c;
    if (!Read(index, c)) return DB_FETCH::FAILED;
    return ToDouble(c, value) ? DB_FETCH::VALUE : DB_FETCH::IS_NULL;
  }

  DB_FETCH GetTimestamp(int index, DATE_RECORD &value) override {
    CELL c;
    if (!Read(index, c)) return DB_FETCH::FAILED;
    if (c.Type != SQLITE_TEXT) return DB_FETCH::IS_NULL;
    return TextToTimestamp(c.Data, c.Size, value) ? DB_FETCH::VALUE : DB_FETCH::IS_NULL;
  }

  DB_FETCH GetBytes(int index, bool binary, DB_VALUE &value) override {
    if (!value.Heap.isNull()) value.Heap.clear();
    value.Bytes = {};
    value.IsNull = false;
    CELL c;
    if (!Read(index, c)) return DB_FETCH::FAILED;
    switch (c.Type) {
      case SQLITE_NULL:
        value.IsNull = true;
        return DB_FETCH::IS_NULL;
      case SQLITE_TEXT:
        value.Bytes = QByteArrayView(c.Data, c.Size);
        return DB_FETCH::VALUE;
      case SQLITE_BLOB:
        if (binary) {
          value.Bytes = QByteArrayView(c.Data, c.Size);
        } else {
          value.Heap = BlobText(c.Data, c.Size);
          value.Bytes = value.Heap;
        }
        return DB_FETCH::VALUE;
      default:
        // A number: SQLite's own text of it, as the driver handed it over.
        value.Bytes = NumberText(index);
        return DB_FETCH::VALUE;
    }
  }

  // A text (the common case) straight from SQLite's memory; any other value as GetBytes gives it.
  DB_FETCH GetUtf8Text(int index, QString &value) override {
    CELL c;
    if (!Read(index, c)) return DB_FETCH::FAILED;
    if (c.Type != SQLITE_TEXT) return DB_CURSOR::GetUtf8Text(index, value);
    DB_BACKEND::DecodeUtf8Into(QByteArrayView(c.Data, c.Size), value);
    return DB_FETCH::VALUE;
  }

  DB_FAILURE Failure() override { return LastFailure; }

  // Another statement starts on the connection: the rest of the rows go into memory and the
  // statement ends its read.
  void ReadAhead() {
    Link->StartClock();
    auto rows = std::make_unique<ROWS>();
    rows->Columns = ColumnCount;
    int rc = SQLITE_ROW;
    for (; rc == SQLITE_ROW; rc = Lite().step(Stmt)) {
      for (int i = 0; i < ColumnCount; ++i) rows->Cells.push_back(StoredCell(i));
    }
    if (rc != SQLITE_DONE) {
      rows->Failed = true;
      rows->Failure = Link->Failure(rc);
    }
    Lite().reset(Stmt);
    if (rc != SQLITE_DONE) Link->Failed();
    Link->Unregister(this);
    Running = false;
    Ahead = std::move(rows);
  }

 private:
  enum : int8_t { UNDECLARED, BYTES, OTHER };
  struct STORED {
    int Type = SQLITE_NULL;
    int64_t Integer = 0;
    double Real = 0;
    QByteArray Bytes;  // text, blob, or the text of a number
  };
  struct ROWS {
    int Columns = 0;
    std::vector<STORED> Cells;
    size_t Row = 0;
    bool Failed = false;
    DB_FAILURE Failure;
    size_t Rows() const { return Columns > 0 ? Cells.size() / size_t(Columns) : 0; }
    const STORED &At(int column) const { return Cells[Row * size_t(Columns) + size_t(column)]; }
  };

  void Fail(const DB_FAILURE &f) { LastFailure = f; }

  DB_STEP First() {
    Link->Settle(this);
    DB_FAILURE refused;
    if (!Link->Start(SQLITE_LINK::ENDING::NONE, refused)) {
      Fail(refused);
      Lite().reset(Stmt);
      return DB_STEP::FAILED;
    }
    Link->StartClock();
    return Step();
  }

  DB_STEP Step() {
    const int rc = Lite().step(Stmt);
    if (rc == SQLITE_ROW) {
      if (!Running) {
        Link->Register(this);
        Running = true;
      }
      Positioned = true;
      return DB_STEP::ROW;
    }
    Positioned = false;
    if (Running) {
      Link->Unregister(this);
      Running = false;
    }
    if (rc == SQLITE_DONE) {
      Link->Done();
      return DB_STEP::END;
    }
    Fail(Link->Failure(rc));
    Lite().reset(Stmt);
    Link->Failed();
    return DB_STEP::FAILED;
  }

  // Ends the current run: the rows read ahead, or the statement's read.
  void End() {
    Ahead.reset();
    Positioned = false;
    if (Running) {
      Link->Unregister(this);
      Running = false;
    }
    if (Stmt) Lite().reset(Stmt);
  }

  bool Read(int index, CELL &c) {
    if (index < 0 || index >= ColumnCount) {
      Fail(Invalid("07009", "Invalid descriptor index"));
      return false;
    }
    if (!Positioned) {
      Fail(Invalid("24000", "Invalid cursor state: no current row"));
      return false;
    }
    c = Cell(index);
    return true;
  }

  CELL Cell(int i) const {
    CELL c;
    if (Ahead) {
      const STORED &s = Ahead->At(i);
      c.Type = s.Type;
      c.Integer = s.Integer;
      c.Real = s.Real;
      c.Data = s.Bytes.constData();
      c.Size = int(s.Bytes.size());
      return c;
    }
    const SQLITE_CALLS &lite = Lite();
    sqlite3_value *v = lite.column_value(Stmt, i);
    c.Type = lite.value_type(v);
    switch (c.Type) {
      case SQLITE_INTEGER:
        c.Integer = lite.value_int64(v);
        break;
      case SQLITE_FLOAT:
        c.Real = lite.value_double(v);
        break;
      case SQLITE_TEXT:
        c.Data = reinterpret_cast<const char *>(lite.value_text(v));
        c.Size = c.Data ? lite.value_bytes(v) : 0;  // no text when memory ran out
        break;
      case SQLITE_BLOB:
        c.Data = static_cast<const char *>(lite.value_blob(v));
        c.Size = lite.value_bytes(v);
        break;
      default:
        break;
    }
    return c;
  }

  QByteArrayView NumberText(int i) const {
    if (Ahead) return Ahead->At(i).Bytes;
    const char *text = reinterpret_cast<const char *>(Lite().column_text(Stmt, i));
    return QByteArrayView(text, text ? Lite().column_bytes(Stmt, i) : 0);
  }

  STORED StoredCell(int i) const {
    const CELL c = Cell(i);
    STORED s;
    s.Type = c.Type;
    s.Integer = c.Integer;
    s.Real = c.Real;
    if (c.Type == SQLITE_TEXT || c.Type == SQLITE_BLOB) s.Bytes = QByteArray(c.Data, c.Size);
    else if (c.Type != SQLITE_NULL) s.Bytes = NumberText(i).toByteArray();
    return s;
  }

  std::shared_ptr<SQLITE_LINK> Link;
  sqlite3_stmt *Stmt = nullptr;
  int ColumnCount = 0;
  // Standing on a row (of the statement or of the rows read ahead).
  bool Positioned = false;
  // Registered with the link: the statement stands on a row and holds its read.
  bool Running = false;
  std::unique_ptr<ROWS> Ahead;
  std::vector<RECORDSET_FIELD_INFO> Info;
  std::vector<int8_t> Declared;
  // Per parameter, the bytes of the texts and times bound at the last run.
  std::vector<BOUND_TEXT> Texts;
  DB_FAILURE LastFailure;
};

void SQLITE_LINK::Settle(SQLITE_CURSOR *keep) {
  // ReadAhead unregisters the cursor, so the list shrinks as it goes.
  for (size_t i = 0; i < Active.size();) {
    if (Active[i] == keep) {
      ++i;
      continue;
    }
    Active[i]->ReadAhead();
  }
}

// ---- the connection ----

class SQLITE_CONNECTION final : public DB_CONNECTION {
 public:
  explicit SQLITE_CONNECTION(std::shared_ptr<SQLITE_LINK> link) : Link(std::move(link)) {}

  SQL_DIALECT Dialect() const override { return SQL_DIALECT::SQLITE; }
  std::unique_ptr<DB_CURSOR> NewCursor() override { return std::make_unique<SQLITE_CURSOR>(Link); }
  void SetQueryTimeout(int seconds) override { Link->SetTimeout(seconds); }

  bool ServerName(QString &name) override {
    const char *file = Lite().db_filename(Link->Db, "main");
    name = QString::fromUtf8(file ? file : "");
    return !name.isEmpty();
  }
  QString JournalMode() const override { return Link->JournalMode; }

  bool Run(DB_RUN &run) override {
    Link->Settle(nullptr);
    Link->StartClock();
    const SQLITE_CALLS &lite = Lite();
    sqlite3 *db = Link->Db;
    if (!Link->Start(SQLITE_LINK::EndingOf(run.Statement), run.Failure)) return false;
    const char *text = Link->Encode(run.Statement);
    const char *end = text + Link->Text.size();
    const int64_t changesBefore = run.WantRowCount ? lite.total_changes64(db) : 0;
    bool first = true, valueRead = false;
    for (const char *p = text; p < end;) {
      sqlite3_stmt *st = nullptr;
      const char *tail = nullptr;
      int rc = Link->PrepareUtf8(p, end, st, tail);
      p = tail;
      if (rc != SQLITE_OK) {
        run.Failure = Link->Failure(rc);
        Link->Failed();
        return false;
      }
      if (!st) continue;
      if (first && run.Params) {
        for (size_t i = 0; i < run.Params->size() && rc == SQLITE_OK; ++i)
          rc = BindParameter(st, int(i + 1), (*run.Params)[i], run.Typed);
      }
      first = false;
      if (rc == SQLITE_OK) rc = lite.step(st);
      if (rc == SQLITE_ROW && run.Value != DB_RUN::NO_VALUE && !valueRead) {
        valueRead = true;
        ReadValue(st, run);
      }
      while (rc == SQLITE_ROW) rc = lite.step(st);
      if (rc != SQLITE_DONE) {
        run.Failure = Link->Failure(rc);
        lite.finalize(st);
        Link->Failed();
        return false;
      }
      lite.finalize(st);
      Link->Done();
    }
    if (run.WantRowCount) run.RowCount = lite.total_changes64(db) != changesBefore ? lite.changes64(db) : 0;
    return true;
  }

  bool SetAutocommit(bool on, DB_FAILURE &failure) override {
    const bool inTransaction = !Lite().get_autocommit(Link->Db);
    if (on) return !inTransaction || Statement("commit", failure);
    // A transaction takes the write lock at once, waiting within the busy time-out: two writers
    // that both read first could otherwise both hold a read and one fail on its write.
    return inTransaction || Statement("begin immediate", failure);
  }

  bool EndTransaction(bool commit, DB_FAILURE &failure) override {
    if (Lite().get_autocommit(Link->Db)) {
      // Nothing to end: never begun, or rolled back by the database itself after a fault (a full
      // disk, an I/O error). Either way nothing was kept, and a commit must not say otherwise.
      DB_FAILURE ignored;
      if (!Link->Start(SQLITE_LINK::ENDING::ENDS, ignored)) {
        failure = ignored;
        return false;
      }
      failure = Invalid("25000", "No transaction is open");
      return false;
    }
    if (commit && Statement("commit", failure)) return true;
    // A commit that failed leaves the transaction open: it is rolled back, as the driver did.
    DB_FAILURE ignored;
    const bool rolledBack = Statement("rollback", commit ? ignored : failure);
    return !commit && rolledBack;
  }

  bool IsTransactionLost() const override { return Link->IsLost(); }
  bool InTransaction() const override { return !Lite().get_autocommit(Link->Db); }

 private:
  void ReadValue(sqlite3_stmt *st, DB_RUN &run) {
    const SQLITE_CALLS &lite = Lite();
    const int type = lite.column_type(st, 0);
    if (type == SQLITE_NULL) return;
    CELL c;
    c.Type = type;
    if (type == SQLITE_INTEGER) c.Integer = lite.column_int64(st, 0);
    if (type == SQLITE_FLOAT) c.Real = lite.column_double(st, 0);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
      c.Data = type == SQLITE_TEXT ? reinterpret_cast<const char *>(lite.column_text(st, 0))
                                   : static_cast<const char *>(lite.column_blob(st, 0));
      c.Size = lite.column_bytes(st, 0);
    }
    switch (run.Value) {
      case DB_RUN::LONG:
        run.Found = ToInteger(c, run.Long) && run.Long >= INT32_MIN && run.Long <= INT32_MAX;
        break;
      case DB_RUN::DOUBLE:
        run.Found = ToDouble(c, run.Double);
        break;
      case DB_RUN::TEXT: {
        if (type == SQLITE_BLOB) {
          run.Text = BlobText(c.Data, c.Size);
        } else {
          const char *t = reinterpret_cast<const char *>(lite.column_text(st, 0));
          run.Text = QByteArray(t, lite.column_bytes(st, 0));
        }
        run.Found = true;
        break;
      }
      case DB_RUN::NO_VALUE:
        break;
    }
  }

  bool Statement(const char *sql, DB_FAILURE &failure) {
    Link->Settle(nullptr);
    if (!Link->Start(SQLITE_LINK::EndingOf(QString::fromLatin1(sql)), failure)) return false;
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    int rc = Link->PrepareUtf8(sql, sql + std::strlen(sql), st, tail);
    if (rc == SQLITE_OK) rc = Lite().step(st);
    if (st) Lite().finalize(st);
    if (rc == SQLITE_DONE || rc == SQLITE_OK) {
      Link->Done();
      return true;
    }
    failure = Link->Failure(rc);
    Link->Failed();
    return false;
  }

  std::shared_ptr<SQLITE_LINK> Link;
};

}  // namespace

namespace SQLITE_BACKEND {

std::unique_ptr<DB_CONNECTION> Open(const SQLITE_SETTINGS &settings, DB_FAILURE &failure) {
  const SQLITE_CALLS &lite = Lite();
  sqlite3 *db = nullptr;
  // No mutex of SQLite's own per connection: a connection and its cursors are used by one thread
  // at a time (DATABASE's lock, the pool and the stepping cursors' bookkeeping all rest on it), so
  // a lock taken and released in every column read would guard nothing and cost a third of a read.
  const int flags = SQLITE_OPEN_READWRITE | (settings.Create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int rc = lite.open_v2(QFile::encodeName(settings.File).constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    failure = FailureOf(db, rc);
    if (db) lite.close_v2(db);
    return nullptr;
  }
  lite.busy_timeout(db, settings.BusyTimeoutMs);
  auto link = std::make_shared<SQLITE_LINK>(db);
  // WAL: a reader and a writer never wait for each other, and a commit is one append to the log.
  // The mode stays in the file; a file that is no database yet (or at all) is left to fail on
  // its first statement, as it did through the driver. Where WAL cannot be had (a folder SQLite
  // cannot write its -wal and -shm files in, a file system without shared memory) the file keeps
  // its mode: the answer says which, and when the switch itself failed the plain question does.
  QStringList pragmas{QStringLiteral("pragma journal_mode=wal"), QStringLiteral("pragma journal_mode")};
  // The data source's synchronous setting is a word or a number; anything else is passed over.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
  if (plain.match(settings.Synchronous).hasMatch())
    pragmas << QStringLiteral("pragma synchronous=") + settings.Synchronous;
  if (settings.ForeignKeys) pragmas << QStringLiteral("pragma foreign_keys=on");
  for (const QString &pragma : pragmas) {
    const bool asksMode = pragma.startsWith(QStringLiteral("pragma journal_mode"));
    if (asksMode && !link->JournalMode.isEmpty()) continue;
    const QByteArray text = pragma.toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    if (link->PrepareUtf8(text.constData(), text.constData() + text.size(), st, tail) == SQLITE_OK && st) {
      while (lite.step(st) == SQLITE_ROW) {
        if (asksMode && lite.column_type(st, 0) == SQLITE_TEXT)
          link->JournalMode =
              QString::fromUtf8(reinterpret_cast<const char *>(lite.column_text(st, 0))).toLower();
      }
      lite.finalize(st);
    }
  }
  return std::make_unique<SQLITE_CONNECTION>(std::move(link));
}

}  // namespace SQLITE_BACKEND
