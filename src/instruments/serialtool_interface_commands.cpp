// SERIALTOOL_INTERFACE: the command builders and tool queries, called from the user-interface
// thread; each holds the interface lock only while it looks at or changes the tool list.
#include "foundation/clock.h"
#include "foundation/wformat.h"
#include "instruments/serialtool_interface.h"

namespace CMD = SERIALTOOL_COMMANDS;

// Takes the command by value so the reply window can be set on it before it moves on to
// QueueCommand. The builders for a single tool all end here, so false means the same for each: no
// tool with that serial number on this port, or the thread has ended.
bool SERIALTOOL_INTERFACE::Queue(const QString &serialNumber, COMMAND_DATA command, QObject *window) {
  command.ReplyWindow = window;
  return QueueCommand(serialNumber, std::move(command));
}

// The lock spans both the queueing and the flag: the port thread needs it to run the engine, so it
// cannot handle the reply before the flag is set. The flag follows an accepted command only, so a
// refused request does not leave the port marked as testing. Queueing with the lock already held
// works because the lock is recursive.
bool SERIALTOOL_INTERFACE::RequestSelfTest(const QString &serialNumber, QObject *window) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  if (!Queue(serialNumber, CMD::D('3'), window)) return false;
  Protocol.SetSelfTestRunning(true);
  return true;
}

bool SERIALTOOL_INTERFACE::SendE1Off(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::E1(false), window);
}

bool SERIALTOOL_INTERFACE::SendE1On(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::E1(true), window);
}

// Passes any byte on; the limit to values 0 to 4 is kept by SERIALTOOL_MANAGER::SendDK, so a
// direct caller has to keep it itself.
bool SERIALTOOL_INTERFACE::SendDK(const QString &serialNumber, uint8_t value, QObject *window) {
  return Queue(serialNumber, CMD::DWithByte('K', value), window);
}

bool SERIALTOOL_INTERFACE::SetCalibrateMode(const QString &serialNumber, double valueNm, QObject *window) {
  return Queue(serialNumber, CMD::DWithFloat('1', valueNm), window);
}

bool SERIALTOOL_INTERFACE::SetCalibrateModeCwOnly(const QString &serialNumber, double valueNm,
                                                  QObject *window) {
  return Queue(serialNumber, CMD::DWithFloat('0', valueNm), window);
}

bool SERIALTOOL_INTERFACE::FactoryReset(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::D('4'), window);
}

bool SERIALTOOL_INTERFACE::SetDigitalPotMode(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::D('2'), window);
}

bool SERIALTOOL_INTERFACE::SetAdcRange(const QString &serialNumber, uint16_t value, QObject *window) {
  return Queue(serialNumber, CMD::DWithWord('5', value), window);
}

bool SERIALTOOL_INTERFACE::SetDeadband(const QString &serialNumber, uint16_t value, QObject *window) {
  return Queue(serialNumber, CMD::DWithWord('6', value), window);
}

bool SERIALTOOL_INTERFACE::SetTrackMode(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::D('7'), window);
}

bool SERIALTOOL_INTERFACE::DoAngleDriftCorrection(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::D('8'), window);
}

bool SERIALTOOL_INTERFACE::SendDZ(const QString &serialNumber, uint16_t value, QObject *window) {
  return Queue(serialNumber, CMD::DWithWord('Z', value), window);
}

bool SERIALTOOL_INTERFACE::DoAngleScaleCalibration(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::D('9'), window);
}

bool SERIALTOOL_INTERFACE::RequestTorqueAngle(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::Plain('A'), window);
}

// Streaming is switched by two plain commands, 'J' to start and 'K' to stop. The 'K' in SendDK is
// different: there it is the first argument of DWithByte.
bool SERIALTOOL_INTERFACE::StartStreaming(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::Plain('J'), window);
}

bool SERIALTOOL_INTERFACE::StopStreaming(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::Plain('K'), window);
}

bool SERIALTOOL_INTERFACE::RequestToolOptions(const QString &serialNumber, QObject *window) {
  return Queue(serialNumber, CMD::Plain('G'), window);
}

bool SERIALTOOL_INTERFACE::SendB(const QString &serialNumber, uint8_t value, QObject *window) {
  return Queue(serialNumber, CMD::B(value), window);
}

bool SERIALTOOL_INTERFACE::SetToolOptions(const QString &serialNumber, const SERIALTOOL_TOOL_OPTIONS &options,
                                          QObject *window) {
  return Queue(serialNumber, CMD::Options(options), window);
}

bool SERIALTOOL_INTERFACE::SendTarget(const QString &serialNumber, const SERIALTOOL_TARGET &target,
                                      QObject *window) {
  return Queue(serialNumber, CMD::Target(target), window);
}

