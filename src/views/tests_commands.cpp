// TESTS_VIEW's commands: statistics, histograms and curves of the selected tests, the calibration
// certificate of a calibration list, deleting, and cutting, copying and pasting tests.
#include "views/tests_commands.h"

#include <cmath>

#include "database/bulk_reads.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/app_services.h"
#include "foundation/edition.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "ui/controls/app_message_box.h"
#include "ui/lists/general_view_services.h"
#include "ui/lists/test_row_format.h"
#include "ui/lists/ui_command.h"
#include "views/data_view_windows.h"
#include "views/histogram_view.h"
#include "views/statistics_page.h"
#include "views/test_graph_view.h"
#include "views/tests_list.h"
#include "views/tests_view.h"

namespace {

constexpr int IDS_DELETE_TESTS = 278;
constexpr int IDS_PERCENTAGE_NOT_ON_TEMPLATE = 309;
constexpr int IDS_WRONG_NUMBER_OF_RESULTS = 310;
constexpr int IDS_MULTIPLE_CERT_TARGETS = 311;
constexpr int IDS_MULTIPLE_TARGETS = 336;
constexpr int IDS_MULTIPLE_TOLERANCES = 337;
constexpr int IDS_MULTIPLE_UNITS = 338;
constexpr int IDS_ALREADY_CERTIFIED = 339;
constexpr int IDS_NO_TEMPLATE = 357;
constexpr int IDS_GRAPH_UNITS = 409;
constexpr int IDS_MULTIPLE_ANGLE_TARGETS = 421;
// ReadTemplate names the ten percentages one by one in its ReadRow call, so changing this number
// alone is not enough.
constexpr int SET_POINTS = 10;

// The columns whose number differs in the Wev edition's list.
struct LIMIT_COLUMNS {
  int Upper, Lower, AngleUpper, AngleLower;
};
// Code that compares limits must take its column numbers from here. The TEST_COL_ limit constants
// used directly are right only for the other editions' list.
LIMIT_COLUMNS LimitColumns() {
  if (EDITION::IsWev())
    return {WEV_TEST_COL_UPPER_LIMIT, WEV_TEST_COL_LOWER_LIMIT, WEV_TEST_COL_ANGLE_UPPER_LIMIT,
            WEV_TEST_COL_ANGLE_LOWER_LIMIT};
  return {TEST_COL_UPPER_LIMIT, TEST_COL_LOWER_LIMIT, TEST_COL_ANGLE_UPPER_LIMIT, TEST_COL_ANGLE_LOWER_LIMIT};
}

// Titles are numbered independently of where the list shows them, so each read goes through
// GetListColumn first. Number does the same for numeric cells.
QString Text(const TESTS_LIST &list, int row, int title) {
  return list.GetItemText(row, list.GetListColumn(title));
}
double Number(const TESTS_LIST &list, int row, int title) {
  return list.GetCellDouble(row, list.GetListColumn(title));
}

// A data row has a time; the blank rows between runs have none.
bool IsDataRow(const TESTS_LIST &list, int row) { return !Text(list, row, TEST_COL_TIME).isEmpty(); }

// The selected data rows in row order.
std::vector<int> SelectedDataRows(const TESTS_LIST &list) {
  std::vector<int> rows;
  for (int row : list.GetSelectedRows())
    if (IsDataRow(list, row)) rows.push_back(row);
  return rows;
}

bool AnySelectedBlank(const TESTS_LIST &list) {
  for (int row : list.GetSelectedRows())
    if (!IsDataRow(list, row)) return true;
  return false;
}

bool InfoWindowOpen() { return GENERAL_VIEW_SERVICES::Get().IsInfoWindowOpen(); }

int Message(int id, uint32_t style) { return APP_MESSAGE_BOX::Show(LoadString(id), style); }

// Id 0 stands for no test and gives time 0 without a query.
TIME64 ReadTestTime(int32_t id, const QString &tag) {
  TIME64 time{0};
  if (id == 0) return time;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select test_time from tests where id=" << id;
  QueryRow(*db, q, tag, &time);
  return time;
}

// "%.2lf" as the C runtime writes it, whatever the locale.
QString TwoDecimals(double value) { return QString::number(value, 'f', 2); }

// The units of the rows: false (message 338, or 409 for the graph) when two differ; rows without
// units take no part.
bool SameUnits(const TESTS_LIST &list, const std::vector<int> &rows, QString &units, int message) {
  // The first unit found becomes the one the others must equal: "Nm", "", "Nm" passes with "Nm".
  // If no row has units, or there are no rows at all, the result is true and units stays empty.
  units.clear();
  for (int row : rows) {
    const QString u = Text(list, row, TEST_COL_UNITS);
    if (u.isEmpty()) continue;
    if (units.isEmpty()) {
      units = u;
    } else if (u != units) {
      Message(message, MB_OK);
      return false;
    }
  }
  return true;
}

// The work id a set's key carries: the list's, or for a calibration list without one the first
// work id among the rows.
QString KeyWorkId(const TESTS_KEY &key, const QString &fromRows) {
  // The condition groups as (calibration list and no work id) ? fromRows : key.WorkId, so an
  // ordinary list without a work id keeps it empty even if its rows have one.
  return key.CalibrationId > 0 && key.WorkId.isEmpty() ? fromRows : key.WorkId;
}

QString FirstWorkId(const TESTS_LIST &list, const std::vector<int> &rows) {
  for (int row : rows)
    if (const QString w = Text(list, row, TEST_COL_WORK_ID); !w.isEmpty()) return w;
  return QString();
}

// ---- the certificate ----

struct CAL_TEMPLATE {
  // RepeatCount is the number of readings wanted at each set point. A percentage of 0 marks an
  // unused set point, and a negative one is an absolute value rather than a percentage.
  int16_t RepeatCount = 0;
  std::array<double, SET_POINTS> Percentages{};
  QString AcrossRange;
  QString ModelNumber;
  double RatedTorque = 0;
};

// Builds the columns Target_Percentage1F to Target_Percentage10F in a loop and reads them into
// entries 0 to 9. Because of the inner join, a tool without a template gives no row and so false,
// just like an unknown serial number.
bool ReadTemplate(const QString &serial, CAL_TEMPLATE &t) {
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select tt.Repeat_Count";
  for (int j = 1; j <= SET_POINTS; ++j) q << ",tt.Target_Percentage" << j << "F";
  q << ",tt.Calibrate_Across_Range,tt.Model_Number,tt.Rated_Torque from tools t join tool_templates tt on "
       "t.Tool_Template_Id=tt.id where t.serial_number="
    << serial;
  RECORDSET rs(*db, false);
  if (!rs.OpenForwardOnly(q, QStringLiteral("TESTS-8")) || rs.IsEOF()) return false;
  auto &p = t.Percentages;
  rs.ReadRow(14, &t.RepeatCount, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], &p[8], &p[9],
             &t.AcrossRange, &t.ModelNumber, &t.RatedTorque);
  return true;
}

