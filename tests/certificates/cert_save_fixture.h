/*
 * Gives the saver tests a known database and the means to fill it and read it back on either
 * backend. SetUp adds template, tool and setting rows on top of the base fixture's, RunOf builds
 * the input of a save, and the Add functions insert rows the save has to work with. Every
 * statement goes through Sql, which picks the backend's own tool; small text helpers build pieces
 * of queries, some of them different per backend.
 */
#pragma once
// The saver tests' database on either backend: a tool T-1001 on template QX-50 (3 set points of
// 5 readings), T-2002 on the same template, T-NOTPL without one; a finished 3 x 5 run of T-1001;
// tests and certificate rows added in SQL; answers read back with sqlite3 or psql, numbers in
// their shortest form on both.
#include "cert_test_fixture.h"
#include "certificates/cert_lookups.h"
#include "certificates/cert_save.h"
#include "database/app_database.h"
#include "foundation/clock.h"

class CERT_SAVE_TEST : public CERT_DB_TEST {
 protected:
  void SetUp() override {
    CERT_DB_TEST::SetUp();
    // A skip or a fatal failure in the base SetUp ends only that function, so it is asked for here
    // before any SQL runs.
    if (IsSkipped() || HasFatalFailure()) return;
    // T-NOTPL points at template 99, for which no row is inserted here. S1 and S2 let a test tell
    // the tool's own settings from those of a calibration set.
    Sql(u"insert into Tool_Templates (Id,Model_Number,Tool_Type,Rated_Torque,Rated_Torque_Units,"
        "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,Allow_Dial_Measurement_Mode,"
        "Allow_Clutch_Measurement_Mode,Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,"
        "Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode) values "
        "(1,'QX-50','ISO 6789 type II class A',50,'N·m','Y',5,4,4,'N','N','N','Y','N','N','N');"
        "insert into Tools (Id,Serial_Number,Tool_Template_Id,Department_Id) values (9,'T-NOTPL',99,1);"
        "update Tools set Setting_Value1='S1',Setting_Value2='S2' where Serial_Number='T-1001'"_qs);
  }
  void TearDown() override {
    // Cleared here as well, since a test left early by an ASSERT could leave its fake time to the
    // next one.
    CLOCK::ClearFake();
    CERT_DB_TEST::TearDown();
  }

 public:
  // A finished live run of T-1001: reading k of step s is 10 + 20 s + k / 10.
  static CERT_SAVE_DATA RunOf(int steps, int perStep) {
    CERT_SAVE_DATA d;
    d.ToolSerial = u"T-1001"_qs;
    d.Inspector = u"Ann Smith"_qs;
    d.RatedTorque = 50;
    d.Units = u"N·m"_qs;
    d.LowerPercent = d.UpperPercent = 4;
    d.ReadingsPerStep = perStep;
    // A set point takes 5 slots for up to 5 readings and 10 above that, so step 1 starts at index
    // 5 or at index 10.
    const int width = perStep <= 5 ? 5 : 10;
    for (int s = 0; s < steps; ++s) {
      d.TargetPercent[s] = 20 + 40 * s;
      // Step 1, reading 3 goes to index 8 (column Reading_9) as 30.3. Dividing by 10.0 keeps the
      // tenths, which an integer division would lose.
      for (int k = 0; k < perStep; ++k) d.Main.Readings[width * s + k] = 10 + 20 * s + k / 10.0;
    }
    d.Main.Direction = 'C';
    d.Main.CalibrationText = u"Main text"_qs;
    d.TesterModel = u"Z-Cal"_qs;
    d.TesterSerial = u"ZC-1"_qs;
    d.TransducerSerial = u"TR-9"_qs;
    d.TransducerModel = u"TRM"_qs;
    d.Temperature = 21.5;
    d.Uncertainty = 0.25;
    return d;
  }

