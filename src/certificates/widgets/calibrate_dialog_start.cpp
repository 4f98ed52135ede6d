// CALIBRATE_DIALOG: Start: the set-up checked (nothing is written before every check passed), the
// test device, inspector and last-used values recorded, then the live run begins or, for stored
// tests, the completion runs.
#include <QLabel>
#include <QtMath>

#include "certificates/widgets/calibrate_dialog.h"
#include "certificates/widgets/calibrate_dialog_cell.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/system_parameters.h"
#include "foundation/app_services.h"
#include "foundation/cruntime.h"
#include "foundation/locale_numbers.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "foundation/strutil.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "foundation/widgets/window_tools.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"

namespace {

enum : int {
  IDS_ENTER_INSPECTOR = 279,
  IDS_ENTER_CAPACITY = 275,
  IDS_SELECT_UNITS = 276,
  IDS_ISO_UNCERTAINTY = 342,
  IDS_CERT_NUMBER_EXISTS = 347,
  IDS_ENTER_A_VALUE = 386,
};

// SetRunState always gives these controls the opposite state to kRunList, so set-up fields cannot
// change under a live run.
const std::initializer_list<int> kSetUpList = {8406, 1,    8645, 7396, 8688, 8690, 8401, 8404,
                                               8691, 8692, 8402, 8403, 7548, 8698, 8695, 8696,
                                               8697, 8709, 8705, 8706, 8707, 2};
// IsRunning takes the enabled state of IDC_CANCEL_RUN as the run flag, so that id has to stay in
// this list.
const std::initializer_list<int> kRunList = {CALIBRATE_DIALOG::IDC_CANCEL_RUN,
                                             CALIBRATE_DIALOG::IDC_DELETE_LAST};

// Leading spaces are kept. Text made only of spaces comes back empty, so the callers' isEmpty
// checks refuse it too.
QString TrimmedRight(const QString &text) {
  QString t = text;
  while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
  return t;
}

}  // namespace

// The result is always false, so a check can show its message, move the focus and fail in one
// return statement.
bool CALIBRATE_DIALOG::Refuse(const QString &text, int controlId) {
  APP_MESSAGE_BOX::Show(text, MB_OK | MB_ICONEXCLAMATION);
  if (QWidget *w = FindControl(this, controlId)) w->setFocus(Qt::OtherFocusReason);
  return false;
}

// CheckStart comes first because it also fills the members that the recording steps below write
// out.
void CALIBRATE_DIALOG::OnOK() {
  if (IsRunning() || !CheckStart()) return;
  RegisterTestDevice();
  SaveLastUsedValues();
  RegisterInspector();
  // From here on the units carry a middle dot, so N.m becomes N·m, and the live run compares the
  // tester's lines with that form. CheckStart reads the box afresh at the next start.
  Units.replace(u'.', u'\u00B7');
  ExtraCalibrationIds.clear();
  ExtraTexts.clear();
  OfferExtraResults();
  if (!FromTests) {
    StartLiveRun();
    return;
  }
  Cell = 0;
  // Setting Step to the end makes CompleteCalibration skip its unfinished-run return and go
  // straight to OnRunComplete, as if the last reading had just been taken.
  Step = Steps();
  // With any other result the dialog stays open with its set-up controls untouched.
  if (CompleteCalibration() == COMPLETE_SAVED) {
    ReadTimer.stop();
    Serial.Close();
    done(QDialog::Accepted);
    RefreshTreeIfSaved();
  }
}