// The template set point a row's set point s matches (-1 for none). An absolute template set
// point compares, in a list of percentages, as its share of the rated torque; without a rated
// torque it matches nothing.
int MatchSetPoint(const CAL_TEMPLATE &t, double s, bool setPointsInPercent) {
  // Both sides are compared as text with two decimals, so 33.333 in the list meets 33.33 in the
  // template although the doubles differ.
  const QString text = TwoDecimals(s);
  for (int j = 0; j < SET_POINTS; ++j) {
    const double p = t.Percentages[size_t(j)];
    if (p == 0) continue;
    double compared = std::fabs(p);
    if (setPointsInPercent && p < 0) {
      if (!(t.RatedTorque > 0)) continue;
      // For example, an absolute set point of -50 with a rated torque of 200 gives -100 * -50 /
      // 200 = 25, and so matches a row at 25 percent. In a list of absolute set points the same
      // entry is compared as 50.
      compared = -100.0 * p / t.RatedTorque;
    }
    // The first match wins, so if two template entries come to the same text, the rows are counted
    // for the earlier one.
    if (TwoDecimals(compared) == text) return j;
  }
  return -1;
}

// The fixed false result lets a check show its message and leave in one return statement.
bool Refuse(const QString &text) {
  APP_MESSAGE_BOX::Show(text, MB_OK | MB_ICONERROR);
  return false;
}

