// The serial-tool manager's scans and public operations against simulated tools on pseudo-
// terminals, with the fake clock moving time between scans.
#include "instruments/serialtool_manager.h"

#include <gtest/gtest.h>

#include <future>

#include "foundation/edition.h"
#include "instruments/serialtool_interface.h"
#include "serialtool_manager_fixture.h"

using namespace SERIALTOOL_TEST;

namespace {

class SerialToolManager : public ManagerBench {};

QJsonObject Fault(int reply, const char *kind) { return QJsonObject{{"reply", reply}, {"kind", kind}}; }

// An interface whose thread takes its time to end: its exit waits until the test lets it go.
class SLOW_INTERFACE : public SERIALTOOL_INTERFACE {
 public:
  SLOW_INTERFACE(const SERIALTOOL_SETTINGS &settings, std::promise<void> &entered,
                 std::shared_future<void> release)
      : SERIALTOOL_INTERFACE(settings), Entered(entered), Release(std::move(release)) {}
  ~SLOW_INTERFACE() override { Stop(60000, false); }
  void ExitInstance() override {
    if (!Told.exchange(true)) Entered.set_value();
    Release.wait();
    SERIALTOOL_INTERFACE::ExitInstance();
  }

 private:
  std::promise<void> &Entered;
  std::shared_future<void> Release;
  std::atomic<bool> Told{false};
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Sqlite, SerialToolManager, ::testing::Values("sqlite"));

TEST_P(SerialToolManager, PortsComeAndGoWithinOneScan) {
  StartManager(false);
  EXPECT_EQ(Manager->GetStatusText(), "0 Tools are present");
  TOOL_PEER &a = Plug(Peer({Tool("A1")}));
  ScanAfter(3);
  EXPECT_EQ(
      LogCount("Starting serial interface for COM1 - Simulated tool (" + QFileInfo(a.Path).fileName() + ")"),
      1);
  ASSERT_TRUE(WaitForTools(1));
  EXPECT_EQ(Manager->GetStatusText(), "1 Tool is present (A1)");
  Plug(Peer({Tool("B2")}));
  ScanAfter(3);
  ASSERT_TRUE(WaitForTools(2));
  EXPECT_EQ(Manager->GetStatusText(), "2 Tools are present (A1, B2)");

  Unplug(a);
  ScanAfter(3);
  EXPECT_EQ(LogCount("Shutting down interface for COM1 as port gone"), 1);
  EXPECT_EQ(Manager->GetToolCount(), 1);
  EXPECT_EQ(Manager->GetStatusText(), "1 Tool is present (B2)");
  // Plugged again: a new interface on the next scan.
  Plug(Peer({Tool("A1")}));
  ScanAfter(3);
  ASSERT_TRUE(WaitForTools(2));
  EXPECT_EQ(LogCount("Starting serial interface for COM"), 3);
}

// A simulated tool that only the COM table names (no lister shows a pseudo-terminal) is found;
// one the lister showed and no longer shows is gone, whatever now holds its terminal.
TEST_P(SerialToolManager, TableEntriesOfTerminalsCount) {
  TOOL_PEER peer(Peer({Tool("P7")}));
  ASSERT_TRUE(peer.Ready());
  ResetComPortDefaults();
  SetSerialDeviceSource([this] {
    std::lock_guard<std::mutex> guard(DeviceLock);
    return Devices;
  });
  const QString path = peer.Path;
  SetComPortStore({[path] {
                     return std::map<unsigned, QString>{{7, path}};
                   },
                   [](unsigned, const QString &) {}});
  StartManager(false);
  ASSERT_TRUE(WaitForTools(1));
  EXPECT_EQ(LogCount("Starting serial interface for COM7 - " + path), 1);
  Plug(Peer({Tool("L1")}));
  ScanAfter(3);
  ASSERT_TRUE(WaitForTools(2));
  {
    std::lock_guard<std::mutex> guard(DeviceLock);
    Devices.clear();  // no longer listed, though its terminal is still there
  }
  ScanAfter(3);
  EXPECT_EQ(LogCount("as port gone"), 1);
  EXPECT_EQ(Manager->GetStatusText(), "1 Tool is present (P7)");
}

// A port where nobody answers gets 30 s, rests 60 s and is tried again; a port that answered
// once is never ended; a port that does not open is tried at every scan.
TEST_P(SerialToolManager, SilentPortsRestAndUnopenablePortsAreRetried) {
  Plug(Peer({Tool("S1")}, {Fault(1, "silent")}));
  Plug(Peer({Tool("R1")}));
  List(Folder + "/no-such-tty");
  StartManager(false);
  ASSERT_TRUE(WaitForTools(1));
  EXPECT_EQ(LogCount("Starting serial interface for COM3"), 1);
  EXPECT_EQ(LogCount("Interface deleted"), 1);
  ScanAfter(27);
  EXPECT_EQ(LogCount("Ending interface for COM1"), 0);
  EXPECT_EQ(LogCount("Starting serial interface for COM3"), 2);
  ScanAfter(3);
  EXPECT_EQ(LogCount("Ending interface for COM1 as no reply"), 1);
  EXPECT_EQ(LogCount("Ending interface for COM2"), 0);
  ScanAfter(57);
  EXPECT_EQ(LogCount("Re-starting interface for COM1"), 0);
  ScanAfter(3);
  EXPECT_EQ(LogCount("Re-starting interface for COM1 to try again"), 1);
  ScanAfter(30);
  EXPECT_EQ(LogCount("Ending interface for COM1 as no reply"), 2);
  ScanAfter(600);
  EXPECT_EQ(LogCount("Ending interface for COM2"), 0);
  EXPECT_EQ(LogCount("Starting serial interface for COM3"), 7);
  EXPECT_EQ(Manager->GetToolCount(), 1);
}

// A port that vanished is stopped with the list lock released: the UI thread's calls go on while
// its interface is still ending.
TEST_P(SerialToolManager, PublicCallsDoNotWaitForAStop) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  Manager = std::make_unique<SERIALTOOL_MANAGER>();
  Manager->SetInterfaceFactory(
      [&](const SERIALTOOL_SETTINGS &settings) -> std::unique_ptr<SERIALTOOL_INTERFACE> {
        return std::make_unique<SLOW_INTERFACE>(settings, entered, released);
      });
  TOOL_PEER &a = Plug(Peer({Tool("A1")}));
  StartManager(false);
  ASSERT_TRUE(WaitForTools(1));
  Unplug(a);
  CLOCK::AdvanceFake(3);
  entered.get_future().wait();
  // The scan has taken the entry out and now waits for the interface to stop.
  ASSERT_TRUE(WaitFor([&] { return LogCount("Shutting down interface for COM1 as port gone") == 1; }));
  auto call = std::async(std::launch::async, [&] { return Manager->GetStatusText(); });
  // A hang guard only: the call must not need the interface to end.
  const bool answered = call.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  release.set_value();
  ASSERT_TRUE(answered);
  EXPECT_EQ(call.get(), "0 Tools are present");
}

