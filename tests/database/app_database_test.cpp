#include "database/app_database.h"

#include "database/odbc_ini.h"
#include "database/recordset.h"
#include "database/sqlite_api.h"
#include "support/pg_test_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <odbcinst.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

QStringList Messages;
QStringList Reports;
QStringList LogLines;
void CollectMessage(int id, const QString &text) { Messages << QString::number(id) + QStringLiteral(": ") + text; }
void CollectReport(const QString &text) { Reports << text; }
void CollectLogLine(const QString &line) { LogLines << line; }

// SQLite as it opens a file that the user may only read (write-protected, or on a read-only
// disk): SQLite itself falls back to a read-only connection there, which root, who runs the
// tests, never gets from the file's permissions.
int OpenReadOnly(const char *file, sqlite3 **db, int, const char *vfs) {
  return sqlite3_open_v2(file, db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, vfs);
}
// And as it answers every statement on a WAL file whose -wal and -shm files it cannot make beside
// it (a read-only folder): even a read is refused.
int StepRefusedAsReadOnly(sqlite3_stmt *) { return SQLITE_READONLY; }
// A file system where WAL cannot be had: the switch to WAL leaves the file in its own mode.
int PrepareWithoutWal(sqlite3 *db, const char *sql, int bytes, sqlite3_stmt **st, const char **tail) {
  static const char kWal[] = "pragma journal_mode=wal";
  if (sql && std::strncmp(sql, kWal, sizeof kWal - 1) == 0) {
    const int rc = sqlite3_prepare_v2(db, "pragma journal_mode", -1, st, nullptr);
    if (tail) *tail = sql + sizeof kWal - 1;
    return rc;
  }
  return sqlite3_prepare_v2(db, sql, bytes, st, tail);
}

QByteArray FileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Sqlite(const QString &file, const QString &sql) {
  int rc = -1;
  const QByteArray out = TEST_ENV::RunTool(QStringLiteral("sqlite3"), {file, sql}, &rc);
  EXPECT_EQ(rc, 0) << sql.toStdString();
  return out.trimmed();
}

// A first start against an empty odbc.ini and data folder, as on a fresh machine.
class AppDatabase : public testing::Test {
 protected:
  void SetUp() override {
    ODBC_INI::SetMode(ODBC_INI::MODE::SYSTEM);
    // Emptied through the installer, which caches what it read of the file.
    SQLSetConfigMode(ODBC_SYSTEM_DSN);
    for (const QString &dsn : ODBC_INI::DataSources()) {
      SQLWritePrivateProfileString(dsn.toUtf8().constData(), nullptr, nullptr, "odbc.ini");
    }
    SQLSetConfigMode(ODBC_BOTH_DSN);
    ASSERT_TRUE(ODBC_INI::DataSources().isEmpty());
    QDir(qEnvironmentVariable("ZEP_DATA_DIR") + QStringLiteral("/Vorn")).removeRecursively();
    SetDatabaseMessageCallback(CollectMessage);
    SetDatabaseLogCallback(CollectLogLine);
    Messages.clear();
    Reports.clear();
    LogLines.clear();
  }
  void TearDown() override {
    SQLITE::SetApi(SQLITE::RealApi());
    SetDatabaseMessageCallback(nullptr);
    SetDatabaseLogCallback(nullptr);
    ODBC_INI::SetMode(ODBC_INI::MODE::USER);
  }
  QString File() const { return DefaultDatabaseFilePath(); }
};

TEST_F(AppDatabase, FirstStartDefinesTheDataSourceAndBuildsTheSchema) {
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  EXPECT_EQ(GetDsnName(), QStringLiteral("VornZEP2"));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
  EXPECT_EQ(File(), qEnvironmentVariable("ZEP_DATA_DIR") + QStringLiteral("/Vorn/ZEP.sqlite"));

  // The data source as unixODBC's own tools see it.
  QString value;
  ASSERT_TRUE(ODBC_INI::ReadString(QStringLiteral("VornZEP2"), QStringLiteral("Database"), value));
  EXPECT_EQ(value, File());
  ASSERT_TRUE(ODBC_INI::ReadString(QStringLiteral("VornZEP2"), QStringLiteral("Timeout"), value));
  EXPECT_GT(value.toInt(), 0);
  int rc = -1;
  const QByteArray isql = TEST_ENV::RunTool(QStringLiteral("isql"), {QStringLiteral("-v"), QStringLiteral("-b"), QStringLiteral("VornZEP2")},
                                            &rc, "select Value from System_Parameters\n");
  EXPECT_EQ(rc, 0) << isql.constData();
  EXPECT_TRUE(isql.contains("4")) << isql.constData();

  const QString f = File();
  EXPECT_EQ(Sqlite(f, QStringLiteral("select group_concat(name, ' ') from (select name from sqlite_master where type='table' "
                                     "and name not like 'sqlite%' order by name)")),
            QByteArray("Certificate_Tests2 Departments Inspectors System_Parameters Targets Test_Device_Models "
                       "Test_Devices Tests Tool_Templates Tools Transducers User_Lists User_Settings"));
  EXPECT_EQ(Sqlite(f, QStringLiteral("select count(*), sum(sql like 'create unique%') from sqlite_master where type='index' and sql is not null")),
            QByteArray("16|7"));
  EXPECT_EQ(Sqlite(f, QStringLiteral("select group_concat(name, ' ') from (select name from sqlite_master where type='trigger' order by name)")),
            QByteArray("Certificate_Tests_Delete Departments_Delete Tools_Delete"));
  EXPECT_EQ(Sqlite(f, QStringLiteral("select Value from System_Parameters where Name='dbversion'")), QByteArray("4"));
  EXPECT_EQ(Sqlite(f, QStringLiteral("select Department from Departments")), QByteArray("Sample"));
  EXPECT_EQ(Sqlite(f, QStringLiteral("select Model_Number, Tool_Type, Rated_Torque, hex(Rated_Torque_Units), "
                                     "Target_Percentage1F, Allow_Graph_Measurement_Mode, Add_Setting_During_Calibrate from Tool_Templates")),
            QByteArray("SAMPLE|Other|10.0|4EC2B76D|100.0|Y|N"));
  EXPECT_EQ(Sqlite(f, QStringLiteral("select t.Serial_Number, t.Recalibration_Frequency, t.Scrapped from Tools t "
                                     "join Tool_Templates m on m.Id = t.Tool_Template_Id join Departments d on d.Id = t.Department_Id")),
            QByteArray("SAMPLE|-1|N"));
}

