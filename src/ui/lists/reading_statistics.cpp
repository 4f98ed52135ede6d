/*
 * Reduces a set of readings to plain figures and writes them as the rows of an HTML table section.
 * WriteStatisticsSection first has ComputeReadingStatistics fill one READING_STATISTICS, then
 * builds the section as UTF-8 bytes and hands it to the HTML_FILE in a single write. The Has flags
 * carry the decisions from the computing to the writing: a figure whose flag is false keeps its
 * default of 0 and must not be shown as a result. The figures use absolute values, while the
 * listed readings keep their sign.
 */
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
  // Total is the rounded running sum and Carry gathers what each rounding dropped; the two are
  // joined only in Value().
  double Total = 0;
  double Carry = 0;
  void Add(double v) {
    const double t = Total + v;
    // The lost part is recovered from the larger operand, since the smaller one is the one that
    // loses digits. Adding 1 to a Total of 1e16 leaves t at 1e16, and (1e16 - 1e16) + 1 saves the
    // 1 in Carry.
    Carry += std::fabs(Total) >= std::fabs(v) ? (Total - t) + v : (v - t) + Total;
    Total = t;
  }
  double Value() const { return Total + Carry; }
};

// Page text goes out as UTF-8 bytes: the readings line of a large set is most of the page.
void AppendRow(QByteArray &out, const QString &label, const QString &value) {
  // Label and value go in unescaped, so a value that may hold markup characters has to be escaped
  // by the caller, as AppendFigures does with the units.
  out += "<tr><td>";
  out += label.toUtf8();
  out += " :</td><td>";
  out += value.toUtf8();
  out += "</td></tr>\n";
}

// Needs at least one reading: for an empty set the default zeros in s would look like real
// figures.
void AppendFigures(QByteArray &out, const READING_STATISTICS &s, double target, const QString &units) {
  AppendRow(out, LoadString(IDS_MEAN), FormatStatisticsNumber(s.Mean));
  AppendRow(out, LoadString(IDS_MINIMUM), FormatStatisticsNumber(s.Minimum));
  AppendRow(out, LoadString(IDS_MAXIMUM), FormatStatisticsNumber(s.Maximum));
  // One reading has no sample deviation: the row stays, empty.
  AppendRow(out, LoadString(IDS_STANDARD_DEVIATION),
            s.HasDeviation ? FormatStatisticsNumber(s.Deviation) : QString());
  // Without a target there are no limits, so nothing that depends on them gets a row.
  if (!s.HasTarget) return;
  AppendRow(out, LoadString(IDS_TARGET), FormatStatisticsNumber(target) + QLatin1Char(' ') + EscapeHtml(units));
  AppendRow(out, LoadString(IDS_UPPER_LIMIT), FormatStatisticsNumber(s.Upper));
  AppendRow(out, LoadString(IDS_LOWER_LIMIT), FormatStatisticsNumber(s.Lower));
  if (s.HasCapability) {
    AppendRow(out, QStringLiteral("Cp (3 sigma)"), FormatStatisticsNumber(s.Cp3));
    AppendRow(out, QStringLiteral("Cpk (3 sigma)"), FormatStatisticsNumber(s.Cpk3));
    AppendRow(out, QStringLiteral("Cp (6 sigma)"), FormatStatisticsNumber(s.Cp6));
    AppendRow(out, QStringLiteral("Cpk (6 sigma)"), FormatStatisticsNumber(s.Cpk6));
  }
  AppendRow(out, LoadString(IDS_ABOVE_UPPER), QString::number(s.Above));
  AppendRow(out, LoadString(IDS_BELOW_LOWER), QString::number(s.Below));
  AppendRow(out, LoadString(IDS_OUT_OF_RANGE), FormatStatisticsNumber(s.OutOfRangePercent) + QStringLiteral(" %"));
}

}  // namespace

