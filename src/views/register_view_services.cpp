/*
 * Keeps one table of callbacks for the whole process, through which the register windows reach the
 * application. It is filled with defaults on first use; callers replace entries through the
 * returned reference, and the shorthands look up the current entry at each call.
 */
#include "views/register_view_services.h"

#include <QDialog>

#include "foundation/dates.h"
#include "foundation/string_table.h"
#include "views/graph_tests_list.h"
#include "views/tests_view.h"

namespace {

REGISTER_VIEW_SERVICES Defaults() {
  REGISTER_VIEW_SERVICES s;
  s.LoadDeptString = [](int id) { return LoadString(id); };
  s.ClearReceivedTemplates = [] {};
  s.ClearReceivedTargets = [] {};
  s.ClearReceivedTransducers = [] {};
  s.RefreshTree = [] {};
  // False reports that no item was selected.
  s.SelectTreePath = [](const QString &) { return false; };
  s.OpenTests = [](int32_t toolId, const QString &workId, bool noTemplate) {
    TESTS_KEY key;
    key.ToolId = toolId;
    key.WorkId = workId;
    key.NoTemplate = noTemplate;
    OpenTestsView(key);
  };
  s.OpenGraphTests = [](int32_t toolId, const QDate &day) {
    // A graph tests window is keyed by its day's local noon.
    const TIME64 noon =
        MakeLocalTime(int16_t(day.year()), int16_t(day.month()), int16_t(day.day()), 12, 0, 0);
    OpenGraphTestsView({toolId, noon});
  };
  s.RunDialog = [](QDialog *dialog) { return dialog->exec(); };
  return s;
}

}  // namespace

REGISTER_VIEW_SERVICES &RegisterViewServices() {
  static REGISTER_VIEW_SERVICES services = Defaults();
  return services;
}

// Assigns into the same object, so references taken earlier stay valid; all installed callbacks
// are lost.
void ResetRegisterViewServices() { RegisterViewServices() = Defaults(); }

QString RegisterDeptString(int id) { return RegisterViewServices().LoadDeptString(id); }

int RunRegisterDialog(QDialog *dialog) { return RegisterViewServices().RunDialog(dialog); }