// isql, on the program's data source through the SQLite ODBC driver, and the program, on the
// same file through SQLite's own interface, see each other's rows while both have it open: the
// program with a record set standing in the middle of its rows and a transaction of its own.
TEST_F(AppDatabase, IsqlAndTheProgramSeeEachOthersRowsWhileBothRun) {
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  VEXA_DATABASE program;
  program.SetErrorCallback(CollectReport);
  program.SetUtf8(true);
  ASSERT_TRUE(program.OpenDsn(QStringLiteral("VornZEP2")));
  EXPECT_EQ(Sqlite(File(), QStringLiteral("pragma journal_mode")), QByteArray("wal"));
  const auto isql = [](const QByteArray &sql) {
    int rc = -1;
    const QByteArray out = TEST_ENV::RunTool(QStringLiteral("isql"), {QStringLiteral("-b"), QStringLiteral("-d|"),
                                                                      QStringLiteral("VornZEP2")},
                                             &rc, sql + '\n');
    EXPECT_EQ(rc, 0) << out.constData();
    return out.trimmed();
  };
  for (int i = 1; i <= 50; ++i) {
    ASSERT_TRUE(program.Execute(QStringLiteral("insert into Departments (Department) values ('Program %1')").arg(i),
                                QStringLiteral("T-1")));
  }
  RECORDSET rs(program, false);
  ASSERT_TRUE(rs.OpenForwardOnly(QStringLiteral("select Department from Departments where Department like "
                                                "'Program %' order by Id"),
                                 QStringLiteral("T-2")));
  QString first;
  EXPECT_TRUE(rs.GetFieldText(0, first));
  EXPECT_EQ(first, QStringLiteral("Program 1"));

  EXPECT_EQ(isql("select count(*) from Departments where Department like 'Program %'"), QByteArray("50"));
  isql("insert into Departments (Department) values ('From isql')");
  int32_t count = 0;
  EXPECT_TRUE(program.QueryLong(QStringLiteral("select count(*) from Departments where Department='From isql'"),
                                count, QStringLiteral("T-3")));
  EXPECT_EQ(count, 1);
  // A transaction of the program, committed while the record set is still open.
  ASSERT_TRUE(program.BeginTransaction(QStringLiteral("T-4")));
  ASSERT_TRUE(program.Execute(QStringLiteral("insert into Departments (Department) values ('Committed')"),
                              QStringLiteral("T-5")));
  ASSERT_TRUE(program.CommitTransaction(QStringLiteral("T-6")));
  EXPECT_EQ(isql("select Department from Departments where Department in ('Committed', 'From isql') order by "
                 "Department"),
            QByteArray("Committed\nFrom isql"));
  int rows = 1;
  for (rs.MoveNext(); !rs.IsEOF(); rs.MoveNext()) ++rows;
  EXPECT_EQ(rows, 50);
  rs.Close();
  program.Disconnect();
  EXPECT_EQ(Sqlite(File(), QStringLiteral("pragma integrity_check")), QByteArray("ok"));
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
}

TEST_F(AppDatabase, SecondStartChangesNothing) {
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  const QByteArray before = Sqlite(File(), QStringLiteral(".dump"));
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  EXPECT_EQ(Sqlite(File(), QStringLiteral(".dump")), before);
  EXPECT_TRUE(Messages.isEmpty());
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
  // An emptied table gets its sample row back; the others keep theirs.
  // A second department of the same name does not stop it: the first one is taken.
  Sqlite(File(), QStringLiteral("delete from Tools; insert into Departments (Department) values ('SAMPLE')"));
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  EXPECT_EQ(Sqlite(File(), QStringLiteral("select Department_Id from Tools where Serial_Number='SAMPLE'")), QByteArray("1"));
  EXPECT_EQ(Sqlite(File(), QStringLiteral("select count(*) from Departments")), QByteArray("2"));
}

