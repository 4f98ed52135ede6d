#include "views/register_view_services.h"

#include <QDialog>

#include "foundation/string_table.h"

namespace {

REGISTER_VIEW_SERVICES Defaults() {
  REGISTER_VIEW_SERVICES s;
  s.LoadDeptString = [](int id) { return LoadString(id); };
  s.ClearReceivedTemplates = [] {};
  s.ClearReceivedTransducers = [] {};
  s.RefreshTree = [] {};
  s.SelectTreePath = [](const QString &) { return false; };
  s.OpenTests = [](int32_t, const QString &, bool) {};
  s.OpenGraphTests = [](int32_t, const QDate &) {};
  s.RunDialog = [](QDialog *dialog) { return dialog->exec(); };
  return s;
}

}  // namespace

REGISTER_VIEW_SERVICES &RegisterViewServices() {
  static REGISTER_VIEW_SERVICES services = Defaults();
  return services;
}

void ResetRegisterViewServices() { RegisterViewServices() = Defaults(); }

QString RegisterDeptString(int id) { return RegisterViewServices().LoadDeptString(id); }

int RunRegisterDialog(QDialog *dialog) { return RegisterViewServices().RunDialog(dialog); }
