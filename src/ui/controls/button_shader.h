#pragma once
// BUTTON_SHADER: the member through which a dialog turns all its plain push buttons into shaded
// buttons in one call and frees them again. A plain member of each dialog (dialog base, message
// box, coloured common dialogs, About box). UI thread only.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class SHADE_BUTTONST;

class BUTTON_SHADER {
 public:
  BUTTON_SHADER();
  ~BUTTON_SHADER();
  BUTTON_SHADER(const BUTTON_SHADER &) = delete;
  BUTTON_SHADER &operator=(const BUTTON_SHADER &) = delete;

  // Shades every plain push button of the dialog (not check boxes, not buttons of a class of
  // their own, not buttons another owner-drawn object already serves) with the style, granularity
  // 8, highlight 10, no colouring and flat focus. Style 0 or no dialog: nothing. The same dialog
  // twice: nothing the second time.
  void Shade(QWidget *dialog, int style);
  // Gives the buttons back their plain look and frees the shading objects.
  void Clear();

  int Count() const { return int(Buttons.size()); }
  SHADE_BUTTONST *At(int i) const { return Buttons[size_t(i)].get(); }

 private:
  QPointer<QWidget> ShadedDialog;
  std::vector<std::unique_ptr<SHADE_BUTTONST>> Buttons;
};
