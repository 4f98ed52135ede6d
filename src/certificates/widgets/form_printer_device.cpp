/*
 * Builds a QPrinter from the settings, paints the pages through it into a spool file and submits
 * that file as one job. StartPage decides for each page whether the base class gets a painter, and
 * EndDoc ends the painter before submitting, since the file is complete only then. Failed carries
 * an error from StartPage to EndDoc. Discard removes the spool file whether the job ends, is
 * aborted or the device is destroyed.
 */
#include "certificates/widgets/form_printer_device.h"

#include <cups/cups.h>

#include <QFile>
#include <QPrintEngine>
#include <QPrinterInfo>

#include "certificates/widgets/form_screen_devices.h"
#include "foundation/file_utils.h"

namespace {

// The print engine's key for the CUPS job options a print dialog sets.
const auto PPK_CUPS_OPTIONS = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Hands the spool file to CUPS with the paper, sides and the dialog's options; the job id, 0
// when CUPS refused it.
int SubmitToCups(const FORM_PRINTER_SETTINGS &settings, QPrinter &printer, const QString &file,
                 const QString &title) {
  cups_option_t *options = nullptr;
  int count = 0;
  const QByteArray media = printer.pageLayout().pageSize().key().toUtf8();
  if (!media.isEmpty()) count = cupsAddOption("media", media.constData(), count, &options);
  const char *sides = "one-sided";
  if (printer.duplex() == QPrinter::DuplexLongSide) sides = "two-sided-long-edge";
  if (printer.duplex() == QPrinter::DuplexShortSide) sides = "two-sided-short-edge";
  // Automatic duplex follows the orientation: long edge for portrait, short edge for landscape.
  if (printer.duplex() == QPrinter::DuplexAuto)
    sides = printer.pageLayout().orientation() == QPageLayout::Portrait ? "two-sided-long-edge"
                                                                        : "two-sided-short-edge";
  count = cupsAddOption("sides", sides, count, &options);
  // These come last because cupsAddOption replaces an option of the same name, so the dialog's
  // choice wins over the media and sides set above. A name without a value at the end of the list
  // is skipped.
  for (qsizetype i = 0; i + 1 < settings.CupsOptions.size(); i += 2)
    count = cupsAddOption(settings.CupsOptions[i].toUtf8().constData(),
                          settings.CupsOptions[i + 1].toUtf8().constData(), count, &options);
  // A queue's instance ("queue/instance") prints on the queue itself.
  const QByteArray queue = settings.PrinterName.section(u'/', 0, 0).toUtf8();
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), QFile::encodeName(file).constData(),
                                 title.toUtf8().constData(), count, options);
  // The options are needed until the submission returns and are freed whether or not it succeeded.
  cupsFreeOptions(count, options);
  return job;
}

}  // namespace

std::unique_ptr<QPrinter> MakeFormPrinter(const FORM_PRINTER_SETTINGS &settings) {
  auto printer =
      std::make_unique<QPrinter>(QPrinterInfo::printerInfo(settings.PrinterName), QPrinter::HighResolution);
  if (settings.Resolution > 0) printer->setResolution(settings.Resolution);
  // When the printer refuses the layout as a whole, paper size and orientation are still applied
  // one by one and the margins stay the printer's own.
  if (settings.Layout.isValid() && !printer->setPageLayout(settings.Layout)) {
    printer->setPageSize(settings.Layout.pageSize());
    printer->setPageOrientation(settings.Layout.orientation());
  }
  if (settings.HasDuplex) printer->setDuplex(settings.Duplex);
  printer->setColorMode(QPrinter::Color);
  printer->setFullPage(false);
  printer->setCopyCount(1);
  return printer;
}

// Resolution is left at 0, so a printer made from these settings uses its own high resolution.
FORM_PRINTER_SETTINGS FormPrinterSettings(QPrinter &printer) {
  FORM_PRINTER_SETTINGS settings;
  settings.PrinterName = printer.printerName();
  settings.Layout = printer.pageLayout();
  settings.HasDuplex = true;
  settings.Duplex = printer.duplex();
  settings.CupsOptions = printer.printEngine()->property(PPK_CUPS_OPTIONS).toStringList();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() >= 1) {
    settings.FromPage = printer.fromPage();
    // The range never ends before it starts: from 3 to 2 becomes page 3 alone.
    settings.ToPage = std::max(printer.toPage(), printer.fromPage());
  }
  return settings;
}

