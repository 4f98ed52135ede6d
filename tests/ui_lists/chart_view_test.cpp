// The chart view base: a chart for every size, tips, copy of the chart itself, Esc, and printing
// landscape inside the margins (read by poppler).
#include "ui/lists/chart_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGraphicsLayout>
#include <QImage>
#include <QLineSeries>
#include <QTest>

#include "ui/lists/ui_document.h"
#include "winprint_pdf.h"

namespace {

// Stands in for a real chart: it records each size it is asked for and paints one flat colour up
// to the edges, so tests can find the chart by its pixels.
class TEST_CHART_VIEW : public GENERAL_GRAPH_VIEW2 {
 public:
  using GENERAL_GRAPH_VIEW2::GENERAL_GRAPH_VIEW2;
  // The size is recorded before the Empty check, so requests answered with null count as well. The
  // tips pointer may be null and is tested before use.
  QChart *MakeChart(const QSize &size, CHART_TIPS *tips) override {
    Sizes.push_back(size);
    if (Empty) return nullptr;
    auto *chart = new QChart;
    // The blue has a grey value of 160 * 5 / 32 = 25, well below the limit of 128 that the print
    // test takes as ink. Square corners and zero margins keep the corner pixels and the printed
    // edges blue.
    chart->setBackgroundBrush(QColor(0, 0, 160));  // ink over the whole chart area
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->hide();
    auto *series = new QLineSeries;
    series->append(0, 1);
    series->append(1, 3);
    chart->addSeries(series);
    if (tips) tips->push_back({QRect(0, 0, 20, 20), QStringLiteral("corner")});
    return chart;
  }
  std::vector<QSize> Sizes;
  bool Empty = false;
};

// Members are destroyed in reverse order, so frame deletes the view, its child, while the document
// still exists.
struct CHART_FIXTURE : ::testing::Test {
  CHART_FIXTURE() {
    frame.resize(400, 300);
    view = new TEST_CHART_VIEW(&document, &frame);
    view->setGeometry(0, 0, 400, 300);
    frame.show();
    view->OnInitialUpdate();
  }
  UI_DOCUMENT document;
  QWidget frame;
  TEST_CHART_VIEW *view = nullptr;
};

TEST_F(CHART_FIXTURE, EveryResizeAsksForAChartOfTheNewSize) {
  ASSERT_FALSE(view->Sizes.empty());
  EXPECT_EQ(view->Sizes.back(), QSize(400, 300));
  for (const QSize size : {QSize(250, 180), QSize(600, 420), QSize(0, 0)}) {
    view->resize(size);
    EXPECT_EQ(view->Sizes.back(), size);
    // An empty size must still ask for a chart, but the viewer's own size is not compared then.
    if (!size.isEmpty()) EXPECT_EQ(view->GetViewer()->size(), size);
  }
  // One tip after several charts shows that each new chart replaces the tips of the one before.
  EXPECT_EQ(view->GetTips().size(), 1u);
  view->Empty = true;
  view->RedrawChart();
  EXPECT_TRUE(view->GetTips().empty());
  EXPECT_EQ(view->GetViewName(), "Graph");
  EXPECT_EQ(view->GetPopupMenuId(), 1006);
}

TEST_F(CHART_FIXTURE, CopyGivesTheChartEvenWithAWindowOverIt) {
  QWidget cover;
  cover.setStyleSheet(QStringLiteral("background:#ff0000"));
  cover.setAutoFillBackground(true);
  cover.setGeometry(frame.geometry());
  cover.show();
  cover.raise();
  // An image left on the clipboard earlier could otherwise pass for the copy.
  QApplication::clipboard()->clear();
  view->OnCommand(ID_GRAPH_COPY);
  const QImage image = QApplication::clipboard()->image();
  ASSERT_FALSE(image.isNull());
  // The picture may be in device pixels: at a ratio of 2 it is 800 x 600 and still counts as 400 x
  // 300.
  EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(400, 300));
  const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
  // The series line can cross the middle, so only the red of the cover is ruled out there; the
  // plain blue is checked near the corner.
  EXPECT_NE(middle, QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 0, 160));
}

TEST_F(CHART_FIXTURE, EscClosesTheWindow) {
  view->setFocus();
  QTest::keyClick(view->GetViewer(), Qt::Key_Escape);
  // Runs the event loop briefly, so a close that is only posted by the key gets carried out.
  QTest::qWait(20);
  EXPECT_FALSE(frame.isVisible());
}

TEST_F(CHART_FIXTURE, PrintsLandscapeInsideTheBoxMovedByTheMargins) {
  WINPRINT_PDF::StoreMargins(true, 10, 0, 5, 0);
  const QString pdf = WINPRINT_PDF::NewPdfPath(QStringLiteral("chart"));
  auto printer = WINPRINT_PDF::PdfPrinter(pdf, 0);  // portrait job: the chart turns it
  printer->setFullPage(true);
  printer->setPageMargins(QMarginsF(0, 0, 0, 0));
  printer->setCopyCount(2);
  ASSERT_TRUE(view->PrintTo(*printer));
  EXPECT_EQ(printer->copyCount(), 2);
  // Destroying the printer completes the PDF, which must happen before it is read back.
  printer.reset();
  const QStringList size = WINPRINT_PDF::InfoField(pdf, QStringLiteral("Page size")).split(QLatin1Char(' '));
  ASSERT_GE(size.size(), 3);
  EXPECT_GT(size[0].toDouble(), size[2].toDouble());  // landscape
  const QImage image = WINPRINT_PDF::Render(pdf, 1, 100);
  // The box starts inside out, so a page without ink fails the checks below.
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
      }
  const double mm = 25.4 / 100, pageW = 297, pageH = 210;
  // At 100 dots per inch a pixel is 0.254 mm. The box is 5 to 95 % of the page, with left and top
  // moved by the stored margins: left 14.85 + 10 = 24.85 mm, top 10.5 + 5 = 15.5 mm.
  EXPECT_NEAR(left * mm, pageW * 0.05 + 10, 1.0);
  EXPECT_NEAR(top * mm, pageH * 0.05 + 5, 1.0);
  // The last inked pixel is inclusive, so one is added to get its outer edge: 282.15 mm on the
  // right, 199.5 mm at the bottom.
  EXPECT_NEAR((right + 1) * mm, pageW * 0.95, 1.0);
  EXPECT_NEAR((bottom + 1) * mm, pageH * 0.95, 1.0);
}

}  // namespace
