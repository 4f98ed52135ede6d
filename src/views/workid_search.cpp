/*
 * Finds tests by work id and turns a chosen row back into a place in the tree or a set of tests.
 * The document takes the filter from its key, Fill queries with it, and AddGraphDays splits graph
 * results by day. Later commands read the row's texts and item data again, so the column order and
 * labels written while filling are also the input of TreePathOf and OnViewTests.
 */
#include "views/workid_search.h"

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/app_services.h"
#include "foundation/dates.h"
#include "foundation/edition.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "views/register_view_services.h"

namespace {

// String table ids. IDS_GRAPH and IDS_WORK go through LoadString, the others through
// RegisterDeptString; a label that is compared later, such as IDS_NONE, has to be loaded the same
// way on both sides.
enum : int {
  IDS_DEPARTMENTS = 132,
  IDS_GRAPH = 248,
  IDS_WORK_ID = 316,
  IDS_NONE = 317,
  IDS_GRAPH_DATA = 320,
  IDS_TITLE = 370,
  IDS_TITLES = 371,
  IDS_WORK = 385,
};

// The tree's label of a day: the local short date of its noon.
QString DayLabel(const QDate &day) {
  // Noon is far from both midnights, so an hour's clock change cannot move the label to a
  // neighbouring day.
  return TimeToShortDateString(
      MakeLocalTime(int16_t(day.year()), int16_t(day.month()), int16_t(day.day()), 12, 0, 0), false, false);
}

// Tells a row's kind from its fourth column, by prefix because a graph row's text goes on with its
// day.
bool IsGraphType(const QString &type) { return type.startsWith(LoadString(IDS_GRAPH)); }

}  // namespace

bool FIND_WORKID_DOC::OnOpenDocument(const DOCUMENT_KEY *key) {
  const auto *filter = GetKeyValue<FIND_WORKID_FILTER>();
  if (!key || !filter) return false;
  Filter = *filter;
  SetTitle(WFormat(RegisterDeptString(IDS_TITLE), Filter.WorkId));
  return true;
}

FIND_WORKID_VIEW::FIND_WORKID_VIEW(UI_DOCUMENT *document, QWidget *parent)
    : GENERAL_VIEW(document, parent), List(new GENERAL_LIST(this)) {}

FIND_WORKID_VIEW::~FIND_WORKID_VIEW() = default;

void FIND_WORKID_VIEW::OnInitialUpdate() {
  const HOURGLASS wait;
  GENERAL_VIEW::OnInitialUpdate();
  SetColumnsAndShow(RegisterDeptString(IDS_TITLES));
}

void FIND_WORKID_VIEW::Fill() {
  const HOURGLASS wait;
  const auto *doc = qobject_cast<const FIND_WORKID_DOC *>(GetDocument());
  if (!doc) return;
  const FIND_WORKID_FILTER &filter = doc->GetFilter();
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select distinct t.workpiece_comment,t.Tool_Serial_Number,d.Department,t.Mode from tests t join tools "
       "tl "
       "on t.Tool_Serial_Number=tl.Serial_Number join departments d on tl.department_id=d.Id where "
       "t.workpiece_Comment";
  // A part of a work id matches as the column's collation compares; "%" and "_" typed by the
  // user act as wildcards.
  if (!filter.Exact && !filter.WorkId.isEmpty())
    q << " like " << (u'%' + filter.WorkId + u'%');
  else
    q << EqualOrIs << filter.WorkId;
  q << " and t.Is_ISO_Test='N' and t.is_deleted is null order by 1,2,3";
  RECORDSET rs(*db, false);
  if (!rs.OpenForwardOnly(q, QStringLiteral("TOOLTREE-61"))) return;
  const QString none = RegisterDeptString(IDS_NONE), work = LoadString(IDS_WORK);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    QString workId, serial, department, mode;
    rs.ReadRow(4, &workId, &serial, &department, &mode);
    // A graph result gets no row of its own here; it yields one row per day, and none if the day
    // query finds nothing.
    if (mode == u"GRAPH") {
      AddGraphDays(workId, serial, department, mode);
      continue;
    }
    const int row =
        List->AddRow(WFormat("%s\t%s\t%s\t%s", workId.isEmpty() ? none : workId, serial, department, work));
    List->SetItemData(row, 0);
  }
}

