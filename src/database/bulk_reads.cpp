/*
 * Runs short reads on a connection the caller supplies and looks through the installed ODBC
 * drivers. The row and list reads open a forward-only record set, copy values out and close it
 * before returning. Copy statements and column lists both take their names from one probe of the
 * table and drop the excluded ones. The driver search needs no connection, only an ODBC
 * environment of its own.
 */
#include "database/bulk_reads.h"

#include "database/database.h"
#include "database/odbc_api.h"
#include "database/query_ostrstream.h"

#include <QVarLengthArray>

bool QueryRowFields(DATABASE &db, const QString &statement, const QString &tag,
                    std::initializer_list<FIELD_TARGET> targets) {
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(statement, tag)) return false;
  // An empty result returns false just as a failed open does, so the caller cannot tell them apart
  // from the return value.
  if (rs.IsEOF()) {
    rs.Close();
    return false;
  }
  rs.ReadFields(0, 0, targets);
  rs.Close();
  return true;
}

bool QueryStringList(DATABASE &db, const QString &statement, STRING_ARRAY &list, const QString &tag) {
  // Emptied before the open, so a failure leaves no entries of an earlier call; true with an empty
  // list means the statement returned no rows.
  list.RemoveAll();
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(statement, tag)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    QString text;
    rs.GetFieldText(0, text);
    list.Add(text);
  }
  rs.Close();
  return true;
}

bool QueryStringList(DATABASE &db, const QUERY_OSTRSTREAM &statement, STRING_ARRAY &list, const QString &tag) {
  return QueryStringList(db, statement.str(), list, tag);
}

bool QueryLongList(DATABASE &db, const QString &statement, LONG_ARRAY &list, const QString &tag) {
  list.RemoveAll();
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(statement, tag)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    // Declared inside the loop so that each row starts from 0 and no number carries over from the
    // row before.
    int32_t value = 0;
    rs.GetFieldLongExact(0, value);
    list.Add(value);
  }
  rs.Close();
  return true;
}

bool QueryLongList(DATABASE &db, const QUERY_OSTRSTREAM &statement, LONG_ARRAY &list, const QString &tag) {
  return QueryLongList(db, statement.str(), list, tag);
}

namespace {

// The table's column names, from a statement that returns no row, so it reads the same on
// SQLite and PostgreSQL and costs nothing on a large table.
bool ReadColumnNames(DATABASE &db, const QString &table, const QString &tag, QStringList &names) {
  RECORDSET rs(db, true);
  // The table name is joined in as given, so the caller must pass it in a form the SQL accepts.
  if (!rs.OpenForwardOnly(QStringLiteral("select * from ") + table + QStringLiteral(" where 1 = 0"), tag)) {
    return false;
  }
  for (int i = 0; i < rs.GetODBCFieldCount(); ++i) {
    RECORDSET_FIELD_INFO info;
    if (rs.GetODBCFieldInfo(i, info)) names << info.Name;
  }
  rs.Close();
  return true;
}

bool LeftOut(const QStringList &leaveOut, const QString &name) {
  return leaveOut.contains(name, Qt::CaseInsensitive);
}

}  // namespace

bool BuildCopyRowQuery(DATABASE &db, QUERY_OSTRSTREAM &insert, QUERY_OSTRSTREAM &select, const QString &table,
                       const QStringList &leaveOut) {
  QStringList names;
  // The names are read before either stream is touched, since text already written could not be
  // taken back on failure.
  if (!ReadColumnNames(db, table, QStringLiteral("DATABASE-3D"), names)) return false;
  insert << SqlText(QStringLiteral("insert into ") + table + QStringLiteral(" ("));
  select << "select ";
  // Marks the first column kept, not the first read: with columns A,B,C and A left out, the
  // streams end in "(B,C" and "select B,C", without a leading comma.
  bool first = true;
  for (const QString &name : names) {
    if (LeftOut(leaveOut, name)) continue;
    if (!first) {
      insert << ",";
      select << ",";
    }
    first = false;
    insert << SqlText(name);
    select << SqlText(name);
  }
  return true;
}

bool GetTableColumns(DATABASE &db, STRING_ARRAY &columns, const QString &table, const QStringList &leaveOut) {
  columns.RemoveAll();
  QStringList names;
  if (!ReadColumnNames(db, table, QStringLiteral("DATABASE-3E"), names)) return false;
  for (const QString &name : names) {
    if (!LeftOut(leaveOut, name)) columns.Add(name);
  }
  return true;
}

bool FindOdbcDriver(const QString &part, QString &name) {
  SQLHENV env = SQL_NULL_HENV;
  if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) return false;
  // The driver manager refuses SQLDrivers until the environment has its ODBC version.
  if (SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0) != SQL_SUCCESS) {
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return false;
  }
  const QString wanted = part.toUpper();
  bool found = false;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR description[1024];
    SQLCHAR attributes[2048];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    const SQLRETURN rc = SQLDrivers(env, direction, description, sizeof description, &descriptionLength,
                                    attributes, sizeof attributes, &attributesLength);
    // SQL_NO_DATA after the last driver ends the loop here, as does an error; a truncated text
    // still counts as a row.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    // Without this step each pass would fetch the first driver again.
    direction = SQL_FETCH_NEXT;
    const QString upper = QString::fromUtf8(reinterpret_cast<const char *>(description)).toUpper();
    if (upper.contains(wanted)) {
      name = upper;
      found = true;
      break;
    }
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return found;
}
