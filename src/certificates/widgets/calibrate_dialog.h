#pragma once
// CALIBRATE_DIALOG: the modal "Calibrate" dialog. In live mode the user picks a tool and the
// calibration set-up, presses Start, and the readings of the calibration tester (text lines on a
// serial port, read every 500 ms) fill a grid of reading cells, one group per step of the tool
// template, each checked against its step's limits and coloured; in stored-tests mode the caller
// hands in the readings of a stored calibration and Start goes straight to the completion. The
// completion (certificate number and rows) and the offer of extra results are installed hooks.
// Built on the stack of its opener; UI thread only.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "certificates/cal_line_assembler.h"
#include "certificates/calibration_plan.h"
#include "foundation/serial.h"
#include "foundation/win_types.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"

class COMBOBOX;
class COMBOBOX_WITH_COLUMNS;
class QLabel;
class READING_CELL;

class CALIBRATE_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  // Control ids of template 2020.
  enum : int {
    IDC_START = 1,
    IDC_DONE = 2,
    IDC_UNITS = 7396,
    IDC_DELETE_LAST = 7179,
    IDC_MODEL = 8401,
    IDC_TRANSDUCER_MODEL = 8402,
    IDC_TRANSDUCER_CERT = 8403,
    IDC_TESTER_CERT = 8404,
    IDC_TOOL = 8406,
    IDC_RATED_CAPACITY = 8645,
    IDC_CANCEL_RUN = 8672,
    IDC_INSPECTOR = 8688,
    IDC_TESTER_SERIAL = 8690,
    IDC_TEMPERATURE = 8691,
    IDC_TRANSDUCER_SERIAL = 8692,
    IDC_DEVICE_ACCURACY = 8695,
    IDC_TRANSDUCER_UNCERTAINTY = 8696,
    IDC_DEVICE_UNCERTAINTY = 8697,
    IDC_CERT_NUMBER = 8698,
    IDC_SETTING_UNITS = 8700,
    IDC_CLOCKWISE = 8705,
    IDC_COUNTER_CLOCKWISE = 8706,
    IDC_NOT_SPECIFIED = 8707,
    IDC_SET_VALUES = 8708,
    IDC_CERT_TEXT = 8709,
  };
  // Set-point labels, first cells and setting labels of the ten grid rows.
  static const int SetPointLabelIds[CAL_GRID_ROWS];
  static const int RowCellIds[CAL_GRID_ROWS];
  static const int SettingLabelIds[CAL_GRID_ROWS];

  // What CompleteCalibration answers.
  enum : int { COMPLETE_NOT_SAVED = 0, COMPLETE_SAVED = 1, COMPLETE_RUN_GOES_ON = 2 };

  // The completion of a finished run (Step == Steps): asks what to do with the results and saves
  // them; answers COMPLETE_*. Until one is installed a finished run answers "Don't Save".
  using COMPLETION_HOOK = std::function<int(CALIBRATE_DIALOG &dialog)>;
  static void SetCompletionHook(COMPLETION_HOOK hook);
  // The offer of extra results at Start: fills ExtraCalibrationIds and ExtraTexts (emptied
  // before) for ToolSerial, leaving out ExcludeCalibrationId. None installed: nothing offered.
  using EXTRA_RESULTS_HOOK = std::function<void(CALIBRATE_DIALOG &dialog)>;
  static void SetExtraResultsHook(EXTRA_RESULTS_HOOK hook);
  // Refills the tool tree after a dialog that saved a certificate closes.
  static void SetTreeRefreshHook(std::function<void()> hook);
  // Runs the dialog's own modal dialogs (setting values); tests answer for the user. QDialog::exec
  // when none.
  static void SetDialogRunner(std::function<int(QDialog *)> runner);

  CALIBRATE_DIALOG(QWidget *parent, bool fromTests);
  ~CALIBRATE_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("CalibrateDialog"); }

  // Loads the dialog and runs it; a load that ends it (no port, no tools, unknown tool) answers
  // Rejected without showing it.
  int DoModal();

  // ---- the members of the design, in its order (the stored-tests caller fills the first ones) ----
  double RatedTorque = 0;
  std::array<double, CAL_CELL_COUNT> Readings{};  // as received (full precision), by cell
  std::array<QString, CAL_CELL_COUNT> ReadingSettings;
  QString ToolSerial;
  QString Units;
  QString TesterSerial;
  QString TesterModel;
  QString TransducerSerial;
  QString TransducerModel;
  TIME64 TestTime{0};
  int16_t Direction = IDC_NOT_SPECIFIED;
  int32_t SavedCertificateNumber = 0;
  double UpperPercent = 0;
  double LowerPercent = 0;
  int32_t ExcludeCalibrationId = -1;
  double Target = 0;  // stored-tests mode: the target of the stored tests, as handed in
  const bool FromTests;
  QString Port;
  QString BaudRate;
  QString Inspector;
  QString CertificateText;
  QString TransducerCertificate;
  QString ToolType;
  QString SettingUnits;
  QString TesterCertificate;
  char16_t AddSettingDuringCalibrate = u'N';
  SERIAL Serial;
  double Temperature = 20;
  double Uncertainty = 0;
  double DeviceAccuracy = 0;
  double DeviceUncertainty = 0;
  double TransducerUncertainty = 0;
  int Step = 0;
  int Cell = 0;
  int StepCount = 0;
  int PromptedStep = -1;
  int32_t CertificateNumber = 0;
  CALIBRATION_PLAN Plan;  // steps, readings per step, set points (TargetPercent)
  bool Busy = false;
  bool Saved = false;
  int16_t AcceptLow = 1;
  std::array<bool, CAL_CELL_COUNT> ReadingTaken{};  // live mode: the cell holds a reading
  QList<uint32_t> ExtraCalibrationIds;
  QStringList ExtraTexts;
  QList<int32_t> StoredTestIds;  // stored-tests mode: marked with the number as it is saved

  // ---- what the completion reads ----
  int Steps() const { return Plan.Steps(); }
  int32_t ReadingsPerStep() const { return Plan.GetReadingsPerStep(); }
  // The reading of a cell as received; -1 for a cell the run does not use.
  double ReadingAt(int cell) const;
  // The text of a step's setting label (with the trailing blank it was written with).
  QString SettingText(int step) const;
  // The ten setting texts a certificate row takes: width 5, the visible setting label of each row
  // (empty when hidden); width 10, the label of row 2s for steps 0-4, the rest empty.
  QStringList GetSettingTexts() const;
  void SetSettingText(int step, const QString &text);
  READING_CELL *CellAt(int cell) const;
  QString ToolComboText() const;
  QString InspectorComboText() const;
  // Set-up controls enabled, run controls disabled, the tool combo focused.
  void EnterSetUpState();
  bool IsRunning() const;

  // ---- operations of the design ----
  void OnToolChanged();
  void OnTestDeviceChanged();
  void OnTransducerChanged();
  void OnTestDeviceModelChanged();
  void FillTestDevices();
  void ReadToolTemplate(bool keepSettings);
  void LayoutReadingGrid();
  void OnOK() override;  // Start
  void CancelRun();
  void DeleteLastReading();
  void OnSetValues();
  bool AskSettingValues();
  void OnTimer(int timerId);
  void OnCancel() override;  // Done
  void ClearFields() override;
  int CompleteCalibration();
  void reject() override;

 protected:
  bool DoDataExchange(bool saving) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void BuildLayout();
  void BuildSetUpControls(class QGridLayout *grid);
  void BuildReadingGrid(class QGridLayout *grid);
  void BuildButtons(class QVBoxLayout *column);
  void BuildFieldTable();
  // The one step that ends a finished run: the installed completion, else "Don't Save".
  int OnRunComplete();
  // At Start: the installed offer of extra results, else nothing offered.
  void OfferExtraResults();
  void RefreshTreeIfSaved();
  static bool IsBuiltInModel(const QString &model);
  // Loading, in the design's order; false when the dialog was ended.
  bool Load();
  // Ends the dialog with Cancel while it loads, giving the port back.
  void EndOnLoad();
  bool OpenPort();
  // The caption: "Calibrate (<port>)", and while the port is down that it waits for the tester.
  void ShowPortInCaption();
  // The port stopped working (the tester unplugged or switched off): said once, the port closed.
  void OnPortFailed();
  // While the port is down: opens it again; true once it is back.
  bool ReopenPort();
  bool LoadTools();
  void LoadInspectors();
  void LoadTestDevice();
  void LoadTransducer();
  void LoadStoredReadings();
  void LoadCertificateTexts();
  // Start's checks and writes.
  bool CheckStart();
  bool CheckCertificateNumber();
  void RegisterTestDevice();
  void SaveLastUsedValues();
  void RegisterInspector();
  bool ConfirmUncertainty();
  void StartLiveRun();
  void SetRunState(bool running);
  void EmptyCells();
  void RestrictModelList();
  // The reading loop.
  void TakeReadings();
  void AskStepSetting();
  int ReadPort();
  // 1 reading taken (2: and its step completed), 0 line refused, -1 the tick must end.
  int HandleLine(const QString &line);
  void ShowReading(double value);
  void AcceptReading(double value, CAL_READING_STATE state);
  void RunFinished();
  void DrainPort();
  void BlinkCurrentCell();
  // Refuses with a message and focuses the control; always false.
  bool Refuse(const QString &text, int controlId);
  QString FormatForCapacity(double value, bool trimmed) const;
  QLabel *LabelAt(const int *ids, int row) const;
  COMBOBOX *Combo(int id) const;
  COMBOBOX_WITH_COLUMNS *ColumnCombo(int id) const;
  bool IsModelListRestricted() const;
  int RunDialog(QDialog *dialog);

  DLGFIELD Fields;
  DLGFIELD_ROW Table[19];  // the header, 17 rows, the end
  std::array<READING_CELL *, CAL_CELL_COUNT> Cells{};
  CAL_LINE_ASSEMBLER Assembler;
  QTimer ReadTimer;       // timer 1: 500 ms while readings are taken
  QTimer SelectionTimer;  // timer 2: 50 ms once after loading
  bool EndedOnLoad = false;
  bool PortFailed = false;
  bool ModelListRestricted = false;
};

