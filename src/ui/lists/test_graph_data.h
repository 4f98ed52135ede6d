#pragma once
// TEST_GRAPH_DATA: the points of a torque curve window (one graph test's Graph_Data, or one point
// per test of a list) with what the window derives from them: the curve's sign, whether the angle
// varies, the x values of the three chart kinds, the export lines and the chart description.
// A value owned by the curve document; any thread (the description measures fonts: UI thread).
#include <QByteArray>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/win_types.h"
#include "ui/lists/chart_description.h"

class QPaintDevice;

// One point: torque in the test's units, angle in degrees, and a time stamp: the tester's T
// (ticks of 1/10416.66 s) for a graph test, the test time in seconds for a list of tests.
struct TEST_GRAPH_POINT {
  double Torque = 0;
  double Angle = 0;
  int64_t T = 0;
};

// Bytes of one point record in Graph_Data: torque and angle as little-endian doubles, T as a
// little-endian int32, 4 bytes nobody reads.
constexpr int GRAPH_POINT_RECORD_SIZE = 24;

// The points of a Graph_Data blob: as many as the stored count says and whole records of the blob
// hold (a negative count as 0); *mismatch is set when the two disagree. Nothing is allocated from
// the count alone.
std::vector<TEST_GRAPH_POINT> DecodeGraphPoints(const QByteArray &blob, int64_t storedCount, bool *mismatch);

enum TEST_GRAPH_KIND : int32_t {
  TORQUE_ANGLE_V_TIME = 0,
  TORQUE_V_ANGLE = 1,
  TORQUE_V_SPEED = 2,
};

struct TEST_GRAPH_DATA {
  static constexpr double TICKS_PER_SECOND = 10416.66;

  bool IsGraphTest = true;  // false: one point per test, times in seconds
  TIME64 StartTime{0};
  QString ToolSerialNumber;
  QString Units;
  QString WorkpieceComment;
  std::vector<TEST_GRAPH_POINT> Points;

  // Some angle differs from the first one (a NaN counts as different).
  bool AngleVaries() const;
  // A curve of negative torques only (recorded counter-clockwise) is drawn upward.
  void MakeTorquesPositiveIfAllNegative();
  // Seconds since the first point.
  double TimeOf(size_t i) const;
  // Revolutions per minute between point i-1 and i; 0 for the first point and wherever the two
  // times are equal (or the result is no finite number).
  double SpeedOf(size_t i) const;
  // The x value of point i in a chart kind.
  double XOf(int kind, size_t i) const;
  // The export file: one "%lf" line per point with CR LF, no header ('.' whatever the locale).
  QByteArray ExportLines(int kind) const;
};

// The curve window's chart for a kind at a size, measured on the device (the view).
CHART_DESCRIPTION DescribeTestGraph(const TEST_GRAPH_DATA &data, int kind, const QSize &size,
                                    const QPaintDevice *device);
