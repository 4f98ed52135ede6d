#pragma once
// The few places where SQLite and PostgreSQL need different SQL text: one row at most, the
// server's current time, a byte literal, the schema prefix of table names, the lock time-out
// statement and the test for a lock time-out failure, the id of the last inserted row and the day
// of a timestamp. The dialect of a connection is read from
// the driver (SQL_DBMS_NAME) when it opens. Stateless; any thread.
#include <QByteArrayView>
#include <QString>

enum class SQL_DIALECT { SQLITE, POSTGRESQL };

namespace DIALECT {

// The dialect named by a driver's SQL_DBMS_NAME ("SQLite", "PostgreSQL"); SQLite otherwise.
SQL_DIALECT FromDbmsName(const QString &dbmsName);
// Appended to a select to read one row at most: " limit 1" on both.
QString LimitOne(SQL_DIALECT d);
// An expression for the server's local time now, to the second.
QString CurrentTime(SQL_DIALECT d);
// A literal the database reads as these bytes: X'00ABFF' on SQLite, '\x00abff'::bytea on
// PostgreSQL.
QString BinaryLiteral(SQL_DIALECT d, QByteArrayView bytes);
// The prefix of the program's table names: empty on both (the default schema).
QString SchemaPrefix(SQL_DIALECT d);
// A select-list expression that reads a double column or expression exactly: the expression
// itself on both, since the SQLite back end reads a REAL as the double it is (the SQLite ODBC
// driver handed it over as text of 15 significant digits) and PostgreSQL's text of a double is
// exact already.
QString ExactDouble(SQL_DIALECT d, const QString &expression);
// The statement that makes the server wait at most this many milliseconds for a lock.
QString LockTimeoutStatement(SQL_DIALECT d, long milliseconds);
// Whether a failure with this native error and state text (one line per diagnostic record,
// "State:<sqlstate>,Native:<n>,Origin:<origin>") was a lock time-out or a deadlock, which the
// retry rule runs again: native 1222 or 1205 anywhere, and on PostgreSQL SQLSTATE 55P03 or 40P01.
bool IsLockTimeout(SQL_DIALECT d, int nativeError, const QString &stateText);
// The statement that reads the id the connection's last insert gave its row (an identity or
// autoincrement key): "select last_insert_rowid()" on SQLite, "select lastval()" on PostgreSQL.
// Run on the connection that inserted, before any other insert.
QString LastInsertId(SQL_DIALECT d);
// An expression for the day of a timestamp expression as the text "YYYY-MM-DD" (it sorts as the
// days do): date(x) on SQLite, to_char(x,'YYYY-MM-DD') on PostgreSQL.
QString DayOf(SQL_DIALECT d, const QString &timestamp);

}  // namespace DIALECT
