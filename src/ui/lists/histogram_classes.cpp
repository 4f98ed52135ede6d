/*
 * Sorts readings into histogram classes of a round width and describes the chart that shows them.
 * ComputeHistogramClasses drops non-finite readings, has ChooseWidth find a width of 1, 2 or 5
 * times a power of ten, counts the readings per class and trims empty classes at the ends.
 * DescribeHistogram then turns the labels and frequencies into axis labels and bars, which match
 * by position.
 */
#include "ui/lists/histogram_classes.h"

#include <algorithm>
#include <cmath>

#include "foundation/dates.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"

namespace {

constexpr int IDS_FREQUENCY = 354;
constexpr double BASE_STEPS[3] = {0.00001, 0.00002, 0.00005};
constexpr int64_t STEP_UNITS[3] = {1, 2, 5};           // a base step times 100000
constexpr double EXACT_INTEGERS = 9007199254740992.0;  // 2^53

// The cast cuts toward zero, so half is added away from zero first: 2.5 gives 3 and -2.5 gives -3.
int64_t RoundHalfAway(double v) { return int64_t(v >= 0 ? v + 0.5 : v - 0.5); }

// Integer division cuts toward zero, which is too high for negative values: for -7 and 5 the
// quotient -1 is lowered to -2, giving -10.
int64_t FloorToMultiple(int64_t a, int64_t k) {
  const int64_t q = a / k;
  return (a % k != 0 && a < 0 ? q - 1 : q) * k;
}

// The mirror case: 7 and 5 give 10, while -7 and 5 give -5 without correction.
int64_t CeilToMultiple(int64_t b, int64_t k) {
  const int64_t q = b / k;
  return (b % k != 0 && b > 0 ? q + 1 : q) * k;
}

// Walks the ladder of widths until the readings span 2 to 11 centres (or stay at one).
void ChooseWidth(double min, double max, HISTOGRAM_CLASSES &out, int64_t &count) {
  double multiplier = 1.0, scale = 100000.0;
  // Start on the first rung where the scaled readings are still exact 64-bit integers.
  while (std::max(std::fabs(min), std::fabs(max)) * scale >= EXACT_INTEGERS) multiplier *= 10, scale /= 10;
  int index = 0;
  int64_t previous = 0;
  // Readings from 1.23 to 1.31 count 17 centres at width 0.005 and 9 at 0.01, where the walk
  // stops. Equal readings count 1 on the first rung and stop there.
  for (;;) {
    const double w = BASE_STEPS[index] * multiplier;
    const int64_t k = STEP_UNITS[index];
    const int64_t a = FloorToMultiple(RoundHalfAway(min * scale), k);
    const int64_t b = CeilToMultiple(RoundHalfAway(max * scale), k);
    out.Width = w;
    out.Lo = double(a) / scale;
    out.Hi = double(b) / scale;
    // The small addend keeps a quotient just under a whole number from being cut to the one below.
    count = int64_t((out.Hi - out.Lo + w + 0.0000001) / (multiplier * BASE_STEPS[index]));
    if ((count > 1 && count < 12) || (count <= 1 && previous <= 1)) return;
    previous = count;
    // After 5 comes 10: the multiplier grows and the scale shrinks tenfold, so the step stays 1, 2
    // or 5 in scaled units.
    if (++index == 3) index = 0, multiplier *= 10, scale /= 10;
  }
}

}  // namespace

HISTOGRAM_CLASSES ComputeHistogramClasses(const std::vector<double> &values) {
  HISTOGRAM_CLASSES out;
  std::vector<double> finite;
  finite.reserve(values.size());
  for (double v : values)
    if (std::isfinite(v)) finite.push_back(v);
  if (finite.empty()) return out;
  const auto [minIt, maxIt] = std::minmax_element(finite.begin(), finite.end());
  int64_t count = 0;
  ChooseWidth(*minIt, *maxIt, out, count);
  out.Decimals = GetDecimalsForValue(out.Hi);
  // count + 1 classes; their bounds come from the same repeated additions as the centres, so
  // neighbouring classes share one bound.
  const size_t classes = size_t(std::max<int64_t>(count, 0)) + 1;
  const double half = out.Width / 2.0;
  std::vector<double> centres(classes), bounds(classes + 1);
  double centre = out.Lo;
  for (size_t i = 0; i <= classes; ++i) {
    if (i < classes) centres[i] = centre;
    bounds[i] = centre - half;
    centre += out.Width;
  }
  std::vector<int64_t> frequencies(classes, 0);
  for (double v : finite) {
    // A reading equal to a bound goes to the class above it. The clamp puts one that rounding
    // leaves outside the bounds into the nearest end class.
    const auto at = std::upper_bound(bounds.begin(), bounds.end(), v) - bounds.begin();
    frequencies[size_t(std::clamp<ptrdiff_t>(at - 1, 0, ptrdiff_t(classes) - 1))]++;
  }
  size_t first = 0, last = classes;
  while (last - first > 1 && frequencies[last - 1] == 0) --last;
  // Rounding the lowest centre down can leave the first class empty: at width 0.01 a minimum of
  // 1.237 starts the centres at 1.23 but falls in the class of 1.24. Empty classes in the middle
  // stay, so the axis remains evenly spaced.
  if (last - first > 1 && frequencies[first] == 0) ++first;
  for (size_t i = first; i < last; ++i) {
    out.Centres.push_back(centres[i]);
    out.Frequencies.push_back(frequencies[i]);
    out.Labels << QLatin1Char(' ') + FormatDecimalTrimmed(centres[i], out.Decimals, true, true);
  }
  return out;
}

CHART_DESCRIPTION DescribeHistogram(const HISTOGRAM_CLASSES &classes, const QString &toolSerial, TIME64 date,
                                    const QString &workId, const QString &valueTitle, const QSize &size,
                                    const QPaintDevice *device) {
  CHART_DESCRIPTION d;
  d.Size = size;
  SetChartNumberFormat(d);
  d.Title = toolSerial + QStringLiteral(" - ") + CTimeToShortDateString(date, true, false);
  if (!workId.isEmpty()) d.Title += QLatin1Char('\n') + workId;
  // The title is fitted first because the axis title size and the top of the plot follow from it.
  d.TitleSize = FitChartTitleSize(device, d.Title, QRect(QPoint(0, 0), size), 14, &d.TitleHeight);
  const int axisSize = std::max(d.TitleSize - 2, 6);
  const int labelHeight = MeasureLabelHeight(device, axisSize);
  const int top = d.TitleHeight + 25;
  // For a 600 by 400 chart with a title height of 40 and a label height of 15, the plot starts at
  // (60, 65) and measures 515 by 290.
  d.PlotArea = QRect(60, top, size.width() - 85, size.height() - top - (labelHeight + 30));
  d.XAxis.Title = valueTitle;
  d.XAxis.TitleSize = axisSize;
  d.XAxis.TitleColour = 0x0000FF;
  d.XAxis.Labels = classes.Labels;
  d.YAxis.Title = LoadString(IDS_FREQUENCY);
  d.YAxis.TitleSize = axisSize;
  d.YAxis.TitleColour = 0xFF0000;
  d.YAxis.MinTickInc = 1;
  for (int64_t f : classes.Frequencies) d.Bars.push_back(double(f));
  return d;
}
