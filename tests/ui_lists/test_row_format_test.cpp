/*
 * Checks the cells, flags and normalised values that the formatter makes from one stored test. A
 * table of cases states only what differs from a plain 12.5 N·m test; each case runs under an
 * English and a German locale, first as a whole row and then through a TEST_ROW_TEXTS shared by
 * many rows. Separate tests cover the reuse of number and time texts, the "No Target" name, tabs
 * in stored texts and the shorter row of the WEV edition. Locale, number separators and edition
 * are shared by the whole process, so a test that changes them has to put them back.
 */
#include "ui/lists/test_row_format.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <functional>
#include <map>

#include "foundation/dates.h"
#include "foundation/edition.h"
#include "foundation/locale_numbers.h"
#include "support/test_env.h"

namespace {

const QString CLOCKWISE = QString(QChar(0x21BB));
const QString COUNTER_CLOCKWISE = QString(QChar(0x21BA));

// An ordinary torque test of 12.5 N·m without target or tolerances.
TEST_ROW_VALUES BaseValues() {
  // Mode is left unset; the plain case expects the formatter to turn it into T.
  TEST_ROW_VALUES v;
  v.TestTime = MakeLocalTime(2024, 3, 5, 10, 20, 30);
  v.WorkId = QStringLiteral("W1");
  v.Units = QStringLiteral("N\u00B7m");
  v.Torque = 12.5;
  v.IsClockwise = QLatin1Char('Y');
  v.IsIsoTest = QLatin1Char('N');
  v.TransducerSerial = QStringLiteral("TR1");
  v.TransducerModel = QStringLiteral("M1");
  v.ModeText = QStringLiteral("Click");
  v.ToolType = QStringLiteral("Click");
  return v;
}

// The cells of BaseValues in en_GB, with the case's cells written over them.
QStringList ExpectedCells(const std::map<int, QString> &changes) {
  // The list is in column order, so a case's map key is simply the index here. Unset torque limits
  // (19 and 20) read "0", whereas unset angle limits (21 and 22) stay blank.
  QStringList cells{QStringLiteral("05/03/2024 10:20:30"),
                    "W1",
                    "",
                    CLOCKWISE,
                    "12.5",
                    "N\u00B7m",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "TR1",
                    "M1",
                    "Click",
                    "",
                    "0",
                    "0",
                    "",
                    "",
                    "",
                    ""};
  for (const auto &[column, text] : changes) cells[column] = text;
  return cells;
}

// Set changes a fresh BaseValues row and Cells names only the cells that then differ. Mode and
// Angle are what the row itself must hold afterwards, because the formatter writes its normalised
// values back into its input.
struct ROW_CASE {
  const char *Name;
  int32_t CalibrationId;
  std::function<void(TEST_ROW_VALUES &)> Set;
  std::map<int, QString> Cells;  // en_GB
  TEST_ROW_FLAGS Flags;
  QChar Mode;    // normalised mode
  double Angle;  // normalised angle
};

TEST_ROW_FLAGS None() { return {}; }
// An angle target is flagged only together with an angle.
TEST_ROW_FLAGS Angle(bool target) {
  TEST_ROW_FLAGS f;
  f.HasAngle = true;
  f.HasAngleTarget = target;
  return f;
}
TEST_ROW_FLAGS Power() {
  TEST_ROW_FLAGS f;
  f.HasPower = true;
  return f;
}

void Tolerances(TEST_ROW_VALUES &v, double target, double lower, double upper, char iso, const char *tool,
                double torque) {
  v.Target = target;
  v.LowerTolerance = lower;
  v.UpperTolerance = upper;
  v.IsIsoTest = QLatin1Char(iso);
  v.ToolType = QString::fromUtf8(tool);
  v.Torque = torque;
}

std::vector<ROW_CASE> Cases() {
  using C = std::map<int, QString>;
  const QChar T('T'), A('A'), P('P');
  // The torques 96.1 and 106.2 tell two rules apart. Against the target of 100 they are 3.9 % low
  // and 6.2 % high; against the reading they are 4.06 % low and 5.84 % high. With limits of 4 and
  // 6, the ISO rule therefore gives LOW and OK, the other rule OK and HIGH. The tool type "Other"
  // takes the second rule even when the ISO flag is set. The setter captures by value because it
  // outlives this call.
  auto verdict = [](double torque, char iso, const char *tool, double lower, double upper) {
    return [=](TEST_ROW_VALUES &v) { Tolerances(v, 100, lower, upper, iso, tool, torque); };
  };
  // The cells that go with verdict: target, torque, result and the two limits. The limits are
  // shown as stored, even where a zero means that this side is not checked.
  auto limits = [](const char *torque, const char *l, const char *u, const char *verdict) {
    return C{{2, "100"}, {4, torque}, {6, verdict}, {19, l}, {20, u}};
  };
  // With a limit on one side only, a torque within it gives an empty verdict and not OK. An ISO
  // upper limit of 100 or more can never be exceeded, because the deviation is a share of the
  // reading: for 1,000,000 against 100 it is 99.99 %.
  return {
      {"plain torque test", 0, [](TEST_ROW_VALUES &) {}, {}, None(), T, 0},
      {"thousands and counter-clockwise",
       0,
       [](TEST_ROW_VALUES &v) {
         v.Torque = 1234.5;
         v.IsClockwise = QLatin1Char('N');
       },
       {{3, COUNTER_CLOCKWISE}, {4, "1,234.5"}},
       None(),
       T,
       0},
      {"absolute set point -40 in a calibration list",
       5,
       [](TEST_ROW_VALUES &v) {
         // A negative set point is the target itself with its sign turned, so -40 gives 40 and the
         // stored 200 is not used. 39.9 is then well within 4 %.
         Tolerances(v, 200, 4, 6, 'Y', "Click", 39.9);
         v.SetPointPercentage = -40;
       },
       {{2, "40"}, {4, "39.9"}, {6, "OK"}, {18, "40"}, {19, "4"}, {20, "6"}},
       None(),
       T,
       0},
      {"40 % of a stored target of 200",
       5,
       [](TEST_ROW_VALUES &v) {
         // A positive set point is a percentage: 40 % of 200 is 80. Both tolerances are zero, so
         // there is no verdict.
         Tolerances(v, 200, 0, 0, 'Y', "Click", 80.1);
         v.SetPointPercentage = 40;
       },
       {{2, "80"}, {4, "80.1"}, {18, "40"}},
       None(),
       T,
       0},
      {"set point outside a calibration list",
       0,
       [](TEST_ROW_VALUES &v) {
         // The same values as in the case before, but calibration id 0 makes the formatter ignore
         // the set point: the target stays 200 and the set point cell is blank.
         Tolerances(v, 200, 0, 0, 'Y', "Click", 80.1);
         v.SetPointPercentage = 40;
       },
       {{2, "200"}, {4, "80.1"}},
       None(),
       T,
       0},
      {"ISO 96.1 low", 0, verdict(96.1, 'Y', "Click", 4, 6), limits("96.1", "4", "6", "LOW"), None(), T, 0},
      {"ISO 106.2 ok", 0, verdict(106.2, 'Y', "Click", 4, 6), limits("106.2", "4", "6", "OK"), None(), T, 0},
      {"N 96.1 ok", 0, verdict(96.1, 'N', "Click", 4, 6), limits("96.1", "4", "6", "OK"), None(), T, 0},
      {"N 106.2 high", 0, verdict(106.2, 'N', "Click", 4, 6), limits("106.2", "4", "6", "HIGH"), None(), T,
       0},
      {"Other 96.1 ok", 0, verdict(96.1, 'Y', "Other", 4, 6), limits("96.1", "4", "6", "OK"), None(), T, 0},
      {"Other 106.2 high", 0, verdict(106.2, 'Y', "Other", 4, 6), limits("106.2", "4", "6", "HIGH"), None(),
       T, 0},
      {"upper only, above", 0, verdict(106.2, 'N', "Click", 0, 6), limits("106.2", "0", "6", "HIGH"), None(),
       T, 0},
      {"upper only, inside", 0, verdict(100, 'N', "Click", 0, 6), limits("100", "0", "6", ""), None(), T, 0},
      {"lower only, below", 0, verdict(90, 'N', "Click", 4, 0), limits("90", "4", "0", "LOW"), None(), T, 0},
      {"ISO upper 100 never high", 0, verdict(1e6, 'Y', "Click", 4, 100),
       limits("1,000,000", "4", "100", "OK"), None(), T, 0},
      {"ISO upper 100 still low", 0, verdict(50, 'Y', "Click", 4, 100), limits("50", "4", "100", "LOW"),
       None(), T, 0},
      {"ISO upper 150 never high", 0, verdict(200, 'Y', "Click", 4, 150), limits("200", "4", "150", "OK"),
       None(), T, 0},
      {"ISO upper 150 alone", 0, verdict(200, 'Y', "Click", 0, 150), limits("200", "0", "150", ""), None(), T,
       0},
      {"power in watts",
       0,
       [](TEST_ROW_VALUES &v) {
         // 60 revolutions a minute are one a second, so the power is 10 * 2 * pi = 62.832 W.
         v.Mode = QLatin1Char('P');
         v.Torque = 10;
         v.Speed = 60;
       },
       {{4, "10"}, {11, "62.832 W"}},
       Power(),
       P,
       0},
      {"power in horsepower",
       0,
       [](TEST_ROW_VALUES &v) {
         // 10 lbf·ft are 13.558 N·m, which at one revolution a second gives 85.19 W. The expected
         // text fits 746 W to the horsepower; 745.7 would give 0.11424.
         v.Mode = QLatin1Char('P');
         v.Units = QStringLiteral("lbf\u00B7ft");
         v.Torque = 10;
         v.Speed = 60;
       },
       {{4, "10"}, {5, "lbf\u00B7ft"}, {11, "0.11419 hp"}},
       Power(),
       P,
       0},
      {"power in milliwatts",
       0,
       [](TEST_ROW_VALUES &v) {
         // The power drops the torque's sign, and 0.062832 W is small enough to be shown in
         // milliwatts.
         v.Mode = QLatin1Char('P');
         v.Torque = -0.01;
         v.Speed = 60;
       },
       {{4, "-0.01"}, {11, "62.832 mW"}},
       Power(),
       P,
       0},
      {"mode R with an angle is an angle test",
       0,
       [](TEST_ROW_VALUES &v) {
         // Outside a calibration list an angle turns mode R into an angle test.
         v.Mode = QLatin1Char('R');
         v.Angle = 30;
       },
       {{8, "30"}},
       Angle(false),
       A,
       30},
      {"mode R with an angle in a calibration list",
       5,
       [](TEST_ROW_VALUES &v) {
         // In a calibration list the same row is a torque test instead: the angle is set to 0 in
         // the row and its cell stays blank.
         v.Mode = QLatin1Char('R');
         v.Angle = 30;
       },
       {},
       None(),
       T,
       0},
      {"angle test with target, inside",
       0,
       [](TEST_ROW_VALUES &v) {
         // The verdict goes by the size of the angle, so -95 counts as 95 against the target of
         // 90, while the cell and the row keep the sign.
         v.Mode = QLatin1Char('A');
         v.Angle = -95;
         v.AngleTarget = 90;
         v.AngleUpper = 10;
         v.AngleLower = 5;
       },
       {{7, "90"}, {8, "-95"}, {9, "OK"}, {21, "5"}, {22, "10"}},
       Angle(true),
       A,
       -95},
      {"angle test above its upper limit only",
       0,
       [](TEST_ROW_VALUES &v) {
         // No lower limit is set, so its cell stays blank, yet the upper limit alone is enough for
         // HIGH.
         v.Mode = QLatin1Char('A');
         v.Angle = 101;
         v.AngleTarget = 90;
         v.AngleUpper = 10;
       },
       {{7, "90"}, {8, "101"}, {9, "HIGH"}, {22, "10"}},
       Angle(true),
       A,
       101},
      {"speed",
       0,
       [](TEST_ROW_VALUES &v) {
         v.Mode = QLatin1Char('S');
         v.Speed = 12.25;
       },
       {{10, "12.25"}},
       [] {
         TEST_ROW_FLAGS f;
         f.HasSpeed = true;
         return f;
       }(),
       QChar('S'),
       0},
      {"turns",
       0,
       [](TEST_ROW_VALUES &v) {
         v.Mode = QLatin1Char('U');
         // Turns are the angle divided by 360, so 540 gives 1.5. The row keeps its 540, but the
         // angle cell stays blank.
         v.Angle = 540;
       },
       {{12, "1.5"}},
       [] {
         TEST_ROW_FLAGS f;
         f.HasTurns = true;
         return f;
       }(),
       QChar('U'),
       540},
      {"pulse count, torque rate and certificate",
       0,
       [](TEST_ROW_VALUES &v) {
         // The pulse count and the certificate number are written without a thousands separator,
         // unlike a torque.
         v.PulseCount = 12345;
         v.TorqueRate = 0.25;
         v.CertificateNumber = 1001;
         v.ZRigSerial = QStringLiteral("Z9");
       },
       {{13, "12345"}, {14, "0.25"}, {23, "Z9"}, {24, "1001"}},
       None(),
       T,
       0},
  };
}

// The number separators are kept apart from Qt's default locale, so all three are set together;
// otherwise dates and numbers could follow different locales.
void UseLocale(const char *name) {
  const QLocale locale{QString::fromLatin1(name)};
  QLocale::setDefault(locale);
  SetDecimalSeparator(0, locale);
  SetThousandsSeparator(0, locale);
}

// en_GB number text in de_DE's separators.
QString German(const QString &text) {
  // Swaps both marks in a single pass: 1,234.5 becomes 1.234,5. Two replacements in a row would
  // turn the marks made by the first one back again.
  QString out = text;
  for (QChar &c : out) {
    if (c == QLatin1Char('.'))
      c = QLatin1Char(',');
    else if (c == QLatin1Char(','))
      c = QLatin1Char('.');
  }
  return out;
}

// Cells as one readable text for the failure report.
std::string Shown(const QStringList &cells) { return cells.join(QStringLiteral(" | ")).toStdString(); }

// Compares flag by flag, so a flag that is not named here goes unchecked.
bool SameFlags(const TEST_ROW_FLAGS &a, const TEST_ROW_FLAGS &b) {
  return a.HasAngle == b.HasAngle && a.HasSpeed == b.HasSpeed && a.HasPower == b.HasPower &&
         a.HasTurns == b.HasTurns && a.HasAngleTarget == b.HasAngleTarget;
}

class TestRowFormat : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override { UseLocale(GetParam()); }
  void TearDown() override {
    UseLocale("C");
    EDITION::Reset();
  }
  // Pins the zone, so that the local test time and its text do not depend on the machine.
  TEST_ENV::TIME_ZONE_GUARD Zone{"UTC"};
};

