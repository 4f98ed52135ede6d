/*
 * Merges received tool and target lists into the database, one line at a time. Load first reads
 * the stored rows into memory, and MergeLine then looks each line up there by serial number or
 * name, ignoring case, and inserts a new row or updates what differs. MergeLine relies on Load
 * having run, since with an empty vector every line would look new. A failed query yields false or
 * Failed, and a write to the database sets Changed. The list of unknown models is the one member
 * guarded by a lock here, as it can be read from outside while a merge runs.
 */
#include "instruments/tool_target_merge.h"

#include "database/database.h"
#include "database/department_helper.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/cruntime.h"

namespace {

// A flag of 0 becomes an empty text; Load does the reverse and reads an empty column as 0.
QString Flag(char16_t c) { return c ? QString(QChar(c)) : QString(); }

// The targets are compared with == in MergeLine, so a column that lost digits on the way out of
// the database would make an unchanged target look changed.
QString ExactColumns(SQL_DIALECT d, std::initializer_list<const char *> columns) {
  QStringList out;
  for (const char *c : columns) out.append(DIALECT::ExactDouble(d, QString::fromLatin1(c)));
  return out.join(u',');
}

}  // namespace

// ---- tools

QList<TOOL_PROCESSOR::UNKNOWN_MODEL> TOOL_PROCESSOR::GetUnknownModels() const {
  // The caller gets its own copy, made under the lock, and can walk it while the merge appends
  // further entries.
  QMutexLocker lock(&UnknownLock);
  return UnknownModels;
}

// UnknownModels is not cleared here but in Load, under its lock, so the last merge's entries stay
// readable until the next one loads.
void TOOL_PROCESSOR::Reset() { Tools.clear(); }

bool TOOL_PROCESSOR::Load(DATABASE &db) {
  {
    QMutexLocker lock(&UnknownLock);
    UnknownModels.clear();
  }
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(
          u"select serial_number,Tool_Template_Id,Setting_Value1,Setting_Value2,Setting_Value3,"
          "Setting_Value4,Setting_Value5,Setting_Value6,Setting_Value7,Setting_Value8,"
          "Setting_Value9,Setting_Value10 from tools where serial_number<>'No Tool'"_qs,
          u"ZRIGINT-50"_qs)) {
    FailTag = u"ZRIGINT-50"_qs;
    return false;
  }
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TOOL_DATA t;
    rs.ReadRow(2, &t.SerialNumber, &t.TemplateId);
    // Columns count from 0: the serial number and template id are 0 and 1, so i = 0 reads column
    // 2, Setting_Value1.
    for (int i = 0; i < 10; ++i) rs.ReadRowFrom(2 + i, 1, &t.Settings[i]);
    Tools.push_back(std::move(t));
  }
  return true;
}

bool TOOL_PROCESSOR::AnyUnseen() const {
  for (const TOOL_DATA &t : Tools)
    if (!t.Seen) return true;
  return false;
}

// The department of a new tool: the one the list was fetched for when it exists, else "Unknown".
bool TOOL_PROCESSOR::NewToolDepartment(DATABASE &db, int32_t &id) {
  // The first character is the command letter and the rest the department id: "L12" gives 12. "L"
  // alone or an empty request gives 0, which skips the query and goes straight to "Unknown".
  id = DepartmentRequest.size() > 1 ? CRT::WToI(QStringView(DepartmentRequest).mid(1)) : 0;
  if (id > 0) {
    QUERY_OSTRSTREAM q(db.Dialect());
    q << "select id from departments where id=" << id;
    RECORDSET rs(db, true);
    if (!rs.OpenForwardOnly(q, u"ZRIGINT-57A"_qs)) {
      FailTag = u"ZRIGINT-57A"_qs;
      return false;
    }
    // The id is used only if its row exists; otherwise the code below replaces it with the id of
    // "Unknown".
    if (!rs.IsEOF()) return true;
  }
  if (FindOrAddDepartment(db, u"Unknown"_qs, id, {u"ZRIGINT-57"_qs, u"ZRIGINT-59"_qs, u"ZRIGINT-61"_qs}))
    return true;
  FailTag = u"ZRIGINT-59"_qs;
  return false;
}

