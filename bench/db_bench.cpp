// The database layer's read and write paths on a tests-like table, each beside the sqlite3 C API
// (prepared statements) and, for the full read, the sqlite3 command-line tool, in one run. At the
// end a table gives each operation's best time as a ratio to its baseline's, and the peak memory of a
// full read (each measured in a process of its own). With a PostgreSQL server named by
// ZEP_TEST_PG_CONNECT and ZEP_TEST_PG_PORT (./zep bench starts one) the same operations run on a
// copy of the table there, through ODBC. Last, the start-up's integrity check on the program's
// schema with 200,000 tests, beside the sqlite3 tool's. ZEP_BENCH_SMOKE=1 runs every case once at
// a tiny size.
#include "bench_database.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <QProcess>

#include "bench_database.h"
#include "database/bulk_reads.h"
#include "database/database.h"
#include "database/prepared_statement.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/dates.h"

namespace {

using BENCH::CLOCK_TYPE;
using BENCH::Record;
using BENCH::Seconds;
using BENCH::Smoke;

// The number of rows is also the highest Id in Tests, since MakeDatabase numbers them from 1.
// LookupIds draws from the same range, so the two must go on using this one function.
int ReadRows() { return Smoke() ? 200 : 200000; }
int InsertRows() { return Smoke() ? 100 : 100000; }
int Lookups() { return Smoke() ? 20 : 2000; }

// MakeDatabase sets both paths before any case is registered. In a peak-memory child PeakChild
// sets File instead, and Folder stays empty there.
std::string Folder;
std::string File;
// The PostgreSQL copy of the table (empty: no server) and its database's name.
QString PgConnect;
// This is set before the database is created, so a non-empty name means that a drop is due at the
// end, even when the copy itself failed and PgConnect stayed empty.
QString PgDatabase;

// The order is a contract with every reader below: positions 0 to 7 for RECORDSET and the SQLite C
// API, 1 to 8 for ODBC. Moving a column here means changing the index lists in all of them, and
// StampToTime's column too.
const char *const COLUMNS = "Id, Serial, Model, Torque, Angle, Test_Date, Unit, Note";

// Three codes count as success because the same check serves plain calls (SQLITE_OK) and
// sqlite3_step (SQLITE_ROW or SQLITE_DONE). Any other code ends the process, so callers go on
// without testing a result.
void Check(int rc, sqlite3 *db, const char *what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "?");
  std::exit(1);
}

// The filler is appended until the text has at least 200 characters and is then cut, so each note
// costs the same to read or insert whatever its number. For i = 1 the prefix has 20 characters,
// eight fillers of 25 make 220, and the cut leaves 200. The text is plain ASCII, so the cut cannot
// split a character.
std::string NoteText(int i) {
  std::string note = "Calibration note " + std::to_string(i) + ": ";
  while (note.size() < 200) note += "torque within tolerance; ";
  note.resize(200);
  return note;
}

