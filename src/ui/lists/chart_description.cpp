/*
 * Turns a CHART_DESCRIPTION into a QChart and supplies the font, title-fitting and number helpers
 * used to prepare one. BuildChart sets up the frame and the plot area, then takes one of two
 * paths: bars when there are bar values or category labels, lines otherwise. Both paths send their
 * value axes through SetUpAxis, which settles the final range and ticks, so whatever depends on
 * those ranges, such as the hover tips and the top axis, has to be computed after it.
 */
#include "ui/lists/chart_description.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBrush>
#include <QChart>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "foundation/locale_numbers.h"

namespace {

constexpr int TIP_HALF = 4;  // a tip answers within this many pixels of its point

QColor Rgb(uint32_t rgb) { return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

QFontMetrics Metrics(const QFont &font, const QPaintDevice *device) {
  return device ? QFontMetrics(font, device) : QFontMetrics(font);
}

// The locale whose number format uses the chart's separators (the axis labels follow it).
QLocale ChartLocale(const CHART_DESCRIPTION &d) {
  // ThousandsSeparator counts here only as zero or not zero, and not at all when the decimal
  // separator is a comma: German numbers then group with dots, as in 1.234,5.
  if (d.DecimalSeparator == u',') return QLocale(QLocale::German, QLocale::Germany);
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::DefaultNumberOptions);
  return d.ThousandsSeparator ? QLocale(QLocale::English, QLocale::UnitedStates) : c;
}

// Running minimum and maximum of the finite values taken. Min and Max mean nothing while Empty is
// true, so the zeros they start with are not mistaken for data.
struct RANGE {
  double Min = 0;
  double Max = 0;
  bool Empty = true;
  void Take(double v) {
    // A NaN or an infinity would spoil the whole axis range, so it is passed over.
    if (!std::isfinite(v)) return;
    if (Empty) Min = Max = v, Empty = false;
    Min = std::min(Min, v), Max = std::max(Max, v);
  }
};

void SetUpAxis(QValueAxis *axis, const CHART_AXIS &desc, RANGE range, uint32_t grid, bool gridShown) {
  if (range.Empty) range.Min = 0, range.Max = 1;
  // Values equal but for rounding noise are drawn as one value in the middle of the axis.
  if (range.Max - range.Min <= 1e-9 * std::max({std::fabs(range.Min), std::fabs(range.Max), 1e-300})) {
    // Widens a range of no width, which could not be scaled: values all equal to 50 get 45 to 55,
    // values all equal to 0 get -1 to 1.
    const double pad = range.Min == 0 ? 1 : std::fabs(range.Min) * 0.1;
    range.Min -= pad, range.Max += pad;
  }
  axis->setRange(range.Min, range.Max);
  // This may change both the range and the tick count of the axis. The block below therefore works
  // from the unrounded range, not from what the axis now holds.
  axis->applyNiceNumbers();
  if (desc.MinTickInc > 0) {
    // Whole steps of at least MinTickInc: the smallest 1-2-5 step giving at most ten intervals.
    const double span = range.Max - range.Min;
    static const double Multipliers[3] = {1, 2, 5};
    // The steps tried are MinTickInc times 1, 2, 5, 10, 20 and so on. With MinTickInc 1 and values
    // 3 to 40 the span is 37: step 1 gives 37 intervals, 2 gives 18.5, 5 gives 7.4, so 5 is taken.
    // The ends then move outwards to whole steps, 0 and 40.
    double step = desc.MinTickInc;
    for (int k = 1; span / step > 10; ++k)
      step = desc.MinTickInc * std::pow(10.0, k / 3) * Multipliers[k % 3];
    const double low = std::floor(range.Min / step) * step, high = std::ceil(range.Max / step) * step;
    axis->setRange(low, high);
    // Ticks include both ends, hence one more than the intervals: 0 to 40 by 5 has 9. Rounding
    // guards against a quotient that comes out just under a whole number.
    axis->setTickCount(int(std::lround((high - low) / step)) + 1);
  }
  if (desc.MinTickInc >= 1 && desc.LabelDecimals < 0) axis->setLabelFormat(QStringLiteral("%.0f"));
  // The inner %1 is replaced by the number of decimals, so 2 gives the printf format "%.2f".
  if (desc.LabelDecimals >= 0) axis->setLabelFormat(QStringLiteral("%.%1f").arg(desc.LabelDecimals));
  axis->setTitleText(desc.Title);
  axis->setTitleFont(ChartFont(std::max(desc.TitleSize, 1)));
  axis->setTitleBrush(Rgb(desc.TitleColour));
  axis->setGridLineVisible(gridShown);
  axis->setGridLinePen(QPen(Rgb(grid)));
  axis->setMinorGridLineVisible(false);
}

// The title is an item of its own, a child of the chart and so owned by it. It is centred over the
// full width: 200 pixels of text in a chart of 600 start at 200, and text wider than the chart
// starts at 0.
void AddTitle(QChart *chart, const CHART_DESCRIPTION &d) {
  if (d.Title.isEmpty()) return;
  auto *title = new QGraphicsSimpleTextItem(d.Title, chart);
  title->setFont(ChartFont(d.TitleSize));
  title->setBrush(Rgb(d.TitleColour));
  const QRectF box = title->boundingRect();
  title->setPos(std::max(0.0, (d.Size.width() - box.width()) / 2), 4);
}

// Tips of one line: a small square around every finite point, mapped through the axis ranges.
void AddTips(const CHART_LINE &line, const QRectF &plot, const QValueAxis *x, const QValueAxis *y,
             CHART_TIPS *tips) {
  const double xs = x->max() - x->min(), ys = y->max() - y->min();
  // Written as a negation so that a NaN width is refused along with zero, by which the mapping
  // below would divide.
  if (!(xs > 0) || !(ys > 0)) return;
  for (size_t i = 0; i < line.X.size() && i < line.Y.size(); ++i) {
    const double vx = line.X[i], vy = line.Y[i];
    if (!std::isfinite(vx) || !std::isfinite(vy)) continue;
    // On an axis from 0 to 10 over a plot starting at pixel 50 and 400 wide, the value 2.5 lands
    // at 50 + 0.25 * 400 = 150. The vertical position is measured up from the bottom because pixel
    // rows grow downwards.
    const int px = int(std::lround(plot.left() + (vx - x->min()) / xs * plot.width()));
    const int py = int(std::lround(plot.bottom() - (vy - y->min()) / ys * plot.height()));
    QString text = FormatChartNumber(vx, line.TipXDecimals);
    if (!line.TipXSuffix.isEmpty()) text += QLatin1Char(' ') + line.TipXSuffix;
    text += QStringLiteral(", ") + FormatChartNumber(vy, line.TipYDecimals);
    if (!line.TipYSuffix.isEmpty()) text += QLatin1Char(' ') + line.TipYSuffix;
    tips->push_back({QRect(px - TIP_HALF, py - TIP_HALF, 2 * TIP_HALF + 1, 2 * TIP_HALF + 1), text});
  }
}

// Works in two passes. The ranges of all lines are gathered and the axes fixed first; only then
// are series and tips made, because AddTips maps its points through the finished axis ranges.
void AddLines(QChart *chart, const CHART_DESCRIPTION &d, QValueAxis *x, QValueAxis *y, QValueAxis *y2,
              CHART_TIPS *tips) {
  RANGE rx, ry, ry2;
  for (const CHART_LINE &line : d.Lines) {
    for (double v : line.X) rx.Take(v);
    for (double v : line.Y) (line.UseYAxis2 ? ry2 : ry).Take(v);
  }
  SetUpAxis(x, d.XAxis, rx, d.HorizontalGrid, false);
  SetUpAxis(y, d.YAxis, ry, d.HorizontalGrid, true);
  if (y2) SetUpAxis(y2, d.YAxis2, ry2, d.HorizontalGrid, false);
  for (const CHART_LINE &line : d.Lines) {
    QValueAxis *yAxis = line.UseYAxis2 && y2 ? y2 : y;
    QList<QPointF> points;
    points.reserve(qsizetype(std::min(line.X.size(), line.Y.size())));
    // A point with a non-finite coordinate is left out, so the line joins its neighbours directly
    // instead of showing a gap.
    for (size_t i = 0; i < line.X.size() && i < line.Y.size(); ++i)
      if (std::isfinite(line.X[i]) && std::isfinite(line.Y[i])) points.append(QPointF(line.X[i], line.Y[i]));
    auto *series = new QLineSeries;
    series->setPen(QPen(Rgb(line.Colour), line.LineWidth));
    series->replace(points);
    // The series must be in the chart before attachAxis is called, as Qt refuses to attach an axis
    // to a series without a chart. The same order holds for the markers and the bars.
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(yAxis);
    if (line.SymbolSize > 0) {
      auto *symbols = new QScatterSeries;
      symbols->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
      symbols->setMarkerSize(line.SymbolSize);
      symbols->setColor(Rgb(line.Colour));
      symbols->setBorderColor(Rgb(line.Colour).darker(150));
      symbols->replace(points);
      chart->addSeries(symbols);
      symbols->attachAxis(x);
      symbols->attachAxis(yAxis);
    }
    if (tips && line.Tips) AddTips(line, QRectF(d.PlotArea), x, yAxis, tips);
  }
}

void AddBars(QChart *chart, const CHART_DESCRIPTION &d, QValueAxis *y) {
  auto *set = new QBarSet(QString());
  set->setColor(Rgb(d.BarColour));
  set->setBorderColor(Rgb(d.BarColour).darker(140));
  RANGE ry;
  // Zero is counted in so that bars of 40 and 50 get an axis from 0, not from 40.
  ry.Take(0);
  for (double v : d.Bars) set->append(v), ry.Take(v);
  auto *series = new QBarSeries;
  series->setBarWidth(1.0);  // classes touch
  series->append(set);
  chart->addSeries(series);
  auto *x = new QBarCategoryAxis;
  // Labels need to be distinct, since QBarCategoryAxis does not add a category it already has.
  x->append(d.XAxis.Labels);
  x->setTitleText(d.XAxis.Title);
  x->setTitleFont(ChartFont(std::max(d.XAxis.TitleSize, 1)));
  x->setTitleBrush(Rgb(d.XAxis.TitleColour));
  x->setGridLineVisible(false);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  // Keeps a usable height when there are no bars or all are zero: the axis then runs to 1.
  if (ry.Max < 1) ry.Max = 1;
  SetUpAxis(y, d.YAxis, ry, d.HorizontalGrid, true);
  // Puts the bottom back to exactly zero whatever rounding SetUpAxis applied, and keeps its
  // rounded top.
  y->setRange(0, y->max());
  series->attachAxis(y);
}

}  // namespace

