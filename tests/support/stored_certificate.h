#pragma once
// The certificate of a calibration made of stored tests, as the tests and their child processes
// save it: one step at 100 % of 50 N·m within 4 %, one reading per test (49.5, 49.6, ...), the
// tests marked with the number. Header only.
#include <QList>
#include <QString>
#include <cstdint>

#include "certificates/cert_save.h"

inline CERT_SAVE_DATA StoredTestsCertificate(const QString &tool, const QList<int32_t> &tests, TIME64 time,
                                             const QString &inspector) {
  CERT_SAVE_DATA data;
  data.FromTests = true;
  data.TestTime = time;
  data.ToolSerial = tool;
  data.Inspector = inspector;
  data.RatedTorque = 50;
  data.Units = QStringLiteral(u"N\u00B7m");
  data.LowerPercent = data.UpperPercent = 4;
  data.TargetPercent[0] = 100;
  data.ReadingsPerStep = int32_t(tests.size());
  for (int i = 0; i < tests.size(); ++i) data.Main.Readings[size_t(i)] = 49.5 + i * 0.1;
  data.StoredTestIds = tests;
  return data;
}