// The tests-like table, filled through the C API in one transaction (the same for every run).
void MakeDatabase() {
  const char *tmp = std::getenv("TMPDIR");
  // mkdtemp writes the chosen name over the six X in place, which is why it gets the string's own
  // writable buffer and not a constant.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zep-db-bench-XXXXXX";
  Folder = mkdtemp(pattern.data());
  File = Folder + "/bench.sqlite";
  sqlite3 *db = nullptr;
  Check(sqlite3_open(File.c_str(), &db), db, "open");
  // The script ends with "begin", so the transaction it opens stays open across all the inserts
  // below until the commit. Without it SQLite would commit each row by itself, which is many times
  // slower.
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
  // The seed is fixed, and torque and angle draw from this one generator in turn. Swapping the two
  // binds or adding a draw between them would change the table's values from that row on.
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> torque(0.5, 500.0), angle(0.0, 720.0);
  const int n = ReadRows();
  for (int i = 1; i <= n; ++i) {
    const std::string serial = "SN-" + std::to_string(100000 + i);
    const std::string model = "Model " + std::to_string(i % 23);
    char stamp[32];
    // One test a minute from the start of 2023 (the spring change of summer time falls inside).
    const long minute = i;
    // The stamp is built from the row number by division. Row 1500 gives month 1 + 0, day 1 + 1,
    // hour 25 % 24 = 1, minute 0 and second 0: "2023-01-02 01:00:00". Days stay within 1 to 28, so
    // the date is valid in any month, and 200,000 rows reach as far as May.
    std::snprintf(stamp, sizeof stamp, "2023-%02ld-%02ld %02ld:%02ld:%02d", 1 + (minute / 43200) % 12,
                  1 + (minute / 1440) % 28, (minute / 60) % 24, minute % 60, i % 60);
    const std::string note = NoteText(i);
    sqlite3_bind_int(st, 1, i);
    // SQLITE_TRANSIENT makes SQLite take its own copy at once, as the strings of this row are gone
    // when the next one is built.
    sqlite3_bind_text(st, 2, serial.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, model.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 4, torque(random));
    sqlite3_bind_double(st, 5, angle(random));
    sqlite3_bind_text(st, 6, stamp, -1, SQLITE_TRANSIENT);
    // A literal lives as long as the program, so SQLite may keep the pointer and no copy is
    // needed.
    sqlite3_bind_text(st, 7, "N\xC2\xB7m", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 8, note.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(st), db, "insert");
    // The statement has to be reset before the next row's binds, because SQLite refuses to bind to
    // a statement that has been stepped and not reset.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
  // The journal mode the program's first connection gives the file (it stays in the file): every
  // case, the C API's too, writes through the same log whichever cases a filter picks.
  Check(sqlite3_exec(db, "pragma journal_mode=wal", nullptr, nullptr, nullptr), db, "journal mode");
  sqlite3_close(db);
}

// The path is read from File at the time of the call. Where this is a default argument it is
// likewise worked out anew for each call, so the same readers serve the parent's file and the one
// handed to a child.
QString ConnectString() {
  return QStringLiteral("DRIVER=SQLite3;Database=") + QString::fromStdString(File) + ';';
}

void Report(const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

// As the program's own connections: UTF-8, no query time-out.
bool Open(DATABASE &db, const QString &connect = ConnectString()) {
  // All the settings are made before the connection is opened, so they hold from its first
  // statement on.
  db.SetErrorCallback(Report);
  db.SetUtf8(true);
  db.SetQueryTimeout(0);
  return db.OpenConnection(connect);
}

// ---- full read ----

int64_t ReadAllRecordset(bool asTime, const QString &connect = ConnectString()) {
  // The connection is opened inside the function, so a timed read includes connecting, as the C
  // API read does with its own open. A failure gives -1; a real sum is positive for this table, so
  // callers take a negative result as the error.
  DATABASE db;
  if (!Open(db, connect)) return -1;
  RECORDSET rs(db, false);
  if (!rs.OpenForwardOnly(QStringLiteral("select ") + COLUMNS + QStringLiteral(" from Tests"),
                          QStringLiteral("B-1")))
    return -1;
  // The sum has no meaning of its own. It uses what was fetched from each column, so that the
  // compiler cannot drop the work.
  int64_t sum = 0;
  int32_t id = 0;
  double torque = 0, angle = 0;
  QString serial, model, stamp, unit, note;
  TIME64 taken;
  // The record set stands on its first row after the open, so the end is tested before anything is
  // fetched, and an empty table gives 0.
  for (; !rs.IsEOF(); rs.MoveNext()) {
    rs.GetFieldLong(0, id);
    rs.GetFieldText(1, serial);
    rs.GetFieldText(2, model);
    rs.GetFieldDouble(3, torque);
    rs.GetFieldDouble(4, angle);
    // Column 5 is the one difference between the two variants: a converted time value, or the
    // stamp as text.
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

// The text pointer is dropped on purpose, since this baseline pays for fetching a text but not for
// copying it. sqlite3_column_text comes first because it may convert the value, and
// sqlite3_column_bytes then gives the length of that UTF-8 form.
int64_t ReadColumnsCApi(sqlite3_stmt *st) {
  int64_t sum = sqlite3_column_int(st, 0);
  for (int c : {1, 2, 5, 6, 7}) {
    sqlite3_column_text(st, c);
    sum += sqlite3_column_bytes(st, c);
  }
  return sum + int64_t(sqlite3_column_double(st, 3) + sqlite3_column_double(st, 4));
}

// Every row of the read through the C API, each handed to readRow; the sum of its answers.
template <typename READ_ROW>
int64_t ReadAllCApiRows(READ_ROW readRow) {
  // Open, prepare and close all happen here, so each timed call carries the same fixed costs as
  // one of ReadAllRecordset. The row reader is a template parameter, which lets the compiler
  // inline it into the loop.
  sqlite3 *db = nullptr;
  Check(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
  sqlite3_stmt *st = nullptr;
  const std::string sql = std::string("select ") + COLUMNS + " from Tests";
  Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
  int64_t sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) sum += readRow(st);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return sum;
}

int64_t ReadAllCApi() { return ReadAllCApiRows(ReadColumnsCApi); }

// The C API read that also makes each text the program's string (what a getter hands back):
// beside the goal's baseline, to show how much of the difference is the conversion itself.
int64_t ReadAllCApiStrings() {
  // The string is declared outside the row reader and captured by reference, so each text replaces
  // the one before.
  QString text;
  return ReadAllCApiRows([&text](sqlite3_stmt *st) {
    int64_t sum = sqlite3_column_int(st, 0);
    for (int c : {1, 2, 5, 6, 7}) {
      const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
      text = QString::fromUtf8(t, sqlite3_column_bytes(st, c));
      // This counts UTF-16 units where ReadColumnsCApi counts bytes: the unit "N·m" adds 3 here
      // and 4 there. The sums of the two reads therefore differ, and nothing compares them.
      sum += text.size();
    }
    return sum + int64_t(sqlite3_column_double(st, 3) + sqlite3_column_double(st, 4));
  });
}

// "YYYY-MM-DD HH:MM:SS" as the program's time value, through the program's own conversion from
// local time: what the TIME64 read must do whatever reads the text.
int64_t StampToTime(const unsigned char *t, int length) {
  // The fields sit at fixed positions and the last digit is t[18], so anything shorter than 19
  // bytes, or a null column, is answered with 0 before a digit is touched.
  if (!t || length < 19) return 0;
  // Reads digits from a position by shifting the value one decimal place each time: n(0, 4) on
  // "2023-..." goes 2, 20, 202, 2023. It does not test for digits, so it relies on the layout
  // MakeDatabase writes.
  auto n = [t](int at, int digits) {
    int v = 0;
    for (int i = 0; i < digits; ++i) v = v * 10 + (t[at + i] - '0');
    return v;
  };
  // The start positions 0, 5, 8, 11, 14 and 17 step over the separators between the fields. The
  // casts are needed because a braced initializer does not allow an int to narrow silently.
  const DATE_RECORD r{int16_t(n(0, 4)), uint16_t(n(5, 2)), uint16_t(n(8, 2)), uint16_t(n(11, 2)),
                      uint16_t(n(14, 2)), uint16_t(n(17, 2)), 0};
  return TimestampToTime(r).Seconds;
}

int64_t ReadAllCApiTime64() {
  // Column 5 is left out of the loop over the texts and fetched once, for the conversion.
  // Otherwise the baseline would pay for that column twice.
  return ReadAllCApiRows([](sqlite3_stmt *st) {
    int64_t sum = sqlite3_column_int(st, 0);
    for (int c : {1, 2, 6, 7}) {
      sqlite3_column_text(st, c);
      sum += sqlite3_column_bytes(st, c);
    }
    sum += StampToTime(sqlite3_column_text(st, 5), sqlite3_column_bytes(st, 5));
    return sum + int64_t(sqlite3_column_double(st, 3) + sqlite3_column_double(st, 4));
  });
}

// The same reads with plain ODBC calls and nothing of ours: what the driver itself costs.
struct ODBC_CONNECTION {
  SQLHENV Env = SQL_NULL_HENV;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  // The string is taken by value because SQLDriverConnect wants a pointer to non-constant
  // characters.
  explicit ODBC_CONNECTION(std::string connect) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env);
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it; the driver manager refuses the allocation otherwise.
    SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc);
    // There is no window handle, and SQL_DRIVER_NOPROMPT forbids a dialog, so the connection
    // string has to be complete by itself.
    SQLDriverConnect(Dbc, nullptr, reinterpret_cast<SQLCHAR *>(connect.data()), SQL_NTS, nullptr, 0, nullptr,
                     SQL_DRIVER_NOPROMPT);
  }
  ~ODBC_CONNECTION() {
    // The handles go in the reverse order of their making: a connection must be disconnected
    // before it can be freed, and the environment can be freed only when no connection is left on
    // it.
    SQLDisconnect(Dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, Env);
  }
};

// ODBC numbers columns from 1, so each index is one higher than in ReadColumnsCApi. The two
// numbers, 4 and 5, are asked for after column 8, so the driver has to allow SQLGetData in any
// order.
int64_t ReadColumnsOdbc(SQLHSTMT st) {
  int64_t sum = 0;
  SQLINTEGER id = 0;
  double d = 0;
  // The longest text in the table is the 200-character note, so each value fits with its
  // terminator in one call and no loop for further pieces is needed.
  char text[600];
  SQLLEN length = 0;
  SQLGetData(st, 1, SQL_C_SLONG, &id, 0, &length);
  sum += id;
  for (SQLUSMALLINT c : {2, 3, 6, 7, 8}) {
    SQLGetData(st, c, SQL_C_CHAR, text, sizeof text, &length);
    // The length is the text's size without the terminator. A null would come back as
    // SQL_NULL_DATA, which is negative, but the table holds none.
    sum += length;
  }
  for (SQLUSMALLINT c : {4, 5}) {
    SQLGetData(st, c, SQL_C_DOUBLE, &d, sizeof d, &length);
    // Each number is cut to an integer by itself, while the C API reader cuts their sum: 1.6 and
    // 2.7 add 3 here and 4 there. The totals are for keeping the work alive, not for comparison.
    sum += int64_t(d);
  }
  return sum;
}

int64_t ReadAllOdbc(const QString &connect) {
  ODBC_CONNECTION odbc(connect.toStdString());
  SQLHSTMT st = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, odbc.Dbc, &st);
  // A local, writable copy of the text, as SQLExecDirect takes a non-constant pointer.
  std::string sql = std::string("select ") + COLUMNS + " from Tests";
  SQLExecDirect(st, reinterpret_cast<SQLCHAR *>(sql.data()), SQL_NTS);
  int64_t sum = 0;
  while (SQL_SUCCEEDED(SQLFetch(st))) sum += ReadColumnsOdbc(st);
  // The statement is freed by hand here because odbc's destructor disconnects only when the
  // function is left, and by then the statement must be done with.
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return sum;
}

