// Stored-test downloads through the real serial-tool manager from a simulated tool that garbles,
// delays, splits, repeats or withholds its answers. Whatever happens to an answer, the run ends:
// the manager stops reporting a download and the main frame's "Receiving Test Data" window (and
// with it the Tools commands) would close. The faults are keyed to the request they answer, so a
// resend never moves one; the fake clock moves only when the port can go on by nothing else.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <optional>

#include "instruments/serialtool_interface.h"
#include "serialtool_manager_fixture.h"

using namespace SERIALTOOL_TEST;

namespace {

// A fault on the nth answer to `letter` (to `node`; for 'F' asking for record `id`), -1: any.
QJsonObject On(char letter, const char *kind, int id = -1, int nth = 1, int node = -1) {
  QJsonObject fault{{"on", QString(QChar(letter))}, {"kind", kind}, {"nth", nth}};
  if (id >= 0) fault["id"] = id;
  if (node >= 0) fault["node"] = node;
  return fault;
}

// The main frame's synchronisation window as the frame keeps it: a download command sent opens
// it; the end of a run (a state change or a retrieval failure) closes it unless the manager still
// reports a download. The frame looks when it handles the notification, which may be at once, so
// this one looks the moment the notification is posted.
class SYNC_WINDOW : public SERIALTOOL_NOTIFIER {
 public:
  SYNC_WINDOW(FAKE_NOTIFIER &record, std::function<bool()> downloading)
      : Record(record), Downloading(std::move(downloading)) {}
  void Notify(const SERIALTOOL_NOTIFICATION &n) override {
    Record.Notify(n);
    if (n.Message == WM_DEVICE_COMMAND_SENT) {
      Open = true;
    } else if ((n.Message == WM_DEVICE_STATE_CHANGED || n.Message == WM_DATA_RETRIEVAL_FAILED) && Open &&
               !Downloading()) {
      Open = false;
      ++Closed;
    }
  }
  std::atomic<bool> Open{false};
  std::atomic<int> Closed{0};

 private:
  FAKE_NOTIFIER &Record;
  std::function<bool()> Downloading;
};

// A memory of a work-id record (id 4) and eight tests (ids 5 to 12, torque id + 0.5).
std::map<int, QByteArray> EightTests() {
  std::map<int, QByteArray> records{{4, WorkIdRecord("W1", 5, 3, 10, 2)}};
  for (int id = 5; id <= 12; ++id) records[id] = TestRecord(2026, 3, 1, 10, id, 0, float(id) + 0.5f, 20.0f);
  return records;
}

// The rows those tests become, from id 5 to `last`.
QStringList StoredUpTo(int last) {
  QStringList rows;
  for (int id = 5; id <= last; ++id) rows << QStringLiteral("%1|%2.5").arg(id).arg(id);
  return rows;
}

class SerialToolFaults : public ManagerBench {
 protected:
  // A new manager (with its own port interfaces) on the tools plugged so far.
  void StartWatched() {
    Window.Open = false;
    Manager = std::make_unique<SERIALTOOL_MANAGER>();
    Manager->SetInterfaceFactory([this](const SERIALTOOL_SETTINGS &settings) {
      auto port = std::make_unique<SERIALTOOL_INTERFACE>(settings);
      Port = port.get();
      return port;
    });
    ASSERT_TRUE(Manager->Start(App.get(), true, false, QStringLiteral("%d Tool is present"),
                               QStringLiteral("%d Tools are present"), QStringLiteral("Unknown"),
                               QStringLiteral("Work Id"), &Window));
    ASSERT_TRUE(WaitFor([&] { return Manager->ScanCount() >= 1; }));
  }
  // Stops the manager and takes every tool away; the COM table forgets their terminals, which
  // the next tools may get again.
  void Clear() {
    if (Manager) Manager->Stop(10000, false);
    Manager.reset();
    Port = nullptr;
    Peers.clear();
    {
      std::lock_guard<std::mutex> guard(DeviceLock);
      Devices.clear();
    }
    SetComPortStore({[] { return std::map<unsigned, QString>(); }, [](unsigned, const QString &) {}});
  }
  QJsonObject RingTool(const QString &serial, int node) {
    QJsonObject tool = Tool(serial, QStringLiteral("WT-200"), node);
    tool["ring"] = Ring(4, 500, EightTests());
    return tool;
  }
  bool Identified(const QStringList &serials) {
    return WaitFor([&] {
      STRING_ARRAY found, models;
      Manager->GetTools(found, models);
      return found.List() == serials;
    });
  }

