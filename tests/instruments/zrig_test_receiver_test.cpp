// The bench-tester test receiver on both backends: the Tests rows of a stream of records in both
// separator forms, duplicates, tools registered under "Unknown", failures that leave the tester's
// last test id where it was, and ids that would move it backwards.
#include <memory>

#include "instruments/zrig_receiver_fixture.h"

using namespace ZRIG_TEST;

namespace {

class ZRigReceiver : public ReceiverTest {};
ZEP_BACKENDS(ZRigReceiver);

const QString TEST_COLUMNS = QStringLiteral(
    "select zrig_id,test_time,tool_serial_number,workpiece_comment,target_name,test_units,"
    "transducer_serial_number,transducer_model_number,zrig_serial_number,mode,is_iso_test,angle,torque,"
    "is_clockwise,speed,iso_test_percentage,iso_test_percentagef,lower_percentage_tolerance,"
    "upper_percentage_tolerance,target,calibration_id,test_mode,work_test_id,target_angle_direction,"
    "target_angle_target,target_angle_upper,target_angle_lower,pulse_count,torque_rate,setting_value,"
    "number_of_graph_points from tests order by id");

// An ordinary CLICK test of tool T-100 with this id and time.
QStringList Click(int id, const QString &time = QStringLiteral("08/03/2024 10:00:00"),
                  const QString &tool = QStringLiteral("T-100")) {
  return {time,
          QString::number(id),
          QStringLiteral("W"),
          tool,
          QStringLiteral("TGT1"),
          QStringLiteral(u"N\u00B7m"),
          QStringLiteral("TR100"),
          QStringLiteral("CLICK"),
          QStringLiteral("N"),
          QStringLiteral("0"),
          QStringLiteral("20"),
          QStringLiteral("CW"),
          QStringLiteral("0"),
          QStringLiteral("100"),
          QStringLiteral("20"),
          QStringLiteral("4"),
          QStringLiteral("4"),
          QStringLiteral("M10"),
          QStringLiteral("T"),
          QStringLiteral("1"),
          QStringLiteral("0")};
}

// A calibration test ("C") of T-100 at 20 % of a 50 N·m target, with its repetition number.
QStringList CalibrationClick(int id, int repetition,
                             const QString &time = QStringLiteral("08/03/2024 10:00:00")) {
  QStringList r = Click(id, time);
  r[8] = u"C"_qs;
  r[13] = u"20"_qs;
  r[14] = u"50"_qs;
  r[19] = QString::number(repetition);
  return r;
}

// The stream of tests/fixtures/tests/stream.txt: every column of Part of the Tests row, the cases
// short record, no transducer, empty tool serial, lower-case pulse, DIAL and STALL torque rates,
// lbf·ft and empty units, angle limits from the target, a setting value, and id 0 last.
TEST_P(ZRigReceiver, StreamGivesTheTestsRowsOfItsRecords) {
  AddRegister();
  AddTester(QStringLiteral("Z-Rig"), 100);
  EXPECT_EQ(FeedRun(FixtureLines(QStringLiteral("stream.txt")), 101), ZRIG_RECORD_RESULT::BAD_TEST_ID);

  const QString nm = QStringLiteral(u"N\u00B7m");
  const QString lbfFt = QStringLiteral(u"lbf\u00B7ft");
  ExpectRows(Rows(TEST_COLUMNS), {
                                     {"101",   "2024-03-05 10:15:30",
                                      "T-100", "Job, one",
                                      "TGT1",  nm,
                                      "TR100", "M10",
                                      TESTER,  "CLICK",
                                      "N",     "12.5",
                                      "25.5",  "Y",
                                      "3",     "0",
                                      "100",   "4",
                                      "4",     "25",
                                      "1",     "T",
                                      "1",     "0",
                                      "0",     "0",
                                      "0",     "",
                                      "9.5",   "5 clicks",
                                      ""},
                                     {"102",      "2024-03-05 10:16:00",
                                      "T-100",    "",
                                      "TGT1",     lbfFt,
                                      "TR100",    "M10",
                                      TESTER,     "DIAL",
                                      "N",        "0",
                                      "7.375621", "N",
                                      "0",        "0",
                                      "100",      "3",
                                      "5",        "14.751242",
                                      "2",        "",
                                      "2",        "0",
                                      "0",        "0",
                                      "0",        "",
                                      "12.5",     "",
                                      ""},
                                     {"105",     "2024-03-06 08:00:00",
                                      "No Tool", "W5",
                                      "",        nm,
                                      "TR100",   "M10",
                                      TESTER,    "CLICK",
                                      "N",       "0",
                                      "30",      "Y",
                                      "0",       "0",
                                      "100",     "4",
                                      "4",       "30",
                                      "3",       "T",
                                      "1",       "0",
                                      "0",       "0",
                                      "0",       "",
                                      "0",       "",
                                      ""},
                                     {"106",   "2024-03-06 08:01:00",
                                      "T-100", "W6",
                                      "TGT1",  nm,
                                      "TR100", "M10",
                                      TESTER,  "pulse",
                                      "N",     "45",
                                      "40",    "Y",
                                      "0",     "0",
                                      "100",   "10",
                                      "10",    "40",
                                      "4",     "A",
                                      "3",     "1",
                                      "90",    "100",
                                      "80",    "7",
                                      "",      "",
                                      ""},
                                     {"107",   "2024-03-06 08:02:00",
                                      "T-100", "W7",
                                      "TGT1",  nm,
                                      "TR100", "M10",
                                      TESTER,  "STALL",
                                      "N",     "0",
                                      "33.5",  "Y",
                                      "0",     "0",
                                      "100",   "4",
                                      "4",     "33.5",
                                      "5",     "T",
                                      "1",     "0",
                                      "0",     "0",
                                      "0",     "",
                                      "2.25",  "",
                                      ""},
                                 });
  EXPECT_EQ(LastTestId(), u"107"_qs);
  EXPECT_EQ(CountLogLines(u"Ignoring incomplete test data; zrigid=103"_qs), 1);
  EXPECT_EQ(
      CountLogLines(u"Ignoring test data without a transducer serial number; zrigid=104, tool=T-100"_qs), 1);
  EXPECT_EQ(CountLogLines(u"Test data without a valid id ends the upload; zrigid=0"_qs), 1);
  EXPECT_EQ(CountLogLines(u"Saving test data; id=106, cal id=4, tool=T-100"_qs), 1);
  EXPECT_EQ(Notices.size(), 8u);  // every record whose date was read
  EXPECT_TRUE(TakeReports().empty());
}

// Run twice, the stream and the curve add no row; each stored record is logged as a duplicate,
// the curve's later records too, and the last test id does not move back.
TEST_P(ZRigReceiver, SameStreamTwiceAddsNothing) {
  AddRegister();
  const QList<QByteArray> stream = FixtureLines(QStringLiteral("stream.txt"));
  const QList<QByteArray> curve = FixtureLines(QStringLiteral("curve.txt"));
  FeedRun(stream);
  EXPECT_EQ(FeedRun(curve), ZRIG_RECORD_RESULT::TAKEN);
  const QStringList first = Rows(TEST_COLUMNS);
  ASSERT_EQ(first.size(), 7);
  EXPECT_EQ(LastTestId(), u"204"_qs);
  EXPECT_EQ(CountLogLines(u"Ignoring duplicate"_qs), 0);

  EXPECT_EQ(FeedRun(stream), ZRIG_RECORD_RESULT::BAD_TEST_ID);
  EXPECT_EQ(FeedRun(curve), ZRIG_RECORD_RESULT::TAKEN);
  EXPECT_EQ(Rows(TEST_COLUMNS), first);
  for (int id : {101, 102, 105, 106, 107, 201, 202, 203, 204}) {
    const QString tool = id == 105 ? u"No Tool"_qs : u"T-100"_qs;
    EXPECT_EQ(CountLogLines(u"Ignoring duplicate test data; zrigid=%1, tool=%2"_qs.arg(id).arg(tool)), 1)
        << id;
  }
  EXPECT_EQ(LastTestId(), u"204"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

// A tool the register does not know is added under "Unknown" (made when missing) with template 0,
// and every bench tester then takes the tool list again, once the run has committed.
TEST_P(ZRigReceiver, UnknownToolIsRegisteredUnderUnknown) {
  AddRegister();
  AddTester(QStringLiteral("Z-Rig"), 0);
  TOOL_FIXTURE::Run(Db(),
                    Sql(u"insert into test_devices (serial_number,model,received_tools) values"
                        u"('777','Z-RigXL','2024-01-01 00:00:00'),('888','Other','2024-01-01 00:00:00')"_qs));
  for (bool oneTransaction : {false, true}) {
    const int id = oneTransaction ? 2 : 1;
    const QString serial = u"NEW-%1"_qs.arg(id);
    EXPECT_EQ(FeedRun({Record(Click(id, u"08/03/2024 10:00:0%1"_qs.arg(id), serial))}, 0, oneTransaction),
              ZRIG_RECORD_RESULT::TAKEN);
    EXPECT_EQ(ClearCalls, id);
  }
  EXPECT_EQ(
      Oracle(u"select t.serial_number,t.tool_template_id,d.department from tools t join departments d on "
             u"d.id=t.department_id where t.serial_number like 'NEW%' order by t.id"_qs),
      u"NEW-1|0|Unknown\nNEW-2|0|Unknown"_qs);
  EXPECT_EQ(Oracle(u"select count(*) from departments where department='Unknown'"_qs), u"1"_qs);
  EXPECT_EQ(Oracle(u"select tool_serial_number from tests order by id"_qs), u"NEW-1\nNEW-2"_qs);
  EXPECT_EQ(Oracle(u"select model from test_devices where received_tools is null order by model"_qs),
            u"Z-Rig\nZ-RigXL"_qs);
  // A known tool adds nothing and resets nothing.
  EXPECT_EQ(FeedRun({Record(Click(3))}), ZRIG_RECORD_RESULT::TAKEN);
  EXPECT_EQ(ClearCalls, 2);
  EXPECT_TRUE(TakeReports().empty());
}

// Inserts into Tests of this zrig_id fail, as a damaged or locked database would make them.
void AddFailingTrigger(bool postgres, int zrigId) {
  VEXA_DATABASE &db = GetAppDatabase();
  if (postgres) {
    ASSERT_TRUE(db.Execute(
        u"create or replace function zrig_refuse() returns trigger as $$ begin if new.zrig_id=%1 then "
        u"raise exception 'refused'; end if; return new; end $$ language plpgsql"_qs.arg(zrigId),
        u"FIXTURE"_qs));
    ASSERT_TRUE(
        db.Execute(u"create trigger zrig_refuse before insert on tests for each row execute function "
                   u"zrig_refuse()"_qs,
                   u"FIXTURE"_qs));
  } else {
    ASSERT_TRUE(
        db.Execute(u"create trigger zrig_refuse before insert on tests when new.zrig_id=%1 begin "
                   u"select raise(abort,'refused'); end"_qs.arg(zrigId),
                   u"FIXTURE"_qs));
  }
}

void DropFailingTrigger(bool postgres) {
  VEXA_DATABASE &db = GetAppDatabase();
  ASSERT_TRUE(db.Execute(postgres ? u"drop trigger zrig_refuse on tests"_qs : u"drop trigger zrig_refuse"_qs,
                         u"FIXTURE"_qs));
}

// A test, a calibration group or a curve that cannot be stored ends the run with SAVE_FAILED and
// leaves nothing of itself and the last test id where it was; the next run stores it. Each kind
// runs once in a transaction of its own and once inside the run's transaction.
TEST_P(ZRigReceiver, FailedSaveLeavesTheLastTestIdAndIsRetried) {
  AddRegister();
  struct CASE {
    const char *Name;
    std::vector<QStringList> Records;
    int Failing;  // the zrig_id whose insert fails
    int Stored;   // rows stored before the failure
    int LastId;   // last test id after the failed run
  };
  std::vector<CASE> cases;
  {
    CASE ordinary{"ordinary", {Click(301), Click(302), Click(303)}, 302, 1, 301};
    CASE group{"group", {Click(311)}, 313, 1, 311};
    for (int id = 312; id <= 314; ++id) group.Records.push_back(CalibrationClick(id, id - 311));
    group.Records.push_back(Click(315));  // ends the group
    CASE curve{"curve", {Click(321)}, 322, 1, 321};
    QStringList graph = Click(322);
    graph = graph.mid(0, 8);
    graph[7] = u"GRAPH"_qs;
    curve.Records.push_back(graph + QStringList{u"GT0=1"_qs, u"T0=1"_qs});
    curve.Records.push_back(Click(323));
    cases = {ordinary, group, curve};
  }
  for (const CASE &c : cases) {
    for (bool oneTransaction : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (oneTransaction ? " in one transaction" : ""));
      TOOL_FIXTURE::Run(Db(), Sql(u"delete from tests"_qs));
      TOOL_FIXTURE::Run(Db(), Sql(u"delete from test_devices"_qs));
      AddFailingTrigger(IsPostgres(), c.Failing);
      QList<QByteArray> records;
      for (const QStringList &r : c.Records) records.append(Record(r));
      EXPECT_EQ(FeedRun(records, 0, oneTransaction), ZRIG_RECORD_RESULT::SAVE_FAILED);
      EXPECT_EQ(Oracle(u"select zrig_id from tests order by id"_qs).split(u'\n').size(), c.Stored);
      EXPECT_EQ(LastTestId(), QString::number(c.LastId));
      EXPECT_FALSE(TakeReports().empty());  // the database reported the refusal
      DropFailingTrigger(IsPostgres());

      const int32_t next = LastTestId().toInt() + 1;
      records.clear();
      for (const QStringList &r : c.Records)
        if (r[1].toInt() >= next) records.append(Record(r));
      EXPECT_EQ(FeedRun(records, next, oneTransaction), ZRIG_RECORD_RESULT::TAKEN);
      EXPECT_EQ(Oracle(u"select count(*) from tests"_qs), QString::number(c.Records.size()));
      EXPECT_EQ(Oracle(u"select count(distinct zrig_id) from tests"_qs), QString::number(c.Records.size()));
      EXPECT_EQ(LastTestId(), c.Records.back()[1]);
      EXPECT_TRUE(TakeReports().empty());
    }
  }
}

// A record older than the test asked for, or without an id, ends the run with a log line; the last
// test id never moves backwards, on either model of tester.
TEST_P(ZRigReceiver, IdsBelowTheAskedOneNeverLowerTheLastTestId) {
  AddRegister();
  for (bool xl : {false, true}) {
    const QString model = xl ? u"Z-RigXL"_qs : u"Z-Rig"_qs;
    Receiver.SetXl(xl);
    AddTester(model, 310);
    EXPECT_EQ(FeedRun({Record(Click(305)), Record(Click(311))}, 311), ZRIG_RECORD_RESULT::BAD_TEST_ID);
    EXPECT_EQ(
        CountLogLines(u"Test data before the test asked for ends the upload; zrigid=305, asked for 311"_qs),
        xl ? 2 : 1);
    EXPECT_EQ(FeedRun({Record(Click(-4))}), ZRIG_RECORD_RESULT::BAD_TEST_ID);
    EXPECT_TRUE(Receiver.StoreLastTestId(309));
    EXPECT_EQ(LastTestId(model), u"310"_qs);
    EXPECT_TRUE(Receiver.StoreLastTestId(312));
    EXPECT_EQ(LastTestId(model), u"312"_qs);
  }
  EXPECT_EQ(Oracle(u"select count(*) from tests"_qs), u"0"_qs);
  // A tester without a row gets one with the id.
  Receiver.SetTesterSerial(u"NEW"_qs);
  EXPECT_TRUE(Receiver.StoreLastTestId(7));
  EXPECT_EQ(Oracle(u"select model,last_test_id from test_devices where serial_number='NEW'"_qs),
            u"Z-RigXL|7"_qs);
  // Without a tester serial nothing is stored.
  Receiver.SetTesterSerial(QString());
  EXPECT_FALSE(Receiver.StoreLastTestId(8));
  EXPECT_EQ(FeedRun({Record(Click(400))}), ZRIG_RECORD_RESULT::SAVE_FAILED);
  EXPECT_EQ(Oracle(u"select count(*) from tests"_qs), u"0"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

// A record no back end can store as a Tests row (an unreadable date, no mode, a work test id
// outside 16 bits) is logged with its id and text, noted for the user and passed over: it closes
// an open calibration group, the tests after it are stored and the last test id moves past it,
// so the next upload does not meet it again.
TEST_P(ZRigReceiver, RecordsNoColumnCanHoldArePassedOver) {
  AddRegister();
  AddTester(QStringLiteral("Z-Rig"), 100);
  const auto click = [](int id, int field, const QString &value) {
    QStringList r = Click(id, u"08/03/2024 10:00:%1"_qs.arg(id - 100, 2, 10, QChar(u'0')));
    if (field >= 0) r[field] = value;
    return r;
  };
  const std::vector<QStringList> records = {
      CalibrationClick(101, 1, u"08/03/2024 10:00:01"_qs),  // opens a group of one
      click(102, 0, u"99/99/2024 10:00:00"_qs),
      click(103, 7, QString()),
      click(104, 19, u"40000"_qs),
      click(105, 19, u"-32769"_qs),
      click(106, 19, u"32767"_qs),
      click(107, -1, QString())};
  QList<QByteArray> bytes;
  for (const QStringList &r : records) bytes.append(Record(r));
  EXPECT_EQ(FeedRun(bytes, 101), ZRIG_RECORD_RESULT::TAKEN);
  EXPECT_EQ(Refused, (QStringList{u"102: the date \"99/99/2024 10:00:00\" cannot be read"_qs,
                                  u"103: it has no mode"_qs,
                                  u"104: its work test id 40000 is outside -32768 to 32767"_qs,
                                  u"105: its work test id -32769 is outside -32768 to 32767"_qs}));
  EXPECT_EQ(Oracle(u"select zrig_id,is_iso_test,work_test_id from tests order by zrig_id"_qs),
            u"101|Y|1\n106|N|32767\n107|N|1"_qs);
  EXPECT_EQ(LastTestId(), u"107"_qs);
  for (int id = 102; id <= 105; ++id)
    EXPECT_EQ(CountLogLines(u"Test data not saved; zrigid=%1, tool=T-100: "_qs.arg(id)), 1) << id;
  EXPECT_EQ(CountLogLines(u"Test data not saved: 99/99/2024 10:00:00\u00FF102\u00FFW\u00FFT-100"_qs), 1);
  EXPECT_TRUE(TakeReports().empty());
}

// An import passes over a test, calibration group or curve that the database does not take: its
// records are noted as refused, the run goes on with the next record and the last test id moves
// past them, so that the failure is met once, not at every import.
TEST_P(ZRigReceiver, FailuresArePassedOverWhenAsked) {
  AddRegister();
  Receiver.SetPassOverFailures(true);
  struct CASE {
    const char *Name;
    std::vector<QStringList> Records;
    int Failing;
    QStringList Refused;
  };
  std::vector<CASE> cases;
  {
    CASE ordinary{"ordinary", {Click(301), Click(302), Click(303)}, 302, {u"302"_qs}};
    CASE group{"group", {Click(311)}, 313, {u"312"_qs, u"313"_qs, u"314"_qs}};
    for (int id = 312; id <= 314; ++id) group.Records.push_back(CalibrationClick(id, id - 311));
    group.Records.push_back(Click(315));
    CASE curve{"curve", {Click(321)}, 322, {u"322"_qs, u"323"_qs}};
    for (int id : {322, 323}) {
      QStringList graph = Click(id).mid(0, 8);
      graph[7] = u"GRAPH"_qs;
      curve.Records.push_back(graph + QStringList{id == 322 ? u"GT0=1"_qs : u"GT1=2"_qs, u"T0=1"_qs});
    }
    curve.Records.push_back(Click(324));
    cases = {ordinary, group, curve};
  }
  for (const CASE &c : cases) {
    SCOPED_TRACE(c.Name);
    TOOL_FIXTURE::Run(Db(), Sql(u"delete from tests"_qs));
    TOOL_FIXTURE::Run(Db(), Sql(u"delete from test_devices"_qs));
    Refused.clear();
    AddFailingTrigger(IsPostgres(), c.Failing);
    QList<QByteArray> records;
    for (const QStringList &r : c.Records) records.append(Record(r));
    EXPECT_EQ(FeedRun(records, 0, true), ZRIG_RECORD_RESULT::TAKEN);
    QStringList refusedIds;
    for (const QString &r : Refused) refusedIds << r.section(u':', 0, 0);
    EXPECT_EQ(refusedIds, c.Refused);
    EXPECT_EQ(Oracle(u"select count(*) from tests"_qs), QString::number(c.Records.size() - c.Refused.size()));
    EXPECT_EQ(LastTestId(), c.Records.back()[1]);
    EXPECT_FALSE(TakeReports().empty());  // the database reported the failure itself
    DropFailingTrigger(IsPostgres());
  }
}

// The record is read from the caller's bytes only: a buffer of exactly the record's length (no
// terminating byte) is neither read past nor written; an unreadable date without an id to go on
// from (none, or one before the test asked for) stops the run.
TEST_P(ZRigReceiver, RecordIsReadWithinTheCallersLength) {
  AddRegister();
  const QByteArray record = Record(Click(501), ',');
  auto buffer = std::make_unique<char[]>(size_t(record.size()));
  std::memcpy(buffer.get(), record.constData(), size_t(record.size()));
  EXPECT_EQ(Receiver.OnTestRecordReceived(buffer.get(), int32_t(record.size())), ZRIG_RECORD_RESULT::TAKEN);
  EXPECT_EQ(QByteArray(buffer.get(), record.size()), record);
  EXPECT_EQ(Oracle(u"select zrig_id,workpiece_comment from tests"_qs), u"501|W"_qs);

  QStringList bad = Click(0);
  bad[0] = u"not a date"_qs;
  EXPECT_EQ(Feed(Record(bad)), ZRIG_RECORD_RESULT::BAD_DATE);
  EXPECT_EQ(Feed(QByteArray(" \r\n")), ZRIG_RECORD_RESULT::BAD_DATE);  // one empty field: no date
  EXPECT_EQ(Receiver.OnTestRecordReceived("", 0), ZRIG_RECORD_RESULT::TAKEN);
  EXPECT_EQ(LastTestId(), u"501"_qs);
  // One with an id before the test asked for stops it too, and the log says which of the two.
  EXPECT_EQ(CountLogLines(u"Test data without a valid id ends the upload; zrigid=0"_qs), 2);
  bad[1] = u"400"_qs;
  EXPECT_EQ(FeedRun({Record(bad)}, 502), ZRIG_RECORD_RESULT::BAD_DATE);
  EXPECT_EQ(CountLogLines(u"Test data before the test asked for ends the upload; zrigid=400, asked for 502: "
                          u"the date \"not a date\" cannot be read"_qs),
            1);
  EXPECT_EQ(CountLogLines(u"Test data without a valid id"_qs), 2);
  EXPECT_EQ(LastTestId(), u"501"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
