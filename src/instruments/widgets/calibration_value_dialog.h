#pragma once
// CALIBRATION_VALUE_DIALOG: asks the value, unit and direction for the tool configuration's
// "Set Calibrate Mode", offering the last value and unit used (kept under its settings key).
// Made and shown modally by CONFIG_DIALOG; UI thread only.
#include <cstdint>

#include "ui/controls/dialog_with_clear.h"

class COMBOBOX;
class EDIT_WITH_OVERTYPE_FOR_DECIMALS;
class QCheckBox;

class CALIBRATION_VALUE_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  explicit CALIBRATION_VALUE_DIALOG(QWidget *parent);
  QString GetDialogName() const override { return QStringLiteral("CalibrationValueDialog"); }

  double Value = 0;
  uint8_t UnitIndex = 0;
  int32_t ClockwiseOnly = 0;

  EDIT_WITH_OVERTYPE_FOR_DECIMALS *ValueEdit() const { return m_ValueEdit; }
  COMBOBOX *UnitsList() const { return m_Units; }
  QCheckBox *CwOnly() const { return m_CwOnly; }

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  EDIT_WITH_OVERTYPE_FOR_DECIMALS *m_ValueEdit = nullptr;
  COMBOBOX *m_Units = nullptr;
  QCheckBox *m_CwOnly = nullptr;
};
