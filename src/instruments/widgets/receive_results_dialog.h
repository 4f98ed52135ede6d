#pragma once
// RECEIVE_RESULTS_DIALOG: live results from a serial tool. The user picks a tool and starts it
// streaming; every reading arrives as a row of the results list with its verdicts and can be
// tagged with a work id, then the rows are saved as tests. A lost connection is picked up again
// when the tool comes back. Opened modally by the main frame with the serial-tool manager it
// owns; UI thread only (readings arrive as posted replies).
#include <QBasicTimer>
#include <QPointer>
#include <map>

#include "foundation/win_types.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/lists/general_list.h"

class COMBOBOX_WITH_COLUMNS;
class LOG;
class QLabel;
class QLineEdit;
class QPushButton;
class SERIALTOOL_MANAGER;
class SERIALTOOL_NOTIFIER;
class SERIALTOOL_REPLY_EVENT;

// The results list: the tests-list look, with the direction arrows in the symbol face.
class RECEIVE_RESULTS_LIST : public GENERAL_LIST {
  Q_OBJECT
 public:
  using GENERAL_LIST::GENERAL_LIST;
  void OnCustomDraw(int row, int column, LIST_CELL_STYLE &style) const override;
  // The rows stay in the order received (take-back and saving go by it): no sort, no sort mark.
  void SetHeaderImageList(int, int) override {}
  void OnColumnClick(int) override {}
};

// What the dialog needs of the application: its main log, the main frame's notifier (for
// WM_RESULTS_SAVED) and the serial number of the tool chosen last (read and written).
struct RECEIVE_RESULTS_SERVICES {
  LOG *MainLog = nullptr;
  SERIALTOOL_NOTIFIER *MainWindow = nullptr;
  QString *LastToolSerial = nullptr;
};

class RECEIVE_RESULTS_DIALOG : public SIZEABLE_DIALOG_WITH_LIST_CONTROL {
  Q_OBJECT
 public:
  enum : int {
    IDD = 2026,
    IDC_TOOL_LIST = 8830,
    IDC_WORK_ID = 8831,
    IDC_SET_WORK_ID = 8832,
    IDC_WORK_ID_LABEL = 8833,
    IDC_STATUS = 8834,
    IDC_SAVE_RESULTS = 8835,
    IDC_DELETE = 8836,
  };
  static constexpr unsigned WM_RESULTS_SAVED = 0x806c;

  // One result as received: the values, kept beside the row's text so that saving stores
  // them at full precision (the row's work id is its text).
  struct RESULT {
    TIME64 Time;
    QString Units;
    double Torque = 0, Target = 0;  // in Units
    double Angle = 0, AngleTarget = 0;
    double Upper = 0, Lower = 0, AngleUpper = 0, AngleLower = 0;
  };

  RECEIVE_RESULTS_DIALOG(QWidget *parent, SERIALTOOL_MANAGER &manager, RECEIVE_RESULTS_SERVICES services);
  ~RECEIVE_RESULTS_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("ReceiveResultsDialog"); }

  RECEIVE_RESULTS_LIST *Results() const { return ResultList; }
  const RESULT *ResultOfRow(int row) const;
  QString StatusText() const;
  QString WorkIdLabelText() const;
  bool IsWorkIdLabelShown() const;
  const QString &GetSerialNumber() const { return SerialNumber; }

  // "&Start" (OK), "Se&t", "Sa&ve Results" (true when every row was saved), "&Delete", "D&one".
  void OnOK() override;
  void OnSetWorkId();
  bool SaveResults();
  void OnDelete();
  void OnCancel() override;
  void reject() override;

 protected:
  bool OnInitDialog() override;
  bool event(QEvent *event) override;
  void timerEvent(QTimerEvent *event) override;

 private:
  void BuildControls();
  void OnReply(SERIALTOOL_REPLY_EVENT &reply);
  void OnResult(const QByteArray &record);
  void TakeBackLatest();
  void AddResultRow(const RESULT &result, bool clockwise);
  void RemoveRow(int row);
  void EmptyList();
  void RestartStreaming();
  bool InsertTest(const RESULT &result, const QString &workId);
  void PostPaths(const QStringList &workIds);
  void SetStatus(const QString &text);

  SERIALTOOL_MANAGER &Manager;
  RECEIVE_RESULTS_SERVICES Services;
  COMBOBOX_WITH_COLUMNS *ToolList = nullptr;
  RECEIVE_RESULTS_LIST *ResultList = nullptr;
  QLineEdit *WorkIdEdit = nullptr;
  QLabel *WorkIdLabel = nullptr;
  QLabel *Status = nullptr;
  QPushButton *StartButton = nullptr;
  QPushButton *SetButton = nullptr;
  QPushButton *SaveButton = nullptr;
  QPushButton *DeleteButton = nullptr;
  QPushButton *DoneButton = nullptr;
  QString SerialNumber;
  QString WorkId;
  std::map<int64_t, RESULT> Values;  // by the row's item data
  int64_t NextKey = 1;
  QBasicTimer DeleteTimer;   // timer 1
  QBasicTimer RestartTimer;  // timer 5
};
