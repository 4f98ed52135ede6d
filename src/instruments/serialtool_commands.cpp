/*
 * Builds the letter and payload of each command for a serial tool. The builders start from Plain,
 * which sets the letter on a fresh command, and then append their fields one after another, so the
 * order and width of the Append calls are the layout of the message. Truncated and AppendFixedText
 * make numbers and texts fit their fields before they are appended. Nothing is sent or remembered
 * here; the caller queues the returned command.
 */
#include "instruments/serialtool_commands.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/torque_units.h"

namespace {

// A setting as the tool takes it: the value plus a hair, truncated toward zero, kept within the
// field (a value the field cannot hold is pinned to its end rather than wrapped).
unsigned Truncated(double value, unsigned maximum) {
  // The hair rescues values that arithmetic left just below a whole number: 14.999999 becomes
  // 15.000009 and gives 15, while 14.9 still gives 14.
  const double v = std::trunc(value + 0.00001);
  if (!(v > 0)) return 0;  // also NaN
  // Compared before the cast, because converting a double that unsigned cannot hold is undefined
  // behaviour.
  return v >= double(maximum) ? maximum : unsigned(v);
}

void AppendFixedText(SERIALTOOL_COMMAND_DATA &c, const QString &text, int width) {
  // Cut or filled with zeros to exactly the width, so the fields after it keep their offsets. A
  // text that fills the width has no terminating zero.
  QByteArray bytes = CP1252::Encode(text).left(width);
  bytes.resize(width, '\0');
  c.Append(bytes.constData(), width);
}

}  // namespace

