#pragma once
// Bulk reads over a connection: a whole row into variables, a whole column into an array, the
// column names of a table (for row copies), and the driver finder. Each read opens its own
// record set with the connection's lock held from open to close. Any thread, on its own
// (pooled) connection.
#include "database/recordset.h"
#include "foundation/arrays.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

class DATABASE;
class QUERY_OSTRSTREAM;

// Reads the first row's columns, in order, into the variables (each by its column's type; a
// NULL column gives 0 or empty). False when the statement failed (reported under the tag) or
// returned no row; the variables are then untouched.
bool QueryRowFields(DATABASE &db, const QString &statement, const QString &tag,
                    std::initializer_list<FIELD_TARGET> targets);
template <typename... T>
bool QueryRow(DATABASE &db, const QUERY_OSTRSTREAM &statement, const QString &tag, T... targets);
template <typename... T>
bool QueryRow(DATABASE &db, const QString &statement, const QString &tag, T... targets) {
  return QueryRowFields(db, statement, tag, {FIELD_TARGET(targets)...});
}

// Empties the array, then adds column 1 of every row in order; false when the open failed.
bool QueryStringList(DATABASE &db, const QString &statement, STRING_ARRAY &list, const QString &tag);
bool QueryStringList(DATABASE &db, const QUERY_OSTRSTREAM &statement, STRING_ARRAY &list, const QString &tag);
bool QueryLongList(DATABASE &db, const QString &statement, LONG_ARRAY &list, const QString &tag);
bool QueryLongList(DATABASE &db, const QUERY_OSTRSTREAM &statement, LONG_ARRAY &list, const QString &tag);

// Writes "insert into <table> (" and "select " followed by the table's columns but those left
// out (compared ignoring case), comma-separated, for copying rows within the table; the caller
// completes both. False, with nothing written, when the columns cannot be read ("DATABASE-3D").
bool BuildCopyRowQuery(DATABASE &db, QUERY_OSTRSTREAM &insert, QUERY_OSTRSTREAM &select, const QString &table,
                       const QStringList &leaveOut = {});
// Empties the array and fills it with the table's column names but those left out ("DATABASE-3E").
bool GetTableColumns(DATABASE &db, STRING_ARRAY &columns, const QString &table, const QStringList &leaveOut = {});

// True when an installed ODBC driver's description contains `part` (ignoring case); `name` gets
// that description in upper case.
bool FindOdbcDriver(const QString &part, QString &name);

#include "database/query_ostrstream.h"

template <typename... T>
bool QueryRow(DATABASE &db, const QUERY_OSTRSTREAM &statement, const QString &tag, T... targets) {
  return QueryRowFields(db, statement.str(), tag, {FIELD_TARGET(targets)...});
}
