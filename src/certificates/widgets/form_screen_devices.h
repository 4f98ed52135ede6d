#pragma once
// The form devices that draw at once and have no print job: FORM_WIDGET_DEVICE on a painter a
// window already has open (its zoom and scrolling stay in the painter), FORM_IMAGE_DEVICE into a
// white image (the memory bitmap of a preview), and FORM_MEASURE_DEVICE, which draws nothing but
// measures with the metrics of a target (a printer or a PDF) for a pass that counts pages. Each
// is owned by its caller (the form owns measure devices it prints with); user-interface thread.
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <memory>

#include "certificates/widgets/form_qt_device.h"

class QIODevice;

class FORM_WIDGET_DEVICE : public FORM_QT_DEVICE {
 public:
  // The painter must be active and outlive the device; bottom-left coordinates count from an
  // A4 sheet unless another page height is given.
  explicit FORM_WIDGET_DEVICE(QPainter &painter, int32_t pageHeight = A4_PAGE_HEIGHT);
};

class FORM_IMAGE_DEVICE : public FORM_QT_DEVICE {
 public:
  // A white image of size pixels at dotsPerInch; scale other than 1.0 enlarges or reduces the
  // drawing.
  explicit FORM_IMAGE_DEVICE(QSize size, double scale = 1.0, int dotsPerInch = 96,
                             int32_t pageHeight = A4_PAGE_HEIGHT);
  ~FORM_IMAGE_DEVICE() override;
  // Ends the drawing and hands out the image; the device draws nothing afterwards.
  QImage TakeImage();

 private:
  QImage Image;
  QPainter ImagePainter;
};

class FORM_MEASURE_DEVICE : public FORM_QT_DEVICE {
 public:
  // target gives the metrics; keep is anything the target writes to (never written here).
  explicit FORM_MEASURE_DEVICE(std::unique_ptr<QPaintDevice> target,
                               std::unique_ptr<QIODevice> keep = nullptr);
  ~FORM_MEASURE_DEVICE() override;
  // The metrics of FORM_PDF_DEVICE with that layout and resolution.
  static std::unique_ptr<FORM_MEASURE_DEVICE> ForPdf(const QPageLayout &layout, int resolution);

 private:
  std::unique_ptr<QIODevice> Keep;
  std::unique_ptr<QPaintDevice> Target;
};
