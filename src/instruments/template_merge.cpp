/*
 * Merges the lines of a received template list into the tool_templates table, writing only what
 * differs. Load reads the stored rows into Templates first, since a line whose model is not found
 * there is inserted. MergeLine then normalises each line, compares it with the stored entry and
 * runs a separate statement for each group that changed: main columns, set points, default
 * settings and units. Lines come in a short and an extended layout, and LineExtended carries the
 * current layout from one line to the next. Seen marks the templates that the list mentioned,
 * which AnyUnseen reports on afterwards.
 */
#include "instruments/template_merge.h"

#include "database/database.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/cruntime.h"

namespace {

const QString kHasSettings = QStringLiteral("HasSettings");
const char *const kModeColumns[7] = {"Allow_Dial_Measurement_Mode",        "Allow_Clutch_Measurement_Mode",
                                     "Allow_Screwdriver_Measurement_Mode", "Allow_Click_Measurement_Mode",
                                     "Allow_Stall_Measurement_Mode",       "Allow_Pulse_Measurement_Mode",
                                     "Allow_Graph_Measurement_Mode"};

// Where the set points and the default settings of a line start (-1: none).
void Ranges(const STRING_ARRAY &f, bool extended, int &points, int &settings) {
  settings = -1;
  if (!extended) {
    points = 10;
    return;
  }
  // A template without a first set point is written without "HasPoints" and its points.
  points = f.GetAt(10) == kHasSettings ? -1 : 11;
  for (int i = 10; i < f.GetSize(); ++i)
    if (f[i] == kHasSettings) {
      settings = i + 1;
      break;
    }
}

// Collects at most max fields from start; a start of -1 gives an empty list. Set points stop at
// the settings marker so that the settings are not taken for points.
QStringList Gather(const STRING_ARRAY &f, int start, int max, bool stopAtSettings) {
  QStringList texts;
  for (int i = start; start >= 0 && i < f.GetSize() && texts.size() < max; ++i) {
    if (stopAtSettings && f[i] == kHasSettings) break;
    texts.append(f[i]);
  }
  return texts;
}

QStringList PointTexts(const STRING_ARRAY &f, bool extended) {
  int points = 0, settings = 0;
  Ranges(f, extended, points, settings);
  QStringList texts = Gather(f, points, 10, extended);
  // The list leaves here with at least one entry and a first set point that is not empty, which
  // lets MergeLine index entry 0 directly.
  if (texts.isEmpty()) texts.append(QString());
  if (texts[0].isEmpty()) texts[0] = QStringLiteral("100");
  return texts;
}

QStringList SettingTexts(const STRING_ARRAY &f, bool extended) {
  int points = 0, settings = 0;
  Ranges(f, extended, points, settings);
  return extended ? Gather(f, settings, 10, false) : QStringList();
}

// An empty text becomes NULL, so an absent set point stays distinct from a set point of 0.
void WriteNumberOrNull(QUERY_OSTRSTREAM &q, const QString &text) {
  if (text.isEmpty())
    q << "NULL";
  else
    q << CRT::WcsToD(text);
}

}  // namespace

bool TEMPLATE_PROCESSOR::SetPointsEqual(double received, double stored) {
  const double hi = stored * 100.1 / 100, lo = stored * 99.9 / 100;
  if (stored > 0) return lo <= received && received <= hi;
  if (stored < 0) return hi <= received && received <= lo;
  return -0.001 <= received && received <= 0.001;
}

// The select order must match the column indexes read below: 0 to 8 main values, 9 to 18 set
// points, 19 to 28 default settings, 29 to 35 modes and 36 the units. A column added in the middle
// shifts all later indexes.
bool TEMPLATE_PROCESSOR::Load(DATABASE &db) {
  const SQL_DIALECT d = db.Dialect();
  QUERY_OSTRSTREAM q(d);
  q << "select model_number,Description,Tool_Type," << SqlText(DIALECT::ExactDouble(d, u"Rated_Torque"_qs))
    << ",Rated_Torque_Units,Calibrate_Across_Range,Repeat_Count,"
    << SqlText(DIALECT::ExactDouble(d, u"Upper_Percentage"_qs)) << ","
    << SqlText(DIALECT::ExactDouble(d, u"Lower_Percentage"_qs));
  for (int i = 1; i <= 10; ++i)
    q << "," << SqlText(DIALECT::ExactDouble(d, QStringLiteral("Target_Percentage%1F").arg(i)));
  for (int i = 1; i <= 10; ++i) q << "," << SqlText(QStringLiteral("Default_Setting_Value%1").arg(i));
  for (const char *column : kModeColumns) q << "," << SqlText(QString::fromLatin1(column));
  q << ",setting_units from tool_templates";
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(q, u"ZRIGINT-46"_qs)) {
    FailTag = u"ZRIGINT-46"_qs;
    return false;
  }
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TEMPLATE_DATA t;
    QString calibrate, modes[7];
    rs.ReadRow(9, &t.ModelNumber, &t.Description, &t.ToolType, &t.RatedTorque, &t.RatedTorqueUnits,
               &calibrate, &t.RepeatCount, &t.UpperPercentage, &t.LowerPercentage);
    for (int i = 0; i < 10; ++i) rs.ReadRowFrom(9 + i, 1, &t.SetPoints[i]);
    for (int i = 0; i < 10; ++i) rs.ReadRowFrom(19 + i, 1, &t.DefaultSettings[i]);
    for (int i = 0; i < 7; ++i) {
      rs.ReadRowFrom(29 + i, 1, &modes[i]);
      t.AllowedModes[i] = modes[i].isEmpty() ? 0 : modes[i][0].unicode();
    }
    rs.ReadRowFrom(36, 1, &t.SettingUnits);
    t.CalibrateAcrossRange = calibrate.isEmpty() ? 0 : calibrate[0].unicode();
    Templates.push_back(std::move(t));
  }
  return true;
}

