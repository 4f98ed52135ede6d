#include "certificates/widgets/form_qt_device.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "foundation/cruntime.h"
#include "ui/controls/picture_ctrl.h"
#include "ui/controls/sys_colours.h"

namespace {

// The cell height of the device's own font: 10 points.
constexpr int32_t DEFAULT_CELL_HEIGHT = 35;
// Size at which a face's cell height per pixel is measured (large, so rounding does not show).
constexpr qreal REFERENCE_PIXELS = 1000;

// A picture as the Qt devices draw it; PICTURE keeps the target of the latest drawing, so the
// same picture can go to every copy in turn.
class FORM_QT_PICTURE : public FORM_PICTURE {
 public:
  FORM_SIZE GetSize() const override { return {Picture.GetSize().width(), Picture.GetSize().height()}; }
  mutable PICTURE Picture;
  // A still picture is rendered once: drawn again (the next page's header) it is the same image,
  // which a PDF then holds once.
  mutable bool Rendered = false;
};

QColor ToQColor(COLORREF colour) { return SYS_COLOURS::ToQColor(colour); }

qreal Advance(const QFontMetricsF &metrics, QStringView text) {
  return metrics.horizontalAdvance(text.toString());
}

}  // namespace

FORM_QT_DEVICE::FORM_QT_DEVICE(int32_t pageHeight) : PageHeight(pageHeight) {}

void FORM_QT_DEVICE::SetMetricsDevice(QPaintDevice *metrics) {
  Metrics = metrics;
  CellRatios.clear();
  UpdateTransform();
}

FORM_QT_DEVICE::~FORM_QT_DEVICE() = default;

bool FORM_QT_DEVICE::StartDoc(const QString &) { return true; }

void FORM_QT_DEVICE::SetPainter(QPainter *painter) { Painter = painter; }

void FORM_QT_DEVICE::SetMapMode(int mode) {
  if (mode == MapMode) return;
  MapMode = mode;
  UpdateTransform();
}

// 0.1 mm (or 0.01 inch) per unit, y up, origin at the painter's origin: the top-left corner of
// the printable area on printers, of the page in a PDF, of the sheet on screen.
void FORM_QT_DEVICE::UpdateTransform() {
  const qreal unitsPerInch = MapMode == FORM_MM_LOENGLISH ? 100.0 : 254.0;
  const qreal sx = Metrics->logicalDpiX() / unitsPerInch;
  const qreal sy = Metrics->logicalDpiY() / unitsPerInch;
  Transform = QTransform(sx, 0, 0, -sy, 0, 0);
  Scale = sy;
  Font = MakeFont(FormFont.Height > 0 ? &FormFont : nullptr);
}

int32_t FORM_QT_DEVICE::GetPageHeight() { return PageHeight > 0 ? PageHeight : Metrics->heightMM() * 10; }

QString FORM_QT_DEVICE::FindFamily(const QString &face) {
  if (face.isEmpty()) return QString();
  const QStringList families = QFontDatabase::families();
  for (const QString &family : families)
    if (CRT::EqualsNoCase(family, face)) return family;
  return QString();
}

bool FORM_QT_DEVICE::IsFontInstalled(const QString &face) { return !FindFamily(face).isEmpty(); }

// Ascent + descent per pixel of font size, measured once per face and style.
qreal FORM_QT_DEVICE::CellRatio(const QFont &font) {
  const QString key =
      font.families().join(u',') + QString::number(font.weight()) + (font.italic() ? u'i' : u'-');
  const auto it = CellRatios.constFind(key);
  if (it != CellRatios.constEnd()) return *it;
  QFont reference = font;
  reference.setPointSizeF(REFERENCE_PIXELS * 72.0 / Metrics->logicalDpiY());
  const QFontMetricsF metrics(reference, Metrics);
  qreal ratio = (metrics.ascent() + metrics.descent()) / REFERENCE_PIXELS;
  if (!(ratio > 0)) ratio = 1;
  CellRatios.insert(key, ratio);
  return ratio;
}