TEST_P(TestRowFormat, CasesGiveTheirWholeRows) {
  const bool german = QString::fromLatin1(GetParam()) == u"de_DE";
  for (const ROW_CASE &c : Cases()) {
    SCOPED_TRACE(c.Name);
    // A fresh row for each case, since formatting changes the row it is given.
    TEST_ROW_VALUES v = BaseValues();
    c.Set(v);
    TEST_ROW_FLAGS flags;
    const QStringList cells = FormatTestRowCells(v, c.CalibrationId, flags);
    QStringList expected = ExpectedCells(c.Cells);
    if (german) {
      expected[0] = QStringLiteral("05.03.24 10:20:30");
      // The number cells; texts and the date are not numbers.
      for (int column = 2; column < expected.size(); ++column)
        if (column != TEST_COL_UNITS && column < TEST_COL_TRANSDUCER)
          expected[column] = German(expected[column]);
      // These number columns lie beyond the transducer column, where the loop above stops, so they
      // are converted on their own.
      for (int column : {int(TEST_COL_SET_POINT), int(TEST_COL_LOWER_LIMIT), int(TEST_COL_UPPER_LIMIT),
                         int(TEST_COL_ANGLE_LOWER_LIMIT), int(TEST_COL_ANGLE_UPPER_LIMIT)})
        expected[column] = German(expected[column]);
    }
    EXPECT_EQ(Shown(cells), Shown(expected));
    EXPECT_TRUE(SameFlags(flags, c.Flags));
    EXPECT_EQ(v.Mode, c.Mode);
    EXPECT_EQ(v.Angle, c.Angle);
    // Formats the row a second time, now with its normalised values, so this also shows that
    // normalising twice changes nothing.
    EXPECT_EQ(FormatTestRow(v, c.CalibrationId, flags), cells.join(QLatin1Char('\t')));
  }
}

