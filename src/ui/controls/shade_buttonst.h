#pragma once
// SHADE_BUTTONST: the owner-drawn button with a pre-computed shaded face (noise, gradients,
// bumps or brushed metal as 8-bit palette images running from the shadow through the face to
// the highlight colour). The dialogs' push buttons take it through BUTTON_SHADER. UI thread;
// the pattern functions are pure and run anywhere.
#include <QImage>
#include <QRgb>
#include <QVector>
#include <functional>

#include "ui/controls/buttonst.h"

class SHADE_BUTTONST : public BUTTONST {
  Q_OBJECT

 public:
  // Shade styles.
  enum SHADE {
    SHS_NOSHADE = 0,
    SHS_NOISE = 1,
    SHS_DIAGSHADE = 2,
    SHS_HSHADE = 3,
    SHS_VSHADE = 4,
    SHS_HBUMP = 5,
    SHS_VBUMP = 6,
    SHS_SOFTBUMP = 7,
    SHS_HARDBUMP = 8,
    SHS_METAL = 9,
  };

  explicit SHADE_BUTTONST(QWidget *parent = nullptr);

  // Builds the normal and hover images for the button's current size, at its device pixel ratio
  // (one pattern pixel per screen pixel on a 200 % screen) and in the colours of its own
  // palette. The shading is rebuilt with the same values when the button's size, ratio or
  // colours change (Qt lays buttons out after they exist).
  void SetShade(int style, uint8_t granularity = 8, uint8_t highlight = 10, uint8_t colouring = 0,
                COLORREF colour = 0);

  const QImage &NormalImage() const { return Normal; }
  const QImage &HoverImage() const { return Hover; }

  // The random source of the noise, uniform over 0 ... 32767; tests install a fixed one.
  static void SetRandomSource(std::function<int()> source);

  // The 256-entry palette from shadow (0) through face (128) to highlight (255).
  static QVector<QRgb> ShadePalette(COLORREF shadow, COLORREF face, COLORREF light);
  // Every palette entry moved toward the colour by percent (limited to 100).
  static void BlendPalette(QImage &image, COLORREF colour, int percent);
  // The pattern of a style as an 8-bit indexed image of w x h (palette not yet set).
  static QImage MakePattern(int style, int w, int h, int granularity, const std::function<int()> &random);

 protected:
  int DrawBackground(QPainter &p, QRect &r) override;
  bool IsDefaultUnderlined() const override { return true; }

 private:
  void Build();
  // What the images were built for: device size and the shadow, face and highlight colours.
  bool IsBuiltFor(QSize deviceSize, const COLORREF (&colours)[3]) const;
  void ImageColours(COLORREF (&colours)[3]) const;
  QSize DeviceSize() const;

  int Style = SHS_NOSHADE;
  uint8_t Granularity = 8;
  uint8_t Highlight = 10;
  uint8_t Colouring = 0;
  COLORREF Colour = 0;
  bool Shaded = false;
  COLORREF BuiltColours[3] = {};
  QImage Normal;
  QImage Hover;
};
