#pragma once
// FORM_PRINTER_DEVICE prints one copy of a form as one CUPS job: the pages are laid out with the
// printer's own metrics (QPrinter, origin at the top-left corner of the printable area), written
// into a spool file in the private temporary folder and handed to CUPS when the job ends, so an
// abandoned job never reaches the printer and the hand-over is known. Pages outside the range
// the user picked are left out. FORM_PRINTER_SETTINGS carries what the print dialog chose.
// Owned by the form that prints with it; user-interface thread.
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QStringList>
#include <memory>

#include "certificates/widgets/form_qt_device.h"

struct FORM_PRINTER_SETTINGS {
  QString PrinterName;
  // Not valid: the printer's own paper and orientation.
  QPageLayout Layout;
  bool HasDuplex = false;
  QPrinter::DuplexMode Duplex = QPrinter::DuplexNone;
  // Dots per inch; 0 the printer's own high resolution.
  int Resolution = 0;
  // Name and value pairs of the job options the dialog set (paper tray and the like).
  QStringList CupsOptions;
  // The pages printed, from 1; 0 and 0 every page.
  int FromPage = 0;
  int ToPage = 0;
};

// A printer for the settings (the printer's defaults where they say nothing), always in colour.
std::unique_ptr<QPrinter> MakeFormPrinter(const FORM_PRINTER_SETTINGS &settings);
// What the printer (as a print dialog left it) is set to.
FORM_PRINTER_SETTINGS FormPrinterSettings(QPrinter &printer);

class FORM_PRINTER_DEVICE : public FORM_QT_DEVICE {
 public:
  explicit FORM_PRINTER_DEVICE(const FORM_PRINTER_SETTINGS &settings);
  ~FORM_PRINTER_DEVICE() override;

  bool StartDoc(const QString &title) override;
  // False also for a job with no page in the chosen range: nothing is handed to CUPS then.
  bool EndDoc() override;
  bool HadNoPage() const override { return NoPage; }
  void AbortDoc() override;
  void StartPage() override;

  // The CUPS job the document became (0 before EndDoc or when it failed).
  int GetJobId() const { return JobId; }
  QPrinter &GetPrinter() { return *Printer; }

 private:
  bool InRange(int page) const;
  void Discard();

  FORM_PRINTER_SETTINGS Settings;
  std::unique_ptr<QPrinter> Printer;
  QPainter JobPainter;
  QString SpoolFile;
  QString Title;
  bool Started = false;
  bool Failed = false;
  bool NoPage = false;
  int PageNumber = 0;
  int PagesPrinted = 0;
  int JobId = 0;
};

// A measure-only device with the printer's metrics, for a pass that counts pages.
std::unique_ptr<FORM_DEVICE> MakeFormPrinterMeasureDevice(const FORM_PRINTER_SETTINGS &settings);
