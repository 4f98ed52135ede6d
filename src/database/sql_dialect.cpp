/*
 * Builds the SQL fragments that differ between SQLite and PostgreSQL, and recognises lock
 * failures. FromDbmsName picks the dialect, which callers pass to the other functions; these
 * return text and run nothing themselves.
 */
#include "database/sql_dialect.h"

#include "foundation/cruntime.h"

namespace DIALECT {

SQL_DIALECT FromDbmsName(const QString &dbmsName) {
  // The search ignores case and accepts a part of the name, so "PostgreSQL" matches.
  if (CRT::FindNoCase(dbmsName, u"postgres") >= 0) return SQL_DIALECT::POSTGRESQL;
  return SQL_DIALECT::SQLITE;
}

QString LimitOne(SQL_DIALECT) { return QStringLiteral(" limit 1"); }

QString CurrentTime(SQL_DIALECT d) {
  if (d == SQL_DIALECT::POSTGRESQL) return QStringLiteral("localtimestamp(0)");
  return QStringLiteral("datetime('now','localtime')");
}

QString BinaryLiteral(SQL_DIALECT d, QByteArrayView bytes) {
  const QString hex = QString::fromLatin1(QByteArray(bytes.data(), bytes.size()).toHex());
  // The backslash reaches bytea as written because PostgreSQL's standard_conforming_strings is on
  // by default.
  if (d == SQL_DIALECT::POSTGRESQL) return QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea");
  return QStringLiteral("X'") + hex.toUpper() + QLatin1Char('\'');
}

QString SchemaPrefix(SQL_DIALECT) { return {}; }

QString ExactDouble(SQL_DIALECT, const QString &expression) { return expression; }

QString LockTimeoutStatement(SQL_DIALECT d, long milliseconds) {
  // PostgreSQL takes a bare number here as milliseconds, the same unit as busy_timeout.
  if (d == SQL_DIALECT::POSTGRESQL) return QStringLiteral("set lock_timeout = ") + QString::number(milliseconds);
  return QStringLiteral("pragma busy_timeout=") + QString::number(milliseconds);
}

bool IsLockTimeout(SQL_DIALECT d, int nativeError, const QString &stateText) {
  // These two codes are tested before the dialect, so they count on both databases.
  if (nativeError == 1222 || nativeError == 1205) return true;
  if (d != SQL_DIALECT::POSTGRESQL) return false;
  return stateText.contains(QStringLiteral("State:55P03")) || stateText.contains(QStringLiteral("State:40P01"));
}

QString LastInsertId(SQL_DIALECT d) {
  // lastval() raises an error when the session has not yet drawn a sequence value, whereas
  // last_insert_rowid() gives 0 before the first insert.
  if (d == SQL_DIALECT::POSTGRESQL) return QStringLiteral("select lastval()");
  return QStringLiteral("select last_insert_rowid()");
}

QString DayOf(SQL_DIALECT d, const QString &timestamp) {
  if (d == SQL_DIALECT::POSTGRESQL) return QStringLiteral("to_char(%1,'YYYY-MM-DD')").arg(timestamp);
  return QStringLiteral("date(%1)").arg(timestamp);
}

}  // namespace DIALECT
