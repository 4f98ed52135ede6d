// The tool template dialog's data: the field table, loading the row, the checks on OK and the
// insert or update.
#include <QCheckBox>
#include <QLineEdit>
#include <cmath>
#include <vector>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/app_services.h"
#include "foundation/torque_units.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/msgbox_styles.h"
#include "views/register_view_services.h"
#include "views/tool_template_dialog.h"
#include "views/tool_types.h"

namespace {

// String 246 is the window title of a loaded template; the others are the refusals of Validate and
// Store, shown through Refuse.
enum : int {
  IDS_SELECT_TOOL_TYPE = 211,
  IDS_MODIFY_TOOL_TEMPLATE = 246,
  IDS_LEVELS_BELOW_ZERO = 249,
  IDS_TEMPLATE_EXISTS = 254,
  IDS_READINGS_1_5_OR_10 = 308,
  IDS_SET_POINTS_INCREASING = 325,
  IDS_SET_POINTS_LIMITED = 369,
  IDS_SET_POINT_OVER_120 = 384,
};

constexpr uint16_t kText = DLGFIELD_TEXT;
// Shared by all ten set points; BuildTable adds DLGFIELD_BLANK_OK for each but the first, which
// must be entered.
constexpr uint16_t kSetPoint =
    DLGFIELD_TEXT | DLGFIELD_DECIMALS_3 | DLGFIELD_TRIM | DLGFIELD_ZERO_EMPTY | DLGFIELD_ABOVE_ZERO;

// The stored columns of a template in the insert's order; Update_Date and Target_Percentage1
// follow the mode flags in the insert only.
const char *const kColumns[] = {"Model_Number",
                                "Description",
                                "Tool_Type",
                                "Rated_Torque",
                                "Rated_Torque_Units",
                                "Calibrate_Across_Range",
                                "Repeat_Count",
                                "Upper_Percentage",
                                "Lower_Percentage",
                                "Allow_Dial_Measurement_Mode",
                                "Allow_Clutch_Measurement_Mode",
                                "Allow_Screwdriver_Measurement_Mode",
                                "Allow_Click_Measurement_Mode",
                                "Allow_Stall_Measurement_Mode",
                                "Allow_Pulse_Measurement_Mode",
                                "Allow_Graph_Measurement_Mode",
                                "Target_Percentage1F",
                                "Target_Percentage2F",
                                "Target_Percentage3F",
                                "Target_Percentage4F",
                                "Target_Percentage5F",
                                "Target_Percentage6F",
                                "Target_Percentage7F",
                                "Target_Percentage8F",
                                "Target_Percentage9F",
                                "Target_Percentage10F",
                                "Add_Setting_During_Calibrate",
                                "Default_Setting_Value1",
                                "Default_Setting_Value2",
                                "Default_Setting_Value3",
                                "Default_Setting_Value4",
                                "Default_Setting_Value5",
                                "Default_Setting_Value6",
                                "Default_Setting_Value7",
                                "Default_Setting_Value8",
                                "Default_Setting_Value9",
                                "Default_Setting_Value10",
                                "Setting_Units"};
// WriteValues builds its list in the same order and indexes it up to this count: 9 leading values,
// 7 modes, 10 set points, the add-setting flag, 10 settings and the setting units make 38. A
// column added here needs its value at the same place there.
constexpr int kColumnCount = int(std::size(kColumns));
// 9 leading columns plus 7 mode flags come before the first set point; it must move when a column
// is inserted ahead of it.
constexpr int kFirstSetPointColumn = 16;  // Update_Date and Target_Percentage1 go before it

// Uses the query stream for the formatting, so numbers collected in a string list read the same as
// those streamed straight into a statement. The int32_t reading count passes through double
// without loss.
QString Number(double value) {
  QUERY_OSTRSTREAM q;
  q << value;
  return q.str();
}

QString Flag(bool on) { return SqlLiteral(on ? u"Y" : u"N"); }

// The focus moves after the message has been shown, so the user ends up in the field to correct. A
// null field leaves the focus alone.
void Refuse(int stringId, QWidget *field) {
  APP_MESSAGE_BOX::Show(RegisterDeptString(stringId), MB_OK | MB_ICONEXCLAMATION);
  if (field) field->setFocus(Qt::OtherFocusReason);
}

}  // namespace