// Goes to the engine directly and not through Queue, because Queue looks the tool up by serial
// number and the one passed here may be the new one. The reply window therefore has to be set on
// the command by hand.
bool SERIALTOOL_INTERFACE::SetConfiguration(uint8_t node, const QString &serialNumber,
                                            const QString &modelNumber, const QString &versionText,
                                            uint16_t ratedCapacity, bool radio915, uint8_t unitIndex,
                                            uint16_t capacity, QObject *window) {
  COMMAND_DATA configuration = CMD::Configuration(serialNumber, modelNumber, versionText, ratedCapacity,
                                                  radio915, unitIndex, capacity);
  configuration.ReplyWindow = window;
  // Taken only after the configuration is built, to keep the hold short. The clock command and the
  // configuration are handed over in one call under this lock, so another thread cannot queue
  // anything between them. The time is read here, at queueing.
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return Protocol.QueueConfiguration(node, CMD::Clock(CLOCK::Now()), std::move(configuration));
}

void SERIALTOOL_INTERFACE::ReidentifyTools() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  Protocol.ReidentifyTools();
}

// Finds the tool and reads one field under a single hold of the lock, because the port thread may
// change the tool list once the lock is free. read should hand back a copy, as the lambdas below
// do, and not a pointer into the tool.
template <typename T, typename F>
T SERIALTOOL_INTERFACE::QueryTool(const QString &serialNumber, T none, F &&read) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  const TOOL_DATA *tool = Protocol.FindTool(serialNumber);
  return tool != nullptr ? T(read(*tool)) : none;
}

// Leaves out tools with an empty serial number. GetModels applies the same test in the same order,
// and SERIALTOOL_MANAGER::GetTools pairs the two lists by index, so a change to the filter must be
// made in both.
void SERIALTOOL_INTERFACE::GetSerials(STRING_ARRAY &serials) {
  serials.RemoveAll();
  std::lock_guard<std::recursive_mutex> guard(Lock);
  for (const TOOL_DATA &tool : Protocol.Tools())
    if (!tool.SerialNumber.isEmpty()) serials.Add(tool.SerialNumber);
}

// Tests the serial number and not the model: a tool with an empty model still takes its place,
// which keeps entry i here the model of entry i in GetSerials.
void SERIALTOOL_INTERFACE::GetModels(STRING_ARRAY &models) {
  models.RemoveAll();
  std::lock_guard<std::recursive_mutex> guard(Lock);
  for (const TOOL_DATA &tool : Protocol.Tools())
    if (!tool.SerialNumber.isEmpty()) models.Add(tool.ModelNumber);
}

QString SERIALTOOL_INTERFACE::GetModel(const QString &serialNumber) {
  return QueryTool(serialNumber, QString(), [](const TOOL_DATA &t) { return t.ModelNumber; });
}

QString SERIALTOOL_INTERFACE::GetVersionText(const QString &serialNumber) {
  return QueryTool(serialNumber, QString(), [](const TOOL_DATA &t) { return t.VersionText; });
}

uint8_t SERIALTOOL_INTERFACE::GetNode(const QString &serialNumber) {
  return QueryTool(serialNumber, uint8_t(0), [](const TOOL_DATA &t) { return t.Node; });
}

uint8_t SERIALTOOL_INTERFACE::GetOptionFlags(const QString &serialNumber) {
  return QueryTool(serialNumber, uint8_t(0), [](const TOOL_DATA &t) { return t.OptionFlags; });
}

uint8_t SERIALTOOL_INTERFACE::GetUnits(const QString &serialNumber) {
  return QueryTool(serialNumber, uint8_t(0), [](const TOOL_DATA &t) { return t.Units; });
}

uint16_t SERIALTOOL_INTERFACE::GetRatedCapacity(const QString &serialNumber) {
  return QueryTool(serialNumber, uint16_t(0), [](const TOOL_DATA &t) { return t.RatedCapacity; });
}

uint16_t SERIALTOOL_INTERFACE::GetCapacity(const QString &serialNumber) {
  return QueryTool(serialNumber, uint16_t(0), [](const TOOL_DATA &t) { return t.Capacity; });
}

float SERIALTOOL_INTERFACE::GetMaximumTorque(const QString &serialNumber) {
  return QueryTool(serialNumber, 0.0f, [](const TOOL_DATA &t) { return t.MaximumTorque; });
}

// Angle is bit 0 of the option flags and wireless, read by HasWireless, is bit 1. Flags of 0x02
// give 0x02 & 0x01 = 0, so false here and true there; 0x03 gives true for both.
bool SERIALTOOL_INTERFACE::HasAngle(const QString &serialNumber) {
  return QueryTool(serialNumber, false, [](const TOOL_DATA &t) { return (t.OptionFlags & 0x01) != 0; });
}

bool SERIALTOOL_INTERFACE::HasWireless(const QString &serialNumber) {
  return QueryTool(serialNumber, false, [](const TOOL_DATA &t) { return (t.OptionFlags & 0x02) != 0; });
}

// Counts tools without a serial number too, unlike GetSerials.
// SERIALTOOL_MANAGER::SetConfiguration uses this count, so a port whose only tool has no serial
// number can still be configured.
int SERIALTOOL_INTERFACE::GetToolCount() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return int(Protocol.Tools().size());
}

// Tools without a serial number are listed as well: node 1 with serial T100 and node 2 with none
// give "1:T100;2:".
QString SERIALTOOL_INTERFACE::DescribeTools() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  QStringList parts;
  for (const TOOL_DATA &tool : Protocol.Tools())
    parts << WFormat("%u:%s", unsigned(tool.Node), tool.SerialNumber);
  return parts.join(u';');
}