std::unique_ptr<FORM_DEVICE> MakeFormPrinterMeasureDevice(const FORM_PRINTER_SETTINGS &settings) {
  // The measuring device gets a printer of its own, set up the same way as the one that prints.
  return std::make_unique<FORM_MEASURE_DEVICE>(MakeFormPrinter(settings));
}

FORM_PRINTER_DEVICE::FORM_PRINTER_DEVICE(const FORM_PRINTER_SETTINGS &settings)
    : Settings(settings), Printer(MakeFormPrinter(settings)) {
  SetMetricsDevice(Printer.get());
}

FORM_PRINTER_DEVICE::~FORM_PRINTER_DEVICE() { Discard(); }

bool FORM_PRINTER_DEVICE::InRange(int page) const {
  // With 2 to 3 picked, page 1 is out, 2 and 3 are in and 4 is out; a start of 0 lets every page
  // through.
  return Settings.FromPage <= 0 || (page >= Settings.FromPage && page <= Settings.ToPage);
}

bool FORM_PRINTER_DEVICE::StartDoc(const QString &title) {
  if (Started) return false;
  SpoolFile = CreateTempFile(QStringLiteral("FRM"));
  if (SpoolFile.isEmpty()) return false;
  // With an output file the printer writes the job there instead of sending it.
  Printer->setOutputFileName(SpoolFile);
  Printer->setDocName(title);
  Title = title;
  Started = true;
  // Results of an earlier job are cleared, so the device can be started again after EndDoc or
  // AbortDoc.
  Failed = false;
  NoPage = false;
  PageNumber = PagesPrinted = 0;
  JobId = 0;
  return true;
}

// The job's file is opened with the first page printed, so a document whose pages all lie
// outside the range opens none.
void FORM_PRINTER_DEVICE::StartPage() {
  if (!Started || Failed) return;
  // Without a painter the base class draws nothing but still measures, so the form can run through
  // a skipped page as usual.
  SetPainter(nullptr);
  // PageNumber counts skipped pages too, PagesPrinted only those in the job. For the range 2 to 3,
  // page 2 begins the painter and page 3 calls newPage.
  if (!InRange(++PageNumber)) return;
  if (PagesPrinted == 0) {
    if (!JobPainter.begin(Printer.get())) {
      // Later pages are then ignored and EndDoc submits nothing.
      Failed = true;
      return;
    }
    JobPainter.setRenderHint(QPainter::Antialiasing, true);
  } else if (!Printer->newPage()) {
    Failed = true;
    return;
  }
  ++PagesPrinted;
  SetPainter(&JobPainter);
}

bool FORM_PRINTER_DEVICE::EndDoc() {
  if (!Started) return false;
  Started = false;
  SetPainter(nullptr);
  bool finished = !Failed;
  // The painter is inactive when no page was printed, which is not an error at this point.
  if (JobPainter.isActive() && !JobPainter.end()) finished = false;
  // A job without a page is no print: nothing goes to CUPS and the caller hears of it.
  NoPage = finished && PagesPrinted == 0;
  if (NoPage) finished = false;
  if (finished) {
    JobId = SubmitToCups(Settings, *Printer, SpoolFile, Title);
    // CUPS answers 0 for a refused job.
    finished = JobId > 0;
  }
  // The spool file goes in either case; CUPS has received its contents by the time the submission
  // returns.
  Discard();
  return finished;
}

void FORM_PRINTER_DEVICE::AbortDoc() {
  Started = false;
  SetPainter(nullptr);
  if (JobPainter.isActive()) JobPainter.end();
  Discard();
}

// May be called repeatedly: an ended painter and an empty file name are passed over. The painter
// ends first, so the file is no longer being written when it is removed.
void FORM_PRINTER_DEVICE::Discard() {
  if (JobPainter.isActive()) JobPainter.end();
  if (!SpoolFile.isEmpty()) QFile::remove(SpoolFile);
  SpoolFile.clear();
}
