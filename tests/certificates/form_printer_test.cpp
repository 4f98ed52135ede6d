// Forms printed on CUPS: the test scheduler of tests/support/services.sh keeps every job's
// document, which poppler reads back. Skipped when no test scheduler runs.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QUuid>

#include "certificates/widgets/form_printer_device.h"
#include "certificates/widgets/form_qt_printer_setup.h"
#include "certificates/widgets/form_screen_devices.h"
#include "form_pdf_support.h"
#include "foundation/file_utils.h"
#include "foundation/log.h"
#include "ui/controls/coloured_dialogs.h"

namespace {

// An owner that numbers its pages, so a template can break pages by measured text.
class PAGED_FORM : public TEST_FORM {
 public:
  PAGED_FORM() { OwnerVariables[u"npage"_qs] = u"1"_qs; }
  // The number moves on before the base class continues, so what the template reads next is the
  // new page's npage. Page therefore ends as the count of pages run.
  void Restart(bool run) override {
    OwnerVariables[u"npage"_qs] = QString::number(++Page);
    FORM::Restart(run);
  }
  int Page = 1;
};

// As many pages as a paragraph has lines at 300 wide: a count that only the printer's metrics
// give.
const QString PAGED_TEMPLATE =
    u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,10\n"
    "var lines=nlines(300,The quick brown fox jumps over the lazy dog and keeps on running across the "
    "field)\n"
    "pos=100,100\ntext=page %npage~ of %lines~\nbox=100,200,600,400\n"
    "if=(%npage~<+lines)\nnewpage=now\nendif=(%npage~<+lines)\n"_qs;

// Document is the path of the scheduler's stored file, not its content.
struct JOB {
  int Id = 0;
  QString Document;
};

class FORM_PRINTER : public testing::Test {
 protected:
  // The scheduler's address, queue and spool folder come from the environment; without an address,
  // or without poppler, the test is skipped.
  void SetUp() override {
    const QByteArray server = qgetenv("ZEP_TEST_CUPS_SERVER");
    if (server.isEmpty()) GTEST_SKIP() << "no CUPS test scheduler (tests/support/services.sh starts one)";
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    // libcups takes its server from this variable, so it is set before the test's first CUPS call.
    qputenv("CUPS_SERVER", server);
    Queue = QString::fromLocal8Bit(qgetenv("ZEP_TEST_CUPS_QUEUE"));
    Spool = QString::fromLocal8Bit(qgetenv("ZEP_TEST_CUPS_SPOOL"));
    // The queue also keeps the jobs of other tests. A unique title lets Jobs pick out this test's
    // own.
    Title = u"Form "_qs + QUuid::createUuid().toString(QUuid::WithoutBraces);
  }
  // The hook is static and the tests' hooks refer to their local variables, so it must not survive
  // the test.
  void TearDown() override { FORM_QT_PRINTER_SETUP::SetDialogHook({}); }

  // The jobs of this test (by its title), oldest first.
  QList<JOB> Jobs() const {
    cups_job_t *jobs = nullptr;
    // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes completed ones, since
    // a job may have finished before the test looks.
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QList<JOB> found;
    // Stored documents are named by the job number padded to five digits and the document number:
    // job 42 is d00042-001.
    for (int i = 0; i < count; ++i)
      if (QString::fromUtf8(jobs[i].title) == Title)
        found.append({jobs[i].id, Spool + QStringLiteral("/d%1-001").arg(jobs[i].id, 5, 10, QChar(u'0'))});
    cupsFreeJobs(count, jobs);
    std::sort(found.begin(), found.end(), [](const JOB &a, const JOB &b) { return a.Id < b.Id; });
    return found;
  }
  QStringList SpoolFilesLeft() const { return QDir(GetTempFolder()).entryList({u"FRM*"_qs}, QDir::Files); }
  // An empty printer name is replaced by the test queue, so tests that want the print dialog call
  // form.Print themselves.
  bool PrintTemplate(FORM &form, const QString &path, int copies, int orientation = 2, int first = 1,
                     int last = 1, const QString &printer = QString()) {
    return form.Print(printer.isEmpty() ? Queue : printer, path, Title, nullptr, copies, orientation, first,
                      last, nullptr, 0);
  }