// The indexes the start's statements read from (the tree's and the recalibration list's), with the
// condition each holds its rows by.
const char *const kStartIndexes[][2] = {
    {"Tests_Work_Id_Index",
     "CREATE INDEX Tests_Work_Id_Index on Tests (Tool_Serial_Number, Workpiece_Comment)   where "
     "Is_ISO_Test='N' and Is_Deleted is null and Mode<>'GRAPH'"},
    {"Tests_Calibration_Day_Index",
     "CREATE INDEX Tests_Calibration_Day_Index on Tests (Tool_Serial_Number, Calibration_Id, Test_Time)   "
     "where Is_ISO_Test='Y' and Is_Deleted is null and Mode<>'GRAPH'"},
    {"Tests_Graph_Day_Index",
     "CREATE INDEX Tests_Graph_Day_Index on Tests (Tool_Serial_Number, Test_Time)   where Mode='GRAPH' and "
     "Is_Deleted is null"},
    {"Tests_Uncertified_Index",
     "CREATE INDEX Tests_Uncertified_Index on Tests (Tool_Serial_Number)   where Calibration_Id>0 and "
     "Certificate_Number is null"},
    {"Certificate_Tests2_Tool_Index",
     "CREATE INDEX Certificate_Tests2_Tool_Index on Certificate_Tests2 (Tool_Serial_Number, Test_Time, "
     "Certificate_Number, ExtraResultNo)"},
};

TEST_F(AppDatabase, StartGivesAnOlderFileTheStartsIndexes) {
  // A file of an earlier version has none of them, but the index on tool, mode and ISO flag that
  // they replace: the start adds them and drops that one.
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  QString older = QStringLiteral("create index Tests_Tool_Mode_Index on Tests (Tool_Serial_Number, Mode, Is_ISO_Test);");
  for (const auto &index : kStartIndexes) older += QStringLiteral("drop index %1;").arg(QLatin1String(index[0]));
  Sqlite(File(), older);
  ASSERT_EQ(Sqlite(File(), QStringLiteral("select group_concat(name) from sqlite_master where name like '%Mode_Index' "
                                          "or name like '%Day_Index'")),
            QByteArray("Tests_Tool_Mode_Index"));
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  for (const auto &index : kStartIndexes) {
    EXPECT_EQ(Sqlite(File(), QStringLiteral("select sql from sqlite_master where name='%1'").arg(QLatin1String(index[0]))),
              QByteArray(index[1]));
  }
  EXPECT_EQ(Sqlite(File(), QStringLiteral("select count(*) from sqlite_master where name='Tests_Tool_Mode_Index'")),
            QByteArray("0"));
  EXPECT_TRUE(Messages.isEmpty());
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
}

TEST_F(AppDatabase, TriggersCascadeAndNamesIgnoreCase) {
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  const QString f = File();
  const QString test = QStringLiteral(
      "insert into Tests (Test_Time, Tool_Serial_Number, Test_Units, Transducer_Serial_Number, Mode, "
      "Is_ISO_Test, Angle, Torque, Is_Clockwise, Speed, ISO_Test_Percentage, Lower_Percentage_Tolerance, "
      "Upper_Percentage_Tolerance, Target, Certificate_Number) values ('2024-01-02 03:04:05', '%1', 'N', "
      "'T1', 'TRACK', 'Y', 0, 1, 'Y', 0, 100, 5, 5, 10, %2);");
  QString cert = QStringLiteral("insert into Certificate_Tests2 (Certificate_Number, Test_Time, Tool_Serial_Number, "
                                "Tool_Model_Number, Tool_Type, Torque, Test_Units, Inspector, Lower_Percentage_Tolerance, "
                                "Upper_Percentage_Tolerance, Test_Percentage1, Readings_Per_PC");
  QString values = QStringLiteral(") values (%2, '2024-01-02', '%1', 'SAMPLE', 'Other', 10, 'N', 'I', 5, 5, 100, 1");
  for (int i = 1; i <= 50; ++i) {
    cert += QStringLiteral(", Reading_%1").arg(i);
    values += QStringLiteral(", 1");
  }
  cert += values + QStringLiteral(");");
  Sqlite(f, test.arg(QStringLiteral("sample")).arg(7) + test.arg(QStringLiteral("SAMPLE")).arg(8) +
                cert.arg(QStringLiteral("SAMPLE")).arg(7) + cert.arg(QStringLiteral("SAMPLE")).arg(8));
  // Deleting a certificate clears the number of its tests only.
  Sqlite(f, QStringLiteral("delete from Certificate_Tests2 where Certificate_Number = 7"));
  EXPECT_EQ(Sqlite(f, QStringLiteral("select group_concat(ifnull(Certificate_Number, 'null')) from (select Certificate_Number from Tests order by Id)")),
            QByteArray("null,8"));
  // Deleting the department removes its tool, the tool's tests and its certificate rows.
  Sqlite(f, QStringLiteral("delete from Departments"));
  EXPECT_EQ(Sqlite(f, QStringLiteral("select (select count(*) from Tools), (select count(*) from Tests), "
                                     "(select count(*) from Certificate_Tests2), (select count(*) from Tool_Templates)")),
            QByteArray("0|0|0|1"));
  int rc = 0;
  TEST_ENV::RunTool(QStringLiteral("sqlite3"),
                    {f, QStringLiteral("insert into Tool_Templates (Model_Number, Tool_Type, Rated_Torque, Rated_Torque_Units, "
                                       "Calibrate_Across_Range, Repeat_Count, Upper_Percentage, Lower_Percentage, "
                                       "Allow_Dial_Measurement_Mode, Allow_Clutch_Measurement_Mode, Allow_Screwdriver_Measurement_Mode, "
                                       "Allow_Click_Measurement_Mode, Allow_Stall_Measurement_Mode, Allow_Pulse_Measurement_Mode, "
                                       "Allow_Graph_Measurement_Mode) values ('sample', 'x', 1, 'N', 'N', 1, 1, 1, 'Y', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y')")},
                    &rc);
  EXPECT_NE(rc, 0);
  EXPECT_EQ(Sqlite(f, QStringLiteral("select count(*) from Tool_Templates")), QByteArray("1"));
}

