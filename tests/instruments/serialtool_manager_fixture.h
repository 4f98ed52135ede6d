#pragma once
// A bench for the serial-tool manager: the application database (read back by sqlite3 or psql),
// simulated tools on pseudo-terminals listed as serial devices (COM1, COM2 ... in the order they
// are plugged), the fake clock that drives the 3-second scans, the main log and the main window's
// notifications. Records of a tool's memory are built here byte by byte.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "foundation/clock.h"
#include "foundation/com_ports.h"
#include "instruments/serialtool_manager.h"
#include "serialtool_port_peers.h"
#include "support/app_db_fixture.h"
#include "support/test_env.h"

namespace SERIALTOOL_TEST {

inline QJsonObject Tool(const QString &serial, const QString &model = QStringLiteral("WT-200"),
                        int node = 1) {
  return QJsonObject{{"node", node}, {"serial", serial}, {"model", model}, {"software", 12}};
}

inline QJsonObject Peer(const QJsonArray &tools, const QJsonArray &faults = {}) {
  return QJsonObject{{"tools", tools}, {"faults", faults}, {"reading_interval_ms", 30}};
}

using TOOL_MEMORY::TestRecord;
using TOOL_MEMORY::WorkIdRecord;

// The seconds of a local time, as the program reads the records.
inline int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return int64_t(std::mktime(&tm));
}

class ManagerBench : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    AppDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetComPortStore({[] { return std::map<unsigned, QString>(); }, [](unsigned, const QString &) {}});
    SetSerialDeviceSource([this] {
      std::lock_guard<std::mutex> guard(DeviceLock);
      return Devices;
    });
    CLOCK::SetFakeNow(TIME64(int64_t(std::time(nullptr))));
    Folder = TEST_ENV::MakeTempDir(QStringLiteral("manager"));
    App = std::make_unique<FAKE_APP>(Folder + QStringLiteral("/main.log"));
  }
  void TearDown() override {
    if (Manager) Manager->Stop(10000, false);
    Manager.reset();
    Peers.clear();
    ResetComPortDefaults();
    CLOCK::ClearFake();
    AppDbTest::TearDown();
  }

  // Starts a simulated tool and lists its terminal as a serial device.
  TOOL_PEER &Plug(const QJsonObject &config) {
    Peers.push_back(std::make_unique<TOOL_PEER>(config));
    TOOL_PEER &peer = *Peers.back();
    EXPECT_TRUE(peer.Ready());
    std::lock_guard<std::mutex> guard(DeviceLock);
    Devices.append(SERIAL_DEVICE{peer.Path, peer.Path, QStringLiteral("Simulated tool")});
    return peer;
  }
  // Lists a device path (which may not exist).
  void List(const QString &path) {
    std::lock_guard<std::mutex> guard(DeviceLock);
    Devices.append(SERIAL_DEVICE{path, path, QString()});
  }
  // Takes the tool away: its terminal closes and the device leaves the list.
  void Unplug(TOOL_PEER &peer) {
    const QString path = peer.Path;
    for (auto it = Peers.begin(); it != Peers.end(); ++it)
      if (it->get() == &peer) {
        Peers.erase(it);
        break;
      }
    std::lock_guard<std::mutex> guard(DeviceLock);
    Devices.removeIf([&](const SERIAL_DEVICE &d) { return d.Path == path; });
  }

  void StartManager(bool registerTools = true) {
    if (!Manager) Manager = std::make_unique<SERIALTOOL_MANAGER>();
    ASSERT_TRUE(Manager->Start(App.get(), registerTools, false, QStringLiteral("%d Tool is present"),
                               QStringLiteral("%d Tools are present"), QStringLiteral("Unknown"),
                               QStringLiteral("Work Id"), &Notifier));
    ASSERT_TRUE(WaitFor([&] { return Manager->ScanCount() >= 1; }));
  }
  // Moves the clock on and waits for a scan made after that.
  void ScanAfter(int64_t seconds) {
    const int before = Manager->ScanCount();
    CLOCK::AdvanceFake(seconds);
    ASSERT_TRUE(WaitFor([&] { return Manager->ScanCount() >= before + 1; }));
  }
  bool WaitForTools(int count) {
    return WaitFor([&] { return Manager->GetToolCount() == count; });
  }
  int LogCount(const QString &text) { return int(App->LogText().count(text)); }
  int Notes(unsigned message) { return Notifier.Count(message); }
  // Waits for the end of a download run: the next WM_DEVICE_STATE_CHANGED or retrieval failure.
  bool SynchronizeAndWait() {
    const int ends = Notes(WM_DEVICE_STATE_CHANGED) + Notes(WM_DATA_RETRIEVAL_FAILED);
    Manager->SynchronizeAllTools();
    return WaitFor([&] {
      return Notes(WM_DEVICE_STATE_CHANGED) + Notes(WM_DATA_RETRIEVAL_FAILED) > ends &&
             !Manager->IsDownloading();
    });
  }
  QString LastPath() {
    QString path;
    for (const SERIALTOOL_NOTIFICATION &n : Notifier.All())
      if (n.Message == WM_DEVICE_STATE_CHANGED) path = n.Path;
    return path;
  }

  // The ring of a tool's memory, written to the file the simulated tool reads at every request.
  QString Ring(int first, int top, const std::map<int, QByteArray> &records) {
    const QString file = Folder + QStringLiteral("/ring.json");
    EXPECT_TRUE(TOOL_MEMORY::WriteRing(file, first, top, records));
    return file;
  }
  QStringList Rows(const QString &sql) const {
    const QString out = Oracle(sql);
    return out.isEmpty() ? QStringList() : out.split(u'\n');
  }

  QString Folder;
  std::unique_ptr<FAKE_APP> App;
  FAKE_NOTIFIER Notifier;
  std::unique_ptr<SERIALTOOL_MANAGER> Manager;
  std::vector<std::unique_ptr<TOOL_PEER>> Peers;
  std::mutex DeviceLock;
  QList<SERIAL_DEVICE> Devices;
};

}  // namespace SERIALTOOL_TEST