  QString Queue;
  QString Spool;
  QString Title;
  QTemporaryDir Dir;
};

TEST_F(FORM_PRINTER, EveryCopyIsAJobThatPrintsWhatThePdfShows) {
  TEMPLATE_FILE file(
      u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,12\npos=100,100\n"
      "text=Certificate 4711\npos=100,200\nwordwraptext=600,Torque wrench, 20 to 100 Nm\n"_qs);
  TEST_FORM form;
  form.SetPrinterSetup(std::make_unique<FORM_QT_PRINTER_SETUP>());
  // The template runs to its end at once (no loop stops it), so Print answers false with the
  // jobs open; the printer name tells that they are.
  PrintTemplate(form, file.path(), 3);
  EXPECT_EQ(form.GetPrinterName(), Queue);
  form.RunToEnd();
  EXPECT_TRUE(form.CloseOutput(true));
  // The same template goes through the PDF device with a form of its own, and its text is the
  // measure for each of the three jobs.
  TEST_FORM pdfForm;
  const QString expected =
      PdfText(PrintTemplateToPdf(pdfForm,
                                 u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,12\n"
                                 "pos=100,100\ntext=Certificate 4711\npos=100,200\n"
                                 "wordwraptext=600,Torque wrench, 20 to 100 Nm\n"_qs,
                                 Dir));
  const QList<JOB> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 3);
  for (const JOB &job : jobs) {
    QFile document(job.Document);
    ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << job.Document.toStdString();
    // The stored document is itself a PDF, which is why poppler can read it directly.
    EXPECT_TRUE(document.read(5) == "%PDF-");
    EXPECT_EQ(PdfText(job.Document), expected);
  }
  EXPECT_TRUE(SpoolFilesLeft().isEmpty());
}

// The template asks for a new page while npage is below the measured number of lines, so the page
// count depends on text widths. The counting pass must reach the same count as the printed one
// although it sends no job.
TEST_F(FORM_PRINTER, ACountingPassPrintsNothingAndCountsThePagesOfTheRealPass) {
  TEMPLATE_FILE file(PAGED_TEMPLATE);
  PAGED_FORM counting;
  counting.SetPrinterSetup(std::make_unique<FORM_QT_PRINTER_SETUP>());
  counting.Visible = false;
  counting.SetCountingPass(true);
  ASSERT_TRUE(PrintTemplate(counting, file.path(), 1));
  counting.RunToEnd();
  EXPECT_FALSE(counting.AbortOutput());
  // At least three pages show that the paragraph wrapped and the page loop really ran.
  EXPECT_GE(counting.Page, 3);
  EXPECT_TRUE(Jobs().isEmpty());
  EXPECT_TRUE(SpoolFilesLeft().isEmpty());

  // A real pass abandoned after drawing leaves nothing either.
  PAGED_FORM abandoned;
  abandoned.SetPrinterSetup(std::make_unique<FORM_QT_PRINTER_SETUP>());
  // Two copies are open and drawn here, but AbortOutput takes the place of CloseOutput, so neither
  // becomes a job.
  ASSERT_TRUE(PrintTemplate(abandoned, file.path(), 2));
  abandoned.RunToEnd();
  EXPECT_FALSE(abandoned.AbortOutput());
  EXPECT_TRUE(Jobs().isEmpty());
  EXPECT_TRUE(SpoolFilesLeft().isEmpty());

  PAGED_FORM printing;
  printing.SetPrinterSetup(std::make_unique<FORM_QT_PRINTER_SETUP>());
  ASSERT_TRUE(PrintTemplate(printing, file.path(), 1));
  printing.RunToEnd();
  EXPECT_TRUE(printing.CloseOutput(true));
  const QList<JOB> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1);
  // Compares the pages in the printed document with the counted ones; the next line compares the
  // two forms' own counters.
  EXPECT_EQ(PdfPages(jobs[0].Document), counting.Page);
  EXPECT_EQ(printing.Page, counting.Page);
}

