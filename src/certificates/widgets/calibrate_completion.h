#pragma once
// The end of a calibration and its start's offer of extra results, for CALIBRATE_DIALOG's hooks:
// the completion asks what to do with a finished run (SAVE_OPTIONS_MESSAGE), saves it through
// CERT_SAVER (asking again, readings kept, when the save fails; the database failing as a whole
// is told in one message of its own, and nothing is printed), tells the certificate number,
// prints on "Save and Print" and reloads the recalibration windows; the offer looks up the
// tool's uncertified sets and lets the user choose them in EXTRA_RESULTS_DIALOG. UI thread.
#include "certificates/cert_save.h"

class CALIBRATE_DIALOG;

namespace CALIBRATE_COMPLETION {

// Installs both into CALIBRATE_DIALOG (the application does at start-up).
void Install();

// CALIBRATE_DIALOG::COMPLETE_*: the run goes on, not saved, or saved.
int CompleteCalibration(CALIBRATE_DIALOG &dialog);
// Fills the dialog's ExtraCalibrationIds and ExtraTexts with the sets the user chooses.
void OfferExtraResults(CALIBRATE_DIALOG &dialog);
// What the user is told of a save that the database failed as a whole.
QString FaultText(DB_FAULT fault);
// The run as the saver takes it: readings as received, -1 in cells the run does not use.
CERT_SAVE_DATA SaveDataOf(const CALIBRATE_DIALOG &dialog);

}  // namespace CALIBRATE_COMPLETION