QFont FORM_QT_DEVICE::MakeFont(const FORM_FONT *font) {
  QFont made;
  QString family = font ? FindFamily(font->Face) : QString();
  // A face that is not installed is asked for by name: fontconfig substitutes one.
  if (family.isEmpty() && font) family = font->Face;
  if (!family.isEmpty()) made.setFamilies({family});
  made.setWeight(font && font->Weight > 0 ? QFont::Weight(std::clamp(font->Weight, 1, 1000)) : QFont::Normal);
  made.setItalic(font && font->Italic);
  // Unhinted outlines without kerning: widths grow with the size alone, so a line measures the
  // same in 0.1 mm on a screen, a PDF and a printer.
  made.setKerning(false);
  made.setHintingPreference(QFont::PreferNoHinting);
  made.setStyleStrategy(QFont::PreferOutline);
  const int32_t cell = font && font->Height > 0 ? font->Height : DEFAULT_CELL_HEIGHT;
  const qreal pixels = std::max<qreal>(cell * Scale / CellRatio(made), 0.01);
  made.setPointSizeF(pixels * 72.0 / Metrics->logicalDpiY());
  return made;
}

void FORM_QT_DEVICE::SelectFont(const FORM_FONT *font) {
  FormFont = font ? *font : FORM_FONT();
  Escapement = font ? font->Escapement : 0;
  Font = MakeFont(font);
}

void FORM_QT_DEVICE::SelectPen(const FORM_PEN &pen) { Pen = pen; }

void FORM_QT_DEVICE::SetTextColour(COLORREF colour) { TextColour = ToQColor(colour); }

QFontMetricsF FORM_QT_DEVICE::FontMetrics() const { return QFontMetricsF(Font, Metrics); }

// Lengths in template units are whole numbers; a measured width is rounded up so that a text
// drawn in a rectangle of its measured width is never clipped.
int32_t FORM_QT_DEVICE::ToUnits(qreal length) const {
  const qreal units = length / Scale;
  return int32_t(std::clamp<qreal>(std::ceil(units - 1e-3), INT32_MIN, INT32_MAX));
}

FORM_SIZE FORM_QT_DEVICE::GetTextExtent(QStringView text) {
  return {ToUnits(Advance(FontMetrics(), text)), GetLineHeight()};
}

int32_t FORM_QT_DEVICE::GetLineHeight() {
  const QFontMetricsF metrics = FontMetrics();
  return int32_t(std::lround((metrics.ascent() + metrics.descent()) / Scale));
}

// Lines as DrawText lays them out: line feeds break unless single-line; with word breaks the
// words are put on a line while they fit, and a word wider than the width stands alone.
std::vector<FORM_QT_DEVICE::TEXT_LINE> FORM_QT_DEVICE::LayOut(QStringView text, qreal width,
                                                              unsigned flags) const {
  const QFontMetricsF metrics = FontMetrics();
  std::vector<TEXT_LINE> lines;
  QString plain = text.toString();
  plain.remove(u'\r');
  const QStringList paragraphs = (flags & FORM_DT_SINGLELINE) ? QStringList{plain} : plain.split(u'\n');
  for (const QString &paragraph : paragraphs) {
    if (!(flags & FORM_DT_WORDBREAK)) {
      lines.push_back({paragraph, Advance(metrics, paragraph)});
      continue;
    }
    QString current;
    bool started = false;
    for (const QString &word : paragraph.split(u' ')) {
      const QString candidate = started ? current + u' ' + word : word;
      if (started && Advance(metrics, candidate) > width) {
        lines.push_back({current, Advance(metrics, current)});
        current = word;
      } else {
        current = candidate;
      }
      started = true;
    }
    lines.push_back({current, Advance(metrics, current)});
  }
  return lines;
}

// A line too wide for the width ends with "..." after the last whole word that leaves room for
// it; when not even the first word does, inside that word.
QString FORM_QT_DEVICE::WithWordEllipsis(const QString &line, qreal width) const {
  const QFontMetricsF metrics = FontMetrics();
  if (Advance(metrics, line) <= width) return line;
  const QString dots = QStringLiteral("...");
  for (qsizetype blank = line.lastIndexOf(u' '); blank > 0; blank = line.lastIndexOf(u' ', blank - 1)) {
    const QString shortened = line.left(blank).trimmed() + dots;
    if (!line.left(blank).trimmed().isEmpty() && Advance(metrics, shortened) <= width) return shortened;
  }
  for (qsizetype length = line.size() - 1; length > 0; --length) {
    const QString shortened = line.left(length) + dots;
    if (Advance(metrics, shortened) <= width) return shortened;
  }
  return dots;
}

