// The department and tool tree refilled from an SQLite file of 2,000 tools in 20 departments,
// each with work ids, two calibrations (one over two days), certificates and graph days; beside
// it the sqlite3 command-line tool running the same statements on the same file (output thrown
// away), so the cost of the tree over the bare queries shows in one run. ZEP_BENCH_SMOKE=1 runs
// 40 tools in 4 departments.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include "app/tree_control_with_drag.h"
#include "app/tree_holder.h"
#include "bench_support.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/sql_script.h"
#include "tree_queries.h"

namespace {

using BENCH::Smoke;
int ToolCount() { return Smoke() ? 40 : 2000; }
int DepartmentCount() { return Smoke() ? 4 : 20; }

QString &File() {
  static QString file;
  return file;
}

// The register, written by sqlite3 in one transaction.
QString FillScript() {
  const QString tests = QStringLiteral(
      "insert into Tests "
      "(Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,Transducer_Serial_Number,Mode,"
      "Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,Lower_Percentage_Tolerance,"
      "Upper_Percentage_Tolerance,Target,Calibration_Id) ");
  QString readings, zeros;
  for (int i = 1; i <= 50; ++i) {
    readings += QStringLiteral(",Reading_%1").arg(i);
    zeros += QStringLiteral(",0");
  }
  return QStringLiteral(
             "begin;\n"
             "insert into System_Parameters values('RecalMonths','12');\n"
             "insert into System_Parameters values('RecalWarningWeeks','2');\n"
             "with recursive n(i) as (select 1 union all select i+1 from n where i<{DEPARTMENTS})"
             " insert into Departments (Department) select printf('Department %02d',i) from n;\n"
             "with recursive n(i) as (select 1 union all select i+1 from n where i<10)"
             " insert into Tool_Templates "
             "(Model_Number,Description,Tool_Type,Rated_Torque,Rated_Torque_Units,"
             "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,Allow_Dial_Measurement_"
             "Mode,"
             "Allow_Clutch_Measurement_Mode,Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,"
             "Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode)"
             " select printf('CW-%d',i*10),'Click "
             "wrench','Click',i*10,'N.m','N',5,4,4,'N','N','N','Y','N','N','Y'"
             " from n;\n"
             "with recursive n(i) as (select 1 union all select i+1 from n where i<{TOOLS})"
             " insert into Tools "
             "(Serial_Number,Tool_Template_Id,Department_Id,Recalibration_Frequency,Scrapped)"
             " select printf('SN%05d',i),i%10+1,i%{DEPARTMENTS}+1,case when i%7=0 then 6 else -1 end,"
             "case when i%50=0 then 'Y' else 'N' end from n;\n"
             // Work ids: three named ones twice each and one without.
             "with recursive k(j) as (select 1 union all select j+1 from k where j<7) {TESTS}"
             " select datetime('2024-01-01','+'||(t.id%300)||' days','+'||j||' hours'),t.serial_number,"
             "case when j=7 then null else 'W-'||(j%3) end,'N.m','TR1','CLICK','N',0,10,'Y',0,20,4,4,10,null"
             " from tools t,k;\n"
             // Two calibrations of five tests; the second runs over two days.
             "with recursive k(j) as (select 0 union all select j+1 from k where j<9) {TESTS}"
             " select datetime('2024-02-01','+'||(t.id%200+j/5*30)||' days','+'||(j*5)||' hours'),"
             "t.serial_number,null,'N.m','TR1','CLICK','Y',0,10,'Y',0,20,4,4,10,t.id*2+j/5 from tools t,k;\n"
             // Three graph tests over two days.
             "with recursive k(j) as (select 0 union all select j+1 from k where j<2) {TESTS}"
             " select datetime('2024-03-01','+'||(t.id%100+j/2)||' days'),t.serial_number,null,'N.m','TR1',"
             "'GRAPH','N',0,10,'Y',0,20,4,4,10,null from tools t,k;\n"
             // Two certificates and one extra row.
             "with recursive k(j) as (select 0 union all select j+1 from k where j<2)"
             " insert into Certificate_Tests2 "
             "(Certificate_Number,Test_Time,Tool_Serial_Number,Tool_Model_Number,"
             "Tool_Type,Torque,Test_Units,Inspector,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,"
             "Test_Percentage1,Readings_Per_PC,ExtraResultNo{READINGS})"
             " select t.id*2+min(j,1),datetime('now','-'||(t.id%700+j*30)||' "
             "days'),t.serial_number,'M','Click',"
             "50,'N.m','I',4,4,20,5,case when j=2 then 1 else 0 end{ZEROS} from tools t,k;\n"
             "commit;\n")
      .replace(QStringLiteral("{TOOLS}"), QString::number(ToolCount()))
      .replace(QStringLiteral("{DEPARTMENTS}"), QString::number(DepartmentCount()))
      .replace(QStringLiteral("{TESTS}"), tests)
      .replace(QStringLiteral("{READINGS}"), readings)
      .replace(QStringLiteral("{ZEROS}"), zeros);
}

QByteArray RunSqlite(const QByteArray &script) {
  QProcess sqlite;
  sqlite.start(QStringLiteral("sqlite3"), {File()});
  sqlite.write(script);
  sqlite.closeWriteChannel();
  sqlite.waitForFinished(-1);
  return sqlite.readAllStandardOutput();
}

bool PrepareDatabase() {
  VEXA_DATABASE &db = GetAppDatabase();
  db.SetUtf8(true);
  if (!db.OpenConnection(QStringLiteral("DRIVER=SQLite3;Database=") + File() + QLatin1Char(';')))
    return false;
  if (!RunSqlScriptResource(db, IDR_SQL_SCHEMA, false)) return false;
  RunSqlite(FillScript().toUtf8());
  return RunSqlite("select count(*) from tools;").trimmed().toInt() == ToolCount();
}

void BM_TreeFill(benchmark::State &state) {
  TREE_HOLDER holder;
  holder.resize(300, 800);
  holder.show();
  // Every department open, as a user looking through them leaves the tree.
  QTreeWidgetItem *root = holder.GetTree()->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i) root->child(i)->setExpanded(true);
  for (auto _ : state) {
    holder.FillTree();
    QCoreApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * ToolCount());
}

void BM_Sqlite3SameQueries(benchmark::State &state) {
  const QByteArray script = QByteArray(".output /dev/null\n") + kFillQueries;
  for (auto _ : state) benchmark::DoNotOptimize(RunSqlite(script));
  state.SetItemsProcessed(state.iterations() * ToolCount());
}

BENCHMARK(BM_TreeFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3SameQueries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const PRIVATE_HOME home;
  if (!home.IsValid()) return 1;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // tree.dat and everything else the program writes stay in a folder of this run.
  QTemporaryDir data;
  qputenv("ZEP_DATA_DIR", data.path().toUtf8());
  QApplication app(argc, argv);
  File() = QDir(data.path()).filePath(QStringLiteral("tree_bench.sqlite"));
  if (!PrepareDatabase()) {
    fprintf(stderr, "tree_bench: the database could not be prepared\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  return 0;
}