TEST_F(FORM_PRINTER, CellHeightAndWidthsAgreeOnEveryDevice) {
  // 35 units of 0.1 mm is about 10 points: 10 / 72 * 254 = 35.3.
  const FORM_FONT font{u"Liberation Sans"_qs, 35};
  FORM_PRINTER_SETTINGS settings;
  settings.PrinterName = Queue;
  settings.Resolution = 600;
  FORM_PRINTER_DEVICE printer(settings);
  ASSERT_EQ(printer.GetPrinter().resolution(), 600);
  FORM_PDF_DEVICE pdf(Dir.filePath(u"x.pdf"_qs));
  const std::unique_ptr<FORM_DEVICE> measure = MakeFormPrinterMeasureDevice(settings);
  FORM_IMAGE_DEVICE screen(QSize(100, 100));
  const QString text = u"Calibration certificate 1234"_qs;
  printer.SelectFont(&font);
  const int32_t width = printer.GetTextExtent(text).Width;
  for (FORM_DEVICE *device : std::initializer_list<FORM_DEVICE *>{&printer, &pdf, measure.get(), &screen}) {
    device->SelectFont(&font);
    EXPECT_NEAR(device->GetLineHeight(), 35, 1);
    // The screen may differ by 8 units from the printer's width, the other devices by 2.
    EXPECT_NEAR(device->GetTextExtent(text).Width, width, device == &screen ? 8 : 2);
  }
  // The measuring device must agree exactly: a width one unit off could move a line break, and
  // with it the page count.
  EXPECT_EQ(measure->GetTextExtent(text).Width, width);
  EXPECT_EQ(measure->GetPageHeight(), printer.GetPageHeight());
}

// Answers the print dialog as a user would: copies, a page range, OK or Cancel.
void AnswerDialog(COLOURED_PRINT_DIALOG &dialog, int copies, int from, int to, bool accept,
                  bool *rangeShown = nullptr) {
  // The zero timer fires once the event loop runs, so the hook can return first and the answer
  // reaches the open dialog. The dialog is also the timer's context, so nothing runs if it is
  // gone.
  QTimer::singleShot(0, &dialog, [&dialog, copies, from, to, accept, rangeShown] {
    if (rangeShown) *rangeShown = dialog.testOption(QAbstractPrintDialog::PrintPageRange);
    EXPECT_TRUE(dialog.findChild<QRadioButton *>(u"printAll"_qs)->isChecked());
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintToFile));
    dialog.findChild<QSpinBox *>(u"copies"_qs)->setValue(copies);
    // A from of 0 leaves the dialog on all pages.
    if (from > 0) {
      dialog.findChild<QRadioButton *>(u"printRange"_qs)->setChecked(true);
      dialog.findChild<QSpinBox *>(u"from"_qs)->setValue(from);
      dialog.findChild<QSpinBox *>(u"to"_qs)->setValue(to);
    }
    if (accept)
      dialog.accept();
    else
      dialog.reject();
  });
}

