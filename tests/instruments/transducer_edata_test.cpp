// The tester's 128-byte transducer record: fields at their offsets, the number texts, the hex
// form and the round trip.
#include "instruments/transducer_edata.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cstring>

#include "support/test_env.h"

namespace {

// The field's bytes as text (bytes above 0x7F shown as \xNN).
std::string Field(const TRANSDUCER_EDATA &r, int offset, int width) {
  std::string s;
  for (int i = 0; i < width; ++i) {
    const uint8_t b = r.Raw()[size_t(offset + i)];
    // Control bytes and 0x7F are escaped as well, so a zero byte reads \x00 and cannot pass for
    // the blank that pads the text fields.
    if (b >= 0x20 && b < 0x7F)
      s += char(b);
    else
      s += "\\x" + QString::number(b, 16).rightJustified(2, u'0').toStdString();
  }
  return s;
}

// The most significant byte comes first: bytes 00 00 1C 20 give 7200. The shifts run on uint32_t,
// so a top byte of 0x80 or more does not shift into a signed sign bit; the cast at the end
// restores the sign.
int32_t BigEndian(const TRANSDUCER_EDATA &r, int offset) {
  const auto &b = r.Raw();
  return int32_t(uint32_t(b[size_t(offset)]) << 24 | uint32_t(b[size_t(offset + 1)]) << 16 |
                 uint32_t(b[size_t(offset + 2)]) << 8 | b[size_t(offset + 3)]);
}

TEST(TransducerEdata, FreshRecordHeadAndTextFields) {
  TRANSDUCER_EDATA r;
  // A record built without arguments is 128 zero bytes, two hex digits to the byte.
  EXPECT_EQ(r.GetHexText(), QString(256, u'0'));

  // Four digits fill bytes 0 and 1, so the loop below starts at 2 to check that the rest stays
  // zero.
  TRANSDUCER_EDATA head(u"AA55");
  EXPECT_TRUE(head.HasHead());
  for (int i = 2; i < 128; ++i) EXPECT_EQ(head.Raw()[size_t(i)], 0) << i;

  // Twelve characters go into a ten-byte field: the last two are cut off and must not spill into
  // the model number at offset 12.
  r.SetSerialNumber(u"ABCDEFGHIJKL");
  EXPECT_EQ(Field(r, 2, 10), "ABCDEFGHIJ");
  EXPECT_EQ(r.GetSerialNumber(), u"ABCDEFGHIJ");
  // The shorter text has to overwrite the old one to the field's end, or CDEFGHIJ would still
  // follow. The getter drops the padding blanks.
  r.SetSerialNumber(u"AB");
  EXPECT_EQ(Field(r, 2, 10), "AB        ");
  EXPECT_EQ(r.GetSerialNumber(), u"AB");
  // Windows-1252 both ways: the euro sign is byte 0x80, a character it lacks is '?'.
  r.SetModelNumber(u"M€\u4e00");
  EXPECT_EQ(Field(r, 12, 3), "M\\x80?");
  EXPECT_EQ(r.GetModelNumber(), u"M€?");
}

TEST(TransducerEdata, NumberFieldsAtTheirOffsets) {
  struct CASE {
    double Capacity;
    const char *Text;
  };
  // The capacity field is eight bytes, padded with blanks on the right. 99999999 just fills it,
  // and 12345.5 has its decimals rounded away although there would be room for them.
  for (const CASE &c : {CASE{100, "100     "},
                        {2.5, "2.5     "},
                        {0, "0       "},
                        {123456, "123456  "},
                        {99999999, "99999999"},
                        {12345.5, "12346   "},
                        {-12345.5, "-12346  "}}) {
    TRANSDUCER_EDATA r;
    ASSERT_TRUE(r.SetCapacity(c.Capacity)) << c.Capacity;
    // One SetCapacity writes the same text in three places, so a change to one offset must keep
    // the other two in step.
    for (int offset : {23, 48, 56}) EXPECT_EQ(Field(r, offset, 8), c.Text) << c.Capacity << " at " << offset;
  }
  // A capacity whose digits do not fit is refused, never cut into another number.
  TRANSDUCER_EDATA big;
  ASSERT_TRUE(big.SetCapacity(5));
  // 1e8 needs nine digits. The check after it shows that the refused call leaves the earlier
  // capacity of 5 in place.
  EXPECT_FALSE(big.SetCapacity(1e8));
  EXPECT_EQ(big.GetCapacity(), 5);
  EXPECT_FALSE(big.SetPositive(1e6));

  struct MV {
    double Value;
    const char *Text;
  };
  // This field has six bytes. A fraction keeps trailing zeros up to the width (0.7500), while the
  // whole number 2 is padded with blanks; 999999 still fits, where 1e6 above was refused.
  for (const MV &c : {MV{1.2345, "1.2345"}, {2, "2     "}, {0.75, "0.7500"}, {999999, "999999"}}) {
    TRANSDUCER_EDATA r;
    ASSERT_TRUE(r.SetPositive(c.Value));
    EXPECT_EQ(Field(r, 31, 6), c.Text) << c.Value;
  }
}

TEST(TransducerEdata, UnitsAnglePulsesAndDirection) {
  TRANSDUCER_EDATA r;
  r.SetUnits(u"lbf·ft");
  EXPECT_EQ(r.Raw()[22], 3);
  EXPECT_FALSE(r.HasSecondMarker());
  // kN·m is stored as code 0 plus the second marker, so byte 22 alone does not tell the unit.
  r.SetUnits(u"kN·m");
  EXPECT_EQ(r.Raw()[22], 0);
  EXPECT_TRUE(r.HasSecondMarker());
  EXPECT_EQ(r.GetUnits(), u"kN·m");
  // 44 zero digits are bytes 0 to 21, which puts 0d into byte 22, the unit code. GetUnits reads
  // code 13 as N·m.
  TRANSDUCER_EDATA code13(QString(44, u'0') + u"0d"_qs);
  EXPECT_EQ(code13.Raw()[22], 13);
  EXPECT_EQ(code13.GetUnits(), u"N·m");

  TRANSDUCER_EDATA angle;
  angle.SetSupportsAngle(true);
  // Four digits cannot hold 36000, so the field takes 3600 and byte 43 becomes 2, which makes the
  // getter multiply by ten.
  angle.SetPulsesPerRevolution(36000);
  EXPECT_EQ(Field(angle, 44, 4), "3600");
  EXPECT_EQ(angle.Raw()[43], 2);
  EXPECT_EQ(angle.GetPulsesPerRevolution(), 36000);
  // Without angle support byte 43 stays 0. Nothing then records the factor, and 36000 reads back
  // as 3600.
  TRANSDUCER_EDATA noAngle;
  noAngle.SetPulsesPerRevolution(36000);
  EXPECT_EQ(noAngle.Raw()[43], 0);
  EXPECT_EQ(noAngle.GetPulsesPerRevolution(), 3600);
  // A hostile angle byte saturates instead of overflowing.
  TRANSDUCER_EDATA hostile(angle.GetHexText().replace(86, 2, u"ff"_qs));
  // Digits 86 and 87 of the hex text are byte 43, here 0xFF in place of 2.
  EXPECT_EQ(hostile.GetPulsesPerRevolution(), INT32_MAX);

  TRANSDUCER_EDATA d;
  d.SetDate(TIME64(1'000'000'000), TRANSDUCER_EDATA::FIRST_DATE);
  d.SetDate(TIME64(1'000'000'000), TRANSDUCER_EDATA::SECOND_DATE);
  // With a zero positive value FixDirection moves the negative 1.9 over and leaves zero behind.
  // Afterwards the first date is cleared, the second is kept, and bytes 64 and 65 hold the second
  // marker.
  d.SetPositive(0);
  d.SetNegative(1.9);
  d.FixDirection();
  EXPECT_EQ(d.GetPositive(), 1.9);
  EXPECT_EQ(d.GetNegative(), 0);
  EXPECT_EQ(d.Raw()[64], 0x5A);
  EXPECT_EQ(d.Raw()[65], 0xA5);
  EXPECT_TRUE(d.HasSecondMarker());
  EXPECT_EQ(d.GetFirstDate(), TIME64(0));
  EXPECT_EQ(d.GetSecondDate(), TIME64(1'000'000'000));
}

TEST(TransducerEdata, DatesCountFromTheLocalEpoch) {
  TEST_ENV::TIME_ZONE_GUARD zone("Europe/Berlin");
  TRANSDUCER_EDATA r;
  // 1998-01-01 01:00:00 Berlin = 1998-01-01 00:00:00 UTC = 883612800; one hour after the epoch.
  r.SetDate(TIME64(883612800 + 3600), TRANSDUCER_EDATA::FIRST_DATE);
  // Midnight in Berlin was 883609200, so the stored time lies 7200 seconds after it. Counting from
  // midnight UTC would give 3600.
  EXPECT_EQ(BigEndian(r, 66), 7200);
  EXPECT_EQ(r.GetFirstDate(), TIME64(883612800 + 3600));
}

TEST(TransducerEdata, ScaledValues) {
  TRANSDUCER_EDATA r;
  r.Clear();
  r.SetValue(0, 1.5);
  // Value i is an integer at 70 + 4i with a power of ten at 96 + i: 1.5 is kept as 150000000 with
  // 8 decimals.
  EXPECT_EQ(BigEndian(r, 70), 150000000);
  EXPECT_EQ(r.Raw()[96], 8);
  EXPECT_DOUBLE_EQ(r.GetValue(0), 1.5);
  r.SetValue(1, -3e9);
  // The exponent byte is signed. -3e9 is beyond a 32-bit integer, so it is stored as -30000000
  // with exponent -2, to be multiplied by 100.
  EXPECT_EQ(int8_t(r.Raw()[97]), -2);
  EXPECT_DOUBLE_EQ(r.GetValue(1), -3e9);
  r.SetValue(2, std::nan(""));
  // NaN has no integer form and is stored as a plain 0 at 70 + 4 * 2.
  EXPECT_EQ(BigEndian(r, 78), 0);
  r.NormaliseValues();
  EXPECT_TRUE(r.HasValues());
  // Group 4-6 holds only empties and a zero: it turns empty whole.
  r.SetValue(4, 0);
  r.NormaliseValues();
  for (int i = 3; i < 6; ++i) {
    // An empty value is the integer 0x80000000 together with exponent byte 0x80, which sets it
    // apart from a stored zero.
    EXPECT_EQ(uint32_t(BigEndian(r, 70 + 4 * i)), 0x80000000u) << i;
    EXPECT_EQ(r.Raw()[size_t(96 + i)], 0x80) << i;
  }
  // The third value is already the zero left by NaN, so the first group now holds nothing but
  // zeros and is emptied too. An empty value still reads as 0.0.
  r.SetValue(0, 0);
  r.SetValue(1, 0);
  r.NormaliseValues();
  EXPECT_FALSE(r.HasValues());
  EXPECT_EQ(r.GetValue(0), 0.0);
}

TEST(TransducerEdata, HexTextDecoding) {
  TRANSDUCER_EDATA r;
  r.SetSerialNumber(u"SN1");
  const QString hex = r.GetHexText();
  EXPECT_FALSE(TRANSDUCER_EDATA(hex.toUpper()).Differs(r));
  // A pair that does not start with a digit reads 0; a pair "7g" reads its leading digit.
  TRANSDUCER_EDATA bad(u"zz7gAB");
  EXPECT_EQ(bad.Raw()[0], 0);
  EXPECT_EQ(bad.Raw()[1], 7);
  EXPECT_EQ(bad.Raw()[2], 0xAB);
  // A short text leaves the bytes beyond as they were.
  TRANSDUCER_EDATA keep = r;
  keep.SetFromHexText(u"ff");
  EXPECT_EQ(keep.Raw()[0], 0xFF);
  EXPECT_EQ(keep.GetSerialNumber(), u"SN1");
}

TEST(TransducerEdata, RandomRecordsRoundTrip) {
  // The fixed seed gives the same 200 records on each run, so a failure can be repeated.
  QRandomGenerator rng(4711);
  for (int n = 0; n < 200; ++n) {
    TRANSDUCER_EDATA r;
    r.Clear();
    // Numbers below 2^30 take at most six characters in base 36 and eight in base 16, so neither
    // text is cut.
    r.SetSerialNumber(QString::number(rng.bounded(1u << 30), 36));
    r.SetModelNumber(QString::number(rng.bounded(1u << 30), 16));
    ASSERT_TRUE(r.SetCapacity(rng.bounded(1e7)));
    r.SetUnits(n % 3 ? u"cN·m" : u"kp·cm");
    r.SetPositive(rng.bounded(4.0));
    r.SetNegative(rng.bounded(4.0));
    r.FixDirection();
    r.SetSupportsAngle(n % 2);
    r.SetPulsesPerRevolution(int32_t(rng.bounded(100000)));
    for (int i = 0; i < 6; ++i) r.SetValue(i, rng.bounded(2e6) - 1e6);
    r.NormaliseValues();
    r.SetHead();
    const TRANSDUCER_EDATA back(r.GetHexText());
    // The copy is compared with r and not with the random inputs, because r already holds the
    // values rounded to its field widths.
    ASSERT_FALSE(back.Differs(r)) << r.GetHexText().toStdString();
    EXPECT_EQ(back.GetUnits(), r.GetUnits());
  }
}

TEST(TransducerEdata, NumberTextsAtRangeEdgesIgnoreTheLocale) {
  const bool comma = TEST_ENV::SetCommaDecimalLocale();
  struct CASE {
    double Value;
    const char *Trimmed, *Untrimmed;
  };
  // Untrimmed texts have five decimals below 1, five significant digits from 1 up and no decimals
  // from 10000 on. Trimming turns 12.340 into 12.34 and 1.0000 into 1, yet leaves 0.50000 alone.
  // -10000.5 rounds away from zero.
  for (const CASE &c : {CASE{0.000009, "0", "0.00000"},
                        {0.00001, "0.00001", "0.00001"},
                        {0.5, "0.50000", "0.50000"},
                        {1, "1", "1.0000"},
                        {10, "10", "10.000"},
                        {12.34, "12.34", "12.340"},
                        {100, "100", "100.00"},
                        {1000, "1000", "1000.0"},
                        {10000, "10000", "10000"},
                        {-10000.5, "-10001", "-10001"},
                        {100000, "100000", "100000"},
                        {-0.25, "-0.25000", "-0.25000"}}) {
    EXPECT_EQ(FormatEDataNumber(c.Value, true).toStdString(), c.Trimmed) << c.Value;
    EXPECT_EQ(FormatEDataNumber(c.Value, false).toStdString(), c.Untrimmed) << c.Value;
  }
  // The locale goes back before the skip, since GTEST_SKIP returns from the test. The checks above
  // have run either way; the skip just reports that they ran without a decimal comma.
  TEST_ENV::RestoreCLocale();
  if (!comma) GTEST_SKIP() << "no comma-decimal locale on this machine";
}

}  // namespace