// Ties control ids to members by address; the values are exchanged later by Fields. The tool type
// has no row, as ShowMembers and Validate handle its list themselves. The rows come to 37 plus the
// terminator, which fits the 40 of Table; additions must keep within that.
void TOOL_TEMPLATE_DIALOG::BuildTable() {
  int n = 0;
  // Takes index 0, which puts the rated capacity at index 3, where ShowMembers looks for it. A row
  // inserted before the capacity would break that.
  Table[n++] = {0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP};
  Table[n++] = MakeDlgFieldRow(IDC_MODEL, 30, kText | DLGFIELD_TRIM, DLGFIELD_STRING, &ModelNumber);
  Table[n++] = MakeDlgFieldRow(IDC_DESCRIPTION, 60, kText | DLGFIELD_TRIM | DLGFIELD_BLANK_OK,
                               DLGFIELD_STRING, &Description);
  Table[n++] =
      MakeDlgFieldRow(IDC_RATED, 0, kText | DLGFIELD_TRIM | DLGFIELD_ZERO_EMPTY | DLGFIELD_ABOVE_ZERO,
                      DLGFIELD_DOUBLE, &RatedTorque);
  Table[n++] = MakeDlgFieldRow(IDC_UNITS, 10, kText | DLGFIELD_TRIM, DLGFIELD_STRING, &Units);
  for (int i = 0; i < SET_POINTS; ++i)
    Table[n++] =
        MakeDlgFieldRow(SetPointId(i), 0, i == 0 ? kSetPoint : uint16_t(kSetPoint | DLGFIELD_BLANK_OK),
                        DLGFIELD_DOUBLE, &SetPointValues[i]);
  Table[n++] = MakeDlgFieldRow(IDC_TESTS, 2, kText | DLGFIELD_ZERO_EMPTY | DLGFIELD_ABOVE_ZERO, DLGFIELD_LONG,
                               &RepeatCount);
  Table[n++] = MakeDlgFieldRow(IDC_UPPER, 0, kText | DLGFIELD_DECIMALS_3 | DLGFIELD_TRIM | DLGFIELD_BLANK_OK,
                               DLGFIELD_DOUBLE, &UpperPercentage);
  Table[n++] = MakeDlgFieldRow(IDC_LOWER, 0, kText | DLGFIELD_DECIMALS_3 | DLGFIELD_TRIM | DLGFIELD_BLANK_OK,
                               DLGFIELD_DOUBLE, &LowerPercentage);
  for (int i = 0; i < MODES; ++i)
    Table[n++] = MakeDlgFieldRow(IDC_MODE_FIRST + i, 0, DLGFIELD_CHECK, DLGFIELD_NONE, &ModeFlags[i]);
  Table[n++] = MakeDlgFieldRow(IDC_ADD_SETTING, 0, DLGFIELD_CHECK, DLGFIELD_NONE, &AddSetting);
  Table[n++] = MakeDlgFieldRow(IDC_SETTING_UNITS, 20, kText | DLGFIELD_TRIM | DLGFIELD_BLANK_OK,
                               DLGFIELD_STRING, &SettingUnits);
  for (int i = 0; i < SETTINGS; ++i)
    Table[n++] = MakeDlgFieldRow(IDC_SETTING_FIRST + i, 20, kText | DLGFIELD_TRIM | DLGFIELD_BLANK_OK,
                                 DLGFIELD_STRING, &SettingValues[i]);
  // An empty row ends the table, so it must stay last.
  Table[n] = DLGFIELD_ROW{};
}