TEST_F(AppDatabase, DamagedFileShowsTheCorruptMessageAndStillStarts) {
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  // Fill a few rows so the table spans pages, then overwrite the middle of one page.
  Sqlite(File(), QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                                "insert into Inspectors (Inspector) select 'Inspector ' || i from n"));
  ASSERT_TRUE(TEST_ENV::DamageIndexRootPage(File(), QStringLiteral("Inspectors_Index")));
  Messages.clear();
  EXPECT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  ASSERT_EQ(Messages.size(), 1) << Messages.join(u'\n').toStdString();
  EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("30003: The database appears to be corrupt.")));
}

TEST_F(AppDatabase, FileTheCheckCannotReadFailsTheSetUp) {
  // Random bytes are no SQLite database: the set-up fails (the start stops) and leaves the file.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(File()).absolutePath()));
  QByteArray noise(8192, '\0');
  for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
  {
    QFile file(File());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(noise);
  }
  EXPECT_FALSE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();  // not the corrupt-file message
  EXPECT_FALSE(Reports.isEmpty());                                          // the driver's report
  QFile file(File());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), noise);
}

TEST_F(AppDatabase, CheckBesideTheStartShowsItsFindingsAtFinish) {
  // An intact file of an earlier version: the check runs on (pending) after the set-up and finds
  // nothing, and its read transaction kept no writer waiting: the schema script gave the file the
  // start's indexes meanwhile.
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  QString older;
  for (const auto &index : kStartIndexes) older += QStringLiteral("drop index %1;").arg(QLatin1String(index[0]));
  Sqlite(File(), older);
  {
    START_INTEGRITY_CHECK check;
    ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport, &check));
    EXPECT_TRUE(check.IsPending());
    for (const auto &index : kStartIndexes) {
      EXPECT_EQ(Sqlite(File(), QStringLiteral("select count(*) from sqlite_master where name='%1'")
                                   .arg(QLatin1String(index[0]))),
                QByteArray("1"));
    }
    check.Finish();
    EXPECT_FALSE(check.IsPending());
    check.Finish();  // once
  }
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
  // A damaged index page: the set-up goes on, and the message waits for Finish.
  Sqlite(File(), QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                                "insert into Inspectors (Inspector) select 'Inspector ' || i from n"));
  ASSERT_TRUE(TEST_ENV::DamageIndexRootPage(File(), QStringLiteral("Inspectors_Index")));
  {
    START_INTEGRITY_CHECK check;
    ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport, &check));
    EXPECT_TRUE(check.IsPending());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
    // The file stays open to the start's other connections while the check reads it.
    EXPECT_EQ(Sqlite(File(), QStringLiteral("select count(*) from Inspectors")), QByteArray("400"));
    check.Finish();
  }
  ASSERT_EQ(Messages.size(), 1) << Messages.join(u'\n').toStdString();
  EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("30003: The database appears to be corrupt.")));
  // A file that is no database is refused before any check starts.
  QFile::remove(File());
  QFile::remove(File() + QStringLiteral("-wal"));
  QFile::remove(File() + QStringLiteral("-shm"));
  {
    QFile file(File());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, '\x21'));
  }
  Messages.clear();
  START_INTEGRITY_CHECK check;
  EXPECT_FALSE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport, &check));
  EXPECT_FALSE(check.IsPending());
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

// A file in another journal mode than WAL (WAL could not be had): the check cannot read beside the
// schema script's writes, so it runs after the script, before the set-up ends, and the log says why.
TEST_F(AppDatabase, CheckOfAFileNotInWalModeRunsAfterTheScript) {
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  {
    DATABASE db;
    ASSERT_TRUE(db.OpenConnection(QStringLiteral("DSN=VornZEP2")));
    EXPECT_EQ(db.JournalMode(), QStringLiteral("wal"));
  }
  Sqlite(File(),
         QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                        "insert into Inspectors (Inspector) select 'Inspector ' || i from n"));
  ASSERT_TRUE(TEST_ENV::DamageIndexRootPage(File(), QStringLiteral("Inspectors_Index")));
  ASSERT_EQ(Sqlite(File(), QStringLiteral("pragma journal_mode=delete")), QByteArray("delete"));
  SQLITE_CALLS api = SQLITE::RealApi();
  api.prepare_v2 = PrepareWithoutWal;
  SQLITE::SetApi(api);
  {
    DATABASE db;
    ASSERT_TRUE(db.OpenConnection(QStringLiteral("DSN=VornZEP2")));
    EXPECT_EQ(db.JournalMode(), QStringLiteral("delete"));
  }
  START_INTEGRITY_CHECK check;
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport, &check));
  EXPECT_FALSE(check.IsPending());
  ASSERT_EQ(Messages.size(), 1) << Messages.join(u'\n').toStdString();
  EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("30003: The database appears to be corrupt.")));
  ASSERT_EQ(LogLines.size(), 1) << LogLines.join(u'\n').toStdString();
  EXPECT_EQ(LogLines[0],
            QStringLiteral("The database file %1 is in journal mode \"delete\", not WAL: its integrity "
                           "check runs after the schema script, before the start goes on.")
                .arg(File()));
  EXPECT_EQ(Sqlite(File(), QStringLiteral("pragma journal_mode")), QByteArray("delete"));
}