// A fill formats its rows through one TEST_ROW_TEXTS: rows that repeat a number, change it or
// come back to it show the same cells as rows formatted alone.
TEST_P(TestRowFormat, RowsOfOneFillGiveTheCellsOfRowsFormattedAlone) {
  // order holds pointers into this vector, so it must stay alive and unchanged while they are
  // used.
  const std::vector<ROW_CASE> cases = Cases();
  std::vector<const ROW_CASE *> order;
  // Each case comes twice in a row, to repeat its numbers, and the reversed pass below then
  // returns to values that others have replaced meanwhile.
  for (const ROW_CASE &c : cases) order.insert(order.end(), 2, &c);
  for (auto it = cases.rbegin(); it != cases.rend(); ++it) order.push_back(&*it);
  // This id takes the place of each case's own, so every case runs both inside and outside a
  // calibration list. The rows are compared with each other and not with the case's cells.
  for (const int32_t calibrationId : {0, 7}) {
    TEST_ROW_TEXTS texts;
    TEST_ROW_FLAGS shared, alone;
    for (const ROW_CASE *c : order) {
      SCOPED_TRACE(c->Name);
      // Two equal rows are needed, because formatting the first would hand normalised values to
      // the second.
      TEST_ROW_VALUES a = BaseValues(), b = BaseValues();
      c->Set(a);
      c->Set(b);
      EXPECT_EQ(Shown(FormatTestRowCells(a, calibrationId, shared, &texts)),
                Shown(FormatTestRowCells(b, calibrationId, alone)));
    }
    EXPECT_TRUE(SameFlags(shared, alone));
  }
}

