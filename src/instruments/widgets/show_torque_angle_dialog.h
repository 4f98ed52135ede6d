#pragma once
// SHOW_TORQUE_ANGLE_DIALOG: the live display of the one connected serial tool's torque and
// angle, asked with 'A' again a second after each answer. Made and shown modally by the main
// frame's command; UI thread only. Answers come as SERIALTOOL_REPLY_EVENT.
#include "foundation/arrays.h"
#include "ui/controls/dialog_with_clear.h"

class QLineEdit;
class SERIALTOOL_TOOL_ACCESS;

class SHOW_TORQUE_ANGLE_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  static constexpr int REPEAT_MS = 1000;

  SHOW_TORQUE_ANGLE_DIALOG(QWidget *parent, SERIALTOOL_TOOL_ACCESS &tools);
  QString GetDialogName() const override { return QStringLiteral("ShowTorqueAngleDialog"); }

  QLineEdit *TorqueEdit() const { return m_Torque; }
  QLineEdit *AngleEdit() const { return m_Angle; }

 protected:
  bool DoDataExchange(bool saving) override;
  bool event(QEvent *event) override;

 private:
  void Request();

  SERIALTOOL_TOOL_ACCESS &m_Tools;
  STRING_ARRAY m_SerialNumbers, m_ModelNumbers;
  QLineEdit *m_Torque = nullptr;
  QLineEdit *m_Angle = nullptr;
};
