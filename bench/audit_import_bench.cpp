// An audit file of 100,000 click-test records imported into a fresh SQLite database (the file's
// run of the test receiver in one transaction: duplicate check, tool look-up, stored row and last
// test id per record); beside it the sqlite3 command-line tool inserting the same Tests rows into
// a fresh database in one transaction, so the cost of the import over the bare inserts shows in
// one run. ZEP_BENCH_SMOKE=1 imports 200 records.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/audit_import.h"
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

QString &Folder() {
  static QString folder;
  return folder;
}

QString AuditPath() { return QDir(Folder()).filePath(QStringLiteral("12345Audit.txt")); }
QString EmptyDatabase() { return QDir(Folder()).filePath(QStringLiteral("empty.sqlite")); }

// Seconds of the day as the record's time, so every record is a test of its own.
QByteArray TimeText(int i) {
  return QByteArray::number(1 + i / 86400 % 28).rightJustified(2, '0') + "/03/2024 " +
         QByteArray::number(i / 3600 % 24).rightJustified(2, '0') + ":" +
         QByteArray::number(i / 60 % 60).rightJustified(2, '0') + ":" +
         QByteArray::number(i % 60).rightJustified(2, '0');
}

bool WriteAuditFile() {
  QFile file(AuditPath());
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (int i = 1; i <= RecordCount(); ++i) {
    file.write(TimeText(i) + "," + QByteArray::number(i) + ",W" + QByteArray::number(i % 97) +
               ",T-100,TGT1,N.m,TR100,CLICK,N,0," + QByteArray::number(20 + i % 7) +
               ",CW,0,100,20,4,4,M10,T,1,0\r\n");
  }
  return true;
}

// The same rows as the import stores, as one sqlite3 script in one transaction.
QByteArray InsertScript() {
  QByteArray script = "begin;\n";
  for (int i = 1; i <= RecordCount(); ++i) {
    const QByteArray t = TimeText(i);
    // dd/mm/yyyy hh:mm:ss as ISO.
    const QByteArray iso = t.mid(6, 4) + "-" + t.mid(3, 2) + "-" + t.left(2) + t.mid(10);
    script +=
        "insert into Tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Target_Name,Test_Units,"
        "Transducer_Serial_Number,ZRig_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,"
        "ISO_Test_Percentage,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target,ZRig_Id) "
        "values('" +
        iso + "','T-100','W" + QByteArray::number(i % 97) + "','TGT1','N.m','TR100','12345','CLICK','N',0," +
        QByteArray::number(20 + i % 7) + ",'Y',0,100,4,4,20," + QByteArray::number(i) + ");\n";
  }
  return script + "commit;\n";
}

QString FreshCopy(const QString &name) {
  const QString path = QDir(Folder()).filePath(name);
  QFile::remove(path);
  QFile::copy(EmptyDatabase(), path);
  return path;
}

bool OpenApp(const QString &file) {
  CloseAllPooledConnections();
  VEXA_DATABASE &db = GetAppDatabase();
  db.Disconnect();
  db.SetUtf8(true);
  return db.OpenConnection(QStringLiteral("DRIVER=SQLite3;Database=") + file + QLatin1Char(';'));
}

bool PrepareEmptyDatabase() {
  if (!OpenApp(EmptyDatabase())) return false;
  const bool ok = RunSqlScriptResource(GetAppDatabase(), IDR_SQL_SCHEMA, false);
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  return ok;
}

void BM_AuditImport(benchmark::State &state) {
  for (auto _ : state) {
    if (!OpenApp(FreshCopy(QStringLiteral("import.sqlite")))) state.SkipWithError("open failed");
    const auto start = BENCH::CLOCK_TYPE::now();
    const int result = AUDIT_IMPORT::ImportAuditFile(AuditPath(), QStringLiteral("12345"), false);
    BENCH::Record(state, "audit import", start);
    if (result != (AUDIT_IMPORT::TAKEN | AUDIT_IMPORT::READ_TO_END)) state.SkipWithError("import failed");
  }
  state.SetItemsProcessed(state.iterations() * RecordCount());
}

void BM_Sqlite3SameRows(benchmark::State &state) {
  const QByteArray script = InsertScript();
  for (auto _ : state) {
    const QString file = FreshCopy(QStringLiteral("cli.sqlite"));
    const auto start = BENCH::CLOCK_TYPE::now();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {file});
    sqlite.write(script);
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(-1);
    BENCH::Record(state, "sqlite3", start);
    if (sqlite.exitCode() != 0) state.SkipWithError("sqlite3 failed");
  }
  state.SetItemsProcessed(state.iterations() * RecordCount());
}

BENCHMARK(BM_AuditImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Smoke() ? 1 : 2);
BENCHMARK(BM_Sqlite3SameRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Smoke() ? 1 : 2);

}  // namespace

int main(int argc, char **argv) {
  const PRIVATE_HOME home;
  if (!home.IsValid()) return 1;
  QTemporaryDir data;
  qputenv("ZEP_DATA_DIR", data.path().toUtf8());
  QCoreApplication app(argc, argv);
  Folder() = data.path();
  if (!WriteAuditFile() || !PrepareEmptyDatabase()) {
    fprintf(stderr, "audit_import_bench: the files could not be prepared\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  const double import = BENCH::Seconds["audit import"], indexed = BENCH::Seconds["audit import, indexed"],
               cli = BENCH::Seconds["sqlite3"];
  if (cli <= 0) return 0;
  printf("%d records: sqlite3 %.3f s", RecordCount(), cli);
  if (import > 0) printf(", audit import %.3f s (ratio %.1f)", import, import / cli);
  if (indexed > 0) printf(", with the index %.3f s (ratio %.1f)", indexed, indexed / cli);
  printf("\n");
  return 0;
}