  struct SEEN {
    bool Waiting = false;
    int State = 0;
    uint8_t Sequence = 0;
    char Letter = 0;
    bool operator==(const SEEN &o) const {
      return Waiting == o.Waiting && State == o.State && Sequence == o.Sequence && Letter == o.Letter;
    }
  };
  SEEN Look() {
    return Port.load()->WithProtocol([](SERIALTOOL_PROTOCOL &p) {
      return SEEN{p.IsWaiting(), p.GetState(), p.LastSequence(), p.CurrentCommand().Letter};
    });
  }
  // Processes events until `done`, moving the fake clock on whenever the port can go on only by
  // it: while it waits for an answer the tool will not give (at once when the tool says none will
  // come; a while after an answer it could not use), or for the node poll that follows a rejected
  // frame. The clock moves once for each state the port is seen in, so it never jumps over a
  // resend. A hang guard of WaitFor's, not a timing check.
  bool Drive(const TOOL_PEER &peer, const std::function<bool()> &done) {
    std::optional<SEEN> moved;
    SEEN last;
    QElapsedTimer since;
    since.start();
    return WaitFor([&] {
      if (done()) return true;
      const SEEN now = Look();
      if (!(now == last)) {
        last = now;
        since.restart();
      }
      if (moved && *moved == now) return false;
      if (!now.Waiting &&
          (now.State == SERIALTOOL_PROTOCOL::REJECTED || now.State == SERIALTOOL_PROTOCOL::PORT_OPEN)) {
        CLOCK::AdvanceFake(int64_t(SERIALTOOL_PROTOCOL::POLL_INTERVAL_MS / 1000));
        moved = now;
      } else if (now.Waiting) {
        const TOOL_PEER::OUTCOME outcome = peer.LastFrameOutcome(now.Letter, now.Sequence);
        if (outcome == TOOL_PEER::STALLED || (outcome == TOOL_PEER::ANSWERED && since.elapsed() >= 300)) {
          CLOCK::AdvanceFake(int64_t(SERIALTOOL_PROTOCOL::REPLY_TIMEOUT_MS / 1000) + 1);
          moved = now;
        }
      }
      return false;
    });
  }
  // Synchronise Now, then the end of the run: the window has closed and no download is reported.
  bool SynchronizeToEnd(const TOOL_PEER &peer, const QString &only = {}) {
    const int closed = Window.Closed;
    if (only.isEmpty())
      Manager->SynchronizeAllTools();
    else
      SERIALTOOL_DOWNLOAD::SynchronizeTools(*Port.load(), only);
    return Drive(peer, [&] { return Window.Closed > closed && !Window.Open && !Manager->IsDownloading(); });
  }
  QStringList Stored(const QString &serial) {
    return Rows(
        QStringLiteral("select zrig_id,torque from tests where tool_serial_number='%1' order by zrig_id")
            .arg(serial));
  }
  QString PathOf(const QString &serial) {
    return "Departments\\Unknown\\" + serial + " (WT-200)\\Work Id\\W1";
  }