TEST(TestRowFormatText, NumberTextsFollowEveryChangeOfValueAndZeroRule) {
  UseLocale("en_GB");
  // Each step is a way a kept text could be reused wrongly: the same value under another zero
  // rule, minus zero after zero, a value that comes back, and 0.1 + 0.2 followed by 0.3, which
  // differ only in their last bits.
  const struct {
    double Value;
    bool ShowZero;
  } steps[] = {{0.0, false},   {0.0, true},     {-0.0, true},      {0.0, true}, {1234.5, true},
               {1234.5, true}, {1234.25, true}, {0.1 + 0.2, true}, {0.3, true}, {0.0, false}};
  // One object serves all steps, so each text is asked for while that of the step before is still
  // kept.
  TEST_ROW_TEXTS texts;
  for (const auto &step : steps)
    EXPECT_EQ(texts.Number(TEST_COL_TORQUE, step.Value, step.ShowZero),
              FormatDecimalTrimmed(step.Value, GetDecimalsForValue(step.Value), true, step.ShowZero))
        << step.Value << " " << step.ShowZero;
  // Each column keeps its own last text.
  EXPECT_EQ(texts.Number(TEST_COL_TARGET, 50, true), u"50");
  // The torque column was last asked for a hidden zero; the 50 written for the target column must
  // not show up here.
  EXPECT_EQ(texts.Number(TEST_COL_TORQUE, 0, false), u"");
  UseLocale("C");
}

