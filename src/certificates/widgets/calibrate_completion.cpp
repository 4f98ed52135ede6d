/*
 * Carries a finished calibration from the question to the stored certificate, and offers extra
 * results to go with it. Install hands CompleteCalibration and OfferExtraResults to
 * CALIBRATE_DIALOG, which calls them through its hooks. The dialog is the shared state:
 * OfferExtraResults appends the chosen sets to it, and SaveDataOf later copies them, with the
 * readings and fields, into the data for CERT_SAVER. CompleteCalibration repeats question and save
 * until the save succeeds or the user answers otherwise, and only then updates the dialog and the
 * other views.
 */
#include "certificates/widgets/calibrate_completion.h"

#include <QLineEdit>

#include "certificates/cal_cert_form.h"
#include "certificates/cert_lookups.h"
#include "certificates/widgets/calibrate_dialog.h"
#include "certificates/widgets/extra_results_dialog.h"
#include "certificates/widgets/recal_views.h"
#include "certificates/widgets/save_options_message.h"
#include "database/connection_pool.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/msgbox_styles.h"

namespace {

constexpr int IDS_LIVE_QUESTION = 288;
constexpr int IDS_STORED_QUESTION = 312;
constexpr int IDS_CREATED = 340;
constexpr int IDS_NUMBER_EXISTS = 347;
constexpr int IDS_NO_TEMPLATE = 357;

// Accepts either the control id of a radio button or the letter itself, and answers 'N' for any
// other value, including no choice.
char DirectionLetter(int radio) {
  if (radio == CALIBRATE_DIALOG::IDC_CLOCKWISE || radio == 'C') return 'C';
  if (radio == CALIBRATE_DIALOG::IDC_COUNTER_CLOCKWISE || radio == 'A') return 'A';
  return 'N';
}

// Asks until the user chooses; the answer's button id.
int Ask(CALIBRATE_DIALOG &dialog) {
  SAVE_OPTIONS_MESSAGE box(&dialog, LoadString(dialog.FromTests ? IDS_STORED_QUESTION : IDS_LIVE_QUESTION),
                           !dialog.FromTests);
  return box.DoModal();
}

// Prints from the certificate loaded by its number, not from the dialog's fields, so it has to
// follow a successful save.
void Print(int32_t number) {
  CAL_CERT_FORM form;
  form.LoadCertificate(number);
  QString printer;
  form.Output(true, printer, nullptr);
}

// Why a save kept nothing, where the data-access layer has not said it already.
void ExplainUnsaved(const CERT_SAVE_RESULT &result, const QString &toolSerial) {
  // A fault of the whole database comes before the status, so the user gets one message, not two.
  if (result.Fault != DB_FAULT::NONE) {
    APP_MESSAGE_BOX::Show(CALIBRATE_COMPLETION::FaultText(result.Fault), MB_OK | MB_ICONSTOP);
    return;
  }
  switch (result.Status) {
    case CERT_SAVE_STATUS::NUMBER_TAKEN:
      APP_MESSAGE_BOX::Show(LoadString(IDS_NUMBER_EXISTS), MB_OK | MB_ICONEXCLAMATION);
      break;
    case CERT_SAVE_STATUS::TOOL_MISSING:
      APP_MESSAGE_BOX::Show(WFormat("Tool %s no longer exists: it was deleted or renamed since the calibration "
                                    "started. The certificate was not saved.",
                                    toolSerial),
                            MB_OK | MB_ICONEXCLAMATION);
      break;
    case CERT_SAVE_STATUS::NO_TEMPLATE:
      APP_MESSAGE_BOX::Show(LoadString(IDS_NO_TEMPLATE), MB_OK | MB_ICONEXCLAMATION);
      break;
    // SAVED needs no explanation and FAILED shows nothing here. Without a default label, a
    // compiler that checks switches can point out a status added later.
    case CERT_SAVE_STATUS::SAVED:
    case CERT_SAVE_STATUS::FAILED:
      break;
  }
}

// A typed number is followed by the next one for the next calibration.
void ShowNextTypedNumber(CALIBRATE_DIALOG &dialog, int32_t number) {
  // Zero or less means no number was typed, and the field is left alone. After a save as 120 both
  // the member and the field go to 121, so they stay in step.
  if (dialog.CertificateNumber <= 0) return;
  dialog.CertificateNumber = number + 1;
  if (auto *field = qobject_cast<QLineEdit *>(FindControl(&dialog, CALIBRATE_DIALOG::IDC_CERT_NUMBER)))
    field->setText(QString::number(dialog.CertificateNumber));
}

}  // namespace