// On loading, Loaded goes false first to mute the change signals, and ShowMembers sets it again.
// On saving, each step runs only if the one before succeeded: the fields are read into the
// members, checked, written to the database, and only then does the base class finish. A false
// result leaves the dialog open.
bool TOOL_TEMPLATE_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    Loaded = false;
    Load();
    ShowMembers();
    return DIALOG_WITH_CLEAR::DoDataExchange(false);
  }
  if (!Fields.ReadFields(true, true, true, false)) return false;
  return Validate() && Store() && DIALOG_WITH_CLEAR::DoDataExchange(true);
}

// A new template (Id of 0 or below) keeps the members' initial values: all modes ticked and a
// first set point of 100. The column numbers below follow this select, not kColumns:
// Calibrate_Across_Range isn't read, so Repeat_Count is 5 here and 6 there.
bool TOOL_TEMPLATE_DIALOG::Load() {
  if (Id <= 0) return true;
  const HOURGLASS wait;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select Model_Number,Description,Tool_Type,Rated_Torque,Rated_Torque_Units,Repeat_Count,"
       "Upper_Percentage,Lower_Percentage,Allow_Dial_Measurement_Mode,Allow_Clutch_Measurement_Mode,"
       "Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,Allow_Stall_Measurement_Mode,"
       "Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode,Target_Percentage1F,Target_Percentage2F,"
       "Target_Percentage3F,Target_Percentage4F,Target_Percentage5F,Target_Percentage6F,Target_Percentage7F,"
       "Target_Percentage8F,Target_Percentage9F,Target_Percentage10F,Add_Setting_During_Calibrate,"
       "Default_Setting_Value1,Default_Setting_Value2,Default_Setting_Value3,Default_Setting_Value4,"
       "Default_Setting_Value5,Default_Setting_Value6,Default_Setting_Value7,Default_Setting_Value8,"
       "Default_Setting_Value9,Default_Setting_Value10,Setting_Units from tool_templates where Id="
    << Id;
  RECORDSET rs(*db, false);
  if (!rs.OpenForwardOnly(q, QStringLiteral("TOOLTEMPLATES-7")) || rs.IsEOF()) return false;
  // Spaces and case don't matter, and everything but Y counts as unticked.
  const auto flag = [&rs](int column) {
    QString text;
    rs.GetFieldText(column, text);
    return int16_t(text.trimmed().toUpper() == u"Y" ? 1 : 0);
  };
  rs.GetFieldText(0, ModelNumber, true);
  rs.GetFieldText(1, Description, true);
  rs.GetFieldText(2, ToolType, true);
  rs.GetFieldDouble(3, RatedTorque);
  rs.GetFieldText(4, Units, true);
  rs.GetFieldLong(5, RepeatCount);
  rs.GetFieldDouble(6, UpperPercentage);
  rs.GetFieldDouble(7, LowerPercentage);
  for (int i = 0; i < MODES; ++i) ModeFlags[i] = flag(8 + i);
  for (int i = 0; i < SET_POINTS; ++i) rs.GetFieldDouble(15 + i, SetPointValues[i]);
  AddSetting = flag(25);
  for (int i = 0; i < SETTINGS; ++i) rs.GetFieldText(26 + i, SettingValues[i], true);
  rs.GetFieldText(36, SettingUnits, true);
  // Kept apart from ModelNumber, which the field exchange overwrites on OK, so the caller can tell
  // a renamed template.
  LoadedModelNumber = ModelNumber;
  // A template without a first set point gets the same 100 as a new one.
  if (SetPointValues[0] == 0) SetPointValues[0] = 100;
  AbsoluteMode = false;
  // The row has no column for the mode: torques are stored as negative numbers. One negative value
  // switches the whole dialog to absolute mode, and the members then hold plain magnitudes, so
  // -12.5 is shown as 12.5. WriteValues puts the sign back.
  for (double &value : SetPointValues) {
    if (value < 0) AbsoluteMode = true;
    value = std::fabs(value);
  }
  setWindowTitle(RegisterDeptString(IDS_MODIFY_TOOL_TEMPLATE));
  return true;
}