// Runs a program with its output sent to /dev/null; false when it failed.
bool RunQuiet(const std::vector<std::string> &args) {
  // From here two processes run the code. The child never leaves the block below: it either
  // becomes the program or ends with _exit, which skips the exit handlers that belong to the
  // parent.
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    // execvp finds the end of the arguments by a null pointer, so it must be the last entry. The
    // pointers stay valid because args outlives the call.
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // This is reached only when execvp failed, for example because the program is not on the path.
    // The parent sees 127 and reports failure.
    _exit(127);
  }
  int status = 0;
  // True needs all of these in order: the fork worked, this child was waited for, it ended by
  // itself and not by a signal, and its exit code was 0.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- PostgreSQL: a copy of the table on the server that ZEP_TEST_PG_CONNECT names ----

// Makes a database of its own on the server and copies Tests into it (sqlite3 piped into psql's
// copy); PgConnect stays empty when there is no server or the copy failed.
void MakePostgresCopy() {
  // Both variables are needed: the first for the ODBC connection string, the second for psql. If
  // either is empty the function returns early, and no PostgreSQL case is registered later.
  const QString server = qEnvironmentVariable("ZEP_TEST_PG_CONNECT");
  if (server.isEmpty() || qEnvironmentVariableIsEmpty("ZEP_TEST_PG_PORT")) return;
  // The process id keeps two benchmark runs on one server apart. The drop that follows clears a
  // database left under the same name by an earlier process.
  PgDatabase = QStringLiteral("zep_bench_%1").arg(getpid());
  BENCH::Psql(QStringLiteral("postgres"), QStringLiteral("drop database if exists ") + PgDatabase);
  // Creating and dropping are done from the "postgres" database, as the server will not drop the
  // one a session is connected to.
  if (!BENCH::Psql(QStringLiteral("postgres"), QStringLiteral("create database ") + PgDatabase)) return;
  // The key's type is the one part that differs between the tables. Tests gets its Ids from the
  // copied rows, while Ins needs "serial" because the insert cases give no Id; in SQLite an
  // integer primary key numbers itself.
  const QString columns = QStringLiteral(
      " (Id %1, Serial varchar(30), Model varchar(30), Torque double precision, Angle double precision, "
      "Test_Date timestamp, Unit varchar(10), Note varchar(250))");
  if (!BENCH::Psql(PgDatabase, QStringLiteral("create table Tests") + columns.arg(QStringLiteral("integer primary key")) +
                            QStringLiteral("; create table Ins") + columns.arg(QStringLiteral("serial primary key"))))
    return;
  QProcess dump, load;
  // The two processes must be joined before either is started, as the pipe is set up at the start.
  dump.setStandardOutputProcess(&load);
  dump.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QString::fromStdString(File),
                                         QStringLiteral("select * from Tests")});
  load.start(QStringLiteral("psql"),
             {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
              QStringLiteral("-p"), qEnvironmentVariable("ZEP_TEST_PG_PORT"), QStringLiteral("-U"),
              QStringLiteral("zep"), QStringLiteral("-d"), PgDatabase, QStringLiteral("-c"),
              QStringLiteral("\\copy Tests from stdin with csv")});
  // A limit of -1 waits without a time-out. The end of the dump closes the pipe, and that tells
  // psql that its input is complete.
  dump.waitForFinished(-1);
  load.waitForFinished(-1);
  // Both ends are checked, because psql could load a cut-off dump without an error of its own.
  // PgConnect is set only past this point, so a non-empty value means a complete copy.
  if (dump.exitCode() != 0 || load.exitStatus() != QProcess::NormalExit || load.exitCode() != 0) return;
  BENCH::SettlePostgres(PgDatabase);
  // The database is appended to the given string as it stands, so ZEP_TEST_PG_CONNECT has to end
  // with a semicolon.
  PgConnect = server + QStringLiteral("Database=") + PgDatabase + QLatin1Char(';');
}

void DropPostgresCopy() {
  // An empty name means that no database was ever asked for. The "with (force)" ends sessions that
  // are still connected, which would otherwise make the drop fail.
  if (!PgDatabase.isEmpty())
    BENCH::Psql(QStringLiteral("postgres"), QStringLiteral("drop database if exists ") + PgDatabase + QStringLiteral(" with (force)"));
}

// ---- the cases; each of ours runs on a target: the SQLite file, or the PostgreSQL copy ----

struct TARGET {
  // The prefix does two jobs: it tells the plain ODBC cases which target they have (empty means
  // SQLite), and it starts the result's name, which PrintRatios looks up by exact text.
  std::string Prefix;  // "" or "PostgreSQL: "
  QString Connect;
  std::string Name(const char *operation) const { return Prefix + operation; }
};

// Both functions copy the connection string when they are called. They must therefore run after
// MakeDatabase and MakePostgresCopy, which is why Register comes third.
TARGET Sqlite() { return TARGET{"", ConnectString()}; }
TARGET Postgres() { return TARGET{"PostgreSQL: ", PgConnect}; }

void BM_ReadAll_Recordset(benchmark::State &state, TARGET target, bool asTime) {
  // The name is put together once, before the loop, so it costs nothing in the timed part.
  const std::string name = target.Name(asTime ? "read all, TIME64: RECORDSET" : "read all: RECORDSET");
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    if (ReadAllRecordset(asTime, target.Connect) < 0) return state.SkipWithError("read failed");
    Record(state, name.c_str(), start);
  }
}

void BM_ReadAll_CApi(benchmark::State &state, bool asTime) {
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    // DoNotOptimize keeps the sum alive, as nothing else uses it and the compiler could otherwise
    // discard work behind it.
    benchmark::DoNotOptimize(asTime ? ReadAllCApiTime64() : ReadAllCApi());
    Record(state, asTime ? "read all, TIME64: C API" : "read all: C API", start);
  }
}

void BM_ReadAll_CApiStrings(benchmark::State &state) {
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    benchmark::DoNotOptimize(ReadAllCApiStrings());
    Record(state, "read all: C API, texts as QString", start);
  }
}

void BM_ReadAll_Odbc(benchmark::State &state, TARGET target) {
  // An empty prefix stands for the SQLite file, whose string is the same as ConnectString gives.
  const QString connect = target.Prefix.empty() ? QStringLiteral("DRIVER=SQLite3;Database=") +
                                                      QString::fromStdString(File) + QLatin1Char(';')
                                                : target.Connect;
  const std::string name = target.Name("read all: plain ODBC calls");
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    benchmark::DoNotOptimize(ReadAllOdbc(connect));
    Record(state, name.c_str(), start);
  }
}

void BM_ReadAll_Cli(benchmark::State &state) {
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    // The time includes starting the tool, opening the file and formatting each row as text, with
    // the output thrown away.
    if (!RunQuiet({"sqlite3", File, "select * from Tests"})) state.SkipWithError("sqlite3 failed");
    Record(state, "read all: sqlite3 tool", start);
  }
}

