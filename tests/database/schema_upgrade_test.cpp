// The start-up upgrade: a hand-made version-1 SQLite database brought to version 4 (checked with
// sqlite3), a new database on either backend, and the built-in tester models by brand.
#include "database/schema_upgrade.h"

#include "support/app_db_fixture.h"
#include "support/tool_fixture.h"
#include "database/system_parameters.h"
#include "foundation/app_services.h"
#include "support/sqlite_faults.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace DB_TEST;

namespace {

class SchemaUpgrade : public AppDbTest {
 protected:
  // What every start-up does: the schema script, then the upgrade.
  void Start() {
    ASSERT_TRUE(RunSqlScriptResource(GetAppDatabase(), IDR_SQL_SCHEMA, false));
    UpgradeDatabase();
  }
};
ZEP_BACKENDS(SchemaUpgrade);

const char *const ANSI = "cast(X'4EB76D' as text)";  // "N·m" as code page 1252 bytes

QString Insert(const QString &table, const QStringList &columns, const QStringList &values) {
  return u"insert into %1 (%2) values (%3);"_qs.arg(table, columns.join(u','), values.join(u','));
}

// A version-1 SQLite database: the tables lack the columns later versions added, its texts are
// 8-bit, the last tests are parameters.
void MakeVersionOne(const QString &File) {
  const QString n = QString::fromLatin1(ANSI);
  QStringList certColumns = {u"Certificate_Number"_qs, u"Test_Time"_qs, u"Tool_Serial_Number"_qs, u"Tool_Model_Number"_qs,
                             u"Tool_Type"_qs, u"Torque"_qs, u"Test_Units"_qs, u"Setting_Units2"_qs, u"Inspector"_qs,
                             u"Lower_Percentage_Tolerance"_qs, u"Upper_Percentage_Tolerance"_qs, u"Test_Percentage1"_qs,
                             u"Readings_Per_PC"_qs};
  QStringList certValues = {u"1"_qs, u"'2009-03-05'"_qs, u"'S1'"_qs, u"'M'"_qs, u"'T'"_qs, u"10"_qs, n, n, u"'I'"_qs,
                            u"5"_qs, u"5"_qs, u"100"_qs, u"1"_qs};
  for (int i = 1; i <= 50; ++i) {
    certColumns << u"Reading_%1"_qs.arg(i);
    certValues << u"1"_qs;
  }
  // The tables of version 1 lack the columns later versions added; its texts are 8-bit.
  const QString script =
      u"alter table Tests drop column ISO_Test_PercentageF;"
      u"alter table Test_Device_Models drop column Device_Accuracy;"
      u"alter table Test_Device_Models drop column Device_Uncertainty;"
      u"alter table Test_Device_Models drop column Transducer_Uncertainty;"
      u"insert into Test_Device_Models (Name) values ('OLD-1');"
      u"update System_Parameters set Value='1' where Name='DBVERSION';"
      u"insert into System_Parameters values ('LAST_TEST_1234','57'), ('LAST_TEST_99','0'), ('LAST_TEST_98','x5');"_qs +
      Insert(u"Targets"_qs,
             {u"Name"_qs, u"Target"_qs, u"Rated_Torque_Units"_qs, u"Description"_qs, u"Upper_Percentage"_qs,
              u"Lower_Percentage"_qs, u"Direction"_qs, u"Results_Per_Test"_qs, u"Tool_Stop"_qs,
              u"Internal_Snug_Torque_Trigger"_qs, u"Snug_Torque"_qs, u"Angle_Limits"_qs, u"Angle_Direction"_qs,
              u"Angle_TargetF"_qs, u"Angle_UpperF"_qs, u"Angle_LowerF"_qs},
             {u"'T1'"_qs, u"1"_qs, n, n, u"1"_qs, u"1"_qs, u"0"_qs, u"1"_qs, u"0"_qs, u"'N'"_qs, u"0"_qs, u"'N'"_qs,
              u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs}) +
      Insert(u"Tool_Templates"_qs,
             {u"Model_Number"_qs, u"Tool_Type"_qs, u"Rated_Torque"_qs, u"Rated_Torque_Units"_qs, u"Description"_qs,
              u"Setting_Units"_qs, u"Calibrate_Across_Range"_qs, u"Repeat_Count"_qs, u"Upper_Percentage"_qs,
              u"Lower_Percentage"_qs, u"Allow_Dial_Measurement_Mode"_qs, u"Allow_Clutch_Measurement_Mode"_qs,
              u"Allow_Screwdriver_Measurement_Mode"_qs, u"Allow_Click_Measurement_Mode"_qs,
              u"Allow_Stall_Measurement_Mode"_qs, u"Allow_Pulse_Measurement_Mode"_qs,
              u"Allow_Graph_Measurement_Mode"_qs, u"Add_Setting_During_Calibrate"_qs},
             {u"'M1'"_qs, u"'Other'"_qs, u"10"_qs, n, n, n, u"'N'"_qs, u"1"_qs, u"5"_qs, u"5"_qs, u"'Y'"_qs, u"'Y'"_qs,
              u"'Y'"_qs, u"'Y'"_qs, u"'Y'"_qs, u"'Y'"_qs, u"'Y'"_qs, u"'N'"_qs}) +
      Insert(u"Transducers"_qs,
             {u"Serial_Number"_qs, u"Capacity"_qs, u"Capacity_Units"_qs, u"Positive"_qs, u"Negative"_qs,
              u"Supports_Angle_Measurement"_qs, u"Pulses_Per_Revolution"_qs},
             {u"'X1'"_qs, u"1"_qs, n, u"1"_qs, u"1"_qs, u"'N'"_qs, u"0"_qs}) +
      Insert(u"Tests"_qs,
             {u"Test_Time"_qs, u"Tool_Serial_Number"_qs, u"Test_Units"_qs, u"Transducer_Serial_Number"_qs, u"Mode"_qs,
              u"Is_ISO_Test"_qs, u"Angle"_qs, u"Torque"_qs, u"Is_Clockwise"_qs, u"Speed"_qs, u"ISO_Test_Percentage"_qs,
              u"Lower_Percentage_Tolerance"_qs, u"Upper_Percentage_Tolerance"_qs, u"Target"_qs},
             {u"'2009-03-05 07:05:03'"_qs, u"'S1'"_qs, n, u"'X1'"_qs, u"'TRACK'"_qs, u"'Y'"_qs, u"0"_qs, u"1"_qs,
              u"'Y'"_qs, u"0"_qs, u"80"_qs, u"5"_qs, u"5"_qs, u"10"_qs}) +
      Insert(u"Certificate_Tests2"_qs, certColumns, certValues);
  CloseAllPooledConnections();
  int rc = 0;
  TEST_ENV::RunTool(u"sqlite3"_qs, {File, script}, &rc);
  ASSERT_EQ(rc, 0);
}

TEST_P(SchemaUpgrade, VersionOneDatabaseIsBroughtToFour) {
  if (IsPostgres()) GTEST_SKIP() << "version-1 databases exist only as SQLite files";
  MakeVersionOne(File);
  Start();
  EXPECT_TRUE(TakeReports().empty());
  const QString hex = u"4EC2B76D"_qs;
  for (const char16_t *column : {u"Targets.Rated_Torque_Units", u"Targets.Description", u"Tool_Templates.Description",
                                 u"Tool_Templates.Rated_Torque_Units", u"Tool_Templates.Setting_Units",
                                 u"Transducers.Capacity_Units", u"Tests.Test_Units", u"Certificate_Tests2.Test_Units",
                                 u"Certificate_Tests2.Setting_Units2"}) {
    const QStringList parts = QString::fromUtf16(column).split(u'.');
    EXPECT_EQ(Oracle(u"select group_concat(distinct hex(%2)) from %1"_qs.arg(parts[0], parts[1])), hex) << parts.join(u'.').toStdString();
  }
  EXPECT_EQ(Oracle(u"select Serial_Number, Model, Last_Test_Id from Test_Devices"_qs), u"1234|Z-Rig|57"_qs);
  EXPECT_EQ(Oracle(u"select ISO_Test_PercentageF from Tests"_qs), u"80.0"_qs);
  EXPECT_EQ(Oracle(u"select count(*), min(Name), max(Name), sum(Device_Accuracy=1.5) from Test_Device_Models"_qs),
            u"10|KB-201|KB-210|4"_qs);
  EXPECT_EQ(Oracle(u"select Name, Value from System_Parameters where Name in ('DBVERSION','CHECKED_MODELS') order by Name"_qs),
            u"CHECKED_MODELS|Y2\nDBVERSION|4"_qs);

  CloseAllPooledConnections();
  const QString before = Oracle(u".dump"_qs);
  Start();
  CloseAllPooledConnections();
  EXPECT_EQ(Oracle(u".dump"_qs), before);
  EXPECT_TRUE(TakeReports().empty());
}

// The disk fills (or the file turns read-only) at any write of the upgrade: each version step
// is kept whole with its DBVERSION or not at all, the tester models are never left empty, and the
// next start finishes what is left to the same database as an upgrade that never failed.
TEST_P(SchemaUpgrade, AFaultAtAnyWriteKeepsWholeStepsAndTheNextStartFinishes) {
  if (IsPostgres()) GTEST_SKIP() << "version-1 databases exist only as SQLite files";
  const QString converted = u"4EC2B76D"_qs, raw = u"4EB76D"_qs;
  MakeVersionOne(File);
  // As every start: the schema script, then the upgrade.
  ASSERT_TRUE(RunSqlScriptResource(GetAppDatabase(), IDR_SQL_SCHEMA, false));
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  const QString versionOne = File + u".v1"_qs;
  ASSERT_TRUE(QFile::copy(File, versionOne));
  ASSERT_TRUE(OpenApp(Connect));
  int writes = 0;
  {
    SQLITE_WRITE_COUNTER counter;
    ASSERT_TRUE(UpgradeDatabase());
    writes = counter.Writes();
  }
  CloseAllPooledConnections();
  const QString upgraded = Oracle(u".dump"_qs);
  ASSERT_GT(writes, 10);
  for (int at = 1; at <= writes; ++at) {
    SCOPED_TRACE(at);
    CloseAllPooledConnections();
    GetAppDatabase().Disconnect();
    for (const QString &suffix : {u""_qs, u"-wal"_qs, u"-shm"_qs}) QFile::remove(File + suffix);
    ASSERT_TRUE(QFile::copy(versionOne, File));
    ASSERT_TRUE(OpenApp(Connect));
    DB_FAULT fault = DB_FAULT::NONE;
    {
      SQLITE_FAULT_INJECTION injected({at % 2 ? SQLITE_FULL : SQLITE_READONLY, at, false, at % 3 != 0, false});
      EXPECT_FALSE(UpgradeDatabase(&fault));
    }
    EXPECT_EQ(fault, at % 2 ? DB_FAULT::DISK_FULL : DB_FAULT::READ_ONLY);
    CloseAllPooledConnections();
    EXPECT_EQ(Oracle(u"pragma integrity_check"_qs), u"ok"_qs);
    const int version = Oracle(u"select Value from System_Parameters where Name='DBVERSION'"_qs).toInt();
    EXPECT_EQ(Oracle(u"select group_concat(distinct hex(Test_Units)) from Tests"_qs), version >= 2 ? converted : raw);
    EXPECT_EQ(Oracle(u"select group_concat(distinct hex(Description)) from Targets"_qs), version >= 2 ? converted : raw);
    EXPECT_EQ(Oracle(u"select count(*) from Test_Devices"_qs), version >= 3 ? u"1"_qs : u"0"_qs);
    EXPECT_NE(Oracle(u"select count(*) from Test_Device_Models"_qs), u"0"_qs);
    TakeReports();
    ASSERT_TRUE(UpgradeDatabase());
    CloseAllPooledConnections();
    EXPECT_EQ(Oracle(u".dump"_qs), upgraded);
    if (HasFailure()) break;
  }
}

// A fault of the database as a whole ends the schema script: a trigger it drops to make again is
// never left dropped by the statements after it failing too.
TEST_P(SchemaUpgrade, TheSchemaScriptEndsAtAFault) {
  if (IsPostgres()) GTEST_SKIP() << "SQLite's own faults";
  SQLITE_FAULT_INJECTION injected({SQLITE_FULL, 1, false, false, true});
  EXPECT_FALSE(RunSqlScriptResource(GetAppDatabase(), IDR_SQL_SCHEMA, false));
  EXPECT_EQ(GetAppDatabase().GetFirstFault(), DB_FAULT::DISK_FULL);
  EXPECT_EQ(SQLITE_FAULT_INJECTION::FailureCount(), 1);
}

TEST_P(SchemaUpgrade, NewDatabaseGetsTheBuiltInModelsOnce) {
  Start();
  EXPECT_EQ(Oracle(u"select count(*) from Test_Device_Models"_qs), u"10"_qs);
  EXPECT_EQ(Oracle(u"select Value from System_Parameters where Name='CHECKED_MODELS'"_qs), u"Y2"_qs);
  // Models that all have an accuracy are kept, and the check runs again at the next start.
  ASSERT_TRUE(GetAppDatabase().Execute(u"delete from Test_Device_Models where Name<>'KB-201'"_qs, u"T-1"_qs));
  ASSERT_TRUE(SetSystemParameter(u"CHECKED_MODELS"_qs, u"y2"_qs));
  Start();
  EXPECT_EQ(Oracle(u"select count(*) from Test_Device_Models"_qs), u"1"_qs);
  EXPECT_EQ(Oracle(u"select Value from System_Parameters where Name='CHECKED_MODELS'"_qs), u"y2"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

// The database itself refuses a second row with a used certificate number and extra-result
// number. Stored data that already holds such a pair does not stop the start: the index waits,
// the pair is named, and the index comes with the first start after the pair is gone.
TEST_P(SchemaUpgrade, CertificateNumbersAreUniqueOnceTheStoredDataAllows) {
  const QString time = u"2024-05-06 07:08:09"_qs;
  const auto insertByHand = [&](int number, int extra) {
    QStringList readings, zeros;
    for (int i = 1; i <= 50; ++i) {
      readings << u"Reading_%1"_qs.arg(i);
      zeros << u"0"_qs;
    }
    const QString sql =
        u"insert into Certificate_Tests2 (Certificate_Number,Test_Time,Tool_Serial_Number,"
        "Tool_Model_Number,Tool_Type,Torque,Test_Units,Inspector,Lower_Percentage_Tolerance,"
        "Upper_Percentage_Tolerance,Test_Percentage1,Readings_Per_PC,ExtraResultNo,%1) values "
        "(%2,'%3','T-1','M','Click',50,'N.m','I',4,4,20,5,%4,%5)"_qs.arg(
            readings.join(u','), QString::number(number), time, QString::number(extra), zeros.join(u','));
    int code = 0;
    if (IsPostgres()) {
      Pg->Psql(sql, &code);
    } else {
      TEST_ENV::RunTool(u"sqlite3"_qs, {File, sql}, &code);
    }
    return code == 0;
  };
  {
    POOLED_CONNECTION db;
    TOOL_FIXTURE::AddCertificate(*db, 5, u"T-1"_qs, time, 0);
    TOOL_FIXTURE::AddCertificate(*db, 5, u"T-1"_qs, time, 1);
  }
  EXPECT_FALSE(insertByHand(5, 0));
  EXPECT_FALSE(insertByHand(5, 1));
  EXPECT_TRUE(insertByHand(6, 0));
  EXPECT_TRUE(DuplicateCertificateNumbers().isEmpty());

  // Data from before the index (made here by dropping it) that holds a pair twice.
  {
    POOLED_CONNECTION db;
    ASSERT_TRUE(db->Execute(u"drop index Certificate_Tests2_Number_Index"_qs, u"TEST"_qs));
  }
  ASSERT_TRUE(insertByHand(5, 0));
  Start();
  EXPECT_TRUE(TakeReports().empty());
  EXPECT_EQ(DuplicateCertificateNumbers(), QStringList{u"5/0"_qs});
  EXPECT_TRUE(insertByHand(6, 0));  // no index yet
  EXPECT_EQ(DuplicateCertificateNumbers(), (QStringList{u"5/0"_qs, u"6/0"_qs}));

  // The pairs resolved: the next start makes the index.
  Oracle(
      u"delete from Certificate_Tests2 where Certificate_Number=6 or (Certificate_Number=5 and "
      u"ExtraResultNo=0 "
      "and Id<>(select min(Id) from Certificate_Tests2 where Certificate_Number=5))"_qs);
  Start();
  EXPECT_TRUE(DuplicateCertificateNumbers().isEmpty());
  EXPECT_FALSE(insertByHand(5, 0));
  EXPECT_TRUE(TakeReports().empty());
}

TEST(BuiltInTestDeviceModels, FollowTheBrand) {
  struct CASE {
    APP_SERVICES::BRAND Brand;
    int Rows;
    const char16_t *First;
  };
  for (const CASE &c :
       {CASE{APP_SERVICES::BRAND::QUORIN, 14, u"TX-101"}, CASE{APP_SERVICES::BRAND::ZENTU, 3, u"RV-301"},
        CASE{APP_SERVICES::BRAND::VORN, 10, u"KB-201"}}) {
    APP_SERVICES::OverrideBrandForTest(c.Brand);
    const TEST_DEVICE_MODEL *m = GetBuiltInTestDeviceModels();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(QString::fromUtf16(m[0].Name), QString::fromUtf16(c.First));
    int rows = 0;
    while (m[rows].Name) ++rows;
    EXPECT_EQ(rows, c.Rows);
  }
  APP_SERVICES::OverrideBrandForTest(APP_SERVICES::BRAND::QUORIN);
  const TEST_DEVICE_MODEL *q = GetBuiltInTestDeviceModels();
  EXPECT_EQ(q[7].DeviceAccuracy, 1.5);  // TX-108
  EXPECT_EQ(q[8].DeviceAccuracy, 0.5);  // TX-109
  APP_SERVICES::ClearBrandOverride();
}

}  // namespace
