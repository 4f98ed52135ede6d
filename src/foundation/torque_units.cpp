#include "foundation/torque_units.h"

// The factors are the stored decimal constants, not values derived from a conversion formula:
// results must match what the instruments and earlier databases hold, digit for digit.
const TORQUE_UNIT TorqueUnitTable[TORQUE_UNIT_COUNT + 1] = {
    {u"N\u00B7m", u"N.m", true, true, 1.0, true},
    {u"dN\u00B7m", u"dN.m", true, true, 10.0, false},
    {u"cN\u00B7m", u"cN.m", true, true, 100.0, false},
    {u"kgf\u00B7m", u"kgf.m", true, true, 0.10197162, true},
    {u"kgf\u00B7cm", u"kgf.cm", true, true, 10.197162, false},
    {u"gf\u00B7m", u"gf.m", true, true, 101.97162, false},
    {u"gf\u00B7cm", u"gf.cm", true, false, 10197.162, false},
    {u"lbf\u00B7ft", u"lbf.ft", false, true, 0.7375621, true},
    {u"lbf\u00B7in", u"lbf.in", false, true, 8.850746, false},
    {u"ft\u00B7lb", u"ft.lb", false, true, 0.7375621, false},
    {u"in\u00B7lb", u"in.lb", false, true, 8.850746, false},
    {u"ozf\u00B7in", u"ozf.in", false, true, 141.61193, false},
    {u"in\u00B7oz", u"in.oz", false, true, 141.61193, false},
    {nullptr, nullptr, false, false, 0.0, false},
};

int FindUnit(QStringView name) {
  for (int i = 0; TorqueUnitTable[i].Name != nullptr; ++i) {
    if (name == QStringView(TorqueUnitTable[i].Name) ||
        name == QStringView(TorqueUnitTable[i].AlternativeName))
      return i;
  }
  return -1;
}

double ConvertFromNm(double valueNm, QStringView name) {
  const int i = FindUnit(name);
  return i < 0 ? valueNm : valueNm * TorqueUnitTable[i].Factor;
}

double ConvertToNm(double value, QStringView name) {
  const int i = FindUnit(name);
  return i < 0 ? value : value / TorqueUnitTable[i].Factor;
}

bool IsUnknownUnit(QStringView name) { return FindUnit(name) < 0; }

bool IsMetricUnit(QStringView name) {
  const int i = FindUnit(name);
  return i >= 0 && TorqueUnitTable[i].Metric;
}

QString GetUnitName(int index) {
  const TORQUE_UNIT *row = GetUnitEntry(index);
  return row ? QString::fromUtf16(row->Name) : QString();
}

const TORQUE_UNIT *GetUnitEntry(int index) {
  // A negative index is refused as well as one past the end: it would read before the table.
  if (index < 0 || index >= TORQUE_UNIT_COUNT) return nullptr;
  return &TorqueUnitTable[index];
}
