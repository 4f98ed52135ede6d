// The main frame and the documents of the templates: closing rules, Close All, the command
// chain through the active child window, and the focus when the last child window has gone.
#include <QMdiSubWindow>

#include "app/app.h"
#include "app/childframe.h"
#include "app/frame_resources.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/ui_doctemplate.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/lists/ui_document.h"
#include "ui/lists/ui_view.h"

namespace {

// Gathers the documents of all templates into a list of its own, which is empty without an APP.
QList<UI_DOCUMENT *> AllDocuments() {
  QList<UI_DOCUMENT *> documents;
  if (const APP *app = APP::Get()) {
    for (UI_DOCTEMPLATE *t : app->GetDocTemplates()) documents << t->GetDocuments();
  }
  return documents;
}

// Stops at the first document that refuses; with no documents the answer is true.
bool AllDocumentsCanClose(QWidget *frame) {
  for (UI_DOCUMENT *document : AllDocuments()) {
    if (!document->CanCloseFrame(frame)) return false;
  }
  return true;
}

}  // namespace

QEvent::Type CHILD_FRAME_CLOSED_EVENT::EventType() {
  // The static registers the number once, so every call gives the same type.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

CHILDFRAME *MAINFRAME::ActiveChildFrame() const {
  // Null when no child is active and also when the active one is not a CHILDFRAME.
  return MdiArea ? dynamic_cast<CHILDFRAME *>(MdiArea->activeSubWindow()) : nullptr;
}

// The targets run from the innermost outwards: view, document, child window, frame, application.
// Without an active child only the last two remain.
QList<COMMAND_TARGET *> MAINFRAME::CommandTargets() {
  QList<COMMAND_TARGET *> targets;
  if (CHILDFRAME *child = ActiveChildFrame()) {
    if (UI_VIEW *view = child->GetView()) {
      targets << view;
      if (UI_DOCUMENT *document = view->GetDocument()) targets << document;
    }
    targets << child;
  }
  targets << &FrameCommands;
  if (APP *app = APP::Get()) targets << &app->AppCommands;
  return targets;
}

// Every document is asked before any flag is cleared. If the second of three refuses, the first
// still counts as modified.
bool MAINFRAME::CanCloseDocuments() {
  if (!AllDocumentsCanClose(this)) {
    if (APP *app = APP::Get())
      app->DoMessageBox(QStringLiteral("Please finish editing before closing the program."),
                        MB_ICONEXCLAMATION);
    return false;
  }
  // Nothing more is asked as the windows go.
  for (UI_DOCUMENT *document : AllDocuments()) document->SetModifiedFlag(false);
  return true;
}

void MAINFRAME::OnCloseAll() {
  if (!AllDocumentsCanClose(this)) {
    if (APP *app = APP::Get())
      app->DoMessageBox(QStringLiteral("Please finish editing before closing all windows."),
                        MB_ICONEXCLAMATION);
    return;
  }
  // The flags are cleared before the windows go, and only after all the documents have agreed.
  for (UI_DOCUMENT *document : AllDocuments()) document->SetModifiedFlag(false);
  CloseChildWindows();
}

void MAINFRAME::CloseChildWindows() {
  if (!MdiArea) return;
  // subWindowList() returns a list of its own, so closing children does not disturb the loop.
  for (QMdiSubWindow *child : MdiArea->subWindowList()) {
    if (auto *frame = dynamic_cast<CHILDFRAME *>(child)) {
      frame->CloseWithoutAsking();
    } else {
      child->close();
    }
  }
}

void MAINFRAME::BuildDocumentCommands() {
  FrameCommands.On(ID_CLOSE_ALL, [this] { OnCloseAll(); });
  FrameCommands.OnUpdate(ID_CLOSE_ALL, [](COMMAND_UI &ui) { ui.Enable(!AllDocuments().isEmpty()); });
}

void MAINFRAME::OnChildFrameClosed() {
  // Focus moves to the tree only when no other child has become active.
  if (MdiArea && !MdiArea->activeSubWindow() && TreeBar) TreeBar->setFocus();
}

void MAINFRAME::RefreshTestsViews() {
  if (APP *app = APP::Get()) app->RefreshTemplateViews(app->GetDocTemplate(DOC_TEMPLATE::TESTS), true);
}