INSTANTIATE_TEST_SUITE_P(Locales, TestRowFormat, ::testing::Values("en_GB", "de_DE"));

TEST(TestRowFormatText, NoTargetIsEmptiedAndFlagsOnlyRise) {
  for (const char *name : {"No Target", "no target", "NO TARGET"}) {
    TEST_ROW_VALUES v = BaseValues();
    v.TargetName = QString::fromLatin1(name);
    TEST_ROW_FLAGS flags;
    FormatTestRowCells(v, 0, flags);
    EXPECT_TRUE(v.TargetName.isEmpty()) << name;
  }
  TEST_ROW_VALUES v = BaseValues();
  // The name has to match as a whole, in upper or lower case; a longer name that merely begins
  // with it is kept.
  v.TargetName = QStringLiteral("No Target 2");
  TEST_ROW_FLAGS flags;
  // Flags add up over the rows of a fill, so a row without speed must leave a flag that an earlier
  // row has set.
  flags.HasSpeed = true;
  FormatTestRowCells(v, 0, flags);
  EXPECT_EQ(v.TargetName, u"No Target 2");
  EXPECT_TRUE(flags.HasSpeed);
}

TEST(TestRowFormatText, TabsInsideStoredTextsStayInTheirCell) {
  TEST_ROW_VALUES v = BaseValues();
  // Tabs separate the cells of the joined row. Left in place, this one would add a cell and move
  // all later ones along by one, so it becomes a space.
  v.WorkId = QStringLiteral("A\tB");
  TEST_ROW_FLAGS flags;
  const QStringList cells = FormatTestRow(v, 0, flags).split(QLatin1Char('\t'));
  ASSERT_EQ(cells.size(), TEST_COLUMN_COUNT);
  EXPECT_EQ(cells[TEST_COL_WORK_ID], u"A B");
}

