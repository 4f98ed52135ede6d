#pragma once
// FORM_QT_DEVICE draws a form on a Qt paint device: the template's 0.1 mm units with y up are
// mapped by a QTransform onto the painter's coordinates from the top-left corner of the printable
// area; fonts are sized so that ascent + descent is the form's cell height and are measured with
// the metrics of the target device (QFontMetricsF), so every device lays a page out alike. The
// subclasses give the paint device and the painter: widget, image, PDF, printer, measure-only.
// Owned by whoever owns the device (FORM for printer jobs); user-interface thread.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <vector>

#include "certificates/form_device.h"

class QPaintDevice;
class QFontMetricsF;

class FORM_QT_DEVICE : public FORM_DEVICE {
 public:
  // The page height previews use: an A4 sheet in 0.1 mm.
  static constexpr int32_t A4_PAGE_HEIGHT = 2970;

  ~FORM_QT_DEVICE() override;

  bool StartDoc(const QString &title) override;
  bool EndDoc() override { return true; }
  void AbortDoc() override {}
  void StartPage() override {}
  void EndPage() override {}
  void SetMapMode(int mode) override;
  int32_t GetPageHeight() override;

  void SelectFont(const FORM_FONT *font) override;
  void SelectPen(const FORM_PEN &pen) override;
  void SetTextColour(COLORREF colour) override;
  bool IsFontInstalled(const QString &face) override;

  FORM_SIZE GetTextExtent(QStringView text) override;
  int32_t GetLineHeight() override;
  FORM_SIZE MeasureText(QStringView text, int32_t width, unsigned flags) override;

  void TextOut(int32_t x, int32_t y, QStringView text) override;
  void DrawText(QStringView text, const FORM_RECT &rect, unsigned flags) override;
  void Rectangle(const FORM_RECT &rect) override;
  void FillRect(const FORM_RECT &rect, COLORREF colour) override;
  void RoundRect(const FORM_RECT &rect, int32_t cornerWidth, int32_t cornerHeight, COLORREF fill) override;
  void Ellipse(const FORM_RECT &rect) override;
  void Arc(const FORM_RECT &rect, FORM_POINT start, FORM_POINT end) override;
  void Line(FORM_POINT from, FORM_POINT to) override;

  // Loads through PICTURE, which reads only regular files of sensible size.
  std::unique_ptr<FORM_PICTURE> LoadPicture(const QString &path) override;
  void DrawPicture(const FORM_PICTURE &picture, const FORM_RECT &rect) override;

  // Template units (0.1 mm, y up) to the painter's coordinates.
  const QTransform &GetTransform() const { return Transform; }
  QFont GetQFont() const { return Font; }
  // The installed font family whose name equals face ignoring ASCII case; empty when none.
  static QString FindFamily(const QString &face);

 protected:
  // pageHeight: 0 takes the height of the metrics device's paint area.
  explicit FORM_QT_DEVICE(int32_t pageHeight = 0);
  // The device whose resolution and fonts the layout uses (the target's); it must outlive this
  // object. Subclasses set it in their constructors, before anything else is asked.
  void SetMetricsDevice(QPaintDevice *metrics);
  // Where drawing goes from now on; none while nothing is to be drawn (measuring only, or a
  // page left out of the job). The painter's own transform stays (a preview's zoom).
  void SetPainter(QPainter *painter);
  QPainter *GetPainter() const { return Painter; }
  QPaintDevice *GetMetricsDevice() const { return Metrics; }

 private:
  struct TEXT_LINE {
    QString Text;
    qreal Width = 0;
  };
  void UpdateTransform();
  QFont MakeFont(const FORM_FONT *font);
  qreal CellRatio(const QFont &font);
  QFontMetricsF FontMetrics() const;
  std::vector<TEXT_LINE> LayOut(QStringView text, qreal width, unsigned flags) const;
  QString WithWordEllipsis(const QString &line, qreal width) const;
  QRectF ToPainter(const FORM_RECT &rect) const;
  QPointF ToPainter(int32_t x, int32_t y) const { return Transform.map(QPointF(x, y)); }
  void DrawTextLine(const QString &text, QPointF topLeft);
  QPen LinePen() const;
  int32_t ToUnits(qreal length) const;

  QPaintDevice *Metrics = nullptr;
  QPainter *Painter = nullptr;
  int32_t PageHeight;
  int MapMode = FORM_MM_LOMETRIC;
  QTransform Transform;
  qreal Scale = 1;  // painter units per template unit
  QFont Font;
  FORM_FONT FormFont;  // what Font was made from (Height 0: the device's own font)
  int32_t Escapement = 0;
  FORM_PEN Pen;
  QColor TextColour = Qt::black;
  QHash<QString, qreal> CellRatios;
};
