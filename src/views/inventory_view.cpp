/*
 * Lists the tools that are not scrapped, one tab-separated row for each record found. The document
 * takes the department from its key and looks up the name for the title; the view later asks the
 * document for the same department to narrow its own query. In both places -1 means no department
 * filter.
 */
#include "views/inventory_view.h"

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/app_services.h"
#include "foundation/wformat.h"
#include "views/register_view_services.h"

namespace {

constexpr int IDS_TITLES = 456;

}  // namespace

bool DEPT_INVENTORY_DOC::OnOpenDocument(const DOCUMENT_KEY *key) {
  const auto *value = GetKeyValue<DEPT_INVENTORY_KEY>();
  if (!key || !value) return false;
  DepartmentId = value->DepartmentId;
  // The list of every department needs no name, so the database is not asked.
  if (DepartmentId == -1) {
    SetTitle(QStringLiteral("Inventory of tools"));
    return true;
  }
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select Department, name from departments where id=" << DepartmentId;
  QString department, name;
  RECORDSET rs(*db, false);
  // A failed statement or an unknown id leaves both strings empty; the window still opens, with
  // nothing between the quotes of its title.
  if (rs.OpenForwardOnly(q, QStringLiteral("TOOLTREE-77")) && !rs.IsEOF()) rs.ReadRow(2, &department, &name);
  SetTitle(WFormat("Inventory of tools in '%s'", name.isEmpty() ? department : name));
  return true;
}

DEPT_INVENTORY_VIEW::DEPT_INVENTORY_VIEW(UI_DOCUMENT *document, QWidget *parent)
    : GENERAL_VIEW(document, parent), List(new GENERAL_LIST(this)) {}

DEPT_INVENTORY_VIEW::~DEPT_INVENTORY_VIEW() = default;

void DEPT_INVENTORY_VIEW::OnInitialUpdate() {
  const HOURGLASS wait;
  GENERAL_VIEW::OnInitialUpdate();
  SetColumnsAndShow(RegisterDeptString(IDS_TITLES));
}

void DEPT_INVENTORY_VIEW::Fill() {
  const HOURGLASS wait;
  const auto *doc = qobject_cast<const DEPT_INVENTORY_DOC *>(GetDocument());
  const int32_t departmentId = doc ? doc->GetDepartmentId() : -1;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  // Both joins are inner, so a tool without a matching department or template row does not appear.
  q << "SELECT Departments.Department, Departments.Name, Tools.Serial_Number, Tool_Templates.Model_Number, "
       "Tool_Templates.Description FROM (Tools INNER JOIN Departments ON Tools.Department_Id = "
       "Departments.Id) "
       "INNER JOIN Tool_Templates ON Tools.Tool_Template_Id = Tool_Templates.Id WHERE Tools.Scrapped='N'";
  // The text continues the WHERE clause above, hence the leading space and AND.
  if (departmentId != -1) q << " AND Departments.Id=" << departmentId;
  RECORDSET rs(*db, false);
  if (!rs.OpenForwardOnly(q, QStringLiteral("DEPT_INVENTORY_VIEW-1"))) return;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    QString department, name, serial, model, description;
    rs.ReadRow(5, &department, &name, &serial, &model, &description);
    // Five fields make four cells: the first shows the department's name, or its Department value
    // when the name is empty.
    List->AddRow(WFormat("%s\t%s\t%s\t%s", name.isEmpty() ? department : name, serial, model, description));
  }
}
