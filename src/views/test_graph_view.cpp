/*
 * Loads torque and angle points from the tests table and draws or exports them in the chosen chart
 * kind. OnOpenDocument fills the document's data either from one test's stored curve or with one
 * point for each listed test. The view holds only the chart kind and whether the angle varies, and
 * asks the document for the points whenever it describes a chart. AngleVaries is worked out in
 * OnInitialUpdate and decides whether the charts against angle and speed can be chosen.
 */
#include "views/test_graph_view.h"

#include <QChart>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/app_services.h"
#include "foundation/dates.h"
#include "ui/lists/chart_description.h"
#include "views/data_view_windows.h"

// ---- TEST_GRAPH_DOC ----

bool TEST_GRAPH_DOC::OnOpenDocument(const DOCUMENT_KEY *) {
  HOURGLASS hourglass;
  const TEST_GRAPH_KEY *key = GetKeyValue<TEST_GRAPH_KEY>();
  // A positive TestId wins over the list of ids. An empty list is refused here because LoadTests
  // would otherwise build "in ()", which is not a usable condition.
  if (!key || (key->TestId <= 0 && key->TestIds.IsEmpty())) return false;
  // Starts from empty data, since LoadTests appends its points and sets StartTime only while it is
  // 0.
  Data = TEST_GRAPH_DATA();
  const bool loaded = key->TestId > 0 ? LoadGraphTest(key->TestId) : LoadTests(key->TestIds);
  if (!loaded) return false;
  Data.MakeTorquesPositiveIfAllNegative();
  SetTitle(Data.ToolSerialNumber + QStringLiteral(" - ") +
           CTimeToShortDateString(Data.StartTime, true, true));
  return true;
}

bool TEST_GRAPH_DOC::LoadGraphTest(int32_t testId) {
  POOLED_CONNECTION db;
  RECORDSET rs(*db, true);
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select Test_Time,Tool_Serial_Number,Test_Units,Number_Of_Graph_Points,Workpiece_Comment,"
       "length(Graph_Data),Graph_Data from tests where id="
    << testId;
  if (!rs.OpenForwardOnly(q, QStringLiteral("TESTS-21")) || rs.IsEOF()) return false;
  int32_t storedCount = 0, blobLength = 0;
  QByteArray blob;  // arrives whole, however long
  rs.ReadRow(0, &Data.StartTime, &Data.ToolSerialNumber, &Data.Units, &storedCount, &Data.WorkpieceComment,
             &blobLength, &blob);
  Data.IsGraphTest = true;
  bool mismatch = false;
  // A stored count that disagrees with the decoded data is only logged; the test still opens with
  // the points that could be decoded.
  Data.Points = DecodeGraphPoints(blob, storedCount, &mismatch);
  if (mismatch)
    DATA_VIEW_WINDOWS::Log(
        QStringLiteral("Graph test %1: %2 points stored, %3 bytes of point data; %4 points shown")
            .arg(testId)
            .arg(storedCount)
            .arg(blob.size())
            .arg(Data.Points.size()));
  return true;
}

bool TEST_GRAPH_DOC::LoadTests(const LONG_ARRAY &ids) {
  POOLED_CONNECTION db;
  RECORDSET rs(*db, true);
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select Test_Time,Tool_Serial_Number,Test_Units,Workpiece_Comment,Torque,Angle from tests where id in "
       "(";
  for (qsizetype i = 0; i < ids.GetSize(); ++i) {
    if (i > 0) q << ",";
    q << ids.GetAt(i);  // numbers, written as such
  }
  q << ") order by Test_Time";
  if (!rs.OpenForwardOnly(q, QStringLiteral("TESTS-22")) || rs.IsEOF()) return false;
  Data.IsGraphTest = false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TIME64 time{0};
    TEST_GRAPH_POINT point;
    // Serial number, units and comment go into the same fields for every row, while each row adds
    // a point of its own.
    rs.ReadRow(0, &time, &Data.ToolSerialNumber, &Data.Units, &Data.WorkpieceComment, &point.Torque,
               &point.Angle);
    point.T = time.Seconds;
    Data.Points.push_back(point);
    // Rows come in time order, so the earliest test with a time other than 0 gives the start time.
    if (Data.StartTime.Seconds == 0) Data.StartTime = time;
  }
  return true;
}

