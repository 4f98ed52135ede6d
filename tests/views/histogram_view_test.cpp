// The histogram windows: titles, which readings each counts, and a printed chart (read by pdfinfo).
#include "views/histogram_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPrinter>
#include <QRegularExpression>
#include <QWidget>

#include "support/test_env.h"

namespace {

TEST(HistogramView, EachViewCountsItsReadingsAndPrintsOnePage) {
  STATS_KEY key;
  key.ToolSerial = QStringLiteral("H-1");
  key.Units = QStringLiteral("lbf\u00B7ft");
  key.WorkId = QStringLiteral("W 5");
  for (double t : {10.2, 10.5, 11.0, 11.3, 10.8, 10.9}) key.Torques.Add(t), key.Angles.Add(t * 3);
  HISTOGRAM_DOC doc;
  // The document lives on the stack, so it must not delete itself when its views go.
  doc.SetAutoDelete(false);
  const HISTOGRAM_DOC::KEY record(key);
  ASSERT_TRUE(doc.OpenDocument(&record));
  EXPECT_EQ(doc.GetTitle(), "Histogram for H-1 for Work Id W 5");
  QWidget frame;
  frame.resize(640, 480);
  // The frame owns both views and is declared after the document, so it is destroyed first and
  // takes them along while the document they point to still exists.
  auto *torque = new HISTOGRAM_TORQUE_VIEW(&doc, &frame);
  auto *angle = new HISTOGRAM_ANGLE_VIEW(&doc, &frame);
  const CHART_DESCRIPTION t = torque->Describe(QSize(640, 480));
  // The bars add up to 6, one for each torque, and the zeros show that empty classes keep their
  // place.
  EXPECT_EQ(t.Bars, (std::vector<double>{1, 0, 1, 1, 2, 0, 1}));
  EXPECT_EQ(t.XAxis.Title, "lbf\u00B7ft");
  EXPECT_EQ(angle->Describe(QSize(640, 480)).XAxis.Title, "Angle (\u00B0)");
  EXPECT_EQ(torque->GetPopupMenuId(), 1016);
  torque->setGeometry(0, 0, 640, 480);
  frame.show();
  torque->OnInitialUpdate();
  const QString pdf = QDir(TEST_ENV::MakeTempDir("hist")).filePath("histogram.pdf");
  {
    // The printer's scope ends before pdfinfo runs, so the PDF is closed and complete when it is
    // read.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(torque->PrintTo(printer));
  }
  int code = -1;
  const QString info = QString::fromUtf8(TEST_ENV::RunTool("pdfinfo", {pdf}, &code));
  EXPECT_EQ(code, 0);
  // The word boundary keeps 10 or more pages from passing as 1.
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\b"))) << qPrintable(info);
}

}  // namespace