QFont ChartFont(int pointSize) {
  QFont font(QStringLiteral("Tahoma"));
  font.setBold(true);
  // Qt accepts only point sizes above zero, while a description may leave a size at 0.
  font.setPointSize(std::max(pointSize, 1));
  return font;
}

// Measures the title again one point smaller until it fits. A title that fits at 11 from a start
// of 14 is measured four times. At 6 points or less the size is returned even if the title is
// still too wide.
int FitChartTitleSize(const QPaintDevice *device, const QString &title, const QRect &client, int startSize,
                      int *titleHeight) {
  int size = startSize;
  for (;;) {
    const QFontMetrics metrics = Metrics(ChartFont(size), device);
    // The rectangle is practically endless, so word wrap finds nothing to break and the true width
    // is measured.
    const QRect box = metrics.boundingRect(QRect(client.left(), client.top(), 999999, 999999),
                                           Qt::TextWordWrap | Qt::TextExpandTabs, title);
    if (titleHeight) *titleHeight = box.height();
    if (box.width() > client.width() && size > 6) {
      --size;
      continue;
    }
    return size;
  }
}

int MeasureLabelHeight(const QPaintDevice *device, int pointSize) {
  return Metrics(ChartFont(pointSize), device)
      .boundingRect(QRect(0, 0, 999999, 999999), 0, QStringLiteral("A"))
      .height();
}