// A database file the user may only read is named once, with what to do, in place of the failures
// of the statements that would write; its data stays there to be viewed and nothing is written.
// One that cannot even be read stops the set-up after that one message.
TEST_F(AppDatabase, ReadOnlyFileIsNamedOnceAndUsedAsItStands) {
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  const QByteArray before = FileBytes(File());
  ASSERT_FALSE(before.isEmpty());
  struct CASE {
    const char *name;
    bool unreadable;
  };
  for (const CASE &c : {CASE{"read-only file", false}, CASE{"read-only folder", true}}) {
    SCOPED_TRACE(c.name);
    Messages.clear();
    Reports.clear();
    SQLITE_CALLS api = SQLITE::RealApi();
    api.open_v2 = OpenReadOnly;
    if (c.unreadable) api.step = StepRefusedAsReadOnly;
    SQLITE::SetApi(api);
    START_INTEGRITY_CHECK check;
    EXPECT_EQ(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport, &check), !c.unreadable);
    check.Finish();
    SQLITE::SetApi(SQLITE::RealApi());
    EXPECT_EQ(SetUpDatabaseAccess(), c.unreadable ? DATABASE_ACCESS::UNREADABLE : DATABASE_ACCESS::READ_ONLY);
    EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
    ASSERT_EQ(Messages.size(), 1) << Messages.join(u'\n').toStdString();
    const QString &message = Messages[0];
    EXPECT_TRUE(message.startsWith(QStringLiteral("0: The database file\n") + File() + u'\n'))
        << message.toStdString();
    EXPECT_TRUE(
        message.contains(QStringLiteral("make the file and its folder writable for you, or point the data "
                                        "source \"VornZEP2\" at another database file")))
        << message.toStdString();
    EXPECT_EQ(message.contains(QStringLiteral("You can view its data, but nothing can be stored in it.")),
              !c.unreadable);
    EXPECT_EQ(message.contains(QStringLiteral("The program cannot open it.")), c.unreadable);
    EXPECT_EQ(FileBytes(File()), before);
  }
  // Writable again: nothing is said.
  Messages.clear();
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  EXPECT_EQ(SetUpDatabaseAccess(), DATABASE_ACCESS::WRITABLE);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
  EXPECT_EQ(Sqlite(File(), QStringLiteral("pragma integrity_check")), QByteArray("ok"));
}

TEST_F(AppDatabase, ServerDataSourceKeepsItsDatabaseValue) {
  // Nothing listens on port 9: the open fails, is reported, and the set-up fails.
  ODBC_INI::WriteString(QStringLiteral("LabServer"), QStringLiteral("Driver"), QStringLiteral("PostgreSQL Unicode"));
  ODBC_INI::WriteString(QStringLiteral("LabServer"), QStringLiteral("Servername"), QStringLiteral("127.0.0.1"));
  ODBC_INI::WriteString(QStringLiteral("LabServer"), QStringLiteral("Port"), QStringLiteral("9"));
  ODBC_INI::WriteString(QStringLiteral("LabServer"), QStringLiteral("Database"), QStringLiteral("lab"));
  EXPECT_FALSE(SetUpDatabase(QStringLiteral("LabServer"), CollectReport));
  QString value;
  ASSERT_TRUE(ODBC_INI::ReadString(QStringLiteral("LabServer"), QStringLiteral("Database"), value));
  EXPECT_EQ(value, QStringLiteral("lab"));
  ASSERT_EQ(Reports.size(), 1);
  EXPECT_TRUE(Reports[0].startsWith(QStringLiteral("(DATABASE-1)")));
  EXPECT_FALSE(ODBC_INI::HasDataSource(QStringLiteral("VornZEP2")));
  EXPECT_FALSE(DeleteDatabaseFile(QStringLiteral("LabServer")));
}

TEST_F(AppDatabase, UndefinedNameImportsTheDefaultAndFails) {
  EXPECT_FALSE(SetUpDatabase(QStringLiteral("Nowhere"), CollectReport));
  EXPECT_TRUE(ODBC_INI::HasDataSource(QStringLiteral("VornZEP2")));
  EXPECT_FALSE(ODBC_INI::HasDataSource(QStringLiteral("Nowhere")));
  EXPECT_FALSE(QFile::exists(File()));
}