READING_STATISTICS ComputeReadingStatistics(const DOUBLE_ARRAY &values, double target, double upperLimit,
                                            double lowerLimit, bool limitsInPercent) {
  READING_STATISTICS s;
  s.Count = values.GetSize();
  // Leaving here keeps the first-element access and the division by Count below from running on an
  // empty set.
  if (s.Count == 0) return s;
  SUM sum;
  // Starts from the first reading because a start of 0 would stay the minimum of any larger
  // readings.
  s.Minimum = s.Maximum = std::fabs(*values.begin());
  for (double v : values) {
    const double a = std::fabs(v);
    sum.Add(a);
    s.Minimum = std::min(s.Minimum, a);
    s.Maximum = std::max(s.Maximum, a);
  }
  s.Mean = sum.Value() / double(s.Count);
  // A second pass is needed because the mean must be known first. Readings 9, 10 and 11 have the
  // mean 10 and squares that add up to 2, so the deviation is sqrt(2 / 2) = 1.
  if (s.Count > 1) {
    SUM squares;
    for (double v : values) squares.Add((s.Mean - std::fabs(v)) * (s.Mean - std::fabs(v)));
    s.HasDeviation = true;
    s.Deviation = std::sqrt(squares.Value() / double(s.Count - 1));
  }
  if (target == 0) return s;
  s.HasTarget = true;
  // Both limits are distances from the target. For a target of 200 and limits of 4 and 4 this
  // gives 208 and 192 in percent, but 204 and 196 in units.
  s.Upper = limitsInPercent ? target * 0.01 * (100 + upperLimit) : target + upperLimit;
  s.Lower = limitsInPercent ? target * 0.01 * (100 - lowerLimit) : target - lowerLimit;
  // The deviation is the divisor of all four indices, so a value of 0 must not get this far.
  if (s.HasDeviation && s.Deviation != 0) {
    const double d = s.Deviation;
    s.HasCapability = true;
    s.Cp3 = (s.Upper - s.Lower) / (6 * d);
    // Cpk takes the nearer limit, so it falls when the mean leaves the middle. Limits of 208 and
    // 192 with mean 202 and deviation 2 give Cp3 = 16 / 12 = 1.33 and Cpk3 = min(6 / 6, 10 / 6) =
    // 1; the 6 sigma pair is half of these.
    s.Cpk3 = std::min((s.Upper - s.Mean) / (3 * d), (s.Mean - s.Lower) / (3 * d));
    s.Cp6 = (s.Upper - s.Lower) / (12 * d);
    s.Cpk6 = std::min((s.Upper - s.Mean) / (6 * d), (s.Mean - s.Lower) / (6 * d));
  }
  for (double v : values) {
    const double a = std::fabs(v);
    // Each comparison adds 0 or 1. While Lower is not above Upper no reading counts in both, so
    // the sum of the two counts each outlier once.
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
  QByteArray out;
  // A reading of usual size takes about a dozen bytes with its comma: one allocation for the page.
  out.reserve(qsizetype(values.GetSize()) * 14 + 2048);
  out += "<tr><td colspan=2 align=center><b>";
  out += LoadString(titleStringId).toUtf8();
  out += "</b></td></tr>\n";
  // An empty set still shows its title and a count of 0, but no line of readings and no figures.
  if (s.Count > 0) {
    out += "<tr><td>";
    out += LoadString(labelStringId).toUtf8();
    out += " :</td><td>";
    bool first = true;
    for (double v : values) {
      if (!first) out += ", ";
      first = false;
      AppendDecimalTrimmedUtf8(out, v, GetDecimalsForValue(v), true);  // FormatStatisticsNumber's text
    }
    out += ' ';
    out += EscapeHtml(units).toUtf8();
    out += "</td></tr>\n";
  }
  AppendRow(out, LoadString(IDS_NUMBER_OF_READINGS), QString::number(s.Count));
  if (s.Count > 0) AppendFigures(out, s, target, units);
  file.WriteUtf8(out);
}
