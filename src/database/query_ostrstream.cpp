/*
 * Turns values into SQL text and appends them to one growing string. A manipulator sets
 * ComparisonMode or ValueKind, the next operator<< reads them, and the write ends in Done, which
 * puts both back to 0 so that they do not leak into the following value. The mode chooses between
 * a bare value, a quoted literal and one with its own comparison operator; the kind chooses the
 * date form, or NULL for zero. File-level defaults supply the date formats, the date quote and the
 * dialect of streams built without one.
 */
#include "database/query_ostrstream.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <ctime>

#include "foundation/wformat.h"

namespace {

// Process-wide, set at start-up before worker threads run. The formats start in the ISO form the
// databases read back exactly (a "05-Mar-2009" text reads back as year 5 through the driver).
QString DefaultDateTimeFormat = QStringLiteral("%Y-%m-%d %H:%M:%S");
QString DefaultDateFormat = QStringLiteral("%Y-%m-%d");
QString DefaultTimeFormat = QStringLiteral("%H:%M:%S");
bool HashDateQuotes = false;
SQL_DIALECT DefaultDialect = SQL_DIALECT::SQLITE;

// The locale object is created on the first call and shared by later ones; C++ guards the
// initialisation of a static local, so threads may race to be first.
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

// strftime in the C locale ("%b" is always Jan..Dec), whatever the process locale, appended to
// the statement. The last format's UTF-8 form is kept per thread: most literals use one format.
void AppendFormattedTm(QString &out, const QString &format, const std::tm &fields) {
  thread_local QString lastFormat;
  thread_local QByteArray lastBytes;
  if (format != lastFormat) {
    lastFormat = format;
    lastBytes = format.toUtf8();
  }
  char buffer[512];
  // strftime_l returns 0 when the result does not fit the buffer, and then nothing is appended
  // rather than a cut text.
  const size_t n = strftime_l(buffer, sizeof buffer, lastBytes.constData(), &fields, CLocale());
  out += QString::fromUtf8(buffer, qsizetype(n));
}

}  // namespace

// Appends the text literal of a value: the runs between quotes are appended whole.
void AppendSqlLiteral(QString &out, QStringView text) {
  if (text.isEmpty()) {
    out += QLatin1String("NULL");
    return;
  }
  out.reserve(out.size() + text.size() + 2);
  out += QLatin1Char('\'');
  qsizetype from = 0;
  for (qsizetype quote = text.indexOf(u'\''); quote >= 0; quote = text.indexOf(u'\'', from)) {
    // Each run is copied with its quote and a second quote follows: O'Neil gives O' and ', then
    // Neil, so the literal is 'O''Neil'.
    out += text.sliced(from, quote + 1 - from);
    out += QLatin1Char('\'');
    from = quote + 1;
  }
  out += text.sliced(from);
  out += QLatin1Char('\'');
}

QString SqlLiteral(QStringView text) {
  QString out;
  AppendSqlLiteral(out, text);
  return out;
}

QUERY_OSTRSTREAM &Quote(QUERY_OSTRSTREAM &s) {
  s.ComparisonMode = QUERY_OSTRSTREAM::QUOTED;
  return s;
}
QUERY_OSTRSTREAM &EqualOrIs(QUERY_OSTRSTREAM &s) {
  s.ComparisonMode = QUERY_OSTRSTREAM::EQUAL_OR_IS;
  return s;
}
QUERY_OSTRSTREAM &AsDateTime(QUERY_OSTRSTREAM &s) {
  s.ValueKind = QUERY_OSTRSTREAM::DATE_TIME;
  return s;
}
QUERY_OSTRSTREAM &AsDate(QUERY_OSTRSTREAM &s) {
  s.ValueKind = QUERY_OSTRSTREAM::DATE;
  return s;
}

QUERY_OSTRSTREAM::QUERY_OSTRSTREAM() : StreamDialect(DefaultDialect) {}
QUERY_OSTRSTREAM::QUERY_OSTRSTREAM(SQL_DIALECT dialect) : StreamDialect(dialect) {}
QUERY_OSTRSTREAM::~QUERY_OSTRSTREAM() = default;

void QUERY_OSTRSTREAM::Clear() {
  // Precision and StreamDialect are kept, so a reused stream still writes for the same dialect.
  Text.clear();
  ComparisonMode = 0;
  ValueKind = 0;
}