TEST_F(AppDatabase, AnEntryThatNamesAnotherFileKeepsItWhateverIsStarted) {
  // The user's "VornZEP2" points at a file of their own.
  const QString other = TEST_ENV::MakeTempDir(QStringLiteral("own")) + QStringLiteral("/lab.sqlite");
  const QString dsn = QStringLiteral("VornZEP2");
  ODBC_INI::WriteString(dsn, QStringLiteral("Driver"), QStringLiteral("SQLite3"));
  ODBC_INI::WriteString(dsn, QStringLiteral("Database"), other);
  ODBC_INI::WriteString(dsn, QStringLiteral("Timeout"), QStringLiteral("30000"));
  ODBC_INI::WriteString(dsn, QStringLiteral("StepAPI"), QStringLiteral("0"));
  const auto entry = [&dsn] {
    QStringList values;
    for (const char *name : {"Driver", "Database", "Timeout", "StepAPI", "Description"}) {
      QString value;
      values << (ODBC_INI::ReadString(dsn, QString::fromLatin1(name), value) ? value : QStringLiteral("-"));
    }
    return values.join(u'|');
  };
  const QString before = entry();
  // The default name, and a name that is not defined (the data source is not imported over it).
  ASSERT_TRUE(SetUpDatabase(dsn, CollectReport)) << Reports.join(u'\n').toStdString();
  EXPECT_EQ(entry(), before);
  EXPECT_FALSE(SetUpDatabase(QStringLiteral("VornVEXA2"), CollectReport));
  EXPECT_EQ(entry(), before);
  EXPECT_FALSE(ODBC_INI::HasDataSource(QStringLiteral("VornVEXA2")));
  ASSERT_TRUE(SetUpDatabase(dsn, CollectReport));
  EXPECT_EQ(entry(), before);
  // The program worked on that file; its own file was never made.
  EXPECT_EQ(Sqlite(other, QStringLiteral("select Value from System_Parameters where Name='dbversion'")), QByteArray("4"));
  EXPECT_FALSE(QFile::exists(File()));
  EXPECT_EQ(DefaultDsnName(), dsn);
}

TEST_F(AppDatabase, AnSqliteEntryWithoutAFileGetsTheProgramsFile) {
  for (const QString &value : {QString(), QStringLiteral("yes probably")}) {
    ODBC_INI::WriteString(QStringLiteral("VornZEP2"), QStringLiteral("Driver"), QStringLiteral("SQLite3"));
    ODBC_INI::WriteString(QStringLiteral("VornZEP2"), QStringLiteral("StepAPI"), QStringLiteral("0"));
    if (value.isEmpty()) {
      ODBC_INI::DeleteValue(QStringLiteral("VornZEP2"), QStringLiteral("Database"));
    } else {
      ODBC_INI::WriteString(QStringLiteral("VornZEP2"), QStringLiteral("Database"), value);
    }
    ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport)) << value.toStdString();
    QString database;
    ASSERT_TRUE(ODBC_INI::ReadString(QStringLiteral("VornZEP2"), QStringLiteral("Database"), database));
    EXPECT_EQ(database, File());
    EXPECT_TRUE(QFile::exists(File()));
  }
}

TEST_F(AppDatabase, DeleteDatabaseFileRemovesOnlyTheSqliteFile) {
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  ASSERT_TRUE(QFile::exists(File()));
  EXPECT_TRUE(DeleteDatabaseFile(QStringLiteral("VornZEP2")));
  EXPECT_FALSE(QFile::exists(File()));
  EXPECT_FALSE(DeleteDatabaseFile(QStringLiteral("VornZEP2")));  // nothing left to delete
  // A relative path or a folder is never deleted.
  ODBC_INI::WriteString(QStringLiteral("VornZEP2"), QStringLiteral("Database"), QStringLiteral("ZEP.sqlite"));
  EXPECT_FALSE(DeleteDatabaseFile(QStringLiteral("VornZEP2")));
  ODBC_INI::WriteString(QStringLiteral("VornZEP2"), QStringLiteral("Database"), qEnvironmentVariable("ZEP_DATA_DIR"));
  EXPECT_FALSE(DeleteDatabaseFile(QStringLiteral("VornZEP2")));
  EXPECT_TRUE(QDir(qEnvironmentVariable("ZEP_DATA_DIR")).exists());
  ODBC_INI::DeleteValue(QStringLiteral("VornZEP2"), QStringLiteral("Database"));
  EXPECT_FALSE(DeleteDatabaseFile(QStringLiteral("VornZEP2")));
}

