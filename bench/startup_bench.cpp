// P1: the program started on a database of 2,000 tools and 200,000 tests (bench_database.h) until
// its main window shows the department and tool tree filled and the recalibration check is done;
// beside it SQLite's C API running the same queries on the same file (the start's quick check, the
// recalibration list's and the tree's statements, every column of every row read as text). Each
// start is a whole APP: data source set-up, schema check, system parameters, main frame, tree and
// the queued recalibration check. Message boxes are answered at once. With the PostgreSQL test
// server of `./zep bench` (ZEP_TEST_PG_CONNECT, ZEP_TEST_PG_PORT) the same register and tests are
// copied into a database of their own there and the program is started once more on a data source
// that names it ("/O", no goal). ZEP_BENCH_SMOKE=1 starts on 40 tools and 2,000 tests.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeWidget>

#include "app/app.h"
#include "bench_database.h"
#include "bench_support.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/odbc_ini.h"
#include "database/sql_script.h"
#include "tree_queries.h"

namespace {

using BENCH::Smoke;

BENCH::DATABASE_SIZE Size() {
  BENCH::DATABASE_SIZE size;
  if (Smoke()) {
    size.Tools = 40;
    size.Departments = 4;
    size.Tests = 2000;
  }
  return size;
}

QString &File() {
  static QString file;
  return file;
}

// The items of the tree under the main window, counted (0 when it has none).
int TreeItems(QWidget *frame) {
  int count = 0;
  for (QTreeWidget *tree : frame->findChildren<QTreeWidget *>()) {
    QTreeWidgetItemIterator it(tree);
    while (*it) ++count, ++it;
  }
  return count;
}

// The program's own data source on the server copy ("/O" names it); empty without a server.
QString &PostgresDsn() {
  static QString dsn;
  return dsn;
}

void StartToMainWindow(benchmark::State &state, const QStringList &arguments, const char *name) {
  int items = 0;
  for (auto _ : state) {
    const auto start = BENCH::CLOCK_TYPE::now();
    auto app = std::make_unique<APP>();
    if (!app->InitInstance(arguments) || !app->MainFrame) {
      state.SkipWithError("the program did not start");
      break;
    }
    QCoreApplication::processEvents();
    BENCH::Record(state, name, start);
    items = TreeItems(app->MainFrame);
    state.PauseTiming();
    app->ExitInstance();
    app.reset();
    CloseAllPooledConnections();
    state.ResumeTiming();
  }
  state.counters["tree_items"] = items;
}

void BM_StartToMainWindow(benchmark::State &state) { StartToMainWindow(state, {}, "P1 start to main window"); }

void BM_PostgresStartToMainWindow(benchmark::State &state) {
  if (PostgresDsn().isEmpty()) {
    state.SkipWithError("no PostgreSQL test server");
    for (auto _ : state) {
    }
    return;
  }
  StartToMainWindow(state, {QStringLiteral("/O") + PostgresDsn()}, "PostgreSQL: P1 start to main window");
}

void BM_CApiStartQueries(benchmark::State &state) {
  const QByteArray script = QByteArray("pragma quick_check;\n") + kFillQueries;
  for (auto _ : state) {
    const auto start = BENCH::CLOCK_TYPE::now();
    if (BENCH::RunWithCApi(File(), script.constData()) < 0) state.SkipWithError("a statement failed");
    BENCH::Record(state, "P1 C API start queries", start);
  }
}

BENCHMARK(BM_StartToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CApiStartQueries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PostgresStartToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The register and the tests of the SQLite file, copied table by table (sqlite3's CSV into psql's
// copy, the ids kept) into a new database on the test server that the program's schema was run
// on, and a data source of that name for it; false without a server or when a step failed.
bool CopyToPostgres(const QString &name) {
  const QString connect = BENCH::NewPostgresDatabase(name);
  if (connect.isEmpty()) return false;
  {
    DATABASE db;
    if (!db.OpenConnection(connect) || !RunSqlScriptResource(db, IDR_SQL_SCHEMA, false) ||
        !RunSqlScriptResource(db, IDR_SQL_SEED, false))
      return false;
  }
  // The seed rows go: the file holds its own.
  if (!BENCH::Psql(name, QStringLiteral("delete from Tests; delete from Certificate_Tests2; delete from Tools; "
                                        "delete from Tool_Templates; delete from Departments")))
    return false;
  for (const char *table : {"Departments", "Tool_Templates", "Tools", "Tests", "Certificate_Tests2"}) {
    const QString columns = QString::fromUtf8(
        BENCH::RunSqlite3(File(), QByteArray("select group_concat(name) from pragma_table_info('") + table + "');")
            .trimmed());
    QProcess dump, load;
    dump.setStandardOutputProcess(&load);
    dump.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), File(),
                                           QStringLiteral("select %1 from %2").arg(columns, QLatin1String(table))});
    load.start(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                QStringLiteral("-p"), qEnvironmentVariable("ZEP_TEST_PG_PORT"), QStringLiteral("-U"),
                QStringLiteral("zep"), QStringLiteral("-d"), name, QStringLiteral("-c"),
                QStringLiteral("\\copy %1(%2) from stdin with csv").arg(QLatin1String(table), columns)});
    dump.waitForFinished(-1);
    load.waitForFinished(-1);
    if (dump.exitCode() != 0 || load.exitStatus() != QProcess::NormalExit || load.exitCode() != 0) {
      fprintf(stderr, "startup_bench: %s not copied: %s\n", table, load.readAllStandardError().constData());
      return false;
    }
  }
  BENCH::SettlePostgres(name);
  // The data source, as the program's users define one for a server.
  static const QRegularExpression driver(QStringLiteral("Driver=\\{([^}]*)\\}"));
  const auto found = driver.match(qEnvironmentVariable("ZEP_TEST_PG_CONNECT"));
  const ODBC_INI::MODE before = ODBC_INI::GetMode();
  ODBC_INI::SetMode(ODBC_INI::MODE::SYSTEM);
  const bool defined =
      ODBC_INI::WriteString(name, QStringLiteral("Driver"),
                            found.hasMatch() ? found.captured(1) : QStringLiteral("PostgreSQL Unicode")) &&
      ODBC_INI::WriteString(name, QStringLiteral("Servername"), QStringLiteral("127.0.0.1")) &&
      ODBC_INI::WriteString(name, QStringLiteral("Port"), qEnvironmentVariable("ZEP_TEST_PG_PORT")) &&
      ODBC_INI::WriteString(name, QStringLiteral("Database"), name) &&
      ODBC_INI::WriteString(name, QStringLiteral("Username"), QStringLiteral("zep"));
  ODBC_INI::SetMode(before);
  return defined;
}

}  // namespace

