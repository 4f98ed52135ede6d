// The bench-tester link end to end: the link thread with its server on a free loopback port, the
// simulated tester of tests/peers/zrig_tester.py as its client, and what lands in the database
// read back with the sqlite3 CLI.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include "foundation/clock.h"
#include "foundation/edition.h"
#include "foundation/log.h"
#include "instruments/serialtool_records.h"
#include "instruments/serialtool_services.h"
#include "instruments/zrig_list_interface.h"
#include "test_paths.h"
#include "zrig_receiver_fixture.h"

namespace {

using ZRIG_TEST::TESTER;

class COLLECTING_NOTIFIER : public SERIALTOOL_NOTIFIER {
 public:
  void Notify(const SERIALTOOL_NOTIFICATION &n) override {
    std::lock_guard<std::mutex> lock(Mutex);
    Messages.push_back(n.Message);
    if (n.Message == WM_TESTS_NOT_SAVED) NotSaved.append(n.Path);
  }
  std::mutex Mutex;
  std::vector<unsigned> Messages;
  QStringList NotSaved;
};

class ZRigLink : public ZRIG_TEST::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    EDITION::SetProduct(EDITION::PRODUCT::VEXA);
    Folder = TEST_ENV::MakeTempDir(u"zriglink"_qs);
    ASSERT_TRUE(MainLog.Open(Folder + u"/main.log"_qs, LOG_OPEN_LINE));
    ZRIG_LINK_SETTINGS s;
    s.Port = 0;
    Link.SetLinkSettings(s);
    Link.SetPresenceProbe(std::make_unique<FIXED_PRESENCE_PROBE>(true));
    Link.SetNotifier(&Notifier);
    Link.SetMainLog(&MainLog);
    Link.SetAutomaticSyncSource([] { return true; });
    ASSERT_TRUE(Link.Start());
    ASSERT_TRUE(WaitFor([this] { return Link.GetListeningPort() != 0; }));
  }
  void TearDown() override {
    for (auto &p : Peers) {
      p->kill();
      p->waitForFinished(5000);
    }
    Link.Stop(5000, false);
    MainLog.Close(false);
    EDITION::Reset();
    ReceiverTest::TearDown();
  }

  template <typename F>
  static bool WaitFor(F condition, int limitSeconds = 60) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
      if (t.elapsed() > limitSeconds * 1000) return false;
      QThread::msleep(20);
    }
    return true;
  }

  // A known tester: every list received, tests taken up to lastTestId.
  void AddKnownTester(int32_t lastTestId) {
    TOOL_FIXTURE::Run(Db(), Sql(QStringLiteral("insert into test_devices (serial_number,model,last_test_id,"
                                               "received_templates,received_targets,received_tools,"
                                               "received_transducers) values('%1','Z-Rig',%2,"
                                               "'2024-01-01 00:00:00','2024-01-01 00:00:00',"
                                               "'2024-01-01 00:00:00','2024-01-01 00:00:00')")
                                    .arg(TESTER)
                                    .arg(lastTestId)));
  }

  // Starts a simulated tester with this configuration (port, serial and transcript filled in).
  void StartTester(QJsonObject config) {
    config[u"port"_qs] = int(Link.GetListeningPort());
    if (!config.contains(u"serial"_qs)) config[u"serial"_qs] = TESTER;
    config[u"transcript"_qs] = Folder + u"/transcript.jsonl"_qs;
    const QString file = Folder + QStringLiteral("/tester%1.json").arg(Peers.size());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(config).toJson());
    f.close();
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(u"python3"_qs, {QStringLiteral(ZEP_PEERS_DIR "/zrig_tester.py"), file});
    ASSERT_TRUE(p->waitForStarted(5000));
    Peers.push_back(std::move(p));
  }

  // The transcript's entries.
  QList<QJsonObject> Transcript() const {
    QFile f(Folder + u"/transcript.jsonl"_qs);
    QList<QJsonObject> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray &line : f.readAll().split('\n'))
      if (!line.isEmpty()) out.append(QJsonDocument::fromJson(line).object());
    return out;
  }
  // The letters the tester received, in order.
  QString Received() const {
    QString s;
    for (const QJsonObject &o : Transcript())
      if (o[u"dir"_qs].toString() == u"in") s += o[u"letter"_qs].toString();
    return s;
  }
  // The test ids the tester was asked for with F, one list per connection.
  QList<QList<int>> AskedIds() const {
    QList<QList<int>> out;
    for (const QJsonObject &o : Transcript()) {
      if (o[u"note"_qs].toString() == u"connected") out.append(QList<int>());
      if (o[u"dir"_qs].toString() != u"in" || o[u"letter"_qs].toString() != u"F" || out.isEmpty()) continue;
      const QByteArray id = QByteArray::fromHex(o[u"payload"_qs].toString().toLatin1());
      out.last().append(id.size() == 4 ? qFromLittleEndian<int32_t>(id.constData()) : -1);
    }
    return out;
  }
  // The tester answered an F with no record (the upload ended) this many times.
  int UploadEnds() const {
    int n = 0;
    for (const QJsonObject &o : Transcript())
      n += o[u"dir"_qs].toString() == u"out" && o[u"letter"_qs].toString() == u"F" &&
           o[u"payload"_qs].toString().isEmpty();
    return n;
  }
  QString MainLogText() {
    QFile f(Folder + u"/main.log"_qs);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QByteArray b = f.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), b.size() / 2);
  }
  static QJsonArray Records(const QList<QByteArray> &records) {
    QJsonArray a;
    for (const QByteArray &r : records) a.append(QString::fromLatin1(r.toHex()));
    return a;
  }
  // sqlite3 waits for the link's writes rather than failing on a busy database.
  QString Query(const QString &sql) const {
    int code = 0;
    const QByteArray out =
        TEST_ENV::RunTool(u"sqlite3"_qs, {u"-cmd"_qs, u".timeout 10000"_qs, File, sql}, &code);
    EXPECT_EQ(code, 0) << qPrintable(sql);
    return QString::fromUtf8(out).trimmed();
  }
  QString LastId() const {
    return Query(u"select last_test_id from test_devices where serial_number='12345' and model='Z-Rig'"_qs);
  }
  QString TestIds() const {
    return Query(u"select zrig_id from tests order by zrig_id"_qs).replace(u'\n', u',');
  }

  // Records 101, 102 and 105 of the stream fixture (full records on the register's tool).
  static QList<QByteArray> ThreeRecords() {
    const QList<QByteArray> lines = FixtureLines(u"stream.txt"_qs);
    return {lines[0], lines[1], lines[4]};
  }

  QString Folder;
  LOG MainLog;
  COLLECTING_NOTIFIER Notifier;
  ZRIG_INTERFACE Link;
  std::vector<std::unique_ptr<QProcess>> Peers;
};

}  // namespace

