/*
 * Paints the tree's icons in code rather than loading them. BuildTreeImageList asks DrawTreeImage
 * for every index at two scales, and DrawTreeImage picks the drawing function for the index. The
 * drawing functions work in a square of 16 by 16 units with y running down, and the painter's
 * scale turns units into pixels. Within each icon the order of the calls matters, since later
 * shapes cover earlier ones.
 */
#include "app/tree_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kOutline(60, 60, 60);

// A database cylinder in the box (x, y, w, h), body in the fill colour.
void DrawCylinder(QPainter &p, QRectF box, QColor fill) {
  // Half the height of the ellipse that forms each end. A box 14 high gives 2.24.
  const qreal ry = box.height() * 0.16;
  QPainterPath body;
  body.moveTo(box.left(), box.top() + ry);
  body.lineTo(box.left(), box.bottom() - ry);
  // Angles start at the right and run counter-clockwise, so this goes from the left edge through
  // the bottom to the right edge.
  body.arcTo(QRectF(box.left(), box.bottom() - 2 * ry, box.width(), 2 * ry), 180, 180);
  body.lineTo(box.right(), box.top() + ry);
  // The negative sweep returns from right to left along the front of the top ellipse. The lid
  // drawn below covers the hollow this leaves.
  body.arcTo(QRectF(box.left(), box.top(), box.width(), 2 * ry), 0, -180);
  p.setPen(QPen(fill.darker(170), 0.8));
  QLinearGradient shade(box.topLeft(), box.topRight());
  shade.setColorAt(0, fill.lighter(130));
  shade.setColorAt(0.6, fill);
  shade.setColorAt(1, fill.darker(130));
  p.setBrush(shade);
  p.drawPath(body);
  p.setBrush(fill.lighter(150));
  p.drawEllipse(QRectF(box.left(), box.top(), box.width(), 2 * ry));
  // The bands of the stacked discs.
  p.setBrush(Qt::NoBrush);
  for (qreal f : {0.4, 0.68}) {
    const qreal y = box.top() + box.height() * f;
    // drawArc counts in sixteenths of a degree, unlike arcTo. Starting at 180 degrees and sweeping
    // 180 draws only the front half of each band.
    p.drawArc(QRectF(box.left(), y - ry, box.width(), 2 * ry), 180 * 16, 180 * 16);
  }
}

void DrawFactory(QPainter &p) {
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(QColor(160, 160, 170));
  // Drawn before the hall, so that the roof hides its foot.
  p.drawRect(QRectF(11, 1.5, 2.5, 6));  // chimney
  QPainterPath hall;
  hall.moveTo(1, 15);
  hall.lineTo(1, 7);
  hall.lineTo(4.5, 4.5);
  hall.lineTo(4.5, 7);
  hall.lineTo(8, 4.5);
  hall.lineTo(8, 7);
  hall.lineTo(11.5, 4.5);
  hall.lineTo(15, 7);
  hall.lineTo(15, 15);
  hall.closeSubpath();
  p.setBrush(QColor(200, 120, 80));
  p.drawPath(hall);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 230, 140));
  for (qreal x : {2.5, 6.5, 10.5}) p.drawRect(QRectF(x, 9, 2.5, 2.5));
  p.setBrush(QColor(90, 70, 60));
  p.drawRect(QRectF(12, 12, 2, 3));
  p.setBrush(QColor(200, 200, 210, 200));
  p.drawEllipse(QRectF(11.5, 0, 3, 2));
}

void DrawSpanner(QPainter &p) {
  p.save();
  // Moves the origin to the middle of the icon, so that the spanner can be drawn upright around it
  // and turned as a whole. The negative angle turns it counter-clockwise, which puts the head at
  // the upper left. The restore at the end keeps this from affecting later drawing.
  p.translate(8, 8);
  p.rotate(-45);
  const QColor steel(120, 130, 145);
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(steel);
  p.drawRoundedRect(QRectF(-1.6, -3, 3.2, 10.5), 1.2, 1.2);  // handle
  // The open jaw: a ring with a slot cut out at the top.
  QPainterPath head;
  head.addEllipse(QPointF(0, -4.5), 3.6, 3.6);
  QPainterPath slot;
  // The slot starts at -9, beyond the ring's top at -8.1, so subtracting it opens the outline
  // instead of leaving a hole.
  slot.addRect(QRectF(-1.5, -9, 3, 5));
  p.drawPath(head.subtracted(slot));
  p.setPen(QPen(steel.lighter(150), 0.7));
  p.drawLine(QPointF(-0.6, 0), QPointF(-0.6, 6.5));
  p.restore();
}

void DrawTable(QPainter &p) {
  const QRectF r(1.5, 3, 13, 10.5);
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(Qt::white);
  p.drawRect(r);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(70, 110, 190));
  p.drawRect(QRectF(r.left(), r.top(), r.width(), 2.5));
  p.setPen(QPen(QColor(150, 150, 160), 0.6));
  for (qreal y : {8.0, 10.75}) p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
  p.drawLine(QPointF(6, r.top() + 2.5), QPointF(6, r.bottom()));
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(Qt::NoBrush);
  // The frame is drawn a second time because the header bar and the grid lines have painted over
  // its inner edge.
  p.drawRect(r);
}

