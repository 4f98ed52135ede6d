// CALIBRATE_DIALOG: the live run: every 500 ms the tester's bytes are read, each complete line is
// checked against the current step's limits and shown in its cell; setting values per step; the
// step back over a reading; the end of a run through CompleteCalibration.
#include <QLabel>
#include <QLineEdit>

#include "certificates/widgets/calibrate_dialog.h"
#include "certificates/widgets/calibrate_dialog_cell.h"
#include "certificates/widgets/setting_value_dialog.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/field_feedback.h"

namespace {

enum : int { IDS_WRONG_UNITS = 277 };

constexpr int BLINK_MS = 1000;
// What one tick takes from the port at most; the tester sends a few short lines a second.
constexpr int TICK_READ_LIMIT = 1024;

}  // namespace

void CALIBRATE_DIALOG::OnTimer(int timerId) {
  if (timerId == 2) {
    SelectionTimer.stop();
    if (COMBOBOX *model = Combo(IDC_MODEL); model && model->lineEdit()) model->lineEdit()->deselect();
    return;
  }
  if (timerId != 1 || Busy) return;
  Busy = true;
  TakeReadings();
  Busy = false;
}

void CALIBRATE_DIALOG::TakeReadings() {
  if (AddSettingDuringCalibrate == u'Y' && Step != PromptedStep) AskStepSetting();
  ReadPort();
  while (Assembler.HasLine()) {
    const int taken = HandleLine(Assembler.TakeLine());
    if (taken < 0) break;
    // The next step's setting is asked before its first reading is taken.
    if (taken == 2 && AddSettingDuringCalibrate == u'Y') break;
  }
}

int CALIBRATE_DIALOG::ReadPort() {
  if (PortFailed && !ReopenPort()) return 0;
  char buffer[256];
  int total = 0;
  while (total < TICK_READ_LIMIT) {
    const int n = Serial.Read(buffer, int(sizeof buffer));
    if (n > 0) {
      Assembler.Append(QByteArrayView(buffer, n));
      total += n;
      continue;
    }
    // Silence reads as 0 with no error; a line that hung up or failed sets one.
    if (Serial.GetLastError() != 0) OnPortFailed();
    break;
  }
  return total;
}

void CALIBRATE_DIALOG::OnPortFailed() {
  PortFailed = true;
  Serial.Close();
  // Half a line from before the failure is never completed by what comes after it.
  Assembler.Clear();
  ShowPortInCaption();
  APP_MESSAGE_BOX::Show(WFormat("The serial port %s failed: the calibration tester was unplugged or "
                                "switched off.\n\nThe calibration goes on when the tester is back.",
                                Port),
                        MB_OK | MB_ICONEXCLAMATION);
}

bool CALIBRATE_DIALOG::ReopenPort() {
  if (!OpenTesterPort(Serial, Port, BaudRate)) return false;
  PortFailed = false;
  ShowPortInCaption();
  return true;
}

void CALIBRATE_DIALOG::DrainPort() {
  char byte = 0;
  // Bounded, so that a tester that never stops sending cannot hold the dialog here.
  for (int i = 0; i < 65536 && Serial.ReadByte(&byte) > 0; ++i) {
  }
}

int CALIBRATE_DIALOG::HandleLine(const QString &line) {
  const CAL_LINE_READING reading = ParseCalibrationLine(line, Units);
  switch (reading.Kind) {
    case CAL_LINE_READING::NO_READING:
      return 0;
    case CAL_LINE_READING::WRONG_UNITS:
      APP_MESSAGE_BOX::Show(WFormat(LoadString(IDS_WRONG_UNITS), Units, reading.Units), MB_OK | MB_ICONSTOP);
      return -1;
    case CAL_LINE_READING::BAD_VALUE:
      FIELD_FEEDBACK::Beep();
      return 0;
    case CAL_LINE_READING::READING:
      break;
  }
  if (Cell >= CAL_CELL_COUNT || Step >= Steps()) return -1;
  ShowReading(reading.Value);
  const CAL_LIMITS limits = Plan.Limits(Step, RatedTorque, UpperPercent, LowerPercent, ToolType);
  const CAL_READING_STATE state = CALIBRATION_PLAN::Classify(reading.Value, limits);
  if (state == CAL_READING_STATE::BELOW && AcceptLow == 0) {
    // Refused: the cell keeps waiting, now blinking red and yellow; the next reading replaces it.
    CellAt(Cell)->SetBlinkColours(Qt::yellow, Qt::red, Qt::red, Qt::yellow);
    FIELD_FEEDBACK::Beep();
    return 0;
  }
  const int stepBefore = Step;
  AcceptReading(reading.Value, state);
  if (Step >= Steps()) {
    RunFinished();
    return -1;
  }
  BlinkCurrentCell();
  return Step != stepBefore ? 2 : 1;
}

