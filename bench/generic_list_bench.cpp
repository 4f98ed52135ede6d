// A list window of 50,000 rows from an SQLite file (the view's fill, the columns, the first
// paint), opened for the first time (columns sized to their contents) and again (widths from the
// settings), against reading the same rows through RECORDSET into tab-separated texts only, in
// one run. Both read through a statement prepared once. At the end a table gives the best times
// and their ratio to the plain read. ZEP_BENCH_SMOKE=1 runs 500 rows once.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench_support.h"
#include "database/database.h"
#include "database/recordset.h"
#include "foundation/app_services.h"
#include "foundation/reg_regkey_interface.h"
#include "foundation/regkey.h"
#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"

namespace {

using BENCH::CLOCK_TYPE;
using BENCH::Record;
using BENCH::Seconds;
using BENCH::Smoke;

int Rows() { return Smoke() ? 500 : 50000; }

const QString APP_KEY = QStringLiteral("Software\\Vorn\\ZEP");
const QString VIEW_NAME = QStringLiteral("Bench Tools");
const char *const SELECT =
    "select Serial, Model, Torque, Due, Note from Tools where Id >= ? order by Position";

QTemporaryDir *Folder = nullptr;
QString File;

void Check(int rc, sqlite3 *db, const char *what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "?");
  std::exit(1);
}

