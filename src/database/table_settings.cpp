/*
 * Stores settings values as table rows found by user id, key name and value name. Reads, writes
 * and deletes turn the caller's path into a key name through KeyName, so a value written under a
 * path is found again under the same path. The root handle and the value type are ignored and not
 * stored. Each operation that reaches the table borrows its own pooled connection and takes the
 * user id from APP_SERVICES.
 */
#include "database/table_settings.h"

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/app_services.h"
#include "foundation/cruntime.h"

#include <cstring>

namespace {

// The LIKE pattern of every key below `key`: the key's own wildcards escaped with '!'.
QString SubkeyPattern(const QString &key) {
  // The escape character is itself escaped, or a '!' in the key would swallow the character after
  // it. "A_B!" becomes "A!_B!!" before the ending is added.
  QString out;
  out.reserve(key.size() + 4);
  for (QChar c : key) {
    if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('!');
    out += c;
  }
  // The backslash keeps siblings out: the pattern for "Win" matches "Win\Pos" but not "Window".
  // The last '%' stays unescaped, as it is the wildcard.
  return out + QStringLiteral("\\%");
}

SQL_TEXT Table(const DATABASE &db) { return SqlText(DIALECT::SchemaPrefix(db.Dialect()) + u"User_Settings"_qs); }

}  // namespace

// With the application key "Software\App", the path "software\app\Main" gives "Main" and the
// application key alone gives "root". The prefix is compared without regard to case, but the rest
// keeps the case it came in.
QString MY_REGKEY_INTERFACE::KeyName(const QString &path) {
  const QString appKey = APP_SERVICES::ApplicationRegistryKey();
  QString rest = path;
  if (!appKey.isEmpty() && CRT::CompareNoCaseN(path, appKey, appKey.size()) == 0 && path.size() >= appKey.size())
    rest = path.mid(appKey.size());
  if (rest.startsWith(QLatin1Char('\\'))) rest.remove(0, 1);
  return rest.isEmpty() ? QStringLiteral("root") : rest;
}

bool MY_REGKEY_INTERFACE::EnumValue(HKEY, const QString &, DWORD, QString &, DWORD *, void *, DWORD *) {
  return false;
}

bool MY_REGKEY_INTERFACE::QueryValue(HKEY, const QString &path, const QString &name, DWORD *, void *data,
                                     DWORD *size) {
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select Data from " << Table(*db) << " where Userid=" << Quote << APP_SERVICES::GetSettingsUserId()
    << " and KeyName=" << Quote << KeyName(path) << " and Item=" << Quote << name;
  RECORDSET rs(*db, true);
  if (!rs.OpenForwardOnly(q, QStringLiteral("APP-1"))) return false;
  if (rs.IsEOF()) {
    rs.Close();
    return false;
  }
  QByteArray value;
  rs.GetFieldBinary(0, value);
  rs.Close();
  // Without a size pointer the call only tells whether the row exists, and nothing is copied even
  // when a buffer is given.
  if (!size) return true;
  if (data) {
    // On entry *size is the buffer's capacity, on return the bytes copied. A 10-byte value read
    // into 4 bytes gives 4 and still returns true, so a caller needing the whole value asks for
    // its size first with a null buffer.
    const DWORD n = qMin<DWORD>(*size, DWORD(value.size()));
    if (n > 0) std::memcpy(data, value.constData(), n);
    *size = n;
  } else {
    *size = DWORD(value.size());
  }
  return true;
}

bool MY_REGKEY_INTERFACE::SetValue(HKEY, const QString &path, const QString &name, DWORD, const void *data,
                                   DWORD size) {
  POOLED_CONNECTION db;
  const QString user = APP_SERVICES::GetSettingsUserId();
  const QString key = KeyName(path);
  // Null data is stored as an empty value whatever size says, so the pointer is never read.
  const QByteArrayView bytes(static_cast<const char *>(data), data ? qsizetype(size) : 0);
  QUERY_OSTRSTREAM update(db->Dialect());
  update << "update " << Table(*db) << " set Data=";
  update.WriteBinary(bytes);
  update << " where Userid=" << Quote << user << " and KeyName=" << Quote << key << " and Item=" << Quote << name;
  int32_t rows = 0;
  // A failed update also goes on to the insert, whose result is then the one returned.
  if (db->ExecuteRowCount(update, rows, QStringLiteral("APP-3")) && rows > 0) return true;
  QUERY_OSTRSTREAM insert(db->Dialect());
  insert << "insert into " << Table(*db) << " (Userid,KeyName,Item,Data) values(" << Quote << user << ","
         << Quote << key << "," << Quote << name << ",";
  insert.WriteBinary(bytes);
  insert << ")";
  return db->Execute(insert, QStringLiteral("APP-5"));
}

bool MY_REGKEY_INTERFACE::DeleteKeyTree(HKEY, const QString &parent, const QString &child) {
  // The child's key name is made from its whole path, as SetValue makes it, so a child of the
  // application key itself is found under its own name.
  const QString key = KeyName(parent + QLatin1Char('\\') + child);
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  // The key itself and its subkeys need separate conditions, since the pattern demands a backslash
  // after the key. The escape clause must name the same '!' that SubkeyPattern puts in.
  q << "delete from " << Table(*db) << " where Userid=" << Quote << APP_SERVICES::GetSettingsUserId()
    << " and (KeyName=" << Quote << key << " or KeyName like " << Quote << SubkeyPattern(key) << " escape '!')";
  return db->Execute(q, QStringLiteral("APP-7"));
}

bool MY_REGKEY_INTERFACE::DeleteValue(HKEY, const QString &path, const QString &name) {
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "delete from " << Table(*db) << " where Userid=" << Quote << APP_SERVICES::GetSettingsUserId()
    << " and KeyName=" << Quote << KeyName(path) << " and Item=" << Quote << name;
  // The number of deleted rows is not looked at; the result is that of the statement alone.
  return db->Execute(q, QStringLiteral("APP-9"));
}
