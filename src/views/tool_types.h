#pragma once
// The thirteen tool types a tool template may have: the ISO 6789 types and classes and "Other",
// with the set points, readings and tolerances each one brings. The stored text is what
// Tool_Type holds; the display name comes from the string table. Read-only data; any thread.
#include <QString>

struct TOOL_TYPE {
  int StringId;             // the display name's string id
  const char16_t *Stored;   // the Tool_Type text
  bool ThreeSetPoints;      // 20, 60 and 100 % by default; otherwise one set point at 100 %
  int Readings;             // readings per set point (Repeat_Count)
  double ToleranceUpTo10;   // % for a rated torque up to 10 N·m
  double ToleranceAbove10;  // % above 10 N·m
};

constexpr int TOOL_TYPE_COUNT = 13;
constexpr int TOOL_TYPE_OTHER = TOOL_TYPE_COUNT - 1;  // its readings and tolerances never apply
extern const TOOL_TYPE ToolTypeTable[TOOL_TYPE_COUNT];

// The display name of a row (the stored text when the string table lacks it).
QString ToolTypeDisplayName(int index);
QString ToolTypeStoredText(int index);
// The row whose stored text equals the text exactly (case-sensitive), -1 when none does.
int FindToolType(const QString &stored);
bool IsIsoToolType(int index);
// The tolerance a type gives a rated torque (in N·m).
double ToolTypeTolerance(int index, double ratedTorqueNm);
