// The serial-tool port thread against the simulated tool on a pseudo-terminal, and against a
// line that blocks, to show that callers never wait for the serial line.
#include "instruments/serialtool_interface.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <condition_variable>
#include <future>
#include <map>
#include <thread>

#include "foundation/com_ports.h"
#include "foundation/file_utils.h"
#include "serialtool_port_peers.h"
#include "serialtool_protocol_fixture.h"
#include "support/test_env.h"

namespace {

QJsonObject OneTool(const QString &serial, const QJsonArray &faults = {}) {
  QJsonObject tool{{"node", 5}, {"serial", serial}, {"model", "WT-200"}, {"software", 12}};
  return QJsonObject{{"tools", QJsonArray{tool}}, {"faults", faults}, {"reading_interval_ms", 50}};
}

QJsonObject Fault(int reply, const char *kind) { return QJsonObject{{"reply", reply}, {"kind", kind}}; }

class SerialToolPort : public ::testing::Test {
 protected:
  void SetUp() override {
    App = std::make_unique<FAKE_APP>(TEST_ENV::MakeTempDir("logs") + "/main.log");
    Settings.App = App.get();
    Settings.MainWindow = &Notifier;
    Settings.Identity = &Handler;
    Settings.RegisterTools = true;
    Settings.CommsLogging = true;
  }
  void TearDown() override { ResetComPortDefaults(); }
  void MapCom(unsigned number, const QString &path) {
    SetComPortStore({[=] {
                       return std::map<unsigned, QString>{{number, path}};
                     },
                     [](unsigned, const QString &) {}});
  }

  std::unique_ptr<FAKE_APP> App;
  FAKE_NOTIFIER Notifier;
  RECORDING_HANDLER Handler;
  SERIALTOOL_SETTINGS Settings;
};

}  // namespace

TEST_F(SerialToolPort, FindsIdentifiesAndLogs) {
  TOOL_PEER peer(OneTool("ST-1001"));
  ASSERT_TRUE(peer.Ready());
  MapCom(7, peer.Path);
  App->Sync = true;
  SERIALTOOL_INTERFACE port(Settings);
  ASSERT_TRUE(port.Start(7));
  ASSERT_TRUE(WaitFor([&] { return port.HasTool("st-1001"); }));
  EXPECT_EQ(port.GetState(), SERIALTOOL_PROTOCOL::NODES_KNOWN);
  EXPECT_TRUE(port.HasReplied());
  EXPECT_EQ(port.GetModel("ST-1001"), QString("WT-200"));
  EXPECT_EQ(port.GetNode("ST-1001"), 5);
  EXPECT_EQ(port.DescribeTools(), QString("5:ST-1001"));
  STRING_ARRAY serials;
  port.GetSerials(serials);
  EXPECT_EQ(serials.List(), QStringList{"ST-1001"});
  ASSERT_TRUE(WaitFor([&] { return Handler.Calls().size() == 2; }));
  EXPECT_EQ(Handler.Calls(), (QStringList{"register ST-1001 WT-200 12", "download ST-1001"}));
  ASSERT_TRUE(port.Stop(5000, false));

  EXPECT_EQ(peer.FromProgram().at(0), QByteArray::fromHex("02090001004E0C0C03"));
  const QString main = App->LogText();
  EXPECT_TRUE(main.contains("Opened \\\\.\\COM7:38400,N,8,1 ok")) << main.toStdString();
  EXPECT_TRUE(main.contains("COM7: Found tool serial \"ST-1001\", model \"WT-200\", version 12, node 5"));
  EXPECT_TRUE(main.contains("Closed COM7"));
  EXPECT_EQ(Notifier.Count(WM_DEVICE_STATE_CHANGED), 1);
  const QStringList comms = QDir(GetTempFolder()).entryList({"vexa-comms-COM7-??.log"});
  ASSERT_EQ(comms.size(), 1);
  const QString commsText = ReadLogFile(GetTempFolder() + comms[0]);
  EXPECT_TRUE(commsText.contains(">> <02><09><00><01><00>N<0C><0C><03>")) << commsText.toStdString();
  EXPECT_TRUE(commsText.contains("<< <02>"));
  EXPECT_FALSE(port.QueueCommand("ST-1001", SERIALTOOL_COMMANDS::Plain('G')));  // the thread has ended

  // Started again, the same object keeps its tools and polls the port afresh.
  ASSERT_TRUE(port.Start(7));
  EXPECT_TRUE(port.HasTool("ST-1001"));
  ASSERT_TRUE(WaitFor([&] { return port.GetState() == SERIALTOOL_PROTOCOL::NODES_KNOWN; }));
  REPLY_SINK sink;
  ASSERT_TRUE(port.RequestTorqueAngle("ST-1001", &sink));
  ASSERT_TRUE(WaitFor([&] { return sink.Count('A') == 1; }));
  ASSERT_TRUE(port.Stop(5000, false));
}

