#pragma once
// The printing engine's fonts on the printer: how a font of the design's sizes is built on a
// paint device and measured there (never on the screen). Internal to the engine; UI thread.
#include <QFont>
#include <QFontMetricsF>
#include <QString>

class QPaintDevice;

namespace WINPRINT_DEVICE {

struct FONT_METRICS {
  int CellHeight = 0;   // ascent + descent, logical units
  int LineHeight = 0;   // cell height + internal + external leading, logical units
  double AscentPx = 0;  // device pixels
};

// Metric mode: p points is a font whose cell is p * 3.5276056 units of 0.1 mm; pixel mode: an em
// of p points on the device. Style bits: 1 bold, 2 italic; an empty face is "Times New Roman".
QFont BuildFont(const QPaintDevice *device, bool metric, int size, int style, QStringView face);
FONT_METRICS Measure(const QFont &font, const QPaintDevice *device, bool metric);

}  // namespace WINPRINT_DEVICE

// A selected font of the engine, kept while the job lasts.
struct WINPRINT_FONT {
  QFont QtFont;
  QFontMetricsF Fm;
  WINPRINT_DEVICE::FONT_METRICS Metrics;
  QString Key;
};
