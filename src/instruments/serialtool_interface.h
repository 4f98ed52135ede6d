#pragma once
// SERIALTOOL_INTERFACE: the worker thread of one COM port with serial tools on it. It owns the
// port and runs the port's protocol engine over it: node polls, one command in flight, replies
// queued to the windows that asked. Created, started and stopped by the serial-tool manager;
// the command builders and tool queries are called from the user-interface thread. One
// recursive lock guards the engine; it is never held while the port is read or written, while a
// log is written or while the thread sleeps, so callers never wait for the serial line.
#include <QByteArray>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "foundation/arrays.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/thread_for_mfc.h"
#include "instruments/serialtool_commands.h"
#include "instruments/serialtool_protocol.h"
#include "instruments/serialtool_services.h"

class SERIALTOOL_INTERFACE : public THREAD_FOR_MFC {
 public:
  using COMMAND_DATA = SERIALTOOL_COMMAND_DATA;
  using TOOL_DATA = SERIALTOOL_TOOL_DATA;

  explicit SERIALTOOL_INTERFACE(const SERIALTOOL_SETTINGS &settings);
  // Talks over the given line in place of a tty (tests); the port number still maps through
  // the COM table to a device path, which the line may ignore.
  SERIALTOOL_INTERFACE(const SERIALTOOL_SETTINGS &settings, std::unique_ptr<SERIAL_LINE> line);
  ~SERIALTOOL_INTERFACE() override;

  // Stores the port number and starts the thread; true when the port opened and the thread runs.
  bool Start(unsigned portNumber);

  bool InitInstance() override;
  bool Run() override;
  void ExitInstance() override;

  // Appends the command to the queue of the tool with that serial number (ASCII case ignored);
  // false when no tool on this port has it or the thread has ended.
  bool QueueCommand(const QString &serialNumber, COMMAND_DATA command);
  bool HasTool(const QString &serialNumber);
  // 'f' or 'F' in flight or queued for any tool, or a reply of theirs being handled.
  bool IsDownloading();
  unsigned GetPortNumber() const { return PortNumber.load(); }
  int GetState() const { return Protocol.GetState(); }
  bool HasReplied() const { return Protocol.HasReplied(); }
  bool IsSelfTestRunning() const { return Protocol.IsSelfTestRunning(); }

  // ---- Command builders (serialtool_interface_commands.cpp). Each queues one command for the
  // tool with that serial number, the reply going to window (none when null). ----
  bool RequestSelfTest(const QString &serialNumber, QObject *window);
  bool SendE1Off(const QString &serialNumber, QObject *window);
  bool SendE1On(const QString &serialNumber, QObject *window);
  bool SendDK(const QString &serialNumber, uint8_t value, QObject *window);
  bool SetCalibrateMode(const QString &serialNumber, double valueNm, QObject *window);
  bool SetCalibrateModeCwOnly(const QString &serialNumber, double valueNm, QObject *window);
  bool FactoryReset(const QString &serialNumber, QObject *window);
  bool SetDigitalPotMode(const QString &serialNumber, QObject *window);
  bool SetAdcRange(const QString &serialNumber, uint16_t value, QObject *window);
  bool SetDeadband(const QString &serialNumber, uint16_t value, QObject *window);
  bool SetTrackMode(const QString &serialNumber, QObject *window);
  bool DoAngleDriftCorrection(const QString &serialNumber, QObject *window);
  bool SendDZ(const QString &serialNumber, uint16_t value, QObject *window);
  bool DoAngleScaleCalibration(const QString &serialNumber, QObject *window);
  bool RequestTorqueAngle(const QString &serialNumber, QObject *window);
  bool StartStreaming(const QString &serialNumber, QObject *window);
  bool StopStreaming(const QString &serialNumber, QObject *window);
  bool RequestToolOptions(const QString &serialNumber, QObject *window);
  bool SendB(const QString &serialNumber, uint8_t value, QObject *window);
  bool SetToolOptions(const QString &serialNumber, const SERIALTOOL_TOOL_OPTIONS &options, QObject *window);
  bool SendTarget(const QString &serialNumber, const SERIALTOOL_TARGET &target, QObject *window);
  // Addresses the tool by node (its serial number may be what changes): 'X' with the PC's time,
  // then 'S' with the window.
  bool SetConfiguration(uint8_t node, const QString &serialNumber, const QString &modelNumber,
                        const QString &versionText, uint16_t ratedCapacity, bool radio915, uint8_t unitIndex,
                        uint16_t capacity, QObject *window);
  void ReidentifyTools();

  // ---- Tool queries (by serial number, ASCII case ignored; 0, false or empty when none) ----
  void GetSerials(STRING_ARRAY &serials);
  void GetModels(STRING_ARRAY &models);
  QString GetModel(const QString &serialNumber);
  QString GetVersionText(const QString &serialNumber);
  uint8_t GetNode(const QString &serialNumber);
  uint8_t GetOptionFlags(const QString &serialNumber);
  uint8_t GetUnits(const QString &serialNumber);
  uint16_t GetRatedCapacity(const QString &serialNumber);
  uint16_t GetCapacity(const QString &serialNumber);
  float GetMaximumTorque(const QString &serialNumber);
  bool HasAngle(const QString &serialNumber);
  bool HasWireless(const QString &serialNumber);
  int GetToolCount();
  QString DescribeTools();

  // Runs f(protocol) under the interface lock (download handlers, tests).
  template <typename F>
  auto WithProtocol(F &&f) {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    return f(Protocol);
  }

 private:
  bool Queue(const QString &serialNumber, COMMAND_DATA command, QObject *window);
  template <typename T, typename F>
  T QueryTool(const QString &serialNumber, T none, F &&read);
  // Carries out what the engine decided, with the lock released.
  void Carry(SERIALTOOL_ACTIONS actions);
  void LineFailed();
  void ReadPort();
  void Pause(unsigned milliseconds);
  void NotifyMain(const SERIALTOOL_NOTIFICATION &notification);
  LOG *MainLog();
  void LogBoth(const QString &text);
  void FinishStart(int result);

  const SERIALTOOL_SETTINGS Settings;
  std::recursive_mutex Lock;
  SERIALTOOL_PROTOCOL Protocol;  // under Lock, except its atomics
  std::atomic<unsigned> PortNumber{0};
  // Port, log and pending bytes belong to the port thread.
  SERIAL Port;
  LOG_DAY_OF_MONTH CommsLog;
  QByteArray Pending;
  // Start waits here for InitInstance's answer.
  std::mutex StartLock;
  std::condition_variable StartDone;
  int StartResult = 0;  // 0 waiting, 1 opened, -1 failed
};
