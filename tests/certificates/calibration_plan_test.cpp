// The calibration plan: steps from the template's set points, the grid they take, targets and
// limits (the 10 N·m rule of ISO tools) and the templates and tolerances that are refused.
#include "certificates/calibration_plan.h"

#include <gtest/gtest.h>

namespace {

// Set points go into the slots in list order and the remaining slots stay 0, which the plan reads
// as unused. The list may hold at most CAL_MAX_STEPS values, because the loop does not check the
// array's end.
CALIBRATION_PLAN Plan(std::initializer_list<double> setPoints, int32_t readings) {
  double percents[CAL_MAX_STEPS] = {};
  int i = 0;
  for (double p : setPoints) percents[i++] = p;
  CALIBRATION_PLAN plan;
  plan.SetReadingsPerStep(readings);
  plan.SetSetPoints(percents);
  return plan;
}

TEST(CalibrationPlan, StepsRowsAndCells) {
  // Without set points there is still one step, at 100 percent, so its target is the rated torque
  // itself.
  const CALIBRATION_PLAN none = Plan({}, 5);
  EXPECT_EQ(none.Steps(), 1);
  EXPECT_EQ(none.TargetPercent(0), 100);
  EXPECT_DOUBLE_EQ(none.Target(0, 40), 40);

  // Zero slots are skipped wherever they stand, so five slots close up to three steps numbered 0
  // to 2.
  const CALIBRATION_PLAN gaps = Plan({20, 0, 60, 0, 100}, 5);
  ASSERT_EQ(gaps.Steps(), 3);
  const double percents[] = {20, 60, 100};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(gaps.TargetPercent(s), percents[s]);
    EXPECT_EQ(gaps.LabelRow(s), s);
    EXPECT_EQ(gaps.CellOf(s, 0), 5 * s);
  }
  EXPECT_EQ(gaps.TargetPercent(3), 0);  // after the last step
  // Three steps of 5 readings fill cells 0 to 14, so 15 is the first unused one.
  EXPECT_FALSE(gaps.IsCellUsed(15));

  // Seven readings take a width of 10, so step 1 starts at cell 10 and label row 2, and cells 7 to
  // 9 are padding. Indices such as -1 and 50 must give false too.
  const CALIBRATION_PLAN seven = Plan({20, 60, 100}, 7);
  EXPECT_EQ(seven.Width(), 10);
  EXPECT_EQ(seven.CellOf(1, 0), 10);
  EXPECT_EQ(seven.LabelRow(1), 2);
  for (int cell : {0, 6, 10, 16, 20, 26}) EXPECT_TRUE(seven.IsCellUsed(cell)) << cell;
  for (int cell : {7, 8, 9, 17, 27, 30, 49, 50, -1}) EXPECT_FALSE(seven.IsCellUsed(cell)) << cell;

  // A negative set point is an absolute torque, whatever the capacity.
  const CALIBRATION_PLAN absolute = Plan({-12.5}, 5);
  for (double rated : {1.0, 50.0, 2000.0}) EXPECT_DOUBLE_EQ(absolute.Target(0, rated), 12.5) << rated;
}

TEST(CalibrationPlan, LimitsAndClassification) {
  const CALIBRATION_PLAN plan = Plan({50}, 5);
  // The upper tolerance comes first: 50 percent of 200 is 100, plus 4 percent gives 104, minus 6
  // percent gives 94.
  const CAL_LIMITS other = plan.Limits(0, 200, 4, 6, u"OTHER");
  EXPECT_DOUBLE_EQ(other.Target, 100);
  EXPECT_DOUBLE_EQ(other.Lower, 94);
  EXPECT_DOUBLE_EQ(other.Upper, 104);
  // For this type the target is divided by 1 ± tolerance instead of multiplied, giving about 96.15
  // and 104.17.
  const CAL_LIMITS iso = plan.Limits(0, 200, 4, 4, u"Type II Class A");
  EXPECT_DOUBLE_EQ(iso.Lower, 100 / 1.04);
  EXPECT_DOUBLE_EQ(iso.Upper, 100 / 0.96);
  // On a limit is within; the test is on the value as received.
  EXPECT_EQ(CALIBRATION_PLAN::Classify(other.Upper, other), CAL_READING_STATE::WITHIN);
  EXPECT_EQ(CALIBRATION_PLAN::Classify(other.Lower, other), CAL_READING_STATE::WITHIN);
  EXPECT_EQ(CALIBRATION_PLAN::Classify(104.0001, other), CAL_READING_STATE::ABOVE);
  EXPECT_EQ(CALIBRATION_PLAN::Classify(93.9999, other), CAL_READING_STATE::BELOW);
}

