#pragma once
// FORM_PRINTER_SETUP is what FORM::Print asks of the printing system: the print dialog (when no
// printer is named) and one device per copy, each device one print job. The widgets library
// provides the real one over Qt and CUPS (FORM_QT_PRINTER_SETUP) and installs its factory at
// start-up; tests install fakes. A form keeps its own setup object, so what the user chose in the
// dialog serves that form's later documents on the same printer. User-interface thread.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "certificates/form_device.h"

class QObject;

struct FORM_PRINT_REQUEST {
  // Empty: ask the user with the print dialog. Afterwards the printer used.
  QString PrinterName;
  QString Title;
  // Asked for; afterwards the copies that will print (0 prints nothing).
  int Copies = 1;
  // 0 portrait, 1 landscape, 2 as the printer is set up.
  int Orientation = 2;
  // The page range the dialog offers; not valid (below 1, or last below first) hides the range.
  int FirstPage = 0;
  int LastPage = 0;
  // The dialog's parent window; none: the window that has the focus.
  QObject *Parent = nullptr;
  // 'V' long-edge or 'H' short-edge duplex when the printer supports it; 0 as set up.
  char16_t Duplex = 0;
  // A counting pass: devices with the printer's metrics that open no job and print nothing.
  bool MeasureOnly = false;
};

class FORM_PRINTER_SETUP {
 public:
  virtual ~FORM_PRINTER_SETUP() = default;
  // False when the dialog was cancelled or no copies were chosen. Otherwise the request holds
  // the printer and copies, and devices one device per copy (none when the printer cannot be
  // opened, which the form reports).
  virtual bool OpenPrinter(FORM_PRINT_REQUEST &request,
                           std::vector<std::unique_ptr<FORM_DEVICE>> &devices) = 0;
};

using FORM_PRINTER_SETUP_FACTORY = std::function<std::unique_ptr<FORM_PRINTER_SETUP>()>;
