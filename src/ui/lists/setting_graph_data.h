#pragma once
// SETTING_GRAPH_DATA: one certificate's setting graph: for each set point the mean of its readings
// against the tool's setting there, the export lines and the chart. Plain values owned by the
// setting-graph document; any thread (the description measures fonts: UI thread).
#include <QByteArray>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/win_types.h"
#include "ui/lists/chart_description.h"

class QPaintDevice;

// What the certificate row holds for the graph (Certificate_Tests2).
struct SETTING_GRAPH_ROW {
  std::array<QString, 10> SettingTexts;  // Setting_Value_S1..S10
  std::array<double, 10> Percentages{};  // Test_Percentage1F..10F; 0 ends the set points
  int16_t ReadingsPerPc = 0;
  std::array<double, 50> Readings{};  // Reading_1..50
};

struct SETTING_GRAPH_DATA {
  int32_t CertificateNumber = 0;
  TIME64 TestTime{0};
  QString ToolSerialNumber;
  QString TestUnits;
  QString SettingUnits;
  // One entry per plotted set point, in order.
  std::vector<double> MeanReadings;
  std::vector<double> SettingValues;

  // The set points of the row: those before the first percentage of 0 whose readings lie within
  // the 50 of the row (blocks of 5 for up to 5 per set point, else of 10; 1 to 10 readings) and
  // that have a setting text.
  void TakeSetPoints(const SETTING_GRAPH_ROW &row);
  // "%lf,%lf" CR LF per set point (mean, setting), no header.
  QByteArray ExportLines() const;
};

// The top axis of a chart in these test units: none for a unit outside the torque-unit table;
// "lbf·ft" at 0.7375621 for a metric unit, else "N·m" at the N·m value of one unit.
struct SETTING_GRAPH_TOP_AXIS {
  bool Shown = false;
  double Factor = 0;
  QString Title;
  int LabelDecimals = 0;
};
SETTING_GRAPH_TOP_AXIS SettingGraphTopAxis(const QString &testUnits, const std::vector<double> &settings);

CHART_DESCRIPTION DescribeSettingGraph(const SETTING_GRAPH_DATA &data, const QSize &size,
                                       const QPaintDevice *device);