void QUERY_OSTRSTREAM::SetDefaultFormats(const QString &dateTimeFormat, const QString &dateFormat,
                                         const QString &timeFormat) {
  DefaultDateTimeFormat = dateTimeFormat;
  DefaultDateFormat = dateFormat;
  DefaultTimeFormat = timeFormat;
}

void QUERY_OSTRSTREAM::UseHashDateQuotes() { HashDateQuotes = true; }
void QUERY_OSTRSTREAM::SetDefaultDialect(SQL_DIALECT dialect) { DefaultDialect = dialect; }

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::Done() {
  ComparisonMode = 0;
  ValueKind = 0;
  return *this;
}

// Modes 2 and 4 need their own operator here because a comparison with = or <> against NULL is not
// true in SQL for any row.
void QUERY_OSTRSTREAM::WriteNull() {
  if (ComparisonMode == EQUAL_OR_IS) Text += QStringLiteral(" is ");
  else if (ComparisonMode == NOT_EQUAL_OR_IS_NOT) Text += QStringLiteral(" is not ");
  Text += QStringLiteral("NULL");
}

void QUERY_OSTRSTREAM::WriteComparison() {
  if (ComparisonMode == EQUAL_OR_IS) Text += QLatin1Char('=');
  else if (ComparisonMode == NOT_EQUAL_OR_IS_NOT) Text += QStringLiteral("<>");
}

void QUERY_OSTRSTREAM::WriteDateQuote() {
  // Called before and after the date text, so the mode must stay set until both quotes are
  // written.
  if (ComparisonMode != UNQUOTED) Text += HashDateQuotes ? QLatin1Char('#') : QLatin1Char('\'');
}

// A pending comparison mode writes no operator here, but Done still uses it up.
QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::operator<<(const QUERY_OSTRSTREAM &other) {
  Text += other.Text;
  return Done();
}

