// The bench-tester link end to end: the link thread with its server on a free loopback port, the
// simulated tester of tests/peers/zrig_tester.py as its client, and what lands in the database
// read back with the sqlite3 CLI.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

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
  }
  std::mutex Mutex;
  std::vector<unsigned> Messages;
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