int main(int argc, char **argv) {
  const PRIVATE_HOME home;
  if (!home.IsValid()) return 1;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  APP::SetMessageBoxHook([](const QString &, const QString &, uint32_t) { return 1; });
  APP::SetDatabaseErrorBoxHook([](const QString &text) { fprintf(stderr, "%s\n", qPrintable(text)); });
  File() = DefaultDatabaseFilePath();
  QDir().mkpath(QFileInfo(File()).absolutePath());
  {
    DATABASE db;
    db.SetUtf8(true);
    if (!db.OpenConnection(QStringLiteral("DRIVER=SQLite3;Database=") + File() + QLatin1Char(';')) ||
        BENCH::GenerateDatabase(db, File(), Size()) < Size().Tests / 2) {
      fprintf(stderr, "startup_bench: the database could not be generated\n");
      return 1;
    }
  }
  const QString pgName = QStringLiteral("zep_start_bench_%1").arg(QCoreApplication::applicationPid());
  if (CopyToPostgres(pgName)) PostgresDsn() = pgName;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!PostgresDsn().isEmpty()) {
    CloseAllPooledConnections();
    BENCH::Psql(QStringLiteral("postgres"), QStringLiteral("drop database if exists ") + pgName + QStringLiteral(" with (force)"));
  }
  const double app = BENCH::Seconds["P1 start to main window"],
               capi = BENCH::Seconds["P1 C API start queries"];
  if (app > 0 && capi > 0)
    printf("P1 start %.1f ms, C API %.1f ms, ratio %.2f (best of each)\n", app * 1e3, capi * 1e3, app / capi);
  return 0;
}