// The time cell (each day's text kept once made) reads as the dates module writes it, for times
// of one day met again, of other days and locales, of no time and out of range.
TEST(TestRowFormatText, TimeCellIsTheShortDateWithSecondsInEveryLocale) {
  // The first three fall on 5 March 2024 in UTC: 10:20:30, 11:21:31 and midnight. The next two lie
  // on either side of 01:00 UTC on 31 March 2024, when European clocks go forward. The rest are
  // the first second after the epoch, zero, a negative time, the start of 2100 and a time past the
  // year 3000.
  const int64_t times[] = {1709634030, 1709634030 + 3600 + 61, 1709596800, 1711846799, 1711846800,
                           1, 0, -5, 4102444800, 33000000000};
  // English comes round again after German, so a day's text kept under one locale would be noticed
  // if it were shown under another.
  for (const char *locale : {"en_GB", "de_DE", "en_GB"}) {
    // Holds a copy of the default locale, to be put back once this round's times are done.
    const QLocale previous;
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    for (const int64_t seconds : times) {
      TEST_ROW_VALUES v = BaseValues();
      v.TestTime = TIME64{seconds};
      TEST_ROW_FLAGS flags;
      EXPECT_EQ(FormatTestRowCells(v, 0, flags)[TEST_COL_TIME], CTimeToShortDateString(TIME64{seconds}, true, true))
          << locale << " " << seconds;
    }
    QLocale::setDefault(previous);
  }
}

TEST(TestRowFormatText, WevRowHasFourteenCells) {
  TEST_ENV::TIME_ZONE_GUARD zone("UTC");
  UseLocale("en_GB");
  // The edition is set for the whole process and this test has no fixture to restore it, so it is
  // reset at the end, as the locale is.
  EDITION::SetProduct(EDITION::PRODUCT::WEV);
  TEST_ROW_VALUES v = BaseValues();
  v.Angle = 0;
  v.AngleTarget = 45;  // a missing mode with an angle target is an angle test in this edition
  v.AngleLower = 5;
  v.Torque = 0;
  Tolerances(v, 100, 0, 6, 'N', "Click", 0);
  TEST_ROW_FLAGS flags;
  // This edition leaves the lower torque limit of zero blank instead of writing "0". The torque of
  // 0 gets no verdict, as only an upper limit is set, while the angle of 0 is LOW against 45 with
  // a lower limit of 5.
  const QStringList cells = FormatTestRowCells(v, 0, flags);
  EXPECT_EQ(Shown(cells), Shown({QStringLiteral("05/03/2024 10:20:30"), "W1", "100", CLOCKWISE, "0",
                                 "N\u00B7m", "", "45", "0", "LOW", "", "6", "5", ""}));
  EXPECT_TRUE(flags.HasAngle && flags.HasAngleTarget);
  EDITION::Reset();
  UseLocale("C");
}

}  // namespace