bool WrongCount(const CAL_TEMPLATE &t, int j) {
  return Refuse(
      WFormat(LoadString(IDS_WRONG_NUMBER_OF_RESULTS), t.Percentages[size_t(j)], int(t.RepeatCount)));
}

// The first row's time, target and direction; false (message 311) when the calibration's tests
// have more than one target.
bool ReadFirstTest(int32_t id, int32_t calibrationId, TESTS_CERTIFICATE_SET &set) {
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select test_time,target,Is_Clockwise from tests where id=" << id;
  QString clockwise;
  QueryRow(*db, q, QStringLiteral("TESTS-9"), &set.TestTime, &set.Target, &clockwise);
  // Only an exact "Y" means clockwise; every other text, an empty one included, gives counter
  // clockwise.
  set.Direction = clockwise == QLatin1String("Y") ? TESTS_CERTIFICATE_SET::CLOCKWISE
                                                  : TESTS_CERTIFICATE_SET::COUNTER_CLOCKWISE;
  QUERY_OSTRSTREAM c(db->Dialect());
  // count(distinct) passes over NULL, so tests without a target don't count as a second target.
  c << "select count(distinct target) from tests where calibration_id=" << calibrationId;
  int32_t targets = 0;
  db->QueryLong(c, targets, QStringLiteral("TESTS-11"));
  if (targets > 1) return Refuse(LoadString(IDS_MULTIPLE_CERT_TARGETS));
  return true;
}

// Places every row of the list into the set (nothing reaches the dialog before all are placed);
// false after the message of the first check that fails.
bool GatherCertificateSet(const TESTS_VIEW &view, const CAL_TEMPLATE &t, TESTS_CERTIFICATE_SET &set) {
  // Walks the whole list, not the selection, and doesn't skip blank rows. It relies on
  // CanCreateCertificate having refused lists with blank rows, mixed units or set points that are
  // not above 0.
  const TESTS_LIST &list = *view.GetTestsList();
  // Each set point owns a block of consecutive slots. With a repeat count of 3 the block is 5, so
  // the readings of set point index 2 go to slots 10, 11 and 12. With more than 5 repeats the
  // block is 10, and only the indexes 0 to 4 fit into the 50 slots.
  const int block = t.RepeatCount <= 5 ? 5 : 10;
  std::array<int, SET_POINTS> counts{};
  bool first = true;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    const int32_t id = list.GetTestId(row);
    if (first && !ReadFirstTest(id, view.GetKey().CalibrationId, set)) return false;
    first = false;
    const double s = Number(list, row, TEST_COL_SET_POINT);
    const int j = MatchSetPoint(t, s, view.SetPointsInPercent);
    if (j < 0) return Refuse(WFormat(LoadString(IDS_PERCENTAGE_NOT_ON_TEMPLATE), s));
    const int count = ++counts[size_t(j)];
    const int slot = block * j + count - 1;
    // A reading with no place of its own (beyond its block or the dialog's 50) refuses the list.
    if (count > block || slot >= TESTS_CERTIFICATE_SET::SLOTS) return WrongCount(t, j);
    // Units, tester, transducer and the two limits are single values of the set, written again for
    // each row, so the last row's values remain.
    set.Units = Text(list, row, TEST_COL_UNITS);
    set.TesterSerial = Text(list, row, TEST_COL_ZRIG_SERIAL);
    set.TransducerSerial = Text(list, row, TEST_COL_TRANSDUCER);
    set.TransducerModel = Text(list, row, TEST_COL_TRANSDUCER_MODEL);
    // The reading is the stored torque, not the rounded cell.
    TEST_ROW_NUMBERS numbers;
    const double torque =
        list.GetRowNumbers(row, numbers) ? numbers.Torque : Number(list, row, TEST_COL_TORQUE);
    // The sign is dropped because the direction is held separately in the set.
    set.Readings[size_t(slot)] = std::fabs(torque);
    set.Settings[size_t(slot)] = view.GetSettingValue(id);
    set.LowerPercent = Number(list, row, TEST_COL_LOWER_LIMIT);
    set.UpperPercent = Number(list, row, TEST_COL_UPPER_LIMIT);
    set.TestIds << id;
  }
  // The loop above catches readings that don't fit; this one catches the rest. With a repeat count
  // of 3, a fourth reading still has a slot in its block of 5 but is refused here, as is a used
  // set point with two readings or none.
  for (int j = 0; j < SET_POINTS; ++j)
    if (t.Percentages[size_t(j)] != 0 && counts[size_t(j)] != t.RepeatCount) return WrongCount(t, j);
  return true;
}