QRectF FORM_QT_DEVICE::ToPainter(const FORM_RECT &rect) const {
  return QRectF(ToPainter(rect.Left, rect.Top), ToPainter(rect.Right, rect.Bottom)).normalized();
}

// The text's cell has its top-left corner at the point; a font with an angle turns about it.
void FORM_QT_DEVICE::DrawTextLine(const QString &text, QPointF topLeft) {
  const qreal ascent = FontMetrics().ascent();
  if (Escapement == 0) {
    Painter->drawText(QPointF(topLeft.x(), topLeft.y() + ascent), text);
    return;
  }
  Painter->save();
  Painter->translate(topLeft);
  Painter->rotate(-Escapement / 10.0);
  Painter->drawText(QPointF(0, ascent), text);
  Painter->restore();
}

void FORM_QT_DEVICE::TextOut(int32_t x, int32_t y, QStringView text) {
  if (!Painter || text.isEmpty()) return;
  Painter->save();
  Painter->setFont(Font);
  Painter->setPen(TextColour);
  DrawTextLine(text.toString(), ToPainter(x, y));
  Painter->restore();
}

void FORM_QT_DEVICE::DrawText(QStringView text, const FORM_RECT &rect, unsigned flags) {
  if (!Painter || text.isEmpty()) return;
  const QRectF area = ToPainter(rect);
  std::vector<TEXT_LINE> lines = LayOut(text, area.width(), flags);
  const QFontMetricsF metrics = FontMetrics();
  if ((flags & FORM_DT_WORD_ELLIPSIS) && (flags & FORM_DT_SINGLELINE))
    for (TEXT_LINE &line : lines) {
      line.Text = WithWordEllipsis(line.Text, area.width());
      line.Width = Advance(metrics, line.Text);
    }
  // Lines step by the whole cell height the device reports, as they are counted when measured.
  const qreal lineHeight = GetLineHeight() * Scale;
  Painter->save();
  Painter->setFont(Font);
  Painter->setPen(TextColour);
  if (Escapement == 0) Painter->setClipRect(area, Qt::IntersectClip);
  qreal top = area.top();
  for (const TEXT_LINE &line : lines) {
    if (top >= area.bottom() - 1e-6) break;
    qreal left = area.left();
    if (flags & FORM_DT_CENTER) left += (area.width() - line.Width) / 2;
    if (flags & FORM_DT_RIGHT) left = area.right() - line.Width;
    DrawTextLine(line.Text, QPointF(left, top));
    top += lineHeight;
  }
  Painter->restore();
}

FORM_SIZE FORM_QT_DEVICE::MeasureText(QStringView text, int32_t width, unsigned flags) {
  if (text.isEmpty()) return {};
  const std::vector<TEXT_LINE> lines = LayOut(text, std::max(width, 0) * Scale, flags);
  qreal widest = 0;
  for (const TEXT_LINE &line : lines) widest = std::max(widest, line.Width);
  const int64_t height = int64_t(lines.size()) * GetLineHeight();
  return {ToUnits(widest), int32_t(std::min<int64_t>(height, INT32_MAX))};
}