// Members are overwritten as the checks go along, so a refused start leaves some of them changed;
// each new start reads them again from the controls.
bool CALIBRATE_DIALOG::CheckStart() {
  COMBOBOX *tools = Combo(IDC_TOOL);
  if (tools->GetCurSel() < 0) return false;
  if (!Fields.ReadFieldsFrom(this, Table, true, true, true, false)) return false;
  ToolSerial = tools->currentText();
  TesterModel = Combo(IDC_MODEL)->currentText();
  if (TesterModel.isEmpty()) return Refuse(LoadString(IDS_ENTER_A_VALUE), IDC_MODEL);
  COMBOBOX *inspector = Combo(IDC_INSPECTOR);
  Inspector = TrimmedRight(inspector->currentText());
  // The box is given the trimmed name, so what it shows is what RegisterInspector looks up and
  // stores.
  inspector->setCurrentText(Inspector);
  if (Inspector.isEmpty()) return Refuse(LoadString(IDS_ENTER_INSPECTOR), IDC_INSPECTOR);
  // The negated comparison refuses NaN as well as zero and negative values.
  if (!(RatedTorque > 0)) return Refuse(LoadString(IDS_ENTER_CAPACITY), IDC_RATED_CAPACITY);
  ReadToolTemplate(true);
  Units = TrimmedRight(Combo(IDC_UNITS)->currentText());
  if (Units.isEmpty()) return Refuse(LoadString(IDS_SELECT_UNITS), IDC_UNITS);
  // A template outside the grid, or tolerances the ISO limits cannot use, never starts.
  if (const QString fault = Plan.CheckFitsGrid(); !fault.isEmpty()) return Refuse(fault, IDC_TOOL);
  if (const QString fault = CALIBRATION_PLAN::CheckTolerances(ToolType, UpperPercent, LowerPercent);
      !fault.isEmpty())
    return Refuse(fault, IDC_TOOL);
  int16_t acceptLow = 1;
  // If the parameter cannot be read, 1 applies and low readings are accepted. With 0, HandleLine
  // refuses a reading below the lower limit and keeps the same cell waiting.
  AcceptLow = GetSystemParameterShort(QStringLiteral("AcceptLow"), acceptLow) ? acceptLow : int16_t(1);
  if (!CheckCertificateNumber()) return false;
  // Stored tests never reach the per-step question of the live run, so settings are asked for
  // here. One zero is enough: 10, 0, 30 opens the dialog for all steps, and cancelling it stops
  // the start.
  if (FromTests && !SettingUnits.isEmpty()) {
    bool zero = false;
    for (int step = 0; step < Steps(); ++step) zero = zero || ParseLocaleDouble(SettingText(step)) == 0;
    if (zero && !AskSettingValues()) return false;
  }
  // This may ask a question, so it comes last, when nothing else can refuse the start.
  return ConfirmUncertainty();
}

