#include "ui/controls/field_feedback.h"

#include <QApplication>

namespace FIELD_FEEDBACK {

namespace {
MESSAGE_BOX_HOOK &BoxHook() {
  static MESSAGE_BOX_HOOK hook;
  return hook;
}
BEEP_HOOK &BeepHook() {
  static BEEP_HOOK hook;
  return hook;
}
}  // namespace

void SetMessageBoxHook(MESSAGE_BOX_HOOK hook) { BoxHook() = std::move(hook); }

int MessageBox(QWidget *owner, const QString &text, unsigned style) {
  if (BoxHook()) return BoxHook()(owner, text, style);
  Beep();
  return 1;
}

void SetBeepHook(BEEP_HOOK hook) { BeepHook() = std::move(hook); }

void Beep() {
  if (BeepHook()) BeepHook()();
  else QApplication::beep();
}

}  // namespace FIELD_FEEDBACK
