/*
 * Beep runs the one process-wide hook if set, otherwise Qt's own beep; installing an empty hook
 * restores the latter.
 */
#include "ui/controls/field_feedback.h"

#include <QApplication>

namespace FIELD_FEEDBACK {

namespace {
BEEP_HOOK &BeepHook() {
  static BEEP_HOOK hook;
  return hook;
}
}  // namespace

void SetBeepHook(BEEP_HOOK hook) { BeepHook() = std::move(hook); }

void Beep() {
  if (BeepHook())
    BeepHook()();
  else
    QApplication::beep();
}

}  // namespace FIELD_FEEDBACK
