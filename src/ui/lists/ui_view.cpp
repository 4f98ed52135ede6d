/*
 * Enters a view in its document's list on construction and takes it out on destruction, with plain
 * defaults for the overridable hooks.
 */
#include "ui/lists/ui_view.h"

#include <QMdiSubWindow>

UI_VIEW::UI_VIEW(UI_DOCUMENT *document, QWidget *parent) : QWidget(parent), m_Document(document) {
  if (document) document->AddView(this);
}

UI_VIEW::~UI_VIEW() {
  // The QPointer reads null once the document is gone.
  if (m_Document) m_Document->RemoveView(this);
}

QWidget *UI_VIEW::GetParentFrame() const {
  for (QWidget *w = parentWidget(); w; w = w->parentWidget())
    if (qobject_cast<QMdiSubWindow *>(w)) return w;
  return window();
}

void UI_VIEW::OnInitialUpdate() {}
void UI_VIEW::Refresh() {}
LIST_CONTROL *UI_VIEW::GetList() const { return nullptr; }
bool UI_VIEW::CanCloseView() { return true; }
