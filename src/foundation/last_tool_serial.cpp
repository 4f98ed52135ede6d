/*
 * Getter, setter and pointer all reach one function-local static string.
 */
#include "foundation/last_tool_serial.h"

namespace {
QString &Stored() {
  static QString serial;
  return serial;
}
}  // namespace

QString GetLastToolSerial() { return Stored(); }
void SetLastToolSerial(const QString &serial) { Stored() = serial; }
// Later SetLastToolSerial calls show through this pointer.
QString *LastToolSerialStore() { return &Stored(); }