bool TEMPLATE_PROCESSOR::AnyUnseen() const {
  for (const TEMPLATE_DATA &t : Templates)
    if (!t.Seen) return true;
  return false;
}

// Needs at least ten fields and a mode field that MergeLine has already accepted. Field 5 packs
// three values: "YNabc" gives calibrate Y, add-setting N and units "abc"; the add flag is read
// only from extended lines and is otherwise N. The insert also stores the units and a first set
// point of 100, while the update leaves both to the later steps of MergeLine.
bool TEMPLATE_PROCESSOR::WriteMain(DATABASE &db, const STRING_ARRAY &f, bool insert) {
  char16_t modes[7] = {};
  ZRIG_LIST::ReadModeField(f[9], modes);
  const QString calibrate = f[5].left(1).toUpper();
  const QString add = LineExtended && f[5].size() >= 2 ? f[5].mid(1, 1).toUpper() : QStringLiteral("N");
  QUERY_OSTRSTREAM q(db.Dialect());
  const QString now = Now(db);
  if (insert) {
    q << "insert into tool_templates (Model_Number,Description,Tool_Type,Rated_Torque,Rated_Torque_Units,"
         "Calibrate_Across_Range,Add_Setting_During_Calibrate,Repeat_Count,Upper_Percentage,Lower_Percentage";
    for (const char *column : kModeColumns) q << "," << SqlText(QString::fromLatin1(column));
    q << ",Update_Date,Target_Percentage1F,setting_units) values(" << f[0] << "," << f[1] << "," << f[2]
      << "," << CRT::WcsToD(f[3]) << "," << f[4] << "," << calibrate << "," << add << "," << CRT::WToI(f[6])
      << "," << CRT::WcsToD(f[7]) << "," << CRT::WcsToD(f[8]);
    for (char16_t m : modes) q << "," << QString(QChar(m));
    q << "," << SqlText(now) << ",100.0," << (f[5].size() > 2 ? f[5].mid(2) : QString()) << ")";
    return Exec(db, q, u"ZRIGINT-48"_qs);
  }
  q << "Update tool_templates set Description=" << f[1] << ",Tool_Type=" << f[2]
    << ",Rated_Torque=" << CRT::WcsToD(f[3]) << ",Rated_Torque_Units=" << f[4]
    << ",Calibrate_Across_Range=" << calibrate << ",Add_Setting_During_Calibrate=" << add
    << ",Repeat_Count=" << CRT::WToI(f[6]) << ",Upper_Percentage=" << CRT::WcsToD(f[7])
    << ",Lower_Percentage=" << CRT::WcsToD(f[8]);
  for (int i = 0; i < 7; ++i)
    q << "," << SqlText(QString::fromLatin1(kModeColumns[i])) << "=" << QString(QChar(modes[i]));
  q << ",Update_Date=" << SqlText(now) << " where Model_Number=" << f[0];
  return Exec(db, q, u"ZRIGINT-48A"_qs);
}

// Writes all ten columns each time; positions past the end of the list become NULL, so a shorter
// list also removes the old points behind it.
bool TEMPLATE_PROCESSOR::UpdateSetPoints(DATABASE &db, const QString &model, const QStringList &points) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "update tool_templates set ";
  for (int i = 0; i < 10; ++i) {
    q << SqlText(QStringLiteral("%1Target_Percentage%2F=").arg(i ? u"," : u"").arg(i + 1));
    WriteNumberOrNull(q, points.value(i));
  }
  q << " where Model_Number=" << model;
  return Exec(db, q, u"ZRIGINT-48C"_qs);
}

bool TEMPLATE_PROCESSOR::UpdateDefaultSettings(DATABASE &db, const QString &model,
                                               const QStringList &settings) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "update tool_templates set ";
  for (int i = 0; i < 10; ++i)
    q << SqlText(QStringLiteral("%1Default_Setting_Value%2=").arg(i ? u"," : u"").arg(i + 1))
      << settings.value(i);
  q << " where Model_Number=" << model;
  return Exec(db, q, u"ZRIGINT-48B"_qs);
}