DATA_PROCESSOR::LINE_RESULT TOOL_PROCESSOR::MergeLine(DATABASE &db, int lineNumber, const QString &line) {
  STRING_ARRAY f = ZRIG_LIST::SplitLine(line, false);
  // A line with other text but no serial number, such as ",M1", is Skipped, while one of nothing
  // but white space is Blank.
  if (f.IsEmpty() || f[0].isEmpty())
    return line.trimmed().isEmpty() ? LINE_RESULT::Blank : LINE_RESULT::Skipped;
  if (f[0].compare(u"No Tool", Qt::CaseInsensitive) == 0) return LINE_RESULT::Blank;
  while (f.GetSize() < 2) f.Add(QString());
  const QString serial = f[0].left(60);

  int32_t templateId = 0;
  if (!f[1].isEmpty()) {
    // The first line that names a model prepares the query, and later lines only reopen it with
    // another model number. A list without model numbers never prepares it.
    if (!TemplateLookup) {
      TemplateLookup = std::make_unique<RECORDSET>(db, false);
      TemplateLookup->Prepare(u"select id from Tool_Templates where model_number=?"_qs, u"ZRIGINT-53"_qs);
    }
    RECORDSET &rs = *TemplateLookup;
    if (!rs.OpenPrepared({f[1].left(30)})) {
      FailTag = u"ZRIGINT-53"_qs;
      return LINE_RESULT::Failed;
    }
    if (!rs.IsEOF()) rs.ReadRow(1, &templateId);
  }
  // An id of 0 means that no template was found. An empty model field is not reported as unknown,
  // since the line made no claim about the model.
  const bool knownModel = templateId > 0;
  if (!knownModel && !f[1].isEmpty()) {
    QMutexLocker lock(&UnknownLock);
    UnknownModels.append({lineNumber, f[1]});
  }

  TOOL_DATA *tool = nullptr;
  for (TOOL_DATA &t : Tools)
    if (t.SerialNumber.compare(f[0], Qt::CaseInsensitive) == 0) {
      tool = &t;
      break;
    }
  bool templateChanged = false;
  if (!tool) {
    int32_t department = 0;
    if (!NewToolDepartment(db, department)) return LINE_RESULT::Failed;
    QUERY_OSTRSTREAM q(db.Dialect());
    // The row is inserted without settings. The new record in memory has empty ones too, so the
    // loop further down writes each setting that the line fills.
    q << "insert into tools (Serial_Number,Tool_Template_Id,Department_Id) values(" << serial << ","
      << templateId << "," << department << ")";
    if (!Exec(db, q, u"ZRIGINT-65"_qs)) return LINE_RESULT::Failed;
    TOOL_DATA t;
    t.SerialNumber = serial;
    t.TemplateId = templateId;
    t.Seen = true;
    Tools.push_back(std::move(t));
    // The pointer is taken after push_back, because growing the vector can move its elements and
    // leave earlier pointers dangling.
    tool = &Tools.back();
    Changed = true;
  } else {
    // Only a model that was found can replace the stored template. A tool with template 7 moves to
    // 9 when the line's model has id 9, but keeps 7 when the model is unknown or empty.
    templateChanged = knownModel && tool->TemplateId != templateId;
  }
  if (templateChanged) {
    QUERY_OSTRSTREAM q(db.Dialect());
    q << "update tools set Tool_Template_Id=" << templateId << " where Serial_Number=" << serial;
    if (!Exec(db, q, u"ZRIGINT-55A"_qs)) return LINE_RESULT::Failed;
    tool->TemplateId = templateId;
    Changed = true;
  }
  // Settings beyond the end of the line are left alone, while a field that is present but empty
  // clears the stored one. A line of four fields thus touches only settings 1 and 2.
  for (int k = 0; k < 10 && k + 2 < f.GetSize(); ++k) {
    if (f[k + 2] == tool->Settings[k]) continue;
    QUERY_OSTRSTREAM q(db.Dialect());
    q << SqlText(QStringLiteral("update tools set Setting_Value%1=").arg(k + 1)) << f[k + 2]
      << " where Serial_Number=" << serial;
    if (!Exec(db, q, u"ZRIGINT-55B"_qs)) return LINE_RESULT::Failed;
    // The copy in memory follows the database, so a second line for the same tool is compared with
    // what was just written.
    tool->Settings[k] = f[k + 2];
    Changed = true;  // the other testers must receive the new settings too
  }
  return LINE_RESULT::Merged;
}

