/*
 * Turns a print request into a list of printer or measuring devices, one per copy up to a cap.
 * OpenPrinter takes the settings from one of three sources: the dialog, the choice kept from an
 * earlier dialog, or the defaults of the named queue. It then lays the requested orientation over
 * them and writes the printer name and copies back into the request. With that name filled in, a
 * second pass over the same request finds the kept choice instead of asking again.
 */
#include "certificates/widgets/form_qt_printer_setup.h"

#include <QApplication>
#include <QPrinterInfo>

#include "certificates/form.h"
#include "ui/controls/coloured_dialogs.h"

namespace {

// The static is built on first use and stays empty until SetDialogHook fills it, which is why
// RunDialog tests it before calling.
std::function<void(COLOURED_PRINT_DIALOG &)> &DialogHook() {
  static std::function<void(COLOURED_PRINT_DIALOG &)> hook;
  return hook;
}

// 'V' prints on both sides turning on the long edge, 'H' on the short edge, where the printer can.
void ApplyDuplexLetter(QPrinter &printer, char16_t letter) {
  const QPrinter::DuplexMode mode = letter == u'V'   ? QPrinter::DuplexLongSide
                                    : letter == u'H' ? QPrinter::DuplexShortSide
                                                     : QPrinter::DuplexNone;
  // Other letters leave the printer's own duplex mode alone rather than forcing single-sided
  // printing.
  if (mode == QPrinter::DuplexNone) return;
  if (QPrinterInfo::printerInfo(printer.printerName()).supportedDuplexModes().contains(mode))
    printer.setDuplex(mode);
}

void ApplyOrientation(QPrinter &printer, int orientation) {
  if (orientation == 0) printer.setPageOrientation(QPageLayout::Portrait);
  if (orientation == 1) printer.setPageOrientation(QPageLayout::Landscape);
}

}  // namespace

void FORM_QT_PRINTER_SETUP::Install() {
  FORM::SetPrinterSetupFactory([] { return std::make_unique<FORM_QT_PRINTER_SETUP>(); });
}

void FORM_QT_PRINTER_SETUP::SetDialogHook(std::function<void(COLOURED_PRINT_DIALOG &)> hook) {
  DialogHook() = std::move(hook);
}

bool FORM_QT_PRINTER_SETUP::RunDialog(const FORM_PRINT_REQUEST &request, CHOICE &choice) {
  // If the request names no widget, the dialog belongs to the window that has the focus; with
  // neither, it has no parent.
  QWidget *parent = qobject_cast<QWidget *>(request.Parent);
  if (!parent && QApplication::focusWidget()) parent = QApplication::focusWidget()->window();
  COLOURED_PRINT_DIALOG dialog(false, parent);
  QPrinter &printer = *dialog.Printer();
  // The dialog shows what the owner asks for; the user's choice then stands.
  ApplyOrientation(printer, request.Orientation);
  ApplyDuplexLetter(printer, request.Duplex);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  // A range must start at 1 or later and not run backwards: 2 to 5 and 3 to 3 pass, 0 to 0 does
  // not.
  const bool validRange = request.FirstPage >= 1 && request.LastPage >= request.FirstPage;
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, validRange);
  if (validRange) {
    dialog.setMinMax(request.FirstPage, request.LastPage);
    dialog.setFromTo(request.FirstPage, request.LastPage);
  }
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  dialog.Copies = request.Copies;
  // The hook runs after the settings above, so its changes are what the dialog starts with.
  if (DialogHook()) DialogHook()(dialog);
  if (dialog.DoModal() != QDialog::Accepted) return false;
  choice.Settings = FormPrinterSettings(printer);
  if (!validRange) choice.Settings.FromPage = choice.Settings.ToPage = 0;
  choice.Copies = dialog.Copies;
  return true;
}

// False means that nothing is to be printed: the dialog was cancelled or the copies are 0 or
// fewer. True with no device added means that the named queue does not exist.
bool FORM_QT_PRINTER_SETUP::OpenPrinter(FORM_PRINT_REQUEST &request,
                                        std::vector<std::unique_ptr<FORM_DEVICE>> &devices) {
  CHOICE choice;
  if (request.PrinterName.isEmpty()) {
    if (!RunDialog(request, choice)) return false;
    // Kept before the orientation is applied below, so a later request puts its own orientation on
    // what the user chose.
    Chosen = choice;
  } else if (Chosen && Chosen->Settings.PrinterName == request.PrinterName) {
    choice = *Chosen;
  } else {
    choice.Settings.PrinterName = request.PrinterName;
    choice.Copies = request.Copies;
    if (QPrinterInfo::printerInfo(request.PrinterName).isNull()) {
      // No such queue: no device, which the form reports.
      request.Copies = choice.Copies;
      return true;
    }
    QPrinter defaults(QPrinterInfo::printerInfo(request.PrinterName), QPrinter::HighResolution);
    ApplyDuplexLetter(defaults, request.Duplex);
    choice.Settings.HasDuplex = true;
    // Read back from the printer: if it cannot do the requested mode, the queue's own mode is
    // recorded.
    choice.Settings.Duplex = defaults.duplex();
    choice.Settings.Layout = defaults.pageLayout();
  }
  // The owner's orientation goes on top of every choice (colour is always asked for).
  if (request.Orientation == 0 || request.Orientation == 1) {
    if (!choice.Settings.Layout.isValid())
      choice.Settings.Layout = QPrinter(QPrinterInfo::printerInfo(choice.Settings.PrinterName)).pageLayout();
    choice.Settings.Layout.setOrientation(request.Orientation == 1 ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
  }
  request.PrinterName = choice.Settings.PrinterName;
  request.Copies = choice.Copies;
  if (request.Copies <= 0) return false;
  // More than 32767 copies are cut to that many devices, while request.Copies keeps the full
  // number.
  for (int copy = 0; copy < std::min(request.Copies, int(INT16_MAX)); ++copy) {
    if (request.MeasureOnly)
      devices.push_back(MakeFormPrinterMeasureDevice(choice.Settings));
    else
      devices.push_back(std::make_unique<FORM_PRINTER_DEVICE>(choice.Settings));
  }
  return true;
}
