// TARGETS_DIALOG: the saving exchange. The checks run in a fixed order and the first that fails
// shows its message with the focus on its field; a refused insert or update keeps the dialog open
// with what the user typed (the database layer has reported why).
#include <QComboBox>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/sql_dialect.h"
#include "foundation/edition.h"
#include "foundation/string_table.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/combo_box.h"
#include "views/register_view_services.h"
#include "views/target_dialog.h"

namespace {

// These are string table ids; LoadString turns them into the message that Refuse shows.
constexpr int IDS_SNUG_TORQUE_NEEDED = 194;
constexpr int IDS_PERCENTAGE_BELOW_ZERO = 249;
constexpr int IDS_NAME_EXISTS = 255;
constexpr int IDS_PERCENTAGE_ABOVE_200 = 429;
constexpr int IDS_READINGS_NEEDED = 437;
constexpr int IDS_READINGS_ABOVE_500 = 441;
constexpr double WEV_MAX_PERCENTAGE = 200;
constexpr int WEV_MAX_READINGS = 500;

// The check box flags are stored as the letters Y and N. Callers pass only bit 0 of the member,
// because that is where a check row keeps its tick.
QChar YesNo(bool flag) { return flag ? QLatin1Char('Y') : QLatin1Char('N'); }

}  // namespace

// Returns false in every case, so a failed check can show its message, move the focus and leave
// the caller in a single return statement.
bool TARGETS_DIALOG::Refuse(int controlId, int stringId) {
  Fields.ShowError(uint32_t(controlId), LoadString(stringId));
  return false;
}

// Besides checking, this settles the values that get stored, so it has to run before either SQL
// statement is built. The first failing check ends it, which means the order of the lines decides
// which message the user sees.
bool TARGETS_DIALOG::CheckLimits() {
  const bool wev = EDITION::IsWev();
  // The Wev form edits the integer members. Copying them into the doubles first lets the checks
  // and both SQL statements work on one set of members: UpperInt 4 is stored as UpperPercentage 4.
  if (wev) {
    UpperPercentage = UpperInt;
    LowerPercentage = LowerInt;
    AngleUpper = AngleUpperInt;
    AngleLower = AngleLowerInt;
  }
  if (UpperPercentage < 0) return Refuse(IDC_TARGET_UPPER, IDS_PERCENTAGE_BELOW_ZERO);
  if (LowerPercentage < 0) return Refuse(IDC_TARGET_LOWER, IDS_PERCENTAGE_BELOW_ZERO);
  // Without angle limits the disabled fields may show anything: none of it is stored.
  if (!(AngleLimits & 1)) SnugTorque = AngleTarget = AngleLower = AngleUpper = 0;
  // The angle checks come after the clearing above, so a negative value left in a disabled field
  // cannot block OK.
  if (AngleUpper < 0) return Refuse(IDC_TARGET_ANGLE_UPPER, IDS_PERCENTAGE_BELOW_ZERO);
  if (AngleLower < 0) return Refuse(IDC_TARGET_ANGLE_LOWER, IDS_PERCENTAGE_BELOW_ZERO);
  // An angle target of 90 with a snug torque of 0 is refused here. With angle limits unticked both
  // are already 0 and the test cannot fail.
  if (!wev && AngleTarget > 0 && SnugTorque == 0)
    return Refuse(IDC_TARGET_SNUG_TORQUE, IDS_SNUG_TORQUE_NEEDED);
  if (wev) {
    // Each value is paired with its control so that the focus lands on the first offender. Exactly
    // 200 passes and 201 is refused; only the Wev product has this ceiling.
    const std::pair<int, double> percentages[] = {{IDC_TARGET_UPPER, UpperPercentage},
                                                  {IDC_TARGET_LOWER, LowerPercentage},
                                                  {IDC_TARGET_ANGLE_UPPER, AngleUpper},
                                                  {IDC_TARGET_ANGLE_LOWER, AngleLower}};
    for (const auto &[id, value] : percentages)
      if (value > WEV_MAX_PERCENTAGE) return Refuse(id, IDS_PERCENTAGE_ABOVE_200);
    if (ResultsPerTest > WEV_MAX_READINGS) return Refuse(IDC_TARGET_READINGS, IDS_READINGS_ABOVE_500);
  }
  return true;
}

