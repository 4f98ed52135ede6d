#pragma once
// The setting-value dialogs of a calibration: SETTING_VALUE_DIALOG asks the setting of one step
// during a live run (left only with OK); MULT_SETTING_VALUE_DIALOG edits the settings of all
// steps at once. Built on the stack of the calibration dialog; UI thread only.
#include <QString>

#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"

class SETTING_VALUE_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  enum : int { IDC_PROMPT = 7043, IDC_VALUE = 8401 };

  explicit SETTING_VALUE_DIALOG(QWidget *parent = nullptr);
  ~SETTING_VALUE_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("SettingValueDialog"); }

  double Value = 0;
  QString TargetText;
  QString Units;
  QString SettingUnits;

  // Only OK ends the dialog: Escape and the window's close box do nothing.
  void OnCancel() override;
  void reject() override;

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  DLGFIELD Fields;
  DLGFIELD_ROW Table[3];
};

class MULT_SETTING_VALUE_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  static constexpr int VALUE_COUNT = 10;
  enum : int { IDC_PROMPT = 7043 };
  // The edit and label ids of values 1 to 10.
  static const int EditIds[VALUE_COUNT];
  static const int LabelIds[VALUE_COUNT];

  explicit MULT_SETTING_VALUE_DIALOG(QWidget *parent = nullptr);
  ~MULT_SETTING_VALUE_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("MultSettingValuesDialog"); }

  QString Values[VALUE_COUNT];
  QString SettingUnits;
  int32_t Steps = 0;

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  DLGFIELD Fields;
  DLGFIELD_ROW Table[VALUE_COUNT + 2];
};
