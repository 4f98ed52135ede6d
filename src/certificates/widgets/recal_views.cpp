// The recalibration-due and no-certificate windows: titles, fills and Select.
#include "certificates/widgets/recal_views.h"

#include "certificates/cert_lookups.h"
#include "certificates/recal_list.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "foundation/app_services.h"
#include "foundation/dates.h"
#include "foundation/string_table.h"
#include "ui/lists/general_list.h"

namespace {

constexpr int IDS_RECAL_TITLE = 350;
constexpr int IDS_RECAL_COLUMNS = 351;
constexpr int IDS_NO_CERT_TITLE = 373;
constexpr int IDS_NO_CERT_COLUMNS = 374;
constexpr int IDS_CALIBRATION_DATA = 323;
constexpr int IDS_DEPARTMENTS = 132;

// Built on the first call, so Install and Get work in either order. Until Install has run its
// functions are empty, and calling an empty std::function throws, hence the tests before each call
// here.
RECAL_VIEW_SERVICES &Installed() {
  static RECAL_VIEW_SERVICES services;
  return services;
}

QString DeptString(int id) {
  const RECAL_VIEW_SERVICES &s = RECAL_VIEW_SERVICES::Get();
  return s.LoadDeptString ? s.LoadDeptString(id) : LoadString(id);
}

QString DeptPlural() {
  const RECAL_VIEW_SERVICES &s = RECAL_VIEW_SERVICES::Get();
  const QString word = s.DeptPlural ? s.DeptPlural() : QString();
  return word.isEmpty() ? LoadString(IDS_DEPARTMENTS) : word;
}

// "Departments\Dept\SN (Model)": the labels the tree gives a tool.
QString ToolPath(const QString &department, const QString &serial, const QString &model) {
  return DeptPlural() + u'\\' + department + u'\\' + serial + QStringLiteral(" (") + model + u')';
}

}  // namespace

// Replaces the whole set: a function left empty in the new one is gone, even if the earlier set
// had it.
void RECAL_VIEW_SERVICES::Install(RECAL_VIEW_SERVICES services) { Installed() = std::move(services); }

const RECAL_VIEW_SERVICES &RECAL_VIEW_SERVICES::Get() { return Installed(); }

bool RECAL_TOOLS_DOC::OnOpenDocument(const DOCUMENT_KEY *key) {
  SetTitle(DeptString(IDS_RECAL_TITLE));
  return GENERAL_DOC::OnOpenDocument(key);
}

bool TOOLS_NO_CERT_DOC::OnOpenDocument(const DOCUMENT_KEY *key) {
  SetTitle(DeptString(IDS_NO_CERT_TITLE));
  return GENERAL_DOC::OnOpenDocument(key);
}

// ---- RECAL_VIEW_BASE ----

RECAL_VIEW_BASE::RECAL_VIEW_BASE(UI_DOCUMENT *document, QWidget *parent)
    : GENERAL_VIEW(document, parent), List(new GENERAL_LIST(this)) {}

RECAL_VIEW_BASE::~RECAL_VIEW_BASE() = default;

bool RECAL_VIEW_BASE::OnOpenItem() {
  if (List->GetSelectedCount() == 1) SelectInTree();
  return true;
}

bool RECAL_VIEW_BASE::OnCommand(int id) {
  if (id != ID_SELECT) return GENERAL_VIEW::OnCommand(id);
  SelectInTree();
  return true;
}

bool RECAL_VIEW_BASE::OnUpdateCommand(COMMAND_UI &ui) {
  if (ui.Id != ID_SELECT) return GENERAL_VIEW::OnUpdateCommand(ui);
  // The same condition under which SelectedPath gives a path, so Select is enabled only when there
  // is a row to look up.
  ui.Enable(List->GetSelectedCount() == 1);
  return true;
}

