#pragma once
// FORM_QT_PRINTER_SETUP opens printers for FORM::Print over Qt and CUPS: the print dialog (in the
// application's colours) when no printer is named, else the named CUPS queue with its defaults;
// the owner's orientation and colour go on top; one FORM_PRINTER_DEVICE per copy, or measure-only
// devices for a counting pass. What the user chose in the dialog (printer, copies, paper, tray,
// duplex, page range) is kept and used again when the same form next prints on that printer, as
// an owner does that counts pages first and then prints. One per form; user-interface thread.
#include <optional>

#include "certificates/form_printer_setup.h"
#include "certificates/widgets/form_printer_device.h"

class COLOURED_PRINT_DIALOG;

class FORM_QT_PRINTER_SETUP : public FORM_PRINTER_SETUP {
 public:
  bool OpenPrinter(FORM_PRINT_REQUEST &request, std::vector<std::unique_ptr<FORM_DEVICE>> &devices) override;

  // Makes every FORM print through this class (called once at start-up).
  static void Install();
  // Called with the dialog before it runs (tests answer it from here).
  static void SetDialogHook(std::function<void(COLOURED_PRINT_DIALOG &)> hook);

 private:
  struct CHOICE {
    FORM_PRINTER_SETTINGS Settings;
    int Copies = 1;
  };
  bool RunDialog(const FORM_PRINT_REQUEST &request, CHOICE &choice);
  std::optional<CHOICE> Chosen;
};
