/*
 * Builds the SQL condition for a tree entry's tests and holds one shared set of replaceable
 * functions that open windows. Callers fetch the set through TreeEntryPoints, which fills it with
 * the defaults on first use; a replacement stays in force until ResetTreeEntryPoints assigns fresh
 * defaults. The certificate, setting graph and inventory defaults wrap their key in a record and
 * pass it to the document template of that kind.
 */
#include "app/tree_keys.h"

#include <QDialog>

#include "app/app.h"
#include "app/ui_doctemplate.h"
#include "certificates/widgets/calibrate_dialog.h"
#include "database/query_ostrstream.h"
#include "ui/lists/ui_document.h"
#include "views/tests_view.h"
#include "views/tool_template_dialog.h"

void AppendTestsFilter(QUERY_OSTRSTREAM &q, const TESTS_KEY &key) {
  q << "tool_serial_number=(select serial_number from tools where id=" << key.ToolId
    << ") and mode<>'GRAPH' and is_deleted is null";
  // Calibration id 0 selects by work id. With id 7 the condition ends in Calibration_Id=7 and the
  // key's work id plays no part.
  if (key.CalibrationId != 0) {
    q << " and Is_ISO_Test='Y' and Calibration_Id=" << key.CalibrationId;
  } else {
    // An empty work id is written as NULL and compared with "is".
    q << " and Is_ISO_Test='N' and Workpiece_Comment" << EqualOrIs << key.WorkId;
  }
}

namespace {

template <typename KEY>
void OpenOrActivate(DOC_TEMPLATE which, const KEY &key) {
  APP *app = APP::Get();
  UI_DOCTEMPLATE *docTemplate = app ? app->GetDocTemplate(which) : nullptr;
  if (!docTemplate) return;
  const KEY_RECORD<KEY> record(key);
  docTemplate->OpenOrActivate(&record);
}

TREE_ENTRY_POINTS Defaults() {
  TREE_ENTRY_POINTS e;
  e.OpenTestsView = [](const TESTS_KEY &k) { ::OpenTestsView(k); };
  e.OpenGraphTestsView = [](const GRAPH_TESTS_KEY &k) { ::OpenGraphTestsView(k); };
  // A certificate and its setting graph are keyed by the certificate number itself.
  e.OpenCertificate = [](const CERTIFICATE_KEY &k) { OpenOrActivate(DOC_TEMPLATE::CERTIFICATE, k.Number); };
  e.OpenSettingGraph = [](const CERTIFICATE_KEY &k) {
    OpenOrActivate(DOC_TEMPLATE::SETTING_GRAPH, k.Number);
  };
  e.OpenDeptInventory = [](const DEPT_INVENTORY_KEY &k) { OpenOrActivate(DOC_TEMPLATE::DEPT_INVENTORY, k); };
  // RunDialog is looked up when the call is made, not taken from e, so a replacement installed
  // later also answers for this dialog.
  e.EditToolTemplate = [](int32_t templateId, QWidget *parent) {
    TOOL_TEMPLATE_DIALOG dialog(parent, templateId, false);
    return TreeEntryPoints().RunDialog(&dialog) == QDialog::Accepted;
  };
  e.Calibrate = [](const QString &serial, QWidget *parent) { RunLiveCalibration(parent, serial); };
  // A widget that is not a QDialog is not shown and counts as rejected.
  e.RunDialog = [](QWidget *dialog) {
    auto *d = qobject_cast<QDialog *>(dialog);
    return d ? d->exec() : int(QDialog::Rejected);
  };
  return e;
}

}  // namespace

TREE_ENTRY_POINTS &TreeEntryPoints() {
  static TREE_ENTRY_POINTS points = Defaults();
  return points;
}

void ResetTreeEntryPoints() { TreeEntryPoints() = Defaults(); }
