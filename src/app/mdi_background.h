#pragma once
// MDI_BACKGROUND: the main window's client area where the child windows live. It paints itself
// in the program's background colour with the brand logo in the bottom-right corner, or in the
// system workspace colour without the logo (/G, or a screen of 256 colours or fewer). Owned by
// the main frame; UI thread only.
#include <QMdiArea>

#include "foundation/win_types.h"

class MDI_BACKGROUND : public QMdiArea {
  Q_OBJECT
 public:
  explicit MDI_BACKGROUND(QWidget *parent = nullptr);

  // Whether the logo is drawn: the show-background-picture flag and more than 256 colours.
  static bool IsPictureWanted();
  // The colour chosen (0xFFFFFFFF until the first paint chooses one).
  COLORREF GetBackgroundColour() const { return BackgroundColour; }
  // A new colour, kept until the program ends (the background colour command).
  void SetBackgroundColour(COLORREF colour);
  QColor GetBackgroundQColor();
  void SetBackgroundQColor(const QColor &colour);
  // Where the logo was last drawn (empty before the first paint or without the logo).
  QRect GetPictureRect() const { return PictureRect; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void ChooseColour();

  COLORREF BackgroundColour = 0xFFFFFFFFu;
  QRect PictureRect;
};