// The goal's reads and their baselines one after another in every iteration, the order turned
// each time, so that on a loaded machine ours and the baseline meet the same load; wall and
// thread CPU time summed per read.
std::map<std::string, double> InTurnWall, InTurnCpu;

// Counts processor time of the calling thread alone, so waiting for a busy machine does not enter
// it, and neither does work that a library does on another thread. A reading of 3 s and
// 250,000,000 ns becomes 3.25.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ReadAll_InTurn(benchmark::State &state) {
  // Run is a plain function pointer. The lambdas below capture nothing, so they convert to it, and
  // they supply the arguments that a bare pointer to ReadAllRecordset could not carry as defaults.
  struct READ {
    const char *Name;
    int64_t (*Run)();
  };
  static const READ reads[] = {
      {"C API", [] { return ReadAllCApi(); }},
      {"RECORDSET", [] { return ReadAllRecordset(false); }},
      {"TIME64: C API", [] { return ReadAllCApiTime64(); }},
      {"TIME64: RECORDSET", [] { return ReadAllRecordset(true); }},
      {"C API, texts as QString", [] { return ReadAllCApiStrings(); }},
  };
  const size_t count = std::size(reads);
  bool reverse = false;
  for (auto _ : state) {
    double all = 0;
    for (size_t k = 0; k < count; ++k) {
      // With five reads, an even pass runs 0, 1, 2, 3, 4 and the next one 4, 3, 2, 1, 0. Whichever
      // of a pair came first in one iteration comes second in the next.
      const READ &read = reads[reverse ? count - 1 - k : k];
      // The CPU clock is read outside the wall-clock span, so reading it does not count as part of
      // the read's wall time.
      const double cpu = ThreadCpuSeconds();
      const auto start = CLOCK_TYPE::now();
      if (read.Run() < 0) return state.SkipWithError("read failed");
      const double s = std::chrono::duration<double>(CLOCK_TYPE::now() - start).count();
      // The names in the table are the keys here, and PrintRatios asks for the same texts;
      // renaming a read means changing both places.
      InTurnWall[read.Name] += s;
      InTurnCpu[read.Name] += ThreadCpuSeconds() - cpu;
      all += s;
    }
    reverse = !reverse;
    // The case is registered with manual time, so the library reports what is set here: the sum of
    // the five reads without the bookkeeping between them.
    state.SetIterationTime(all);
  }
}

// ---- one column as a text list ----

void BM_StringList_Recordset(benchmark::State &state, TARGET target) {
  // Here the connection is made once, outside the loop, unlike in the full reads, so the times
  // cover the query and the building of the list.
  DATABASE db;
  if (!Open(db, target.Connect)) return state.SkipWithError("open failed");
  const std::string name = target.Name("string list: QueryStringList");
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    STRING_ARRAY list;
    QueryStringList(db, QStringLiteral("select Serial from Tests"), list, QStringLiteral("B-2"));
    benchmark::DoNotOptimize(list.GetSize());
    Record(state, name.c_str(), start);
  }
}