void DrawCertificate(QPainter &p) {
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(QColor(255, 252, 235));
  p.drawRect(QRectF(1.5, 1.5, 12, 13));
  p.setPen(QPen(QColor(110, 110, 130), 0.8));
  p.drawLine(QPointF(3.5, 4), QPointF(11.5, 4));
  for (qreal y : {6.5, 8.5}) p.drawLine(QPointF(3.5, y), QPointF(10, y));
  // Ribbons under the seal.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(170, 20, 20));
  QPolygonF ribbon;
  ribbon << QPointF(9.5, 12) << QPointF(8.8, 15.8) << QPointF(10.4, 14.8) << QPointF(11.2, 15.8)
         << QPointF(12.6, 12);
  // Painted before the seal, which hides the ribbons' upper edge.
  p.drawPolygon(ribbon);
  p.setPen(QPen(QColor(120, 0, 0), 0.7));
  p.setBrush(QColor(215, 35, 35));
  p.drawEllipse(QPointF(11, 11), 3.2, 3.2);
  p.setPen(QPen(QColor(255, 200, 200), 0.6));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(11, 11), 1.7, 1.7);
}

void DrawChart(QPainter &p) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2, 1.5, 13, 12.5));
  p.setPen(QPen(kOutline, 1.0));
  p.drawLine(QPointF(2, 1), QPointF(2, 14));
  p.drawLine(QPointF(2, 14), QPointF(15.5, 14));
  p.setPen(QPen(QColor(30, 90, 200), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Smaller y is higher, so the curve rises overall from 12 at the left to 3 at the right, with a
  // dip at the third point.
  const QPointF curve[] = {{3, 12}, {6, 8}, {8.5, 10}, {11, 4.5}, {14.5, 3}};
  p.drawPolyline(curve, 5);
  p.setPen(QPen(QColor(210, 50, 40), 1.0, Qt::DashLine));
  p.drawLine(QPointF(3, 6.5), QPointF(15, 6.5));
}

void DrawWarning(QPainter &p) {
  QPolygonF triangle;
  triangle << QPointF(8, 1) << QPointF(15.3, 14.5) << QPointF(0.7, 14.5);
  p.setPen(QPen(QColor(130, 90, 0), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(255, 205, 30));
  p.drawPolygon(triangle);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRoundedRect(QRectF(7.1, 5, 1.8, 5.5), 0.8, 0.8);
  p.drawEllipse(QPointF(8, 12.3), 1.0, 1.0);
}

// Made to lie over an icon already painted: the white ring sets it off from what is below.
void DrawCBadge(QPainter &p) {
  p.setPen(QPen(Qt::white, 0.8));
  p.setBrush(QColor(210, 25, 25));
  p.drawEllipse(QPointF(11.8, 11.8), 4.0, 4.0);
  QFont font;
  // A size in pixels is taken in the painter's units, so the letter grows with the icon and does
  // not depend on the screen's resolution.
  font.setPixelSize(7);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  // The text box has the same centre and the same width of 8 as the circle, which centres the
  // letter in it.
  p.drawText(QRectF(7.8, 7.8, 8, 8), Qt::AlignCenter, QStringLiteral("C"));
}

}  // namespace

QImage DrawTreeImage(int index, qreal scale) {
  // Scale 1 gives 16 pixels and scale 2 gives 32.
  const int side = qRound(16 * scale);
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined content, so it must be cleared before painting.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(scale, scale);
  // The numbers are those of TREE_HOLDER::IMAGE and must change together with it. An index outside
  // them leaves the image transparent.
  switch (index) {
    case 0:
      DrawFactory(p);
      break;
    case 1:
      DrawCylinder(p, QRectF(2.5, 1, 11, 14), QColor(60, 120, 210));
      break;
    case 2:
      DrawSpanner(p);
      break;
    case 3:
      DrawCylinder(p, QRectF(3.5, 3, 9, 11), QColor(70, 165, 110));
      break;
    case 4:
      DrawTable(p);
      break;
    case 5:
      DrawCertificate(p);
      break;
    case 6:
      DrawChart(p);
      break;
    case 7:
      DrawWarning(p);
      break;
    case 8:
      DrawWarning(p);
      DrawCBadge(p);
      break;
    default:
      break;
  }
  return image;
}

QList<QIcon> BuildTreeImageList() {
  QList<QIcon> icons;
  // The position in the list is the image index, so icons must be appended in index order.
  for (int i = 0; i < TREE_IMAGE_COUNT; ++i) {
    QIcon icon;
    for (qreal scale : {1.0, 2.0}) {
      QPixmap pixmap = QPixmap::fromImage(DrawTreeImage(i, scale));
      // Marks the 32-pixel version as a 16-unit icon for screens of double density; without it,
      // the pixmap would count as a larger icon.
      pixmap.setDevicePixelRatio(scale);
      icon.addPixmap(pixmap);
    }
    icons.append(icon);
  }
  return icons;
}
