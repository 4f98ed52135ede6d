// Histogram classes: the worked examples, readings on a class bound, random sets, huge and odd
// readings, and the bar chart made of them.
#include "ui/lists/histogram_classes.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QStringList>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "foundation/locale_numbers.h"

namespace {

// Feeds small sets of readings to ComputeHistogramClasses and checks the class width, the counts
// and the labels that come back. EXAMPLE pairs a set of readings with the result worked out by
// hand, and Sum totals the counts, so a reading lost or counted twice shows up. The results then
// go on to DescribeHistogram, whose description BuildChart turns into a chart, so the classes have
// to be computed first.
struct EXAMPLE {
  std::vector<double> Values;
  double Width;
  std::vector<int64_t> Frequencies;
  QStringList Labels;
};

// The int64_t(0) start value sets the type of the running total; a plain 0 would add up in int.
int64_t Sum(const HISTOGRAM_CLASSES &c) {
  return std::accumulate(c.Frequencies.begin(), c.Frequencies.end(), int64_t(0));
}

TEST(HistogramClasses, WorkedExamples) {
  std::vector<double> oneTo25;
  for (int i = 1; i <= 25; ++i) oneTo25.push_back(i);
  // A label is the centre of its class, and a reading halfway between two centres goes to the
  // upper one. With width 0.2, 10.5 lies on the bound between 10.4 and 10.6 and counts at 10.6,
  // while 10.9 joins 11.0 at centre 11, which gives the 2.
  const std::vector<EXAMPLE> examples = {
      {{10.2, 10.5, 11.0, 11.3, 10.8, 10.9},
       0.2,
       {1, 0, 1, 1, 2, 0, 1},
       {" 10.2", " 10.4", " 10.6", " 10.8", " 11", " 11.2", " 11.4"}},
      {{48.7, 51.2, 49.9, 50.4, 50.1, 49.6, 50.0},
       0.5,
       {1, 0, 1, 3, 1, 1},
       {" 48.5", " 49", " 49.5", " 50", " 50.5", " 51"}},
      {{50, 50, 50}, 0.00001, {3}, {" 50"}},
      {oneTo25, 5, {2, 5, 5, 5, 5, 3}, {" 0", " 5", " 10", " 15", " 20", " 25"}},
  };
  for (const EXAMPLE &e : examples) {
    const HISTOGRAM_CLASSES c = ComputeHistogramClasses(e.Values);
    EXPECT_DOUBLE_EQ(c.Width, e.Width);
    EXPECT_EQ(c.Frequencies, e.Frequencies);
    EXPECT_EQ(c.Labels, e.Labels);
  }
}

TEST(HistogramClasses, AReadingOnABoundCountsOnceAndNegativesStayBelowZero) {
  // With width 0.01, 0.045 and 0.075 sit on a bound but have no exact binary form, so bounds
  // worked out separately for two neighbours could count them twice or not at all.
  for (const std::vector<double> &values :
       {std::vector<double>{0, 0.045, 0.1}, std::vector<double>{0, 0.075, 0.1}}) {
    const HISTOGRAM_CLASSES c = ComputeHistogramClasses(values);
    EXPECT_DOUBLE_EQ(c.Width, 0.01);
    EXPECT_EQ(Sum(c), 3);
  }
  const HISTOGRAM_CLASSES negative = ComputeHistogramClasses({-10.2, -10.5, -11.0});
  EXPECT_EQ(Sum(negative), 3);
  EXPECT_LT(negative.Centres.back(), 0);
  EXPECT_EQ(negative.Labels.front(), " -11");
}

TEST(HistogramClasses, RandomSetsCountEveryReadingInAtMostTwelveClasses) {
  std::mt19937 random(20261217);
  std::uniform_real_distribution<double> spread(0.0001, 1e6), centre(-1e5, 1e5);
  std::uniform_int_distribution<int> size(1, 300);
  for (int set = 0; set < 500; ++set) {
    const double mid = centre(random), width = spread(random);
    std::uniform_real_distribution<double> reading(mid - width, mid + width);
    // The size is at least 1, so back() on the counts further down has an element to read.
    std::vector<double> values(size_t(size(random)));
    // Rounding in sets 0, 7, 14 and so on gives whole readings, which repeat and meet bounds more
    // often.
    for (double &v : values) v = set % 7 == 0 ? std::round(reading(random)) : reading(random);
    const HISTOGRAM_CLASSES c = ComputeHistogramClasses(values);
    ASSERT_EQ(Sum(c), int64_t(values.size())) << "set " << set;
    EXPECT_LE(c.Centres.size(), 12u);
    EXPECT_EQ(c.Labels.size(), qsizetype(c.Centres.size()));
    // The last class must hold a reading: no empty classes trail at the end.
    EXPECT_GT(c.Frequencies.back(), 0);
  }
}

TEST(HistogramClasses, HugeOddAndMissingReadings) {
  const HISTOGRAM_CLASSES huge = ComputeHistogramClasses({1e12, 1e12, 1e12});
  ASSERT_EQ(huge.Frequencies, std::vector<int64_t>{3});
  const HISTOGRAM_CLASSES wide = ComputeHistogramClasses({-1e300, 1e300});
  EXPECT_EQ(Sum(wide), 2);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // NaN and both infinities are dropped, leaving 1.0 and 2.0 to count.
  const HISTOGRAM_CLASSES odd = ComputeHistogramClasses({nan, 1.0, inf, 2.0, -inf});
  EXPECT_EQ(Sum(odd), 2);
  const HISTOGRAM_CLASSES none = ComputeHistogramClasses({nan});
  EXPECT_TRUE(none.Centres.empty());
  const CHART_DESCRIPTION empty =
      DescribeHistogram(none, "S1", TIME64(0), QString(), "N\u00B7m", QSize(400, 300), nullptr);
  EXPECT_TRUE(empty.Bars.empty());
}

TEST(HistogramClasses, ChartShowsTheKeptClassesUnderTheTitle) {
  const HISTOGRAM_CLASSES c = ComputeHistogramClasses({10.2, 10.5, 11.0, 11.3, 10.8, 10.9});
  const CHART_DESCRIPTION d =
      DescribeHistogram(c, "SER-1", TIME64(1700000000), "W 7", "N\u00B7m", QSize(640, 480), nullptr);
  EXPECT_EQ(d.Bars, (std::vector<double>{1, 0, 1, 1, 2, 0, 1}));
  EXPECT_EQ(d.XAxis.Labels, c.Labels);
  EXPECT_EQ(d.XAxis.Title, "N\u00B7m");
  EXPECT_EQ(d.YAxis.Title, "Frequency");
  EXPECT_EQ(d.YAxis.MinTickInc, 1);
  EXPECT_TRUE(d.Title.startsWith("SER-1 - "));
  EXPECT_TRUE(d.Title.endsWith("\nW 7"));
  // The plot starts 60 from the left and is 640 - 85 = 555 wide, which leaves 25 on the right.
  EXPECT_EQ(d.PlotArea, QRect(60, d.TitleHeight + 25, 640 - 85, d.PlotArea.height()));
  QChartView viewer(BuildChart(d, nullptr));  // the viewer owns the chart, as the window's does
  EXPECT_EQ(viewer.chart()->series().size(), 1);
}

}  // namespace
