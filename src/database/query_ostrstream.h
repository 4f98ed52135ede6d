#pragma once
// QUERY_OSTRSTREAM: the SQL text builder every statement is written in. Fixed SQL and values are
// appended in turn; a one-shot comparison mode and value kind, set by a manipulator just before a
// value, say how that value becomes SQL text, and both fall back to 0 after it. A stream belongs
// to the function that builds one statement (one thread); the class defaults are set once at
// start-up and only read afterwards.
//
//   QUERY_OSTRSTREAM q;
//   q << "select Id from Tools where Serial_Number" << EqualOrIs << serial << " and Scrapped='N'";
//
// Fixed SQL is a string literal ("..." or u"...") or, when built at run time (a table name, a
// column list, an id list), an SQL_TEXT. Every other text (QString, QByteArray) is a value and is
// written as a quoted literal even when no manipulator stands before it, so that data can never
// become SQL by a forgotten `Quote`.
#include "database/sql_dialect.h"
#include "foundation/win_types.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

class QUERY_OSTRSTREAM;
using QUERY_MANIPULATOR = QUERY_OSTRSTREAM &(*)(QUERY_OSTRSTREAM &);

QUERY_OSTRSTREAM &Quote(QUERY_OSTRSTREAM &s);      // comparison mode 1
QUERY_OSTRSTREAM &EqualOrIs(QUERY_OSTRSTREAM &s);  // comparison mode 2
QUERY_OSTRSTREAM &AsDateTime(QUERY_OSTRSTREAM &s); // value kind 1
QUERY_OSTRSTREAM &AsDate(QUERY_OSTRSTREAM &s);     // value kind 2

// SQL text made at run time that the caller vouches for (names, lists of numbers, a sub-query
// written by another stream): written unchanged in mode 0.
struct SQL_TEXT {
  QString Text;
  explicit SQL_TEXT(QString text) : Text(std::move(text)) {}
};
inline SQL_TEXT SqlText(QString text) { return SQL_TEXT(std::move(text)); }

// The text literal of a value: NULL when empty, else quoted with every quote doubled.
QString SqlLiteral(QStringView text);

class QUERY_OSTRSTREAM {
 public:
  enum COMPARISON_MODE { RAW = 0, QUOTED = 1, EQUAL_OR_IS = 2, UNQUOTED = 3, NOT_EQUAL_OR_IS_NOT = 4 };
  enum VALUE_KIND { PLAIN = 0, DATE_TIME = 1, DATE = 2, TIME = 3, ZERO_AS_NULL = 4 };

  // One-shot settings for the next value (modes 3 and 4 and kinds 3 and 4 have no manipulator).
  int ComparisonMode = 0;
  int ValueKind = 0;

  QUERY_OSTRSTREAM();
  // A stream whose byte literals are written for this dialect (else the process default).
  explicit QUERY_OSTRSTREAM(SQL_DIALECT dialect);
  virtual ~QUERY_OSTRSTREAM();
  QUERY_OSTRSTREAM(const QUERY_OSTRSTREAM &) = delete;
  QUERY_OSTRSTREAM &operator=(const QUERY_OSTRSTREAM &) = delete;

  // strftime formats of this stream's time literals; a null text means the class default.
  virtual QString DateTimeFormat() const { return {}; }
  virtual QString DateFormat() const { return {}; }
  virtual QString TimeFormat() const { return {}; }

  // The statement text written so far.
  const QString &str() const { return Text; }
  bool IsEmpty() const { return Text.isEmpty(); }
  void Clear();
  SQL_DIALECT Dialect() const { return StreamDialect; }
  void SetDialect(SQL_DIALECT dialect) { StreamDialect = dialect; }

  QUERY_OSTRSTREAM &operator<<(QUERY_MANIPULATOR manipulator) { return manipulator(*this); }

  // Fixed SQL (string literals) and run-time SQL text.
  template <std::size_t N>
  QUERY_OSTRSTREAM &operator<<(const char (&text)[N]) {
    return WriteText(QString::fromLatin1(text, qstrnlen(text, N)), true);
  }
  template <std::size_t N>
  QUERY_OSTRSTREAM &operator<<(const char16_t (&text)[N]) {
    return WriteText(QStringView(text, std::char_traits<char16_t>::length(text)), true);
  }
  QUERY_OSTRSTREAM &operator<<(const SQL_TEXT &text) { return WriteText(text.Text, true); }
  // The text of another stream (a sub-query), unchanged.
  QUERY_OSTRSTREAM &operator<<(const QUERY_OSTRSTREAM &other);