namespace SERIALTOOL_COMMANDS {

SERIALTOOL_COMMAND_DATA Plain(char letter) {
  SERIALTOOL_COMMAND_DATA c;
  c.Letter = letter;
  return c;
}

SERIALTOOL_COMMAND_DATA D(char selector) {
  SERIALTOOL_COMMAND_DATA c = Plain('D');
  c.AppendByte(uint8_t(selector));
  return c;
}

SERIALTOOL_COMMAND_DATA DWithFloat(char selector, double value) {
  SERIALTOOL_COMMAND_DATA c = D(selector);
  c.AppendFloat(float(value));
  return c;
}

SERIALTOOL_COMMAND_DATA DWithWord(char selector, uint16_t value) {
  SERIALTOOL_COMMAND_DATA c = D(selector);
  c.AppendWord(value);
  return c;
}

SERIALTOOL_COMMAND_DATA DWithByte(char selector, uint8_t value) {
  SERIALTOOL_COMMAND_DATA c = D(selector);
  c.AppendByte(value);
  return c;
}

SERIALTOOL_COMMAND_DATA E1(bool on) {
  SERIALTOOL_COMMAND_DATA c = Plain('E');
  c.AppendByte('1');
  c.AppendByte(on ? 1 : 0);
  return c;
}

SERIALTOOL_COMMAND_DATA B(uint8_t value) {
  SERIALTOOL_COMMAND_DATA c = Plain('B');
  c.AppendByte(value);
  return c;
}

SERIALTOOL_COMMAND_DATA Options(const SERIALTOOL_TOOL_OPTIONS &o) {
  SERIALTOOL_COMMAND_DATA c = Plain('C');
  uint16_t units = 0;
  // Bits 0 to 11 are the units and 13 to 15 the switches below; bit 12 stays clear. Units 0 and 2
  // with AutoZero give 0x0005 | 0x2000 = 0x2005.
  for (int k = 0; k < 12; ++k)
    if (o.UnitFlags[size_t(k)] != 0) units |= uint16_t(1u << k);
  if (o.AutoZero) units |= 1u << 13;
  if (o.AutoReset) units |= 1u << 14;
  if (o.Vibrate) units |= 1u << 15;
  uint8_t flags = 0;
  if (o.Wireless) flags |= 0x01;
  if (o.Inverse) flags |= 0x04;
  if (o.Angle) flags |= 0x08;
  if (o.Locked) flags |= 0x10;
  // Format 0 leaves both date bits clear. Wireless, Locked and format 1 together give 0x01 | 0x10
  // | 0x40 = 0x51.
  if (o.DateFormat == 1) flags |= 0x40;
  if (o.DateFormat == 2) flags |= 0x80;
  c.AppendWord(units);
  c.AppendByte(flags);
  c.AppendByte(o.HoldTime);
  c.AppendWord(o.SleepTime);
  c.AppendWord(o.ThresholdX10);
  c.AppendByte(o.NodeNumber);
  c.AppendWord(o.TorqueCrsX10);
  return c;
}

SERIALTOOL_COMMAND_DATA Target(const SERIALTOOL_TARGET &t) {
  SERIALTOOL_COMMAND_DATA c = Plain('T');
  // Up to 8 UTF-16 characters, the terminating zero counted; a long work id fills all 16 bytes.
  uint8_t workId[16] = {};
  // A work id of 3 characters gives 4 and the rest of the field stays zero; one of 8 or more gives
  // 8, and then no zero follows the text.
  const int chars = int(std::min<qsizetype>(t.WorkId.size() + 1, 8));
  for (int i = 0; i < chars && i < t.WorkId.size(); ++i) {
    const char16_t ch = t.WorkId.at(i).unicode();
    workId[2 * i] = uint8_t(ch & 0xFF);
    workId[2 * i + 1] = uint8_t(ch >> 8);
  }
  c.Append(workId, 16);
  c.AppendFloat(float(t.TargetTorque));
  // Percentages and angle tolerances have one byte each: 300 goes out as 255, a negative value as
  // 0.
  c.AppendByte(uint8_t(Truncated(t.UpperPercent, 255)));
  c.AppendByte(uint8_t(Truncated(t.LowerPercent, 255)));
  c.AppendFloat(float(t.SnugTorque));
  c.AppendWord(uint16_t(Truncated(t.AngleTarget, 0xFFFF)));
  c.AppendByte(uint8_t(Truncated(t.AngleUpper, 255)));
  c.AppendByte(uint8_t(Truncated(t.AngleLower, 255)));
  const int unit = FindUnit(t.UnitName);
  // A unit name that FindUnit does not know goes out as 0xFF, so the negative result is never sent
  // as if it were an index.
  c.AppendByte(unit < 0 ? 0xFF : uint8_t(unit));
  c.AppendWord(uint16_t(std::clamp(t.ResultsPerTest, 0, 0xFFFF)));
  // Position in the high four bits, count in the low four: target 2 of 3 gives 0x23. The clamp to
  // 15 keeps a large count from spilling into the position.
  c.AppendByte(uint8_t((std::clamp(t.Position, 0, 15) << 4) | std::clamp(t.Count, 0, 15)));
  return c;
}

SERIALTOOL_COMMAND_DATA Configuration(const QString &serialNumber, const QString &modelNumber,
                                      const QString &versionText, uint16_t ratedCapacity, bool radio915,
                                      uint8_t unitIndex, uint16_t capacity) {
  SERIALTOOL_COMMAND_DATA c = Plain('S');
  AppendFixedText(c, serialNumber, 12);
  AppendFixedText(c, modelNumber, 6);
  AppendFixedText(c, versionText, 6);
  c.AppendWord(ratedCapacity);
  c.AppendByte(radio915 ? 1 : 0);
  c.AppendByte(unitIndex);
  c.AppendWord(capacity);
  return c;
}

SERIALTOOL_COMMAND_DATA Clock(TIME64 now) {
  SERIALTOOL_COMMAND_DATA c = Plain('X');
  std::tm tm{};
  LocalTime64(now, tm);
  // tm counts months from 0 and years from 1900, hence the corrections: a tm_year of 125 is 2025
  // and is sent as 25.
  const uint8_t fields[6] = {uint8_t(tm.tm_sec),  uint8_t(tm.tm_min),     uint8_t(tm.tm_hour),
                             uint8_t(tm.tm_mday), uint8_t(tm.tm_mon + 1), uint8_t((tm.tm_year + 1900) % 100)};
  c.Append(fields, 6);
  return c;
}

SERIALTOOL_COMMAND_DATA ReadingAck(uint8_t crcLow, uint8_t crcHigh) {
  SERIALTOOL_COMMAND_DATA c = Plain('R');
  c.AppendByte(crcLow);
  c.AppendByte(crcHigh);
  return c;
}

}  // namespace SERIALTOOL_COMMANDS