void BM_StringList_CApi(benchmark::State &state) {
  sqlite3 *db = nullptr;
  Check(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    sqlite3_stmt *st = nullptr;
    // The statement is prepared anew in each iteration because QueryStringList, its counterpart,
    // is given a statement text each time.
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

void EmptyInsertTable(DATABASE &db) { db.Execute(QStringLiteral("delete from Ins"), QStringLiteral("B-8")); }

// The overload for the C API's connection lets BM_Insert_Alternating empty the table through the
// same connection that is about to insert. It runs outside the timed part in each insert case.
void EmptyInsertTable(sqlite3 *db) {
  Check(sqlite3_exec(db, "delete from Ins", nullptr, nullptr, nullptr), db, "delete");
}

// Each row as a statement text of its own (the SQL builder's way).
void BM_Insert_Execute(benchmark::State &state, TARGET target) {
  DATABASE db;
  if (!Open(db, target.Connect)) return state.SkipWithError("open failed");
  const QString note = QString::fromStdString(NoteText(1));
  const QString unit = QString::fromUtf8("N\xC2\xB7m");
  const std::string name = target.Name("insert: Execute");
  for (auto _ : state) {
    state.PauseTiming();
    EmptyInsertTable(db);
    state.ResumeTiming();
    // The clock starts after the table has been emptied, so the recorded time covers the
    // transaction from its begin to its commit.
    const auto start = CLOCK_TYPE::now();
    db.BeginTransaction(QStringLiteral("B-3"));
    const int n = InsertRows();
    for (int i = 1; i <= n; ++i) {
      // The stream is given the connection's dialect, as the same code writes statements for
      // SQLite and PostgreSQL. The texts go in without quotes written here, so quoting them is the
      // stream's task.
      QUERY_OSTRSTREAM q(db.Dialect());
      q << "insert into Ins (Serial, Model, Torque, Angle, Test_Date, Unit, Note) values ("
        << QStringLiteral("SN-%1").arg(100000 + i) << "," << QStringLiteral("Model %1").arg(i % 23) << ","
        << 12.5 + i * 0.001 << "," << 90.25 + i * 0.01 << "," << AsDateTime << TIME64(1672531200 + 60 * i)
        << "," << unit << "," << note << ")";
      if (!db.Execute(q, QStringLiteral("B-4"))) return state.SkipWithError("insert failed");
    }
    db.CommitTransaction(QStringLiteral("B-5"));
    Record(state, name.c_str(), start);
  }
}

// The rows inserted in one transaction by one prepared insert run with each row's values bound;
// false when a statement failed.
bool InsertPrepared(DATABASE &db) {
  const QString note = QString::fromStdString(NoteText(1));
  const QString unit = QString::fromUtf8("N\xC2\xB7m");
  // The transaction is begun before the statement is prepared, as in InsertCApi, so both sides
  // time the same steps.
  db.BeginTransaction(QStringLiteral("B-3"));
  PREPARED_STATEMENT insert(db);
  if (!insert.Prepare(QStringLiteral("insert into Ins (Serial, Model, Torque, Angle, Test_Date, Unit, Note) "
                                     "values (?,?,?,?,?,?,?)"),
                      QStringLiteral("B-9")))
    return false;
  const int n = InsertRows();
  for (int i = 1; i <= n; ++i) {
    // The seven values must stand in the order of the column list above, one for each question
    // mark. Row 24 gives "SN-100024", "Model 1", 12.524 and 90.49.
    if (!insert.Run({QStringLiteral("SN-%1").arg(100000 + i), QStringLiteral("Model %1").arg(i % 23),
                     12.5 + i * 0.001, 90.25 + i * 0.01, TIME64(1672531200 + 60 * i), unit, note}))
      return false;
  }
  // The statement is closed before the commit, just as InsertCApi finalizes its own first. The
  // commit's result becomes the function's, so a failed commit counts as a failed insert.
  insert.Close();
  return db.CommitTransaction(QStringLiteral("B-5"));
}

// One prepared insert run with each row's values bound.
void BM_Insert_Prepared(benchmark::State &state, TARGET target) {
  // The connection serves all iterations, but InsertPrepared prepares its statement in each one,
  // so the cost of one prepare is part of each recorded time.
  DATABASE db;
  if (!Open(db, target.Connect)) return state.SkipWithError("open failed");
  const std::string name = target.Name("insert: prepared, bound values");
  for (auto _ : state) {
    state.PauseTiming();
    EmptyInsertTable(db);
    state.ResumeTiming();
    const auto start = CLOCK_TYPE::now();
    if (!InsertPrepared(db)) return state.SkipWithError("insert failed");
    Record(state, name.c_str(), start);
  }
}

// The row's values in plain C types, worked out by the same formulas as in the cases that go
// through DATABASE. If a formula changes in one place, the compared inserts no longer write the
// same rows.
struct INSERT_FIELDS {
  char Serial[32], Model[32], Stamp[32];
  double Torque, Angle;
  explicit INSERT_FIELDS(int i) {
    std::snprintf(Serial, sizeof Serial, "SN-%d", 100000 + i);
    std::snprintf(Model, sizeof Model, "Model %d", i % 23);
    Torque = 12.5 + i * 0.001;
    Angle = 90.25 + i * 0.01;
    // The sum is done in int: the last of 100,000 rows reaches 1672531200 + 6,000,000 =
    // 1678531200, below the limit of 2147483647. A much larger InsertRows would need a wider type
    // here and in the TIME64 values.
    const time_t t = 1672531200 + 60 * i;
    std::tm fields{};
    // The stamp is written in local time, so the C API side pays for a time-zone conversion on
    // each row as well.
    localtime_r(&t, &fields);
    std::strftime(Stamp, sizeof Stamp, "%Y-%m-%d %H:%M:%S", &fields);
  }
};

// The same rows through one prepared insert with bound values: the fastest the C API inserts.
void InsertCApi(sqlite3 *db) {
  const std::string note = NoteText(1);
  Check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt *st = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "insert into Ins (Serial, Model, Torque, Angle, Test_Date, Unit, Note) "
                           "values (?,?,?,?,?,?,?)",
                           -1, &st, nullptr),
        db, "prepare");
  const int n = InsertRows();
  for (int i = 1; i <= n; ++i) {
    // A new object is made for each row and is gone at the end of the pass, so its three texts are
    // bound as SQLITE_TRANSIENT.
    const INSERT_FIELDS f(i);
    sqlite3_bind_text(st, 1, f.Serial, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, f.Model, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, f.Torque);
    sqlite3_bind_double(st, 4, f.Angle);
    sqlite3_bind_text(st, 5, f.Stamp, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, "N\xC2\xB7m", -1, SQLITE_STATIC);
    // The note stays the same and outlives the statement, which is finalized before the function
    // ends, so SQLite may keep the pointer and is spared 200 bytes of copying for each row.
    sqlite3_bind_text(st, 7, note.c_str(), -1, SQLITE_STATIC);
    Check(sqlite3_step(st), db, "insert");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
}

void BM_Insert_CApi(benchmark::State &state) {
  sqlite3 *db = nullptr;
  // The file already carries its journal mode from MakeDatabase, so nothing has to be set on this
  // connection for it to write through the same log.
  Check(sqlite3_open(File.c_str(), &db), db, "open");
  for (auto _ : state) {
    state.PauseTiming();
    EmptyInsertTable(db);
    state.ResumeTiming();
    const auto start = CLOCK_TYPE::now();
    InsertCApi(db);
    Record(state, "insert: C API, bound values", start);
  }
  sqlite3_close(db);
}

// The two bound-value inserts in turn, iteration by iteration (the first of each pair taking
// turns), so that both meet the same load: on a shared machine the separate cases swing by more
// than their difference. Iteration time: the pair's; the ratios of the best and of the sums are
// printed at the end.
std::map<std::string, double> AlternatingSums;

void BM_Insert_Alternating(benchmark::State &state) {
  // Two connections to the same file are open at once, and SQLite allows one writer at a time.
  // That works because each side commits its transaction before the other starts.
  DATABASE ours;
  if (!Open(ours)) return state.SkipWithError("open failed");
  sqlite3 *c = nullptr;
  Check(sqlite3_open(File.c_str(), &c), c, "open");
  bool oursFirst = false;
  for (auto _ : state) {
    double pair = 0;
    for (int k = 0; k < 2; ++k) {
      // With oursFirst false, k = 0 compares true with false, so the C API goes first, and k = 1
      // makes it ours. With oursFirst true the order is the other way round.
      const bool isOurs = (k == 0) == oursFirst;
      // The table is emptied before each half and not only before each pair, so both inserts start
      // from an empty Ins.
      if (isOurs) EmptyInsertTable(ours);
      else EmptyInsertTable(c);
      const auto start = CLOCK_TYPE::now();
      if (isOurs && !InsertPrepared(ours)) return state.SkipWithError("insert failed");
      if (!isOurs) InsertCApi(c);
      const double s = std::chrono::duration<double>(CLOCK_TYPE::now() - start).count();
      const std::string name = isOurs ? "insert, in turn: prepared" : "insert, in turn: C API";
      AlternatingSums[name] += s;
      // The best time goes straight into the shared map, since the two halves have names of their
      // own while the iteration time is the pair's. The count test comes first because indexing a
      // new name would create a 0 that no time could beat.
      if (!Seconds.count(name) || s < Seconds[name]) Seconds[name] = s;
      pair += s;
    }
    oursFirst = !oursFirst;
    state.SetIterationTime(pair);
  }
  sqlite3_close(c);
}

// The same statement texts through the C API, each prepared, run and finalized: what an insert
// written as a statement text costs SQLite itself.
void BM_Insert_CApiText(benchmark::State &state) {
  sqlite3 *db = nullptr;
  Check(sqlite3_open(File.c_str(), &db), db, "open");
  const std::string note = NoteText(1);
  for (auto _ : state) {
    state.PauseTiming();
    EmptyInsertTable(db);
    state.ResumeTiming();
    const auto start = CLOCK_TYPE::now();
    Check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
    const int n = InsertRows();
    for (int i = 1; i <= n; ++i) {
      const INSERT_FIELDS f(i);
      char torque[48], angle[48];
      // Thirty significant digits are more than the 17 that a double needs to be read back
      // exactly, so the text stores the same value as the bound insert. Digits, sign, point and
      // exponent fit in the 48 bytes.
      std::snprintf(torque, sizeof torque, "%.30g", f.Torque);
      std::snprintf(angle, sizeof angle, "%.30g", f.Angle);
      // %Q puts a text in quotes and doubles any quote inside it, while %s inserts the numbers as
      // they are. The result is memory from SQLite, so it has to go back through sqlite3_free and
      // not free.
      char *sql = sqlite3_mprintf(
          "insert into Ins (Serial, Model, Torque, Angle, Test_Date, Unit, Note) values "
          "(%Q,%Q,%s,%s,'%s',%Q,%Q)",
          f.Serial, f.Model, torque, angle, f.Stamp, "N\xC2\xB7m", note.c_str());
      sqlite3_stmt *st = nullptr;
      Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare");
      Check(sqlite3_step(st), db, "insert");
      sqlite3_finalize(st);
      sqlite3_free(sql);
    }
    Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
    Record(state, "insert: C API, same statements", start);
  }
  sqlite3_close(db);
}

// ---- single-row lookups ----

std::vector<int> LookupIds() {
  // The fixed seed gives each lookup case the same Ids in the same order. All lie between 1 and
  // ReadRows(), so each finds a row, and an Id that is drawn twice does no harm.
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
  // The targets follow the order of COLUMNS from field 0, and each type must suit its column. All
  // eight fields are fetched although only some go into the sum.
  rs.ReadRow(0, &id, &serial, &model, &torque, &angle, &stamp, &unit, &note);
  return id + serial.size() + note.size() + int64_t(torque);
}

// A statement text per lookup, as every reader did before prepared record sets.
void BM_Lookup_RecordsetText(benchmark::State &state, TARGET target) {
  DATABASE db;
  if (!Open(db, target.Connect)) return state.SkipWithError("open failed");
  const std::vector<int> ids = LookupIds();
  const std::string name = target.Name("lookups: RECORDSET, statement text");
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    int64_t sum = 0;
    for (int id : ids) {
      // No dialect is passed, as the statement holds nothing but names and a whole number.
      QUERY_OSTRSTREAM q;
      // The column list must go into the statement as SQL; streamed as an ordinary string it would
      // count as a value. SqlText marks the difference.
      q << "select " << SqlText(QString::fromLatin1(COLUMNS)) << " from Tests where Id=" << id;
      // The record set is made and destroyed for each lookup, which is part of the cost this case
      // shows.
      RECORDSET rs(db, false);
      if (rs.OpenForwardOnly(q, QStringLiteral("B-6")) && !rs.IsEOF()) sum += ReadRowFields(rs);
    }
    benchmark::DoNotOptimize(sum);
    Record(state, name.c_str(), start);
  }
}

