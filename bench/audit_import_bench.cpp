// An audit file of 100,000 click-test records imported into a fresh SQLite database (the file's
// run of the test receiver in one transaction: duplicate check, tool look-up, stored row and last
// test id per record); beside it SQLite's C API inserting the same Tests rows into a fresh
// database in one transaction through one prepared statement with bound values, so the cost of the
// import over the bare inserts shows in one run. With a PostgreSQL test server (ZEP_TEST_PG_CONNECT,
// as `./zep bench` starts it) a smaller file of the same records is imported there too (no
// baseline): each record is several round trips through ODBC. ZEP_BENCH_SMOKE=1 imports 200
// records in each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "app/audit_import.h"
#include "bench_database.h"
#include "bench_support.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/sql_script.h"

namespace {

using BENCH::Smoke;
// ZEP_AUDIT_BENCH_RECORDS sets another size (to see how the time grows with it).
int RecordCount() {
  const int asked = qEnvironmentVariableIntValue("ZEP_AUDIT_BENCH_RECORDS");
  return asked > 0 ? asked : Smoke() ? 200 : 100000;
}

// The PostgreSQL import's size (ZEP_AUDIT_BENCH_PG_RECORDS sets another): about a minute on the
// private server.
int PostgresRecordCount() {
  const int asked = qEnvironmentVariableIntValue("ZEP_AUDIT_BENCH_PG_RECORDS");
  return asked > 0 ? asked : Smoke() ? 200 : 20000;
}

QString &Folder() {
  static QString folder;
  return folder;
}

QString AuditPath() { return QDir(Folder()).filePath(QStringLiteral("12345Audit.txt")); }
QString PostgresAuditPath() { return QDir(Folder()).filePath(QStringLiteral("pg/12345Audit.txt")); }
QString EmptyDatabase() { return QDir(Folder()).filePath(QStringLiteral("empty.sqlite")); }

// Seconds of the day as the record's time, so every record is a test of its own.
QByteArray TimeText(int i) {
  return QByteArray::number(1 + i / 86400 % 28).rightJustified(2, '0') + "/03/2024 " +
         QByteArray::number(i / 3600 % 24).rightJustified(2, '0') + ":" +
         QByteArray::number(i / 60 % 60).rightJustified(2, '0') + ":" +
         QByteArray::number(i % 60).rightJustified(2, '0');
}

bool WriteAuditFile(const QString &path, int records) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (int i = 1; i <= records; ++i) {
    file.write(TimeText(i) + "," + QByteArray::number(i) + ",W" + QByteArray::number(i % 97) +
               ",T-100,TGT1,N.m,TR100,CLICK,N,0," + QByteArray::number(20 + i % 7) +
               ",CW,0,100,20,4,4,M10,T,1,0\r\n");
  }
  return true;
}