void TEST_GRAPH_DOC::Export(int kind, QWidget *parent) {
  const QString path = DATA_VIEW_WINDOWS::ChooseSaveFile(parent);
  if (path.isEmpty()) return;
  QByteArray lines;
  {
    // The wait cursor covers only the building of the lines and is gone before the file is
    // written.
    HOURGLASS hourglass;
    lines = Data.ExportLines(kind);
  }
  DATA_VIEW_WINDOWS::WriteExportFile(path, lines);
}

// ---- TEST_GRAPH_VIEW ----

TEST_GRAPH_DOC *TEST_GRAPH_VIEW::Doc() const { return qobject_cast<TEST_GRAPH_DOC *>(GetDocument()); }

void TEST_GRAPH_VIEW::OnInitialUpdate() {
  {
    HOURGLASS hourglass;
    // Both values are set before the base class runs, so a chart built during its update already
    // uses them.
    AngleVaries = Doc() && Doc()->GetData().AngleVaries();
    ChartKind = TORQUE_ANGLE_V_TIME;
  }
  GENERAL_GRAPH_VIEW2::OnInitialUpdate();
}

CHART_DESCRIPTION TEST_GRAPH_VIEW::Describe(const QSize &size) const {
  // Stands in when there is no document, so a chart without points can still be described. Being
  // static, it can be bound by reference without a copy.
  static const TEST_GRAPH_DATA none;
  return DescribeTestGraph(Doc() ? Doc()->GetData() : none, ChartKind, size, this);
}

QChart *TEST_GRAPH_VIEW::MakeChart(const QSize &size, CHART_TIPS *tips) {
  return BuildChart(Describe(size), tips);
}

void TEST_GRAPH_VIEW::SetKind(int kind) {
  if (kind == ChartKind) return;
  ChartKind = kind;
  RedrawChart();
}

bool TEST_GRAPH_VIEW::OnCommand(int id) {
  switch (id) {
    case ID_VIEW_TORQUE_ANGLE_V_TIME:
      SetKind(TORQUE_ANGLE_V_TIME);
      return true;
    case ID_VIEW_TORQUE_V_ANGLE:
      // With a constant angle the command is swallowed: it returns true, so the base class doesn't
      // get it, and the chart stays as it is.
      if (AngleVaries) SetKind(TORQUE_V_ANGLE);
      return true;
    case ID_VIEW_TORQUE_V_SPEED:
      if (AngleVaries) SetKind(TORQUE_V_SPEED);
      return true;
    case ID_EXPORT_DATA:
      if (Doc()) Doc()->Export(ChartKind, this);
      return true;
    default:
      return GENERAL_GRAPH_VIEW2::OnCommand(id);
  }
}

bool TEST_GRAPH_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  switch (ui.Id) {
    case ID_VIEW_TORQUE_ANGLE_V_TIME:
      ui.Enable(true);
      ui.SetCheck(ChartKind == TORQUE_ANGLE_V_TIME);
      return true;
    case ID_VIEW_TORQUE_V_ANGLE:
    case ID_VIEW_TORQUE_V_SPEED:
      ui.Enable(AngleVaries);
      ui.SetCheck(ChartKind == (ui.Id == ID_VIEW_TORQUE_V_ANGLE ? TORQUE_V_ANGLE : TORQUE_V_SPEED));
      return true;
    case ID_EXPORT_DATA:
      ui.Enable(true);
      return true;
    default:
      return GENERAL_GRAPH_VIEW2::OnUpdateCommand(ui);
  }
}