bool CanCreateCertificate(const TESTS_LIST &list) {
  const int rows = list.GetItemCount();
  if (EDITION::IsWev() || InfoWindowOpen() || rows < 1 || rows > TESTS_CERTIFICATE_SET::SLOTS) return false;
  const QString units = Text(list, 0, TEST_COL_UNITS);
  for (int row = 0; row < rows; ++row) {
    // Written as !(x > 0) so that a value which is not a number is refused as well.
    if (!IsDataRow(list, row) || !(Number(list, row, TEST_COL_SET_POINT) > 0) ||
        Text(list, row, TEST_COL_UNITS) != units)
      return false;
  }
  return true;
}

// OnUpdateCommand also answers true for commands the base class knows, so OnCommand needs this
// list to tell its own apart. A new command must be added here and in both switches.
bool IsTestsCommand(int id) {
  switch (id) {
    case ID_TESTS_VIEW_STATISTICS:
    case ID_TESTS_CREATE_CERTIFICATE:
    case ID_TESTS_TORQUE_HISTOGRAM:
    case ID_TESTS_VIEW_GRAPH:
    case ID_TESTS_DELETE:
    case ID_TESTS_VIEW_CERTIFICATE:
    case ID_TESTS_ANGLE_HISTOGRAM:
    case ID_TESTS_CUT:
    case ID_TESTS_COPY:
    case ID_TESTS_PASTE:
      return true;
    default:
      return false;
  }
}

// Null when no clipboard service is installed, so every caller checks the result before using it.
TESTS_CLIPBOARD *Clipboard() {
  const auto &get = TESTS_COMMAND_SERVICES::Get().Clipboard;
  return get ? get() : nullptr;
}

}  // namespace

// ---- the services ----

TESTS_COMMAND_SERVICES &TESTS_COMMAND_SERVICES::Get() {
  static TESTS_COMMAND_SERVICES services;
  return services;
}

// Replaces all hooks at once; one left unset in the argument is unset afterwards, whatever was
// installed before.
void TESTS_COMMAND_SERVICES::Install(TESTS_COMMAND_SERVICES services) { Get() = std::move(services); }

// ---- statistics, histograms, curves ----

