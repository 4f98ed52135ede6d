#pragma once
// The entry point through which the whole program shows its message boxes. The application
// installs its own handler at start-up (department words, owner, caption: its DoMessageBox);
// until then, and in tests, the text goes straight to NEW_MESSAGEBOX. The field exchange, the
// masked fields and every other control reach the box only through here. UI thread only.
#include "ui/controls/msgbox_styles.h"

#include <QString>

#include <functional>

namespace APP_MESSAGE_BOX {

using HANDLER = std::function<int(const QString &text, uint32_t style, uint32_t helpId)>;

// Installs (or, with an empty handler, removes) the application's handler.
void InstallHandler(HANDLER handler);
// Shows the text and answers the id of the button pressed.
int Show(const QString &text, uint32_t style = MB_OK, uint32_t helpId = 0);

// A question that can be silenced: when the value (default "MessageResult") under the key path
// (below HKEY_CURRENT_USER) can be read, its number is answered without showing anything;
// otherwise the box is shown with the check box, and when it was ticked and the answer is not
// Cancel the answer is stored. The caption titles the box (the application passes its name).
int ShowWithMemory(const QString &text, uint32_t style, const QString &keyPath, const QString &valueName,
                   const QString &checkText, const QString &caption = QString());

}  // namespace APP_MESSAGE_BOX