  // Text values: quoted literals in every mode but 2 and 4, which add the comparison.
  QUERY_OSTRSTREAM &operator<<(const QString &value) { return WriteText(value, false); }
  QUERY_OSTRSTREAM &operator<<(QStringView value) { return WriteText(value, false); }
  // 8-bit text: each byte becomes the character of the same value (U+0000-U+00FF).
  QUERY_OSTRSTREAM &operator<<(const QByteArray &value) { return WriteText(QString::fromLatin1(value), false); }

  // One 8-bit character: a quoted one-character literal, 0 as NULL.
  QUERY_OSTRSTREAM &operator<<(char c);
  // A 16-bit unsigned number, which is also a wide character: the number in modes 0 and 3, a
  // one-character literal in modes 1, 2 and 4.
  QUERY_OSTRSTREAM &operator<<(unsigned short value);
  QUERY_OSTRSTREAM &operator<<(char16_t c) { return *this << static_cast<unsigned short>(c); }
  QUERY_OSTRSTREAM &operator<<(QChar c) { return *this << static_cast<unsigned short>(c.unicode()); }
  // Numbers: plain decimal digits whatever the mode; kind 4 writes 0 as NULL.
  QUERY_OSTRSTREAM &operator<<(short value) { return WriteInteger(value); }
  QUERY_OSTRSTREAM &operator<<(int value) { return WriteInteger(value); }
  QUERY_OSTRSTREAM &operator<<(unsigned int value) { return WriteUnsigned(value); }
  QUERY_OSTRSTREAM &operator<<(long value) { return WriteInteger(value); }
  QUERY_OSTRSTREAM &operator<<(unsigned long value) { return WriteUnsigned(value); }
  QUERY_OSTRSTREAM &operator<<(long long value) { return WriteInteger(value); }
  QUERY_OSTRSTREAM &operator<<(unsigned long long value) { return WriteUnsigned(value); }
  // 30 significant digits in the C locale (the precision stays on the stream for floats).
  QUERY_OSTRSTREAM &operator<<(double value);
  QUERY_OSTRSTREAM &operator<<(float value);
  // An unsigned byte: two upper-case hexadecimal digits.
  QUERY_OSTRSTREAM &operator<<(unsigned char value);
  // A time value: a date-time literal unless `AsDate` (or kind 3) asks for another; negative or
  // 0 (except with kind 3) is NULL. Kind 4 writes the seconds as a number.
  QUERY_OSTRSTREAM &operator<<(TIME64 value);
  // A date record: a literal in the same form as time values; year 0 is NULL.
  QUERY_OSTRSTREAM &operator<<(const DATE_RECORD &value);

  // Bytes as a literal the database reads as bytes (X'..' on SQLite, '\x..'::bytea on
  // PostgreSQL); a pending mode is ignored.
  void WriteBinary(const void *bytes, std::size_t length);
  void WriteBinary(QByteArrayView bytes) { WriteBinary(bytes.data(), std::size_t(bytes.size())); }

  static void SetDefaultFormats(const QString &dateTimeFormat, const QString &dateFormat, const QString &timeFormat);
  static void UseHashDateQuotes();
  // The dialect of streams made without one; the application sets it once its database is open.
  static void SetDefaultDialect(SQL_DIALECT dialect);

 private:
  QUERY_OSTRSTREAM &WriteText(QStringView text, bool fixedSql);
  QUERY_OSTRSTREAM &WriteCharacter(char16_t c, bool numberInRawMode);
  QUERY_OSTRSTREAM &WriteInteger(long long value);
  QUERY_OSTRSTREAM &WriteUnsigned(unsigned long long value);
  QUERY_OSTRSTREAM &WriteDouble(double value, int precision);
  void WriteNull();
  void WriteComparison();
  void WriteDateQuote();
  QString FormatFor(int kind) const;
  QUERY_OSTRSTREAM &Done();

  QString Text;
  SQL_DIALECT StreamDialect;
  int Precision = 6;
};