void BM_Lookup_RecordsetPrepared(benchmark::State &state, TARGET target) {
  DATABASE db;
  if (!Open(db, target.Connect)) return state.SkipWithError("open failed");
  const std::vector<int> ids = LookupIds();
  const std::string name = target.Name("lookups: RECORDSET, prepared");
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    int64_t sum = 0;
    RECORDSET rs(db, false);
    // The prepare lies inside the timed part but outside the lookups, so in a full run its cost is
    // spread over 2,000 of them.
    rs.Prepare(QStringLiteral("select ") + COLUMNS + QStringLiteral(" from Tests where Id=?"),
               QStringLiteral("B-7"));
    for (int id : ids) {
      // The record set is not closed between lookups; OpenPrepared runs the same statement again
      // with the next Id. A lookup that fails or finds nothing adds nothing to the sum.
      if (rs.OpenPrepared({id}) && !rs.IsEOF()) sum += ReadRowFields(rs);
    }
    rs.Close();
    benchmark::DoNotOptimize(sum);
    Record(state, name.c_str(), start);
  }
}

void BM_Lookup_Odbc(benchmark::State &state, TARGET target) {
  const QString connect = target.Prefix.empty() ? QStringLiteral("DRIVER=SQLite3;Database=") +
                                                      QString::fromStdString(File) + QLatin1Char(';')
                                                : target.Connect;
  ODBC_CONNECTION odbc(connect.toStdString());
  const std::vector<int> ids = LookupIds();
  std::string sql = std::string("select ") + COLUMNS + " from Tests where Id=?";
  const std::string name = target.Name("lookups: plain ODBC, prepared");
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, odbc.Dbc, &st);
    SQLPrepare(st, reinterpret_cast<SQLCHAR *>(sql.data()), SQL_NTS);
    SQLINTEGER id = 0;
    SQLLEN length = 0;
    // This binds the address of id, not its value: the driver reads the variable at each
    // SQLExecute. Setting id in the loop is therefore enough, and the variable has to live as long
    // as the statement is used.
    SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &length);
    int64_t sum = 0;
    for (int each : ids) {
      id = each;
      SQLExecute(st);
      if (SQL_SUCCEEDED(SQLFetch(st))) sum += ReadColumnsOdbc(st);
      // SQL_CLOSE drops the open result but keeps the prepared statement and its parameter.
      // Without it the next SQLExecute would fail, as a cursor would still be open.
      SQLFreeStmt(st, SQL_CLOSE);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    benchmark::DoNotOptimize(sum);
    Record(state, name.c_str(), start);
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
      if (sqlite3_step(st) == SQLITE_ROW) sum += ReadColumnsCApi(st);
      // The reset ends this lookup's read and makes the statement ready for the next bind, which
      // SQLite would refuse otherwise.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    Record(state, "lookups: C API, prepared", start);
  }
  sqlite3_close(db);
}

// Each lookup's own statement text, prepared and finalized.
void BM_Lookup_CApiText(benchmark::State &state) {
  sqlite3 *db = nullptr;
  Check(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
  const std::vector<int> ids = LookupIds();
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    int64_t sum = 0;
    for (int id : ids) {
      const std::string sql = std::string("select ") + COLUMNS + " from Tests where Id=" + std::to_string(id);
      sqlite3_stmt *st = nullptr;
      // SQLite parses and plans the text again for each lookup, which is the cost that sets this
      // case apart from the prepared one.
      Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
      if (sqlite3_step(st) == SQLITE_ROW) sum += ReadColumnsCApi(st);
      sqlite3_finalize(st);
    }
    benchmark::DoNotOptimize(sum);
    Record(state, "lookups: C API, statement text", start);
  }
  sqlite3_close(db);
}

// ---- peak memory of a full read, each in a process of its own ----

// The child prints the peak resident size of its own image (VmHWM, KiB) after the read: the
// maximum that wait4 reports would include the parent's pages copied at fork.
std::map<std::string, long> Peak;

long RunPeakChild(const char *self, const char *kind) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // The bytes are made before the fork, so that the child has little to do between fork and execl.
  const QByteArray pg = PgConnect.toUtf8();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    // These are the five arguments that main tests for. An empty PostgreSQL string is still passed
    // as an argument of its own, so the count holds without a server.
    execl(self, self, "--peak-child", kind, File.c_str(), pg.constData(), static_cast<char *>(nullptr));
    _exit(127);
  }
  // The parent must close its copy of the write end. Otherwise the read below would wait for ever
  // if the child ended without printing, because the pipe would still have a writer.
  close(fds[1]);
  char text[64] = {};
  // One byte is left out of the read and the buffer starts as zeros, so the text always ends with
  // a zero for atol. A single read will do for the child's one short line.
  const ssize_t got = read(fds[0], text, sizeof text - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Without output, after a signal or with an exit code other than 0 the answer is -1, so a number
  // printed by a child whose read failed is not used.
  return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atol(text) : -1;
}

// ---- the start-up integrity check on the program's schema with 2,000 tools and 200,000 tests ----

std::string CheckFile;  // empty: the database could not be made

void MakeCheckDatabase() {
  // The file goes into the folder MakeDatabase made, so that function must have run first.
  CheckFile = Folder + "/program.sqlite";
  BENCH::DATABASE_SIZE size;
  if (Smoke()) size = BENCH::DATABASE_SIZE{40, 4, 2000};
  DATABASE db;
  // Opening comes first and the generator runs only if it worked. Fewer than half of the wanted
  // tests counts as a failure: with 200,000 wanted, 99,999 would be refused and 100,000 accepted.
  if (!Open(db, QStringLiteral("DRIVER=SQLite3;Database=") + QString::fromStdString(CheckFile) +
                    QLatin1Char(';')) ||
      BENCH::GenerateDatabase(db, QString::fromStdString(CheckFile), size) < size.Tests / 2) {
    std::fprintf(stderr, "the program's database could not be made\n");
    // The empty path is the signal to BM_IntegrityCheck to skip, so the rest of the benchmark
    // still runs.
    CheckFile.clear();
  }
}