// ---- targets

bool TARGET_PROCESSOR::Load(DATABASE &db) {
  const SQL_DIALECT d = db.Dialect();
  QUERY_OSTRSTREAM q(d);
  // The order of the columns must match the seventeen pointers given to ReadRow below. The angles
  // come from the columns ending in F, which are also the ones MergeLine fills.
  q << "select Name,Description," << SqlText(ExactColumns(d, {"Target"})) << ",Rated_Torque_Units,"
    << SqlText(ExactColumns(d, {"Upper_Percentage", "Lower_Percentage"})) << ",Direction,Results_Per_Test,"
    << SqlText(ExactColumns(d, {"Tool_Stop"})) << ",Internal_Snug_Torque_Trigger,"
    << SqlText(ExactColumns(d, {"Snug_Torque"})) << ",Angle_Limits,Angle_Direction,"
    << SqlText(ExactColumns(d, {"Angle_TargetF", "Angle_UpperF", "Angle_LowerF"}))
    << ",Next_Target from targets";
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(q, u"ZRIGINT-75"_qs)) {
    FailTag = u"ZRIGINT-75"_qs;
    return false;
  }
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TARGET_DATA t;
    QString trigger, limits;
    rs.ReadRow(17, &t.Name, &t.Description, &t.Target, &t.Units, &t.UpperPercentage, &t.LowerPercentage,
               &t.Direction, &t.ResultsPerTest, &t.ToolStop, &trigger, &t.SnugTorque, &limits,
               &t.AngleDirection, &t.AngleTarget, &t.AngleUpper, &t.AngleLower, &t.NextTarget);
    t.InternalSnugTorqueTrigger = trigger.isEmpty() ? 0 : trigger[0].unicode();
    t.AngleLimits = limits.isEmpty() ? 0 : limits[0].unicode();
    Targets.push_back(std::move(t));
  }
  return true;
}

// A target added by the merge is entered as seen, so only rows that were loaded and that no line
// named can make this true.
bool TARGET_PROCESSOR::AnyUnseen() const {
  for (const TARGET_DATA &t : Targets)
    if (!t.Seen) return true;
  return false;
}