 protected:
  // Runs SQL with the backend's own tool; the trimmed output.
  QString Sql(const QString &sql) const {
    if (!IsPostgres()) return Oracle(sql);
    int code = -1;
    // A failing psql marks the test as failed but does not stop it.
    const QString out = QString::fromUtf8(Pg->Psql(sql, &code)).trimmed();
    EXPECT_EQ(code, 0) << sql.toStdString();
    return out;
  }
  QString PgConnect() const {
    return qEnvironmentVariable("ZEP_TEST_PG_CONNECT") + u"Database="_qs + Pg->DatabaseName() + u';';
  }
  // A number column as its shortest text (sqlite3 would print 10.0 for 10).
  QString Num(const QString &column) const {
    return IsPostgres() ? column : u"printf('%.15g',"_qs + column + u')';
  }
  QString ReadingList(int first, int last) const {
    QStringList columns;
    for (int i = first; i <= last; ++i) columns << Num(u"Reading_%1"_qs.arg(i));
    return columns.join(u',');
  }
  static QString AllMinusOne(int first, int last) {
    QStringList terms;
    for (int i = first; i <= last; ++i) terms << u"Reading_%1=-1"_qs.arg(i);
    return terms.join(u" and "_qs);
  }
  // Names the 50 reading columns that MinusOneValues fills; an insert needs both lists equally
  // long.
  static QString MinusOnes() {
    QStringList columns;
    for (int i = 1; i <= 50; ++i) columns << u"Reading_%1"_qs.arg(i);
    return columns.join(u',');
  }
  static QString MinusOneValues() { return QStringList(50, u"-1"_qs).join(u','); }
  QString Hex(const QString &column) const {
    return IsPostgres() ? u"upper(encode(convert_to("_qs + column + u",'UTF8'),'hex'))"_qs
                        : u"hex("_qs + column + u')';
  }
  QString TimeText(const QString &column) const {
    return IsPostgres() ? u"to_char("_qs + column + u",'YYYY-MM-DD HH24:MI:SS')"_qs : column;
  }
  void AddCertificate(int number, const QString &serial = u"T-1001"_qs,
                      const QString &time = u"2025-01-01 10:00:00"_qs, int extra = 0) {
    Sql(u"insert into Certificate_Tests2 (Certificate_Number,Test_Time,Tool_Serial_Number,Tool_Model_Number,"
        "Tool_Type,Torque,Test_Units,Inspector,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,"
        "Test_Percentage1,Readings_Per_PC,ExtraResultNo,"_qs +
        MinusOnes() +
        u") values (%1,'%2','%3','QX-50','X',50,'N·m','Ann',4,4,0,5,%4,"_qs.arg(number)
            .arg(time, serial)
            .arg(extra) +
        MinusOneValues() + u')');
  }
  void AddTest(int calibrationId, const QString &time, double percent, double torque,
               const QString &clockwise = u"Y"_qs, const QString &setting = QString(),
               const QString &mode = u"CLICK"_qs, const QString &iso = u"Y"_qs,
               const QString &serial = u"T-1001"_qs) {
    // %7 fills both percentage columns with the whole percent; %8 is the target, percent / 2
    // because the rated torque is 50: 60 % gives 30.
    Sql(u"insert into Tests "
        u"(Test_Time,Tool_Serial_Number,Test_Units,Transducer_Serial_Number,Mode,Is_ISO_Test,"
        "Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,ISO_Test_PercentageF,Lower_Percentage_Tolerance,"
        "Upper_Percentage_Tolerance,Target,Calibration_Id,Setting_Value) values "
        "('%1','%2','N·m','TR-9','%3','%4',"
        "0,%5,'%6',0,%7,%7,4,4,%8,%9,%10)"_qs.arg(time, serial, mode, iso)
            .arg(torque)
            .arg(clockwise)
            .arg(int(percent))
            .arg(percent / 2)
            .arg(calibrationId)
            .arg(setting.isEmpty() ? u"null"_qs : u'\'' + setting + u'\''));
  }
  int32_t TestIdOf(int calibrationId) const {
    // With several tests in the set the lowest Id counts; an unknown set gives 0.
    return Sql(u"select min(Id) from Tests where Calibration_Id=%1"_qs.arg(calibrationId)).toInt();
  }
  // A trigger that makes the insert of extra row n fail.
  void RefuseExtraRow(int n) {
    // SQLite's abort undoes only the refused statement and leaves the transaction open, whereas
    // the exception fails PostgreSQL's whole transaction.
    if (IsPostgres()) {
      Sql(u"create function zep_refuse() returns trigger language plpgsql as $$ begin raise exception "
          "'refused'; end $$; create trigger zep_refuse before insert on Certificate_Tests2 for each row "
          "when "
          "(new.ExtraResultNo = %1) execute function zep_refuse()"_qs.arg(n));
    } else {
      Sql(u"create trigger zep_refuse before insert on Certificate_Tests2 when new.ExtraResultNo = %1 begin "
          "select raise(abort, 'refused'); end"_qs.arg(n));
    }
  }
  void DropRefusal() {
    // PostgreSQL names triggers per table, and the function stays behind, so RefuseExtraRow can
    // run once per database there.
    Sql(IsPostgres() ? u"drop trigger zep_refuse on Certificate_Tests2"_qs : u"drop trigger zep_refuse"_qs);
  }
};
