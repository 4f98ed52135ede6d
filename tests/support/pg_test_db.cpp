/*
 * Gives a test its own PostgreSQL database by running psql against the server named in the
 * environment, then writes an ODBC data source that points to it. The constructor and destructor
 * work through the "postgres" database, since a database cannot be dropped from a session
 * connected to it, while Psql() connects to the new one.
 */
#include "support/pg_test_db.h"

#include "database/odbc_ini.h"
#include "support/test_env.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRegularExpression>

namespace {

QString Port() { return qEnvironmentVariable("ZEP_TEST_PG_PORT"); }

// A connect string with "Driver={X}" gives X; without braces the fallback name is used.
QString DriverName() {
  static const QRegularExpression re(QStringLiteral("Driver=\\{([^}]*)\\}"));
  const auto m = re.match(qEnvironmentVariable("ZEP_TEST_PG_CONNECT"));
  return m.hasMatch() ? m.captured(1) : QStringLiteral("PostgreSQL Unicode");
}

QByteArray RunPsql(const QString &database, const QString &sql, int *exitCode) {
  // -X ignores the user's psqlrc, which could otherwise change the output that tests compare.
  return TEST_ENV::RunTool(QStringLiteral("psql"),
                           {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                            QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                            QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), Port(),
                            QStringLiteral("-U"), QStringLiteral("zep"), QStringLiteral("-d"), database,
                            QStringLiteral("-c"), sql},
                           exitCode);
}

}  // namespace

bool PG_TEST_DB::ServerAvailable() {
  return !qEnvironmentVariableIsEmpty("ZEP_TEST_PG_CONNECT") && !Port().isEmpty();
}

const char *PG_TEST_DB::SkipReason() {
  return "no PostgreSQL test server: ./zep test starts one when PostgreSQL is installed";
}

PG_TEST_DB::PG_TEST_DB(const QString &dsn) : DsnName(dsn) {
  if (!ServerAvailable()) return;
  static QAtomicInt counter;
  // The process id separates test processes running at once, the counter the objects within one:
  // process 4711 gets zt_4711_0, then zt_4711_1.
  Name = QStringLiteral("zt_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
  int rc = -1;
  RunPsql(QStringLiteral("postgres"), QStringLiteral("create database ") + Name, &rc);
  if (rc != 0) return;
  const ODBC_INI::MODE before = ODBC_INI::GetMode();
  ODBC_INI::SetMode(ODBC_INI::MODE::SYSTEM);
  // The chain stops at the first failed write and leaves Created false; the previous mode is
  // restored either way.
  Created = ODBC_INI::WriteString(DsnName, QStringLiteral("Driver"), DriverName()) &&
            ODBC_INI::WriteString(DsnName, QStringLiteral("Servername"), QStringLiteral("127.0.0.1")) &&
            ODBC_INI::WriteString(DsnName, QStringLiteral("Port"), Port()) &&
            ODBC_INI::WriteString(DsnName, QStringLiteral("Database"), Name) &&
            ODBC_INI::WriteString(DsnName, QStringLiteral("Username"), QStringLiteral("zep"));
  ODBC_INI::SetMode(before);
}

PG_TEST_DB::~PG_TEST_DB() {
  // Name is set before the database is created, so a failed creation also gets here; "if exists"
  // covers that case.
  if (Name.isEmpty()) return;
  int rc = -1;
  // "with (force)" ends sessions still connected, which would otherwise block the drop.
  RunPsql(QStringLiteral("postgres"), QStringLiteral("drop database if exists ") + Name + QStringLiteral(" with (force)"), &rc);
}

QByteArray PG_TEST_DB::Psql(const QString &sql, int *exitCode) const {
  return RunPsql(Name, sql, exitCode);
}