// Serial numbers count once across ports and case; commands reach only the port that holds the
// tool; SendDK refuses 5 and more.
TEST_P(SerialToolManager, ToolsCountOnceAndCommandsFindTheirPort) {
  TOOL_PEER &a = Plug(Peer({Tool("A1")}));
  TOOL_PEER &b = Plug(Peer({Tool("B2", "WT-50", 3)}));
  TOOL_PEER &twin = Plug(Peer({Tool("A1")}));
  TOOL_PEER &lower = Plug(Peer({Tool("a1")}));
  StartManager(false);
  // Listed in the ports' order once every port has named its tool (three serial numbers show
  // already while the first port's A1 is still unnamed and its twin stands in for it).
  ASSERT_TRUE(WaitFor([&] {
    STRING_ARRAY serials, models;
    Manager->GetTools(serials, models);
    return serials.List() == QStringList{"A1", "B2", "a1"};
  }));
  EXPECT_EQ(Manager->GetToolCount(), 2);
  STRING_ARRAY serials, models;
  Manager->GetTools(serials, models);
  EXPECT_EQ(serials.List(), (QStringList{"A1", "B2", "a1"}));
  EXPECT_EQ(models.List(), (QStringList{"WT-200", "WT-50", "WT-200"}));
  EXPECT_EQ(Manager->GetStatusText(), "2 Tools are present (A1, B2, a1)");

  uint8_t node = 0, options = 0, units = 0;
  QString model, version;
  uint16_t rated = 0, capacity = 0;
  float maximum = 0;
  EXPECT_TRUE(Manager->GetToolDetails("b2", node, model, version, rated, maximum, options, units, capacity));
  EXPECT_EQ(node, 3);
  EXPECT_EQ(model, "WT-50");
  EXPECT_FALSE(Manager->GetToolDetails("C3", node, model, version, rated, maximum, options, units, capacity));
  EXPECT_EQ(node, 0);
  EXPECT_TRUE(model.isEmpty());

  REPLY_SINK sink;
  SERIALTOOL_TARGET target;
  target.WorkId = "W1";
  target.TargetTorque = 20;
  target.UnitName = u"N\u00B7m"_qs;
  ASSERT_TRUE(Manager->SendTarget("B2", target, &sink));
  EXPECT_FALSE(Manager->SendDK("B2", 5, &sink));
  EXPECT_FALSE(Manager->SendTarget("C3", target, &sink));
  ASSERT_TRUE(Manager->SendDK("B2", 4, &sink));
  ASSERT_TRUE(WaitFor([&] { return sink.Count('T') == 1 && sink.Count('D') == 1; }));
  EXPECT_EQ(b.FromProgram('T').size(), 1u);
  ASSERT_EQ(b.FromProgram('D').size(), 1u);
  EXPECT_EQ(b.FromProgram('D')[0].mid(6, 2), QByteArray("K\x04", 2));
  for (TOOL_PEER *other : {&a, &twin, &lower}) {
    EXPECT_TRUE(other->FromProgram('T').empty());
    EXPECT_TRUE(other->FromProgram('D').empty());
  }
  // The first port in list order answers for the serial number, in any case.
  ASSERT_TRUE(Manager->SendB("a1", 7, &sink));
  ASSERT_TRUE(WaitFor([&] { return sink.Count('B') == 1; }));
  EXPECT_EQ(a.FromProgram('B').size(), 1u);
  EXPECT_TRUE(lower.FromProgram('B').empty());
}

TEST(SerialToolEdition, LibraryNameIsTheBuildsEdition) {
  const QString built = QString::fromLatin1(EDITION::Brand) + QString::fromLatin1(EDITION::Product).toUpper();
  EXPECT_EQ(GetEditionLibraryName(), built);
  if (EDITION::BuiltBrand == EDITION::BRAND::VORN && EDITION::BuiltProduct == EDITION::PRODUCT::ZEP)
    EXPECT_EQ(GetEditionLibraryName(), "VornZEP");
}
