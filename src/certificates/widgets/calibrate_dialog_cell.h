#pragma once
// READING_CELL: one reading cell of the calibration dialog's grid: a label with its own text and
// background colours that can blink, alternating two colour pairs every period without end.
// Owned by the dialog (Qt child); UI thread only.
#include <QColor>
#include <QLabel>
#include <QTimer>

class READING_CELL : public QLabel {
  Q_OBJECT
 public:
  explicit READING_CELL(QWidget *parent = nullptr);

  // The steady colours (shown whenever the cell does not blink).
  void SetColours(const QColor &text, const QColor &background);
  // The two pairs blinking alternates: (text1 on background1), then (text2 on background2).
  void SetBlinkColours(const QColor &text1, const QColor &text2, const QColor &background1,
                       const QColor &background2);
  void StartBlink(int periodMs);
  // Back to the steady colours.
  void StopBlink();

  bool IsBlinking() const { return Blink.isActive(); }
  QColor TextColour() const { return Text; }
  QColor BackgroundColour() const { return Background; }
  QColor BlinkText(int phase) const { return BlinkTexts[phase & 1]; }
  QColor BlinkBackground(int phase) const { return BlinkBackgrounds[phase & 1]; }
  // The colours drawn now.
  QColor ShownText() const;
  QColor ShownBackground() const;

 private:
  void Apply();

  QTimer Blink;
  int Phase = 0;
  QColor Text{Qt::white};
  QColor Background{Qt::blue};
  QColor BlinkTexts[2];
  QColor BlinkBackgrounds[2];
};
