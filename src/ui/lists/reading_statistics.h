#pragma once
// READING_STATISTICS: the figures of the statistics page for one set of readings (torques or
// angles): count, mean, extremes and sample deviation of the absolute values, the limits of a
// target, the capability indices and the readings out of range; and the page section that shows
// them. Plain values; any thread (the section is written by the UI thread's page writer).
#include <QString>
#include <cstdint>

#include "foundation/arrays.h"

class HTML_FILE;

struct READING_STATISTICS {
  int64_t Count = 0;
  double Mean = 0;
  double Minimum = 0;
  double Maximum = 0;
  bool HasDeviation = false;  // two readings or more
  double Deviation = 0;       // sample standard deviation
  bool HasTarget = false;
  double Upper = 0;
  double Lower = 0;
  bool HasCapability = false;  // a target and a deviation other than 0
  double Cp3 = 0;
  double Cpk3 = 0;
  double Cp6 = 0;
  double Cpk6 = 0;
  int64_t Above = 0;  // readings above Upper (one on the limit is in range)
  int64_t Below = 0;
  double OutOfRangePercent = 0;
};

// The figures over |v| of every value. Limits in percent: upper = target x (100 + upper) %, lower
// = target x (100 - lower) %; otherwise target + upper and target - lower. A target of 0: none.
READING_STATISTICS ComputeReadingStatistics(const DOUBLE_ARRAY &values, double target, double upperLimit,
                                            double lowerLimit, bool limitsInPercent);

// A number as the page shows it: trimmed, with the decimals its size deserves, grouped, 0 shown.
QString FormatStatisticsNumber(double value);

// The rows of one section of the statistics page (inside a two-column table of the file): the
// title, the readings with their sign, then the figures; the units text is escaped.
void WriteStatisticsSection(int titleStringId, int labelStringId, HTML_FILE &file, const DOUBLE_ARRAY &values,
                            const QString &units, double target, double upperLimit, double lowerLimit,
                            bool limitsInPercent);