void TESTS_VIEW::OnViewStatistics() {
  // A differing target, unit or angle target ends the command. Differing limits only give a
  // message, and the window then opens without them. The key is filled during the same pass, which
  // does no harm because it is used only after the loop has finished.
  const TESTS_LIST &list = *m_List;
  const LIMIT_COLUMNS c = LimitColumns();
  const std::vector<int> rows = SelectedDataRows(list);
  if (rows.empty()) return;
  STATS_KEY key;
  // The first row gives the values every later row is compared with, in the order below.
  const int first = rows.front();
  const double target = Number(list, first, TEST_COL_TARGET);
  const double upper = Number(list, first, c.Upper), lower = Number(list, first, c.Lower);
  const double angleTarget = Number(list, first, TEST_COL_ANGLE_TARGET);
  const double angleUpper = Number(list, first, c.AngleUpper), angleLower = Number(list, first, c.AngleLower);
  bool limitsDiffer = false, angleLimitsDiffer = false;
  for (int row : rows) {
    if (Number(list, row, TEST_COL_TARGET) != target) {
      Message(IDS_MULTIPLE_TARGETS, MB_OK);
      return;
    }
    // Units are compared with the first ones found, not with the first row's, so a first row
    // without units doesn't cause a message.
    if (const QString units = Text(list, row, TEST_COL_UNITS); !units.isEmpty()) {
      if (key.Units.isEmpty()) {
        key.Units = units;
      } else if (units != key.Units) {
        Message(IDS_MULTIPLE_UNITS, MB_OK);
        return;
      }
    }
    // The flag keeps the message to one: with upper limits 10, 10, 12, 14 it appears at the third
    // row and not again at the fourth.
    if (!limitsDiffer && (Number(list, row, c.Upper) != upper || Number(list, row, c.Lower) != lower)) {
      Message(IDS_MULTIPLE_TOLERANCES, MB_OK);
      limitsDiffer = true;
    }
    if (Number(list, row, TEST_COL_ANGLE_TARGET) != angleTarget) {
      Message(IDS_MULTIPLE_ANGLE_TARGETS, MB_OK);
      return;
    }
    if (!angleLimitsDiffer &&
        (Number(list, row, c.AngleUpper) != angleUpper || Number(list, row, c.AngleLower) != angleLower)) {
      Message(IDS_MULTIPLE_TOLERANCES, MB_OK);
      angleLimitsDiffer = true;
    }
    key.Torques.Add(Number(list, row, TEST_COL_TORQUE));
    key.Angles.Add(Number(list, row, TEST_COL_ANGLE));
  }
  const TESTS_DOC *doc = GetTestsDocument();
  key.ToolSerial = doc ? doc->SerialNumber : QString();
  key.WorkId = KeyWorkId(GetKey(), FirstWorkId(list, rows));
  key.Date = ReadTestTime(list.GetTestId(first), QStringLiteral("TESTS-5"));
  // When the limits differ, the target is left out too, although it is the same in all rows; the
  // key then keeps its initial values. The angle values below follow the same rule.
  if (!limitsDiffer) {
    key.Target = target;
    key.UpperLimit = upper;
    key.LowerLimit = lower;
  }
  if (!angleLimitsDiffer) {
    key.AngleTarget = angleTarget;
    key.AngleUpperLimit = angleUpper;
    key.AngleLowerLimit = angleLower;
  }
  DATA_VIEW_WINDOWS::Open(DATA_VIEW_WINDOW::STATISTICS, STATS_DOC::KEY(key), false);
}

void TESTS_VIEW::OnViewTorqueHistogram() {
  const TESTS_LIST &list = *m_List;
  const std::vector<int> rows = SelectedDataRows(list);
  if (rows.empty()) return;
  STATS_KEY key;
  if (!SameUnits(list, rows, key.Units, IDS_MULTIPLE_UNITS)) return;
  for (int row : rows) key.Torques.Add(Number(list, row, TEST_COL_TORQUE));
  const TESTS_DOC *doc = GetTestsDocument();
  key.ToolSerial = doc ? doc->SerialNumber : QString();
  key.WorkId = KeyWorkId(GetKey(), FirstWorkId(list, rows));
  key.Date = ReadTestTime(list.GetTestId(rows.front()), QStringLiteral("TESTS-7"));
  DATA_VIEW_WINDOWS::Open(DATA_VIEW_WINDOW::TORQUE_HISTOGRAM, HISTOGRAM_DOC::KEY(key), false);
}