void TOOL_TEMPLATE_DIALOG::ShowMembers() {
  TypeList->clear();
  for (int i = 0; i < TOOL_TYPE_COUNT; ++i) TypeList->addItem(ToolTypeDisplayName(i));
  const int type = FindToolType(ToolType);
  // A stored type that isn't found selects entry 0 but leaves LastAppliedType negative, so
  // ApplyToolType treats that entry as newly picked and, if it is an ISO type, fills in its
  // default set points.
  TypeList->setCurrentIndex(type >= 0 ? type : 0);
  LastAppliedType = type;
  if (Units.isEmpty()) Units = GetTorqueUnitName(0);
  UnitList->clear();
  for (int i = 0; i < TORQUE_UNIT_COUNT; ++i) UnitList->addItem(GetTorqueUnitName(i));
  TypeList->AutoSizeDropWidth();
  UnitList->AutoSizeDropWidth();
  // Has to come before the fields are written, as it settles how many decimals the capacity is
  // shown with.
  SetFieldDecimals(Table[3]);  // the rated capacity as precise as its loaded value
  Fields.WriteFieldsTo(this, Table, false);
  Fields.SubclassEdits();
  Model->setEnabled(ModelEditable);
  Loaded = true;
  // Called last because it reads the capacity and unit from the controls, which hold the loaded
  // values only after WriteFieldsTo.
  ApplyToolType();
  // ApplyToolType refreshes the label only in absolute mode; this call covers percentages too.
  UpdateSetPointLabel();
}

// Works on the members that ReadFields has just filled and also prepares them for Store: it sets
// ToolType, closes gaps between the set points and clears unused settings. Store relies on this,
// so the two must run in this order.
bool TOOL_TEMPLATE_DIALOG::Validate() {
  const int type = TypeList->currentIndex();
  if (type < 0) {
    Refuse(IDS_SELECT_TOOL_TYPE, TypeList);
    return false;
  }
  if (UpperPercentage < 0 || LowerPercentage < 0) {
    Refuse(IDS_LEVELS_BELOW_ZERO, UpperPercentage < 0 ? Upper : Lower);
    return false;
  }
  ToolType = ToolTypeStoredText(type);
  // The set points above 0 in their order, each within the limit and above the one before.
  const double limit = AbsoluteMode ? 1.2 * RatedTorque : 120;
  std::vector<double> taken;
  // Empty set points are passed over, so 20, blank, 60 is accepted, while 20, 20 and 60, 20 are
  // refused because each must exceed the one before.
  for (double value : SetPointValues) {
    if (!(value > 0)) continue;
    // The limit is 120 % or, for a capacity of 50, a torque of 60. The tiny allowance keeps
    // rounding in 1.2 * RatedTorque from refusing a set point of exactly 120 %.
    if (value > limit * (1 + 1e-12)) {
      Refuse(IDS_SET_POINT_OVER_120, SetPoints[0]);
      return false;
    }
    if (!taken.empty() && !(value > taken.back())) {
      Refuse(IDS_SET_POINTS_INCREASING, SetPoints[0]);
      return false;
    }
    taken.push_back(value);
  }
  // Moves the set points to the front and zeroes the rest: 20, 0, 60 becomes 20, 60, 0. After this
  // a second value above 0 means at least two set points, which WriteValues uses for
  // Calibrate_Across_Range.
  for (int i = 0; i < SET_POINTS; ++i) SetPointValues[i] = i < int(taken.size()) ? taken[size_t(i)] : 0;
  // Checked for this type only. Readings of 6 to 9 or above 10 are refused, and 10 readings go
  // with at most five set points.
  if (type == TOOL_TYPE_OTHER) {
    if (RepeatCount > 5 && RepeatCount != 10) {
      Refuse(IDS_READINGS_1_5_OR_10, Tests);
      return false;
    }
    if (taken.size() > 5 && RepeatCount == 10) {
      Refuse(IDS_SET_POINTS_LIMITED, Tests);
      return false;
    }
  }
  // Without the tick the settings are stored empty, even if text is still in their fields.
  if (!(AddSetting & 1)) {
    for (QString &value : SettingValues) value.clear();
    SettingUnits.clear();
  }
  return true;
}