TEST_P(ZRigLink, AutomaticSyncTakesTheTestsAndASecondSyncNothingNew) {
  AddRegister();
  AddKnownTester(100);
  // A split reply, junk before one, a bad CRC (data error, resent) and a duplicated record.
  QJsonArray faults;
  const char *kinds[] = {"split", "junk", "crc", "dup"};
  for (int i = 0; i < 4; ++i)
    faults.append(QJsonObject{{u"reply"_qs, i + 2}, {u"kind"_qs, QString::fromLatin1(kinds[i])}});
  StartTester({{u"records"_qs, Records(ThreeRecords())}, {u"faults"_qs, faults}});
  ASSERT_TRUE(WaitFor([this] { return UploadEnds() == 1; })) << Received().toStdString();
  EXPECT_TRUE(Received().startsWith(u"HXZUU"_qs)) << Received().toStdString() << MainLogText().toStdString();
  ASSERT_TRUE(WaitFor([this] { return LastId() == u"105"; }));
  EXPECT_EQ(TestIds(), u"101,102,105"_qs);

  Link.ClearQueue();
  Link.QueueSynchronize();
  ASSERT_TRUE(WaitFor([this] { return UploadEnds() == 2; })) << Received().toStdString();
  EXPECT_EQ(TestIds(), u"101,102,105"_qs);
  EXPECT_EQ(LastId(), u"105"_qs);
  {
    std::lock_guard<std::mutex> lock(Notifier.Mutex);
    EXPECT_NE(std::count(Notifier.Messages.begin(), Notifier.Messages.end(), WM_DEVICE_COMMAND_SENT), 0);
    EXPECT_NE(std::count(Notifier.Messages.begin(), Notifier.Messages.end(), WM_DEVICE_STATE_CHANGED), 0);
  }
  EXPECT_EQ(Link.GetState(), 3);
}

