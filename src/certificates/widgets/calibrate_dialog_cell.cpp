/*
 * Paints a grid cell through its palette: each setter stores colours or blink state and then calls
 * Apply, which asks ShownText and ShownBackground for the pair due now. The running timer is
 * itself the blink state, and each timeout flips Phase between the two blink pairs.
 */
#include "certificates/widgets/calibrate_dialog_cell.h"

#include <QPalette>

READING_CELL::READING_CELL(QWidget *parent) : QLabel(parent) {
  setAutoFillBackground(true);
  setFrameShape(QFrame::Box);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  BlinkTexts[0] = Qt::yellow;
  BlinkTexts[1] = Qt::blue;
  BlinkBackgrounds[0] = Qt::blue;
  BlinkBackgrounds[1] = Qt::yellow;
  connect(&Blink, &QTimer::timeout, this, [this] {
    Phase ^= 1;
    Apply();
  });
  Apply();
}

void READING_CELL::SetColours(const QColor &text, const QColor &background) {
  Text = text;
  Background = background;
  Apply();
}

void READING_CELL::SetBlinkColours(const QColor &text1, const QColor &text2, const QColor &background1,
                                   const QColor &background2) {
  BlinkTexts[0] = text1;
  BlinkTexts[1] = text2;
  BlinkBackgrounds[0] = background1;
  BlinkBackgrounds[1] = background2;
  Apply();
}

void READING_CELL::StartBlink(int periodMs) {
  Phase = 0;
  Blink.start(periodMs);
  Apply();
}

void READING_CELL::StopBlink() {
  // Stopped before Apply, since the shown colours depend on the timer being active; the other way
  // round the cell would be left in a blink pair.
  Blink.stop();
  Phase = 0;
  Apply();
}

QColor READING_CELL::ShownText() const { return IsBlinking() ? BlinkTexts[Phase] : Text; }

QColor READING_CELL::ShownBackground() const { return IsBlinking() ? BlinkBackgrounds[Phase] : Background; }

void READING_CELL::Apply() {
  // Text and background are set together, so a dark desktop palette never leaves a cell unreadable.
  QPalette pal = palette();
  // All three groups are set, so the cell looks the same when its window is inactive or disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Window, ShownBackground());
    pal.setColor(group, QPalette::WindowText, ShownText());
  }
  setPalette(pal);
}
