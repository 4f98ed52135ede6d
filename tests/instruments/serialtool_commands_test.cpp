// The payloads of the serial-tool commands, byte by byte.
#include "instruments/serialtool_commands.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/dates.h"
#include "support/test_env.h"

namespace {

// QByteArray::fromHex skips characters that are not hex digits, and an empty text gives an empty
// array, which the command without a payload relies on.
QByteArray Hex(const char *text) { return QByteArray::fromHex(text); }

// Puts four bytes together with the lowest first, whatever the host's own byte order, then copies
// the bits because a pointer cast would break the aliasing rules. The caller must make sure that
// offset + 3 lies inside the array.
float FloatAt(const QByteArray &b, int offset) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | uint8_t(b[offset + i]);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

TEST(SerialToolCommands, TargetLayout) {
  SERIALTOOL_TARGET t;
  t.WorkId = "W12";
  t.TargetTorque = 25.5;
  t.UnitName = "ft.lb";      // the full-stop spelling
  t.UpperPercent = 4.99999;  // plus a hair: 5
  t.LowerPercent = 300;      // more than a byte holds: pinned
  t.SnugTorque = 2.25;
  // The fraction is dropped, not rounded: 90.7 goes out as 90, the word 5A00.
  t.AngleTarget = 90.7;
  t.AngleUpper = 10;
  // A negative limit is pinned at 0, the lower end of the byte.
  t.AngleLower = -3;
  // Position and count share the last byte, position in the high four bits: 2 and 3 give 0x23.
  t.Position = 2;
  t.Count = 3;
  t.ResultsPerTest = 0x0102;
  const SERIALTOOL_COMMAND_DATA c = SERIALTOOL_COMMANDS::Target(t);
  EXPECT_EQ(c.Letter, 'T');
  const QByteArray p = c.Payload();
  // Stops the test on a wrong size, since the checks below index up to byte 33.
  ASSERT_EQ(p.size(), 34);
  // Text is UTF-16 with the low byte first, so three characters take 6 bytes and 10 zeros fill the
  // field.
  EXPECT_EQ(p.left(16), Hex("570031003200") + QByteArray(10, '\0'));
  EXPECT_FLOAT_EQ(FloatAt(p, 16), 25.5f);
  EXPECT_EQ(uint8_t(p[20]), 5);
  EXPECT_EQ(uint8_t(p[21]), 255);
  EXPECT_FLOAT_EQ(FloatAt(p, 22), 2.25f);
  EXPECT_EQ(p.mid(26, 2), Hex("5A00"));
  EXPECT_EQ(uint8_t(p[28]), 10);
  EXPECT_EQ(uint8_t(p[29]), 0);
  EXPECT_EQ(uint8_t(p[30]), 9);
  EXPECT_EQ(p.mid(31, 2), Hex("0201"));
  EXPECT_EQ(uint8_t(p[33]), 0x23);

  // A work id of 8 characters or more fills all 16 bytes without a terminating zero; an
  // unknown unit is 0xFF.
  t.WorkId = "ABCDEFGHIJ";
  t.UnitName = "furlongs";
  const QByteArray q = SERIALTOOL_COMMANDS::Target(t).Payload();
  EXPECT_EQ(q.left(16), Hex("41004200430044004500460047004800"));
  EXPECT_EQ(uint8_t(q[30]), 0xFF);
}

TEST(SerialToolCommands, ConfigurationOptionsAndSmallCommands) {
  const QByteArray s = SERIALTOOL_COMMANDS::Configuration("SN-123456789012", QString::fromUtf8("Mé"), "1.2",
                                                          0x0190, true, 4, 0x012C)
                           .Payload();
  ASSERT_EQ(s.size(), 30);
  // The serial number has 15 characters and its field 12, so the last three are cut off.
  EXPECT_EQ(s.left(12), QByteArray("SN-123456789"));
  EXPECT_EQ(s.mid(12, 6), Hex("4DE9") + QByteArray(4, '\0'));  // code page 1252, zero-filled
  EXPECT_EQ(s.mid(18, 6), QByteArray("1.2") + QByteArray(3, '\0'));
  EXPECT_EQ(s.mid(24), Hex("9001"
                           "01"
                           "04"
                           "2C01"));

  SERIALTOOL_TOOL_OPTIONS o;
  o.UnitFlags[0] = 1;
  // Any non-zero flag counts as one bit: 7 sets bit 11 of the first word (0xA801) and leaves bit
  // 12 clear.
  o.UnitFlags[11] = 7;
  o.AutoZero = 1;
  o.Vibrate = 1;
  o.Wireless = 1;
  o.Angle = 1;
  o.Locked = 1;
  o.DateFormat = 2;
  o.HoldTime = 3;
  o.SleepTime = 600;
  o.ThresholdX10 = 55;
  o.NodeNumber = 9;
  o.TorqueCrsX10 = 1234;
  EXPECT_EQ(SERIALTOOL_COMMANDS::Options(o).Payload(), Hex("01A8"
                                                           "99"
                                                           "03"
                                                           "5802"
                                                           "3700"
                                                           "09"
                                                           "D204"));
  // Starts again from the defaults so that no earlier option lingers. The switches left out above
  // are set here, and their bits (0x4000 and 0x44) overlap none of those in 0xA801 and 0x99.
  o = {};
  o.Inverse = 1;
  o.AutoReset = 1;
  o.DateFormat = 1;
  EXPECT_EQ(SERIALTOOL_COMMANDS::Options(o).Payload(), Hex("0040"
                                                           "44"
                                                           "00"
                                                           "0000"
                                                           "0000"
                                                           "00"
                                                           "0000"));

  // The letter travels apart from the payload, whose first byte in the D and E rows is the
  // sub-command character. Numbers follow low byte first: 12.5 is 0x41480000, sent as 00004841.
  struct CASE {
    SERIALTOOL_COMMAND_DATA command;
    char letter;
    const char *payload;
  } cases[] = {
      {SERIALTOOL_COMMANDS::DWithFloat('1', 12.5), 'D', "3100004841"},
      {SERIALTOOL_COMMANDS::DWithFloat('0', -1.0), 'D', "30000080BF"},
      {SERIALTOOL_COMMANDS::D('3'), 'D', "33"},
      {SERIALTOOL_COMMANDS::DWithWord('5', 0x1234), 'D', "353412"},
      {SERIALTOOL_COMMANDS::DWithWord('Z', 7), 'D', "5A0700"},
      {SERIALTOOL_COMMANDS::DWithByte('K', 4), 'D', "4B04"},
      {SERIALTOOL_COMMANDS::E1(true), 'E', "3101"},
      {SERIALTOOL_COMMANDS::E1(false), 'E', "3100"},
      {SERIALTOOL_COMMANDS::B(0x7F), 'B', "7F"},
      {SERIALTOOL_COMMANDS::ReadingAck(0xAB, 0xCD), 'R', "ABCD"},
      {SERIALTOOL_COMMANDS::Plain('J'), 'J', ""},
  };
  for (const CASE &c : cases) {
    EXPECT_EQ(c.command.Letter, c.letter) << c.payload;
    EXPECT_EQ(c.command.Payload(), Hex(c.payload)) << c.payload;
  }
}

TEST(SerialToolCommands, ClockIsTheLocalTime) {
  TEST_ENV::TIME_ZONE_GUARD zone("Europe/Berlin");
  // 2031-07-04 23:30:15 in Berlin (summer time) is 21:30:15 UTC.
  const TIME64 t = MakeLocalTime(2031, 7, 4, 23, 30, 15);
  EXPECT_EQ(t.Seconds, 1940967015);
  // Second, minute, hour, day, month and year less 2000, one binary byte each: hour 0x17 is 23,
  // where UTC would give 21 (0x15), and 0x1F is 31.
  EXPECT_EQ(SERIALTOOL_COMMANDS::Clock(t).Payload(), Hex("0F1E1704071F"));
}
