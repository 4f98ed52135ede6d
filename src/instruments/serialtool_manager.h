#pragma once
// SERIALTOOL_MANAGER: the one way the program reaches its serial tools. Its thread looks at the
// COM ports every 3 seconds and keeps one port interface running per present port, ending those
// whose port vanished or that never answered and retrying them later; its public operations find
// the port that holds a tool by serial number and forward to it. Owned by the main frame (Wev
// product). Public operations are called from the UI thread; the lock guarding the port list is
// never held while an interface starts or stops, so none of them waits for a port.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "foundation/arrays.h"
#include "foundation/thread_for_mfc.h"
#include "instruments/serialtool_commands.h"
#include "instruments/serialtool_download.h"
#include "instruments/serialtool_protocol.h"
#include "instruments/serialtool_services.h"

class QObject;
class SERIALTOOL_INTERFACE;

// The name of the edition the serial-tool code was built for ("VornZEP"); the start-up compares
// it with its own.
QString GetEditionLibraryName();

class SERIALTOOL_MANAGER : public THREAD_FOR_MFC {
 public:
  static constexpr uint32_t SCAN_INTERVAL_MS = 3000;
  static constexpr uint32_t NO_REPLY_END_MS = 30000;
  static constexpr uint32_t RETRY_AFTER_MS = 60000;
  static constexpr unsigned STOP_TIMEOUT_MS = 5000;

  // How a port interface is made (tests give their own).
  using INTERFACE_FACTORY = std::function<std::unique_ptr<SERIALTOOL_INTERFACE>(const SERIALTOOL_SETTINGS &)>;

  SERIALTOOL_MANAGER();
  ~SERIALTOOL_MANAGER() override;

  // Stores the settings and starts the thread; app gives the main log and AUTOMATIC_SYNC,
  // mainWindow receives the notifications (both must outlive the manager's run).
  bool Start(SERIALTOOL_APP_PROVIDER *app, bool registerTools, bool commsLogging,
             const QString &oneToolFormat, const QString &manyToolsFormat,
             const QString &unassignedDepartment, const QString &workIdLabel,
             SERIALTOOL_NOTIFIER *mainWindow);
  void SetInterfaceFactory(INTERFACE_FACTORY factory) { Factory = std::move(factory); }

  bool InitInstance() override { return true; }
  bool Run() override;
  void ExitInstance() override;

  // One look at the ports (the thread's step; tests may count them).
  void Scan();
  int ScanCount() const { return Scans.load(); }

  // ---- Tools ----
  int GetToolCount();
  void GetTools(STRING_ARRAY &serialNumbers, STRING_ARRAY &modelNumbers);
  bool GetToolDetails(const QString &serial, uint8_t &node, QString &modelNumber, QString &versionText,
                      uint16_t &ratedCapacity, float &maximumTorque, uint8_t &optionFlags, uint8_t &units,
                      uint16_t &capacity);
  QString GetStatusText();
  bool ToolHasAngle(const QString &serial);
  bool ToolHasWireless(const QString &serial);
  bool IsSelfTestRunning(const QString &serial);
  void SynchronizeAllTools();
  bool IsDownloading();
  void ReidentifyAllTools();

  // ---- Commands: true when queued; the window gets WM_SERIALTOOL_REPLY later ----
  bool SendTarget(const QString &serial, const SERIALTOOL_TARGET &target, QObject *window);
  bool RequestToolOptions(const QString &serial, QObject *window);
  bool SetToolOptions(const QString &serial, const SERIALTOOL_TOOL_OPTIONS &options, QObject *window);
  bool SetConfiguration(uint8_t node, const QString &serial, const QString &modelNumber,
                        const QString &versionText, uint16_t ratedCapacity, bool radio915, uint8_t units,
                        uint16_t capacity, QObject *window);
  bool RequestSelfTest(const QString &serial, QObject *window);
  bool SetCalibrateMode(const QString &serial, double valueNm, QObject *window);
  bool SetCalibrateModeCwOnly(const QString &serial, double valueNm, QObject *window);
  bool SetDigitalPotMode(const QString &serial, QObject *window);
  bool FactoryReset(const QString &serial, QObject *window);
  bool SetAdcRange(const QString &serial, uint16_t value, QObject *window);
  bool SetDeadband(const QString &serial, uint16_t value, QObject *window);
  bool SetTrackMode(const QString &serial, QObject *window);
  bool DoAngleDriftCorrection(const QString &serial, QObject *window);
  bool DoAngleScaleCalibration(const QString &serial, QObject *window);
  bool SendDZ(const QString &serial, uint16_t value, QObject *window);
  bool SendDK(const QString &serial, uint8_t value, QObject *window);
  bool SendE1Off(const QString &serial, QObject *window);
  bool SendE1On(const QString &serial, QObject *window);
  bool SendB(const QString &serial, uint8_t value, QObject *window);
  bool RequestTorqueAngle(const QString &serial, QObject *window);
  bool StartStreaming(const QString &serial, QObject *window);
  bool StopStreaming(const QString &serial, QObject *window);

 private:
  struct INTERFACE_DATA {
    std::unique_ptr<SERIALTOOL_INTERFACE> Interface;
    unsigned Port = 0;
    uint32_t StartTick = 0;
    uint32_t EndTick = 0;  // 0 while not ended for lack of replies
  };
  using ENTRY = std::shared_ptr<INTERFACE_DATA>;

  // Runs f on the first interface that holds the tool; `none` when no port does.
  template <typename T, typename F>
  T Forward(const QString &serial, T none, F &&f);
  void ListPresentPorts(QList<unsigned> &numbers, QStringList &names);
  void StartNew(unsigned port, const QString &name);
  // Stops the interface; one that does not stop in time is kept to be joined at exit.
  bool StopOrKeep(ENTRY entry);
  void Log(const QString &text);
  std::vector<ENTRY> Snapshot();

  // In front of the main window for the ports and the download (see SERIALTOOL_NOTICE_RELAY).
  SERIALTOOL_NOTICE_RELAY Relay;
  SERIALTOOL_SETTINGS Settings;
  SERIALTOOL_DOWNLOAD Download{Settings};
  INTERFACE_FACTORY Factory;
  std::mutex Lock;  // guards Ports
  std::vector<ENTRY> Ports;
  std::vector<ENTRY> Lingering;   // manager thread only: stopped late, joined at exit
  std::set<QString> ListedPaths;  // manager thread only: devices the lister has shown
  uint64_t LastScanTick = 0;
  bool Scanned = false;
  std::atomic<int> Scans{0};
};
