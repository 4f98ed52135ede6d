// The database layer's read and write paths on a tests-like table, each beside the sqlite3 C API
// (prepared statements) and, for the full read, the sqlite3 command-line tool, in one run. At the
// end a table gives each operation's time as a ratio to its baseline, and the peak memory of a
// full read (each measured in a process of its own). ZEP_BENCH_SMOKE=1 runs every case once at a
// tiny size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "database/bulk_reads.h"
#include "database/database.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/dates.h"

namespace {

bool Smoke() {
  const char *s = std::getenv("ZEP_BENCH_SMOKE");
  return s && *s && std::strcmp(s, "0") != 0;
}

int ReadRows() { return Smoke() ? 200 : 200000; }
int InsertRows() { return Smoke() ? 100 : 100000; }
int Lookups() { return Smoke() ? 20 : 2000; }

std::string Folder;
std::string File;

const char *const COLUMNS = "Id, Serial, Model, Torque, Angle, Test_Date, Unit, Note";

void Check(int rc, sqlite3 *db, const char *what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "?");
  std::exit(1);
}

std::string NoteText(int i) {
  std::string note = "Calibration note " + std::to_string(i) + ": ";
  while (note.size() < 200) note += "torque within tolerance; ";
  note.resize(200);
  return note;
}

// The tests-like table, filled through the C API in one transaction (the same for every run).
void MakeDatabase() {
  char pattern[] = "/tmp/zep-db-bench-XXXXXX";
  Folder = mkdtemp(pattern);
  File = Folder + "/bench.sqlite";
  sqlite3 *db = nullptr;
  Check(sqlite3_open(File.c_str(), &db), db, "open");
  Check(sqlite3_exec(db,
                     "create table Tests (Id integer primary key, Serial varchar(30), Model varchar(30), "
                     "Torque float, Angle float, Test_Date datetime, Unit varchar(10), Note varchar(250));"
                     "create table Ins (Id integer primary key, Serial varchar(30), Model varchar(30), "
                     "Torque float, Angle float, Test_Date datetime, Unit varchar(10), Note varchar(250));"
                     "begin",
                     nullptr, nullptr, nullptr),
        db, "create");
  sqlite3_stmt *st = nullptr;
  Check(sqlite3_prepare_v2(db, "insert into Tests values (?,?,?,?,?,?,?,?)", -1, &st, nullptr), db,
        "prepare");
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> torque(0.5, 500.0), angle(0.0, 720.0);
  const int n = ReadRows();
  for (int i = 1; i <= n; ++i) {
    const std::string serial = "SN-" + std::to_string(100000 + i);
    const std::string model = "Model " + std::to_string(i % 23);
    char stamp[32];
    // One test a minute from the start of 2023 (the spring change of summer time falls inside).
    const long minute = i;
    std::snprintf(stamp, sizeof stamp, "2023-%02ld-%02ld %02ld:%02ld:%02d", 1 + (minute / 43200) % 12,
                  1 + (minute / 1440) % 28, (minute / 60) % 24, minute % 60, i % 60);
    const std::string note = NoteText(i);
    sqlite3_bind_int(st, 1, i);
    sqlite3_bind_text(st, 2, serial.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, model.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 4, torque(random));
    sqlite3_bind_double(st, 5, angle(random));
    sqlite3_bind_text(st, 6, stamp, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 7, "N\xC2\xB7m", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 8, note.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(st), db, "insert");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

QString ConnectString() {
  return QStringLiteral("DRIVER=SQLite3;Database=") + QString::fromStdString(File) + ';';
}

void Report(const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

bool Open(DATABASE &db) {
  db.SetErrorCallback(Report);
  db.SetUtf8(true);
  return db.OpenConnection(ConnectString());
}

// Seconds per iteration of each case, for the ratio table.
std::map<std::string, double> Seconds;

using CLOCK_TYPE = std::chrono::steady_clock;

void Record(benchmark::State &state, const char *name, CLOCK_TYPE::time_point start) {
  const double s = std::chrono::duration<double>(CLOCK_TYPE::now() - start).count();
  state.SetIterationTime(s);
  Seconds[name] += s / double(state.max_iterations);
}

// ---- full read ----

int64_t ReadAllRecordset(bool asTime) {
  DATABASE db;
  if (!Open(db)) return -1;
  RECORDSET rs(db, false);
  if (!rs.OpenForwardOnly(QStringLiteral("select ") + COLUMNS + QStringLiteral(" from Tests"),
                          QStringLiteral("B-1")))
    return -1;
  int64_t sum = 0;
  int32_t id = 0;
  double torque = 0, angle = 0;
  QString serial, model, stamp, unit, note;
  TIME64 taken;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    rs.GetFieldLong(0, id);
    rs.GetFieldText(1, serial);
    rs.GetFieldText(2, model);
    rs.GetFieldDouble(3, torque);
    rs.GetFieldDouble(4, angle);
    if (asTime) {
      rs.GetFieldTime(5, taken);
      sum += taken.Seconds;
    } else {
      rs.GetFieldText(5, stamp);
      sum += stamp.size();
    }
    rs.GetFieldText(6, unit);
    rs.GetFieldText(7, note);
    sum += id + serial.size() + model.size() + unit.size() + note.size() + int64_t(torque + angle);
  }
  rs.Close();
  return sum;
}

int64_t ReadAllCApi() {
  sqlite3 *db = nullptr;
  Check(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
  sqlite3_stmt *st = nullptr;
  const std::string sql = std::string("select ") + COLUMNS + " from Tests";
  Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
  int64_t sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += sqlite3_column_int(st, 0);
    for (int c : {1, 2, 5, 6, 7}) {
      sqlite3_column_text(st, c);
      sum += sqlite3_column_bytes(st, c);
    }
    sum += int64_t(sqlite3_column_double(st, 3) + sqlite3_column_double(st, 4));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return sum;
}

// Runs a program with its output sent to /dev/null; its peak resident size in KiB, or -1.
long RunQuiet(const std::vector<std::string> &args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

void BM_ReadAll_Recordset(benchmark::State &state) {
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    benchmark::DoNotOptimize(ReadAllRecordset(false));
    Record(state, "read all: RECORDSET", start);
  }
}

void BM_ReadAll_RecordsetTime64(benchmark::State &state) {
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    benchmark::DoNotOptimize(ReadAllRecordset(true));
    Record(state, "read all, TIME64: RECORDSET", start);
  }
}

void BM_ReadAll_CApi(benchmark::State &state) {
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    benchmark::DoNotOptimize(ReadAllCApi());
    Record(state, "read all: C API", start);
  }
}

void BM_ReadAll_Cli(benchmark::State &state) {
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    if (RunQuiet({"sqlite3", File, "select * from Tests"}) < 0) state.SkipWithError("sqlite3 failed");
    Record(state, "read all: sqlite3 tool", start);
  }
}

