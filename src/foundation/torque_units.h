#pragma once
// The fixed table of the 13 torque units (factor per N·m and flags) and the look-ups and
// conversions over it. Read-only data; any thread.
//
// A row's index is a unit code that dialogs and the serial-tool commands use, and a serial
// tool's 16-bit unit mask holds one bit per row flagged SerialToolUnit, counted in table order
// (bit 0 N·m ... bit 11 in·oz): never reorder the rows.
#include <QString>

struct TORQUE_UNIT {
  const char16_t *Name;             // display spelling, middle dot U+00B7 between the parts
  const char16_t *AlternativeName;  // the same with a full stop, as typed or received as text
  bool Metric;
  bool SerialToolUnit;     // a unit a serial tool can work in (one bit of its unit mask)
  double Factor;           // how many of this unit make 1 N·m
  bool ConfigurationUnit;  // offered by the serial-tool configuration (its capacity units)
};

constexpr int TORQUE_UNIT_COUNT = 13;
// TORQUE_UNIT_COUNT rows, then an ending row whose Name is null (list fillers walk up to it).
extern const TORQUE_UNIT TorqueUnitTable[TORQUE_UNIT_COUNT + 1];

// Index of the first row whose name or alternative name equals the text exactly
// (case-sensitive); -1 when none does.
int FindUnit(QStringView name);
// value × factor of the named unit; the value unchanged for a name not in the table.
double ConvertFromNm(double valueNm, QStringView name);
// value ÷ factor of the named unit; the value unchanged for a name not in the table.
double ConvertToNm(double value, QStringView name);
bool IsUnknownUnit(QStringView name);
// False for a name not in the table.
bool IsMetricUnit(QStringView name);
// The middle-dot name of the row; empty for an index outside the table.
QString GetUnitName(int index);
// The row; null for an index outside the table.
const TORQUE_UNIT *GetUnitEntry(int index);

// The names the rest of the application calls them by.
inline double ConvertNmToUnit(double valueNm, QStringView name) { return ConvertFromNm(valueNm, name); }
inline double ConvertUnitToNm(double value, QStringView name) { return ConvertToNm(value, name); }
inline int FindTorqueUnit(QStringView name) { return FindUnit(name); }
inline QString GetTorqueUnitName(int index) { return GetUnitName(index); }
inline const TORQUE_UNIT *GetTorqueUnitEntry(int index) { return GetUnitEntry(index); }
