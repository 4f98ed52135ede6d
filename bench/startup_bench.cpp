// P1: the program started on a database of 2,000 tools and 200,000 tests (bench_database.h) until
// its main window shows the department and tool tree filled and the recalibration check is done;
// beside it SQLite's C API running the same queries on the same file (the start's quick check, the
// recalibration list's and the tree's statements, every column of every row read as text). Each
// start is a whole APP: data source set-up, schema check, system parameters, main frame, tree and
// the queued recalibration check. Message boxes are answered at once. ZEP_BENCH_SMOKE=1 starts on 40 tools and 2,000 tests.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTreeWidget>

#include "app/app.h"
#include "bench_database.h"
#include "bench_support.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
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

void BM_StartToMainWindow(benchmark::State &state) {
  int items = 0;
  for (auto _ : state) {
    const auto start = BENCH::CLOCK_TYPE::now();
    auto app = std::make_unique<APP>();
    if (!app->InitInstance({}) || !app->MainFrame) {
      state.SkipWithError("the program did not start");
      break;
    }
    QCoreApplication::processEvents();
    BENCH::Record(state, "P1 start to main window", start);
    items = TreeItems(app->MainFrame);
    state.PauseTiming();
    app->ExitInstance();
    app.reset();
    CloseAllPooledConnections();
    state.ResumeTiming();
  }
  state.counters["tree_items"] = items;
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double app = BENCH::Seconds["P1 start to main window"],
               capi = BENCH::Seconds["P1 C API start queries"];
  if (app > 0 && capi > 0)
    printf("P1 start %.1f ms, C API %.1f ms, ratio %.2f (best of each)\n", app * 1e3, capi * 1e3, app / capi);
  return 0;
}