// ---- one column as a text list ----

void BM_StringList_Recordset(benchmark::State &state) {
  DATABASE db;
  if (!Open(db)) return state.SkipWithError("open failed");
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    STRING_ARRAY list;
    QueryStringList(db, QStringLiteral("select Serial from Tests"), list, QStringLiteral("B-2"));
    benchmark::DoNotOptimize(list.GetSize());
    Record(state, "string list: QueryStringList", start);
  }
}

void BM_StringList_CApi(benchmark::State &state) {
  sqlite3 *db = nullptr;
  Check(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    sqlite3_stmt *st = nullptr;
    Check(sqlite3_prepare_v2(db, "select Serial from Tests", -1, &st, nullptr), db, "prepare");
    std::vector<std::string> list;
    while (sqlite3_step(st) == SQLITE_ROW) {
      list.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                        sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(list.size());
    Record(state, "string list: C API", start);
  }
  sqlite3_close(db);
}

// ---- inserts in one transaction ----

void EmptyInsertTable() {
  sqlite3 *db = nullptr;
  Check(sqlite3_open(File.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "delete from Ins", nullptr, nullptr, nullptr), db, "delete");
  sqlite3_close(db);
}

void BM_Insert_Execute(benchmark::State &state) {
  DATABASE db;
  if (!Open(db)) return state.SkipWithError("open failed");
  const QString note = QString::fromStdString(NoteText(1));
  const QString unit = QString::fromUtf8("N\xC2\xB7m");
  for (auto _ : state) {
    state.PauseTiming();
    EmptyInsertTable();
    state.ResumeTiming();
    const auto start = CLOCK_TYPE::now();
    db.BeginTransaction(QStringLiteral("B-3"));
    const int n = InsertRows();
    for (int i = 1; i <= n; ++i) {
      QUERY_OSTRSTREAM q;
      q << "insert into Ins (Serial, Model, Torque, Angle, Test_Date, Unit, Note) values ("
        << QStringLiteral("SN-%1").arg(100000 + i) << "," << QStringLiteral("Model %1").arg(i % 23) << ","
        << 12.5 + i * 0.001 << "," << 90.25 + i * 0.01 << "," << AsDateTime << TIME64(1672531200 + 60 * i)
        << "," << unit << "," << note << ")";
      if (!db.Execute(q, QStringLiteral("B-4"))) return state.SkipWithError("insert failed");
    }
    db.CommitTransaction(QStringLiteral("B-5"));
    Record(state, "insert: Execute", start);
  }
}

void BM_Insert_CApi(benchmark::State &state) {
  sqlite3 *db = nullptr;
  Check(sqlite3_open(File.c_str(), &db), db, "open");
  const std::string note = NoteText(1);
  for (auto _ : state) {
    state.PauseTiming();
    Check(sqlite3_exec(db, "delete from Ins", nullptr, nullptr, nullptr), db, "delete");
    state.ResumeTiming();
    const auto start = CLOCK_TYPE::now();
    Check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *st = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "insert into Ins (Serial, Model, Torque, Angle, Test_Date, Unit, Note) "
                             "values (?,?,?,?,?,?,?)",
                             -1, &st, nullptr),
          db, "prepare");
    const int n = InsertRows();
    for (int i = 1; i <= n; ++i) {
      char serial[32], model[32], stamp[32];
      std::snprintf(serial, sizeof serial, "SN-%d", 100000 + i);
      std::snprintf(model, sizeof model, "Model %d", i % 23);
      const time_t t = 1672531200 + 60 * i;
      std::tm fields{};
      localtime_r(&t, &fields);
      std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &fields);
      sqlite3_bind_text(st, 1, serial, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, model, -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 3, 12.5 + i * 0.001);
      sqlite3_bind_double(st, 4, 90.25 + i * 0.01);
      sqlite3_bind_text(st, 5, stamp, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 6, "N\xC2\xB7m", -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 7, note.c_str(), -1, SQLITE_STATIC);
      Check(sqlite3_step(st), db, "insert");
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
    Record(state, "insert: C API", start);
  }
  sqlite3_close(db);
}

