/*
 * Loads one certificate row, reduces it to set points and draws or exports them. The document runs
 * the query once, when it opens, and keeps the result; the chart and the export both work from
 * that stored data. A view without such a document draws an empty data set and exports nothing.
 */
#include "views/setting_graph_view.h"

#include <QChart>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/app_services.h"
#include "foundation/dates.h"
#include "views/data_view_windows.h"
#include "views/test_graph_view.h"

namespace {

// Column positions in the certificate row query.
constexpr int COL_SETTINGS = 3;
// The ten settings fill positions 3 to 12 and Torque takes 13, so the percentages run from 14 to
// 23.
constexpr int COL_PERCENTAGES = 14;
constexpr int COL_TEST_UNITS = 24;
constexpr int COL_READINGS_PER_PC = 25;
// The fifty readings fill the rest of the row, positions 26 to 75.
constexpr int COL_READINGS = 26;

// The order of the columns here fixes the COL_ positions above; a column added or removed in the
// middle shifts every later one.
void WriteRowQuery(QUERY_OSTRSTREAM &q, int32_t number) {
  q << "select Test_Time,Tool_Serial_Number,Setting_Units2";
  for (int i = 1; i <= 10; ++i) q << ",Setting_Value_S" << i;
  // Not read below, but it holds position 13, which the later positions count on.
  q << ",Torque";
  for (int i = 1; i <= 10; ++i) q << ",Test_Percentage" << i << "F";
  q << ",Test_Units,Readings_Per_PC";
  for (int i = 1; i <= 50; ++i) q << ",Reading_" << i;
  q << " from Certificate_Tests2 where certificate_Number=" << number;
}

}  // namespace

bool SETTING_GRAPH_DOC::OnOpenDocument(const DOCUMENT_KEY *) {
  HOURGLASS hourglass;
  const int32_t *number = GetKeyValue<int32_t>();
  if (!number || *number < 1) return false;
  // Starts from empty data, so no value of an earlier load can remain.
  Data = SETTING_GRAPH_DATA();
  Data.CertificateNumber = *number;
  POOLED_CONNECTION db;
  RECORDSET rs(*db, true);
  QUERY_OSTRSTREAM q(db->Dialect());
  WriteRowQuery(q, *number);
  if (!rs.OpenForwardOnly(q, QStringLiteral("TESTS-23")) || rs.IsEOF()) return false;
  // Read column by column, in order (forward-only cursors fetch each column once).
  SETTING_GRAPH_ROW row;
  rs.GetFieldTime(0, Data.TestTime);
  rs.GetFieldText(1, Data.ToolSerialNumber);
  rs.GetFieldText(2, Data.SettingUnits);
  for (int i = 0; i < 10; ++i) rs.GetFieldText(COL_SETTINGS + i, row.SettingTexts[size_t(i)]);
  for (int i = 0; i < 10; ++i) rs.GetFieldDouble(COL_PERCENTAGES + i, row.Percentages[size_t(i)]);
  rs.GetFieldText(COL_TEST_UNITS, Data.TestUnits);
  rs.GetFieldShort(COL_READINGS_PER_PC, row.ReadingsPerPc);
  for (int i = 0; i < 50; ++i) rs.GetFieldDouble(COL_READINGS + i, row.Readings[size_t(i)]);
  // The row is complete only now; from here on the document needs just the set points taken from
  // it.
  Data.TakeSetPoints(row);
  SetTitle(Data.ToolSerialNumber + QStringLiteral(" - ") + CTimeToShortDateString(Data.TestTime, true, true));
  return true;
}

void SETTING_GRAPH_DOC::Export(QWidget *parent) {
  const QString path = DATA_VIEW_WINDOWS::ChooseSaveFile(parent);
  // An empty path means that no file was chosen, and nothing is written.
  if (!path.isEmpty()) DATA_VIEW_WINDOWS::WriteExportFile(path, Data.ExportLines());
}

SETTING_GRAPH_DOC *SETTING_GRAPH_VIEW::Doc() const {
  return qobject_cast<SETTING_GRAPH_DOC *>(GetDocument());
}

CHART_DESCRIPTION SETTING_GRAPH_VIEW::Describe(const QSize &size) const {
  static const SETTING_GRAPH_DATA none;
  return DescribeSettingGraph(Doc() ? Doc()->GetData() : none, size, this);
}

QChart *SETTING_GRAPH_VIEW::MakeChart(const QSize &size, CHART_TIPS *tips) {
  return BuildChart(Describe(size), tips);
}

bool SETTING_GRAPH_VIEW::OnCommand(int id) {
  if (id != ID_EXPORT_DATA) return GENERAL_GRAPH_VIEW2::OnCommand(id);
  if (Doc()) Doc()->Export(this);
  // Handled even without a document, so the base class does not get the export command.
  return true;
}

bool SETTING_GRAPH_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  if (ui.Id != ID_EXPORT_DATA) return GENERAL_GRAPH_VIEW2::OnUpdateCommand(ui);
  ui.Enable(true);
  return true;
}
