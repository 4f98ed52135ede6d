#include "ui/lists/reading_statistics.h"

#include <algorithm>
#include <cmath>

#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/strutil.h"
#include "ui/lists/html_file.h"

namespace {

constexpr int IDS_NUMBER_OF_READINGS = 302;
constexpr int IDS_MEAN = 303;
constexpr int IDS_MINIMUM = 304;
constexpr int IDS_MAXIMUM = 305;
constexpr int IDS_STANDARD_DEVIATION = 306;
constexpr int IDS_TARGET = 328;
constexpr int IDS_UPPER_LIMIT = 329;
constexpr int IDS_LOWER_LIMIT = 330;
constexpr int IDS_ABOVE_UPPER = 331;
constexpr int IDS_BELOW_LOWER = 332;
constexpr int IDS_OUT_OF_RANGE = 333;

// Compensated summation: the mean of many readings keeps its last digits.
struct SUM {
  double Total = 0;
  double Carry = 0;
  void Add(double v) {
    const double t = Total + v;
    Carry += std::fabs(Total) >= std::fabs(v) ? (Total - t) + v : (v - t) + Total;
    Total = t;
  }
  double Value() const { return Total + Carry; }
};

QString Row(const QString &label, const QString &value) {
  return QStringLiteral("<tr><td>") + label + QStringLiteral(" :</td><td>") + value +
         QStringLiteral("</td></tr>\n");
}

void AppendFigures(QString &out, const READING_STATISTICS &s, double target, const QString &units) {
  out += Row(LoadString(IDS_MEAN), FormatStatisticsNumber(s.Mean));
  out += Row(LoadString(IDS_MINIMUM), FormatStatisticsNumber(s.Minimum));
  out += Row(LoadString(IDS_MAXIMUM), FormatStatisticsNumber(s.Maximum));
  // One reading has no sample deviation: the row stays, empty.
  out += Row(LoadString(IDS_STANDARD_DEVIATION),
             s.HasDeviation ? FormatStatisticsNumber(s.Deviation) : QString());
  if (!s.HasTarget) return;
  out += Row(LoadString(IDS_TARGET), FormatStatisticsNumber(target) + QLatin1Char(' ') + EscapeHtml(units));
  out += Row(LoadString(IDS_UPPER_LIMIT), FormatStatisticsNumber(s.Upper));
  out += Row(LoadString(IDS_LOWER_LIMIT), FormatStatisticsNumber(s.Lower));
  if (s.HasCapability) {
    out += Row(QStringLiteral("Cp (3 sigma)"), FormatStatisticsNumber(s.Cp3));
    out += Row(QStringLiteral("Cpk (3 sigma)"), FormatStatisticsNumber(s.Cpk3));
    out += Row(QStringLiteral("Cp (6 sigma)"), FormatStatisticsNumber(s.Cp6));
    out += Row(QStringLiteral("Cpk (6 sigma)"), FormatStatisticsNumber(s.Cpk6));
  }
  out += Row(LoadString(IDS_ABOVE_UPPER), QString::number(s.Above));
  out += Row(LoadString(IDS_BELOW_LOWER), QString::number(s.Below));
  out +=
      Row(LoadString(IDS_OUT_OF_RANGE), FormatStatisticsNumber(s.OutOfRangePercent) + QStringLiteral(" %"));
}

}  // namespace

READING_STATISTICS ComputeReadingStatistics(const DOUBLE_ARRAY &values, double target, double upperLimit,
                                            double lowerLimit, bool limitsInPercent) {
  READING_STATISTICS s;
  s.Count = values.GetSize();
  if (s.Count == 0) return s;
  SUM sum;
  s.Minimum = s.Maximum = std::fabs(*values.begin());
  for (double v : values) {
    const double a = std::fabs(v);
    sum.Add(a);
    s.Minimum = std::min(s.Minimum, a);
    s.Maximum = std::max(s.Maximum, a);
  }
  s.Mean = sum.Value() / double(s.Count);
  if (s.Count > 1) {
    SUM squares;
    for (double v : values) squares.Add((s.Mean - std::fabs(v)) * (s.Mean - std::fabs(v)));
    s.HasDeviation = true;
    s.Deviation = std::sqrt(squares.Value() / double(s.Count - 1));
  }
  if (target == 0) return s;
  s.HasTarget = true;
  s.Upper = limitsInPercent ? target * 0.01 * (100 + upperLimit) : target + upperLimit;
  s.Lower = limitsInPercent ? target * 0.01 * (100 - lowerLimit) : target - lowerLimit;
  if (s.HasDeviation && s.Deviation != 0) {
    const double d = s.Deviation;
    s.HasCapability = true;
    s.Cp3 = (s.Upper - s.Lower) / (6 * d);
    s.Cpk3 = std::min((s.Upper - s.Mean) / (3 * d), (s.Mean - s.Lower) / (3 * d));
    s.Cp6 = (s.Upper - s.Lower) / (12 * d);
    s.Cpk6 = std::min((s.Upper - s.Mean) / (6 * d), (s.Mean - s.Lower) / (6 * d));
  }
  for (double v : values) {
    const double a = std::fabs(v);
    s.Above += a > s.Upper;
    s.Below += a < s.Lower;
  }
  s.OutOfRangePercent = double(s.Above + s.Below) * 100.0 / double(s.Count);
  return s;
}

QString FormatStatisticsNumber(double value) {
  return FormatDecimalTrimmed(value, GetDecimalsForValue(value), true, true);
}

void WriteStatisticsSection(int titleStringId, int labelStringId, HTML_FILE &file, const DOUBLE_ARRAY &values,
                            const QString &units, double target, double upperLimit, double lowerLimit,
                            bool limitsInPercent) {
  const READING_STATISTICS s =
      ComputeReadingStatistics(values, target, upperLimit, lowerLimit, limitsInPercent);
  QString out;
  out.reserve(qsizetype(values.GetSize()) * 12 + 2048);
  out += QStringLiteral("<tr><td colspan=2 align=center><b>") + LoadString(titleStringId) +
         QStringLiteral("</b></td></tr>\n");
  if (s.Count > 0) {
    out += QStringLiteral("<tr><td>") + LoadString(labelStringId) + QStringLiteral(" :</td><td>");
    bool first = true;
    for (double v : values) {
      if (!first) out += QStringLiteral(", ");
      first = false;
      AppendDecimalTrimmed(out, v, GetDecimalsForValue(v), true);  // FormatStatisticsNumber's text
    }
    out += QLatin1Char(' ') + EscapeHtml(units) + QStringLiteral("</td></tr>\n");
  }
  out += Row(LoadString(IDS_NUMBER_OF_READINGS), QString::number(s.Count));
  if (s.Count > 0) AppendFigures(out, s, target, units);
  file.Write(out);
}