// The data of one stored calibration test set, as the tests list hands it to the dialog in its
// stored-tests mode (readings of set point j in slots B x j ... B x j + R - 1, B = 5 or 10).
struct CALIBRATE_STORED_TESTS {
  QString ToolSerial;
  double RatedTorque = 0;
  QString TesterModel;
  int32_t CalibrationId = -1;
  TIME64 TestTime{0};
  double Target = 0;
  int16_t Direction = CALIBRATE_DIALOG::IDC_NOT_SPECIFIED;
  QString Units;
  QString TesterSerial;
  QString TransducerSerial;
  QString TransducerModel;
  double LowerPercent = 0;
  double UpperPercent = 0;
  std::array<double, CAL_CELL_COUNT> Readings{};
  std::array<QString, CAL_CELL_COUNT> Settings;
  // The set's tests: the save marks them with the certificate number in its own transaction.
  QList<int32_t> TestIds;
};

// Runs the dialog in stored-tests mode over the set; true when a certificate was created, its
// number then in certificateNumber.
bool RunStoredTestsCalibration(QWidget *parent, const CALIBRATE_STORED_TESTS &set,
                               int32_t &certificateNumber);
// Runs the dialog in live mode for a tool (empty: the last one calibrated).
void RunLiveCalibration(QWidget *parent, const QString &toolSerial);
