#pragma once
// The three register lists the bench tester exchanges with the program (tool templates, targets,
// tools): their in-memory records, the field builders of the written records, the readers of a
// received or imported line, and the code-page 1252 text of a whole list. Stateless; any thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "foundation/arrays.h"

// One stored or received tool template.
struct TEMPLATE_DATA {
  QString ModelNumber, Description, ToolType, RatedTorqueUnits;
  double RatedTorque = 0;
  char16_t CalibrateAcrossRange = 0;
  int32_t RepeatCount = 0;
  double UpperPercentage = 0, LowerPercentage = 0;
  double SetPoints[10] = {};
  QString DefaultSettings[10];
  // Database order: Dial, Clutch, Screwdriver, Click, Stall, Pulse, Graph.
  char16_t AllowedModes[7] = {};
  QString SettingUnits;
  char16_t AddSetting = u'N';  // Add_Setting_During_Calibrate (written in the extended form)
  bool Seen = false;
};

// One stored or received tool (not the serial tool's record).
struct TOOL_DATA {
  QString SerialNumber;
  QString ModelNumber;  // the template's model number as the list carries it
  int32_t TemplateId = 0;
  QString Settings[10];
  bool Seen = false;
};

// One stored or received target.
struct TARGET_DATA {
  QString Name, Description;
  double Target = 0;
  QString Units;
  double UpperPercentage = 0, LowerPercentage = 0;
  int16_t Direction = 0;
  int16_t ResultsPerTest = 0;
  double ToolStop = 0;
  char16_t InternalSnugTorqueTrigger = 0;
  double SnugTorque = 0;
  char16_t AngleLimits = 0;
  int16_t AngleDirection = 0;
  double AngleTarget = 0, AngleUpper = 0, AngleLower = 0;
  QString NextTarget;
  bool Seen = false;
};

namespace ZRIG_LIST {

// The separator the program writes: the byte 255.
constexpr char16_t FIELD_SEPARATOR = 0xFF;
// A list longer than this is refused by the receivers.
constexpr int32_t MAX_LIST_BYTES = 16 * 1024 * 1024;

char16_t GetFieldSeparator();
// Appends the value, then the separator unless last. A separator, CR or LF inside the value is
// replaced ('y' and blanks), so a value never splits its record.
void AppendField(QString &record, QStringView value, QChar separator, bool last);
void AppendIntField(QString &record, int value, QChar separator, bool last);
void AppendRealField(QString &record, double value, QChar separator, bool last);
void AppendTextField(QString &record, QStringView text, QChar separator, bool last);
void AppendFlagField(QString &record, char16_t flag, QChar separator, bool last);
// True unless the text is exactly that one character.
bool DiffersFromFlag(char16_t flag, QStringView text);

// Records without their CR LF; templates and tools never end with a separator.
QString BuildTemplateRecord(const TEMPLATE_DATA &t, bool extended);
QString BuildTargetRecord(const TARGET_DATA &t);
QString BuildToolRecord(const TOOL_DATA &t, bool extended);
// The record in code page 1252 ('?' for a character it lacks) followed by CR LF.
QByteArray EncodeRecord(QStringView record);

// The list's lines (decoded from code page 1252, cut at LF, ending at a NUL byte).
QStringList SplitLines(QByteArrayView list);
QStringList SplitLines(QStringView list);
// The fields of a line: cut at the byte 255 when the line holds one, else at commas; trimmed.
STRING_ARRAY SplitLine(QStringView line, bool unquote);
bool IsCommaLine(QStringView line);

// Direction texts: "CW" 0, "CCW" 1, "BOTH" 2, "OFF" 3 (written "OFF" for anything else); a text
// read that is none of them is 2.
QString DirectionText(int direction);
int16_t DecodeDirection(QStringView text);

// Reading a line into a record. A template line is extended when it holds "HasPoints" or
// "HasSettings" or its field 6 has two or more characters; false when the line is skipped.
bool IsExtendedTemplateLine(QStringView line, const STRING_ARRAY &fields);
bool ReadTemplateLine(QStringView line, TEMPLATE_DATA &t, bool *extended = nullptr);
bool ReadTargetLine(QStringView line, TARGET_DATA &t);
bool ReadToolLine(QStringView line, TOOL_DATA &t);
// The mode flags of field 10 (7 characters, each Y or N, upper case) in database order.
bool ReadModeField(QStringView field, char16_t modes[7]);

}  // namespace ZRIG_LIST