// Returns true only once the row is written. Any false leaves the members as read and the dialog
// open.
bool TARGETS_DIALOG::Save() {
  if (!Fields.ReadFields(false, true, true, false)) return false;
  if (!CheckLimits()) return false;
  // The radio member holds a control id, and the column holds a small number: 8705 gives 0, 8706
  // gives 1 and anything else gives 2, for both directions.
  Direction = int16_t(DirectionRadio == IDC_DIRECTION_CW ? 0 : DirectionRadio == IDC_DIRECTION_CCW ? 1 : 2);
  AngleDirection = int16_t(AngleDirectionRadio == IDC_ANGLE_DIRECTION_CW    ? 0
                           : AngleDirectionRadio == IDC_ANGLE_DIRECTION_CCW ? 1
                                                                            : 2);
  NextTarget = m_NextTarget ? m_NextTarget->currentText() : QString();
  // A reading count may stay at zero only on Wev and only without a next target. The test sits
  // here and not in CheckLimits because it needs NextTarget, which is taken from the box just
  // above.
  if ((!EDITION::IsWev() || !NextTarget.isEmpty()) && ResultsPerTest <= 0)
    return Refuse(IDC_TARGET_READINGS, IDS_READINGS_NEEDED);
  // Only the sign of Id chooses between insert and update. Copy is not consulted, so Id must
  // already be negative for a copy to become a new row.
  if (!(Id < 0 ? InsertTarget() : UpdateTarget())) return false;
  // Every bench tester is to take the target list again.
  RegisterViewServices().ClearReceivedTargets();
  return true;
}

bool TARGETS_DIALOG::InsertTarget() {
  // One connection serves the whole method, because databases keep the last inserted id per
  // connection.
  POOLED_CONNECTION connection;
  QUERY_OSTRSTREAM exists;
  exists << "select 1 where exists(select * from targets where name=" << Quote << Name << ")";
  int32_t found = 0;
  // A failed query counts as "not found": the insert goes ahead and the database has the last
  // word.
  if (connection->QueryLong(exists, found, QStringLiteral("TARGETS-9")) && found != 0)
    return Refuse(IDC_TARGET_NAME, IDS_NAME_EXISTS);
  QUERY_OSTRSTREAM q;
  // The values must follow the column list position by position. Angle_Target, Angle_Upper and
  // Angle_Lower receive a literal 0, while the real angles go to the columns ending in f, which
  // the send dialog reads.
  q << "Insert into Targets(Name,Description,Target,Rated_Torque_Units,Upper_Percentage,Lower_Percentage,"
       "Direction,Results_Per_Test,Tool_Stop,Internal_Snug_Torque_Trigger,Snug_Torque,Angle_Direction,"
       "Angle_Limits,Angle_Target,Angle_Upper,Angle_Lower,Angle_Targetf,Angle_Upperf,Angle_Lowerf,Next_"
       "Target) "
       "values("
    << Quote << Name << "," << Quote << Description << "," << Target << "," << Quote << Units << ","
    << UpperPercentage << "," << LowerPercentage << "," << Direction << "," << ResultsPerTest << ","
    << ToolStop << "," << Quote << YesNo(SnugTrigger & 1) << "," << SnugTorque << "," << AngleDirection << ","
    << Quote << YesNo(AngleLimits & 1) << ",0,0,0," << AngleTarget << "," << AngleUpper << "," << AngleLower
    << "," << Quote << NextTarget << ")";
  if (!connection->Execute(q, QStringLiteral("TARGETS-10"))) return false;
  // The row is stored by now, so failing to read its id is no reason to report failure; Id then
  // simply keeps its old value.
  int32_t newId = -1;
  if (connection->QueryLong(DIALECT::LastInsertId(connection->Dialect()), newId,
                            QStringLiteral("TARGETS-10A")))
    Id = newId;
  return true;
}

// Writes the same columns as InsertTarget except the three angle columns without the f, which keep
// what they hold. A new column has to be added in both statements.
bool TARGETS_DIALOG::UpdateTarget() {
  QUERY_OSTRSTREAM q;
  q << "update Targets set Name=" << Quote << Name << ",Description=" << Quote << Description
    << ",Target=" << Target << ",Rated_Torque_Units=" << Quote << Units
    << ",Upper_Percentage=" << UpperPercentage << ",Lower_Percentage=" << LowerPercentage
    << ",Direction=" << Direction << ",Results_Per_Test=" << ResultsPerTest << ",Tool_Stop=" << ToolStop
    << ",Internal_Snug_Torque_Trigger=" << Quote << YesNo(SnugTrigger & 1) << ",Snug_Torque=" << SnugTorque
    << ",Angle_Direction=" << AngleDirection << ",Angle_Limits=" << Quote << YesNo(AngleLimits & 1)
    << ",Angle_Targetf=" << AngleTarget << ",Angle_Upperf=" << AngleUpper << ",Angle_Lowerf=" << AngleLower
    << ",Next_Target=" << Quote << NextTarget << " where Id=" << Id;
  POOLED_CONNECTION connection;
  return connection->Execute(q, QStringLiteral("TARGETS-14"));
}