TEST_F(SerialToolPort, PortThatDoesNotOpen) {
  MapCom(9, TEST_ENV::MakeTempDir("none") + "/no-such-tty");
  SERIALTOOL_INTERFACE port(Settings);
  EXPECT_FALSE(port.Start(9));
  EXPECT_EQ(port.GetState(), SERIALTOOL_PROTOCOL::FAILED);
  EXPECT_TRUE(App->LogText().contains("Failed to open \\\\.\\COM9:38400,N,8,1"));
}

// Answers lost, damaged or repeated on the line: each request gets exactly one right answer.
TEST_F(SerialToolPort, DamagedAndLostAnswersAreAskedAgain) {
  TOOL_PEER peer(
      OneTool("ST-2", {Fault(4, "drop"), Fault(6, "crc"), Fault(8, "len40000"), Fault(10, "dup")}));
  ASSERT_TRUE(peer.Ready());
  MapCom(3, peer.Path);
  SERIALTOOL_INTERFACE port(Settings);
  ASSERT_TRUE(port.Start(3));
  ASSERT_TRUE(WaitFor([&] { return port.HasTool("ST-2"); }));
  REPLY_SINK options, torque;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(port.RequestToolOptions("ST-2", &options));
  ASSERT_TRUE(WaitFor([&] { return options.Count('G') == 4; }));
  ASSERT_TRUE(port.RequestTorqueAngle("ST-2", &torque));  // answered after the repeated answer
  ASSERT_TRUE(WaitFor([&] { return torque.Count('A') == 1; }));
  EXPECT_EQ(options.Count('G'), 4);
  for (const REPLY_SINK::GOT &g : options.Got) {
    ASSERT_TRUE(g.Reply.has_value());
    EXPECT_EQ(g.Reply->Data, QByteArray::fromHex("010009033C003200031900"));
  }
  const std::vector<QByteArray> asked = peer.FromProgram('G');
  ASSERT_EQ(asked.size(), 6u);  // four requests, two asked again
  const std::vector<QByteArray> polls = peer.FromProgram('N');
  ASSERT_EQ(polls.size(), 3u);  // the first, the one after the refused frame, and its resend
  for (size_t i = 1; i < asked.size(); ++i) EXPECT_NE(asked[i][3], asked[i - 1][3]);
  ASSERT_TRUE(port.Stop(5000, false));
}

// The tool streams, then its line closes under a pending request: the port fails (state 1),
// the request gets its failure reply and the streaming window learns that the port closed.
TEST_F(SerialToolPort, ClosedLineAnswersEveryone) {
  TOOL_PEER peer(OneTool("ST-3", {Fault(5, "close")}));
  ASSERT_TRUE(peer.Ready());
  MapCom(4, peer.Path);
  SERIALTOOL_INTERFACE port(Settings);
  ASSERT_TRUE(port.Start(4));
  ASSERT_TRUE(WaitFor([&] { return port.HasTool("ST-3"); }));
  REPLY_SINK live, options;
  ASSERT_TRUE(port.StartStreaming("ST-3", &live));
  ASSERT_TRUE(WaitFor([&] { return live.Count('R') >= 3; }));
  ASSERT_TRUE(live.Got.at(0).Reply.has_value());
  EXPECT_EQ(live.Got[0].Letter, 'J');
  EXPECT_EQ(live.Got[0].Reply->Data, QByteArray(1, 1));
  const std::vector<QByteArray> acks = peer.FromProgram('R');
  ASSERT_FALSE(acks.empty());
  EXPECT_EQ(acks[0].size(), 11);

  ASSERT_TRUE(port.RequestToolOptions("ST-3", &options));
  ASSERT_TRUE(WaitFor([&] { return !port.IsRunning(); }));
  EXPECT_EQ(port.GetState(), SERIALTOOL_PROTOCOL::FAILED);
  ASSERT_TRUE(WaitFor([&] { return options.Count('G') == 1 && live.Count('K') == 1; }));
  EXPECT_FALSE(options.Got[0].Reply.has_value());
  const REPLY_SINK::GOT &closed = live.Got.back();
  EXPECT_EQ(closed.Letter, 'K');
  ASSERT_TRUE(closed.Reply.has_value());
  EXPECT_TRUE(closed.Reply->IsPortClosed());
  EXPECT_EQ(closed.Reply->Used, 0xFFFFFFFFu);
  EXPECT_EQ(Notifier.Count(WM_DEVICE_STATE_CHANGED), 1);
  EXPECT_FALSE(port.StopStreaming("ST-3", &live));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(options.Count('G'), 1);
}

