/*
 * Works out the targets and limits of a calibration run and judges readings against them.
 * SetSetPoints stores the steps, Target turns a step into torque, Limits puts the tolerance around
 * it, and Classify compares a value with the result. ChooseTolerances and CheckTolerances settle
 * the percentages beforehand, and the tool type "Other" switches the formula in all three
 * tolerance methods.
 */
#include "certificates/calibration_plan.h"

#include <cmath>

#include "foundation/cruntime.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"

namespace {

enum : int {
  IDS_READINGS_PER_STEP = 308,
  IDS_SET_POINTS_LIMITED = 369,
};

}  // namespace

// Zero and NaN entries are squeezed out, so step numbers can differ from input positions: 20, 0,
// 60 become steps 0 and 1. With nothing left, a single step of 100 percent remains, so there is at
// least one step.
void CALIBRATION_PLAN::SetSetPoints(const double (&percents)[CAL_MAX_STEPS]) {
  Percent.fill(0);
  StepCount = 0;
  for (double p : percents)
    if (p != 0 && !std::isnan(p)) Percent[size_t(StepCount++)] = p;
  if (StepCount == 0) {
    Percent[0] = 100;
    StepCount = 1;
  }
}

double CALIBRATION_PLAN::TargetPercent(int step) const {
  return step >= 0 && step < StepCount ? Percent[size_t(step)] : 0.0;
}

bool CALIBRATION_PLAN::IsCellUsed(int cell) const {
  if (cell < 0 || cell >= CAL_CELL_COUNT || ReadingsPerStep < 1) return false;
  const int step = cell / Width();
  // Cells past ReadingsPerStep in a step's share of the grid are unused padding.
  return step < StepCount && cell % Width() < ReadingsPerStep;
}

QString CALIBRATION_PLAN::CheckFitsGrid() const {
  if (ReadingsPerStep < 1 || ReadingsPerStep > 2 * CAL_ROW_CELLS) return LoadString(IDS_READINGS_PER_STEP);
  if (StepCount * Width() > CAL_CELL_COUNT) return LoadString(IDS_SET_POINTS_LIMITED);
  return {};
}

double CALIBRATION_PLAN::Target(int step, double ratedTorque) const {
  const double percent = TargetPercent(step);
  // A negative entry is an absolute torque: -12 gives 12, while 60 with a rating of 50 gives 30. A
  // step out of range gives 0.
  return percent < 0 ? -percent : ratedTorque * percent / 100.0;
}

CAL_LIMITS CALIBRATION_PLAN::Limits(int step, double ratedTorque, double upperPercent, double lowerPercent,
                                    QStringView toolType) const {
  CAL_LIMITS limits;
  limits.Target = Target(step, ratedTorque);
  if (IsOtherToolType(toolType)) {
    limits.Lower = limits.Target * (1.0 - lowerPercent / 100.0);
    limits.Upper = limits.Target * (1.0 + upperPercent / 100.0);
  } else {
    limits.Lower = limits.Target / (1.0 + lowerPercent / 100.0);
    // An upper tolerance of 100 would divide by zero, and a larger one would turn the limit
    // negative; CheckTolerances refuses both. At 4 percent, a target of 100 gets about 96.15 to
    // 104.17 here and 96 to 104 above.
    limits.Upper = limits.Target / (1.0 - upperPercent / 100.0);
  }
  return limits;
}

bool CALIBRATION_PLAN::IsOtherToolType(QStringView toolType) { return CRT::EqualsNoCase(toolType, u"Other"); }

CAL_READING_STATE CALIBRATION_PLAN::Classify(double value, const CAL_LIMITS &limits) {
  // Both limits are inclusive: a value equal to one is WITHIN.
  if (value > limits.Upper) return CAL_READING_STATE::ABOVE;
  if (value < limits.Lower) return CAL_READING_STATE::BELOW;
  return CAL_READING_STATE::WITHIN;
}

void CALIBRATION_PLAN::ChooseTolerances(QStringView toolType, double ratedTorque, QStringView units,
                                        double templateUpper, double templateLower, double &upperPercent,
                                        double &lowerPercent) {
  if (IsOtherToolType(toolType)) {
    upperPercent = templateUpper;
    lowerPercent = templateLower;
    return;
  }
  // One tolerance serves both sides, chosen by the rating in newton metres. Exactly 10 still takes
  // the lower template value.
  const double one = ConvertUnitToNm(ratedTorque, units) > 10.0 ? templateUpper : templateLower;
  upperPercent = one;
  lowerPercent = one;
}

QString CALIBRATION_PLAN::CheckTolerances(QStringView toolType, double upperPercent, double lowerPercent) {
  // "Other" multiplies instead of dividing, so no percentage can make its divisor zero.
  if (IsOtherToolType(toolType)) return {};
  if (upperPercent < 100.0 && lowerPercent > -100.0) return {};
  return QStringLiteral(
      "The tolerance of this tool template cannot be used: an ISO 6789 tool needs a tolerance "
      "below 100%.");
}

void GetCertificateTexts(QStringView language, QString &asFound, QString &asLeft) {
  struct TEXTS {
    const char16_t *Language;
    int AsFound, AsLeft;
  };
  static const TEXTS table[] = {{u"FRA", 148, 153}, {u"GER", 149, 154}, {u"ITA", 150, 155},
                                {u"RUS", 151, 156}, {u"SPA", 152, 157}, {u"NOW", 529, 532},
                                {u"HUN", 530, 533}, {u"FIN", 531, 534}};
  // These ids stay in force when the language matches no row; the comparison is case-sensitive.
  int found = 146, left = 147;
  for (const TEXTS &t : table)
    if (language == QStringView(t.Language)) {
      found = t.AsFound;
      left = t.AsLeft;
    }
  asFound = LoadString(found);
  asLeft = LoadString(left);
}