TEST_P(ZRigLink, AFirstSeenTestersListsMergeAndTheProgramsListsGoBack) {
  AddRegister();
  const QByteArray templates =
      "CW-5,Click wrench 1-5 N\xb7m,Click Wrench,5,N\xb7m,Y,5,4,4,NYNNNNY,20,60,100\r\n";
  StartTester(
      {{u"lists"_qs, QJsonObject{{u"T"_qs, QString::fromLatin1(templates.toHex())}}}, {u"chunk"_qs, 30}});
  ASSERT_TRUE(WaitFor([this] { return UploadEnds() == 1 && Received().contains(u'C'); }))
      << Received().toStdString();
  const QString received = Received();
  EXPECT_TRUE(received.startsWith(u"HXZDRTtt"_qs)) << received.toStdString();
  for (QChar c : {u'A', u'B', u'C', u'L'}) EXPECT_TRUE(received.contains(c)) << received.toStdString();
  EXPECT_EQ(Query(u"select count(*) from tool_templates where model_number='CW-5'"_qs), u"1");
  // The program's own template went back to the tester.
  bool sentBack = false;
  for (const QJsonObject &o : Transcript())
    if (o[u"note"_qs].toString() == u"list" && o[u"letter"_qs].toString() == u"A")
      sentBack = QByteArray::fromHex(o[u"text"_qs].toString().toLatin1()).contains("M-5");
  EXPECT_TRUE(sentBack);
  ASSERT_TRUE(WaitFor([this] {
    return Query(
               u"select count(*) from test_devices where serial_number='12345' and model='Z-Rig' and "
               "received_templates is not null and received_targets is not null and received_tools is not "
               "null and received_transducers is not null"_qs) == u"1";
  }));
}

TEST_P(ZRigLink, ADisconnectMidUploadLosesAndDuplicatesNothing) {
  AddRegister();
  AddKnownTester(100);
  StartTester({{u"records"_qs, Records(ThreeRecords())}, {u"close_after_records"_qs, 2}});
  ASSERT_TRUE(WaitFor([this] {
    const QList<QJsonObject> t = Transcript();
    return !t.isEmpty() && t.last()[u"note"_qs].toString() == u"closing after records";
  }));
  ASSERT_TRUE(WaitFor([this] { return Link.GetState() == 2; }));
  ASSERT_TRUE(Link.IsRunning()) << Link.GetListeningPort();
  StartTester({{u"records"_qs, Records(ThreeRecords())}});
  ASSERT_TRUE(WaitFor([this] { return UploadEnds() == 1; })) << Received().toStdString();
  ASSERT_TRUE(WaitFor([this] { return LastId() == u"105"; }));
  EXPECT_EQ(TestIds(), u"101,102,105"_qs);
}

TEST_P(ZRigLink, ANeverEndingListIsAbandonedAndTheSyncGoesOn) {
  AddRegister();
  AddKnownTester(100);
  Link.SetListCap(4000);
  StartTester({{u"mask"_qs, 1},
               {u"endless"_qs, u"T"_qs},
               {u"chunk"_qs, 1000},
               {u"records"_qs, Records(ThreeRecords())}});
  ASSERT_TRUE(WaitFor([this] { return UploadEnds() == 1; }, 120)) << Received().toStdString();
  EXPECT_EQ(Received().count(u'T'), 6);
  EXPECT_TRUE(MainLogText().contains(u"abandoned"_qs));
  EXPECT_EQ(TestIds(), u"101,102,105"_qs);
}

namespace {

// A test record in the comma form on tool T-100: an ordinary CLICK test, or a calibration test
// ("C") at a set point of a 50 N·m target with its repetition number.
QByteArray TestRecord(int id, bool calibration = false, int setPoint = 100, int repetition = 1) {
  return QStringLiteral(
             "08/03/2024 %1:%2:00,%3,W,T-100,TGT1,N.m,TR100,CLICK,%4,0,%5,CW,0,%6,%7,4,4,M10,T,%8,0")
      .arg(10 + id / 60)
      .arg(id % 60, 2, 10, QChar(u'0'))
      .arg(id)
      .arg(calibration ? u"C" : u"N")
      .arg(calibration ? setPoint / 2.0 : 20)
      .arg(setPoint)
      .arg(calibration ? 50 : 20)
      .arg(repetition)
      .toLatin1();
}

// One record of a curve: its points' torque, angle and T fields.
QByteArray CurveRecord(int id, const QStringList &points) {
  return QStringLiteral("08/03/2024 11:%1:00,%2,WG,T-100,TGT1,N.m,TR100,GRAPH,%3")
      .arg(id % 60, 2, 10, QChar(u'0'))
      .arg(id)
      .arg(points.join(u','))
      .toLatin1();
}

}  // namespace

