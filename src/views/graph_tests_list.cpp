/*
 * Lists the graph tests of one tool on one day and lets the user open or delete them. The document
 * checks its key and builds the title from the tool's serial number; the view reads the same key
 * through the document and fills the list from the database. Each row carries its test id as item
 * data, and that id is what opening and deleting work with.
 */
#include "views/graph_tests_list.h"

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/app_services.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "ui/controls/app_message_box.h"
#include "ui/lists/general_view_services.h"
#include "views/data_view_windows.h"
#include "views/test_graph_view.h"

namespace {

constexpr int IDS_DELETE_TESTS = 278;
constexpr int IDS_GRAPH_TESTS_TITLE = 321;
constexpr int IDS_GRAPH_TESTS_COLUMNS = 322;

// Lets both Key methods return a reference even when there is no document or no key of the right
// type.
const GRAPH_TESTS_KEY &EmptyKey() {
  static const GRAPH_TESTS_KEY key;
  return key;
}

}  // namespace

// ---- GRAPH_TESTS_DOC ----

const GRAPH_TESTS_KEY &GRAPH_TESTS_DOC::Key() const {
  const GRAPH_TESTS_KEY *key = GetKeyValue<GRAPH_TESTS_KEY>();
  return key ? *key : EmptyKey();
}

bool GRAPH_TESTS_DOC::OnOpenDocument(const DOCUMENT_KEY *key) {
  // A key of another type is refused here, before Key() could fall back to the empty key and query
  // the wrong tool.
  if (!key || !GetKeyValue<GRAPH_TESTS_KEY>()) return false;
  SerialNumber.clear();
  {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select serial_number from tools where id=" << Key().ToolId;
    db->QueryText(q, SerialNumber, QStringLiteral("TESTS-16"));
  }
  SetTitle(WFormat(LoadString(IDS_GRAPH_TESTS_TITLE), SerialNumber, CTimeToShortDateString(Key().Day, false, false)));
  return true;
}

// ---- GRAPH_TESTS_VIEW ----

GRAPH_TESTS_VIEW::GRAPH_TESTS_VIEW(UI_DOCUMENT *document, QWidget *parent)
    : GENERAL_VIEW(document, parent), m_List(new GENERAL_LIST(this)) {}

GRAPH_TESTS_VIEW::~GRAPH_TESTS_VIEW() = default;

const GRAPH_TESTS_KEY &GRAPH_TESTS_VIEW::Key() const {
  const auto *doc = qobject_cast<const GRAPH_TESTS_DOC *>(GetDocument());
  return doc ? doc->Key() : EmptyKey();
}

void GRAPH_TESTS_VIEW::OnInitialUpdate() {
  HOURGLASS wait;
  GENERAL_VIEW::OnInitialUpdate();
  SetColumnsAndShow(LoadString(IDS_GRAPH_TESTS_COLUMNS));
}

void GRAPH_TESTS_VIEW::Fill() {
  HOURGLASS wait;
  const GRAPH_TESTS_KEY &key = Key();
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select t.Id,t.Test_Time,t.Target_Name,t.Test_Units,t.Transducer_Serial_Number,t.ZRig_Serial_Number,"
       "t.Workpiece_Comment from tests t join tools l on t.tool_serial_number=l.serial_number where l.id="
    << key.ToolId << " and " << SqlText(DIALECT::DayOf(q.Dialect(), QStringLiteral("t.Test_Time"))) << "=" << AsDate
    << key.Day << " and t.Mode='GRAPH' order by t.id";
  RECORDSET rs(*db, false);
  if (!rs.OpenForwardOnly(q, QStringLiteral("TESTS-17"))) return;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t id = 0;
    TIME64 time{0};
    QString target, units, transducer, tester, workId;
    // The variables must follow the select list in number, order and type. The target name is read
    // but not shown.
    rs.ReadRow(7, &id, &time, &target, &units, &transducer, &tester, &workId);
    // The cell order must match the titles in IDS_GRAPH_TESTS_COLUMNS, and it differs from the
    // order of the query.
    const QString row = QStringList{CTimeToShortDateString(time, true, true), workId, units, transducer, tester}.join(
        QLatin1Char('\t'));
    m_List->SetItemData(m_List->AddRow(row), id);
  }
}

bool GRAPH_TESTS_VIEW::OnOpenItem() {
  OnViewGraph();
  return true;
}

void GRAPH_TESTS_VIEW::OnViewGraph() {
  const int row = m_List->GetFirstSelected();
  if (row < 0) return;
  TEST_GRAPH_KEY key;
  key.TestId = int32_t(m_List->GetItemData(row));
  DATA_VIEW_WINDOWS::Open(DATA_VIEW_WINDOW::TEST_GRAPH, TEST_GRAPH_DOC::KEY(key), true);
}

void GRAPH_TESTS_VIEW::DeleteSelected() {
  const std::vector<int> rows = m_List->GetSelectedRows();
  if (rows.empty()) return;
  // The second button, No, is the default, so pressing Enter deletes nothing; No and Cancel both
  // leave the list as it is.
  if (APP_MESSAGE_BOX::Show(LoadString(IDS_DELETE_TESTS), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return;
  {
    HOURGLASS wait;
    // The ids are looked up by row number during the loop, so the list must not change until it
    // ends; that is why Refresh comes last.
    for (int row : rows) {
      POOLED_CONNECTION db;
      QUERY_OSTRSTREAM q(db->Dialect());
      q << "delete from tests where id=" << int32_t(m_List->GetItemData(row));
      db->Execute(q, QStringLiteral("TESTS-19"));  // a failure is reported there; the others go on
    }
  }
  Refresh();
}

// Repeats the conditions of OnUpdateCommand, since a command can arrive without its enabled state
// having been asked. Both ids count as handled even when nothing is done, so the base class does
// not see them. Change the conditions in both methods together.
bool GRAPH_TESTS_VIEW::OnCommand(int id) {
  if (id == ID_VIEW_GRAPH_TEST) {
    if (m_List->GetSelectedCount() == 1) OnViewGraph();
    return true;
  }
  if (id == ID_DELETE_TESTS) {
    if (m_List->GetSelectedCount() > 0 && !GENERAL_VIEW_SERVICES::Get().IsInfoWindowOpen()) DeleteSelected();
    return true;
  }
  return GENERAL_VIEW::OnCommand(id);
}

bool GRAPH_TESTS_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  if (ui.Id == ID_VIEW_GRAPH_TEST) {
    ui.Enable(m_List->GetSelectedCount() == 1);
    return true;
  }
  if (ui.Id == ID_DELETE_TESTS) {
    ui.Enable(m_List->GetSelectedCount() > 0 && !GENERAL_VIEW_SERVICES::Get().IsInfoWindowOpen());
    return true;
  }
  return GENERAL_VIEW::OnUpdateCommand(ui);
}

// Also false when no opener is installed, as Open then answers null.
bool OpenGraphTestsView(const GRAPH_TESTS_KEY &key) {
  return DATA_VIEW_WINDOWS::Open(DATA_VIEW_WINDOW::GRAPH_TESTS, GRAPH_TESTS_DOC::KEY(key), true) != nullptr;
}
