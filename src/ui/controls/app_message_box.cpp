/*
 * Routes a message to the installed handler when there is one and otherwise opens a NEW_MESSAGEBOX
 * over the active window; the variant with memory looks in the registry first and then opens its
 * own box without going through the handler.
 */
#include "ui/controls/app_message_box.h"

#include "foundation/regkey.h"
#include "ui/controls/new_messagebox.h"

#include <QApplication>

namespace APP_MESSAGE_BOX {

namespace {
// Built on first use, so it is ready even for a call made during static initialisation.
HANDLER &Handler() {
  static HANDLER handler;
  return handler;
}
}  // namespace

void InstallHandler(HANDLER handler) { Handler() = std::move(handler); }

int Show(const QString &text, uint32_t style, uint32_t helpId) {
  if (Handler()) return Handler()(text, style, helpId);
  NEW_MESSAGEBOX box(QApplication::activeWindow(), text, QString(), style, helpId);
  return box.DoModal();
}

int ShowWithMemory(const QString &text, uint32_t style, const QString &keyPath, const QString &valueName,
                   const QString &checkText, const QString &caption) {
  const QString name = valueName.isEmpty() ? QStringLiteral("MessageResult") : valueName;
  REGKEY key(HKEY_CURRENT_USER, keyPath);
  DWORD remembered = 0;
  if (key.ReadDword(name, remembered)) return int(remembered);
  bool ticked = false;
  NEW_MESSAGEBOX box(QApplication::activeWindow(), text, caption, style, 0);
  const int answer = box.DoModalWithCheckBox(checkText, &ticked);
  // A stored Cancel would be answered at every later call without the question appearing again.
  if (ticked && answer != IDCANCEL) key.WriteDword(name, DWORD(answer));
  return answer;
}

}  // namespace APP_MESSAGE_BOX