TEST_F(AppDatabase, DeleteDatabaseFileDeletesOnlyTheProgramsOwnSqliteFile) {
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  // Another SQLite file named by a data source stays, even when it is a database.
  const QString other = TEST_ENV::MakeTempDir(QStringLiteral("other")) + QStringLiteral("/other.sqlite");
  Sqlite(other, QStringLiteral("create table t (x integer)"));
  ODBC_INI::WriteString(QStringLiteral("Other"), QStringLiteral("Driver"), QStringLiteral("SQLite3"));
  ODBC_INI::WriteString(QStringLiteral("Other"), QStringLiteral("Database"), other);
  QString report;
  EXPECT_FALSE(DeleteDatabaseFile(QStringLiteral("Other"), &report));
  EXPECT_TRUE(QFile::exists(other));
  EXPECT_TRUE(report.contains(QStringLiteral("not the program's database file"))) << report.toStdString();
  // The program's own path through a path that only looks different is still the program's file.
  ODBC_INI::WriteString(QStringLiteral("Other"), QStringLiteral("Database"),
                        QFileInfo(File()).absolutePath() + QStringLiteral("/../Vorn/ZEP.sqlite"));
  // Our own path without the SQLite header is left.
  QFile::rename(File(), File() + QStringLiteral(".kept"));
  {
    QFile text(File());
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("notes, not a database");
  }
  EXPECT_FALSE(DeleteDatabaseFile(QStringLiteral("VornZEP2"), &report));
  EXPECT_TRUE(QFile::exists(File()));
  EXPECT_TRUE(report.contains(QStringLiteral("not an SQLite database"))) << report.toStdString();
  QFile::remove(File());
  QFile::rename(File() + QStringLiteral(".kept"), File());
  EXPECT_TRUE(DeleteDatabaseFile(QStringLiteral("Other"), &report)) << report.toStdString();
  EXPECT_FALSE(QFile::exists(File()));
  EXPECT_TRUE(report.endsWith(QStringLiteral(" deleted.")));
}