namespace CALIBRATE_COMPLETION {

// Until this has run, the dialog treats a finished run as not saved and offers no extra results.
void Install() {
  CALIBRATE_DIALOG::SetCompletionHook(CompleteCalibration);
  CALIBRATE_DIALOG::SetExtraResultsHook(OfferExtraResults);
}

QString FaultText(DB_FAULT fault) {
  return WFormat(
      "The certificate was not saved: %s. Nothing of it was stored; the readings are kept, so you can "
      "save again.\n\n%s",
      DescribeDatabaseFault(fault), DatabaseFaultAdvice(fault));
}

// Takes a snapshot of the dialog without changing it. Tool, inspector, direction and settings are
// read from the controls, the rest from members.
CERT_SAVE_DATA SaveDataOf(const CALIBRATE_DIALOG &dialog) {
  CERT_SAVE_DATA d;
  d.FromTests = dialog.FromTests;
  d.TestTime = dialog.TestTime;
  const QString tool = dialog.ToolComboText();
  // The serial number shown in the combo box wins; the member serves when the box is empty or
  // absent.
  d.ToolSerial = tool.isEmpty() ? dialog.ToolSerial : tool;
  d.Inspector = dialog.InspectorComboText();
  d.RatedTorque = dialog.RatedTorque;
  d.Units = dialog.Units;
  d.LowerPercent = dialog.LowerPercent;
  d.UpperPercent = dialog.UpperPercent;
  // Steps past the end of the plan get a target of 0, so the whole array is filled: with 3 steps,
  // entries 0 to 2 come from the plan.
  for (int step = 0; step < CERT_SET_POINTS; ++step)
    d.TargetPercent[size_t(step)] = step < dialog.Steps() ? dialog.Plan.TargetPercent(step) : 0;
  d.ReadingsPerStep = dialog.ReadingsPerStep();
  for (int cell = 0; cell < CERT_READINGS; ++cell) d.Main.Readings[size_t(cell)] = dialog.ReadingAt(cell);
  const QStringList settings = dialog.GetSettingTexts();
  for (int i = 0; i < CERT_SET_POINTS && i < settings.size(); ++i)
    d.Main.SettingTexts[size_t(i)] = settings[i];
  d.Main.Direction = DirectionLetter(dialog.GetRadioGroup(CALIBRATE_DIALOG::IDC_CLOCKWISE));
  d.Main.CalibrationText = dialog.CertificateText;
  d.TesterModel = dialog.TesterModel;
  d.TesterSerial = dialog.TesterSerial;
  d.TesterCertificate = dialog.TesterCertificate;
  d.TransducerSerial = dialog.TransducerSerial;
  d.TransducerModel = dialog.TransducerModel;
  d.TransducerCertificate = dialog.TransducerCertificate;
  d.Temperature = dialog.Temperature;
  d.Uncertainty = dialog.Uncertainty;
  d.SettingUnits = dialog.SettingUnits;
  d.TypedNumber = dialog.CertificateNumber;
  d.ExtraCalibrationIds = dialog.ExtraCalibrationIds;
  d.ExtraTexts = dialog.ExtraTexts;
  d.StoredTestIds = dialog.StoredTestIds;
  return d;
}

int CompleteCalibration(CALIBRATE_DIALOG &dialog) {
  for (;;) {
    const int answer = Ask(dialog);
    if (answer == SAVE_OPTIONS_MESSAGE::ID_REENTER_LAST) return CALIBRATE_DIALOG::COMPLETE_RUN_GOES_ON;
    // Any answer other than the two saving ones ends the run unsaved.
    if (answer != SAVE_OPTIONS_MESSAGE::ID_SAVE && answer != SAVE_OPTIONS_MESSAGE::ID_SAVE_AND_PRINT)
      return CALIBRATE_DIALOG::COMPLETE_NOT_SAVED;
    // Collected anew on each pass, so a repeated save works from the dialog's current state.
    const CERT_SAVE_DATA data = SaveDataOf(dialog);
    const CERT_SAVE_RESULT result = CERT_SAVER::Save(data);
    ExplainUnsaved(result, data.ToolSerial);
    // Nothing was kept: the question comes again, the readings still there.
    if (!result.Saved()) continue;
    // Set as soon as the save has succeeded; RefreshTreeIfSaved relies on it when the dialog
    // closes.
    dialog.Saved = true;
    dialog.SavedCertificateNumber = result.CertificateNumber;
    APP_MESSAGE_BOX::Show(WFormat(LoadString(IDS_CREATED), result.CertificateNumber), MB_OK);
    if (answer == SAVE_OPTIONS_MESSAGE::ID_SAVE_AND_PRINT) Print(result.CertificateNumber);
    ShowNextTypedNumber(dialog, result.CertificateNumber);
    if (const auto &refresh = RECAL_VIEW_SERVICES::Get().RefreshViews) refresh();
    dialog.EnterSetUpState();
    return CALIBRATE_DIALOG::COMPLETE_SAVED;
  }
}

void OfferExtraResults(CALIBRATE_DIALOG &dialog) {
  std::vector<EXTRA_CANDIDATE> candidates;
  {
    // The block gives up the connection before the modal dialog opens, so none is held while the
    // user decides.
    POOLED_CONNECTION db;
    if (!CERT_LOOKUPS::FindExtraCandidates(*db, dialog.ToolSerial, dialog.ExcludeCalibrationId, candidates))
      return;
  }
  if (candidates.empty()) return;
  EXTRA_RESULTS_DIALOG offer(&dialog);
  for (const EXTRA_CANDIDATE &c : candidates) offer.Rows << c.Text();
  if (offer.exec() != QDialog::Accepted) return;
  // Row i of the dialog belongs to candidate i, so the rows must keep their order; the double
  // bound guards against lists of different length.
  for (qsizetype i = 0; i < offer.Rows.size() && i < qsizetype(candidates.size()); ++i) {
    // An empty row is a set the user did not choose.
    if (offer.Rows[i].isEmpty()) continue;
    dialog.ExtraCalibrationIds << candidates[size_t(i)].CalibrationId;
    // An empty text means the candidate's own text was left unchanged. One entry is added per
    // chosen set, so both lists keep matching indexes: of three rows, the first empty and the last
    // edited, two ids are added with an empty text and the edited one.
    dialog.ExtraTexts << (offer.Rows[i] != candidates[size_t(i)].Text() ? offer.Rows[i] : QString());
  }
}

}  // namespace CALIBRATE_COMPLETION
