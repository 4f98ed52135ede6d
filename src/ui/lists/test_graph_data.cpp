/*
 * Decodes stored torque points, derives time and speed from them, and produces the export text and
 * the chart for each kind of graph. XOf alone picks the x value for a kind, so export and curve
 * agree, except that the first point of a speed graph is exported but not drawn. IsGraphTest tells
 * whether T counts ticks or seconds, and TimeOf and SpeedOf both depend on it, so it has to match
 * the points.
 */
#include "ui/lists/test_graph_data.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/dates.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"

namespace {

constexpr int IDS_TIME_SECONDS = 293;
constexpr int IDS_ANGLE = 294;
constexpr int IDS_SECONDS = 360;
constexpr int IDS_SPEED_RPM = 368;
constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t MAGENTA = 0xFF00FF;

double ReadDouble(const char *at) {
  // The bits are put together from little-endian bytes and then copied, so neither the byte order
  // of the machine nor the alignment of the record matters, as it would with a pointer cast.
  const uint64_t bits = qFromLittleEndian<uint64_t>(at);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void AppendNumber(QByteArray &out, double value) { out += QByteArray::number(value, 'f', 6); }

// The tooltip decimals of an array: those of its largest value (5 for an empty one).
int TipDecimals(const std::vector<double> &values) {
  if (values.empty()) return GetDecimalsForValue(0);
  return GetDecimalsForValue(*std::max_element(values.begin(), values.end()));
}

QString AngleTitle() { return LoadString(IDS_ANGLE) + QStringLiteral(" \u00B0"); }

}  // namespace

std::vector<TEST_GRAPH_POINT> DecodeGraphPoints(const QByteArray &blob, int64_t storedCount, bool *mismatch) {
  const int64_t whole = blob.size() / GRAPH_POINT_RECORD_SIZE;
  // A blob of 50 bytes holds 2 whole records: a stored count of 5 is cut to 2, a count of 1 stays
  // 1 and -3 becomes 0. This bound also keeps the loop below inside the blob.
  const int64_t count = std::clamp<int64_t>(storedCount, 0, whole);
  // The caller may pass null. Leftover bytes count as a mismatch too, so 50 bytes with a stored
  // count of 2 set it although both points are read.
  if (mismatch) *mismatch = storedCount != whole || blob.size() % GRAPH_POINT_RECORD_SIZE != 0;
  std::vector<TEST_GRAPH_POINT> points(static_cast<size_t>(count));
  const char *at = blob.constData();
  for (TEST_GRAPH_POINT &point : points) {
    point.Torque = ReadDouble(at);
    point.Angle = ReadDouble(at + 8);
    point.T = qFromLittleEndian<int32_t>(at + 16);
    at += GRAPH_POINT_RECORD_SIZE;
  }
  return points;
}

bool TEST_GRAPH_DATA::AngleVaries() const {
  // With no points the body does not run, so front() is not called on an empty vector.
  for (const TEST_GRAPH_POINT &point : Points)
    if (!(point.Angle == Points.front().Angle)) return true;
  return false;
}

void TEST_GRAPH_DATA::MakeTorquesPositiveIfAllNegative() {
  if (Points.empty()) return;
  // A single torque that is zero, positive or NaN leaves the whole curve as it is: -5, -3 becomes
  // 5, 3, but -5, 0 stays.
  for (const TEST_GRAPH_POINT &point : Points)
    if (!(point.Torque < 0)) return;
  for (TEST_GRAPH_POINT &point : Points) point.Torque = std::fabs(point.Torque);
}

double TEST_GRAPH_DATA::TimeOf(size_t i) const {
  // Subtracts as integers before converting, so large time stamps lose no digits. A difference of
  // 20833 is about 2 s in ticks. Needs at least one point.
  const double seconds = double(Points[i].T - Points.front().T);
  return IsGraphTest ? seconds / TICKS_PER_SECOND : seconds;
}

double TEST_GRAPH_DATA::SpeedOf(size_t i) const {
  if (i == 0) return 0;
  const double divisor = IsGraphTest ? TICKS_PER_SECOND : 1.0;
  const double interval = double(Points[i].T - Points[i - 1].T) / divisor;
  // Points with the same time stamp would divide by zero.
  if (interval == 0) return 0;
  // Degrees become turns, then turns per minute: 90 degrees in 0.5 s is 0.25 x 60 / 0.5 = 30 RPM.
  // A falling angle gives a negative speed.
  const double speed = ((Points[i].Angle - Points[i - 1].Angle) / 360.0 * 60.0) / interval;
  return std::isfinite(speed) ? speed : 0;
}

double TEST_GRAPH_DATA::XOf(int kind, size_t i) const {
  switch (kind) {
    case TORQUE_V_ANGLE:
      return Points[i].Angle;
    case TORQUE_V_SPEED:
      return SpeedOf(i);
    // A kind without a case of its own is treated as a time graph.
    default:
      return TimeOf(i);
  }
}

QByteArray TEST_GRAPH_DATA::ExportLines(int kind) const {
  // Decided once for the whole export, so each line has the same number of fields.
  const bool withAngle = kind == TORQUE_ANGLE_V_TIME && AngleVaries();
  QByteArray out;
  // Only an estimate of the line length; longer lines still fit, at the cost of growing the array.
  out.reserve(qsizetype(Points.size()) * (withAngle ? 48 : 32));
  for (size_t i = 0; i < Points.size(); ++i) {
    AppendNumber(out, XOf(kind, i));
    out += ',';
    AppendNumber(out, Points[i].Torque);
    if (withAngle) {
      out += ',';
      AppendNumber(out, Points[i].Angle);
    }
    out += "\r\n";
  }
  return out;
}

namespace {

CHART_LINE TorqueLine(const TEST_GRAPH_DATA &data, int kind) {
  CHART_LINE line;
  line.Colour = RED;
  // The test for an empty set keeps begin() + first from going past the end below.
  const size_t first = kind == TORQUE_V_SPEED && !data.Points.empty() ? 1 : 0;  // speed 0 is not drawn
  std::vector<double> x(data.Points.size()), y(data.Points.size());
  for (size_t i = 0; i < data.Points.size(); ++i) x[i] = data.XOf(kind, i), y[i] = data.Points[i].Torque;
  line.Tips = true;
  line.TipXDecimals = TipDecimals(x);
  line.TipYDecimals = TipDecimals(y);
  line.TipXSuffix = kind == TORQUE_V_ANGLE   ? QStringLiteral("\u00B0")
                    : kind == TORQUE_V_SPEED ? QStringLiteral("RPM")
                                             : LoadString(IDS_SECONDS);
  line.TipYSuffix = data.Units;
  // The same number of entries is cut from both arrays, so X and Y stay paired.
  line.X.assign(x.begin() + qsizetype(first), x.end());
  line.Y.assign(y.begin() + qsizetype(first), y.end());
  return line;
}

// Takes its X values from the torque line but one Y per point, so that line must not have lost its
// first point. This holds for the time graph, the one kind it is called for.
CHART_LINE AngleLine(const TEST_GRAPH_DATA &data, const CHART_LINE &torque) {
  CHART_LINE line;
  line.Colour = BLUE;
  line.UseYAxis2 = true;
  line.X = torque.X;
  for (const TEST_GRAPH_POINT &point : data.Points) line.Y.push_back(point.Angle);
  line.Tips = true;
  line.TipXDecimals = torque.TipXDecimals;
  line.TipYDecimals = TipDecimals(line.Y);
  line.TipXSuffix = torque.TipXSuffix;
  line.TipYSuffix = QStringLiteral("\u00B0");
  return line;
}

}  // namespace

CHART_DESCRIPTION DescribeTestGraph(const TEST_GRAPH_DATA &data, int kind, const QSize &size,
                                    const QPaintDevice *device) {
  CHART_DESCRIPTION d;
  d.Size = size;
  SetChartNumberFormat(d);
  // The same condition as in ExportLines: the chart has its angle axis exactly when the export has
  // its third column.
  const bool withAngle = kind == TORQUE_ANGLE_V_TIME && data.AngleVaries();
  d.Title =
      data.ToolSerialNumber + QStringLiteral(" - ") + CTimeToShortDateString(data.StartTime, true, true);
  if (!data.WorkpieceComment.isEmpty()) d.Title += QLatin1Char('\n') + data.WorkpieceComment;
  // The title must be complete, with the comment line, before it is measured, because the height
  // found here places the plot area.
  d.TitleSize = FitChartTitleSize(device, d.Title, QRect(QPoint(0, 0), size), 14, &d.TitleHeight);
  d.TitleColour = MAGENTA;
  const int axisSize = std::max(d.TitleSize - 2, 6);
  const int labelHeight = MeasureLabelHeight(device, axisSize);
  const int top = d.TitleHeight + 10;
  // At a width of 800 the plot is 710 wide, or 660 when the angle axis takes another 50 on the
  // right.
  d.PlotArea =
      QRect(60, top, size.width() - 90 - (withAngle ? 50 : 0), size.height() - top - (labelHeight + 30));
  d.XAxis.Title = kind == TORQUE_V_ANGLE   ? AngleTitle()
                  : kind == TORQUE_V_SPEED ? LoadString(IDS_SPEED_RPM)
                                           : LoadString(IDS_TIME_SECONDS);
  d.XAxis.TitleSize = axisSize;
  d.XAxis.TitleColour = MAGENTA;
  d.YAxis.Title = data.Units;
  d.YAxis.TitleSize = axisSize;
  d.YAxis.TitleColour = RED;
  d.Lines.push_back(TorqueLine(data, kind));
  if (withAngle) {
    // AngleLine has finished with its reference to the first line before push_back can move the
    // vector's contents. The torque line must therefore be added first.
    d.Lines.push_back(AngleLine(data, d.Lines.front()));
    d.YAxis2.Shown = true;
    d.YAxis2.Title = AngleTitle();
    d.YAxis2.TitleSize = axisSize;
    d.YAxis2.TitleColour = BLUE;
  }
  return d;
}