DATA_PROCESSOR::LINE_RESULT TARGET_PROCESSOR::MergeLine(DATABASE &db, int, const QString &line) {
  TARGET_DATA r;
  if (!ZRIG_LIST::ReadTargetLine(line, r))
    return line.trimmed().isEmpty() ? LINE_RESULT::Blank : LINE_RESULT::Skipped;
  TARGET_DATA *s = nullptr;
  for (TARGET_DATA &t : Targets)
    if (t.Name.compare(r.Name, Qt::CaseInsensitive) == 0) {
      s = &t;
      break;
    }
  // The description and units compare uncut, as received.
  const STRING_ARRAY f = ZRIG_LIST::SplitLine(line, true);
  const bool isNew = s == nullptr;
  if (s) {
    // Set before the comparison, so that a target which needs no update still counts as present in
    // the list.
    s->Seen = true;
    const bool same =
        s->Description == f.GetAt(1) && s->Target == r.Target && s->Units == f.GetAt(3) &&
        s->UpperPercentage == r.UpperPercentage && s->LowerPercentage == r.LowerPercentage &&
        s->Direction == r.Direction && s->ResultsPerTest == r.ResultsPerTest && s->ToolStop == r.ToolStop &&
        s->InternalSnugTorqueTrigger == r.InternalSnugTorqueTrigger && s->SnugTorque == r.SnugTorque &&
        s->AngleLimits == r.AngleLimits && s->AngleDirection == r.AngleDirection &&
        s->AngleTarget == r.AngleTarget && s->AngleUpper == r.AngleUpper && s->AngleLower == r.AngleLower &&
        s->NextTarget == f.GetAt(15);
    // An identical target is left without a write, and Changed stays as it was.
    if (same) return LINE_RESULT::Merged;
  }
  QUERY_OSTRSTREAM q(db.Dialect());
  if (isNew) {
    // The values follow this column list by position, and here Angle_Direction stands before
    // Angle_Limits, the reverse of Load. The three older angle columns get 0 and the received
    // angles go to the columns ending in f.
    q << "insert into targets (Name,Description,Target,Rated_Torque_Units,Upper_Percentage,Lower_Percentage,"
         "Direction,Results_Per_Test,Tool_Stop,Internal_Snug_Torque_Trigger,Snug_Torque,Angle_Direction,"
         "Angle_Limits,Angle_Target,Angle_Upper,Angle_Lower,Angle_Targetf,Angle_upperf,Angle_Lowerf,Next_"
         "Target) "
         "values("
      << r.Name << "," << r.Description << "," << r.Target << "," << r.Units << "," << r.UpperPercentage
      << "," << r.LowerPercentage << "," << int(r.Direction) << "," << int(r.ResultsPerTest) << ","
      << r.ToolStop << "," << Flag(r.InternalSnugTorqueTrigger) << "," << r.SnugTorque << ","
      << int(r.AngleDirection) << "," << Flag(r.AngleLimits) << ",0,0,0," << r.AngleTarget << ","
      << r.AngleUpper << "," << r.AngleLower << "," << r.NextTarget << ")";
    if (!Exec(db, q, u"ZRIGINT-79"_qs)) return LINE_RESULT::Failed;
    // The name and the mark are enough for a repeated name to be found. Such a line then becomes
    // an update, since the empty trigger flag of this entry never equals the Y or N that was read.
    TARGET_DATA t;
    t.Name = r.Name;
    t.Seen = true;
    Targets.push_back(std::move(t));
  } else {
    // The angle columns without the f are not written here and keep their stored values.
    q << "update targets set Description=" << r.Description << ",Target=" << r.Target
      << ",Rated_Torque_Units=" << r.Units << ",Upper_Percentage=" << r.UpperPercentage
      << ",Lower_Percentage=" << r.LowerPercentage << ",Direction=" << int(r.Direction)
      << ",Results_Per_Test=" << int(r.ResultsPerTest) << ",Tool_Stop=" << r.ToolStop
      << ",Internal_Snug_Torque_Trigger=" << Flag(r.InternalSnugTorqueTrigger)
      << ",Snug_Torque=" << r.SnugTorque << ",Angle_Direction=" << int(r.AngleDirection)
      << ",Angle_Limits=" << Flag(r.AngleLimits) << ",Angle_Targetf=" << r.AngleTarget
      << ",Angle_Upperf=" << r.AngleUpper << ",Angle_Lowerf=" << r.AngleLower
      << ",Next_Target=" << r.NextTarget << " where name=" << r.Name;
    if (!Exec(db, q, u"ZRIGINT-77"_qs)) return LINE_RESULT::Failed;
  }
  Changed = true;
  return LINE_RESULT::Merged;
}
