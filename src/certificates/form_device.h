#pragma once
// FORM_DEVICE is what FORM draws on and measures with: one printer job, a PDF, a screen or a
// recording for tests. Coordinates are logical units of 0.1 mm with y growing upwards and the
// origin at the top-left corner of the printable area (so the page lies at negative y), as the
// template language was written for. The owner of a FORM makes the devices; FORM owns the
// printer devices handed to it and borrows a preview device. One thread at a time.
#include <QString>
#include <cstdint>
#include <memory>

#include "foundation/win_types.h"

// Mapping modes a device is put in when a page starts.
constexpr int FORM_MM_LOMETRIC = 2;   // 0.1 mm per unit
constexpr int FORM_MM_LOENGLISH = 4;  // 0.01 inch per unit (zoomed previews)

// Text layout flags of DrawText and MeasureText, with the values of the system's design.
constexpr unsigned FORM_DT_LEFT = 0x0;
constexpr unsigned FORM_DT_CENTER = 0x1;
constexpr unsigned FORM_DT_RIGHT = 0x2;
constexpr unsigned FORM_DT_WORDBREAK = 0x10;
constexpr unsigned FORM_DT_SINGLELINE = 0x20;
constexpr unsigned FORM_DT_NOPREFIX = 0x800;
constexpr unsigned FORM_DT_WORD_ELLIPSIS = 0x40000;

struct FORM_POINT {
  int32_t X = 0;
  int32_t Y = 0;
};

struct FORM_SIZE {
  int32_t Width = 0;
  int32_t Height = 0;
};

// Left/right and top/bottom in logical units; with y up, top is normally above bottom (larger).
struct FORM_RECT {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

// A font as the form asks for it: the cell height in 0.1 mm, the angle in tenths of a degree,
// weight 700 for bold (0 the device's normal weight), and the character set number (0 ANSI,
// 186 BALTIC, 204 RUSSIAN).
struct FORM_FONT {
  QString Face;
  int32_t Height = 0;
  int32_t Escapement = 0;
  int32_t Weight = 0;
  bool Italic = false;
  int32_t CharSet = 0;
  friend bool operator==(const FORM_FONT &, const FORM_FONT &) = default;
};

// A solid pen; width 0 is the thinnest line the device draws.
struct FORM_PEN {
  COLORREF Colour = 0;
  int32_t Width = 0;
  friend bool operator==(const FORM_PEN &, const FORM_PEN &) = default;
};

// A picture loaded by a device; its own size is in screen pixels, which the form takes as
// 0.1 mm. Any device of the same kind can draw it.
class FORM_PICTURE {
 public:
  virtual ~FORM_PICTURE() = default;
  virtual FORM_SIZE GetSize() const = 0;
};

class FORM_DEVICE {
 public:
  virtual ~FORM_DEVICE() = default;

  // Print jobs and pages. StartDoc answers false when the job cannot start; EndDoc whether the
  // job was finished (handed to the spooler, the file written).
  virtual bool StartDoc(const QString &title) = 0;
  virtual bool EndDoc() = 0;
  // After an EndDoc that answered false: the job had no page to print (every page lay outside
  // the range the user chose), so nothing went to the printer.
  virtual bool HadNoPage() const { return false; }
  virtual void AbortDoc() = 0;
  virtual void StartPage() = 0;
  virtual void EndPage() = 0;
  virtual void SetMapMode(int mode) = 0;
  // Height of the printable area in 0.1 mm.
  virtual int32_t GetPageHeight() = 0;

  // Drawing state. A null font puts back the device's own font.
  virtual void SelectFont(const FORM_FONT *font) = 0;
  virtual void SelectPen(const FORM_PEN &pen) = 0;
  virtual void SetTextColour(COLORREF colour) = 0;
  // True when a font family of that name (ASCII case ignored) is installed.
  virtual bool IsFontInstalled(const QString &face) = 0;

  // Measuring in the current font. GetLineHeight is the font's cell height. MeasureText lays the
  // text out as DrawText would with these flags: with FORM_DT_WORDBREAK lines are broken at
  // blanks to fit width (a word wider than that stands alone and widens the result); line feeds
  // always break unless FORM_DT_SINGLELINE. The result is the widest line and the total height.
  virtual FORM_SIZE GetTextExtent(QStringView text) = 0;
  virtual int32_t GetLineHeight() = 0;
  virtual FORM_SIZE MeasureText(QStringView text, int32_t width, unsigned flags) = 0;

  // Drawing. TextOut puts the top-left corner of the text at the point; DrawText lays it out in
  // the rectangle (clipped to it unless the rectangle is open-ended). Rectangle, RoundRect and
  // Arc use the current pen; Rectangle is hollow, RoundRect filled when fill is not
  // COLOUR_UNSET; FillRect has no outline; Ellipse is filled with the device's brush (white).
  virtual void TextOut(int32_t x, int32_t y, QStringView text) = 0;
  virtual void DrawText(QStringView text, const FORM_RECT &rect, unsigned flags) = 0;
  virtual void Rectangle(const FORM_RECT &rect) = 0;
  virtual void FillRect(const FORM_RECT &rect, COLORREF colour) = 0;
  virtual void RoundRect(const FORM_RECT &rect, int32_t cornerWidth, int32_t cornerHeight, COLORREF fill) = 0;
  virtual void Ellipse(const FORM_RECT &rect) = 0;
  // The arc of the ellipse in the rectangle, counter-clockwise from the direction of start to
  // the direction of end (seen from the centre).
  virtual void Arc(const FORM_RECT &rect, FORM_POINT start, FORM_POINT end) = 0;
  virtual void Line(FORM_POINT from, FORM_POINT to) = 0;

  // Pictures: null when the file does not load as a picture.
  virtual std::unique_ptr<FORM_PICTURE> LoadPicture(const QString &path) = 0;
  virtual void DrawPicture(const FORM_PICTURE &picture, const FORM_RECT &rect) = 0;
};
