#pragma once
// CHART_DESCRIPTION: everything a chart window draws (title, plot area, axes, lines, bars, hover
// tips), as plain values that the curve, histogram and setting-graph views compute and tests check
// without a display; BuildChart turns one into a Qt chart of the described size. Also the chart
// frame's measuring functions shared by those views. Values owned by their maker; UI thread
// (fonts are measured).
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "foundation/win_types.h"
#include "ui/lists/chart_view.h"

class QChart;
class QPaintDevice;

// One axis. The left y and bottom x axes are always drawn; the second y (right) and top x axes
// only when Shown.
struct CHART_AXIS {
  bool Shown = false;
  QString Title;
  int TitleSize = 0;         // points
  uint32_t TitleColour = 0;  // 0xRRGGBB
  // Top axis: its labels are the bottom axis's values times this factor (offset 0).
  double SyncFactor = 0;
  int LabelDecimals = -1;  // fixed decimals of the labels; -1: as the values need
  double MinTickInc = 0;   // smallest step between ticks; 0: any
  QStringList Labels;      // category labels (the x axis of a bar chart)
};

// One line layer; X and Y hold the same number of values.
struct CHART_LINE {
  std::vector<double> X;
  std::vector<double> Y;
  uint32_t Colour = 0;
  bool UseYAxis2 = false;
  int LineWidth = 1;
  int SymbolSize = 0;  // square markers of this size; 0: none
  // Hover tip of each point: "<x> <XSuffix>, <y> <YSuffix>" with these fixed decimals.
  bool Tips = false;
  int TipXDecimals = 0;
  int TipYDecimals = 0;
  QString TipXSuffix;
  QString TipYSuffix;
};

struct CHART_DESCRIPTION {
  QSize Size;
  QString Title;  // a line feed starts a second line
  int TitleSize = 14;
  int TitleHeight = 0;
  uint32_t TitleColour = 0xFF00FF;
  QRect PlotArea;
  uint32_t PlotBackground = 0xEAEAEA;
  uint32_t PlotEdge = 0xC0C0C0;
  uint32_t HorizontalGrid = 0xC0C0C0;
  char16_t DecimalSeparator = u'.';
  char16_t ThousandsSeparator = u',';
  CHART_AXIS XAxis;
  CHART_AXIS YAxis;
  CHART_AXIS YAxis2;
  CHART_AXIS XAxis2;
  std::vector<CHART_LINE> Lines;
  // Bar chart: one flat bar per value, labelled by XAxis.Labels.
  std::vector<double> Bars;
  uint32_t BarColour = 0x5B9BD5;
};

// The bold chart font ("Tahoma", or what fontconfig gives for it) at a point size.
QFont ChartFont(int pointSize);
// The largest point size from startSize down to 6 at which the title (lines broken only at line
// feeds) is no wider than the client rectangle; its height at that size goes to titleHeight.
// Measured at the device's vertical resolution (96 dpi without one).
int FitChartTitleSize(const QPaintDevice *device, const QString &title, const QRect &client, int startSize,
                      int *titleHeight);
// The height of "A" in the chart font at that size.
int MeasureLabelHeight(const QPaintDevice *device, int pointSize);
// 0x00BBGGRR to 0xRRGGBB.
uint32_t ColorRefToRgb(COLORREF colour);
// The number format of charts: the program's current separators.
void SetChartNumberFormat(CHART_DESCRIPTION &chart);
// One tip value: fixed decimals with the program's separators (as the chart's number format).
QString FormatChartNumber(double value, int decimals);

// A new chart (the caller owns it) drawn as described; the tips of every line that asks for them
// go to tips (view pixels) when given.
QChart *BuildChart(const CHART_DESCRIPTION &description, CHART_TIPS *tips);