// A first synchronisation of a tester seen for the first time: its lists merge, ordinary tests, a
// calibration of three set points by five, a curve of one record and one of three, and a record
// whose date cannot be read (logged, reported, passed over). Each test is stored once and each
// curve whole, asking for every record once; a second synchronisation asks only for the new ones.
TEST_P(ZRigLink, FirstAndSecondSynchronisationEndToEnd) {
  AddRegister();
  QList<QByteArray> records = {TestRecord(1), TestRecord(2)};
  for (int setPoint : {20, 60, 100})
    for (int repetition = 1; repetition <= 5; ++repetition)
      records.append(TestRecord(int(records.size()) + 1, true, setPoint, repetition));
  records.append(CurveRecord(18, {u"GT0=1.5"_qs, u"GA0=0"_qs, u"T0=0"_qs, u"GT1=2.5"_qs, u"T1=10"_qs}));
  records.append(CurveRecord(19, {u"GT0=1"_qs, u"GA0=1"_qs, u"T0=0"_qs, u"GT1=2"_qs, u"T1=10"_qs}));
  records.append(CurveRecord(20, {u"GT2=3"_qs, u"T2=20"_qs, u"GT3=4"_qs, u"T3=30"_qs}));
  records.append(CurveRecord(21, {u"GT4=5"_qs, u"T4=40"_qs, u"GT5=6"_qs, u"GA5=9"_qs, u"T5=50"_qs}));
  records.append(TestRecord(22));
  QByteArray undated = TestRecord(23);
  undated.replace(0, 10, "99/99/2024");
  records.append(undated);
  records.append(TestRecord(24));
  const QByteArray templates = "CW-5,Click wrench,Click Wrench,5,N.m,Y,5,4,4,NYNNNNY,20,60,100\r\n";
  const QJsonObject lists{{u"T"_qs, QString::fromLatin1(templates.toHex())},
                          {u"L"_qs, QString::fromLatin1(QByteArray("T-300,CW-5\r\n").toHex())}};
  StartTester({{u"records"_qs, Records(records)}, {u"lists"_qs, lists}});
  ASSERT_TRUE(WaitFor([this] { return UploadEnds() == 1; })) << Received().toStdString();

  QList<int> firstAsked;
  for (int id = 1; id <= 25; ++id) firstAsked.append(id);
  EXPECT_EQ(AskedIds(), QList<QList<int>>{firstAsked});
  ASSERT_TRUE(WaitFor([this] { return LastId() == u"24"; })) << LastId().toStdString();
  EXPECT_EQ(Query(u"select count(*), count(distinct zrig_id) from tests"_qs), u"21|21"_qs);
  EXPECT_EQ(Query(u"select count(*), count(distinct calibration_id), min(zrig_id), max(zrig_id) from tests "
                  "where is_iso_test='Y'"_qs),
            u"15|1|3|17"_qs);
  EXPECT_EQ(Query(u"select zrig_id, number_of_graph_points, length(graph_data) from tests where mode='GRAPH' "
                  "order by zrig_id"_qs),
            u"18|2|48\n19|6|144"_qs);
  // The points of the long curve, in order, by python3's struct.
  const QByteArray blob =
      QByteArray::fromHex(Query(u"select hex(graph_data) from tests where zrig_id=19"_qs).toLatin1());
  int code = 0;
  const QByteArray decoded = TEST_ENV::RunTool(
      u"python3"_qs,
      {u"-c"_qs,
       u"import sys,struct;d=bytes.fromhex(sys.argv[1]);print(' '.join('%g/%g/%d'%struct.unpack_from("
       "'<ddi',d,i) for i in range(0,len(d),24)))"_qs,
       QString::fromLatin1(blob.toHex())},
      &code);
  EXPECT_EQ(decoded.trimmed(), QByteArray("1/1/0 2/0/10 3/0/20 4/0/30 5/0/40 6/9/50"));
  // The tester's lists merged, and the record without a date was told, once.
  EXPECT_EQ(Query(u"select t.serial_number, tt.model_number from tools t join tool_templates tt on "
                  "tt.id=t.tool_template_id where t.serial_number='T-300'"_qs),
            u"T-300|CW-5"_qs);
  EXPECT_EQ(CountLogLines(u"Test data not saved; zrigid=23, tool=T-100: the date"_qs), 1);
  {
    std::lock_guard<std::mutex> lock(Notifier.Mutex);
    ASSERT_EQ(Notifier.NotSaved.size(), 1);
    EXPECT_TRUE(Notifier.NotSaved[0].contains(u"Test 23: the date \"99/99/2024 10:23:00\" cannot be read"_qs))
        << Notifier.NotSaved[0].toStdString();
  }

  // The tester comes back with two new tests: only they are asked for, and no list is fetched.
  const qsizetype firstLetters = Received().size();
  for (auto &p : Peers) p->kill();
  ASSERT_TRUE(WaitFor([this] { return Link.GetState() == 2; }));
  records << TestRecord(25) << TestRecord(26);
  StartTester({{u"records"_qs, Records(records)}, {u"lists"_qs, lists}});
  ASSERT_TRUE(WaitFor([this] { return UploadEnds() == 2; })) << Received().toStdString();
  ASSERT_EQ(AskedIds().size(), 2);
  EXPECT_EQ(AskedIds()[1], (QList<int>{25, 26, 27}));
  EXPECT_FALSE(Received().mid(firstLetters).contains(QRegularExpression(u"[TtRrLlDd]"_qs)))
      << Received().mid(firstLetters).toStdString();
  EXPECT_EQ(Query(u"select count(*), count(distinct zrig_id), max(zrig_id) from tests"_qs), u"23|23|26"_qs);
  EXPECT_EQ(LastId(), u"26"_qs);
  EXPECT_EQ(CountLogLines(u"Test data not saved"_qs), 2);  // the two lines of record 23, once
  EXPECT_TRUE(TakeReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ZRigLink, ::testing::Values("sqlite"));

// On the fake clock: a tester that never answers is polled six times, then disconnected.
TEST_P(ZRigLink, SixTimeOutsInARowDisconnectTheTester) {
  Link.Stop(5000, false);
  CLOCK::SetFakeNow(TIME64(1800000000));
  ASSERT_TRUE(Link.Start());
  ASSERT_TRUE(WaitFor([this] { return Link.GetListeningPort() != 0; }));
  QJsonArray faults;
  for (int i = 1; i <= 10; ++i) faults.append(QJsonObject{{u"reply"_qs, i}, {u"kind"_qs, u"drop"_qs}});
  StartTester({{u"faults"_qs, faults}});
  for (int sent = 1; sent <= 6; ++sent) {
    ASSERT_TRUE(WaitFor([&] { return Received().size() == sent; })) << Received().toStdString();
    CLOCK::AdvanceFake(61);
  }
  ASSERT_TRUE(WaitFor([this] {
    const QList<QJsonObject> t = Transcript();
    return !t.isEmpty() && t.last()[u"note"_qs].toString() == u"closed by server";
  }));
  EXPECT_EQ(Received(), u"HHHHHHH"_qs);
  CLOCK::ClearFake();
}

// A tester that writes its dates year first (ISO 8601, the time after a blank or a "T", "-" or
// "/" between the parts): the records of the stream fixture are stored as their day-first
// originals are, every one, and nothing is reported as passed over.
TEST_P(ZRigLink, AnUploadWithYearFirstDatesStoresEveryTest) {
  AddRegister();
  AddKnownTester(100);
  const QList<QByteArray> lines = FixtureLines(u"stream.txt"_qs);
  QList<QByteArray> records;
  const char *forms[] = {"%3-%2-%1 ", "%3-%2-%1T", "%3/%2/%1 ", "%3/%2/%1T"};
  for (qsizetype i = 0; i < 7; ++i) {
    // "05/03/2024 10:15:30" becomes "2024-03-05 10:15:30", "2024-03-05T10:15:30" and so on.
    QByteArray record = lines[i];
    const QList<QByteArray> date = record.left(10).split('/');
    ASSERT_EQ(date.size(), 3) << record.toStdString();
    const QString iso =
        QString::fromLatin1(forms[i % 4])
            .arg(QString::fromLatin1(date[0]), QString::fromLatin1(date[1]), QString::fromLatin1(date[2]));
    record.replace(0, 11, iso.toLatin1());
    records.append(record);
  }
  ASSERT_TRUE(records[1].startsWith("2024-03-05T10:16:00,102,")) << records[1].toStdString();
  StartTester({{u"records"_qs, Records(records)}});
  ASSERT_TRUE(WaitFor([this] { return UploadEnds() == 1; })) << Received().toStdString();
  ASSERT_TRUE(WaitFor([this] { return LastId() == u"107"; })) << LastId().toStdString();
  // Records 103 (too short) and 104 (no transducer) are no tests, as in the day-first stream.
  EXPECT_EQ(Query(u"select zrig_id || ' ' || test_time from tests order by zrig_id"_qs),
            u"101 2024-03-05 10:15:30\n102 2024-03-05 10:16:00\n105 2024-03-06 08:00:00\n"
            "106 2024-03-06 08:01:00\n107 2024-03-06 08:02:00"_qs);
  EXPECT_EQ(CountLogLines(u"Test data not saved"_qs), 0);
  std::lock_guard<std::mutex> lock(Notifier.Mutex);
  EXPECT_TRUE(Notifier.NotSaved.isEmpty()) << Notifier.NotSaved.join(u'\n').toStdString();
}

// A tester whose numbering went back answers an F with a test before the one asked for: the
// upload stops there, and the user is told so once for each synchronisation that meets it, in the
// same message as the tests passed over, with the word that the next one continues.
TEST_P(ZRigLink, AnUploadStoppedByAnEarlierTestIsToldOncePerSynchronisation) {
  AddRegister();
  AddKnownTester(102);
  const QList<QByteArray> lines = FixtureLines(u"stream.txt"_qs);
  QByteArray undated = TestRecord(104);
  undated.replace(0, 10, "99/99/2024");
  StartTester({{u"records"_qs, Records({undated, lines[4], lines[0]})}, {u"in_order"_qs, true}});
  const auto notices = [this] {
    std::lock_guard<std::mutex> lock(Notifier.Mutex);
    return Notifier.NotSaved;
  };
  ASSERT_TRUE(WaitFor([&] { return notices().size() == 1; })) << Received().toStdString();
  const QString first = notices()[0];
  EXPECT_TRUE(first.contains(u"Test 104: the date \"99/99/2024 11:44:00\" cannot be read"_qs))
      << first.toStdString();
  EXPECT_TRUE(
      first.endsWith(u"The main log holds their details.\n\nThe upload from the bench tester 12345 "
                     "stopped at test 106: the tester answered with test 101, which comes before "
                     "it. The next synchronisation continues from there."_qs))
      << first.toStdString();
  ASSERT_TRUE(WaitFor([this] { return LastId() == u"105"; })) << LastId().toStdString();
  EXPECT_EQ(TestIds(), u"105"_qs);
  EXPECT_EQ(
      CountLogLines(u"Test data before the test asked for ends the upload; zrigid=101, asked for 106"_qs), 1);

  // The next synchronisation asks for 106 again and meets the tester's 104 this time.
  Link.ClearQueue();
  Link.QueueSynchronize();
  ASSERT_TRUE(WaitFor([&] { return notices().size() == 2; })) << Received().toStdString();
  EXPECT_EQ(notices()[1],
            u"The upload from the bench tester 12345 stopped at test 106: the tester answered "
            "with test 104, which comes before it. The next synchronisation continues from "
            "there."_qs);
  EXPECT_EQ(AskedIds(), (QList<QList<int>>{{103, 105, 106, 106}}));
  EXPECT_EQ(TestIds(), u"105"_qs);
  EXPECT_EQ(LastId(), u"105"_qs);
  EXPECT_EQ(notices().size(), 2);
}

// Test data without a valid id stops the upload the same way, and is told the same way.
TEST_P(ZRigLink, AnUploadStoppedByATestWithoutAnIdIsTold) {
  AddRegister();
  AddKnownTester(100);
  StartTester({{u"records"_qs, Records({TestRecord(0)})}, {u"in_order"_qs, true}});
  ASSERT_TRUE(WaitFor([this] {
    std::lock_guard<std::mutex> lock(Notifier.Mutex);
    return !Notifier.NotSaved.isEmpty();
  })) << Received().toStdString();
  std::lock_guard<std::mutex> lock(Notifier.Mutex);
  EXPECT_EQ(Notifier.NotSaved, QStringList(u"The upload from the bench tester 12345 stopped at test 101: the "
                                           "tester answered with test data without a valid test id. The next "
                                           "synchronisation continues from there."_qs));
}