// ---- single-row lookups ----

std::vector<int> LookupIds() {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> id(1, ReadRows());
  std::vector<int> ids;
  for (int i = 0; i < Lookups(); ++i) ids.push_back(id(random));
  return ids;
}

int64_t ReadRowFields(RECORDSET &rs) {
  int32_t id = 0;
  double torque = 0, angle = 0;
  QString serial, model, stamp, unit, note;
  rs.ReadRow(0, &id, &serial, &model, &torque, &angle, &stamp, &unit, &note);
  return id + serial.size() + note.size() + int64_t(torque);
}

void BM_Lookup_RecordsetText(benchmark::State &state) {
  DATABASE db;
  if (!Open(db)) return state.SkipWithError("open failed");
  const std::vector<int> ids = LookupIds();
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    int64_t sum = 0;
    for (int id : ids) {
      QUERY_OSTRSTREAM q;
      q << "select " << SqlText(QString::fromLatin1(COLUMNS)) << " from Tests where Id=" << id;
      RECORDSET rs(db, false);
      if (rs.OpenForwardOnly(q, QStringLiteral("B-6")) && !rs.IsEOF()) sum += ReadRowFields(rs);
    }
    benchmark::DoNotOptimize(sum);
    Record(state, "lookups: RECORDSET, statement text", start);
  }
}

void BM_Lookup_CApi(benchmark::State &state) {
  sqlite3 *db = nullptr;
  Check(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
  const std::vector<int> ids = LookupIds();
  const std::string sql = std::string("select ") + COLUMNS + " from Tests where Id=?";
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    sqlite3_stmt *st = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
    int64_t sum = 0;
    for (int id : ids) {
      sqlite3_bind_int(st, 1, id);
      if (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int(st, 0);
        for (int c : {1, 2, 5, 6, 7}) {
          sqlite3_column_text(st, c);
          sum += sqlite3_column_bytes(st, c);
        }
        sum += int64_t(sqlite3_column_double(st, 3) + sqlite3_column_double(st, 4));
      }
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    Record(state, "lookups: C API", start);
  }
  sqlite3_close(db);
}

// ---- peak memory of a full read, each in a process of its own ----

long PeakRecordset = -1, PeakCApi = -1, PeakCli = -1;

void BM_PeakMemory(benchmark::State &state) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return state.SkipWithError("no /proc/self/exe");
  self[n] = 0;
  for (auto _ : state) {
    PeakRecordset = RunQuiet({self, "--peak-child=recordset", File});
    PeakCApi = RunQuiet({self, "--peak-child=capi", File});
    PeakCli = RunQuiet({"sqlite3", File, "select * from Tests"});
  }
  state.counters["RECORDSET_KiB"] = double(PeakRecordset);
  state.counters["C_API_KiB"] = double(PeakCApi);
  state.counters["sqlite3_tool_KiB"] = double(PeakCli);
}