TEST_F(SerialToolPort, SilentToolHoldsNoCaller) {
  TOOL_PEER peer(OneTool("ST-4", {Fault(4, "silent")}));
  ASSERT_TRUE(peer.Ready());
  MapCom(6, peer.Path);
  SERIALTOOL_INTERFACE port(Settings);
  ASSERT_TRUE(port.Start(6));
  ASSERT_TRUE(WaitFor([&] { return port.HasTool("ST-4"); }));
  REPLY_SINK options, torque;
  ASSERT_TRUE(port.RequestToolOptions("ST-4", &options));
  ASSERT_TRUE(WaitFor([&] { return peer.FromProgram('G').size() == 1; }));
  // The thread waits for an answer that does not come; callers are served meanwhile.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(port.HasTool("ST-4"));
    ASSERT_EQ(port.GetToolCount(), 1);
  }
  ASSERT_TRUE(port.RequestTorqueAngle("ST-4", &torque));
  EXPECT_TRUE(options.Got.empty());
  ASSERT_TRUE(port.Stop(5000, false));
  ASSERT_TRUE(WaitFor([&] { return options.Got.size() == 1 && torque.Got.size() == 1; }));
  EXPECT_FALSE(options.Got[0].Reply.has_value());
  EXPECT_FALSE(torque.Got[0].Reply.has_value());
}

namespace {

// A line that plays one tool at node 5 and can hold a write of one letter until released.
class BLOCKING_LINE : public SERIAL_LINE {
 public:
  int Open(const QString &) override {
    Opened = true;
    return 0;
  }
  void Close() override { Opened = false; }
  bool IsOpen() const override { return Opened; }
  int Configure(const SERIAL_LINE_SETUP &, bool &byDriver) override {
    byDriver = false;
    return 0;
  }
  bool SetModemLine(MODEM_LINE, bool) override { return true; }
  bool Drain() override { return true; }
  int64_t Write(const char *data, int64_t count) override {
    const QByteArray frame(data, int(count));
    const char letter = frame[5];
    std::unique_lock<std::mutex> guard(Lock);
    if (letter == HoldLetter) {
      Held = true;
      Changed.notify_all();
      Changed.wait(guard, [this] { return !Held; });
    }
    QByteArray answer = letter == 'N'   ? QByteArray("\x05", 1)
                        : letter == 'Z' ? IdentityPayload("FAKE-1")
                        : letter == 'f' ? QByteArray("\x04\x00\x09\x00", 4)
                                        : QByteArray("OK");
    Incoming +=
        BuildSerialToolFrame(letter, uint8_t(frame[4]), uint8_t(frame[3]),
                             reinterpret_cast<const uint8_t *>(answer.constData()), int(answer.size()));
    return count;
  }
  int64_t Read(char *data, int64_t count, int) override {
    std::lock_guard<std::mutex> guard(Lock);
    const int64_t n = std::min<int64_t>(count, Incoming.size());
    memcpy(data, Incoming.constData(), size_t(n));
    Incoming.remove(0, n);
    return n;
  }
  void Hold(char letter) {
    std::lock_guard<std::mutex> guard(Lock);
    HoldLetter = letter;
  }
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> guard(Lock);
    return Changed.wait_for(guard, std::chrono::seconds(20), [this] { return Held; });
  }
  void Release() {
    std::lock_guard<std::mutex> guard(Lock);
    Held = false;
    HoldLetter = 0;
    Changed.notify_all();
  }

 private:
  bool Opened = false;
  std::mutex Lock;
  std::condition_variable Changed;
  char HoldLetter = 0;
  bool Held = false;
  QByteArray Incoming;
};

}  // namespace

