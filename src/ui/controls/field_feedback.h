#pragma once
// How the entry fields tell the user about a refused keystroke or a wrong value: the short beep
// and the message box that the application routes through its own box. The application installs
// both hooks at start-up on the UI thread; tests install recorders. UI thread only.
#include <QString>

#include <functional>

class QWidget;

namespace FIELD_FEEDBACK {

// Style bits of the message box that the fields ask for.
constexpr unsigned MB_ICONEXCLAMATION = 0x30;

// The application's message box (the role of the framework's message box call): owner, text,
// style; the answer is the id of the button pressed.
using MESSAGE_BOX_HOOK = std::function<int(QWidget *owner, const QString &text, unsigned style)>;
void SetMessageBoxHook(MESSAGE_BOX_HOOK hook);
// Shows the text through the installed box; without one the user still hears the beep.
int MessageBox(QWidget *owner, const QString &text, unsigned style);

// The audible signal (440 Hz for 100 ms in the design; the desktop's bell here).
using BEEP_HOOK = std::function<void()>;
void SetBeepHook(BEEP_HOOK hook);
void Beep();

}  // namespace FIELD_FEEDBACK