// A tools table through the C API in one transaction: five shown columns, the fill ordered by
// a position that no column sorts in.
void MakeDatabase() {
  File = Folder->path() + QStringLiteral("/tools.sqlite");
  sqlite3 *db = nullptr;
  Check(sqlite3_open(File.toUtf8().constData(), &db), db, "open");
  Check(sqlite3_exec(db,
                     "create table Tools (Id integer primary key, Serial varchar(30), Model varchar(30), "
                     "Torque float, Due varchar(20), Note varchar(100), Position integer); begin",
                     nullptr, nullptr, nullptr),
        db, "create");
  sqlite3_stmt *st = nullptr;
  Check(sqlite3_prepare_v2(
            db, "insert into Tools (Serial, Model, Torque, Due, Note, Position) values (?,?,?,?,?,?)", -1,
            &st, nullptr),
        db, "prepare");
  const int n = Rows();
  for (int i = 1; i <= n; ++i) {
    const std::string serial = "SN-" + std::to_string(100000 + i);
    const std::string model = "QX-" + std::to_string(100 + i % 900);
    // Dates as the lists show them: the user's short date format.
    const std::string due =
        QLocale().toString(QDate(2026, 1 + i % 12, 1 + i % 28), QLocale::ShortFormat).toStdString();
    const std::string note =
        "Workshop north hall " + std::to_string(i % 12) + ", checked against tester " + std::to_string(i % 7);
    sqlite3_bind_text(st, 1, serial.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, model.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, 5.0 + (i * 37 % 3000) / 10.0);
    sqlite3_bind_text(st, 4, due.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, note.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 6, int((int64_t(i) * 7919) % n));
    Check(sqlite3_step(st), db, "insert");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

DATABASE &Db() {
  static DATABASE db;
  if (!db.IsOpen()) {
    db.SetUtf8(true);
    if (!db.OpenConnection(QStringLiteral("Driver={SQLite3};Database=") + File + QLatin1Char(';'))) {
      std::fprintf(stderr, "open: %s\n", qPrintable(db.GetErrorText()));
      std::exit(1);
    }
  }
  return db;
}

// One row as both sides write it.
QString RowText(RECORDSET &rs) {
  QString serial, model, due, note;
  double torque = 0;
  rs.ReadRow(5, &serial, &model, &torque, &due, &note);
  return serial + QLatin1Char('\t') + model + QLatin1Char('\t') + QString::number(torque, 'f', 2) +
         QLatin1Char('\t') + due + QLatin1Char('\t') + note;
}

// The statement of each side, prepared once for all iterations.
RECORDSET &Prepared(int side) {
  static std::unique_ptr<RECORDSET> statements[2];
  std::unique_ptr<RECORDSET> &rs = statements[side];
  if (!rs) {
    rs = std::make_unique<RECORDSET>(Db(), false);
    if (!rs->Prepare(QString::fromLatin1(SELECT), QStringLiteral("BENCH-1"))) std::exit(1);
  }
  return *rs;
}

class BENCH_VIEW : public GENERAL_VIEW {
 public:
  explicit BENCH_VIEW(UI_DOCUMENT *document) : GENERAL_VIEW(document), List(new GENERAL_LIST(this)) {}
  QString GetViewName() const override { return VIEW_NAME; }
  GENERAL_LIST *GetList() const override { return List; }
  void Fill() override {
    RECORDSET &rs = Prepared(0);
    if (!rs.OpenPrepared({1})) return;
    for (; !rs.IsEOF(); rs.MoveNext()) List->AddRow(RowText(rs));
  }
  GENERAL_LIST *List;
};

// Opens the list window in an MDI area as its template does and waits for its first paint.
QMdiSubWindow *OpenWindow(QMdiArea &area, GENERAL_LIST *&list) {
  auto *doc = new GENERAL_DOC;
  doc->SetTitle(QStringLiteral("Tools"));
  auto *view = new BENCH_VIEW(doc);
  list = view->List;
  bool painted = false;
  QObject::connect(list, &LIST_CONTROL::Painted, [&painted] { painted = true; });
  auto *frame = new QMdiSubWindow;
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setWidget(view);
  frame->setWindowTitle(doc->GetTitle());
  area.addSubWindow(frame);
  view->OnInitialUpdate();
  view->SetColumnsAndShow(QStringLiteral("Serial\tModel\t\rTorque\tDue\tNote"));
  for (int i = 0; i < 1000 && !painted; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QObject::disconnect(list, &LIST_CONTROL::Painted, nullptr, nullptr);
  return frame;
}

void CloseWindow(QMdiSubWindow *frame) {
  QPointer<QMdiSubWindow> gone(frame);
  frame->close();
  for (int i = 0; i < 10 && gone; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void ListWindow(benchmark::State &state, bool firstOpen, const char *name) {
  QMdiArea area;
  area.resize(1200, 800);
  area.show();
  int rows = 0;
  for (auto _ : state) {
    if (firstOpen) REGKEY(HKEY_CURRENT_USER, APP_KEY).DeleteKeyTree(VIEW_NAME);
    const auto start = CLOCK_TYPE::now();
    GENERAL_LIST *list = nullptr;
    QMdiSubWindow *frame = OpenWindow(area, list);
    Record(state, name, start);
    rows = list->GetItemCount();
    CloseWindow(frame);  // stores the layout for the next open
  }
  state.counters["rows"] = rows;
}

void BM_ListWindowFirstOpen(benchmark::State &state) {
  ListWindow(state, true, "list window, first open (columns sized)");
}

void BM_ListWindowReopen(benchmark::State &state) { ListWindow(state, false, "list window, stored layout"); }

void BM_RecordsetTexts(benchmark::State &state) {
  int rows = 0;
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    RECORDSET &rs = Prepared(1);
    QStringList texts;
    if (rs.OpenPrepared({1}))
      for (; !rs.IsEOF(); rs.MoveNext()) texts.append(RowText(rs));
    Record(state, "RECORDSET to texts", start);
    rows = int(texts.size());
    benchmark::DoNotOptimize(texts);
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
  Folder = &folder;
  // Settings go to a folder of the run's own, never the user's.
  REG_REGKEY_INTERFACE::Instance().SetStoreFolder(folder.path() + QStringLiteral("/registry"));
  APP_SERVICES::SetApplicationRegistryKey(APP_KEY);
  MakeDatabase();
  const int iterations = Smoke() ? 1 : 5;
  benchmark::RegisterBenchmark("RecordsetToTexts", BM_RecordsetTexts)
      ->Iterations(iterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ListWindow/FirstOpen", BM_ListWindowFirstOpen)
      ->Iterations(iterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ListWindow/StoredLayout", BM_ListWindowReopen)
      ->Iterations(iterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BENCH::PrintRatiosTo("RECORDSET to texts", "texts ms", Rows(), "rows");
  return 0;
}