// Builds one value list for both statements, parallel to kColumns. As assignments it writes the
// pairs without a leading or trailing comma, so Store can append Update_Date; otherwise it writes
// a complete insert.
void TOOL_TEMPLATE_DIALOG::WriteValues(QUERY_OSTRSTREAM &q, bool asAssignments) const {
  QStringList values;
  values << SqlLiteral(ModelNumber) << SqlLiteral(Description) << SqlLiteral(ToolType) << Number(RatedTorque)
         << SqlLiteral(Units) << Flag(SetPointValues[1] > 0) << Number(RepeatCount) << Number(UpperPercentage)
         << Number(LowerPercentage);
  for (int16_t mode : ModeFlags) values << Flag(mode & 1);
  // The counterpart of the sign test in Load: a torque of 12.5 is stored as -12.5, a percentage of
  // 12.5 as it is.
  for (double value : SetPointValues) values << Number(AbsoluteMode ? -value : value);
  values << Flag(AddSetting & 1);
  for (const QString &value : SettingValues) values << SqlLiteral(value);
  values << SqlLiteral(SettingUnits);
  if (asAssignments) {
    // The three arguments are substituted in one pass, so a % sign followed by a digit in a model
    // number or description is not taken for a placeholder.
    for (int i = 0; i < kColumnCount; ++i)
      q << SqlText(QStringLiteral("%1%2=%3").arg(i ? u"," : u"", QLatin1String(kColumns[i]), values[i]));
    return;
  }
  QStringList columns, texts;
  for (int i = 0; i < kColumnCount; ++i) {
    // These two columns have no entry in kColumns, so an update leaves Target_Percentage1
    // untouched and sets Update_Date in Store.
    if (i == kFirstSetPointColumn) {
      columns << QStringLiteral("Update_Date") << QStringLiteral("Target_Percentage1");
      texts << DIALECT::CurrentTime(q.Dialect()) << QStringLiteral("0");
    }
    columns << QLatin1String(kColumns[i]);
    texts << values[i];
  }
  q << "Insert into Tool_Templates (" << SqlText(columns.join(u',')) << ") values("
    << SqlText(texts.join(u',')) << ")";
}

// Id chooses the statement: 0 or below inserts, anything above updates that row. The test for an
// existing model number belongs to the insert alone.
bool TOOL_TEMPLATE_DIALOG::Store() {
  const HOURGLASS wait;
  POOLED_CONNECTION db;
  const SQL_DIALECT dialect = db->Dialect();
  if (Id <= 0) {
    QUERY_OSTRSTREAM exists(dialect);
    exists << "select 1 where exists(select * from tool_templates where model_number=" << ModelNumber << ")";
    // Starts at 0 because the query gives no row at all when the model number is free.
    int32_t found = 0;
    db->QueryLong(exists, found, QStringLiteral("TOOLTEMPLATES-9"));
    if (found != 0) {
      Refuse(IDS_TEMPLATE_EXISTS, Model);
      return false;
    }
    QUERY_OSTRSTREAM insert(dialect);
    WriteValues(insert, false);
    // A row that was not written keeps the dialog open with what the user typed.
    if (!db->Execute(insert, QStringLiteral("TOOLTEMPLATES-10"))) return false;
    // Asked on the connection that did the insert, since a database keeps the last inserted id per
    // session. From here on Id names the new row for the caller.
    db->QueryLong(DIALECT::LastInsertId(dialect), Id, QStringLiteral("TOOLTEMPLATES-10A"));
  } else {
    QUERY_OSTRSTREAM update(dialect);
    update << "update Tool_Templates set ";
    WriteValues(update, true);
    update << ",Update_Date=" << SqlText(DIALECT::CurrentTime(dialect)) << " where Id=" << Id;
    if (!db->Execute(update, QStringLiteral("TOOLTEMPLATES-14"))) return false;
  }
  // Reached only after a successful write; a refusal or a failed statement returns earlier and
  // leaves the received templates as they are.
  RegisterViewServices().ClearReceivedTemplates();
  return true;
}
