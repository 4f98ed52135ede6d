// The certificate window against the printed page: its page 1 at zoom 1.0 compared with the PDF's
// page 1 rasterised by pdftoppm, and printing from the window to the CUPS test queue, which
// stamps the print time, while a print dialog cancelled stamps nothing (sqlite3 the oracle).
#include <cups/cups.h>

#include <QTimer>
#include <QUuid>

#include "cert_test_fixture.h"
#include "certificates/widgets/cal_cert_doc.h"
#include "certificates/widgets/cal_cert_view.h"
#include "certificates/widgets/form_qt_printer_setup.h"
#include "form_pdf_support.h"
#include "support/cert_pdf.h"
#include "ui/controls/coloured_dialogs.h"

namespace {

class CertViewOutput : public CERT_DB_TEST {
 protected:
  void SetUp() override {
    CERT_DB_TEST::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Load(u"main_only.sql"_qs);
    Load(u"values.sql"_qs);
  }
  void TearDown() override {
    FORM_QT_PRINTER_SETUP::SetDialogHook({});
    CERT_DB_TEST::TearDown();
  }
  void Renumber(int32_t from, int32_t to) {
    Oracle(QStringLiteral("update Certificate_Tests2 set Certificate_Number=%1 where Certificate_Number=%2")
               .arg(to)
               .arg(from));
  }
  CAL_CERT_VIEW *Open(int32_t number) {
    Document = std::make_unique<CAL_CERT_DOC>();
    Document->SetAutoDelete(false);
    const CAL_CERT_DOC::KEY key(number);
    if (!Document->OpenDocument(&key)) return nullptr;
    Frame = std::make_unique<QWidget>();
    auto *view = new CAL_CERT_VIEW(Document.get(), Frame.get());
    view->OnInitialUpdate();
    return view;
  }
  QString PrintTimes(int32_t number) {
    return Oracle(
        QStringLiteral("select group_concat(coalesce(Print_Time,'NULL'),',') from Certificate_Tests2 "
                       "where Certificate_Number=%1")
            .arg(number));
  }

  std::unique_ptr<CAL_CERT_DOC> Document;
  std::unique_ptr<QWidget> Frame;
  QTemporaryDir Dir;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, CertViewOutput, ::testing::Values("sqlite"));

// Grey levels averaged over blocks of 4 x 4 pixels (text rendered by two engines differs in its
// edges, not in where it is).
QImage Blocks(const QImage &image) {
  return image.convertToFormat(QImage::Format_Grayscale8)
      .scaled(image.width() / 4, image.height() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The mean difference of two block images, in grey levels.
double MeanDifference(const QImage &a, const QImage &b) {
  const int w = qMin(a.width(), b.width()), h = qMin(a.height(), b.height());
  double sum = 0;
  for (int y = 0; y < h; ++y) {
    const uchar *pa = a.constScanLine(y);
    const uchar *pb = b.constScanLine(y);
    for (int x = 0; x < w; ++x) sum += std::abs(int(pa[x]) - int(pb[x]));
  }
  return sum / (double(w) * h);
}

TEST_P(CertViewOutput, PageOneOnScreenMatchesThePrintedPage) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
  Renumber(205, 57);
  CAL_CERT_VIEW *view = Open(57);
  ASSERT_TRUE(view);
  EXPECT_EQ(Document->GetTitle(), u"Certificate 57"_qs);
  ASSERT_DOUBLE_EQ(view->GetZoomFactor(), 1.0);
  const int dpi = view->logicalDpiX();
  const QSize page(qRound(2100.0 * dpi / 254), qRound(2970.0 * dpi / 254));
  view->resize(page + QSize(60, 60));  // the whole sheet, without scroll bars
  const QImage shown = view->grab().toImage().copy(QRect(QPoint(0, 0), page));

  // Printed after the window drew (printing stamps the certificate, which later draws "Copy").
  const QString pdf = Dir.filePath(u"57.pdf"_qs);
  ASSERT_TRUE(RenderCertificateToPdf(57, pdf));
  const QString prefix = Dir.filePath(u"page"_qs);
  RunTool(u"pdftoppm"_qs, {u"-r"_qs, QString::number(dpi), u"-f"_qs, u"1"_qs, u"-l"_qs, u"1"_qs,
                           u"-singlefile"_qs, u"-png"_qs, pdf, prefix});
  const QImage printed(prefix + u".png"_qs);
  ASSERT_FALSE(printed.isNull());
  EXPECT_NEAR(printed.width(), page.width(), 1);
  EXPECT_NEAR(printed.height(), page.height(), 1);

  const QImage a = Blocks(shown), b = Blocks(printed);
  const double same = MeanDifference(a, b);
  // The tolerance tells the same page from one moved by a millimetre.
  const double moved = MeanDifference(a, b.copy(QRect(QPoint(1, 1), b.size())));
  EXPECT_LT(same, 3.0) << "moved: " << moved;
  EXPECT_GT(moved, 3.0) << "same: " << same;
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

// ---- Printing from the window to the CUPS test queue of tests/support/services.sh ----

class CertViewCups : public CertViewOutput {
 protected:
  void SetUp() override {
    const QByteArray server = qgetenv("ZEP_TEST_CUPS_SERVER");
    if (server.isEmpty()) GTEST_SKIP() << "no CUPS test scheduler (tests/support/services.sh starts one)";
    qputenv("CUPS_SERVER", server);
    Queue = QString::fromLocal8Bit(qgetenv("ZEP_TEST_CUPS_QUEUE"));
    CertViewOutput::SetUp();
  }
  int JobsTitled(int32_t number) const {
    cups_job_t *jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    int found = 0;
    for (int i = 0; i < count; ++i)
      if (QString::fromUtf8(jobs[i].title) == QStringLiteral("Certificate %1").arg(number)) ++found;
    cupsFreeJobs(count, jobs);
    return found;
  }
  // The print dialog answered as a user would: the test queue and OK, or Cancel.
  void AnswerPrintDialog(bool accept) {
    FORM_QT_PRINTER_SETUP::SetDialogHook([this, accept](COLOURED_PRINT_DIALOG &dialog) {
      dialog.Printer()->setPrinterName(Queue);
      QTimer::singleShot(0, &dialog, [&dialog, accept] {
        if (accept)
          dialog.accept();
        else
          dialog.reject();
      });
    });
  }
  QString Queue;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, CertViewCups, ::testing::Values("sqlite"));

TEST_P(CertViewCups, PrintFromTheWindowStampsAndCancelStampsNothing) {
  FORM_QT_PRINTER_SETUP::Install();
  // Numbers of this test's own, so parallel runs on the queue never mix.
  const int32_t number = 30000 + int32_t(QUuid::createUuid().data1 % 60000);
  Renumber(205, number);
  CAL_CERT_VIEW *view = Open(number);
  ASSERT_TRUE(view);
  view->resize(600, 800);
  view->grab();

  AnswerPrintDialog(false);
  EXPECT_TRUE(view->OnCommand(FORM_VIEW::ID_FILE_PRINT));
  EXPECT_EQ(PrintTimes(number), u"NULL,NULL,NULL"_qs);
  EXPECT_EQ(JobsTitled(number), 0);

  AnswerPrintDialog(true);
  EXPECT_TRUE(view->OnCommand(FORM_VIEW::ID_FILE_PRINT));
  EXPECT_EQ(JobsTitled(number), 1);
  const QStringList times = PrintTimes(number).split(u',');
  ASSERT_EQ(times.size(), 3);
  for (const QString &time : times) EXPECT_NE(time, u"NULL"_qs);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

}  // namespace
