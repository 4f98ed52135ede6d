// The tests list's commands reach the calibration dialog, the certificate windows, the tests
// clipboard, the tool tree and the tests windows through the hooks installed here.
#include "app/tests_command_hooks.h"

#include "app/app.h"
#include "app/childframe.h"
#include "app/mainframe.h"
#include "app/ui_doctemplate.h"
#include "certificates/widgets/calibrate_dialog.h"
#include "ui/lists/ui_document.h"
#include "views/tests_commands.h"

namespace {

// RunCalibration copies the set's values across without converting them, so the slot count here
// has to equal the calibration's cell count. A change on one side alone then stops the build.
static_assert(TESTS_CERTIFICATE_SET::SLOTS == CAL_CELL_COUNT);
// Direction is passed on as a plain number, so both enumerations must give the three directions
// the same values.
static_assert(int(TESTS_CERTIFICATE_SET::CLOCKWISE) == int(CALIBRATE_DIALOG::IDC_CLOCKWISE) &&
              int(TESTS_CERTIFICATE_SET::COUNTER_CLOCKWISE) == int(CALIBRATE_DIALOG::IDC_COUNTER_CLOCKWISE) &&
              int(TESTS_CERTIFICATE_SET::NOT_SPECIFIED) == int(CALIBRATE_DIALOG::IDC_NOT_SPECIFIED));

// Succeeds only when the calibration reports success and number is positive; a zero number counts
// as no certificate even after a successful run.
bool RunCalibration(QWidget *parent, const TESTS_CERTIFICATE_SET &set, int32_t &number) {
  CALIBRATE_STORED_TESTS stored;
  stored.ToolSerial = set.ToolSerial;
  stored.RatedTorque = set.RatedTorque;
  stored.TesterModel = set.TesterModel;
  stored.CalibrationId = set.CalibrationId;
  stored.TestTime = set.TestTime;
  stored.Target = set.Target;
  stored.Direction = set.Direction;
  stored.Units = set.Units;
  stored.TesterSerial = set.TesterSerial;
  stored.TransducerSerial = set.TransducerSerial;
  stored.TransducerModel = set.TransducerModel;
  stored.LowerPercent = set.LowerPercent;
  stored.UpperPercent = set.UpperPercent;
  stored.Readings = set.Readings;
  stored.Settings = set.Settings;
  stored.TestIds = set.TestIds;
  return RunStoredTestsCalibration(parent, stored, number) && number > 0;
}

// An open certificate window comes forward as it is; otherwise one opens.
void OpenCertificate(int32_t number) {
  APP *app = APP::Get();
  UI_DOCTEMPLATE *docTemplate = app ? app->GetDocTemplate(DOC_TEMPLATE::CERTIFICATE) : nullptr;
  if (!docTemplate) return;
  // The same key serves the search among open documents and the opening of a new one.
  const KEY_RECORD<int32_t> key(number);
  if (UI_DOCUMENT *document = docTemplate->FindDocument(&key)) {
    // A document that is found but has no frame is left alone; no second window is opened for it.
    if (CHILDFRAME *frame = UI_DOCTEMPLATE::FrameOf(document)) frame->ActivateFrame();
    return;
  }
  docTemplate->OpenDocumentFile(&key);
}

// Null while there is no application object, so callers must test the result.
MAINFRAME *Frame() {
  APP *app = APP::Get();
  return app ? app->GetMainFrame() : nullptr;
}

}  // namespace

void InstallTestsCommandServices() {
  // The hooks fetch the application and its frame at each call instead of keeping pointers from
  // installation. Before either exists, a refresh does nothing and the clipboard hook returns
  // null.
  TESTS_COMMAND_SERVICES services;
  services.RunCalibration = RunCalibration;
  services.OpenCertificate = OpenCertificate;
  services.Clipboard = []() -> TESTS_CLIPBOARD * {
    APP *app = APP::Get();
    // Points into the application object, which keeps ownership.
    return app ? &app->TestsClipboard : nullptr;
  };
  services.RefreshTree = [] {
    if (MAINFRAME *frame = Frame()) frame->RefreshTree();
  };
  services.RefreshTestsViews = [] {
    if (MAINFRAME *frame = Frame()) frame->RefreshTestsViews();
  };
  TESTS_COMMAND_SERVICES::Install(std::move(services));
}
