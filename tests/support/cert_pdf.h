#pragma once
// A stored certificate printed into a PDF file through the real form, devices and print path:
// CAL_CERT_FORM counts its pages on a PDF's metrics, prints every page with FORM_PDF_DEVICE (as
// FORM::Print would on a printer) and stamps the print time. For tests of suites that link the
// certificates library.
#include <QString>
#include <memory>

#include "certificates/cal_cert_form.h"
#include "certificates/widgets/form_pdf_device.h"
#include "certificates/widgets/form_screen_devices.h"

// The printer "PDF": measure-only devices for the counting pass, one PDF file for the drawing
// pass. A path the file cannot be written to gives a job that fails.
class CERT_PDF_PRINTER_SETUP : public FORM_PRINTER_SETUP {
 public:
  explicit CERT_PDF_PRINTER_SETUP(QString path) : Path(std::move(path)) {}
  bool OpenPrinter(FORM_PRINT_REQUEST &request, std::vector<std::unique_ptr<FORM_DEVICE>> &devices) override {
    if (request.PrinterName.isEmpty()) request.PrinterName = QStringLiteral("PDF");
    request.Copies = 1;
    if (request.MeasureOnly)
      devices.push_back(
          FORM_MEASURE_DEVICE::ForPdf(FORM_PDF_DEVICE::DefaultLayout(), FORM_PDF_DEVICE::DEFAULT_RESOLUTION));
    else
      devices.push_back(std::make_unique<FORM_PDF_DEVICE>(Path));
    return true;
  }

 private:
  QString Path;
};

// Prints a loaded form into the PDF file; the result is CAL_CERT_FORM::Output's.
inline bool PrintCertificateToPdf(CAL_CERT_FORM &form, const QString &pdf) {
  form.SetPrinterSetup(std::make_unique<CERT_PDF_PRINTER_SETUP>(pdf));
  QString printer = QStringLiteral("PDF");
  return form.Output(false, printer, nullptr);
}

// Loads certificate `number` from the application database and prints it into the PDF file.
inline bool RenderCertificateToPdf(int32_t number, const QString &pdf, QString *error = nullptr) {
  CAL_CERT_FORM form;
  form.LoadCertificate(number);
  const bool printed = PrintCertificateToPdf(form, pdf);
  if (error) *error = form.GetLastError();
  return printed;
}
