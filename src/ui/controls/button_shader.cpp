#include "ui/controls/button_shader.h"

#include "ui/controls/shade_buttonst.h"

#include <QPushButton>

BUTTON_SHADER::BUTTON_SHADER() = default;

BUTTON_SHADER::~BUTTON_SHADER() { Clear(); }

void BUTTON_SHADER::Shade(QWidget *dialog, int style) {
  if (style == 0 || !dialog) return;
  if (!Buttons.empty()) {
    if (ShadedDialog == dialog) return;
    Clear();
  }
  // Only plain push buttons: a button of a class of its own (the "bound control member" of the
  // original), a check box, or one another owner-drawn object serves keeps its look.
  const auto children = dialog->findChildren<QPushButton *>();
  for (QPushButton *b : children) {
    if (b->metaObject() != &QPushButton::staticMetaObject || b->isCheckable() ||
        BUTTONST::IsServed(b))
      continue;
    auto shaded = std::make_unique<SHADE_BUTTONST>();
    if (!shaded->SubclassWindow(b)) continue;
    shaded->SetShade(style, 8, 10, 0, 0);
    shaded->SetFlatFocus(true, false);
    Buttons.push_back(std::move(shaded));
  }
  ShadedDialog = dialog;
}

void BUTTON_SHADER::Clear() {
  // Each object lets go of its button (if the button still exists) as it is deleted.
  Buttons.clear();
  ShadedDialog = nullptr;
}