DATA_PROCESSOR::LINE_RESULT TEMPLATE_PROCESSOR::MergeLine(DATABASE &db, int, const QString &line) {
  STRING_ARRAY f = ZRIG_LIST::SplitLine(line, true);
  // The layout is settled before a line can be skipped, so even a line without a model sets it for
  // those that follow. A line that matches neither test keeps the previous layout.
  if (ZRIG_LIST::IsCommaLine(line))
    LineExtended = false;
  else if (ZRIG_LIST::IsExtendedTemplateLine(line, f))
    LineExtended = true;
  if (f.IsEmpty() || f[0].isEmpty())
    return line.trimmed().isEmpty() ? LINE_RESULT::Blank : LINE_RESULT::Skipped;
  while (f.GetSize() < 10) f.Add(QString());
  char16_t modes[7] = {};
  if (!ZRIG_LIST::ReadModeField(f[9], modes)) return LINE_RESULT::Skipped;
  // Texts are cut before the comparison as well as the write; otherwise an overlong text would
  // differ from its stored, shortened form on every import.
  f.SetAt(0, f[0].left(30));
  f.SetAt(1, f[1].left(60));
  f.SetAt(2, f[2].left(30));
  f.SetAt(4, f[4].left(10));
  // Brings the count to a supported step: 11 becomes 10, 6 to 9 become 5, and 10 or anything up to
  // 5 stays as it is.
  const int repeat = CRT::WToI(f[6]);
  if (repeat > 10)
    f.SetAt(6, QStringLiteral("10"));
  else if (repeat != 10 && repeat > 5)
    f.SetAt(6, QStringLiteral("5"));

  bool mainChanged = false, pointsChanged = false, settingsChanged = false, unitsChanged = false;
  bool inserted = false;
  const QStringList pointTexts = PointTexts(f, LineExtended);
  const QStringList settingTexts = SettingTexts(f, LineExtended);
  const double rated = CRT::WcsToD(f[3]);
  int matched = -1;
  for (size_t k = 0; k < Templates.size(); ++k) {
    TEMPLATE_DATA &s = Templates[k];
    if (s.ModelNumber.compare(f[0], Qt::CaseInsensitive) != 0) continue;
    s.Seen = true;
    matched = int(k);
    mainChanged = s.Description != f[1] || s.ToolType != f[2] || s.RatedTorqueUnits != f[4] ||
                  s.RatedTorque != rated || ZRIG_LIST::DiffersFromFlag(s.CalibrateAcrossRange, f[5]) ||
                  s.RepeatCount != CRT::WToI(f[6]) || s.UpperPercentage != CRT::WcsToD(f[7]) ||
                  s.LowerPercentage != CRT::WcsToD(f[8]) || !std::equal(modes, modes + 7, s.AllowedModes);
    for (int i = 0; i < 10; ++i) {
      double v = CRT::WcsToD(pointTexts.value(i));
      // A negative stored point is compared as a negated torque, so the short layout's percentage
      // is converted first: 50 with a rated torque of 200 becomes -100.
      if (!LineExtended && s.SetPoints[i] < 0 && v > 0) v = v * rated / -100;
      if (!SetPointsEqual(v, s.SetPoints[i])) pointsChanged = true;
      if (LineExtended && settingTexts.value(i) != s.DefaultSettings[i]) settingsChanged = true;
    }
    // Units are compared only when the line carries some, so a line without them leaves the stored
    // units alone.
    if (LineExtended && f[5].size() > 2 && f[5].mid(2) != s.SettingUnits) unitsChanged = true;
  }
  // The row must exist before the updates below can reach it. The new entry is marked Seen and
  // kept in Templates, so a later line for the same model updates the row instead of inserting it
  // twice.
  if (matched < 0) {
    if (!WriteMain(db, f, true)) return LINE_RESULT::Failed;
    TEMPLATE_DATA t;
    t.ModelNumber = f[0];
    t.Seen = true;
    Templates.push_back(std::move(t));
    Changed = pointsChanged = settingsChanged = inserted = true;
  }
  if (mainChanged) {
    if (!WriteMain(db, f, false)) return LINE_RESULT::Failed;
    Changed = true;
  }
  if (pointsChanged) {
    // The insert has already stored 100 as the first point, so a new template whose only point is
    // "100" needs no second statement.
    if (!(inserted && pointTexts.value(1).isEmpty() && pointTexts[0] == u"100") &&
        !UpdateSetPoints(db, f[0], pointTexts))
      return LINE_RESULT::Failed;
    Changed = true;
  }
  if (settingsChanged) {
    bool allEmpty = true;
    for (const QString &s : settingTexts) allEmpty = allEmpty && s.isEmpty();
    // A new row with no default settings to store skips the update; an existing row is still
    // updated with empty texts, which is how its old settings get cleared.
    if (!(inserted && allEmpty) && !UpdateDefaultSettings(db, f[0], settingTexts)) return LINE_RESULT::Failed;
    Changed = true;
  }
  if (unitsChanged) {
    QUERY_OSTRSTREAM q(db.Dialect());
    q << "update tool_templates set setting_units=" << f[5].mid(2) << ",Update_Date=" << SqlText(Now(db))
      << " where Model_Number=" << f[0];
    if (!Exec(db, q, u"ZRIGINT-48A"_qs)) return LINE_RESULT::Failed;
    Changed = true;
  }
  return LINE_RESULT::Merged;
}
