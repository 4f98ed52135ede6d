/*
 * Keeps each control's numeric id as a dynamic property on the widget itself, so there is no
 * separate table to update when widgets are destroyed. FindControl compares these ids while
 * walking down the widget tree.
 */
#include "foundation/widgets/control_id.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr char CONTROL_ID_PROPERTY[] = "zepControlId";

QWidget *FindIn(const QWidget *parent, int id) {
  const QObjectList &children = parent->children();
  // Direct children first: a dialog's own item wins over one nested deeper.
  for (QObject *child : children) {
    auto *w = qobject_cast<QWidget *>(child);
    if (w != nullptr && !w->isWindow() && GetControlId(w) == id) return w;
  }
  // Then each child's subtree in turn; a nested window is skipped with everything inside it.
  for (QObject *child : children) {
    auto *w = qobject_cast<QWidget *>(child);
    if (w == nullptr || w->isWindow()) continue;
    if (QWidget *found = FindIn(w, id)) return found;
  }
  return nullptr;
}

}  // namespace

void SetControlId(QWidget *control, int id) {
  if (control == nullptr) return;
  // Setting an invalid QVariant deletes the property, after which the id reads back as 0.
  control->setProperty(CONTROL_ID_PROPERTY, id == 0 ? QVariant() : QVariant(id));
}

int GetControlId(const QWidget *control) {
  if (control == nullptr) return 0;
  return control->property(CONTROL_ID_PROPERTY).toInt();
}

QWidget *FindControl(const QWidget *dialog, int id) {
  if (dialog == nullptr || id == 0) return nullptr;
  return FindIn(dialog, id);
}
