#pragma once
// CALIBRATION_PLAN: the steps of one calibration as a tool template gives them: the set points
// (percent of the rated capacity, or a negative absolute torque), the readings per step and the
// reading grid they take (10 rows of 5 cells; a step of 6 to 10 readings takes two rows), the
// target and limits of each step with the 10 N·m rule of ISO tools, and whether a template fits
// the grid at all. A value owned by the calibration dialog; pure logic, any thread.
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

constexpr int CAL_MAX_STEPS = 10;
constexpr int CAL_GRID_ROWS = 10;
constexpr int CAL_ROW_CELLS = 5;
constexpr int CAL_CELL_COUNT = CAL_GRID_ROWS * CAL_ROW_CELLS;

// Where a reading lies against its step's limits (limits included in WITHIN).
enum class CAL_READING_STATE { WITHIN, ABOVE, BELOW };

struct CAL_LIMITS {
  double Target = 0;
  double Lower = 0;
  double Upper = 0;
};

class CALIBRATION_PLAN {
 public:
  // The non-zero set points, in order, become the steps; none at all gives one step at 100 %.
  void SetSetPoints(const double (&percents)[CAL_MAX_STEPS]);
  void SetReadingsPerStep(int32_t readings) { ReadingsPerStep = readings; }

  int Steps() const { return StepCount; }
  int32_t GetReadingsPerStep() const { return ReadingsPerStep; }
  // 5 when a step has 5 readings or fewer, else 10 (two rows per step).
  int Width() const { return ReadingsPerStep <= CAL_ROW_CELLS ? CAL_ROW_CELLS : 2 * CAL_ROW_CELLS; }
  // The set point of a step in percent (negative: an absolute torque); 0 after the last step.
  double TargetPercent(int step) const;
  // The cell of reading `reading` of `step`: width x step + reading.
  int CellOf(int step, int reading) const { return Width() * step + reading; }
  // The grid row that shows a step's set point and setting: the step, or 2 x step for width 10.
  int LabelRow(int step) const { return Width() == CAL_ROW_CELLS ? step : 2 * step; }
  // True when the cell takes a reading of some step.
  bool IsCellUsed(int cell) const;

  // The message that refuses a template the grid cannot hold (readings per step outside 1-10, or
  // more than 5 steps of 6 readings or more); empty when it fits.
  QString CheckFitsGrid() const;

  // The step's target in torque units: rated x percent / 100, or -percent for a negative one.
  double Target(int step, double ratedTorque) const;
  // "Other" tools (any case): target x (1 - lower %) and target x (1 + upper %); every other
  // tool type (ISO 6789): target / (1 + lower %) and target / (1 - upper %).
  CAL_LIMITS Limits(int step, double ratedTorque, double upperPercent, double lowerPercent,
                    QStringView toolType) const;

  static bool IsOtherToolType(QStringView toolType);
  // Judged on the value as received, not as shown.
  static CAL_READING_STATE Classify(double value, const CAL_LIMITS &limits);
  // The 10 N·m rule: an ISO tool whose rated capacity, converted to N·m, is above 10 uses the
  // template's upper percentage for both limits, otherwise its lower one; "Other" tools keep both.
  static void ChooseTolerances(QStringView toolType, double ratedTorque, QStringView units,
                               double templateUpper, double templateLower, double &upperPercent,
                               double &lowerPercent);
  // The message that refuses tolerances the ISO limits cannot use (an upper of 100 % or more
  // divides by zero or turns the upper limit negative; so does a lower of -100 % or less); empty
  // when they can be used.
  static QString CheckTolerances(QStringView toolType, double upperPercent, double lowerPercent);

 private:
  std::array<double, CAL_MAX_STEPS> Percent{};
  int StepCount = 1;
  int32_t ReadingsPerStep = 1;
};

// The as-found and as-left certificate texts of a certificate language ("ENG", "FRA", ...).
void GetCertificateTexts(QStringView language, QString &asFound, QString &asLeft);
