/*
 * Reads and writes named settings as text in one table. The typed readers fetch the text through
 * GetSystemParameter and convert it, the typed writers format a number or flag and hand the text
 * to SetSystemParameter, so the SQL stands only in the two overloads that take a DATABASE. The
 * overloads without one borrow a pooled connection for the length of the call. Writing tries an
 * update first and inserts when no row was changed.
 */
#include "database/system_parameters.h"

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/cruntime.h"
#include "foundation/wformat.h"

namespace {

// The configuration password is kept here; a failing write must not put it in the log.
bool IsSecret(const QString &name) { return CRT::EqualsNoCase(name, u"PASSWORD"); }

}  // namespace

bool GetSystemParameter(const QString &name, QString &value) {
  POOLED_CONNECTION db;
  return GetSystemParameter(*db, name, value);
}

// False covers both a missing row and a query that could not be opened, so a caller cannot tell
// them apart by the result. Only the first row is read.
bool GetSystemParameter(DATABASE &db, const QString &name, QString &value) {
  value.clear();
  QUERY_OSTRSTREAM q;
  q << "SELECT Value FROM System_Parameters WHERE Name=" << Quote << name;
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(q, QStringLiteral("SYSPARAM-1"))) return false;
  bool found = false;
  if (!rs.IsEOF()) {
    rs.GetFieldText(0, value, false);
    found = true;
  }
  rs.Close();
  return found;
}

bool GetSystemParameterLong(DATABASE &db, const QString &name, int32_t &value) {
  QString text;
  if (!GetSystemParameter(db, name, text)) return false;
  value = CRT::WToI(text);
  return true;
}

bool GetSystemParameterLong(const QString &name, int32_t &value) {
  QString text;
  if (!GetSystemParameter(name, text)) return false;
  value = CRT::WToI(text);
  return true;
}

// The text passes through a signed conversion first, so "-1" is stored as 4294967295.
bool GetSystemParameterULong(const QString &name, uint32_t &value) {
  QString text;
  if (!GetSystemParameter(name, text)) return false;
  value = uint32_t(CRT::WToI(text));
  return true;
}

bool GetSystemParameterInt(const QString &name, int &value) {
  QString text;
  if (!GetSystemParameter(name, text)) return false;
  value = CRT::WToI(text);
  return true;
}

// Values beyond 16 bits are not refused: the cast keeps the low 16 bits, so "40000" reads as
// -25536 and the result is still true.
bool GetSystemParameterShort(const QString &name, int16_t &value) {
  QString text;
  if (!GetSystemParameter(name, text)) return false;
  value = int16_t(CRT::WToI(text));
  return true;
}

// Wraps in the same way without a sign: "65537" reads as 1 and "-1" as 65535.
bool GetSystemParameterUShort(const QString &name, uint16_t &value) {
  QString text;
  if (!GetSystemParameter(name, text)) return false;
  value = uint16_t(CRT::WToI(text));
  return true;
}

bool GetSystemParameterDouble(const QString &name, double &value) {
  QString text;
  if (!GetSystemParameter(name, text)) return false;
  value = CRT::WcsToD(text);
  return true;
}

// "Yes" gives true; "y", "1" and an empty value give false. The result tells only that the
// parameter was found, not how the flag stands.
bool GetSystemParameterFlag(const QString &name, bool &value) {
  QString text;
  if (!GetSystemParameter(name, text)) return false;
  value = text.startsWith(QLatin1Char('Y'));
  return true;
}

bool SetSystemParameter(const QString &name, const QString &value) {
  POOLED_CONNECTION db;
  return SetSystemParameter(*db, name, value);
}

bool SetSystemParameter(DATABASE &db, const QString &name, const QString &value) {
  const bool secret = IsSecret(name);
  QUERY_OSTRSTREAM update(db.Dialect());
  update << "update system_parameters set value=" << Quote << value << " where name=" << Quote << name;
  int32_t rows = 0;
  // Must come before the execute call, as the value stands in the statement's own text.
  if (secret) db.SetSecretForNextStatement(value);
  const bool updated = db.ExecuteRowCount(update, rows, QStringLiteral("SYSPARAM-2"));
  if (updated && rows > 0) return true;
  // The database failing as a whole is no missing row: the value is not written.
  if (!updated && db.GetLastFault() != DB_FAULT::NONE) return false;
  QUERY_OSTRSTREAM insert(db.Dialect());
  insert << "insert into system_parameters(name,value) values(" << Quote << name << "," << Quote << value
         << ")";
  // The earlier marking covered one statement, the update; the insert carries the value too and
  // needs its own.
  if (secret) db.SetSecretForNextStatement(value);
  return db.Execute(insert, QStringLiteral("SYSPARAM-3"));
}

bool SetSystemParameterLong(DATABASE &db, const QString &name, int32_t value) {
  return SetSystemParameter(db, name, WFormat("%ld", value));
}

bool SetSystemParameterLong(const QString &name, int32_t value) {
  return SetSystemParameter(name, WFormat("%ld", value));
}

bool SetSystemParameterShort(const QString &name, int16_t value) {
  return SetSystemParameter(name, WFormat("%hd", value));
}

bool SetSystemParameterUShort(const QString &name, uint16_t value) {
  return SetSystemParameter(name, WFormat("%hu", value));
}

// Digits past the sixth decimal are lost: 0.1234567 is stored as 0.123457, and 0.0000001 as
// 0.000000.
bool SetSystemParameterDouble(const QString &name, double value) {
  return SetSystemParameter(name, WFormat("%lf", value));
}

// Writes the form GetSystemParameterFlag reads back: only the upper-case 'Y' counts as true there.
bool SetSystemParameterChar(const QString &name, bool value) {
  return SetSystemParameter(name, WFormat("%c", value ? 'Y' : 'N'));
}