uint32_t ColorRefToRgb(COLORREF colour) {
  // Swaps the outer bytes and keeps green in place: 0x00112233 becomes 0x332211.
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void SetChartNumberFormat(CHART_DESCRIPTION &chart) {
  chart.DecimalSeparator = GetDecimalSeparator();
  chart.ThousandsSeparator = GetThousandsSeparator();
}

QString FormatChartNumber(double value, int decimals) {
  return FormatDecimalWithThousands(value, decimals, true);
}

QChart *BuildChart(const CHART_DESCRIPTION &d, CHART_TIPS *tips) {
  auto *chart = new QChart;
  chart->setMargins(QMargins(0, 0, 0, 0));
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setBackgroundRoundness(0);
  chart->setBackgroundBrush(Qt::white);
  chart->setBackgroundPen(Qt::NoPen);
  chart->legend()->hide();
  // Without this the axis labels would ignore the locale set next.
  chart->setLocalizeNumbers(true);
  chart->setLocale(ChartLocale(d));
  chart->resize(QSizeF(d.Size));
  chart->setPlotAreaBackgroundVisible(true);
  chart->setPlotAreaBackgroundBrush(Rgb(d.PlotBackground));
  chart->setPlotAreaBackgroundPen(QPen(Rgb(d.PlotEdge)));
  // With an empty PlotArea the chart lays out its plot area itself.
  if (d.PlotArea.width() > 0 && d.PlotArea.height() > 0) chart->setPlotArea(QRectF(d.PlotArea));
  AddTitle(chart, d);
  auto *y = new QValueAxis;
  chart->addAxis(y, Qt::AlignLeft);
  // Labels alone are enough for a bar chart, so one without values still shows its categories.
  // This path returns early: it has no second y axis, no top axis and no tips.
  if (!d.Bars.empty() || !d.XAxis.Labels.isEmpty()) {
    AddBars(chart, d, y);
    return chart;
  }
  auto *x = new QValueAxis;
  chart->addAxis(x, Qt::AlignBottom);
  QValueAxis *y2 = nullptr;
  if (d.YAxis2.Shown) chart->addAxis(y2 = new QValueAxis, Qt::AlignRight);
  AddLines(chart, d, x, y, y2, tips);
  if (d.XAxis2.Shown && d.XAxis2.SyncFactor != 0) {
    auto *top = new QValueAxis;
    chart->addAxis(top, Qt::AlignTop);
    // SetUpAxis is called for the fonts, labels and grid, but it also rounds the range, so the
    // exact multiples are set again afterwards. With the same tick count the ticks line up: a
    // bottom axis of 0 to 40 with 9 ticks and a factor of 2.5 gives 0 to 100, ticks 12.5 apart.
    SetUpAxis(top, d.XAxis2, RANGE{x->min() * d.XAxis2.SyncFactor, x->max() * d.XAxis2.SyncFactor, false},
              d.HorizontalGrid, false);
    top->setRange(x->min() * d.XAxis2.SyncFactor, x->max() * d.XAxis2.SyncFactor);
    top->setTickCount(x->tickCount());
  }
  return chart;
}
