// Opening the tests window of a work id of 50,000 tests (the run check, the query, formatting
// every row, the fill, hiding the empty columns, the first paint), opened for the first time
// (columns sized to their contents) and again (widths from the settings), against reading the
// same statement through SQLite's C API into a plain QAbstractTableModel shown in a QTableView,
// in one run; then the open list sorted by each shown column in turn (the slowest one counts),
// and the memory the open window holds above the program before it opened (resident set).
// At the end a table gives the best times and their ratio to the plain table.
// ZEP_BENCH_SMOKE=1 runs 500 tests once.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_support.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_script.h"
#include "foundation/app_services.h"
#include "foundation/reg_regkey_interface.h"
#include "foundation/regkey.h"
#include "views/tests_list.h"
#include "views/tests_view.h"

namespace {

using BENCH::CLOCK_TYPE;
using BENCH::Record;
using BENCH::Seconds;
using BENCH::Smoke;

int Rows() { return Smoke() ? 500 : 50000; }

const QString APP_KEY = QStringLiteral("Software\\Vorn\\ZEP");
const char *const BASE = "C API to QTableView";

QString File;

void Check(int rc, sqlite3 *db, const char *what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "?");
  std::exit(1);
}

// The department, template and tool of the tests, in SQL both dialects take.
const char *const kRegister =
    "insert into Departments (Id,Department) values(1,'Shop');"
    "insert into Tool_Templates (Id,Model_Number,Tool_Type,Rated_Torque,Rated_Torque_Units,"
    "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,"
    "Allow_Dial_Measurement_Mode,Allow_Clutch_Measurement_Mode,"
    "Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,"
    "Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode) "
    "values(1,'M-1','Click',50,'N.m','N',5,4,4,'N','N','N','Y','N','N','N');"
    "insert into Tools (Id,Serial_Number,Tool_Template_Id,Department_Id,Scrapped) "
    "values(1,'SN-100200',1,1,'N');";

// The columns the tests are written with.
const char *const kTestColumns =
    "Test_Time,Tool_Serial_Number,Workpiece_Comment,Target_Name,Test_Units,Transducer_Serial_Number,"
    "Transducer_Model_Number,ZRig_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,"
    "ISO_Test_Percentage,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target,Test_Mode,Work_Test_Id,"
    "Target_Angle_Target,Target_Angle_Upper,Target_Angle_Lower,Pulse_Count";

