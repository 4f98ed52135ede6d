// Torque curves of received tests on both backends: one Tests row per curve, its Graph_Data blob
// decoded by python3's struct, curves that follow each other, and the cap on a pending curve.
#include "foundation/torque_units.h"
#include "instruments/zrig_receiver_fixture.h"

using namespace ZRIG_TEST;

namespace {

class ZRigGraphTest : public ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    AddRegister();
  }

  // The points of the curve with this zrig id, one "torque angle T reserved" line each, read by
  // python3's struct from the blob's hexadecimal text.
  QStringList Points(int zrigId) const {
    const QString hex =
        Oracle((IsPostgres() ? u"select encode(graph_data,'hex') from tests where zrig_id=%1"_qs
                             : u"select hex(graph_data) from tests where zrig_id=%1"_qs)
                   .arg(zrigId));
    const char *script =
        "import struct, sys\n"
        "b = bytes.fromhex(sys.stdin.read().strip())\n"
        "assert len(b) % 24 == 0, len(b)\n"
        "for i in range(0, len(b), 24):\n"
        "    t, a, s, r = struct.unpack('<ddii', b[i:i + 24])\n"
        "    print(repr(t), repr(a), s, r)\n";
    int code = 0;
    const QByteArray out =
        TEST_ENV::RunTool(u"python3"_qs, {u"-c"_qs, QString::fromLatin1(script)}, &code, hex.toLatin1());
    EXPECT_EQ(code, 0);
    const QString text = QString::fromLatin1(out).trimmed();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
  }
};
ZEP_BACKENDS(ZRigGraphTest);

// Python's repr of a double, as the oracle prints it.
QString Repr(double value) {
  QString text = QString::number(value, 'g', 17);
  const double shortest = value;
  for (int digits = 1; digits <= 17; ++digits) {
    const QString candidate = QString::number(value, 'g', digits);
    if (candidate.toDouble() == shortest) {
      text = candidate;
      break;
    }
  }
  if (!text.contains(u'.') && !text.contains(u'e')) text += u".0"_qs;
  return text;
}

QStringList Expected(std::initializer_list<std::tuple<double, double, int>> points) {
  QStringList lines;
  for (const auto &[torqueNm, angle, t] : points)
    lines << u"%1 %2 %3 0"_qs.arg(Repr(ConvertNmToUnit(torqueNm, u"lbf\u00B7ft")), Repr(angle)).arg(t);
  return lines;
}

