/*
 * Holds the fixed table of tool types and the lookups over it. An index into the table stands for
 * a type: FindToolType gets it from the stored text, and the other functions take it and check its
 * range, so the -1 of a failed search can be passed straight on.
 */
#include "views/tool_types.h"

#include "foundation/string_table.h"

// "Other" has to stay last, because TOOL_TYPE_OTHER is the last index. The texts are compared with
// what the database holds, so rewording one would leave existing templates without a match.
const TOOL_TYPE ToolTypeTable[TOOL_TYPE_COUNT] = {
    {216, u"ISO 6789 Type I Class A", true, 5, 6, 6},
    {217, u"ISO 6789 Type I Class B", true, 5, 6, 4},
    {218, u"ISO 6789 Type I Class C", true, 5, 6, 4},
    {219, u"ISO 6789 Type I Class D", true, 5, 6, 6},
    {220, u"ISO 6789 Type I Class E", true, 5, 6, 4},
    {221, u"ISO 6789 Type II Class A", true, 5, 6, 4},
    {222, u"ISO 6789 Type II Class B", false, 5, 6, 4},
    {223, u"ISO 6789 Type II Class C", false, 10, 6, 4},
    {224, u"ISO 6789 Type II Class D", true, 5, 6, 6},
    {225, u"ISO 6789 Type II Class E", false, 5, 6, 6},
    {226, u"ISO 6789 Type II Class F", false, 10, 6, 6},
    {227, u"ISO 6789 Type II Class G", true, 5, 6, 6},
    {228, u"Other", false, 5, 6, 6},
};

QString ToolTypeStoredText(int index) {
  if (index < 0 || index >= TOOL_TYPE_COUNT) return {};
  return QString::fromUtf16(ToolTypeTable[index].Stored);
}

QString ToolTypeDisplayName(int index) {
  if (index < 0 || index >= TOOL_TYPE_COUNT) return {};
  const QString text = LoadString(ToolTypeTable[index].StringId);
  return text.isEmpty() ? ToolTypeStoredText(index) : text;
}

int FindToolType(const QString &stored) {
  for (int i = 0; i < TOOL_TYPE_COUNT; ++i)
    if (stored == QStringView(ToolTypeTable[i].Stored)) return i;
  return -1;
}

bool IsIsoToolType(int index) { return index >= 0 && index < TOOL_TYPE_OTHER; }

double ToolTypeTolerance(int index, double ratedTorqueNm) {
  if (index < 0 || index >= TOOL_TYPE_COUNT) return 0;
  const TOOL_TYPE &t = ToolTypeTable[index];
  // Exactly 10 N·m still takes the lower range: for Type I Class B, 10 gives 6 % and 10.5 gives 4
  // %.
  return ratedTorqueNm > 10 ? t.ToleranceAbove10 : t.ToleranceUpTo10;
}
