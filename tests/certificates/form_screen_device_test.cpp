// Forms drawn on screen: a window's painter with its zoom, and the memory image of a preview.
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QWidget>

#include "certificates/widgets/form_screen_devices.h"
#include "form_pdf_support.h"

namespace {

bool IsInked(QRgb pixel) { return qGray(pixel) < 160; }

// A preview window: draws its form in every paint, zoomed.
class PREVIEW : public QWidget {
 public:
  PREVIEW(const QString &path, double zoom) : Path(path), Zoom(zoom) { resize(900, 1200); }
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.scale(Zoom, Zoom);
    FORM_WIDGET_DEVICE device(painter);
    TEST_FORM form;
    form.StartOnDC(&device, Path);
    form.RunToEnd();
    form.CloseOutput(true);
    ++Paints;
  }
  QString Path;
  double Zoom;
  int Paints = 0;
};

TEST(FormScreenDevices, AWindowShowsTheSheetAtItsZoomFromTheBottomLeftOfAnA4Page) {
  TEMPLATE_FILE file(
      u"linewidth=6\nbox=100,100,600,400\norigin=topleft\nbox=1000,1000,1500,1500\n"
      "font=DejaVu Sans,1\nsetfont=1,12\npos=1000,600\ntext=Preview\n"_qs);
  const double pixelsPerUnit = 96 / 254.0;
  for (const double zoom : {1.0, 0.5}) {
    SCOPED_TRACE(zoom);
    PREVIEW window(file.path(), zoom);
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GE(window.Paints, 1);
    const double k = pixelsPerUnit * zoom;
    // The bottom-left box: y counted up from 2970.
    const QList<double> rows = Runs(shot, qRound(350 * k), false, IsInked);
    ASSERT_GE(rows.size(), 2);
    EXPECT_NEAR(rows[rows.size() - 2], (2970 - 400) * k, 2);
    EXPECT_NEAR(rows.last(), (2970 - 100) * k, 2);
    const QList<double> columns = Runs(shot, qRound(1250 * k), true, IsInked);
    ASSERT_EQ(columns.size(), 2);
    EXPECT_NEAR(columns[0], 1000 * k, 2);
    EXPECT_NEAR(columns[1], 1500 * k, 2);
  }
}

TEST(FormScreenDevices, AnImageIsWhiteAndScaledAndEndsWhenTaken) {
  TEMPLATE_FILE file(u"origin=topleft\nlinewidth=10\nbox=100,100,600,400\n"_qs);
  FORM_IMAGE_DEVICE device(QSize(500, 400), 2.0, 254);
  TEST_FORM form;
  form.StartOnDC(&device, file.path());
  form.RunToEnd();
  const QImage image = device.TakeImage();
  form.CloseOutput(true);
  EXPECT_TRUE(IsWhite(image.pixel(10, 10)));
  // 254 dpi: one pixel per unit, doubled by the scale.
  EXPECT_TRUE(IsDark(image.pixel(200, 500 / 2)));
  EXPECT_TRUE(IsDark(image.pixel(400, 200)));
  EXPECT_TRUE(IsWhite(image.pixel(300, 300)));
  // Drawing after the image was taken does nothing (and does not crash).
  device.Rectangle(FORM_RECT{0, 0, 10, -10});
  EXPECT_EQ(device.GetPageHeight(), FORM_QT_DEVICE::A4_PAGE_HEIGHT);
}

}  // namespace
