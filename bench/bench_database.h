#pragma once
// The seeded database generator of the benchmarks: the program's schema and seed rows (through the
// program's script runner, as a first start makes them), then a register and its tests written by
// the sqlite3 command-line tool in one transaction. Every value comes from the row number and the
// seed through a fixed hash, so one seed gives one database on every machine.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QProcess>
#include <QString>

#include "database/database.h"
#include "database/sql_script.h"

namespace BENCH {

struct DATABASE_SIZE {
  int Tools = 2000;
  int Departments = 20;
  int Tests = 200000;  // in all: work-id tests, calibrations of ten and graph tests
  uint32_t Seed = 4801;
};

// Runs a script with the sqlite3 tool on the file; its standard output.
inline QByteArray RunSqlite3(const QString &file, const QByteArray &script) {
  QProcess sqlite;
  sqlite.start(QStringLiteral("sqlite3"), {file});
  sqlite.write(script);
  sqlite.closeWriteChannel();
  sqlite.waitForFinished(-1);
  return sqlite.readAllStandardOutput();
}

// Runs every statement of a script (statements end with ";\n") through SQLite's C API on the file,
// each prepared and stepped to its end with every column read as text, as a program on the C API
// alone would read them. The number of rows read, or -1 when a statement fails.
inline long long RunWithCApi(const QString &file, const char *script) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return -1;
  }
  long long rows = 0;
  const char *next = script;
  while (next && *next) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, next, -1, &st, &next) != SQLITE_OK) {
      rows = -1;
      break;
    }
    if (!st) continue;  // white space at the end
    const int columns = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
      ++rows;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      rows = -1;
      break;
    }
  }
  sqlite3_close(db);
  return rows;
}

// Runs statements with psql on a database of the server that ZEP_TEST_PG_PORT names (the one
// `./zep bench` starts); false when they failed.
inline bool Psql(const QString &database, const QString &sql) {
  QProcess psql;
  psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                      QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                                      QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                      qEnvironmentVariable("ZEP_TEST_PG_PORT"), QStringLiteral("-U"),
                                      QStringLiteral("zep"), QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
  psql.waitForFinished(-1);
  return psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0;
}

// After a bulk load: the vacuum and statistics the server's background workers would otherwise do
// some time later, and the checkpoint, done now, so that no work of the server's overlaps a timed
// case that follows (the SQLite cases run while the server stays up).
inline void SettlePostgres(const QString &database) {
  Psql(database, QStringLiteral("vacuum analyze"));
  Psql(database, QStringLiteral("checkpoint"));
}

// A new empty database of that name on the test server; its ODBC connection string, or an empty
// one when there is no server.
inline QString NewPostgresDatabase(const QString &name) {
  const QString server = qEnvironmentVariable("ZEP_TEST_PG_CONNECT");
  if (server.isEmpty() || qEnvironmentVariableIsEmpty("ZEP_TEST_PG_PORT")) return {};
  Psql(QStringLiteral("postgres"), QStringLiteral("drop database if exists ") + name + QStringLiteral(" with (force)"));
  if (!Psql(QStringLiteral("postgres"), QStringLiteral("create database ") + name)) return {};
  return server + QStringLiteral("Database=") + name + QLatin1Char(';');
}

