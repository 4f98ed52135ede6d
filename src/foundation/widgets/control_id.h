#pragma once
// Control ids: our dialogs are laid out in code, and each control is registered under the numeric
// id the design gives it, so field tables and id-based helpers (EnableDlgItems, radio groups,
// field exchange) find it as a dialog item. UI thread.
class QWidget;

// Registers the control under the id (a dynamic property of the widget); 0 removes the id.
void SetControlId(QWidget *control, int id);
// The control, given its id first (for layouts built in one expression).
template <typename W>
W *WithControlId(W *control, int id) {
  SetControlId(control, id);
  return control;
}
// The registered id, or 0 when the widget has none.
int GetControlId(const QWidget *control);
// The first control with that id inside the dialog, searching its children and their children
// (layouts nest controls in frames and group boxes) but not other windows; null when none or
// when id is 0.
QWidget *FindControl(const QWidget *dialog, int id);
