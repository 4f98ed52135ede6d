/*
 * Gives FORM_QT_DEVICE the metrics device and the painter it works with. The widget device borrows
 * an open painter, the image device paints on a bitmap of its own, and the measuring device sets
 * no painter, so it supplies metrics only.
 */
#include "certificates/widgets/form_screen_devices.h"

#include <QBuffer>
#include <QPdfWriter>

FORM_WIDGET_DEVICE::FORM_WIDGET_DEVICE(QPainter &painter, int32_t pageHeight) : FORM_QT_DEVICE(pageHeight) {
  SetMetricsDevice(painter.device());
  SetPainter(&painter);
}

FORM_IMAGE_DEVICE::FORM_IMAGE_DEVICE(QSize size, double scale, int dotsPerInch, int32_t pageHeight)
    : FORM_QT_DEVICE(pageHeight), Image(size, QImage::Format_RGB32) {
  // QImage counts in dots per metre: 96 / 0.0254 = 3779.5, rounded to 3780.
  const int dotsPerMetre = qRound(dotsPerInch / 0.0254);
  Image.setDotsPerMeterX(dotsPerMetre);
  Image.setDotsPerMeterY(dotsPerMetre);
  Image.fill(Qt::white);
  SetMetricsDevice(&Image);
  // If the image could not be created, no painter is set and nothing is drawn.
  if (!Image.isNull() && ImagePainter.begin(&Image)) {
    ImagePainter.setRenderHint(QPainter::Antialiasing, true);
    ImagePainter.setRenderHint(QPainter::TextAntialiasing, true);
    if (scale != 1.0) ImagePainter.scale(scale, scale);
    SetPainter(&ImagePainter);
  }
}

FORM_IMAGE_DEVICE::~FORM_IMAGE_DEVICE() {
  if (ImagePainter.isActive()) ImagePainter.end();
}

QImage FORM_IMAGE_DEVICE::TakeImage() {
  // The base class lets go of the painter before it ends, so that later calls do not draw with a
  // finished one.
  SetPainter(nullptr);
  if (ImagePainter.isActive()) ImagePainter.end();
  return Image;
}

FORM_MEASURE_DEVICE::FORM_MEASURE_DEVICE(std::unique_ptr<QPaintDevice> target,
                                         std::unique_ptr<QIODevice> keep)
    : Keep(std::move(keep)), Target(std::move(target)) {
  SetMetricsDevice(Target.get());
}

FORM_MEASURE_DEVICE::~FORM_MEASURE_DEVICE() {
  // The target may write to what Keep holds: it goes first.
  Target.reset();
}

std::unique_ptr<FORM_MEASURE_DEVICE> FORM_MEASURE_DEVICE::ForPdf(const QPageLayout &layout, int resolution) {
  auto buffer = std::make_unique<QBuffer>();
  auto writer = std::make_unique<QPdfWriter>(buffer.get());
  writer->setResolution(resolution);
  writer->setPageLayout(layout);
  return std::make_unique<FORM_MEASURE_DEVICE>(std::move(writer), std::move(buffer));
}