// A program that crashed leaves SQLite's -wal and -shm files beside the database, the -wal holding
// commits not yet in the file: they go with the file, or a database file put in its place later
// (a copy kept from before) would take them for its own. Files of those names that are no plain
// files stay, as the file itself would.
TEST_F(AppDatabase, DeleteDatabaseFileTakesTheFilesACrashLeftBesideIt) {
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  const QString copy = TEST_ENV::MakeTempDir(QStringLiteral("copy")) + QStringLiteral("/ZEP.sqlite");
  ASSERT_TRUE(QFile::copy(File(), copy));
  int rc = -1;
  TEST_ENV::RunTool(QStringLiteral("python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import os, sqlite3, sys\n"
                                    "c = sqlite3.connect(sys.argv[1])\n"
                                    "c.execute('pragma journal_mode=wal')\n"
                                    "c.execute(\"create table Crashed (Note text)\")\n"
                                    "c.execute(\"insert into Crashed values ('old data')\")\n"
                                    "c.commit()\n"
                                    "os._exit(0)\n"),
                     File()},
                    &rc);
  ASSERT_EQ(rc, 0);
  const QString wal = File() + QStringLiteral("-wal");
  const QString shm = File() + QStringLiteral("-shm");
  ASSERT_GT(QFileInfo(wal).size(), 0);
  ASSERT_TRUE(QFile::exists(shm));
  QString report;
  EXPECT_TRUE(DeleteDatabaseFile(QStringLiteral("VornZEP2"), &report)) << report.toStdString();
  EXPECT_EQ(report.toStdString(), (File() + QStringLiteral(" deleted.")).toStdString());
  EXPECT_FALSE(QFile::exists(File()));
  EXPECT_FALSE(QFile::exists(wal));
  EXPECT_FALSE(QFile::exists(shm));
  // The copy put back is what it was, without the crashed program's commit.
  ASSERT_TRUE(QFile::copy(copy, File()));
  EXPECT_EQ(Sqlite(File(), QStringLiteral("select count(*) from sqlite_master where name='Crashed'")),
            QByteArray("0"));
  EXPECT_EQ(Sqlite(File(), QStringLiteral("pragma integrity_check")), QByteArray("ok"));
  QFile::remove(File());
  QFile::remove(wal);
  QFile::remove(shm);

  // A stale journal goes too; a link of a companion's name stays, and so does what it points at.
  ASSERT_TRUE(SetUpDatabase(QStringLiteral("VornZEP2"), CollectReport));
  const QString elsewhere = TEST_ENV::MakeTempDir(QStringLiteral("elsewhere")) + QStringLiteral("/kept");
  {
    QFile kept(elsewhere);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    QFile journal(File() + QStringLiteral("-journal"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(QByteArray(512, '\x01'));
  }
  ASSERT_TRUE(QFile::link(elsewhere, shm));
  EXPECT_TRUE(DeleteDatabaseFile(QStringLiteral("VornZEP2"), &report)) << report.toStdString();
  EXPECT_EQ(report.toStdString(),
            (File() + QStringLiteral(" deleted. Left beside it: ") + shm + u'.').toStdString());
  EXPECT_FALSE(QFile::exists(File() + QStringLiteral("-journal")));
  EXPECT_TRUE(QFileInfo(shm).isSymLink());
  EXPECT_EQ(FileBytes(elsewhere), QByteArray("kept"));
  QFile::remove(shm);

  // The file deleted by hand, its -wal left: the -wal still goes.
  {
    QFile orphan(wal);
    ASSERT_TRUE(orphan.open(QIODevice::WriteOnly));
    orphan.write(QByteArray(4096, '\x02'));
  }
  EXPECT_FALSE(DeleteDatabaseFile(QStringLiteral("VornZEP2"), &report));
  EXPECT_FALSE(QFile::exists(wal));
  EXPECT_EQ(report.toStdString(),
            (File() + QStringLiteral(" does not exist. The files SQLite had left beside it were deleted."))
                .toStdString());
}

TEST_F(AppDatabase, PostgreSqlServerGetsTheSameSchema) {
  ZEP_REQUIRE_POSTGRESQL();
  PG_TEST_DB pg;
  ASSERT_TRUE(pg.Ok());
  ASSERT_TRUE(SetUpDatabase(pg.Dsn(), CollectReport));
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
  QString value;
  ASSERT_TRUE(ODBC_INI::ReadString(pg.Dsn(), QStringLiteral("Database"), value));
  EXPECT_EQ(value, pg.DatabaseName());
  EXPECT_EQ(pg.Psql(QStringLiteral("select count(*) from information_schema.tables where table_schema='public'")).trimmed(),
            QByteArray("13"));
  EXPECT_EQ(pg.Psql(QStringLiteral("select count(*) from pg_indexes where schemaname='public' and indexname not like '%pkey'")).trimmed(),
            QByteArray("16"));
  // The start's indexes, each holding only the rows of its condition.
  for (const auto &index : kStartIndexes) {
    EXPECT_EQ(pg.Psql(QStringLiteral("select count(*) from pg_indexes where indexname='%1'")
                          .arg(QString::fromLatin1(index[0]).toLower()))
                  .trimmed(),
              QByteArray("1"))
        << index[0];
  }
  EXPECT_EQ(pg.Psql(QStringLiteral("select count(*) from pg_indexes where indexname like 'tests_%_index' and indexdef "
                                   "like '% WHERE %'"))
                .trimmed(),
            QByteArray("4"));
  EXPECT_EQ(pg.Psql(QStringLiteral("select string_agg(tgname, ' ' order by tgname) from pg_trigger where not tgisinternal")).trimmed(),
            QByteArray("certificate_tests_delete departments_delete tools_delete"));
  EXPECT_EQ(pg.Psql(QStringLiteral("select value from system_parameters where name = 'dbversion'")).trimmed(), QByteArray("4"));
  EXPECT_EQ(pg.Psql(QStringLiteral("select encode(convert_to(rated_torque_units, 'UTF8'), 'hex') from tool_templates")).trimmed(),
            QByteArray("4ec2b76d"));
  EXPECT_EQ(pg.Psql(QStringLiteral("select serial_number, recalibration_frequency, scrapped from tools")).trimmed(),
            QByteArray("SAMPLE|-1|N"));
  const QByteArray before = pg.Psql(QStringLiteral("select count(*) from tools"));
  ASSERT_TRUE(SetUpDatabase(pg.Dsn(), CollectReport));
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
  EXPECT_EQ(pg.Psql(QStringLiteral("select count(*) from tools")), before);
  // The triggers' effects and the case-insensitive names on the server.
  int rc = 0;
  pg.Psql(QStringLiteral("insert into tools (serial_number, tool_template_id, department_id) values ('sample', 1, 1)"), &rc);
  EXPECT_NE(rc, 0);
  pg.Psql(QStringLiteral("delete from departments"), &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(pg.Psql(QStringLiteral("select count(*) from tools")).trimmed(), QByteArray("0"));
}

}  // namespace

namespace {

QStringList WithDb;
void CollectWithDb(const QString &text, VEXA_DATABASE *db) { WithDb << (db ? text : QStringLiteral("no db")); }

TEST(VexaDatabase, ReportRuleHonoursTheSwitchesOnceAndPrefersTheCallbackWithDatabase) {
  VEXA_DATABASE db;
  db.SetErrorCallback(CollectReport);
  Reports.clear();
  WithDb.clear();
  db.OnError(QStringLiteral("(T-1) SQL Error -1, insert duplicate key\nx"));  // delivered: switch on
  db.DuplicateReportSwitch = false;
  db.OnError(QStringLiteral("(T-2) SQL Error -1, insert duplicate key\nx"));  // dropped
  EXPECT_TRUE(db.LastReportWasDuplicate());
  EXPECT_TRUE(db.DuplicateReportSwitch);
  db.DuplicateReportSwitch = false;
  db.OnError(QStringLiteral("(T-3) SQL Error -1, other\nx"));  // not a duplicate: delivered
  db.ReportSwitch = false;
  db.OnError(QStringLiteral("(T-4) SQL Error -1, other\nx"));  // dropped, switch back on
  EXPECT_TRUE(db.ReportSwitch);
  EXPECT_EQ(Reports, QStringList({QStringLiteral("(T-1) SQL Error -1, insert duplicate key\nx"),
                                  QStringLiteral("(T-3) SQL Error -1, other\nx")}));
  db.ErrorCallbackWithDatabase = CollectWithDb;
  db.OnError(QStringLiteral("(T-5) y"));
  EXPECT_EQ(WithDb, QStringList({QStringLiteral("(T-5) y")}));
  EXPECT_EQ(Reports.size(), 2);
  // A pooled copy takes the callback with database over.
  VEXA_DATABASE copy;
  copy.ReportSwitch = false;
  copy.CopyConnectionFrom(db);
  EXPECT_TRUE(copy.ReportSwitch);
  EXPECT_EQ(copy.ErrorCallbackWithDatabase, &CollectWithDb);
  EXPECT_EQ(copy.GetErrorCallback(), &CollectReport);
}

}  // namespace
