#pragma once
// HISTOGRAM_CLASSES: how the histogram windows count a set of readings into classes of a round
// width (1, 2 or 5 times a power of ten), and the bar chart they draw of them. Plain values; any
// thread (the description measures fonts: UI thread).
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "foundation/win_types.h"
#include "ui/lists/chart_description.h"

class QPaintDevice;

struct HISTOGRAM_CLASSES {
  double Width = 0;  // class width
  double Lo = 0;     // the first class centre before trimming
  double Hi = 0;
  int Decimals = 0;  // of the labels
  // The classes kept after trimming, in order: centre, frequency, label (" " + centre).
  std::vector<double> Centres;
  std::vector<int64_t> Frequencies;
  QStringList Labels;
};

// The classes of the readings (signed values; readings that are no finite number are left out):
// the width is the first on the ladder from 0.00001 upward that spans them with 2 to 11 centres
// (or one when they are all equal); class i holds [c_i - w/2, c_(i+1) - w/2) so every reading is
// counted once; empty classes at the top and one empty first class are dropped.
HISTOGRAM_CLASSES ComputeHistogramClasses(const std::vector<double> &values);

// The histogram's chart: title (serial, date and time, work id), the x-axis title, the bars.
CHART_DESCRIPTION DescribeHistogram(const HISTOGRAM_CLASSES &classes, const QString &toolSerial, TIME64 date,
                                    const QString &workId, const QString &valueTitle, const QSize &size,
                                    const QPaintDevice *device);