// The check as the start-up runs it (its one row read through RECORDSET), or the sqlite3 tool's.
void BM_IntegrityCheck(benchmark::State &state, bool tool) {
  if (CheckFile.empty()) return state.SkipWithError("no database");
  const char *name = tool ? "integrity check: sqlite3 tool" : "integrity check: RECORDSET";
  DATABASE db;
  // For the tool the test stops at !tool, so no connection of ours is open while the other process
  // reads the file.
  if (!tool && !Open(db, QStringLiteral("DRIVER=SQLite3;Database=") + QString::fromStdString(CheckFile) +
                             QLatin1Char(';')))
    return state.SkipWithError("open failed");
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    QString answer;
    if (tool) {
      // The tool ends its answer with a line break, which has to go before the comparison with
      // "ok".
      answer =
          QString::fromUtf8(BENCH::RunSqlite3(QString::fromStdString(CheckFile), "pragma integrity_check;"))
              .trimmed();
    } else {
      RECORDSET rs(db, false);
      // SQLite answers with the single row "ok" when it finds no problem and otherwise with rows
      // that describe what it found, so the first row is enough to tell the two apart.
      if (rs.OpenForwardOnly(QStringLiteral("pragma integrity_check"), QStringLiteral("BENCH-9")) &&
          !rs.IsEOF())
        rs.GetFieldText(0, answer, true);
      rs.Close();
    }
    Record(state, name, start);
    // The time is recorded before the answer is judged, so the comparison is not part of it. An
    // answer left empty by a failed open ends the case here too.
    if (answer != QLatin1String("ok")) return state.SkipWithError("the check did not answer ok");
  }
}

void BM_PeakMemory(benchmark::State &state) {
  char self[4096];
  // readlink does not write a terminator, so one byte is kept back and the zero is set at the
  // returned length.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return state.SkipWithError("no /proc/self/exe");
  self[n] = 0;
  // The names are matched by text in PeakChild. "none" has no branch of its own there and falls to
  // the last one, which connects without reading and so gives the base figure.
  std::vector<const char *> kinds = {"none", "recordset", "capi"};
  if (!PgConnect.isEmpty()) kinds.push_back("pg_recordset");
  for (auto _ : state) {
    for (const char *kind : kinds) Peak[kind] = RunPeakChild(self, kind);
  }
  for (const char *kind : kinds) state.counters[std::string(kind) + "_KiB"] = double(Peak[kind]);
}

long PeakOfThisProcess() {
  FILE *f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
  std::fclose(f);
  return kib;
}

int PeakChild(const char *kind, const char *file, const char *pg) {
  // The child makes no database of its own, so it takes the parent's paths before anything calls
  // ConnectString.
  File = file;
  PgConnect = QString::fromUtf8(pg);
  int64_t sum = 0;
  if (std::strcmp(kind, "recordset") == 0) {
    sum = ReadAllRecordset(false);
  } else if (std::strcmp(kind, "pg_recordset") == 0) {
    sum = ReadAllRecordset(false, PgConnect);
  } else if (std::strcmp(kind, "capi") == 0) {
    sum = ReadAllCApi();
  } else {
    // The program and its libraries, connected, before any read.
    DATABASE db;
    sum = Open(db) ? 0 : -1;
  }
  // The figure is a high-water mark, so it still holds the read's peak although the connection is
  // closed by now. Nothing else may be printed to standard output, as the parent parses this text
  // as the number.
  std::printf("%ld\n", PeakOfThisProcess());
  return sum < 0 ? 1 : 0;
}

void PrintRatios() {
  struct ROW {
    const char *Ours, *Base, *Goal;
  };
  // The first two texts of each row must match, letter for letter, a name that a case records
  // under. A row whose names do not match is left out without a message.
  const ROW rows[] = {
      {"read all: RECORDSET", "read all: C API", "<= 1.3"},
      {"read all, TIME64: RECORDSET", "read all, TIME64: C API", "<= 1.3"},
      {"insert: prepared, bound values", "insert: C API, bound values", "<= 1.2"},
      {"insert, in turn: prepared", "insert, in turn: C API", "<= 1.2 (best of each)"},
      {"lookups: RECORDSET, prepared", "lookups: C API, prepared", "<= 1.2"},
      {"read all: RECORDSET", "read all: C API, texts as QString", ""},
      {"read all: RECORDSET", "read all: sqlite3 tool", ""},
      {"read all: plain ODBC calls", "read all: C API", "(driver)"},
      {"read all: plain ODBC calls", "read all: sqlite3 tool", "(driver)"},
      {"string list: QueryStringList", "string list: C API", ""},
      {"insert: Execute", "insert: C API, same statements", ""},
      {"insert: Execute", "insert: C API, bound values", ""},
      {"lookups: plain ODBC, prepared", "lookups: C API, prepared", "(driver)"},
      {"lookups: RECORDSET, statement text", "lookups: C API, statement text", ""},
      {"PostgreSQL: read all: RECORDSET", "read all: C API", "(no goal)"},
      {"PostgreSQL: read all, TIME64: RECORDSET", "read all, TIME64: C API", "(no goal)"},
      {"PostgreSQL: read all: plain ODBC calls", "read all: C API", "(driver)"},
      {"PostgreSQL: string list: QueryStringList", "string list: C API", "(no goal)"},
      {"PostgreSQL: insert: Execute", "insert: C API, bound values", "(no goal)"},
      {"PostgreSQL: insert: prepared, bound values", "insert: C API, bound values", "(no goal)"},
      {"PostgreSQL: lookups: RECORDSET, prepared", "lookups: C API, prepared", "(no goal)"},
      {"PostgreSQL: lookups: plain ODBC, prepared", "lookups: C API, prepared", "(driver)"},
      {"PostgreSQL: lookups: RECORDSET, statement text", "lookups: C API, prepared", "(no goal)"},
      {"integrity check: RECORDSET", "integrity check: sqlite3 tool", "(start-up)"},
  };
  std::printf("\n%-46s %-30s %9s %9s %6s  %s\n", "operation", "baseline", "ours ms", "base ms", "ratio", "goal");
  for (const ROW &r : rows) {
    // A filter may have left out either case, so both are looked up with count first; indexing
    // would create an entry of 0 seconds.
    if (!Seconds.count(r.Ours) || !Seconds.count(r.Base)) continue;
    const double ours = Seconds[r.Ours], base = Seconds[r.Base];
    // The times are kept in seconds and shown in milliseconds: 0.26 s against 0.20 s prints 260.0,
    // 200.0 and a ratio of 1.30.
    std::printf("%-46s %-30s %9.1f %9.1f %6.2f  %s\n", r.Ours, r.Base, ours * 1e3, base * 1e3,
                base > 0 ? ours / base : 0.0, r.Goal);
  }
  // Indexing gives 0 when the alternating case did not run, and the test that follows then skips
  // the line and the division.
  const double inTurnBase = AlternatingSums["insert, in turn: C API"];
  if (inTurnBase > 0)
    std::printf("inserts in turn, sum of every iteration: prepared %.1f ms, C API %.1f ms, ratio %.2f (goal <= 1.2)\n",
                AlternatingSums["insert, in turn: prepared"] * 1e3, inTurnBase * 1e3,
                AlternatingSums["insert, in turn: prepared"] / inTurnBase);
  // These pairs use the names from the table in BM_ReadAll_InTurn, which carry no "read all" and
  // are kept in maps of their own.
  const std::pair<const char *, const char *> inTurn[] = {{"RECORDSET", "C API"},
                                                          {"TIME64: RECORDSET", "TIME64: C API"},
                                                          {"RECORDSET", "C API, texts as QString"}};
  for (const auto &[ours, base] : inTurn) {
    if (InTurnWall[base] <= 0 || InTurnCpu[base] <= 0) continue;
    std::printf("reads in turn, sums of every iteration: %s %.1f ms, %s %.1f ms, ratio %.2f; thread CPU %.1f ms / "
                "%.1f ms, ratio %.2f\n",
                ours, InTurnWall[ours] * 1e3, base, InTurnWall[base] * 1e3, InTurnWall[ours] / InTurnWall[base],
                InTurnCpu[ours] * 1e3, InTurnCpu[base] * 1e3, InTurnCpu[ours] / InTurnCpu[base]);
  }
  // Peak holds KiB, hence the division by 1024. A C API figure of -1 or 0, from a failed child or
  // a case that did not run, suppresses the line, as a ratio to it would mean nothing.
  if (Peak.count("recordset") && Peak["capi"] > 0) {
    std::printf(
        "peak memory of a %d-row read (whole process): RECORDSET %.1f MiB, C API %.1f MiB, ratio %.2f "
        "(goal <= 2); the program connected, nothing read: %.1f MiB\n",
        ReadRows(), Peak["recordset"] / 1024.0, Peak["capi"] / 1024.0, double(Peak["recordset"]) / Peak["capi"],
        Peak["none"] / 1024.0);
  }
  if (Peak.count("pg_recordset") && Peak["capi"] > 0) {
    std::printf("peak memory of the same read on PostgreSQL through ODBC: %.1f MiB, ratio %.2f to the C API\n",
                Peak["pg_recordset"] / 1024.0, double(Peak["pg_recordset"]) / Peak["capi"]);
  }
}

