// Tester list records: written records read back, and the import file's comma form.
#include "instruments/tester_list_records.h"

#include <gtest/gtest.h>

using namespace ZRIG_LIST;

namespace {

TEMPLATE_DATA MakeTemplate(std::initializer_list<double> points) {
  TEMPLATE_DATA t;
  t.ModelNumber = u"CW-50"_qs;
  t.Description = u"Click \u20ac wrench \u00ff, 50"_qs;
  t.ToolType = u"Click Wrench"_qs;
  t.RatedTorque = 50;
  t.RatedTorqueUnits = u"N\u00b7m"_qs;
  t.CalibrateAcrossRange = u'Y';
  t.RepeatCount = 5;
  t.UpperPercentage = 4;
  t.LowerPercentage = 4;
  int i = 0;
  for (double p : points) t.SetPoints[i++] = p;
  const char16_t modes[7] = {u'N', u'Y', u'N', u'Y', u'N', u'N', u'Y'};
  std::copy(modes, modes + 7, t.AllowedModes);
  return t;
}

// Takes a record through bytes and back, so what the readers get has passed the code page and the
// line splitting.
QString Line(const QString &record) { return SplitLines(QByteArrayView(EncodeRecord(record))).first(); }

}  // namespace

TEST(TesterListRecords, TemplatesRoundTripInBothForms) {
  struct CASE {
    std::initializer_list<double> Points;
    bool Extended;
    char16_t AddSetting;
    std::vector<double> Expected;
  };
  // Expected is what comes back, not what was set. In the plain form {0, 60, 100} closes up to
  // {60, 100}; in the extended form a zero in first place drops the 60 as well.
  const CASE cases[] = {
      {{20, 60, 100}, false, u'N', {20, 60, 100}},
      {{20, 60, 100, 10, 30, 40, 50}, false, u'N', {20, 60, 100, 10, 30, 40, 50}},
      {{0, 60, 100}, false, u'N', {60, 100}},  // zeros are left out
      {{20, -30.5, 100}, true, u'Y', {20, -30.5, 100}},
      {{0, 60}, true, u'Y', {}},  // no first set point: no points at all
  };
  for (const CASE &c : cases) {
    TEMPLATE_DATA t = MakeTemplate(c.Points);
    t.AddSetting = c.AddSetting;
    t.SettingUnits = u"turns"_qs;
    t.DefaultSettings[0] = u"1.5"_qs;
    t.DefaultSettings[2] = u"3"_qs;
    const QString record = BuildTemplateRecord(t, c.Extended);
    if (!c.Extended) EXPECT_FALSE(record.endsWith(QChar(FIELD_SEPARATOR)));
    const QByteArray bytes = EncodeRecord(record);
    // One line end per record: a second one would split it into two lines.
    EXPECT_EQ(bytes.count("\r\n"), 1);
    EXPECT_TRUE(bytes.contains("\x80"));  // the euro in code page 1252
    TEMPLATE_DATA back;
    bool extended = false;
    ASSERT_TRUE(ReadTemplateLine(Line(record), back, &extended)) << record.toStdString();
    EXPECT_EQ(extended, c.Extended);
    EXPECT_EQ(back.ModelNumber, t.ModelNumber);
    EXPECT_EQ(back.Description, u"Click \u20ac wrench y, 50"_qs);
    EXPECT_EQ(back.RatedTorqueUnits, t.RatedTorqueUnits);
    EXPECT_EQ(back.CalibrateAcrossRange, u'Y');
    EXPECT_EQ(back.RepeatCount, 5);
    EXPECT_TRUE(std::equal(t.AllowedModes, t.AllowedModes + 7, back.AllowedModes));
    // All ten places are compared, so points left over past the expected ones fail too.
    for (int i = 0; i < 10; ++i)
      EXPECT_DOUBLE_EQ(back.SetPoints[i], i < int(c.Expected.size()) ? c.Expected[i] : 0) << i;
    if (c.Extended) {
      EXPECT_EQ(back.AddSetting, u'Y');
      EXPECT_EQ(back.SettingUnits, u"turns"_qs);
      if (!c.Expected.empty()) {
        EXPECT_EQ(back.DefaultSettings[0], u"1.5"_qs);
        // The gap must come back as a gap, or "3" would move to the second setting.
        EXPECT_EQ(back.DefaultSettings[1], QString());
        EXPECT_EQ(back.DefaultSettings[2], u"3"_qs);
      }
    }
  }
}

TEST(TesterListRecords, ExtendedFlagsFieldAndModeOrder) {
  TEMPLATE_DATA t = MakeTemplate({100});
  const QChar sep(FIELD_SEPARATOR);
  // In the extended form field 5 packs three values without a separator: the across-range flag,
  // the add-setting flag and the setting units, as in "YYclicks".
  EXPECT_EQ(BuildTemplateRecord(t, true).split(sep)[5], u"YN"_qs);
  t.AddSetting = u'Y';
  EXPECT_EQ(BuildTemplateRecord(t, true).split(sep)[5], u"YY"_qs);
  t.SettingUnits = u"clicks"_qs;
  EXPECT_EQ(BuildTemplateRecord(t, true).split(sep)[5], u"YYclicks"_qs);
  // Record order Dial, Click, Pulse, Clutch, Stall, Screwdriver, Graph.
  EXPECT_EQ(BuildTemplateRecord(t, false).split(sep)[9], u"NYNYNNY"_qs);
}

