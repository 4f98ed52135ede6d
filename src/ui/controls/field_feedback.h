#pragma once
// The audible signal of the entry fields for a refused keystroke (440 Hz for 100 ms in the
// design; the desktop's bell here). Their messages go through the application's message box
// (app_message_box.h). Tests install a counting hook. UI thread only.
#include <functional>

namespace FIELD_FEEDBACK {

using BEEP_HOOK = std::function<void()>;
void SetBeepHook(BEEP_HOOK hook);
void Beep();

}  // namespace FIELD_FEEDBACK