// While the port thread is stuck inside a write, every caller still gets through.
TEST_F(SerialToolPort, CallersNeverWaitForTheLine) {
  MapCom(8, "/dev/fake-tool");
  auto owned = std::make_unique<BLOCKING_LINE>();
  BLOCKING_LINE *line = owned.get();
  SERIALTOOL_INTERFACE port(Settings, std::move(owned));
  ASSERT_TRUE(port.Start(8));
  ASSERT_TRUE(WaitFor([&] { return port.HasTool("FAKE-1"); }));
  REPLY_SINK sink;
  line->Hold('E');
  ASSERT_TRUE(port.SendE1On("FAKE-1", &sink));
  ASSERT_TRUE(line->WaitUntilHeld());
  auto callers = std::async(std::launch::async, [&port, &sink] {
    STRING_ARRAY serials;
    port.GetSerials(serials);
    return port.HasTool("FAKE-1") && port.RequestTorqueAngle("FAKE-1", &sink) && serials.GetSize() == 1 &&
           port.DescribeTools() == "5:FAKE-1";
  });
  const bool through = callers.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  line->Release();
  ASSERT_TRUE(through);
  EXPECT_TRUE(callers.get());
  ASSERT_TRUE(WaitFor([&] { return sink.Got.size() == 2; }));
  EXPECT_EQ(sink.Got[0].Letter, 'E');
  EXPECT_EQ(sink.Got[1].Letter, 'A');
  // A stored-data request that went out is announced to the main window.
  ASSERT_TRUE(port.QueueCommand("FAKE-1", SERIALTOOL_COMMANDS::Plain('f')));
  ASSERT_TRUE(WaitFor([&] { return Notifier.Count(WM_DEVICE_COMMAND_SENT) == 1; }));
  ASSERT_TRUE(port.Stop(5000, false));
}

TEST(SerialToolReply, RepliesFromSeveralThreadsArriveWholeAndInTheirOrder) {
  // Every reply that port threads post arrives once, with its own data, and those of one thread
  // in the order it posted them. The threads and the main thread tell each other how far they are
  // through relaxed atomics only, and the main thread delivers with sendPostedEvents rather than
  // through the event loop's wake-up: in the ThreadSanitizer build nothing but the hand-over of
  // the replies orders the main thread's reads after the posting threads' writes. The first
  // reply of each thread is delivered while that thread waits, before it posts again.
  constexpr int THREADS = 4, EACH = 40;
  REPLY_SINK sink;
  const QPointer<QObject> window(&sink);
  std::atomic<int> started{0}, finished{0};
  std::atomic<bool> more{false};
  auto waitFor = [](const std::function<bool()> &done) {
    QDeadlineTimer limit(20000);
    while (!done() && !limit.hasExpired()) std::this_thread::yield();
  };
  std::vector<std::thread> posters;
  for (int t = 0; t < THREADS; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < EACH; ++i) {
        PostSerialToolReply(window, char('A' + t), SERIALTOOL_REPLY::Copy(QByteArray::number(i)));
        if (i == 0) {
          started.fetch_add(1, std::memory_order_relaxed);
          waitFor([&] { return more.load(std::memory_order_relaxed); });
        }
      }
      finished.fetch_add(1, std::memory_order_relaxed);
    });
  waitFor([&] { return started.load(std::memory_order_relaxed) == THREADS; });
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(sink.Got.size(), size_t(THREADS));
  more.store(true, std::memory_order_relaxed);
  waitFor([&] { return finished.load(std::memory_order_relaxed) == THREADS; });
  QCoreApplication::sendPostedEvents();
  for (std::thread &p : posters) p.join();
  ASSERT_EQ(sink.Got.size(), size_t(THREADS * EACH));
  std::map<char, QByteArrayList> byThread;
  for (const REPLY_SINK::GOT &g : sink.Got) {
    ASSERT_TRUE(g.Reply.has_value());
    EXPECT_EQ(g.Reply->Size, uint32_t(g.Reply->Data.size()));
    byThread[g.Letter] << g.Reply->Data;
  }
  QByteArrayList expected;
  for (int i = 0; i < EACH; ++i) expected << QByteArray::number(i);
  ASSERT_EQ(byThread.size(), size_t(THREADS));
  for (const auto &[letter, data] : byThread) EXPECT_EQ(data, expected) << letter;
}

TEST(SerialToolReply, WindowClosedBeforeDeliveryGetsNothing) {
  auto sink = std::make_unique<REPLY_SINK>();
  REPLY_SINK *raw = sink.get();
  PostSerialToolReply(raw, 'G', SERIALTOOL_REPLY::Copy("abc"));
  PostSerialToolReply(nullptr, 'G', std::nullopt);
  REPLY_SINK kept;
  PostSerialToolReply(&kept, 'A', std::nullopt);
  sink.reset();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(kept.Got.size(), 1u);
  EXPECT_EQ(kept.Got[0].Letter, 'A');
  EXPECT_FALSE(kept.Got[0].Reply.has_value());
}