// One tool whose work id "Line 1" holds the tests, in runs of 20 (so separators stand between
// them); every seventh an angle test with a target, a few with pulse counts.
void AddTests() {
  sqlite3 *db = nullptr;
  Check(sqlite3_open(File.toUtf8().constData(), &db), db, "open");
  Check(sqlite3_exec(db, (std::string(kRegister) + "begin").c_str(), nullptr, nullptr, nullptr), db, "tool");
  sqlite3_stmt *st = nullptr;
  Check(sqlite3_prepare_v2(
            db,
            (std::string("insert into Tests (") + kTestColumns +
             ") values (?,'SN-100200','Line 1','Target A','N.m','TR-55','TX-1','ZR-9','Click','N',"
             "?,?,?,0,0,4,6,50,?,?,?,?,?,?)")
                .c_str(),
            -1, &st, nullptr),
        db, "prepare");
  const int n = Rows();
  for (int i = 1; i <= n; ++i) {
    const bool angle = i % 7 == 0;
    char time[32];
    std::snprintf(time, sizeof time, "2026-%02d-%02d %02d:%02d:%02d", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                  (i * 7) % 60);
    sqlite3_bind_text(st, 1, time, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 2, angle ? 80.0 + i % 30 : 0.0);
    sqlite3_bind_double(st, 3, 45.0 + (i * 37 % 1000) / 100.0 + 1.0 / 3.0);
    sqlite3_bind_text(st, 4, i % 3 ? "Y" : "N", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 5, angle ? "A" : "T", -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 6, 1 + (i - 1) % 20);
    sqlite3_bind_double(st, 7, angle ? 90.0 : 0.0);
    sqlite3_bind_double(st, 8, angle ? 10.0 : 0.0);
    sqlite3_bind_double(st, 9, angle ? 5.0 : 0.0);
    sqlite3_bind_int(st, 10, i % 50 == 0 ? i % 9 + 1 : 0);
    Check(sqlite3_step(st), db, "insert");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

void SetUpDatabase(const QString &folder) {
  File = folder + QStringLiteral("/zep.sqlite");
  VEXA_DATABASE &db = GetAppDatabase();
  db.SetUtf8(true);
  if (!db.OpenConnection(QStringLiteral("DRIVER=SQLite3;Database=") + File + QLatin1Char(';')) ||
      !RunSqlScriptResource(db, IDR_SQL_SCHEMA, false)) {
    std::fprintf(stderr, "database: %s\n", qPrintable(db.GetErrorText()));
    std::exit(1);
  }
  AddTests();
}

QString PgName() { return QStringLiteral("zep_tests_bench_%1").arg(QCoreApplication::applicationPid()); }

// The same register and tests in a new database on the PostgreSQL test server (the tests piped
// from sqlite3 into psql's copy); its connection string, empty without a server.
QString CopyToPostgres() {
  const QString connect = BENCH::NewPostgresDatabase(PgName());
  if (connect.isEmpty()) return {};
  {
    DATABASE db;
    if (!db.OpenConnection(connect) || !RunSqlScriptResource(db, IDR_SQL_SCHEMA, false)) return {};
  }
  if (!BENCH::Psql(PgName(), QString::fromLatin1(kRegister))) return {};
  QProcess dump, load;
  dump.setStandardOutputProcess(&load);
  dump.start(QStringLiteral("sqlite3"),
             {QStringLiteral("-csv"), File, QStringLiteral("select %1 from Tests").arg(QString::fromLatin1(kTestColumns))});
  load.start(QStringLiteral("psql"),
             {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
              QStringLiteral("-p"), qEnvironmentVariable("ZEP_TEST_PG_PORT"), QStringLiteral("-U"),
              QStringLiteral("zep"), QStringLiteral("-d"), PgName(), QStringLiteral("-c"),
              QStringLiteral("\\copy Tests(%1) from stdin with csv").arg(QString::fromLatin1(kTestColumns))});
  dump.waitForFinished(-1);
  load.waitForFinished(-1);
  if (dump.exitCode() != 0 || load.exitStatus() != QProcess::NormalExit || load.exitCode() != 0) return {};
  BENCH::SettlePostgres(PgName());
  return connect;
}

QString &PgConnect() {
  static QString connect;
  return connect;
}

TESTS_KEY Key() { return {1, 0, QStringLiteral("Line 1"), false}; }

// Waits (at most about 5 s) until the flag is raised by a paint.
void WaitForPaint(const bool &painted) {
  for (int i = 0; i < 1000 && !painted; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void CloseWindow(QWidget *frame) {
  QPointer<QWidget> gone(frame);
  frame->close();
  for (int i = 0; i < 10 && gone; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Opens the tests window in an MDI area as the tests template does.
QMdiSubWindow *OpenTestsWindow(QMdiArea &area, int &rows) {
  auto *doc = new TESTS_DOC;
  const KEY_RECORD<TESTS_KEY> key(Key());
  doc->OpenDocument(&key);
  auto *frame = new QMdiSubWindow;
  frame->setAttribute(Qt::WA_DeleteOnClose);
  auto *view = new TESTS_VIEW(doc, frame);
  bool painted = false;
  QObject::connect(view->GetTestsList(), &LIST_CONTROL::Painted, [&painted] { painted = true; });
  frame->setWidget(view);
  frame->setWindowTitle(doc->GetTitle());
  area.addSubWindow(frame);
  view->OnInitialUpdate();
  area.setActiveSubWindow(frame);
  WaitForPaint(painted);
  QObject::disconnect(view->GetTestsList(), &LIST_CONTROL::Painted, nullptr, nullptr);
  rows = view->GetTestsList()->GetItemCount();
  return frame;
}

void TestsWindow(benchmark::State &state, bool firstOpen, const char *name) {
  QMdiArea area;
  area.resize(1200, 800);
  area.show();
  int rows = 0;
  for (auto _ : state) {
    if (firstOpen)
      REGKEY(HKEY_CURRENT_USER, APP_KEY).DeleteKeyTree(QString::fromLatin1(TESTS_VIEW::VIEW_NAME));
    const auto start = CLOCK_TYPE::now();
    QMdiSubWindow *frame = OpenTestsWindow(area, rows);
    Record(state, name, start);
    CloseWindow(frame);  // stores the layout for the next open
  }
  state.counters["rows"] = rows;
}

void BM_TestsWindowFirstOpen(benchmark::State &state) {
  TestsWindow(state, true, "tests window, first open (columns sized)");
}
void BM_TestsWindowReopen(benchmark::State &state) {
  TestsWindow(state, false, "tests window, stored layout");
}

// The first open and the sort on the PostgreSQL copy (no goal): the program's connection moves
// to the server for good, so these run last.
void UsePostgres() {
  CloseAllPooledConnections();
  VEXA_DATABASE &db = GetAppDatabase();
  db.Disconnect();
  db.OpenConnection(PgConnect());
}
void BM_PostgresFirstOpen(benchmark::State &state) {
  UsePostgres();
  TestsWindow(state, true, "PostgreSQL: tests window, first open");
}

// The open list sorted by each shown column in turn, as a user clicking the headers would; an
// iteration's time is the slowest column's.
void BM_SortSlowestColumn(benchmark::State &state) {
  QMdiArea area;
  area.resize(1200, 800);
  area.show();
  int rows = 0;
  QMdiSubWindow *frame = OpenTestsWindow(area, rows);
  TESTS_LIST *list = static_cast<TESTS_VIEW *>(frame->widget())->GetTestsList();
  QString slowest;
  double best = 0;
  for (auto _ : state) {
    double worst = 0;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
      if (list->GetColumnWidth(column) == 0) continue;
      const auto start = CLOCK_TYPE::now();
      list->SortBy(column, true);
      const double s = std::chrono::duration<double>(CLOCK_TYPE::now() - start).count();
      if (s > worst) worst = s, slowest = list->GetColumnTitle(column);
    }
    state.SetIterationTime(worst);
    if (best == 0 || worst < best) best = worst;
  }
  std::printf("sorted by the slowest column (%s): %.1f ms, best of the runs\n", qPrintable(slowest), best * 1e3);
  CloseWindow(frame);
  state.counters["rows"] = rows;
}

// The resident set of the process in KiB (/proc/self/status), 0 where it cannot be read.
long ResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

// The memory the open tests window holds above the program before it opened.
void MeasureMemory() {
  QMdiArea area;
  area.resize(1200, 800);
  area.show();
  QCoreApplication::processEvents();
  const long before = ResidentKiB();
  int rows = 0;
  QMdiSubWindow *frame = OpenTestsWindow(area, rows);
  const long open = ResidentKiB();
  CloseWindow(frame);
  std::printf("memory: the tests window of %d tests holds %.1f MiB above the program (%.1f MiB before it "
              "opened)\n",
              rows, double(open - before) / 1024.0, double(before) / 1024.0);
}

// The baseline: the same statement's 27 columns as plain texts in a table model.
class PLAIN_MODEL : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex &) const override { return int(Cells.size()); }
  int columnCount(const QModelIndex &) const override { return 27; }
  QVariant data(const QModelIndex &index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return Cells[size_t(index.row())][index.column()];
  }
  std::vector<QStringList> Cells;
};

class PAINT_SIGNAL_VIEW : public QTableView {
 public:
  bool Painted = false;

 protected:
  void paintEvent(QPaintEvent *event) override {
    QTableView::paintEvent(event);
    Painted = true;
  }
};

void BM_PlainTable(benchmark::State &state) {
  int rows = 0;
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    auto *model = new PLAIN_MODEL;
    {
      sqlite3 *db = nullptr;
      Check(sqlite3_open_v2(File.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
      sqlite3_stmt *st = nullptr;
      Check(sqlite3_prepare_v2(db,
          "select "
          "t.Id,t.Test_Time,t.Target_Name,t.Test_Units,t.Transducer_Serial_Number,t.Mode,t.Is_ISO_Test,"
          "t.Angle,t.Torque,t.Is_Clockwise,t.Speed,t.ISO_Test_PercentageF,t.Lower_Percentage_Tolerance,"
          "t.Upper_Percentage_Tolerance,t.Target,t.ZRig_Serial_Number,t.Certificate_Number,"
          "t.Transducer_Model_Number,t.test_mode,t.Work_Test_Id,t.Target_Angle_Target,t.Target_Angle_Upper,"
          "t.Target_Angle_Lower,t.Pulse_Count,t.Torque_Rate,t.workpiece_comment,tt.tool_type from tests t "
          "join tools l on t.tool_serial_number=l.serial_number join tool_templates tt on "
          "l.tool_template_id=tt.id where l.id=1 and t.is_deleted is null and t.Workpiece_Comment='Line 1' "
          "and t.Is_ISO_Test='N' and t.Mode<>'GRAPH' order by t.id", -1, &st, nullptr), db, "prepare");
      while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        cells.reserve(27);
        for (int c = 0; c < 27; ++c) {
          const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
          cells.append(QString::fromUtf8(text, sqlite3_column_bytes(st, c)));
        }
        model->Cells.push_back(std::move(cells));
      }
      sqlite3_finalize(st);
      sqlite3_close(db);
    }
    PAINT_SIGNAL_VIEW view;
    view.setModel(model);
    view.resize(1200, 800);
    view.show();
    WaitForPaint(view.Painted);
    Record(state, BASE, start);
    rows = int(model->Cells.size());
    view.setModel(nullptr);
    delete model;
  }
  state.counters["rows"] = rows;
}

}  // namespace

int main(int argc, char **argv) {
  const PRIVATE_HOME home;
  if (!home.IsValid()) return 1;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QTemporaryDir folder;
  // Settings go to a folder of the run's own, never the user's.
  REG_REGKEY_INTERFACE::Instance().SetStoreFolder(folder.path() + QStringLiteral("/registry"));
  APP_SERVICES::SetApplicationRegistryKey(APP_KEY);
  SetUpDatabase(folder.path());
  MeasureMemory();  // first, before the benchmarks' allocations stay in the process
  // From here freed memory stays in the process: each case runs on pages an earlier one faulted
  // in, not faster or slower by how much of it the allocator happened to give back (page faults
  // cost much on a virtual machine, and the plain table ran twice as slow after a change that
  // only let the window before it free its memory in one piece).
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const int iterations = Smoke() ? 1 : 5;
  using BENCH_FN = void (*)(benchmark::State &);
  const std::pair<const char *, BENCH_FN> cases[] = {{"PlainTable", BM_PlainTable},
                                                     {"TestsWindow/FirstOpen", BM_TestsWindowFirstOpen},
                                                     {"TestsWindow/StoredLayout", BM_TestsWindowReopen},
                                                     {"TestsWindow/SortSlowestColumn", BM_SortSlowestColumn},
                                                     {"PostgreSQL/TestsWindow/FirstOpen", BM_PostgresFirstOpen}};
  PgConnect() = CopyToPostgres();
  for (const auto &[name, fn] : cases)
    if (PgConnect().isEmpty() ? !std::string(name).starts_with("PostgreSQL") : true)
      benchmark::RegisterBenchmark(name, fn)
          ->Iterations(iterations)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BENCH::PrintRatiosTo(BASE, "plain ms", Rows(), "tests");
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  if (!PgConnect().isEmpty())
    BENCH::Psql(QStringLiteral("postgres"), QStringLiteral("drop database if exists %1 with (force)").arg(PgName()));
  return 0;
}
