/*
 * Reduces a certificate row to one mean reading per set point and turns the pairs into export text
 * and a chart description. TakeSetPoints has to run first, since ExportLines and
 * DescribeSettingGraph only read the two vectors it fills. These run in parallel and must keep the
 * same length. Means go along the X axis and settings up the Y axis, and a top axis can show the
 * torque in a second unit.
 */
#include "ui/lists/setting_graph_data.h"

#include <algorithm>
#include <cmath>

#include "foundation/dates.h"
#include "foundation/locale_numbers.h"
#include "foundation/torque_units.h"
#include "ui/lists/ui_document.h"

namespace {

constexpr double NM_TO_LBF_FT = 0.7375621;
constexpr size_t READINGS = 50;

// The mean of a block, summed with compensation so that it matches the exact mean closely.
double MeanOf(const double *first, int count) {
  double total = 0, carry = 0;
  for (int i = 0; i < count; ++i) {
    const double v = first[i], t = total + v;
    carry += std::fabs(total) >= std::fabs(v) ? (total - t) + v : (v - t) + total;
    total = t;
  }
  // count is the divisor and must be at least 1; TakeSetPoints checks this before it calls.
  return (total + carry) / count;
}

}  // namespace

void SETTING_GRAPH_DATA::TakeSetPoints(const SETTING_GRAPH_ROW &row) {
  // Clearing first makes a repeated call replace the points instead of adding to them.
  MeanReadings.clear();
  SettingValues.clear();
  const int r = row.ReadingsPerPc;
  for (size_t i = 0; i < row.Percentages.size() && row.Percentages[i] != 0; ++i) {
    if (r < 1 || r > 10) continue;  // no block of readings to average
    // Blocks keep a fixed spacing even when not all of their places are used. With 3 readings per
    // set point, i = 2 starts at index 10 and averages 10 to 12; with 8 it starts at 20.
    const size_t start = (r <= 5 ? 5 : 10) * i;
    // With blocks of 10 only five set points fit, as i = 5 would start at index 50; with blocks of
    // 5 all ten fit.
    if (start + size_t(r) > READINGS) continue;   // the row holds only 50 readings
    if (row.SettingTexts[i].isEmpty()) continue;  // nothing to plot it against
    // Both values are added only after every test has passed, which keeps the vectors paired.
    MeanReadings.push_back(MeanOf(row.Readings.data() + start, r));
    SettingValues.push_back(UI_DOCUMENT::StringToDouble(row.SettingTexts[i]));
  }
}

QByteArray SETTING_GRAPH_DATA::ExportLines() const {
  QByteArray out;
  // QByteArray::number writes a decimal point in any locale, so the comma can only be the
  // separator.
  for (size_t i = 0; i < MeanReadings.size(); ++i)
    out += QByteArray::number(MeanReadings[i], 'f', 6) + ',' + QByteArray::number(SettingValues[i], 'f', 6) +
           "\r\n";
  return out;
}

SETTING_GRAPH_TOP_AXIS SettingGraphTopAxis(const QString &testUnits, const std::vector<double> &settings) {
  SETTING_GRAPH_TOP_AXIS axis;
  if (IsUnknownUnit(testUnits)) return axis;
  axis.Shown = true;
  if (IsMetricUnit(testUnits)) {
    double smallest = settings.empty() ? 0 : std::fabs(settings.front());
    for (double s : settings) smallest = std::min(smallest, std::fabs(s));
    axis.Factor = NM_TO_LBF_FT;
    axis.Title = QStringLiteral("lbf\u00B7ft");
    // The sign is ignored: a smallest setting of 49 gives one decimal and 50 gives none. Without
    // settings the 0 from above gives one.
    axis.LabelDecimals = smallest < 50 ? 1 : 0;
  } else {
    // The factor is the worth of one test unit in N·m, about 1.356 for lbf·ft.
    axis.Factor = ConvertFromNm(ConvertToNm(1.0, testUnits), u"N\u00B7m");
    axis.Title = QStringLiteral("N\u00B7m");
    axis.LabelDecimals = 0;
  }
  return axis;
}

CHART_DESCRIPTION DescribeSettingGraph(const SETTING_GRAPH_DATA &data, const QSize &size,
                                       const QPaintDevice *device) {
  CHART_DESCRIPTION d;
  d.Size = size;
  SetChartNumberFormat(d);
  d.Title = data.ToolSerialNumber + QStringLiteral(" - ") + CTimeToShortDateString(data.TestTime, true, true);
  d.TitleSize = FitChartTitleSize(device, d.Title, QRect(QPoint(0, 0), size), 14, &d.TitleHeight);
  const int axisSize = std::max(d.TitleSize - 2, 6);
  const int labelHeight = MeasureLabelHeight(device, axisSize);
  const int top = d.TitleHeight + 50;  // room for the top axis
  // At a width of 600 the plot starts at 60 and is 510 wide, which leaves 30 free on the right.
  // The label height is kept free below it along with another 30.
  d.PlotArea = QRect(60, top, size.width() - 90, size.height() - top - (labelHeight + 30));
  d.XAxis.Title = data.TestUnits;
  d.XAxis.TitleSize = axisSize;
  d.XAxis.TitleColour = 0x0000FF;
  d.YAxis.Title = data.SettingUnits;
  d.YAxis.TitleSize = axisSize;
  d.YAxis.TitleColour = 0xFF0000;
  const SETTING_GRAPH_TOP_AXIS top2 = SettingGraphTopAxis(data.TestUnits, data.SettingValues);
  if (top2.Shown) {
    d.XAxis2.Shown = true;
    d.XAxis2.Title = top2.Title;
    d.XAxis2.TitleSize = axisSize;
    d.XAxis2.TitleColour = 0x0000FF;
    d.XAxis2.SyncFactor = top2.Factor;
    d.XAxis2.LabelDecimals = top2.LabelDecimals;
  }
  CHART_LINE line;
  line.X = data.MeanReadings;
  line.Y = data.SettingValues;
  line.Colour = 0xFF0000;
  line.LineWidth = 3;
  line.SymbolSize = 9;
  line.Tips = true;
  const auto largest = [](const std::vector<double> &v) {
    // For an empty vector max_element returns end(), which must not be dereferenced.
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
  };
  line.TipXDecimals = GetDecimalsForValue(largest(data.MeanReadings));
  // The decimals are chosen as if the setting were 100 times larger, so 12.5 is judged as 1250.
  line.TipYDecimals = GetDecimalsForValue(largest(data.SettingValues) * 100.0);
  line.TipXSuffix = data.TestUnits;
  line.TipYSuffix = data.SettingUnits;
  d.Lines.push_back(line);
  return d;
}
