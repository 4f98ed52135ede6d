#pragma once
// TARGETS_DIALOG (template 2017, "TargetsDialog"): adds (Id -1), modifies (an Id) or copies (an
// Id with the copy flag) one row of Targets. Loading reads the row and fills the units and
// next-target lists; OK checks the fields in a fixed order and inserts or updates the row, and
// stays open when the database refuses it. The Wev product's form has integer percentages and
// the serial-tool units. Modal, made on the stack by the Targets window and the tool template
// dialog; UI thread only.
#include <QString>
#include <cstdint>

#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"

class COMBOBOX;
class QLabel;

class TARGETS_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  // Control ids of template 2017.
  enum CONTROL : int {
    IDC_TARGET_NAME = 8601,
    IDC_TARGET_DESCRIPTION = 8602,
    IDC_TARGET_TORQUE = 8603,
    IDC_TARGET_UNITS = 8604,
    IDC_TARGET_UPPER = 8605,
    IDC_TARGET_LOWER = 8606,
    IDC_TARGET_READINGS = 8607,
    IDC_TARGET_TOOL_STOP = 8608,
    IDC_TARGET_SNUG_TRIGGER = 8609,
    IDC_TARGET_SNUG_TORQUE = 8610,
    IDC_TARGET_ANGLE_LIMITS = 8611,
    IDC_TARGET_ANGLE_TARGET = 8612,
    IDC_TARGET_ANGLE_UPPER = 8613,
    IDC_TARGET_ANGLE_LOWER = 8614,
    IDC_TARGET_NEXT = 8615,
    IDC_TARGET_ANGLE_LABEL = 8616,  // the angle group's caption, enabled with the angle fields
    IDC_DIRECTION_CW = 8705,
    IDC_DIRECTION_CCW = 8706,
    IDC_DIRECTION_BOTH = 8707,
    IDC_ANGLE_DIRECTION_CW = 8808,
    IDC_ANGLE_DIRECTION_CCW = 8809,
    IDC_ANGLE_DIRECTION_BOTH = 8810,
  };
  static constexpr int TEMPLATE_ID = 2017;

  // id -1 adds; an existing id modifies, or copies with `copy`.
  TARGETS_DIALOG(QWidget *parent, int32_t id, bool copy);
  ~TARGETS_DIALOG() override;

  QString GetDialogName() const override;

  // ---- the target (read after OK) ----
  int32_t Id = -1;  // the new row's id after an insert
  bool Copy = false;
  QString Name;
  QString Description;
  QString Units;
  QString NextTarget;
  double Target = 0;
  double UpperPercentage = 5;
  double LowerPercentage = 5;
  double ToolStop = 0;
  double SnugTorque = 0;
  double AngleTarget = 0;
  double AngleUpper = 0;
  double AngleLower = 0;
  int16_t Direction = 2;
  int16_t AngleDirection = 2;
  int16_t ResultsPerTest = 0;
  int16_t SnugTrigger = 1;  // check rows: bit 0 ticked
  int16_t AngleLimits = 1;
  int16_t DirectionRadio = IDC_DIRECTION_BOTH;
  int16_t AngleDirectionRadio = IDC_ANGLE_DIRECTION_BOTH;
  // The Wev product's integer percentage fields.
  int16_t UpperInt = 4;
  int16_t LowerInt = 4;
  int16_t AngleUpperInt = 0;
  int16_t AngleLowerInt = 0;

  // The enable rules and the units' row, as the two check boxes leave them.
  void ApplyEnableRules();

 protected:
  bool DoDataExchange(bool saving) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void BuildLayout();
  void SetUpFieldTable();
  bool LoadTarget();
  void FillUnits();
  void FillNextTargets();
  // The units box goes to the row of the snug torque (angle limits ticked) or of the target.
  void PlaceUnitsCombo();
  bool Save();
  bool CheckLimits();
  bool InsertTarget();
  bool UpdateTarget();
  // Shows a message of the string table and puts the focus on the control.
  bool Refuse(int controlId, int stringId);
  bool IsTicked(int controlId) const;

  DLGFIELD Fields;
  DLGFIELD_ROW Table[22];
  COMBOBOX *m_Units = nullptr;
  COMBOBOX *m_NextTarget = nullptr;
  QWidget *m_UnitsSlot = nullptr;
};