  std::atomic<SERIALTOOL_INTERFACE *> Port{nullptr};
  SYNC_WINDOW Window{Notifier, [this] { return Manager && Manager->IsDownloading(); }};
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Sqlite, SerialToolFaults, ::testing::Values("sqlite"));

// One fault at a time, each on a tool of its own: the faults the port recovers from store the
// eight tests once each and end with the tests' tree path; a tool that falls silent ends the run
// as a failed retrieval, and one whose line closes ends it with the port, each keeping what it
// stored. Whichever way, the window closes once, at the end.
TEST_P(SerialToolFaults, EachFaultEndsTheDownload) {
  enum END { STORED, FAILED, CLOSED };
  struct CASE {
    const char *Name;
    QJsonArray Faults;
    int Last;  // the last test stored (4: none)
    END End;
  };
  const std::vector<CASE> cases{
      {"bad length, below a frame", {On('F', "len5", 7)}, 12, STORED},
      {"bad length, past the buffer", {On('F', "len40000", 7)}, 12, STORED},
      {"answer after the time-out", {On('F', "delay:200", 7)}, 12, STORED},
      {"junk before the frame start", {On('F', "junk", 7)}, 12, STORED},
      {"frame split in two", {On('F', "split:150", 7)}, 12, STORED},
      {"answer sent twice", {On('F', "dup", 7)}, 12, STORED},
      {"answer too short", {On('F', "short", 7)}, 12, STORED},
      {"answer cut off", {On('F', "cut", 7)}, 12, STORED},
      {"end of data sent twice", {On('F', "dup", 13)}, 12, STORED},
      {"end of data after the time-out", {On('F', "delay:200", 13)}, 12, STORED},
      {"data ids sent twice", {On('f', "dup")}, 12, STORED},
      {"data ids too short", {On('f', "short")}, 12, STORED},
      {"silent tool", {On('F', "silent", 7)}, 6, FAILED},
      {"silent node", {On('F', "mute", 7)}, 6, FAILED},
      {"silent at the data ids", {On('f', "silent")}, 4, FAILED},
      {"rejected frame, then a silent node poll", {On('F', "len5", 7), On('N', "silent", -1, 2)}, 7, FAILED},
      {"rejected frame, then a silent greeting", {On('F', "len5", 7), On('H', "mute", -1, 2)}, 7, FAILED},
      {"rejected frame, then the node left out", {On('F', "len5", 7), On('N', "lose:1", -1, 2)}, 7, FAILED},
      {"line closed", {On('F', "close", 7)}, 6, CLOSED},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const CASE &c = cases[k];
    SCOPED_TRACE(c.Name);
    Clear();
    const QString serial = QStringLiteral("K%1").arg(k + 1);
    TOOL_PEER &peer = Plug(Peer({RingTool(serial, 1)}, c.Faults));
    StartWatched();
    ASSERT_TRUE(Identified({serial}));
    const int failed = Notes(WM_DATA_RETRIEVAL_FAILED), closed = Window.Closed;
    const QString pathBefore = LastPath();
    const bool ended = SynchronizeToEnd(peer);
    EXPECT_TRUE(ended) << "the window stays open; downloading " << Manager->IsDownloading() << "; stored "
                       << Stored(serial).join(u' ').toStdString();
    if (!ended) continue;  // the next case runs on a new manager
    EXPECT_EQ(Window.Closed, closed + 1);
    EXPECT_EQ(Stored(serial), StoredUpTo(c.Last));
    EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), failed + (c.End == FAILED ? 1 : 0));
    EXPECT_EQ(LastPath(), c.End == STORED ? PathOf(serial) : c.End == FAILED ? pathBefore : QString());
    if (c.Last > 4) {
      EXPECT_EQ(Oracle(QStringLiteral("select last_data_id from tools where serial_number='%1'").arg(serial)),
                QString::number(c.Last));
    }
  }
}

// Every fault in one synchronisation of two tools on one port: the first garbles, delays, splits,
// repeats and cuts its answers, the second falls silent at its first command. The first tool's
// eight tests are stored once each, the second's run fails, and the window closes once, when both
// have ended. Nothing is left behind: the tool answers a Tools command, and a second download
// finds nothing new and ends as cleanly.
TEST_P(SerialToolFaults, AllFaultsInOneDownload) {
  const QJsonArray faults{On('f', "dup", -1, 1, 1), On('F', "junk", 5),       On('F', "len5", 6),
                          On('F', "delay:200", 7),  On('F', "split:150", 8),  On('F', "short", 9),
                          On('F', "len40000", 10),  On('F', "cut", 11),       On('F', "dup", 12),
                          On('F', "delay:200", 13), On('Y', "mute", -1, 1, 2)};
  TOOL_PEER &peer = Plug(Peer({RingTool("A1", 1), RingTool("B2", 2)}, faults));
  StartWatched();
  ASSERT_TRUE(Identified({"A1", "B2"}));
  ASSERT_TRUE(SynchronizeToEnd(peer)) << "the window stays open";
  EXPECT_EQ(Window.Closed, 1);
  EXPECT_EQ(Stored("A1"), StoredUpTo(12));
  EXPECT_TRUE(Stored("B2").isEmpty());
  EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), 1);
  EXPECT_EQ(LastPath(), PathOf("A1"));
  EXPECT_EQ(Oracle("select last_data_id from tools where serial_number='A1'"), "12");

  REPLY_SINK sink;
  ASSERT_TRUE(Manager->RequestToolOptions("A1", &sink));
  ASSERT_TRUE(Drive(peer, [&] { return sink.Count('G') == 1; }));
  ASSERT_TRUE(sink.Got[0].Reply.has_value());
  EXPECT_EQ(sink.Got[0].Reply->Data.size(), 11);

  ASSERT_TRUE(SynchronizeToEnd(peer, "A1")) << "the window stays open";
  EXPECT_EQ(Window.Closed, 2);
  EXPECT_EQ(Stored("A1"), StoredUpTo(12));
  EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), 1);
  EXPECT_FALSE(Manager->IsDownloading());
}
