// Until the view base lands: the document templates exist in name only and no window opens.
#if !__has_include("ui/lists/ui_view.h")
#include "app/app.h"
#include "app/mainframe.h"
#include "app/ui_doctemplate.h"

// The destructor below destroys a unique_ptr to this struct, which needs the complete type, so
// even an empty definition must come first.
struct UI_DOCTEMPLATE::OPEN_DOCUMENTS {};
UI_DOCTEMPLATE::~UI_DOCTEMPLATE() = default;
void UI_DOCTEMPLATE::SetMdiArea(QMdiArea *) {}
void APP::CreateDocTemplates() {}
// Callers have to accept null; the tree's OpenOrActivate helper, for one, then returns without
// opening a window.
UI_DOCTEMPLATE *APP::GetDocTemplate(DOC_TEMPLATE) const { return nullptr; }
QList<UI_DOCTEMPLATE *> APP::GetDocTemplates() const { return {}; }
bool APP::RefreshAndActivateFirstView(UI_DOCTEMPLATE *) { return false; }
void APP::RefreshTemplateViews(UI_DOCTEMPLATE *, bool) {}
void APP::OpenFullList(DOC_TEMPLATE) {}

QEvent::Type CHILD_FRAME_CLOSED_EVENT::EventType() {
  // Registered once and kept, because each call of registerEventType gives a new number and
  // senders and receivers must agree on one.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
CHILDFRAME *MAINFRAME::ActiveChildFrame() const { return nullptr; }
QList<COMMAND_TARGET *> MAINFRAME::CommandTargets() {
  QList<COMMAND_TARGET *> targets;
  // The frame's commands come before the application's.
  targets << &FrameCommands;
  if (APP *app = APP::Get()) targets << &app->AppCommands;
  return targets;
}
bool MAINFRAME::CanCloseDocuments() { return true; }
void MAINFRAME::OnCloseAll() {}
void MAINFRAME::BuildDocumentCommands() {}
void MAINFRAME::OnChildFrameClosed() {}
void MAINFRAME::RefreshTestsViews() {}
#endif
