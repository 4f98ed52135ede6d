#pragma once
// TOOL_OPTIONS_DIALOG: shows and changes a serial tool's user options (units offered, flags,
// hold and sleep times, threshold, date format, torque CRS, wireless node, lock) read with 'G'
// and written with 'C', and puts the tool in track mode. The torque CRS as last sent is also kept
// in tools.torque_crs. Made and shown modally by the main frame; UI thread only.
#include <array>

#include "instruments/serialtool_commands.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"

class COMBOBOX;
class COMBOBOX_WITH_COLUMNS;
class QCheckBox;
class QLabel;
class SERIALTOOL_TOOL_ACCESS;

class TOOL_OPTIONS_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  enum : int {
    IDC_UNIT_FIRST = 1100,  // 12 unit check boxes
    IDC_AUTO_ZERO = 1120,
    IDC_AUTO_RESET,
    IDC_VIBRATE,
    IDC_INVERSE,
    IDC_ANGLE,
    IDC_LOCKED,
    IDC_WIRELESS,
    IDC_SLEEP = 1130,
    IDC_THRESHOLD,
    IDC_HOLD,
    IDC_NODE,
    IDC_CRS,
    IDC_SEND_TO = 1140,
    IDC_DATE_FORMAT,
    IDC_STATUS,
    IDC_VERSION,
    IDC_WIRELESS_NOTE,
    IDC_CRS_UNITS,
    IDC_TRACK_MODE = 1150,
  };

  TOOL_OPTIONS_DIALOG(QWidget *parent, SERIALTOOL_TOOL_ACCESS &tools, bool serviceSwitch);
  QString GetDialogName() const override { return QStringLiteral("ConfigOptionsDialog"); }

  COMBOBOX_WITH_COLUMNS *SendTo() const { return m_SendTo; }
  COMBOBOX *DateFormatList() const { return m_DateFormat; }
  QString RequestedSerial() const { return m_RequestedSerial; }

 public slots:
  void OnOK() override;
  void OnSetTrackMode();
  void OnToolSelected();

 protected:
  bool DoDataExchange(bool saving) override;
  bool event(QEvent *event) override;

 private:
  void BuildLayout();
  void BuildTable();
  void ClearValues();
  void EnableOptionControls(bool enable);
  void Restrict();
  void ApplyHoldRule();
  void OnOptionsReply(const QByteArray *record);
  void OnAnswer(char letter, bool accepted);
  void CloseLater();
  bool Validate();
  QString SelectedSerialText() const;

  SERIALTOOL_TOOL_ACCESS &m_Tools;
  bool m_ServiceSwitch;
  DLGFIELD m_Fields;
  std::array<DLGFIELD_ROW, 28> m_Table{};
  COMBOBOX_WITH_COLUMNS *m_SendTo = nullptr;
  COMBOBOX *m_DateFormat = nullptr;
  QLabel *m_Status = nullptr, *m_VersionLabel = nullptr, *m_Version = nullptr, *m_WirelessNote = nullptr,
         *m_CrsUnits = nullptr;

  std::array<int16_t, 12> m_UnitFlags{};
  int16_t m_AutoZero = 0, m_AutoReset = 0, m_Vibrate = 0, m_Inverse = 0, m_Angle = 0, m_Locked = 0,
          m_Wireless = 0;
  int16_t m_SleepTime = 0, m_ThresholdX10 = 0, m_HoldTime = 0, m_NodeNumber = 0, m_TorqueCrsX10 = 0;
  double m_Threshold = 0, m_TorqueCrs = 0;
  int32_t m_DateFormatIndex = 0;
  QString m_RequestedSerial, m_SelectedSerial;
  bool m_Inches = false;
};