bool RECAL_VIEW_BASE::SelectInTree() {
  const QString path = SelectedPath();
  const RECAL_VIEW_SERVICES &s = RECAL_VIEW_SERVICES::Get();
  // A path the tree no longer has selects nothing.
  return !path.isEmpty() && s.SelectPath && s.SelectPath(path);
}

// ---- RECAL_TOOLS_VIEW ----

void RECAL_TOOLS_VIEW::OnInitialUpdate() {
  HOURGLASS wait;
  GENERAL_VIEW::OnInitialUpdate();
  SetColumnsAndShow(DeptString(IDS_RECAL_COLUMNS));
}

// A row is one tab-separated string: serial 0, department 1, model 2, last certification 3.
// SelectedPath reads the cells back by these numbers, so a new order must be made there and in the
// column string too.
void RECAL_TOOLS_VIEW::Fill() {
  HOURGLASS wait;
  std::vector<RECAL_DATA> tools;
  RECAL_LIST().GetDueTools(tools);
  for (const RECAL_DATA &tool : tools) {
    // Zero seconds means no date, and the cell stays blank.
    const QString last =
        tool.LastCertified.Seconds != 0 ? CTimeToShortDateString(tool.LastCertified, true, true) : QString();
    List->AddRow(tool.Serial + u'\t' + tool.Department + u'\t' + tool.Model + u'\t' + last);
  }
}

QString RECAL_TOOLS_VIEW::SelectedPath() const {
  if (List->GetSelectedCount() != 1) return {};
  const int row = List->GetFirstSelected();
  // The path has the department before the serial, the row the reverse: a row 123, Lab, M5 gives
  // "Departments\Lab\123 (M5)" when the plural word is Departments.
  return ToolPath(List->GetItemText(row, 1), List->GetItemText(row, 0), List->GetItemText(row, 2));
}

// ---- TOOLS_NO_CERT_VIEW ----

void TOOLS_NO_CERT_VIEW::OnInitialUpdate() {
  HOURGLASS wait;
  GENERAL_VIEW::OnInitialUpdate();
  SetColumnsAndShow(DeptString(IDS_NO_CERT_COLUMNS));
}

void TOOLS_NO_CERT_VIEW::Fill() {
  HOURGLASS wait;
  std::vector<NO_CERT_DATA> sets;
  {
    // The block ends the use of the connection before the rows are added, so it is not held while
    // the list fills.
    POOLED_CONNECTION db;
    CERT_LOOKUPS::FindSetsWithoutCertificate(*db, sets);
  }
  for (const NO_CERT_DATA &set : sets) {
    // The day as the tree labels the set (its first day), so Select finds it.
    const QString day = CTimeToShortDateString(CERT_LOOKUPS::NoonOf(set.TestTime), false, false);
    // The id in column 3 is more than display: SelectedPath puts it after the day, which tells
    // apart two sets of one tool on the same day.
    List->AddRow(set.Serial + u'\t' + set.Department + u'\t' + day + u'\t' +
                 QString::number(set.CalibrationId));
  }
}

QString TOOLS_NO_CERT_VIEW::SelectedPath() const {
  if (List->GetSelectedCount() != 1) return {};
  const int row = List->GetFirstSelected();
  const QString serial = List->GetItemText(row, 0);
  // The list has no model column, but the tool's label in the tree carries the model, so it is
  // looked up by serial, one query for each call with a selected row.
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select tt.model_number from tools t join tool_templates tt on t.tool_template_id=tt.id where "
       "t.serial_number="
    << serial;
  QString model;
  db->QueryText(q, model, QStringLiteral("TOOLTREE-1"));
  // Two levels below the tool's department: for id 57 the tool's label is followed by the
  // calibration-data word, then by the day and " #57".
  return ToolPath(List->GetItemText(row, 1), serial, model) + u'\\' + LoadString(IDS_CALIBRATION_DATA) +
         u'\\' + List->GetItemText(row, 2) + QStringLiteral(" #") + List->GetItemText(row, 3);
}
