#pragma once
// The small dialogs of the main frame's commands: the tester serial number for the text-file
// imports, the work id to search for, and the printing engine's extra printer margins. Each
// keeps its placement and last values under its own name. Modal; UI thread only.
#include "app/app_control_ids.h"
#include "ui/controls/dialog_with_clear.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

enum : int {
  IDD_SET_PRINTER_MARGINS = 2003,
  IDD_FIND_WORKID = 2013,
  IDD_SERIAL_NUMBER = 2014,
  IDC_SERIAL_NUMBER = 8401,
  IDC_READ_FROM_START = 8011,
  IDC_WORKID = 7326,
  IDC_EXTRA_LEFT = 7001,
  IDC_EXTRA_RIGHT = 7389,
  IDC_EXTRA_TOP = 7391,
  IDC_EXTRA_BOTTOM = 7158,
};

// Buttons OK and Cancel under a dialog's fields (ids 1 and 2).
void AddOkCancelButtons(DIALOG_WITH_CLEAR *dialog, class QBoxLayout *layout);

class SERIAL_NUMBER_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  explicit SERIAL_NUMBER_DIALOG(QWidget *parent = nullptr);
  QString GetDialogName() const override { return QStringLiteral("SerialNumberDialog"); }

  QString SerialNumber;        // in: preset (empty: the last one typed); out: "DUMMY" for none
  bool ReadFromStart = false;  // out
  bool DisableSerial = false;  // in: the serial is shown but cannot be changed

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  QLineEdit *Serial = nullptr;
  QCheckBox *FromStart = nullptr;
};

class FIND_WORKID_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  explicit FIND_WORKID_DIALOG(QWidget *parent = nullptr);
  QString GetDialogName() const override { return QStringLiteral("FindWorkIdDialog"); }

  QString WorkId;      // out ("<none>" typed gives an empty work id)
  bool Exact = false;  // out

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  QLineEdit *Edit = nullptr;
  QCheckBox *ExactBox = nullptr;
};

class SET_PRINTER_MARGINS_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  explicit SET_PRINTER_MARGINS_DIALOG(QWidget *parent = nullptr);
  QString GetDialogName() const override { return QStringLiteral("SetPrinterMarginsDialog"); }

  int16_t Left = 0, Right = 0, Top = 0, Bottom = 0;

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  QSpinBox *Boxes[4] = {nullptr, nullptr, nullptr, nullptr};
};