// tests/fixtures/tests/curve.txt: a curve in three records (the first starting "GT0", the second
// a tracked test with lower-case point fields, a stray "junk" and a GA without its T, the third
// negative values), then an ordinary test.
TEST_P(ZRigGraphTest, CurveInThreeRecordsIsOneRowBeforeTheNextTest) {
  EXPECT_EQ(FeedRun(FixtureLines(u"curve.txt"_qs)), ZRIG_RECORD_RESULT::TAKEN);
  ExpectRows(
      Rows(u"select zrig_id,test_time,tool_serial_number,workpiece_comment,target_name,test_units,"
           u"transducer_serial_number,transducer_model_number,zrig_serial_number,mode,is_iso_test,angle,"
           u"torque,is_clockwise,speed,iso_test_percentage,lower_percentage_tolerance,"
           u"upper_percentage_tolerance,target,number_of_graph_points,calibration_id,work_test_id,"
           u"test_mode from tests order by id"_qs),
      {{"201",   "2024-03-07 09:00:00",
        "T-100", "WG",
        "TGT1",  u"lbf\u00B7ft"_qs,
        "TR100", "",
        TESTER,  "GRAPH",
        "N",     "0",
        "0",     "Y",
        "0",     "0",
        "0",     "0",
        "0",     "5",
        "",      "",
        ""},
       {"204",   "2024-03-07 09:05:00",
        "T-100", "W4",
        "TGT1",  u"N\u00B7m"_qs,
        "TR100", "M10",
        TESTER,  "CLICK",
        "N",     "0",
        "20",    "Y",
        "0",     "0",
        "4",     "4",
        "20",    "",
        "1",     "1",
        "T"}});
  EXPECT_EQ(Points(201),
            Expected({{0, 0, 0}, {5.5, 2.5, 10}, {10, 0, 20}, {12.25, 7.75, 30}, {-1.5, -0.5, -40}}));
  EXPECT_EQ(Oracle(u"select length(graph_data) from tests where zrig_id=201"_qs), u"120"_qs);
  EXPECT_EQ(LastTestId(), u"204"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

QStringList GraphRecord(int id, const QStringList &points, const QString &time = u"10/03/2024 12:00:00"_qs) {
  return QStringList{time,       QString::number(id), u"WG"_qs,    u"T-200"_qs,
                     u"TGT1"_qs, u"lbf\u00B7ft"_qs,   u"TR100"_qs, u"GRAPH"_qs} +
         points;
}

// Two curves in a row: the second "GT0" stores the first. While a curve is pending the last test
// id stays before it; the end of the run stores the last curve and moves the id past it. Records
// without a point field store no row but are taken past.
TEST_P(ZRigGraphTest, CurvesInARowAreStoredApart) {
  ZRIG_TEST_RECEIVER::RUN run(Receiver);
  ASSERT_EQ(Feed(Record(GraphRecord(1, {u"GT0=1"_qs, u"GA0=1"_qs, u"T0=1"_qs}))), ZRIG_RECORD_RESULT::TAKEN);
  ASSERT_EQ(Feed(Record(GraphRecord(2, {u"GT1=2"_qs, u"T1=2"_qs}))), ZRIG_RECORD_RESULT::TAKEN);
  EXPECT_EQ(LastTestId(), QString());
  ASSERT_EQ(Feed(Record(GraphRecord(3, {u"GT0=3"_qs, u"T0=3"_qs}, u"10/03/2024 12:01:00"_qs))),
            ZRIG_RECORD_RESULT::TAKEN);
  EXPECT_EQ(Oracle(u"select zrig_id,number_of_graph_points from tests"_qs), u"1|2"_qs);
  EXPECT_EQ(LastTestId(), u"2"_qs);
  EXPECT_TRUE(Receiver.IsGraphPending());
  EXPECT_TRUE(Receiver.SaveGraphTest());
  EXPECT_EQ(Oracle(u"select zrig_id,number_of_graph_points,test_time from tests order by id"_qs),
            u"1|2|2024-03-10 12:00:00\n3|1|2024-03-10 12:01:00"_qs);
  EXPECT_EQ(Points(1), Expected({{1, 1, 1}, {2, 0, 2}}));
  EXPECT_EQ(LastTestId(), u"3"_qs);

  ASSERT_EQ(Feed(Record(GraphRecord(4, {u"GT0"_qs, u"X=1"_qs}))), ZRIG_RECORD_RESULT::TAKEN);
  EXPECT_TRUE(Receiver.SaveGraphTest());
  EXPECT_EQ(Oracle(u"select count(*) from tests"_qs), u"2"_qs);
  EXPECT_EQ(LastTestId(), u"4"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

// A curve that grows past the cap is dropped with a log line and ends the run; nothing of it is
// stored and the last test id stays before it.
TEST_P(ZRigGraphTest, PendingCurveIsCapped) {
  Receiver.SetGraphPointLimit(3);
  const QList<QByteArray> records = {
      Record(GraphRecord(7, {u"GT0=1"_qs, u"T0=1"_qs, u"GT1=1"_qs, u"T1=2"_qs})),
      Record(GraphRecord(8, {u"GT2=1"_qs, u"T2=3"_qs, u"GT3=1"_qs, u"T3=4"_qs})),
  };
  EXPECT_EQ(FeedRun(records, 7), ZRIG_RECORD_RESULT::CURVE_TOO_LONG);
  EXPECT_EQ(CountLogLines(u"Torque curve of more than 3 points not saved; zrigid=7"_qs), 1);
  EXPECT_FALSE(Receiver.IsGraphPending());
  EXPECT_EQ(Oracle(u"select count(*) from tests"_qs), u"0"_qs);
  EXPECT_EQ(LastTestId(), QString());
  EXPECT_EQ(ZRIG_TEST_RECEIVER::MAX_GRAPH_POINTS, 1000000);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
