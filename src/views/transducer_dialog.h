#pragma once
// TRANSDUCERS_DIALOG: adds or modifies one transducer: serial and model numbers, capacity and
// unit, the clockwise and counter-clockwise sensitivities, angle measurement with its pulses per
// revolution, and the calibration certificate number. Made on the stack by the transducers
// window and run modally; UI thread only.
#include <QString>
#include <cstdint>

#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"

class COMBOBOX;
class QCheckBox;
class QLineEdit;

class TRANSDUCERS_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  enum : int {
    IDD = 2016,
    IDC_SERIAL = 8650,
    IDC_MODEL = 8651,
    IDC_CAPACITY = 8652,
    IDC_UNITS = 8653,
    IDC_POSITIVE = 8654,
    IDC_NEGATIVE = 8655,
    IDC_ANGLE = 8656,
    IDC_PULSES = 8657,
    IDC_CERTIFICATE = 8658,
  };

  // id: the transducer's Id, -1 for a new one.
  TRANSDUCERS_DIALOG(QWidget *parent, int32_t id);
  ~TRANSDUCERS_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("TransducersDialog"); }

  // After OK: the transducer's Id (the new one after an insert) and its serial number.
  int32_t Id;
  QString SerialNumber;

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  void BuildLayout();
  void BuildTable();
  bool Load();
  bool Validate();
  bool Store();

  QString ModelNumber;
  double Capacity = 0;
  QString CapacityUnits;
  double Positive = 2.0;
  double Negative = 2.0;
  int16_t SupportsAngle = 1;
  int32_t Pulses = 0;
  QString CertificateNumber;

  DLGFIELD Fields;
  DLGFIELD_ROW Table[12];
  QLineEdit *Serial = nullptr;
  COMBOBOX *UnitList = nullptr;
  QCheckBox *Angle = nullptr;
};
