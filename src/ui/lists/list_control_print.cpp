// LIST_CONTROL: printing. Waits for the printing engine.
#include "ui/lists/list_control.h"

void LIST_CONTROL::Print(const QString &, int, int, bool, bool, const QString &) {}

bool LIST_CONTROL::PrintTable(const QString &, bool, bool, bool, int, bool, const QString &, int, bool) {
  return false;
}