// Only modes 0 and 3 look at fixedSql. In the others a string literal is a value too: EqualOrIs
// followed by "N" appends ='N'.
QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::WriteText(QStringView text, bool fixedSql) {
  switch (ComparisonMode) {
    case QUOTED:
      AppendSqlLiteral(Text, text);
      break;
    case EQUAL_OR_IS:
    case NOT_EQUAL_OR_IS_NOT:
      if (text.isEmpty()) {
        WriteNull();
      } else {
        WriteComparison();
        AppendSqlLiteral(Text, text);
      }
      break;
    default:
      if (fixedSql) Text += text;
      else
        AppendSqlLiteral(Text, text);
      break;
  }
  return Done();
}

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::WriteCharacter(char16_t c, bool numberInRawMode) {
  const int mode = ComparisonMode;
  // A 16-bit value is a number unless the mode asks for a literal: 65 appends 65 in mode 0 and 'A'
  // in mode 1.
  if (numberInRawMode && mode != QUOTED && mode != EQUAL_OR_IS && mode != NOT_EQUAL_OR_IS_NOT) {
    if (c == 0 && ValueKind == ZERO_AS_NULL) Text += QStringLiteral("NULL");
    else Text += QString::number(c);
    return Done();
  }
  if (c == 0) {
    WriteNull();
    return Done();
  }
  WriteComparison();
  const QChar ch(c);
  // Mode 3 leaves out the surrounding quotes but still doubles a quote character, so the result
  // fits inside a literal the caller has opened.
  if (mode == UNQUOTED) {
    Text += ch;
    if (ch == QLatin1Char('\'')) Text += ch;
  } else {
    Text += SqlLiteral(QStringView(&ch, 1));
  }
  return Done();
}

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::operator<<(char c) {
  return WriteCharacter(char16_t(static_cast<unsigned char>(c)), false);
}

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::operator<<(unsigned short value) { return WriteCharacter(value, true); }

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::WriteInteger(long long value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char digits[24];
  if (value == 0 && ValueKind == ZERO_AS_NULL)
    Text += QLatin1String("NULL");
  else
    Text += QLatin1String(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  return Done();
}

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::WriteUnsigned(unsigned long long value) {
  char digits[24];
  if (value == 0 && ValueKind == ZERO_AS_NULL)
    Text += QLatin1String("NULL");
  else
    Text += QLatin1String(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  return Done();
}

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::WriteDouble(double value, int precision) {
  // to_chars ignores the locale, so the decimal separator is a point. Non-finite values, a
  // precision outside 1 to 100 and a failed conversion go to FormatDoubleC instead.
  char digits[512];
  std::to_chars_result r{};
  if (value == 0.0 && ValueKind == ZERO_AS_NULL) {
    Text += QLatin1String("NULL");
  } else if (std::isfinite(value) && precision > 0 && precision <= 100 &&
             (r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, precision))
                     .ec == std::errc()) {
    Text += QLatin1String(digits, r.ptr - digits);
  } else {
    Text += FormatDoubleC(value, 'g', precision);
  }
  return Done();
}

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::operator<<(double value) {
  Precision = 30;
  return WriteDouble(value, Precision);
}

// The digits depend on what was written before: 0.1f gives 0.1 at the initial precision of 6, but
// 0.100000001490116119384765625 once a double has raised it to 30.
QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::operator<<(float value) { return WriteDouble(value, Precision); }

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::operator<<(unsigned char value) {
  Text += WFormat("%02hX", static_cast<unsigned short>(value));
  return Done();
}

QString QUERY_OSTRSTREAM::FormatFor(int kind) const {
  QString own = kind == DATE_TIME ? DateTimeFormat() : kind == DATE ? DateFormat() : TimeFormat();
  // The test is for null, so an empty but non-null format from a subclass counts as its own choice
  // and does not fall back to the default.
  if (!own.isNull()) return own;
  return kind == DATE_TIME ? DefaultDateTimeFormat : kind == DATE ? DefaultDateFormat : DefaultTimeFormat;
}

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::operator<<(TIME64 value) {
  const int kind = ValueKind == PLAIN ? int(DATE_TIME) : ValueKind;
  // ZERO_AS_NULL lies outside the date kinds and goes on to WriteInteger, which also turns 0
  // seconds into NULL.
  if (kind < DATE_TIME || kind > TIME) return WriteInteger(value.Seconds);
  std::tm fields{};
  const time_t t = time_t(value.Seconds);
  // Zero seconds means no date, but it is a real time of day when the kind is TIME. localtime_r
  // breaks the value down in the process time zone.
  const bool absent = value.Seconds < 0 || (value.Seconds == 0 && kind != TIME) || !localtime_r(&t, &fields);
  if (absent) {
    WriteNull();
    return Done();
  }
  WriteComparison();
  WriteDateQuote();
  AppendFormattedTm(Text, FormatFor(kind), fields);
  WriteDateQuote();
  return Done();
}

QUERY_OSTRSTREAM &QUERY_OSTRSTREAM::operator<<(const DATE_RECORD &value) {
  const int kind = ValueKind == PLAIN ? int(DATE_TIME) : ValueKind;
  if (kind < DATE_TIME || kind > TIME) return Done();
  // A month or day the calendar does not have cannot be written as a date: it is no date.
  const bool badDate = kind != TIME && (value.month < 1 || value.month > 12 || value.day < 1 || value.day > 31);
  if (value.year < 0 || (value.year == 0 && kind != TIME) || badDate) {
    WriteNull();
    return Done();
  }
  std::tm fields{};
  // std::tm counts years from 1900 and months from 0, so March 2009 becomes 109 and 2. For a time
  // alone, month and day may be unset and 1 January stands in.
  fields.tm_year = value.year - 1900;
  fields.tm_mon = kind == TIME ? 0 : value.month - 1;
  fields.tm_mday = kind == TIME ? 1 : value.day;
  fields.tm_hour = value.hour;
  fields.tm_min = value.minute;
  fields.tm_sec = value.second;
  WriteComparison();
  WriteDateQuote();
  AppendFormattedTm(Text, FormatFor(kind), fields);
  WriteDateQuote();
  return Done();
}

void QUERY_OSTRSTREAM::WriteBinary(const void *bytes, std::size_t length) {
  // The stream's own dialect picks the form, so SetDialect has to come before the bytes are
  // written.
  Text += DIALECT::BinaryLiteral(StreamDialect,
                                 QByteArrayView(static_cast<const char *>(bytes), qsizetype(length)));
  Done();
}