TEST(TesterListRecords, ThirteenFieldCommaLineReadsAsPlainTemplate) {
  // Ten fixed fields and three set points make thirteen. The comma inside the quotes belongs to
  // the text, the blanks around the quotes are dropped, and byte B7 is the middle dot in code page
  // 1252.
  const QByteArray line = "DW-100, \"Dial, 100\" ,Dial Wrench,100,N\xb7m,Y,5,4,4,NYNNNNY,20,60,100\r\n";
  const QStringList lines = SplitLines(QByteArrayView(line));
  TEMPLATE_DATA t;
  // Starts as true, so the check below proves that the reader sets it.
  bool extended = true;
  ASSERT_TRUE(ReadTemplateLine(lines.first(), t, &extended));
  EXPECT_FALSE(extended);
  EXPECT_EQ(t.Description, u"Dial, 100"_qs);
  EXPECT_EQ(t.RatedTorqueUnits, u"N\u00b7m"_qs);
  // The record's order is not the array's: the second letter lands at index 3.
  EXPECT_EQ(t.AllowedModes[3], u'Y');  // Click
  EXPECT_EQ(t.AllowedModes[6], u'Y');  // Graph
  EXPECT_EQ(t.AllowedModes[0], u'N');
  EXPECT_DOUBLE_EQ(t.SetPoints[2], 100);
  EXPECT_DOUBLE_EQ(t.SetPoints[3], 0);
  // Field 10 with six characters, or a letter other than Y/N, or lower case: skipped.
  for (const char *bad :
       {"A,d,t,1,N,Y,5,4,4,NYNNNY", "A,d,t,1,N,Y,5,4,4,NYNNNNX", "A,d,t,1,N,Y,5,4,4,nynnnny"})
    EXPECT_FALSE(ReadTemplateLine(QString::fromLatin1(bad), t)) << bad;
}

TEST(TesterListRecords, TargetsRoundTripAndDecodeTexts) {
  TARGET_DATA t;
  t.Name = u"T1"_qs;
  // The line end would cut the record in two, so each of its two characters is written as a space.
  t.Description = u"Wheel nut\r\nfront"_qs;
  t.Target = 120.5;
  t.Units = u"N\u00b7m"_qs;
  t.UpperPercentage = 5;
  t.LowerPercentage = 3;
  t.Direction = 1;
  t.ResultsPerTest = 3;
  t.ToolStop = 110;
  t.InternalSnugTorqueTrigger = u'N';
  t.AngleLimits = u'Y';
  t.SnugTorque = 10;
  t.AngleDirection = 0;
  t.AngleTarget = 90;
  t.AngleUpper = 100;
  t.AngleLower = 80;
  const QString record = BuildTargetRecord(t);
  EXPECT_TRUE(record.endsWith(QChar(FIELD_SEPARATOR)));  // the empty next target
  TARGET_DATA back;
  ASSERT_TRUE(ReadTargetLine(Line(record), back));
  EXPECT_EQ(back.Description, u"Wheel nut  front"_qs);
  EXPECT_EQ(back.Direction, 1);
  EXPECT_EQ(back.AngleLimits, u'Y');
  EXPECT_EQ(back.InternalSnugTorqueTrigger, u'N');
  EXPECT_EQ(back.AngleDirection, 0);
  EXPECT_DOUBLE_EQ(back.AngleUpper, 100);
  EXPECT_EQ(back.ResultsPerTest, 3);
  t.AngleLimits = u'N';  // angle direction written OFF
  ASSERT_TRUE(ReadTargetLine(Line(BuildTargetRecord(t)), back));
  // OFF reads back as 3, not as the 0 held in the structure, so this value does not survive when
  // angle limits are off.
  EXPECT_EQ(back.AngleDirection, 3);
  // Direction texts are accepted in lower case as well.
  EXPECT_EQ(DecodeDirection(u"ccw"), 2);
}

// Settings are told apart by position alone, so an empty one between two others has to keep its
// place.
TEST(TesterListRecords, ToolSettingsKeepTheirPositions) {
  TOOL_DATA t;
  t.SerialNumber = u"SN1"_qs;
  t.ModelNumber = u"CW-50"_qs;
  t.Settings[0] = u"1"_qs;
  t.Settings[2] = u"3"_qs;
  TOOL_DATA back;
  ASSERT_TRUE(ReadToolLine(Line(BuildToolRecord(t, true)), back));
  EXPECT_EQ(back.Settings[0], u"1"_qs);
  EXPECT_EQ(back.Settings[1], QString());
  EXPECT_EQ(back.Settings[2], u"3"_qs);
  EXPECT_EQ(BuildToolRecord(t, false), u"SN1\u00ffCW-50"_qs);
  t.Settings[0].clear();
  t.Settings[2].clear();
  // With no setting filled in, asking for settings adds nothing, not even trailing separators.
  EXPECT_EQ(BuildToolRecord(t, true), u"SN1\u00ffCW-50"_qs);
  EXPECT_FALSE(ReadToolLine(u"no tool,X"_qs, back));
}