TEST_F(FORM_PRINTER, TheDialogsChoicesAreUsedAndKeptForTheNextPass) {
  TEMPLATE_FILE file(
      u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,10\npos=100,100\ntext=page %npage~\n"
      "if=(%npage~<3)\nnewpage=now\nendif=(%npage~<3)\n"_qs);
  bool rangeShown = false;
  // The user's answer is two copies of pages 2 to 3.
  FORM_QT_PRINTER_SETUP::SetDialogHook(
      [&rangeShown](COLOURED_PRINT_DIALOG &dialog) { AnswerDialog(dialog, 2, 2, 3, true, &rangeShown); });
  PAGED_FORM form;
  form.SetPrinterSetup(std::make_unique<FORM_QT_PRINTER_SETUP>());
  // Counting first (dialog), then printing on the printer chosen: the choices hold.
  form.SetCountingPass(true);
  form.Visible = false;
  // The empty printer name brings up the dialog. It is asked for 1 copy and pages 1 to 3, which
  // the answer overrides.
  ASSERT_TRUE(form.Print(QString(), file.path(), Title, nullptr, 1, 1, 1, 3, nullptr, 0));
  EXPECT_TRUE(rangeShown);
  // AnswerDialog picks no printer, so the dialog must already have stood on the test queue.
  EXPECT_EQ(form.GetPrinterName(), Queue);
  form.RunToEnd();
  form.AbortOutput();
  // From here on any dialog fails the test.
  FORM_QT_PRINTER_SETUP::SetDialogHook([](COLOURED_PRINT_DIALOG &) { ADD_FAILURE() << "asked again"; });
  form.SetCountingPass(false);
  form.Visible = true;
  // The counting pass left the counter at 3. Without this reset npage<3 would be false at once and
  // the second pass would end after one page.
  form.Page = 1;
  form.OwnerVariables[u"npage"_qs] = u"1"_qs;
  ASSERT_TRUE(form.Print(form.GetPrinterName(), file.path(), Title, nullptr, 1, 1, 1, 3, nullptr, 0));
  form.RunToEnd();
  EXPECT_TRUE(form.CloseOutput(true));
  const QList<JOB> jobs = Jobs();
  // Print was given 1 copy again, so two jobs can only come from the choices kept from the dialog.
  ASSERT_EQ(jobs.size(), 2);
  for (const JOB &job : jobs) {
    EXPECT_EQ(PdfPages(job.Document), 2);
    EXPECT_EQ(PdfText(job.Document).simplified(), u"page 2 page 3"_qs);
    // The owner's landscape on top of the dialog's paper.
    const QString info = QString::fromUtf8(RunTool(u"pdfinfo"_qs, {job.Document}));
    // A4 is 595 x 842 points upright; the swapped sides show landscape.
    EXPECT_TRUE(info.contains(u"842 x 595"_qs)) << info.toStdString();
  }
}

TEST_F(FORM_PRINTER, CancelZeroCopiesAndAnInvalidRange) {
  TEMPLATE_FILE file(u"text=x\n"_qs);
  TEST_FORM form;
  // Starts as true, so the false expected below proves that the dialog was reached.
  bool rangeShown = true;
  FORM_QT_PRINTER_SETUP::SetDialogHook(
      [&rangeShown](COLOURED_PRINT_DIALOG &dialog) { AnswerDialog(dialog, 1, 0, 0, false, &rangeShown); });
  form.SetPrinterSetup(std::make_unique<FORM_QT_PRINTER_SETUP>());
  // A first page of 0 is no valid range, so the dialog offers none; cancelling makes Print answer
  // false.
  EXPECT_FALSE(form.Print(QString(), file.path(), Title, nullptr, 1, 2, 0, 5, nullptr, 0));
  EXPECT_FALSE(rangeShown);
  EXPECT_FALSE(PrintTemplate(form, file.path(), 0));
  // A queue that does not exist: logged, nothing printed.
  LOG log;
  ASSERT_TRUE(log.Open(Dir.filePath(u"print.log"_qs), LOG_OPEN_QUIET));
  EXPECT_FALSE(form.Print(u"no-such-queue"_qs, file.path(), Title, &log, 1, 2, 1, 1, nullptr, 0));
  log.Close(false);
  QFile logFile(Dir.filePath(u"print.log"_qs));
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  // The log is UTF-16, two bytes to a unit, so half the file's size is the length.
  EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t *>(logFile.readAll().constData()),
                                 logFile.size() / 2)
                  .contains(u"Cannot create DC[0] for Queue no-such-queue."_qs));
  // Covers all three attempts: the cancelled dialog, zero copies and the unknown queue.
  EXPECT_TRUE(Jobs().isEmpty());
}

}  // namespace