void TESTS_VIEW::OnViewAngleHistogram() {
  const TESTS_LIST &list = *m_List;
  const std::vector<int> rows = SelectedDataRows(list);
  if (rows.empty()) return;
  STATS_KEY key;
  // Torque units play no part in angles, so rows with different units are accepted here.
  for (int row : rows) key.Angles.Add(Number(list, row, TEST_COL_ANGLE));
  const TESTS_DOC *doc = GetTestsDocument();
  key.ToolSerial = doc ? doc->SerialNumber : QString();
  key.WorkId = KeyWorkId(GetKey(), Text(list, rows.front(), TEST_COL_WORK_ID));
  key.Date = ReadTestTime(list.GetTestId(rows.front()), QStringLiteral("TESTS-7A"));
  DATA_VIEW_WINDOWS::Open(DATA_VIEW_WINDOW::ANGLE_HISTOGRAM, HISTOGRAM_DOC::KEY(key), false);
}

void TESTS_VIEW::OnViewGraph() {
  const TESTS_LIST &list = *m_List;
  const std::vector<int> rows = SelectedDataRows(list);
  QString units;
  // SameUnits accepts an empty selection, so the check for no ids further down is what stops the
  // command then.
  if (!SameUnits(list, rows, units, IDS_GRAPH_UNITS)) return;
  TEST_GRAPH_KEY key;
  // TestId keeps its default 0, which makes the curve document load one point per listed test
  // instead of a stored curve.
  for (int row : rows) key.TestIds.Add(list.GetTestId(row));
  if (key.TestIds.IsEmpty()) return;
  DATA_VIEW_WINDOWS::Open(DATA_VIEW_WINDOW::TEST_GRAPH, TEST_GRAPH_DOC::KEY(key), false);
}

// ---- certificates ----

QString TESTS_VIEW::GetSettingValue(int32_t testId) const {
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select Setting_Value from tests where Id=" << testId;
  QString value;
  // A failed read gives an empty setting and doesn't stop the certificate.
  if (!db->QueryText(q, value, QStringLiteral("TESTS-34"))) value.clear();
  return value;
}

