/*
 * Turns tool templates, targets and tools into delimited text records and parses such lines back
 * into the structs. The Build functions assemble a record piece by piece through AppendField, and
 * EncodeRecord makes it bytes. On the way in, SplitLines cuts a list into lines, and each Read
 * function splits one line with SplitLine and fills its struct by field position. Builder and
 * reader must therefore agree on the field order: a field added to one has to go to the same place
 * in the other. No state is kept between calls.
 */
#include "instruments/tester_list_records.h"

#include "foundation/cp1252.h"
#include "foundation/cruntime.h"
#include "foundation/field_split.h"
#include "foundation/wformat.h"

namespace ZRIG_LIST {
namespace {

// Index in the database order of each character of the record's mode field.
constexpr int kRecordModeToDb[7] = {0, 3, 5, 1, 4, 2, 6};

// Marker fields of the extended template form. The builder writes them ahead of the set points and
// of the default settings, and the reader uses them to find where each group starts.
const QString kHasPoints = QStringLiteral("HasPoints");
const QString kHasSettings = QStringLiteral("HasSettings");

QString Field(const STRING_ARRAY &fields, int index, int maxLength = -1) {
  const QString &f = fields.GetAt(index);
  return maxLength >= 0 ? f.left(maxLength) : f;
}

}  // namespace

char16_t GetFieldSeparator() { return FIELD_SEPARATOR; }

// The replacement is one character for one, so the value keeps its length. In code page 1252 the
// separator byte is a y with diaeresis, and a plain y is the nearest letter.
void AppendField(QString &record, QStringView value, QChar separator, bool last) {
  for (QChar c : value) {
    if (c.unicode() == FIELD_SEPARATOR)
      record += u'y';
    else if (c == u'\r' || c == u'\n')
      record += u' ';
    else
      record += c;
  }
  if (!last) record += separator;
}

void AppendIntField(QString &record, int value, QChar separator, bool last) {
  AppendField(record, QString::number(value), separator, last);
}

void AppendRealField(QString &record, double value, QChar separator, bool last) {
  AppendField(record, FormatDoubleC(value, 'f', 6), separator, last);
}

void AppendTextField(QString &record, QStringView text, QChar separator, bool last) {
  AppendField(record, text, separator, last);
}

// A flag of 0 gives an empty field rather than a NUL character, at which SplitLines would end the
// whole list.
void AppendFlagField(QString &record, char16_t flag, QChar separator, bool last) {
  AppendField(record, QStringView(&flag, flag ? 1 : 0), separator, last);
}

// An empty text differs from every flag, 0 included, because its length is not 1.
bool DiffersFromFlag(char16_t flag, QStringView text) { return !(text.size() == 1 && text[0] == flag); }

QString BuildTemplateRecord(const TEMPLATE_DATA &t, bool extended) {
  const QChar sep(FIELD_SEPARATOR);
  QString r;
  AppendField(r, t.ModelNumber, sep, false);
  AppendField(r, t.Description, sep, false);
  AppendField(r, t.ToolType, sep, false);
  AppendRealField(r, t.RatedTorque, sep, false);
  AppendField(r, t.RatedTorqueUnits, sep, false);
  if (extended) {
    // The extended form packs up to three values into field 6 with no separator between them:
    // flags Y and Y with units Nm become "YYNm". Without units, the separator follows the second
    // flag instead.
    AppendFlagField(r, t.CalibrateAcrossRange, sep, true);
    const bool units = t.AddSetting != u'N' && !t.SettingUnits.isEmpty();
    AppendFlagField(r, t.AddSetting, sep, units);
    if (units) AppendField(r, t.SettingUnits, sep, false);
  } else {
    AppendFlagField(r, t.CalibrateAcrossRange, sep, false);
  }
  AppendIntField(r, t.RepeatCount, sep, false);
  AppendRealField(r, t.UpperPercentage, sep, false);
  AppendRealField(r, t.LowerPercentage, sep, false);
  // The record has its own mode order: its second character comes from database index 3 (Click)
  // and its fourth from index 1 (Clutch). ReadModeField uses the same table in the other
  // direction.
  for (int i = 0; i < 7; ++i) AppendFlagField(r, t.AllowedModes[kRecordModeToDb[i]], sep, i < 6);
  if (extended) {
    if (t.SetPoints[0] != 0) {
      AppendTextField(r, kHasPoints, sep, false);
      for (double p : t.SetPoints)
        if (p != 0) AppendRealField(r, p, sep, false);
    }
    if (t.AddSetting == u'Y') {
      AppendTextField(r, kHasSettings, sep, false);
      // The set point decides whether a setting is written, not the setting's own text. Set points
      // 10, 0, 20 go out as 10, 20 with settings 1 and 3, so both groups close up alike and still
      // pair when read into slots 0 and 1.
      for (int i = 0; i < 10; ++i)
        if (t.SetPoints[i] != 0) AppendField(r, t.DefaultSettings[i], sep, false);
    }
  } else {
    for (double p : t.SetPoints)
      if (p != 0) AppendRealField(r, p, sep, false);
  }
  // The fields that may come last are all written with a separator after them, because it is not
  // known earlier which one ends the record.
  if (r.endsWith(sep)) r.chop(1);
  return r;
}

QString DirectionText(int direction) {
  switch (direction) {
    case 0:
      return QStringLiteral("CW");
    case 1:
      return QStringLiteral("CCW");
    case 2:
      return QStringLiteral("BOTH");
    default:
      return QStringLiteral("OFF");
  }
}

// The comparison is case-sensitive, so "cw" and an empty text both read as 2.
int16_t DecodeDirection(QStringView text) {
  if (text == u"CW") return 0;
  if (text == u"CCW") return 1;
  if (text == u"OFF") return 3;
  return 2;
}

QString BuildTargetRecord(const TARGET_DATA &t) {
  const QChar sep(FIELD_SEPARATOR);
  QString r;
  AppendField(r, t.Name, sep, false);
  AppendField(r, t.Description, sep, false);
  AppendRealField(r, t.Target, sep, false);
  AppendField(r, t.Units, sep, false);
  AppendRealField(r, t.UpperPercentage, sep, false);
  AppendRealField(r, t.LowerPercentage, sep, false);
  AppendField(r, DirectionText(t.Direction), sep, false);
  // One field carries two flags. The trigger counts only while the angle limits are on: trigger Y
  // with limits N is written "NO", which ReadTargetLine turns into N for both.
  QString snug = QStringLiteral("NO");
  if (t.InternalSnugTorqueTrigger == u'N' && t.AngleLimits == u'Y') snug = QStringLiteral("EXT");
  if (t.InternalSnugTorqueTrigger == u'Y' && t.AngleLimits == u'Y') snug = QStringLiteral("INT");
  AppendField(r, snug, sep, false);
  AppendRealField(r, t.SnugTorque, sep, false);
  AppendRealField(r, t.AngleTarget, sep, false);
  AppendRealField(r, t.AngleUpper, sep, false);
  AppendRealField(r, t.AngleLower, sep, false);
  // With the limits off, the stored angle direction is not sent; the reader gets 3 from "OFF".
  AppendField(r, t.AngleLimits == u'N' ? QStringLiteral("OFF") : DirectionText(t.AngleDirection), sep, false);
  AppendRealField(r, t.ToolStop, sep, false);
  AppendIntField(r, t.ResultsPerTest, sep, false);
  AppendField(r, t.NextTarget, sep, true);
  return r;
}

QString BuildToolRecord(const TOOL_DATA &t, bool extended) {
  const QChar sep(FIELD_SEPARATOR);
  QString r;
  AppendField(r, t.SerialNumber, sep, false);
  // With only settings 1 and 3 filled, last becomes 2 and three setting fields follow the model
  // number. In the plain form, or with no setting filled, it stays -1 and the model number ends
  // the record.
  int last = -1;
  if (extended)
    for (int i = 0; i < 10; ++i)
      if (!t.Settings[i].isEmpty()) last = i;
  AppendField(r, t.ModelNumber, sep, last < 0);
  // Settings keep their positions: empty ones are written up to the last one that is set.
  for (int i = 0; i <= last; ++i) AppendField(r, t.Settings[i], sep, i == last);
  return r;
}

QByteArray EncodeRecord(QStringView record) {
  QByteArray bytes = CP1252::Encode(record);
  bytes += "\r\n";
  return bytes;
}

QStringList SplitLines(QByteArrayView list) {
  const qsizetype nul = list.indexOf('\0');
  // The decoded text is a temporary that lives until this statement ends; that suffices because
  // the other overload copies each line out of it.
  return SplitLines(QStringView(CP1252::Decode(nul >= 0 ? list.first(nul) : list)));
}

QStringList SplitLines(QStringView list) {
  const qsizetype nul = list.indexOf(QChar(0));
  if (nul >= 0) list = list.first(nul);
  QStringList lines;
  // A CR before the LF stays on the line here. A list that ends in LF yields one empty last line,
  // which the merge code counts as blank.
  for (QStringView line : list.split(u'\n')) lines.append(line.toString());
  return lines;
}

bool IsCommaLine(QStringView line) { return !line.contains(QChar(FIELD_SEPARATOR)); }

STRING_ARRAY SplitLine(QStringView line, bool unquote) {
  STRING_ARRAY fields;
  SplitText(line, IsCommaLine(line) ? QChar(u',') : QChar(FIELD_SEPARATOR), fields, true, unquote);
  return fields;
}

// Flags are stored while they are checked, so after false the array may already hold some of them.
// "YNNYNNN" sets indexes 0 and 1 (Dial and Clutch) to Y and the rest to N.
bool ReadModeField(QStringView field, char16_t modes[7]) {
  if (field.size() != 7) return false;
  for (int i = 0; i < 7; ++i) {
    const char16_t c = field[i].unicode();
    if (c != u'Y' && c != u'N') return false;
    modes[kRecordModeToDb[i]] = c;
  }
  return true;
}

bool IsExtendedTemplateLine(QStringView line, const STRING_ARRAY &fields) {
  // A comma line counts as plain whatever its fields hold, so its set points are read from field
  // 11 on.
  if (IsCommaLine(line)) return false;
  return line.contains(kHasPoints) || line.contains(kHasSettings) || fields.GetAt(5).size() >= 2;
}

bool ReadTemplateLine(QStringView line, TEMPLATE_DATA &t, bool *extendedOut) {
  const STRING_ARRAY f = SplitLine(line, true);
  if (f.IsEmpty() || f[0].isEmpty()) return false;
  t = TEMPLATE_DATA();
  // Without seven valid mode flags the line is refused, which also drops a line of column
  // headings. By then t has been cleared, while a line with an empty first field leaves it as it
  // was.
  if (!ReadModeField(f[9], t.AllowedModes)) return false;
  const bool extended = IsExtendedTemplateLine(line, f);
  if (extendedOut) *extendedOut = extended;
  t.ModelNumber = Field(f, 0, 30);
  t.Description = Field(f, 1, 60);
  t.ToolType = Field(f, 2, 30);
  t.RatedTorque = CRT::WcsToD(f[3]);
  t.RatedTorqueUnits = Field(f, 4, 10);
  const QString &flags = f[5];
  t.CalibrateAcrossRange = flags.isEmpty() ? 0 : flags[0].unicode();
  // Takes apart what the builder packed: "YYNm" gives Y for the range flag, Y for the added
  // setting and "Nm" as units.
  if (extended && flags.size() >= 2) t.AddSetting = flags[1].unicode();
  if (flags.size() > 2) t.SettingUnits = flags.mid(2);
  t.RepeatCount = CRT::WToI(f[6]);
  t.UpperPercentage = CRT::WcsToD(f[7]);
  t.LowerPercentage = CRT::WcsToD(f[8]);
  // Index 10 is the first set point in the plain form and the "HasPoints" marker in the extended
  // one. With HasPoints, 10, 20, HasSettings at 10 to 13, the points come from 11 and 12 and the
  // settings start at 14.
  int index = extended ? 11 : 10;
  if (extended && f[10] == kHasSettings) index = 10;  // written without set points
  for (int i = 0; i < 10 && index < f.GetSize() && f[index] != kHasSettings; ++i, ++index)
    t.SetPoints[i] = CRT::WcsToD(f[index]);
  if (extended) {
    while (index < f.GetSize() && f[index] != kHasSettings) ++index;
    ++index;
    for (int i = 0; i < 10 && index < f.GetSize(); ++i, ++index) t.DefaultSettings[i] = f[index];
  }
  return true;
}

bool ReadTargetLine(QStringView line, TARGET_DATA &t) {
  const STRING_ARRAY f = SplitLine(line, true);
  if (f.IsEmpty() || f[0].isEmpty()) return false;
  t = TARGET_DATA();
  t.Name = Field(f, 0, 30);
  t.Description = Field(f, 1, 60);
  t.Target = CRT::WcsToD(f[2]);
  t.Units = Field(f, 3, 10);
  t.UpperPercentage = CRT::WcsToD(f[4]);
  t.LowerPercentage = CRT::WcsToD(f[5]);
  t.Direction = DecodeDirection(f[6]);
  // "INT" sets both flags, "EXT" only the limits, and any other text neither, which mirrors
  // BuildTargetRecord.
  t.InternalSnugTorqueTrigger = f[7] == u"INT" ? u'Y' : u'N';
  t.AngleLimits = (f[7] == u"INT" || f[7] == u"EXT") ? u'Y' : u'N';
  t.SnugTorque = CRT::WcsToD(f[8]);
  t.AngleTarget = CRT::WcsToD(f[9]);
  t.AngleUpper = CRT::WcsToD(f[10]);
  t.AngleLower = CRT::WcsToD(f[11]);
  t.AngleDirection = DecodeDirection(f[12]);
  t.ToolStop = CRT::WcsToD(f[13]);
  t.ResultsPerTest = static_cast<int16_t>(CRT::WToI(f[14]));
  t.NextTarget = Field(f, 15, 30);
  return true;
}

bool ReadToolLine(QStringView line, TOOL_DATA &t) {
  const STRING_ARRAY f = SplitLine(line, false);
  // "No Tool" in any letter case is refused as a serial number, so it never becomes a tool record.
  if (f.IsEmpty() || f[0].isEmpty() || f[0].compare(u"No Tool", Qt::CaseInsensitive) == 0) return false;
  t = TOOL_DATA();
  t.SerialNumber = Field(f, 0, 60);
  t.ModelNumber = Field(f, 1, 30);
  for (int i = 0; i < 10; ++i) t.Settings[i] = f.GetAt(i + 2);
  return true;
}

}  // namespace ZRIG_LIST
