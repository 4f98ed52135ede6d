/*
 * Holds the process-wide pointer to the installed tool access, which is not owned here, and
 * decodes two tool values: the packed options record and the nominal rating of a capacity.
 */
#include "instruments/serialtool_tool_access.h"

#include <QByteArray>

namespace {
SERIALTOOL_TOOL_ACCESS *Installed = nullptr;

uint16_t Word(const QByteArray &b, int at) { return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); }
}  // namespace

SERIALTOOL_TOOL_ACCESS *SerialToolAccess() { return Installed; }
void SetSerialToolAccess(SERIALTOOL_TOOL_ACCESS *access) { Installed = access; }

// A record under 11 bytes returns false with the options untouched; otherwise they are reset
// before being filled.
bool ParseToolOptions(const QByteArray &record, SERIALTOOL_TOOL_OPTIONS &o) {
  if (record.size() < 11) return false;
  o = SERIALTOOL_TOOL_OPTIONS();
  const uint16_t units = Word(record, 0);
  for (int k = 0; k < 12; ++k) o.UnitFlags[size_t(k)] = (units >> k) & 1u;
  o.AutoZero = (units >> 13) & 1u;
  o.AutoReset = (units >> 14) & 1u;
  o.Vibrate = (units >> 15) & 1u;
  const uint8_t flags = uint8_t(record[2]);
  o.Wireless = flags & 0x01;
  o.Inverse = (flags >> 2) & 1u;
  o.Angle = (flags >> 3) & 1u;
  o.Locked = (flags >> 4) & 1u;
  const uint8_t date = flags & 0xC0;
  // The top two bits choose the format: 0x40 gives 1, 0x80 gives 2, and both 0x00 and 0xC0 give 0.
  o.DateFormat = date == 0x40 ? 1 : date == 0x80 ? 2 : 0;
  o.HoldTime = uint8_t(record[3]);
  o.SleepTime = Word(record, 4);
  o.ThresholdX10 = Word(record, 6);
  o.NodeNumber = uint8_t(record[8]);
  o.TorqueCrsX10 = Word(record, 9);
  return true;
}

uint16_t RatedCapacityForNm(double x) {
  static const struct {
    double Below;
    uint16_t Rating;
  } kRatings[] = {{7, 3},       {17, 10},     {37, 25},      {100, 50},      {175, 150},
                  {265, 200},   {340, 330},   {341, 340},    {375, 350},     {440, 400},
                  {441, 440},   {750, 500},   {1150, 1000},  {1400, 1300},   {1600, 1500},
                  {1850, 1700}, {2350, 2000}, {2850, 2700},  {3200, 3000},   {3900, 3400},
                  {5200, 4500}, {7700, 6000}, {13000, 9500}, {27000, 20000}, {40000, 34000}};
  // The bounds must stay ascending because the first match wins: 6.9 gives 3, 7 gives 10, and 340
  // skips 330 to give 340.
  for (const auto &r : kRatings)
    if (x < r.Below) return r.Rating;
  return 47500;
}