void CALIBRATE_DIALOG::ShowReading(double value) {
  CellAt(Cell)->setText(FormatForCapacity(value, false) + u' ');
}

void CALIBRATE_DIALOG::AcceptReading(double value, CAL_READING_STATE state) {
  READING_CELL *cell = CellAt(Cell);
  Readings[size_t(Cell)] = value;
  ReadingTaken[size_t(Cell)] = true;
  switch (state) {
    case CAL_READING_STATE::ABOVE:
      cell->SetColours(Qt::white, Qt::red);
      break;
    case CAL_READING_STATE::BELOW:
      cell->SetColours(Qt::black, Qt::yellow);
      break;
    case CAL_READING_STATE::WITHIN:
      cell->SetColours(Qt::black, Qt::green);
      break;
  }
  cell->StopBlink();
  if (++StepCount >= ReadingsPerStep()) {
    ++Step;
    StepCount = 0;
    Cell = Plan.Width() * Step;
  } else {
    ++Cell;
  }
}

void CALIBRATE_DIALOG::BlinkCurrentCell() {
  if (READING_CELL *cell = CellAt(Cell)) cell->StartBlink(BLINK_MS);
}

void CALIBRATE_DIALOG::RunFinished() {
  const int result = CompleteCalibration();
  Assembler.Clear();
  if (result == COMPLETE_RUN_GOES_ON) {
    DeleteLastReading();
    DrainPort();
    ReadTimer.start(500);
    return;
  }
  EnterSetUpState();
}

int CALIBRATE_DIALOG::CompleteCalibration() {
  ReadTimer.stop();
  if (READING_CELL *cell = CellAt(Cell)) cell->StopBlink();
  if (Step < Steps()) return COMPLETE_RUN_GOES_ON;
  return OnRunComplete();
}

void CALIBRATE_DIALOG::CancelRun() {
  CompleteCalibration();
  Assembler.Clear();
  EnterSetUpState();
}

void CALIBRATE_DIALOG::DeleteLastReading() {
  if (Cell == 0) {
    FIELD_FEEDBACK::Beep();
    return;
  }
  if (READING_CELL *cell = CellAt(Cell)) {
    // A refused reading left in the waiting cell goes with it.
    cell->StopBlink();
    cell->SetColours(Qt::white, Qt::blue);
    cell->clear();
  }
  if (StepCount > 0) {
    --StepCount;
    --Cell;
  } else {
    --Step;
    StepCount = ReadingsPerStep() - 1;
    Cell = Plan.CellOf(Step, StepCount);
  }
  if (READING_CELL *cell = CellAt(Cell)) {
    cell->clear();
    cell->SetColours(Qt::white, Qt::blue);
    cell->StartBlink(BLINK_MS);
    Readings[size_t(Cell)] = 0;
    ReadingTaken[size_t(Cell)] = false;
  }
}

// ---- setting values ----

void CALIBRATE_DIALOG::AskStepSetting() {
  SETTING_VALUE_DIALOG dialog(this);
  dialog.TargetText = FormatForCapacity(Plan.Target(Step, RatedTorque), true);
  dialog.Units = Units;
  dialog.SettingUnits = SettingUnits;
  RunDialog(&dialog);
  SetSettingText(Step,
                 FormatDecimalTrimmed(dialog.Value, GetDecimalsForValue(dialog.Value), false, true) + u' ');
  PromptedStep = Step;
}

bool CALIBRATE_DIALOG::AskSettingValues() {
  MULT_SETTING_VALUE_DIALOG dialog(this);
  dialog.Steps = Steps();
  dialog.SettingUnits = SettingUnits;
  const int steps = qMin(Steps(), int(MULT_SETTING_VALUE_DIALOG::VALUE_COUNT));
  for (int step = 0; step < steps; ++step) dialog.Values[step] = SettingText(step);
  if (RunDialog(&dialog) != QDialog::Accepted) return false;
  for (int step = 0; step < steps; ++step) SetSettingText(step, dialog.Values[step]);
  return true;
}

void CALIBRATE_DIALOG::OnSetValues() { AskSettingValues(); }

void CALIBRATE_DIALOG::ClearFields() {
  if (QWidget *clear = FindControl(this, IDC_CLEAR_BUTTON); !clear || !clear->isEnabled()) return;
  DIALOG_WITH_CLEAR::ClearFields();
  if (FromTests) return;
  OnToolChanged();
  EmptyCells();
  for (int row = 0; row < CAL_GRID_ROWS; ++row)
    if (QLabel *label = LabelAt(SetPointLabelIds, row)) label->clear();
}