void FIND_WORKID_VIEW::AddGraphDays(const QString &workId, const QString &serial, const QString &department,
                                    const QString &mode) {
  // Fill is still reading its recordset when this runs, so the day query takes a second
  // connection.
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select distinct " << SqlText(DIALECT::DayOf(db->Dialect(), QStringLiteral("test_time")))
    << " from tests where workpiece_comment" << EqualOrIs << workId << " and tool_serial_number=" << serial
    << " and mode=" << mode << " and is_deleted is null order by 1";
  RECORDSET rs(*db, false);
  if (!rs.OpenForwardOnly(q, QStringLiteral("TOOLTREE-62"))) return;
  const QString shown = workId.isEmpty() ? RegisterDeptString(IDS_NONE) : workId;
  const QString graph = LoadString(IDS_GRAPH);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    QString text;
    rs.GetFieldText(0, text);
    // Ten characters hold the ISO date, so "2024-01-02" and "2024-01-02 00:00:00" give the same
    // day.
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    if (!day.isValid()) continue;
    const int row =
        List->AddRow(WFormat("%s\t%s\t%s\t%s - %s", shown, serial, department, graph, DayLabel(day)));
    List->SetItemData(row, day.toJulianDay());
  }
}

QDate FIND_WORKID_VIEW::DayOf(int row) const {
  // 2460312 gives 2 January 2024; the 0 that Fill stores gives a null date.
  const int64_t julian = List->GetItemData(row);
  return julian > 0 ? QDate::fromJulianDay(julian) : QDate();
}

bool FIND_WORKID_VIEW::OnOpenItem() {
  if (List->GetSelectedCount() == 1) OnSelect();
  return true;
}

bool FIND_WORKID_VIEW::OnCommand(int id) {
  // Both commands count as handled even without a single selected row, so the base class is not
  // asked about them.
  switch (id) {
    case ID_SELECT:
      if (List->GetSelectedCount() == 1) OnSelect();
      return true;
    case ID_VIEW_TESTS:
      if (List->GetSelectedCount() == 1) OnViewTests();
      return true;
    default:
      return GENERAL_VIEW::OnCommand(id);
  }
}

bool FIND_WORKID_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  if (ui.Id != ID_SELECT && ui.Id != ID_VIEW_TESTS) return GENERAL_VIEW::OnUpdateCommand(ui);
  ui.Enable(List->GetSelectedCount() == 1);
  return true;
}

// Builds the path from the row's texts and queries the model number, which the list does not show.
// Department "D", serial "T1" and model "M" give the departments label, then "\D\T1 (M)\", then
// the branch label and the day or the work id as shown, which is the none label for a row without
// one.
QString FIND_WORKID_VIEW::TreePathOf(int row) const {
  const QString workId = List->GetItemText(row, 0), serial = List->GetItemText(row, 1);
  const QString department = List->GetItemText(row, 2), type = List->GetItemText(row, 3);
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  if (EDITION::IsWev())
    q << "select model_number from tools where serial_number=" << serial;
  else
    q << "select tt.model_number from tools t join tool_templates tt on t.tool_template_id=tt.id where "
         "t.serial_number="
      << serial;
  QString model;
  db->QueryText(q, model, QStringLiteral("TOOLTREE-63"));
  QString path = RegisterDeptString(IDS_DEPARTMENTS) + u'\\' + department + u'\\' + serial +
                 QStringLiteral(" (") + model + QStringLiteral(")\\");
  // A graph row's type is "Graph - " and the day.
  if (IsGraphType(type)) return path + RegisterDeptString(IDS_GRAPH_DATA) + u'\\' + type.mid(8);
  return path + RegisterDeptString(IDS_WORK_ID) + u'\\' + workId;
}

void FIND_WORKID_VIEW::OnSelect() {
  const int row = List->GetFirstSelected();
  if (row < 0) return;
  const HOURGLASS wait;
  RegisterViewServices().SelectTreePath(TreePathOf(row));
}

void FIND_WORKID_VIEW::OnViewTests() {
  const int row = List->GetFirstSelected();
  if (row < 0) return;
  const QString workId = List->GetItemText(row, 0), serial = List->GetItemText(row, 1);
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select id,tool_template_id from tools where serial_number=" << serial;
  // Both stay 0 if the tool is not found; a template id of 0 makes the last argument of OpenTests
  // true.
  int32_t toolId = 0, templateId = 0;
  RECORDSET rs(*db, false);
  if (rs.OpenForwardOnly(q, QStringLiteral("TOOLTREE-75")) && !rs.IsEOF())
    rs.ReadRow(2, &toolId, &templateId);
  rs.Close();
  if (IsGraphType(List->GetItemText(row, 3))) {
    RegisterViewServices().OpenGraphTests(toolId, DayOf(row));
    return;
  }
  // The none label is display text, so it is turned back into a null string before it goes out as
  // a work id.
  RegisterViewServices().OpenTests(toolId, workId == RegisterDeptString(IDS_NONE) ? QString() : workId,
                                   templateId == 0);
}
