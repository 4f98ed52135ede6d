#pragma once
// FORM_RECORDING_DEVICE draws nothing: it writes every call a FORM makes as a line of text (a
// display list), with fixed metrics (each character 20 wide, every line 35 high, whatever the
// font), so tests can read what a template laid out. Owned by the test; one thread.
//
//   text 0 -100 Hello          TextOut at (0, -100)
//   drawtext 0 -100 500 -100000 40820 Hello   rectangle and flags (hex)
//   box / fill / roundbox / ellipse / arc / line / picture with their coordinates
//   font Face height weight italic angle charset; pen RRGGBB width; textcolour RRGGBB
//   startdoc title / startpage / endpage / enddoc / abortdoc
// State lines (font, pen, textcolour) are written only when the state changes.
#include <QSet>
#include <QStringList>

#include "certificates/form_device.h"

class FORM_RECORDING_DEVICE : public FORM_DEVICE {
 public:
  static constexpr int32_t CHARACTER_WIDTH = 20;
  static constexpr int32_t LINE_HEIGHT = 35;

  QStringList Lines;
  // The page height the form asks for (0 keeps bottom-left coordinates as the form computes them).
  int32_t PageHeight = 0;
  int MapMode = 0;
  bool FailStartDoc = false;
  bool FailEndDoc = false;
  // Faces IsFontInstalled answers false for (compared ignoring ASCII case).
  QStringList MissingFaces;

  bool StartDoc(const QString &title) override;
  bool EndDoc() override {
    Lines << QStringLiteral("enddoc");
    return !FailEndDoc;
  }
  void AbortDoc() override { Lines << QStringLiteral("abortdoc"); }
  void StartPage() override { Lines << QStringLiteral("startpage"); }
  void EndPage() override { Lines << QStringLiteral("endpage"); }
  void SetMapMode(int mode) override { MapMode = mode; }
  int32_t GetPageHeight() override { return PageHeight; }

  void SelectFont(const FORM_FONT *font) override;
  void SelectPen(const FORM_PEN &pen) override;
  void SetTextColour(COLORREF colour) override;
  bool IsFontInstalled(const QString &face) override;

  FORM_SIZE GetTextExtent(QStringView text) override;
  int32_t GetLineHeight() override { return LINE_HEIGHT; }
  FORM_SIZE MeasureText(QStringView text, int32_t width, unsigned flags) override;

  void TextOut(int32_t x, int32_t y, QStringView text) override;
  void DrawText(QStringView text, const FORM_RECT &rect, unsigned flags) override;
  void Rectangle(const FORM_RECT &rect) override;
  void FillRect(const FORM_RECT &rect, COLORREF colour) override;
  void RoundRect(const FORM_RECT &rect, int32_t cornerWidth, int32_t cornerHeight, COLORREF fill) override;
  void Ellipse(const FORM_RECT &rect) override;
  void Arc(const FORM_RECT &rect, FORM_POINT start, FORM_POINT end) override;
  void Line(FORM_POINT from, FORM_POINT to) override;

  // Loads only what Qt reads as an image from a regular file; records nothing.
  std::unique_ptr<FORM_PICTURE> LoadPicture(const QString &path) override;
  void DrawPicture(const FORM_PICTURE &picture, const FORM_RECT &rect) override;

  // The lines that start with one of the given words (e.g. {"text"}), in order.
  QStringList Filter(const QStringList &words) const;

 private:
  QString CurrentFont = QStringLiteral("default");
  FORM_PEN CurrentPen;
  COLORREF CurrentTextColour = 0;
};

// A colour as the templates write it: RRGGBB in upper-case hexadecimal.
QString ColourToRrggbb(COLORREF colour);
