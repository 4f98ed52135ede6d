#pragma once
// The payloads of the commands the program sends to serial tools, built byte by byte into reset
// commands (no node, no window: queueing fills those). Pure functions; any thread.
#include <QString>
#include <array>
#include <cstdint>

#include "foundation/win_types.h"
#include "instruments/serialtool_records.h"

// The target sent with 'T' (torques in N·m).
struct SERIALTOOL_TARGET {
  QString WorkId;
  double TargetTorque = 0;
  QString UnitName;
  double UpperPercent = 0, LowerPercent = 0;
  double SnugTorque = 0;
  double AngleTarget = 0, AngleUpper = 0, AngleLower = 0;
  int Position = 1;  // place of this target in the chain, from 1
  int Count = 1;     // number of targets in the chain
  int ResultsPerTest = 0;
};

// The tool options sent with 'C' (the 'G' reply has the same layout).
struct SERIALTOOL_TOOL_OPTIONS {
  std::array<uint16_t, 12> UnitFlags{};  // non-zero: the k-th unit offered is enabled
  uint16_t AutoZero = 0, AutoReset = 0, Vibrate = 0, Inverse = 0, Angle = 0;
  uint8_t HoldTime = 0;       // seconds
  uint16_t SleepTime = 0;     // seconds, 0 disables
  uint16_t ThresholdX10 = 0;  // tenths of a percent
  int DateFormat = 0;         // 0, 1 or 2
  uint16_t Locked = 0, Wireless = 0;
  uint8_t NodeNumber = 0;
  uint16_t TorqueCrsX10 = 0;  // tenths of a millimetre
};

namespace SERIALTOOL_COMMANDS {
// A command without payload: N, H, Z, G, A, J, K, Y, f.
SERIALTOOL_COMMAND_DATA Plain(char letter);
// 'D' with its one-character selector alone ("2" "3" "4" "7" "8" "9"), then with a float (the
// calibration values "0" and "1"), a 16-bit value ("5" "6" "Z") or a byte ("K").
SERIALTOOL_COMMAND_DATA D(char selector);
SERIALTOOL_COMMAND_DATA DWithFloat(char selector, double value);
SERIALTOOL_COMMAND_DATA DWithWord(char selector, uint16_t value);
SERIALTOOL_COMMAND_DATA DWithByte(char selector, uint8_t value);
SERIALTOOL_COMMAND_DATA E1(bool on);
SERIALTOOL_COMMAND_DATA B(uint8_t value);
SERIALTOOL_COMMAND_DATA Options(const SERIALTOOL_TOOL_OPTIONS &options);
SERIALTOOL_COMMAND_DATA Target(const SERIALTOOL_TARGET &target);
SERIALTOOL_COMMAND_DATA Configuration(const QString &serialNumber, const QString &modelNumber,
                                      const QString &versionText, uint16_t ratedCapacity, bool radio915,
                                      uint8_t unitIndex, uint16_t capacity);
// 'X' with the local time of `now`: second, minute, hour, day, month, year modulo 100.
SERIALTOOL_COMMAND_DATA Clock(TIME64 now);
// 'R' acknowledging a reading by its two CRC bytes.
SERIALTOOL_COMMAND_DATA ReadingAck(uint8_t crcLow, uint8_t crcHigh);
}  // namespace SERIALTOOL_COMMANDS
