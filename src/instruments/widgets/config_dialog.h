#pragma once
// CONFIG_DIALOG: the service dialog of the one connected serial tool: shows and rewrites its
// identity ('X' then 'S') and sends its service commands (self-test, calibrate and POT modes,
// ADC range, deadband, factory reset, track mode, angle drift and scale). Without service access
// only five controls are offered. Made and shown modally by the main frame after the password
// dialog; UI thread only. Answers come as SERIALTOOL_REPLY_EVENT.
#include <functional>
#include <vector>

#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"

class COMBOBOX;
class QLabel;
class QRadioButton;
class SERIALTOOL_TOOL_ACCESS;

class CONFIG_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  enum : int {
    IDC_SERIAL = 1200,
    IDC_PART,
    IDC_VERSION,
    IDC_CAPACITY,
    IDC_UNITS,
    IDC_868,
    IDC_915,
    IDC_HIGHEST,
    IDC_HIGHEST_UNITS,
    IDC_STATUS,
    IDC_CALIBRATE_MODE,
    IDC_SELF_TEST,
    IDC_ADC_RANGE,
    IDC_POT_MODE,
    IDC_DEADBAND,
    IDC_FACTORY_RESET,
    IDC_TRACK_MODE,
    IDC_DRIFT,
    IDC_SCALE,
    IDC_CHANGE_PASSWORD,
  };

  // The one-line entry of the ADC range and deadband values: (parent, caption, label, maximum
  // length, text in and out) → true on OK. The application installs the program's entry dialog.
  using ASK_VALUE = std::function<bool(QWidget *parent, const QString &caption, const QString &label,
                                       int maxLength, QString &text)>;
  static void SetValueEntry(ASK_VALUE ask);

  CONFIG_DIALOG(QWidget *parent, SERIALTOOL_TOOL_ACCESS &tools, bool serviceAccess);
  QString GetDialogName() const override { return QStringLiteral("ConfigDialog"); }

  QString SerialNumber() const { return m_SerialNumber; }
  COMBOBOX *UnitsList() const { return m_Units; }

 public slots:
  void OnOK() override;
  void OnSelfTest();
  void OnCalibrateMode();
  void OnAdcRange();
  void OnPotMode();
  void OnDeadband();
  void OnFactoryReset();
  void OnTrackMode();
  void OnDrift();
  void OnScale();
  void OnChangePassword();

 protected:
  bool DoDataExchange(bool saving) override;
  bool event(QEvent *event) override;

 private:
  void BuildLayout();
  bool Load();
  bool Save();
  bool CheckTool();
  // Disables the current list, shows the status and queues; a refused queue shows failText.
  void Send(int statusId, const std::function<bool()> &queue, int failText = 175, bool keepStatus = false);
  bool AskNumber(int captionId, int maxLength, long low, long high, int errorId, long &value);
  void EnableList(bool enable);
  void OnReply(char letter, bool accepted);

  SERIALTOOL_TOOL_ACCESS &m_Tools;
  DLGFIELD m_Fields;
  DLGFIELD_ROW m_Table[7]{};
  QString m_SerialNumber, m_ModelNumber, m_VersionText;
  uint8_t m_Node = 0;
  uint8_t m_UnitsIndex = 0;
  bool m_Reload = false;
  uint16_t m_RadioChoice = 0;
  uint16_t m_RatedCapacity = 0;
  uint16_t m_Capacity = 0;
  int32_t m_CapacityField = 0;
  COMBOBOX *m_Units = nullptr;
  bool m_ServiceAccess;
  const std::vector<int> *m_List = nullptr;
  QRadioButton *m_868 = nullptr, *m_915 = nullptr;
  QLabel *m_Status = nullptr, *m_Highest = nullptr, *m_HighestUnits = nullptr;
  QString m_AdcText, m_DeadbandText;
};
