// The curve window's chart descriptions: the second axis of a varying angle, the title that fits,
// the comment line, the speed chart's points and the tips' decimals.
#include "ui/lists/test_graph_data.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QFontMetrics>
#include <QLineSeries>
#include <QValueAxis>
#include <memory>

namespace {

// Eight points with torques from 10 to 17. The angle either climbs by 4.5 degrees a point, from 0
// to 31.5, or stays at 7. The points are 5208 ticks apart, about half a second.
TEST_GRAPH_DATA Curve(bool angleVaries, const QString &comment = QString()) {
  TEST_GRAPH_DATA data;
  data.ToolSerialNumber = QStringLiteral("SER-9");
  data.Units = QStringLiteral("N\u00B7m");
  data.StartTime = TIME64(1767225600);
  data.WorkpieceComment = comment;
  for (int i = 0; i < 8; ++i)
    data.Points.push_back({10.0 + i, angleVaries ? i * 4.5 : 7.0, int64_t(i) * 5208});
  return data;
}

TEST(TestGraphChart, AConstantAngleDropsTheSecondAxisAndWidensThePlot) {
  const QSize size(640, 480);
  const CHART_DESCRIPTION varying = DescribeTestGraph(Curve(true), TORQUE_ANGLE_V_TIME, size, nullptr);
  const CHART_DESCRIPTION constant = DescribeTestGraph(Curve(false), TORQUE_ANGLE_V_TIME, size, nullptr);
  EXPECT_TRUE(varying.YAxis2.Shown);
  EXPECT_EQ(varying.Lines.size(), 2u);
  EXPECT_TRUE(varying.Lines[1].UseYAxis2);
  EXPECT_EQ(varying.YAxis2.Title, "Angle \u00B0");
  EXPECT_FALSE(constant.YAxis2.Shown);
  EXPECT_EQ(constant.Lines.size(), 1u);
  // With the second axis 140 pixels of the width go to margins, 60 of them on the left. Without it
  // the right margin shrinks from 80 to 30, so at 640 pixels the plot grows from 500 to 550.
  EXPECT_EQ(varying.PlotArea.width(), 640 - 140);
  EXPECT_EQ(constant.PlotArea.width(), varying.PlotArea.width() + 50);
  EXPECT_EQ(constant.PlotArea.left(), 60);
  EXPECT_EQ(constant.XAxis.Title, "Time (seconds)");
  EXPECT_EQ(constant.YAxis.Title, "N\u00B7m");
  // The other kinds never carry the angle axis.
  EXPECT_FALSE(DescribeTestGraph(Curve(true), TORQUE_V_ANGLE, size, nullptr).YAxis2.Shown);
  std::unique_ptr<QChart> chart(BuildChart(varying, nullptr));
  EXPECT_EQ(chart->axes(Qt::Vertical).size(), 2);
}

TEST(TestGraphChart, ACommentLowersThePlotByOneTitleLine) {
  const QSize size(800, 600);
  const CHART_DESCRIPTION plain = DescribeTestGraph(Curve(true), TORQUE_ANGLE_V_TIME, size, nullptr);
  const CHART_DESCRIPTION commented =
      DescribeTestGraph(Curve(true, "Work 12"), TORQUE_ANGLE_V_TIME, size, nullptr);
  // Both titles must keep the full size; a shrunken title would change the title's height for
  // another reason than the added line.
  ASSERT_EQ(plain.TitleSize, 14);
  ASSERT_EQ(commented.TitleSize, 14);
  EXPECT_TRUE(commented.Title.endsWith("\nWork 12"));
  const QFontMetrics metrics(ChartFont(14));
  const QRect wide(0, 0, 999999, 999999);
  // The height a second line adds, taken as the difference of two measurements so that it includes
  // the line spacing.
  const int line =
      metrics.boundingRect(wide, 0, "X\nX").height() - metrics.boundingRect(wide, 0, "X").height();
  EXPECT_EQ(commented.PlotArea.top() - plain.PlotArea.top(), line);
  EXPECT_EQ(plain.PlotArea.height() - commented.PlotArea.height(), line);
  EXPECT_EQ(plain.PlotArea.top(), plain.TitleHeight + 10);
}

TEST(TestGraphChart, ALongTitleShrinksUntilItFitsOrReachesSixPoints) {
  TEST_GRAPH_DATA data = Curve(true);
  const QRect client(0, 0, 300, 300);
  // The width is measured in a huge rectangle, so that word wrap never breaks the title and hides
  // that it is too wide.
  for (int length : {20, 40, 200}) {
    data.ToolSerialNumber = QString(length, QLatin1Char('W'));
    const CHART_DESCRIPTION d = DescribeTestGraph(data, TORQUE_ANGLE_V_TIME, client.size(), nullptr);
    const QFontMetrics metrics(ChartFont(d.TitleSize));
    const int width = metrics.boundingRect(QRect(0, 0, 999999, 999999), Qt::TextWordWrap, d.Title).width();
    // Six points is the floor: there the title is accepted even if it is still wider than the
    // window.
    EXPECT_TRUE(width <= 300 || d.TitleSize == 6) << length;
    EXPECT_GE(d.TitleSize, 6);
    if (d.TitleSize < 14) {  // one point larger would not fit
      const QFontMetrics larger(ChartFont(d.TitleSize + 1));
      EXPECT_GT(larger.boundingRect(QRect(0, 0, 999999, 999999), Qt::TextWordWrap, d.Title).width(), 300);
    }
    // Axis titles are two points smaller than the chart title but share its floor: 14 gives 12,
    // while 7 gives 6 and not 5.
    EXPECT_EQ(d.XAxis.TitleSize, std::max(d.TitleSize - 2, 6));
  }
  data.ToolSerialNumber = QString(200, QLatin1Char('W'));
  EXPECT_EQ(DescribeTestGraph(data, TORQUE_ANGLE_V_TIME, QSize(300, 300), nullptr).TitleSize, 6);
}

TEST(TestGraphChart, TheSpeedChartDrawsAllButTheFirstPointWithTips) {
  const TEST_GRAPH_DATA data = Curve(true);
  const CHART_DESCRIPTION d = DescribeTestGraph(data, TORQUE_V_SPEED, QSize(640, 480), nullptr);
  ASSERT_EQ(d.Lines.size(), 1u);
  // A speed needs the change from the point before, so the first point has none. The line starts
  // with the second point, whose torque is 11.
  EXPECT_EQ(d.Lines[0].X.size(), data.Points.size() - 1);
  EXPECT_EQ(d.Lines[0].Y.front(), 11.0);
  EXPECT_EQ(d.XAxis.Title, "Speed (RPM)");
  EXPECT_EQ(d.Lines[0].TipXSuffix, "RPM");
  // 4.5 degrees in 5208 ticks: 0.25 rev/s... 1.5 revolutions per minute: below 10, 4 decimals.
  EXPECT_EQ(d.Lines[0].TipXDecimals, 4);
  CHART_TIPS tips;
  std::unique_ptr<QChart> chart(BuildChart(d, &tips));
  ASSERT_EQ(tips.size(), data.Points.size() - 1);
  EXPECT_TRUE(tips.front().Text.endsWith(", 11.000 N\u00B7m")) << qPrintable(tips.front().Text);
  // Each tip's centre must lie on the plot; the five pixels of slack allow for points on its very
  // edge.
  for (const CHART_TIP &tip : tips)
    EXPECT_TRUE(d.PlotArea.adjusted(-5, -5, 5, 5).contains(tip.Area.center()));
}

TEST(TestGraphChart, TipDecimalsFollowTheLargestValue) {
  TEST_GRAPH_DATA data = Curve(false);
  // Squeezes the points into 0 to 700 ticks, so that the last point, which timeDecimals moves,
  // alone decides the largest time.
  for (size_t i = 0; i < data.Points.size(); ++i) data.Points[i].T = int64_t(i) * 100;
  const auto timeDecimals = [&](int64_t lastTicks) {
    data.Points.back().T = lastTicks;
    return DescribeTestGraph(data, TORQUE_ANGLE_V_TIME, QSize(640, 480), nullptr).Lines[0].TipXDecimals;
  };
  EXPECT_EQ(timeDecimals(5000), 5);       // below 1 second
  EXPECT_EQ(timeDecimals(52083), 4);      // 5 s
  EXPECT_EQ(timeDecimals(520833), 3);     // 50 s
  EXPECT_EQ(timeDecimals(104166600), 0);  // 10000 s
  TEST_GRAPH_DATA empty;
  // A graph without points still has its first line, only empty, so code may index Lines[0]
  // without asking first. BuildChart has to accept such a line and give no tips.
  const CHART_DESCRIPTION none = DescribeTestGraph(empty, TORQUE_ANGLE_V_TIME, QSize(640, 480), nullptr);
  EXPECT_TRUE(none.Lines[0].X.empty());
  CHART_TIPS tips;
  std::unique_ptr<QChart> chart(BuildChart(none, &tips));
  EXPECT_TRUE(tips.empty());
}

TEST(TestGraphChart, SignAndBlobEdges) {
  TEST_GRAPH_DATA mixed = Curve(true);
  // One negative torque among positive ones must stay as it is; signs are turned only when all are
  // negative.
  mixed.Points[0].Torque = -1;
  mixed.MakeTorquesPositiveIfAllNegative();
  EXPECT_EQ(mixed.Points[0].Torque, -1);
  TEST_GRAPH_DATA zero = Curve(true);
  for (auto &p : zero.Points) p.Torque = -p.Torque;
  // Zero does not count as negative, so this single point keeps the other seven from being turned.
  zero.Points[3].Torque = 0;
  zero.MakeTorquesPositiveIfAllNegative();
  EXPECT_EQ(zero.Points[0].Torque, -10);
  bool mismatch = false;
  // A point takes 24 bytes, so 23 bytes hold none, and that disagrees with the announced count of
  // 1.
  EXPECT_TRUE(DecodeGraphPoints(QByteArray(23, '\1'), 1, &mismatch).empty());
  EXPECT_TRUE(mismatch);
  // The number of points comes from the blob's length, 48 / 24 = 2, and not from the announced
  // count, which here would overflow if multiplied by the point size.
  EXPECT_TRUE(DecodeGraphPoints(QByteArray(48, '\0'), INT64_MAX, &mismatch).size() == 2 && mismatch);
  // mismatch is still true from the call before, so this also shows that a matching count clears
  // it.
  EXPECT_TRUE(DecodeGraphPoints(QByteArray(48, '\0'), 2, &mismatch).size() == 2 && !mismatch);
}

}  // namespace