// GDI's pens: width 0 is the thinnest line the device draws; wider pens have round ends and
// joins.
QPen FORM_QT_DEVICE::LinePen() const {
  QPen pen(ToQColor(Pen.Colour));
  pen.setWidthF(Pen.Width > 0 ? Pen.Width * Scale : 0);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

void FORM_QT_DEVICE::Rectangle(const FORM_RECT &rect) {
  if (!Painter) return;
  Painter->save();
  Painter->setPen(LinePen());
  Painter->setBrush(Qt::NoBrush);
  Painter->drawRect(ToPainter(rect));
  Painter->restore();
}

void FORM_QT_DEVICE::FillRect(const FORM_RECT &rect, COLORREF colour) {
  if (Painter) Painter->fillRect(ToPainter(rect), ToQColor(colour));
}

void FORM_QT_DEVICE::RoundRect(const FORM_RECT &rect, int32_t cornerWidth, int32_t cornerHeight,
                               COLORREF fill) {
  if (!Painter) return;
  Painter->save();
  Painter->setPen(LinePen());
  Painter->setBrush(fill == COLOUR_UNSET ? QBrush(Qt::NoBrush) : QBrush(ToQColor(fill)));
  Painter->drawRoundedRect(ToPainter(rect), std::abs(cornerWidth) * Scale / 2,
                           std::abs(cornerHeight) * Scale / 2, Qt::AbsoluteSize);
  Painter->restore();
}

void FORM_QT_DEVICE::Ellipse(const FORM_RECT &rect) {
  if (!Painter) return;
  Painter->save();
  Painter->setPen(LinePen());
  Painter->setBrush(Qt::white);
  Painter->drawEllipse(ToPainter(rect));
  Painter->restore();
}

// The arc runs counter-clockwise (as seen on the page) from where the line from the centre to
// start meets the ellipse to where the line to end meets it; Qt's angles are parametric, so the
// directions are turned into the ellipse's own angles first.
void FORM_QT_DEVICE::Arc(const FORM_RECT &rect, FORM_POINT start, FORM_POINT end) {
  if (!Painter) return;
  const qreal cx = (qreal(rect.Left) + rect.Right) / 2;
  const qreal cy = (qreal(rect.Top) + rect.Bottom) / 2;
  const qreal a = std::abs(qreal(rect.Right) - rect.Left) / 2;
  const qreal b = std::abs(qreal(rect.Top) - rect.Bottom) / 2;
  if (a <= 0 || b <= 0) return;
  const auto parametric = [&](FORM_POINT p) {
    const qreal direction = std::atan2(p.Y - cy, p.X - cx);
    return std::atan2(std::sin(direction) / b, std::cos(direction) / a) * 180.0 / M_PI;
  };
  const qreal from = parametric(start);
  qreal span = parametric(end) - from;
  while (span <= 0) span += 360;
  const QRectF area = ToPainter(rect);
  QPainterPath path;
  path.arcMoveTo(area, from);
  path.arcTo(area, from, span);
  Painter->save();
  Painter->setPen(LinePen());
  Painter->setBrush(Qt::NoBrush);
  Painter->drawPath(path);
  Painter->restore();
}

void FORM_QT_DEVICE::Line(FORM_POINT from, FORM_POINT to) {
  if (!Painter) return;
  Painter->save();
  Painter->setPen(LinePen());
  Painter->drawLine(ToPainter(from.X, from.Y), ToPainter(to.X, to.Y));
  Painter->restore();
}

std::unique_ptr<FORM_PICTURE> FORM_QT_DEVICE::LoadPicture(const QString &path) {
  auto picture = std::make_unique<FORM_QT_PICTURE>();
  if (!picture->Picture.LoadFromFile(path)) return nullptr;
  return picture;
}

void FORM_QT_DEVICE::DrawPicture(const FORM_PICTURE &picture, const FORM_RECT &rect) {
  const auto *qtPicture = dynamic_cast<const FORM_QT_PICTURE *>(&picture);
  if (!Painter || !qtPicture) return;
  PICTURE &image = qtPicture->Picture;
  // No target window: a preview repaints itself, and PICTURE asking a window to repaint from
  // inside its paint would never stop.
  image.SetTarget(nullptr, ToPainter(rect).toAlignedRect());
  if (!qtPicture->Rendered) {
    bool rendered = image.Render();
    if (!rendered && image.IsAnimated()) {
      // A page shows an animated picture's first frame.
      image.StopAnimation();
      rendered = !image.GetOffscreen().isNull();
    }
    if (!rendered) return;
    qtPicture->Rendered = true;
  }
  Painter->save();
  Painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  image.Paint(*Painter);
  Painter->restore();
}
