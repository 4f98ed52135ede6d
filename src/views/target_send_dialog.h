#pragma once
// TARGET_SEND_DIALOG: sends a target, or the chain of up to five targets that starts with it,
// to one serial tool with a work id: checks the tool's capacity, units ('G') and angle support,
// then sends the targets one by one ('T'), each after the tool accepted the one before. Made and
// shown modally by the targets view's Send command; UI thread only. The serial tools are reached
// through TARGET_SEND_TOOLS, which the application installs over the serial-tool manager.
#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/arrays.h"
#include "ui/controls/dialog_with_clear.h"

class COMBOBOX_WITH_COLUMNS;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TARGET_SEND_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  struct TARGET_DATA {
    QString Name, Description, Units;
    double Target = 0;  // N·m
    double UpperPercent = 0, LowerPercent = 0;
    double SnugTorque = 0;  // N·m
    double AngleTarget = 0, AngleUpper = 0, AngleLower = 0;
    char AngleLimits = 'N';
    int16_t ResultsPerTest = 0;
  };

  enum : int { IDC_SEND_TO = 1300, IDC_WORK_ID, IDC_STATUS, IDC_GROUP };

  // Collects the chain from the target with that id and asks which part of it to send; false
  // when nothing is to be sent.
  static bool CollectChain(int32_t firstId, LONG_ARRAY &ids);

  TARGET_SEND_DIALOG(QWidget *parent, const LONG_ARRAY &ids);
  QString GetDialogName() const override { return QStringLiteral("TargetSendDialog"); }

  const std::vector<TARGET_DATA> &Targets() const { return m_Targets; }
  COMBOBOX_WITH_COLUMNS *ToolList() const { return m_Tools; }
  QLineEdit *WorkIdEdit() const { return m_WorkIdEdit; }
  QLabel *Status() const { return m_Status; }

  // A reply of the tool: the letter, and its data or none (no answer).
  void OnToolReply(char letter, const std::optional<QByteArray> &data);

 public slots:
  void OnOK() override;
  void OnRefresh();

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  enum class WAITING { NOTHING, OPTIONS, TARGET };
  void LoadTargets();
  bool Validate();
  void EnableControls(bool enable);
  void OnOptions(const QByteArray &data);
  bool SendCurrent();
  void Fail();

  LONG_ARRAY m_Ids;
  std::vector<TARGET_DATA> m_Targets;
  COMBOBOX_WITH_COLUMNS *m_Tools = nullptr;
  QLineEdit *m_WorkIdEdit = nullptr;
  QLabel *m_Status = nullptr;
  QGroupBox *m_Group = nullptr;
  QPushButton *m_Send = nullptr, *m_Cancel = nullptr;
  QString m_Serial, m_WorkId;
  int m_Index = 0;
  WAITING m_Waiting = WAITING::NOTHING;
};

// The serial tools as the target send dialog uses them. Replies go to `sink` for as long as
// `guard` lives (a reply after it is gone is dropped).
class TARGET_SEND_TOOLS {
 public:
  using REPLY_SINK = std::function<void(char letter, const std::optional<QByteArray> &data)>;
  virtual ~TARGET_SEND_TOOLS() = default;
  virtual int GetToolCount() = 0;
  virtual void GetTools(STRING_ARRAY &serialNumbers, STRING_ARRAY &modelNumbers) = 0;
  // The tool's unit index and capacity in that unit; false when no such tool is identified.
  virtual bool GetToolDetails(const QString &serial, uint8_t &units, uint16_t &capacity) = 0;
  virtual bool ToolHasAngle(const QString &serial) = 0;
  virtual bool RequestToolOptions(const QString &serial, QObject *guard, REPLY_SINK sink) = 0;
  virtual bool SendTarget(const QString &serial, const QString &workId,
                          const TARGET_SEND_DIALOG::TARGET_DATA &target, int position, int count,
                          QObject *guard, REPLY_SINK sink) = 0;
};

TARGET_SEND_TOOLS *TargetSendTools();
void SetTargetSendTools(TARGET_SEND_TOOLS *tools);