// The same rows as the import stores, inserted through the C API in one transaction; false when
// a step fails.
bool InsertWithCApi(const QString &file) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_stmt *st = nullptr;
  bool ok = sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(
                db,
                "insert into Tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Target_Name,Test_Units,"
                "Transducer_Serial_Number,ZRig_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,"
                "ISO_Test_Percentage,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target,ZRig_Id) "
                "values(?,'T-100',?,'TGT1','N.m','TR100','12345','CLICK','N',0,?,'Y',0,100,4,4,20,?)",
                -1, &st, nullptr) == SQLITE_OK;
  for (int i = 1; ok && i <= RecordCount(); ++i) {
    const QByteArray t = TimeText(i);
    // dd/mm/yyyy hh:mm:ss as ISO.
    const QByteArray iso = t.mid(6, 4) + "-" + t.mid(3, 2) + "-" + t.left(2) + t.mid(10);
    const QByteArray work = "W" + QByteArray::number(i % 97);
    sqlite3_bind_text(st, 1, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, work.constData(), int(work.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, 20 + i % 7);
    sqlite3_bind_int(st, 4, i);
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  ok = sqlite3_exec(db, ok ? "commit" : "rollback", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  sqlite3_close(db);
  return ok;
}

QString FreshCopy(const QString &name) {
  // The last iteration's connections end first, so that no WAL of the old file outlives it (an
  // import into the copy would find the old rows there and store nothing).
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  const QString path = QDir(Folder()).filePath(name);
  for (const char *suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(suffix));
  QFile::copy(EmptyDatabase(), path);
  return path;
}

bool OpenConnectionString(const QString &connect) {
  CloseAllPooledConnections();
  VEXA_DATABASE &db = GetAppDatabase();
  db.Disconnect();
  db.SetUtf8(true);
  return db.OpenConnection(connect);
}

bool OpenApp(const QString &file) {
  return OpenConnectionString(QStringLiteral("DRIVER=SQLite3;Database=") + file + QLatin1Char(';'));
}

bool PrepareEmptyDatabase() {
  if (!OpenApp(EmptyDatabase())) return false;
  const bool ok = RunSqlScriptResource(GetAppDatabase(), IDR_SQL_SCHEMA, false);
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  return ok;
}

// Imports the file as the program does, timed from start, and checks that every record was stored.
void ImportAndCount(benchmark::State &state, const QString &path, const char *name,
                    BENCH::CLOCK_TYPE::time_point start, int records) {
  const int result = AUDIT_IMPORT::ImportAuditFile(path, QStringLiteral("12345"), false);
  BENCH::Record(state, name, start);
  if (result != (AUDIT_IMPORT::TAKEN | AUDIT_IMPORT::READ_TO_END)) state.SkipWithError("import failed");
  int32_t stored = 0;
  GetAppDatabase().QueryLong(QStringLiteral("select count(*) from tests"), stored, QStringLiteral("BENCH-1"));
  if (stored != records) state.SkipWithError("the import did not store every record");
}

void BM_AuditImport(benchmark::State &state) {
  for (auto _ : state) {
    if (!OpenApp(FreshCopy(QStringLiteral("import.sqlite")))) state.SkipWithError("open failed");
    const auto start = BENCH::CLOCK_TYPE::now();
    ImportAndCount(state, AuditPath(), "audit import", start, RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * RecordCount());
}

void BM_CApiSameRows(benchmark::State &state) {
  for (auto _ : state) {
    const QString file = FreshCopy(QStringLiteral("capi.sqlite"));
    const auto start = BENCH::CLOCK_TYPE::now();
    const bool ok = InsertWithCApi(file);
    BENCH::Record(state, "C API", start);
    if (!ok) state.SkipWithError("the C API inserts failed");
  }
  state.SetItemsProcessed(state.iterations() * RecordCount());
}

// The same import into a new database on the PostgreSQL test server (no goal; registered when
// `./zep bench` started one).
void BM_AuditImportPostgres(benchmark::State &state) {
  const int records = int(state.range(0));
  for (auto _ : state) {
    const QString connect = BENCH::NewPostgresDatabase(QStringLiteral("zep_audit_bench_%1").arg(QCoreApplication::applicationPid()));
    if (connect.isEmpty() || !OpenConnectionString(connect) ||
        !RunSqlScriptResource(GetAppDatabase(), IDR_SQL_SCHEMA, false)) {
      state.SkipWithError("no PostgreSQL database");
      break;
    }
    const auto start = BENCH::CLOCK_TYPE::now();
    ImportAndCount(state, PostgresAuditPath(), "PostgreSQL: audit import", start, records);
    CloseAllPooledConnections();
    GetAppDatabase().Disconnect();
    BENCH::Psql(QStringLiteral("postgres"),
                QStringLiteral("drop database if exists zep_audit_bench_%1 with (force)").arg(QCoreApplication::applicationPid()));
  }
  state.SetItemsProcessed(state.iterations() * records);
}

BENCHMARK(BM_AuditImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Smoke() ? 1 : 2);
BENCHMARK(BM_CApiSameRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Smoke() ? 1 : 2);

}  // namespace

int main(int argc, char **argv) {
  const PRIVATE_HOME home;
  if (!home.IsValid()) return 1;
  QTemporaryDir data;
  qputenv("ZEP_DATA_DIR", data.path().toUtf8());
  QCoreApplication app(argc, argv);
  Folder() = data.path();
  const bool postgres = !qEnvironmentVariableIsEmpty("ZEP_TEST_PG_CONNECT");
  if (!WriteAuditFile(AuditPath(), RecordCount()) ||
      (postgres && !WriteAuditFile(PostgresAuditPath(), PostgresRecordCount())) || !PrepareEmptyDatabase()) {
    fprintf(stderr, "audit_import_bench: the files could not be prepared\n");
    return 1;
  }
  // Named with its size (BM_AuditImportPostgres/<records>), which the report quotes.
  if (postgres)
    benchmark::RegisterBenchmark("BM_AuditImportPostgres", BM_AuditImportPostgres)
        ->Arg(PostgresRecordCount())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  const double import = BENCH::Seconds["audit import"], capi = BENCH::Seconds["C API"];
  if (const auto pg = BENCH::Seconds.find("PostgreSQL: audit import"); pg != BENCH::Seconds.end() && pg->second > 0)
    printf("%d records on PostgreSQL: audit import %.3f s (%.0f records a second)\n", PostgresRecordCount(),
           pg->second, PostgresRecordCount() / pg->second);
  if (capi <= 0 || import <= 0) return 0;
  printf("%d records: C API %.3f s, audit import %.3f s (throughput %.0f %% of the C API's)\n", RecordCount(),
         capi, import, 100.0 * capi / import);
  return 0;
}