int RunPeakChild(const char *kind, const char *file) {
  File = file;
  const int64_t sum = std::strcmp(kind, "recordset") == 0 ? ReadAllRecordset(false) : ReadAllCApi();
  return sum < 0 ? 1 : 0;
}

void PrintRatios() {
  struct ROW {
    const char *Ours, *Base, *Goal;
  };
  const ROW rows[] = {
      {"read all: RECORDSET", "read all: sqlite3 tool", "<= 1.7"},
      {"read all, TIME64: RECORDSET", "read all: sqlite3 tool", "<= 2.0"},
      {"read all: RECORDSET", "read all: C API", ""},
      {"string list: QueryStringList", "string list: C API", ""},
      {"insert: Execute", "insert: C API", "<= 1.15"},
      {"lookups: RECORDSET, statement text", "lookups: C API", ""},
      {"lookups: RECORDSET, prepared", "lookups: C API", "<= 1.2"},
  };
  std::printf("\n%-36s %-24s %10s %10s %7s  %s\n", "operation", "baseline", "ours ms", "base ms", "ratio",
              "goal");
  for (const ROW &r : rows) {
    if (!Seconds.count(r.Ours) || !Seconds.count(r.Base)) continue;
    const double ours = Seconds[r.Ours], base = Seconds[r.Base];
    std::printf("%-36s %-24s %10.1f %10.1f %7.2f  %s\n", r.Ours, r.Base, ours * 1e3, base * 1e3,
                base > 0 ? ours / base : 0.0, r.Goal);
  }
  if (PeakRecordset >= 0) {
    std::printf("peak memory of a %d-row read: RECORDSET %.1f MiB, C API %.1f MiB, sqlite3 tool %.1f MiB\n",
                ReadRows(), PeakRecordset / 1024.0, PeakCApi / 1024.0, PeakCli / 1024.0);
  }
}

void Register() {
  const bool smoke = Smoke();
  const int reads = smoke ? 1 : 5, writes = smoke ? 1 : 3, lookups = smoke ? 1 : 10;
  benchmark::RegisterBenchmark("ReadAll/sqlite3_tool", BM_ReadAll_Cli)->Iterations(reads)->UseManualTime();
  benchmark::RegisterBenchmark("ReadAll/C_API", BM_ReadAll_CApi)->Iterations(reads)->UseManualTime();
  benchmark::RegisterBenchmark("ReadAll/RECORDSET", BM_ReadAll_Recordset)->Iterations(reads)->UseManualTime();
  benchmark::RegisterBenchmark("ReadAll/RECORDSET_TIME64", BM_ReadAll_RecordsetTime64)
      ->Iterations(reads)
      ->UseManualTime();
  benchmark::RegisterBenchmark("StringList/C_API", BM_StringList_CApi)->Iterations(reads)->UseManualTime();
  benchmark::RegisterBenchmark("StringList/QueryStringList", BM_StringList_Recordset)
      ->Iterations(reads)
      ->UseManualTime();
  benchmark::RegisterBenchmark("Insert/C_API", BM_Insert_CApi)->Iterations(writes)->UseManualTime();
  benchmark::RegisterBenchmark("Insert/Execute", BM_Insert_Execute)->Iterations(writes)->UseManualTime();
  benchmark::RegisterBenchmark("Lookup/C_API", BM_Lookup_CApi)->Iterations(lookups)->UseManualTime();
  benchmark::RegisterBenchmark("Lookup/RECORDSET_text", BM_Lookup_RecordsetText)
      ->Iterations(lookups)
      ->UseManualTime();
  benchmark::RegisterBenchmark("PeakMemory", BM_PeakMemory)->Iterations(1);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strncmp(argv[1], "--peak-child=", 13) == 0)
    return RunPeakChild(argv[1] + 13, argv[2]);
  MakeDatabase();
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  std::remove(File.c_str());
  rmdir(Folder.c_str());
  return 0;
}