void TESTS_VIEW::OnCreateCalibrationCertificate() {
  const TESTS_LIST &list = *m_List;
  // One certified row is enough to refuse the whole list, because a certificate covers all of its
  // rows.
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (!Text(list, row, TEST_COL_CERTIFICATE).isEmpty()) {
      Message(IDS_ALREADY_CERTIFIED, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  const TESTS_DOC *doc = GetTestsDocument();
  const QString serial = doc ? doc->SerialNumber : QString();
  CAL_TEMPLATE t;
  // A template without a model number is treated like a missing one.
  if (!ReadTemplate(serial, t) || t.ModelNumber.isEmpty()) {
    Message(IDS_NO_TEMPLATE, MB_OK | MB_ICONERROR);
    return;
  }
  TESTS_CERTIFICATE_SET set;
  set.ToolSerial = serial;
  set.RatedTorque = t.RatedTorque;
  set.TesterModel = QStringLiteral("Z-Rig");
  set.CalibrationId = GetKey().CalibrationId;
  // GatherCertificateSet has already shown the reason when it returns false, so nothing more is
  // reported here.
  if (!GatherCertificateSet(*this, t, set)) return;
  const auto &run = TESTS_COMMAND_SERVICES::Get().RunCalibration;
  int32_t number = 0;
  // The dialog's save marks the tests together with the certificate rows; nothing is written
  // here.
  if (run && run(this, set, number)) Refresh();
}

void TESTS_VIEW::OnViewCalibrationCertificate() {
  if (m_List->GetItemCount() < 1) return;
  // The first row speaks for the whole list, as it does in OnUpdateCommand. A number of 0 opens
  // nothing.
  const int32_t number = m_List->GetCellInt(0, m_List->GetListColumn(TEST_COL_CERTIFICATE));
  const auto &open = TESTS_COMMAND_SERVICES::Get().OpenCertificate;
  if (number != 0 && open) open(number);
}

// ---- delete, cut, copy, paste ----

void TESTS_VIEW::DeleteSelected() {
  const std::vector<int> rows = m_List->GetSelectedRows();
  if (rows.empty()) return;
  // The second button, No, is the default, so pressing Enter without reading deletes nothing.
  if (Message(IDS_DELETE_TESTS, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  {
    HOURGLASS wait;
    const bool wev = EDITION::IsWev();
    for (int row : rows) {
      POOLED_CONNECTION db;
      QUERY_OSTRSTREAM q(db->Dialect());
      // The Wev edition only marks the tests as deleted and keeps the records; the other editions
      // remove them from the table.
      if (wev)
        q << "update tests set is_deleted='Y' where id=" << m_List->GetTestId(row);
      else
        q << "delete from tests where id=" << m_List->GetTestId(row);
      db->Execute(q, QStringLiteral("TESTS-6"));  // a failure is reported there; the others go on
    }
  }
  Refresh();
}

void TESTS_VIEW::OnCopyTests() {
  TESTS_CLIPBOARD *clipboard = Clipboard();
  if (!clipboard) return;
  const TESTS_DOC *doc = GetTestsDocument();
  clipboard->TestIds.clear();
  // Replaces whatever was kept before, including a cut not yet pasted; as the cut left the
  // database unchanged, those tests are still with their old tool.
  clipboard->Mode = 2;
  clipboard->SourceToolSerial = doc ? doc->SerialNumber : QString();
  for (int row : m_List->GetSelectedRows()) clipboard->TestIds << m_List->GetTestId(row);
}

void TESTS_VIEW::OnCutTests() {
  TESTS_CLIPBOARD *clipboard = Clipboard();
  if (!clipboard) return;
  // The ids must be collected while the rows are still in the list, and Mode is set afterwards
  // because OnCopyTests sets it to 2.
  OnCopyTests();
  clipboard->Mode = 1;
  const std::vector<int> rows = m_List->GetSelectedRows();
  // Deletes from the bottom up so that the remaining row numbers stay right: removing row 2 first
  // would turn row 5 into row 4. Only the list changes here; the tests move in the database when
  // they are pasted.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_List->DeleteItem(*it);
}

void TESTS_VIEW::OnPasteTests() {
  TESTS_CLIPBOARD *clipboard = Clipboard();
  if (!clipboard || clipboard->TestIds.isEmpty()) return;
  {
    HOURGLASS wait;
    const TESTS_DOC *doc = GetTestsDocument();
    const QString serial = doc ? doc->SerialNumber : QString();
    const QString workId = GetKey().WorkId;  // empty: NULL
    LONG_ARRAY ids;
    for (int32_t id : clipboard->TestIds) ids.Add(id);
    const SQL_TEXT idList(ids.Join(QLatin1Char(','), true));
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    // A cut moves the existing records to this list's tool and work id, keeping their ids. If the
    // update fails, the clipboard keeps its ids and the paste can be tried again. A copy adds new
    // records and leaves the clipboard filled, so it can be pasted several times.
    if (clipboard->Mode == 1) {
      q << "update tests set tool_serial_number=" << serial << ",Workpiece_Comment=" << workId
        << " where Id in (" << idList << ")";
      // A cut is pasted once.
      if (db->Execute(q, QStringLiteral("TESTS-14"))) clipboard->TestIds.clear();
    } else {
      // A copy joins no calibration run and claims no certificate.
      QUERY_OSTRSTREAM select(db->Dialect());
      // The id is left out so that a new record doesn't repeat its source's. Tool serial number
      // and work id are left out because the statement adds them itself, with this list's values.
      const QStringList leaveOut = {QStringLiteral("Id"),
                                    QStringLiteral("tool_serial_number"),
                                    QStringLiteral("Workpiece_Comment"),
                                    QStringLiteral("Calibration_Id"),
                                    QStringLiteral("Certificate_Number"),
                                    QStringLiteral("ExtraResultNo")};
      if (BuildCopyRowQuery(*db, q, select, QStringLiteral("tests"), leaveOut)) {
        // The column list in q is still open at this point and is closed after the two added
        // columns. The two values appended to the select must keep the same order, serial number
        // first.
        q << ",tool_serial_number,Workpiece_Comment) " << select << "," << serial << "," << workId
          << " from tests where Id in (" << idList << ")";
        db->Execute(q, QStringLiteral("TESTS-15"));
      }
    }
  }
  // Both the tool that lost tests and the one that got them may be on show, so the tree and all
  // tests views are refreshed through the hooks; without the views hook, at least this view is.
  const TESTS_COMMAND_SERVICES &services = TESTS_COMMAND_SERVICES::Get();
  if (services.RefreshTree) services.RefreshTree();
  if (services.RefreshTestsViews)
    services.RefreshTestsViews();
  else
    Refresh();
}

// ---- routing ----

bool TESTS_VIEW::OnCommand(int id) {
  COMMAND_UI ui(id);
  // OnUpdateCommand runs first because it also fills in ui.Enabled, which the next line tests. Its
  // result holds for the present selection and clipboard, not for the moment the menu was drawn.
  if (!OnUpdateCommand(ui) || !IsTestsCommand(id)) return GENERAL_VIEW::OnCommand(id);
  if (!ui.Enabled) return true;  // a stale button or key: the rule is checked again here
  switch (id) {
    case ID_TESTS_VIEW_STATISTICS:
      OnViewStatistics();
      break;
    case ID_TESTS_TORQUE_HISTOGRAM:
      OnViewTorqueHistogram();
      break;
    case ID_TESTS_ANGLE_HISTOGRAM:
      OnViewAngleHistogram();
      break;
    case ID_TESTS_VIEW_GRAPH:
      OnViewGraph();
      break;
    case ID_TESTS_CREATE_CERTIFICATE:
      OnCreateCalibrationCertificate();
      break;
    case ID_TESTS_VIEW_CERTIFICATE:
      OnViewCalibrationCertificate();
      break;
    case ID_TESTS_DELETE:
      DeleteSelected();
      break;
    case ID_TESTS_COPY:
      OnCopyTests();
      break;
    case ID_TESTS_CUT:
      OnCutTests();
      break;
    case ID_TESTS_PASTE:
      OnPasteTests();
      break;
    default:
      return GENERAL_VIEW::OnCommand(id);
  }
  return true;
}

bool TESTS_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  const TESTS_LIST &list = *m_List;
  switch (ui.Id) {
    case ID_TESTS_VIEW_STATISTICS:
    case ID_TESTS_TORQUE_HISTOGRAM:
    case ID_TESTS_ANGLE_HISTOGRAM:
    case ID_TESTS_VIEW_GRAPH:
      // At least two data rows are needed; blank rows in the selection don't count. The handlers
      // themselves only refuse an empty set, so this is the one place that asks for two.
      ui.Enable(SelectedDataRows(list).size() >= 2);
      return true;
    case ID_TESTS_CREATE_CERTIFICATE:
      ui.Enable(CanCreateCertificate(list));
      return true;
    case ID_TESTS_VIEW_CERTIFICATE:
      ui.Enable(!InfoWindowOpen() && list.GetItemCount() > 0 &&
                !Text(list, 0, TEST_COL_CERTIFICATE).isEmpty());
      return true;
    case ID_TESTS_DELETE:
      // Tests of a calibration list can't be deleted from here, and a selected blank row disables
      // the command because it stands for no test.
      ui.Enable(list.GetSelectedCount() > 0 && GetKey().CalibrationId == 0 && !InfoWindowOpen() &&
                !AnySelectedBlank(list));
      return true;
    case ID_TESTS_COPY:
    case ID_TESTS_CUT:
      ui.Enable(!InfoWindowOpen() && list.GetSelectedCount() > 0);
      return true;
    case ID_TESTS_PASTE: {
      const TESTS_CLIPBOARD *clipboard = Clipboard();
      // An open info window doesn't block pasting, and the list may be empty; only kept ids are
      // needed.
      ui.Enable(clipboard && !clipboard->TestIds.isEmpty());
      return true;
    }
    default:
      return GENERAL_VIEW::OnUpdateCommand(ui);
  }
}