// An ISO tool rated up to and including 10 N·m, after unit conversion, gets the template's lower
// tolerance (3) on both sides; above that it gets the upper one (6) on both.
TEST(CalibrationPlan, TenNewtonMetreRule) {
  struct CASE {
    const char16_t *Type;
    double Rated;
    const char16_t *Units;
    double Upper, Lower;  // expected
  } cases[] = {
      {u"Type I Class A", 10, u"N·m", 3, 3},
      {u"Type I Class A", 10.01, u"N·m", 6, 6},
      {u"Type I Class A", 100, u"lbf·in", 6, 6},  // 11.3 N·m
      {u"Type I Class A", 88, u"lbf.in", 3, 3},   // 9.94 N·m
      {u"Type I Class A", 1000, u"cN·m", 3, 3},   // 10 N·m
      {u"other", 5, u"N·m", 6, 3},                // both of the template's own
  };
  for (const CASE &c : cases) {
    // No case expects 0, so an output left unset fails the test.
    double upper = 0, lower = 0;
    CALIBRATION_PLAN::ChooseTolerances(c.Type, c.Rated, c.Units, 6, 3, upper, lower);
    EXPECT_EQ(upper, c.Upper) << c.Rated;
    EXPECT_EQ(lower, c.Lower) << c.Rated;
  }
}

TEST(CalibrationPlan, RefusedTemplatesAndTolerances) {
  // An empty text means accepted. Ten steps of 5 and five steps of 10 both come to exactly 50
  // cells.
  EXPECT_TRUE(Plan({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 5).CheckFitsGrid().isEmpty());
  EXPECT_TRUE(Plan({10, 20, 30, 40, 50}, 10).CheckFitsGrid().isEmpty());
  EXPECT_TRUE(Plan({10}, 1).CheckFitsGrid().isEmpty());
  EXPECT_FALSE(Plan({10, 20}, 12).CheckFitsGrid().isEmpty());
  EXPECT_FALSE(Plan({10, 20}, 0).CheckFitsGrid().isEmpty());
  EXPECT_FALSE(Plan({10, 20}, -3).CheckFitsGrid().isEmpty());
  // Six readings count as a width of 10, so six steps would need 60 cells; the message therefore
  // names 10, not 6.
  EXPECT_EQ(Plan({10, 20, 30, 40, 50, 60}, 6).CheckFitsGrid(),
            u"The number of Set Points is limited to 5 when the Number of Readings is 10.");

  EXPECT_TRUE(CALIBRATION_PLAN::CheckTolerances(u"Type II", 99.9, 99.9).isEmpty());
  // A tolerance of 100 would make the divisor 1 - 100/100 zero, 150 would make it negative, and
  // -100 does the same to 1 + t/100.
  EXPECT_FALSE(CALIBRATION_PLAN::CheckTolerances(u"Type II", 100, 4).isEmpty());
  EXPECT_FALSE(CALIBRATION_PLAN::CheckTolerances(u"Type II", 150, 4).isEmpty());
  EXPECT_FALSE(CALIBRATION_PLAN::CheckTolerances(u"Type II", 4, -100).isEmpty());
  // "Other" tools divide by nothing.
  EXPECT_TRUE(CALIBRATION_PLAN::CheckTolerances(u"Other", 100, 150).isEmpty());
}

TEST(CalibrationPlan, CertificateTextsByLanguage) {
  QString found, left;
  GetCertificateTexts(u"GER", found, left);
  EXPECT_EQ(found, u"bei Erhalt");
  EXPECT_EQ(left, u"Kalibrierung bei Lieferung");
  // An unknown language code falls back to the English texts, replacing the German ones left in
  // the variables.
  GetCertificateTexts(u"XYZ", found, left);
  EXPECT_EQ(found, u"As Found");
  EXPECT_EQ(left, u"As Left");
}

}  // namespace