void Register() {
  const bool smoke = Smoke();
  const int reads = smoke ? 1 : 7, writes = smoke ? 1 : 5, lookups = smoke ? 1 : 20;
  const int serverWrites = smoke ? 1 : 2;
  // Each case gets a fixed number of iterations, so the library does not choose one by itself, and
  // manual time, so it reports the span the case measured. The extra arguments, the target among
  // them, are stored with the registration.
  auto add = [](const std::string &name, int iterations, auto &&fn, auto &&...args) {
    benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Iterations(iterations)->UseManualTime();
  };
  add("ReadAll/sqlite3_tool", reads, BM_ReadAll_Cli);
  add("ReadAll/C_API", reads, BM_ReadAll_CApi, false);
  add("ReadAll/C_API_TIME64", reads, BM_ReadAll_CApi, true);
  add("ReadAll/C_API_QString", reads, BM_ReadAll_CApiStrings);
  add("ReadAll/plain_ODBC", reads, BM_ReadAll_Odbc, Sqlite());
  add("ReadAll/RECORDSET", reads, BM_ReadAll_Recordset, Sqlite(), false);
  add("ReadAll/RECORDSET_TIME64", reads, BM_ReadAll_Recordset, Sqlite(), true);
  add("ReadAll/in_turn", smoke ? 1 : 6, BM_ReadAll_InTurn);
  add("StringList/C_API", reads, BM_StringList_CApi);
  add("StringList/QueryStringList", reads, BM_StringList_Recordset, Sqlite());
  // Each insert case right after its baseline: on a loaded machine the pair meets the same load.
  add("Insert/C_API_bound", writes, BM_Insert_CApi);
  add("Insert/prepared", writes, BM_Insert_Prepared, Sqlite());
  add("Insert/in_turn", smoke ? 1 : 6, BM_Insert_Alternating);
  add("Insert/C_API_same_statements", writes, BM_Insert_CApiText);
  add("Insert/Execute", writes, BM_Insert_Execute, Sqlite());
  add("Lookup/C_API_prepared", lookups, BM_Lookup_CApi);
  add("Lookup/C_API_text", lookups, BM_Lookup_CApiText);
  add("Lookup/plain_ODBC_prepared", lookups, BM_Lookup_Odbc, Sqlite());
  add("Lookup/RECORDSET_text", lookups, BM_Lookup_RecordsetText, Sqlite());
  add("Lookup/RECORDSET_prepared", lookups, BM_Lookup_RecordsetPrepared, Sqlite());
  // Without a copy on the server these cases are not registered at all, and PrintRatios then
  // leaves out their rows because no times exist for them.
  if (!PgConnect.isEmpty()) {
    add("PostgreSQL/ReadAll/plain_ODBC", reads, BM_ReadAll_Odbc, Postgres());
    add("PostgreSQL/ReadAll/RECORDSET", reads, BM_ReadAll_Recordset, Postgres(), false);
    add("PostgreSQL/ReadAll/RECORDSET_TIME64", reads, BM_ReadAll_Recordset, Postgres(), true);
    add("PostgreSQL/StringList/QueryStringList", reads, BM_StringList_Recordset, Postgres());
    add("PostgreSQL/Insert/Execute", serverWrites, BM_Insert_Execute, Postgres());
    add("PostgreSQL/Insert/prepared", serverWrites, BM_Insert_Prepared, Postgres());
    add("PostgreSQL/Lookup/plain_ODBC_prepared", lookups, BM_Lookup_Odbc, Postgres());
    add("PostgreSQL/Lookup/RECORDSET_text", lookups, BM_Lookup_RecordsetText, Postgres());
    add("PostgreSQL/Lookup/RECORDSET_prepared", lookups, BM_Lookup_RecordsetPrepared, Postgres());
  }
  add("IntegrityCheck/sqlite3_tool", smoke ? 1 : 3, BM_IntegrityCheck, true);
  add("IntegrityCheck/RECORDSET", smoke ? 1 : 3, BM_IntegrityCheck, false);
  benchmark::RegisterBenchmark("PeakMemory", BM_PeakMemory)->Iterations(1);
}

}  // namespace

int main(int argc, char **argv) {
  // This has to come before everything else. A child started by RunPeakChild must neither build
  // the databases again nor run the cases, and the extra work would also raise the peak it is
  // meant to report.
  if (argc == 5 && std::strcmp(argv[1], "--peak-child") == 0) return PeakChild(argv[2], argv[3], argv[4]);
  const PRIVATE_HOME home;
  if (!home.IsValid()) return 1;
  // The order matters: the PostgreSQL copy is read from the file made here, the check database
  // goes into the same folder, and Register needs the connection strings of both targets.
  MakeDatabase();
  MakePostgresCopy();
  MakeCheckDatabase();
  Register();
  // The library takes its own options, such as a filter, out of the arguments here, before the run
  // that obeys them.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  DropPostgresCopy();
  // In write-ahead mode SQLite keeps two more files beside the database. They are usually gone
  // once the last connection is closed, so a failed removal is ignored.
  for (const char *suffix : {"", "-wal", "-shm"}) {
    std::remove((File + suffix).c_str());
    if (!CheckFile.empty()) std::remove((CheckFile + suffix).c_str());
  }
  // rmdir removes only an empty directory, so it must follow the removal of the files.
  rmdir(Folder.c_str());
  return 0;
}