bool CALIBRATE_DIALOG::CheckCertificateNumber() {
  // Zero or a negative number counts as no certificate number and needs no lookup.
  if (CertificateNumber <= 0) return true;
  int32_t exists = 0;
  {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select 1 where exists(select * from certificate_tests2 where Certificate_Number="
      << CertificateNumber << ")";
    db->QueryLong(q, exists, QStringLiteral("CALIBRATE-10"));
  }
  if (exists == 0) return true;
  return Refuse(LoadString(IDS_CERT_NUMBER_EXISTS), IDC_CERT_NUMBER);
}

bool CALIBRATE_DIALOG::ConfirmUncertainty() {
  // The two uncertainties are halved to standard ones, the accuracy is divided by the root of 3 as
  // a rectangular distribution, and the root of the summed squares is doubled again. Device 0.6,
  // transducer 0.8 and accuracy 0 give 2 * sqrt(0.09 + 0.16) = 1.0, which passes; accuracy 0.3
  // adds 0.03 and gives about 1.06, which asks. The member is set even for tool types that skip
  // the limit.
  Uncertainty =
      2.0 * std::sqrt(std::pow(DeviceUncertainty / 2.0, 2) + std::pow(TransducerUncertainty / 2.0, 2) +
                      std::pow(DeviceAccuracy / std::sqrt(3.0), 2));
  if (CALIBRATION_PLAN::IsOtherToolType(ToolType)) return true;
  // An uncertainty that shows as 1.00 % is within the limit, whatever the last bit of the sum.
  if (!(Uncertainty > 1.0 + 1e-9)) return true;
  // No is the default button, and both No and Cancel stop the start.
  const int answer = APP_MESSAGE_BOX::Show(WFormat(LoadString(IDS_ISO_UNCERTAINTY), Uncertainty),
                                           MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
  return answer == IDYES;
}

void CALIBRATE_DIALOG::RegisterTestDevice() {
  {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << " select count(*) from test_devices where model=" << Quote << TesterModel
      << " and Serial_Number=" << Quote << TesterSerial;
    int32_t count = -1;
    // The device is inserted only when the query succeeded and counted no row; a failed query adds
    // nothing.
    if (db->QueryLong(q, count, QStringLiteral("CALIBRATE-12")) && count == 0) {
      QUERY_OSTRSTREAM insert(db->Dialect());
      insert << "insert into test_devices(serial_number,Model) values(" << Quote << TesterSerial << ","
             << Quote << TesterModel << ")";
      db->Execute(insert, QStringLiteral("CALIBRATE-12A"));
    }
  }
  FillTestDevices();
  COMBOBOX_WITH_COLUMNS *tester = ColumnCombo(IDC_TESTER_SERIAL);
  if (tester->SelectByText(TesterSerial, 0) >= 0) OnTestDeviceChanged();
  // The serial is put back as text even when no row of the refilled list matches it.
  tester->setCurrentText(TesterSerial);
}

// Stored per Windows user and before the run begins, so the values remain even if the run is then
// cancelled.
void CALIBRATE_DIALOG::SaveLastUsedValues() {
  REGKEY key(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey());
  key.WriteString(QStringLiteral("LastCalibrateTool"), ToolSerial);
  key.WriteString(QStringLiteral("LastInspector"), Inspector);
  key.WriteDouble(QStringLiteral("LastTemp"), Temperature);
  key.WriteString(QStringLiteral("LastTrannySerial"), TransducerSerial);
  key.WriteString(QStringLiteral("LastTrannyModel"), TransducerModel);
  key.WriteString(QStringLiteral("LastTrannyCert"), TransducerCertificate);
  key.WriteString(QStringLiteral("LastTestDevSerial"), TesterSerial);
  key.WriteString(QStringLiteral("LastTestDevModel"), TesterModel);
  key.WriteString(QStringLiteral("LastTestDevCert"), TesterCertificate);
}

void CALIBRATE_DIALOG::RegisterInspector() {
  COMBOBOX *inspectors = Combo(IDC_INSPECTOR);
  // The filled list, not the table, decides whether the inspector is new.
  if (inspectors->FindStringExact(-1, Inspector) >= 0) return;
  inspectors->SetCurSel(inspectors->AddString(Inspector));
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "insert into inspectors(inspector) values(" << Quote << Inspector << ")";
  db->Execute(q, QStringLiteral("CALIBRATE-13"));
}

void CALIBRATE_DIALOG::StartLiveRun() {
  LayoutReadingGrid();
  SetRunState(true);
  EmptyCells();
  // The three move together: Cell is the plan's width times Step, plus StepCount. With a width of
  // 5, the third reading of the second step has Step 1, StepCount 2 and Cell 7.
  Step = StepCount = Cell = 0;
  // No step has this number, so the first tick asks for the first step's setting where settings
  // are wanted.
  PromptedStep = -1;
  Readings.fill(0);
  ReadingTaken.fill(false);
  BlinkCurrentCell();
  if (QWidget *cancel = FindControl(this, IDC_CANCEL_RUN)) cancel->setFocus(Qt::OtherFocusReason);
  // Bytes sent before the start are thrown away, both in the port and in the assembler, or an old
  // reading could land in the first cell.
  DrainPort();
  Assembler.Clear();
  // OnTimer returns at once while this is true, so a leftover true would stop all reading.
  Busy = false;
  ReadTimer.start(500);
}

void CALIBRATE_DIALOG::SetRunState(bool running) {
  EnableDlgItems(this, kSetUpList, !running);
  EnableDlgItems(this, kRunList, running);
  // A built-in tester model brings its own transducer: those fields stay locked.
  if (!running && IsBuiltInModel(Combo(IDC_MODEL)->currentText()))
    EnableDlgItems(this, {IDC_TRANSDUCER_SERIAL, IDC_TRANSDUCER_MODEL, IDC_TRANSDUCER_CERT}, false);
}

// The cells keep their readings on view; the next StartLiveRun empties them. The focus moves
// because the run's own buttons have just been disabled.
void CALIBRATE_DIALOG::EnterSetUpState() {
  SetRunState(false);
  if (QWidget *tool = FindControl(this, IDC_TOOL)) tool->setFocus(Qt::OtherFocusReason);
}

bool CALIBRATE_DIALOG::IsRunning() const {
  const QWidget *cancel = FindControl(this, IDC_CANCEL_RUN);
  return cancel && cancel->isEnabled();
}

// Only the display is reset. Readings and ReadingTaken are left alone, so a caller starting a new
// run must clear them itself.
void CALIBRATE_DIALOG::EmptyCells() {
  for (READING_CELL *cell : Cells) {
    cell->StopBlink();
    cell->SetColours(Qt::white, Qt::blue);
    cell->clear();
  }
}