// The register and tests, as one sqlite3 script. h(x) is the seeded hash of x (0..999999).
inline QByteArray GeneratorScript(const DATABASE_SIZE &size) {
  const int perTool = std::max(20, size.Tests / std::max(1, size.Tools));
  const int calibrations = perTool / 4 / 10;  // a quarter of the tests, in calibrations of ten
  const int graphs = perTool / 20;
  const int work = perTool - calibrations * 10 - graphs;
  QString hash = QStringLiteral("((({X})*2654435761+%1)%1000003%1000000)").arg(size.Seed);
  const auto h = [&hash](const QString &x) { return QString(hash).replace(u"{X}"_qs, x); };
  const QString tests = QStringLiteral(
      "insert into Tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,Transducer_Serial_Number,"
      "Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,Lower_Percentage_Tolerance,"
      "Upper_Percentage_Tolerance,Target,Calibration_Id) ");
  QString script =
      QStringLiteral(
          "begin;\n"
          "insert or replace into System_Parameters values('RecalMonths','12');\n"
          "with recursive n(i) as (select 1 union all select i+1 from n where i<%1)"
          " insert into Departments (Department) select printf('Bench department %03d',i) from n;\n"
          "with recursive n(i) as (select 1 union all select i+1 from n where i<10)"
          " insert into Tool_Templates (Model_Number,Description,Tool_Type,Rated_Torque,Rated_Torque_Units,"
          "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,"
          "Allow_Dial_Measurement_Mode,Allow_Clutch_Measurement_Mode,Allow_Screwdriver_Measurement_Mode,"
          "Allow_Click_Measurement_Mode,Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,"
          "Allow_Graph_Measurement_Mode) select printf('BW-%d',i*10),'Click wrench','Click',i*10,'N.m','N',5,4,4,"
          "'N','N','N','Y','N','N','Y' from n;\n"
          "with recursive n(i) as (select 1 union all select i+1 from n where i<%2)"
          " insert into Tools (Serial_Number,Tool_Template_Id,Department_Id,Recalibration_Frequency,Scrapped)"
          " select printf('BT%05d',i),(select min(id) from tool_templates)+{H_I}%10,"
          "(select min(id) from departments where department like 'Bench%')+{H_I}%%3,"
          "case when {H_I}%7=0 then 6 else -1 end,case when {H_I}%50=0 then 'Y' else 'N' end from n;\n")
          .arg(size.Departments)
          .arg(size.Tools);
  script.replace(u"{H_I}"_qs, h(u"i"_qs)).replace(u"%%3"_qs, u"%"_qs + QString::number(size.Departments));
  // Work-id tests: one of five work ids per tool, readings around 20 N·m.
  script +=
      QStringLiteral(
          "with recursive k(j) as (select 1 union all select j+1 from k where j<%1) %2"
          " select datetime('2024-01-01','+'||({HJ}%%700)||' days','+'||({HJ}%%86400)||' seconds'),"
          "t.serial_number,'W-'||({HJ}%%5),'N.m','TR1','CLICK','N',0,18+({HJ}%%4000)/1000.0,'Y',0,20,4,4,"
          "20,null from tools t,k where t.serial_number like 'BT%%';\n")
          .arg(work)
          .arg(tests)
          .replace(u"%%"_qs, u"%"_qs)
          .replace(u"{HJ}"_qs, h(u"t.id*7919+j"_qs));
  // Calibrations of ten tests, a day apart.
  script +=
      QStringLiteral(
          "with recursive k(j) as (select 0 union all select j+1 from k where j<%1) %2"
          " select datetime('2024-02-01','+'||(j/10)||' days','+'||(j%%10)||' minutes'),t.serial_number,"
          "null,'N.m','TR1','CLICK','Y',0,10+({HJ}%%2000)/1000.0,'Y',0,20,4,4,10,t.id*1000+j/10"
          " from tools t,k where t.serial_number like 'BT%%';\n")
          .arg(calibrations * 10 - 1)
          .arg(tests)
          .replace(u"%%"_qs, u"%"_qs)
          .replace(u"{HJ}"_qs, h(u"t.id*104729+j"_qs));
  script +=
      QStringLiteral(
          "with recursive k(j) as (select 1 union all select j+1 from k where j<%1) %2"
          " select datetime('2024-03-01','+'||j||' days'),t.serial_number,null,'N.m','TR1','GRAPH','N',0,"
          "10,'Y',0,20,4,4,10,null from tools t,k where t.serial_number like 'BT%%';\n")
          .arg(graphs)
          .arg(tests)
          .replace(u"%%"_qs, u"%"_qs);
  // A certificate for each tool's first calibration (its fifty readings are required columns).
  QString readings, values;
  for (int i = 1; i <= 50; ++i) {
    readings += QStringLiteral(",Reading_") + QString::number(i);
    values += QStringLiteral(",20");
  }
  script += QStringLiteral(
                "insert into Certificate_Tests2 (Certificate_Number,Test_Time,Tool_Serial_Number,Tool_Model_Number,"
                "Tool_Type,Torque,Test_Units,Inspector,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,"
                "Test_Percentage1,Readings_Per_PC,ExtraResultNo") +
            readings +
            QStringLiteral(") select t.id*1000,datetime('now','-'||(t.id%700)||' days'),t.serial_number,'BW','Click',50,"
                           "'N.m','I',4,4,20,5,0") +
            values +
            QStringLiteral(
                " from tools t where t.serial_number like 'BT%';\n"
                "update Tests set Certificate_Number=calibration_id where calibration_id%1000=0;\n"
                "commit;\n");
  return script.toUtf8();
}

// Makes the database in an open connection's file: schema and seed rows, then the register. The
// number of Tests rows, or -1.
inline int GenerateDatabase(DATABASE &db, const QString &file, const DATABASE_SIZE &size) {
  if (!RunSqlScriptResource(db, IDR_SQL_SCHEMA, false) || !RunSqlScriptResource(db, IDR_SQL_SEED, false))
    return -1;
  RunSqlite3(file, GeneratorScript(size));
  return RunSqlite3(file, "select count(*) from tests;").trimmed().toInt();
}

}  // namespace BENCH
