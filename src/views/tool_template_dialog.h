#pragma once
// TOOL_TEMPLATE_DIALOG: adds or modifies one row of Tool_Templates. It applies the tool type's
// set points, readings and tolerances as the user picks a type or types the rated torque,
// switches the set points between percentages and absolute torques, checks the entries and
// writes the row. Made on the stack by its caller and run modally; UI thread only.
#include <QString>
#include <cstdint>

#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"

class COMBOBOX;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class TOOL_TEMPLATE_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  enum : int {
    IDD = 2019,
    IDC_ALL_MODES = 7621,
    IDC_MODEL = 8620,
    IDC_DESCRIPTION = 8621,
    IDC_TOOL_TYPE = 8622,
    IDC_RATED = 8623,
    IDC_UNITS = 8624,
    IDC_SET_POINT_1 = 8625,  // set points 1-5: 8625-8629
    IDC_DEFAULT = 8630,
    IDC_TESTS = 8631,
    IDC_UPPER = 8632,
    IDC_LOWER = 8633,
    IDC_MODE_FIRST = 8635,  // the seven mode boxes: 8635-8641
    IDC_NEW_TARGET = 8644,
    IDC_SET_POINT_6 = 8697,
    IDC_SET_POINT_7 = 8698,
    IDC_ADD_SETTING = 8699,
    IDC_SETTING_UNITS = 8700,
    IDC_SET_POINT_8 = 8701,
    IDC_SET_POINT_9 = 8702,
    IDC_SET_POINT_10 = 8703,
    IDC_SETTING_FIRST = 8783,  // the ten default setting values: 8783-8792
    IDC_SWITCH_MODE = 8797,
  };
  static constexpr int SET_POINTS = 10;
  static constexpr int MODES = 7;
  static constexpr int SETTINGS = 10;
  // The control id of set point i (0-based).
  static int SetPointId(int i);

  // id: the template's Id, -1 for a new one; modelEditable: false when opened from the tree.
  TOOL_TEMPLATE_DIALOG(QWidget *parent, int32_t id, bool modelEditable);
  ~TOOL_TEMPLATE_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("ToolTemplateDialog"); }

  // Applies the selected type's rules (enabling, readings, limits; set points when the type is
  // new to the dialog).
  void ApplyToolType();
  // The selected ISO type's default set points: percentages, or torques of the typed rated
  // capacity in absolute mode.
  void DefaultSetPoints();
  void OnDefault();
  void OnAllModes();
  // Button 8644: the target dialog for a new target.
  void OnNewTarget();
  // Converts the enabled set points between percentages and torques of the rated capacity.
  void OnSwitchSetPointMode();
  bool IsAbsoluteMode() const { return AbsoluteMode; }
  // The row of buttons under the fields (OK and Cancel at its end).
  QHBoxLayout *ButtonRow() const { return Buttons; }

  // After OK: the template's Id (the new one after an insert), its model number and the model
  // number it had when the dialog opened.
  int32_t Id;
  QString ModelNumber;
  QString LoadedModelNumber;

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  void BuildLayout();
  QWidget *BuildSetPoints();
  QWidget *BuildModes();
  QWidget *BuildSettings();
  void BuildTable();
  bool Load();
  void ShowMembers();
  bool Validate();
  bool Store();
  QString InsertStatement(const class QUERY_OSTRSTREAM &values) const;
  void WriteValues(class QUERY_OSTRSTREAM &q, bool asAssignments) const;
  double TypedRatedCapacity() const;
  void SetEnabled(int controlId, bool enabled);
  void UpdateSetPointLabel();
  QLineEdit *SetPointEdit(int i) const { return SetPoints[i]; }

  bool ModelEditable;
  bool Loaded = false;
  bool AbsoluteMode = false;
  int LastAppliedType = -1;

  // The row's values as the fields exchange them.
  QString Description;
  QString ToolType;
  QString Units;
  double RatedTorque = 0;
  double UpperPercentage = 0;
  double LowerPercentage = 0;
  int32_t RepeatCount = 0;
  int16_t ModeFlags[MODES] = {1, 1, 1, 1, 1, 1, 1};
  int16_t AddSetting = 0;
  double SetPointValues[SET_POINTS] = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  QString SettingValues[SETTINGS];
  QString SettingUnits;

  DLGFIELD Fields;
  DLGFIELD_ROW Table[40];

  QLineEdit *Model = nullptr;
  COMBOBOX *TypeList = nullptr;
  QLineEdit *Rated = nullptr;
  COMBOBOX *UnitList = nullptr;
  QLineEdit *SetPoints[SET_POINTS] = {};
  QLabel *SetPointLabel = nullptr;
  QLineEdit *Tests = nullptr;
  QLineEdit *Upper = nullptr;
  QLineEdit *Lower = nullptr;
  QCheckBox *Modes[MODES] = {};
  QHBoxLayout *Buttons = nullptr;
};
