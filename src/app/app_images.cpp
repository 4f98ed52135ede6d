/*
 * Draws the toolbar, menu and window pictures and the logo with QPainter instead of loading them.
 * One table pairs an id with a glyph and a small mark; DrawIconImage clears an image, scales the
 * painter so that 16 units fill it, and draws the glyph and then the mark. CommandIcon and
 * ResourceIcon split the ids between them and gather two sizes into one QIcon. The drawing
 * functions share one painter and can leave their pen and brush behind for whatever is drawn next.
 * The logo reuses the program's picture at a larger scale.
 */
#include "app/app_images.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "foundation/edition.h"

namespace {

// Every image is drawn on a 16 x 16 grid and scaled, so both sizes come from one drawing.
const QColor kInk(0x2B, 0x3A, 0x4A);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kBlue(0x2F, 0x6D, 0xB5);
const QColor kGreen(0x2E, 0x9E, 0x44);
const QColor kRed(0xD2, 0x3A, 0x2F);
const QColor kOrange(0xE0, 0x8A, 0x1E);
const QColor kSteel(0x8A, 0x96, 0xA3);
const QColor kYellow(0xF2, 0xC2, 0x30);
const QColor kGlass(0xCF, 0xE3, 0xF5);

// The main picture of an icon. Ids may share a glyph and differ only in the mark, as the wrench
// does for adding, renaming and deleting a tool. A new value needs its case in DrawGlyph, or
// nothing is drawn for it.
enum GLYPH {
  NONE,
  PAGE,
  PAGES,
  WRENCH,
  GAUGE,
  GEAR,
  REFRESH,
  PRINTER,
  CASCADE,
  TILE_H,
  TILE_V,
  ARRANGE,
  ABOUT,
  EXIT,
  CALENDAR,
  MARGINS,
  DATABASE,
  TABLE,
  CERTIFICATE,
  LINE_CHART,
  BAR_CHART,
  TARGET,
  TRANSDUCER,
  MAGNIFIER,
  CLIPBOARD,
  PENCIL,
  APP,
  COLUMNS
};
// The mark goes over the finished glyph, so it may cover part of it.
enum OVERLAY { NO_MARK, PLUS, CROSS, EDIT, DOWN, UP, SELECTION, CYCLE };

struct PICTURE_SPEC {
  GLYPH Glyph;
  OVERLAY Mark;
};

// Built on the first call and shared from then on. DrawIconImage compares an iterator from one
// call with the end from another, which works only because both calls return the same table by
// reference. An id may stand here once: a later entry would replace the earlier one.
const QHash<int, PICTURE_SPEC> &Pictures() {
  static const QHash<int, PICTURE_SPEC> table = {
      // commands of the toolbars and menus
      {33981, {PAGE, EDIT}},
      {33975, {WRENCH, PLUS}},
      {33976, {WRENCH, EDIT}},
      {33977, {WRENCH, CROSS}},
      {33994, {GAUGE, NO_MARK}},
      {34019, {GAUGE, NO_MARK}},
      {33997, {GEAR, NO_MARK}},
      {32873, {REFRESH, NO_MARK}},
      {32932, {PAGES, NO_MARK}},
      {32933, {PRINTER, NO_MARK}},
      {33113, {PAGES, SELECTION}},
      {33114, {PRINTER, SELECTION}},
      {57650, {CASCADE, NO_MARK}},
      {57651, {TILE_H, NO_MARK}},
      {57652, {TILE_V, NO_MARK}},
      {57649, {ARRANGE, NO_MARK}},
      {33107, {CASCADE, CROSS}},
      {57664, {ABOUT, NO_MARK}},
      {57665, {EXIT, NO_MARK}},
      {34016, {CALENDAR, NO_MARK}},
      {34030, {CERTIFICATE, CROSS}},
      {34032, {MARGINS, NO_MARK}},
      {34002, {DATABASE, DOWN}},
      {34003, {DATABASE, UP}},
      {34031, {PAGE, CYCLE}},
      {34005, {CERTIFICATE, PLUS}},
      {34018, {LINE_CHART, NO_MARK}},
      {34033, {PENCIL, NO_MARK}},
      {34036, {TABLE, EDIT}},
      {34037, {TABLE, PLUS}},
      {34038, {TABLE, CROSS}},
      {34010, {TABLE, CROSS}},
      {117, {MAGNIFIER, NO_MARK}},
      {34044, {MAGNIFIER, NO_MARK}},
      {34064, {CLIPBOARD, NO_MARK}},
      {33388, {COLUMNS, NO_MARK}},
      {34013, {DATABASE, CYCLE}},
      {34027, {MAGNIFIER, NO_MARK}},
      // window icons
      {1001, {APP, NO_MARK}},
      {1005, {TABLE, NO_MARK}},
      {1007, {LINE_CHART, NO_MARK}},
      {1017, {PAGE, NO_MARK}},
      {1020, {TARGET, NO_MARK}},
      {1023, {TRANSDUCER, NO_MARK}},
      {1025, {CERTIFICATE, NO_MARK}},
      {1027, {BAR_CHART, NO_MARK}},
      {1032, {BAR_CHART, NO_MARK}},
  };
  return table;
}

// Widths are in grid units, so 1.0 is one pixel in a 16 pixel image and two in a 32 pixel one. The
// round cap turns drawPoint into a dot as wide as the pen, which the printer, about and calendar
// pictures use.
QPen Pen(const QColor &c, qreal w = 1.0) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void Page(QPainter &p, const QRectF &r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 3, r.top());
  path.lineTo(r.right(), r.top() + 3);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(Pen(kInk));
  p.setBrush(kPaper);
  p.drawPath(path);
  p.setPen(Pen(kSteel, 0.8));
  // Text lines start 4 below the top and stop short of the bottom edge. For the PAGE glyph, from 1
  // to 15, they fall at 5, 7, 9, 11 and 13.
  for (qreal y = r.top() + 4; y < r.bottom() - 1; y += 2)
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// Drawn upright around the origin, then turned 45 degrees counter-clockwise, so the head points to
// the upper left and the handle to the lower right. Save and restore keep the turn from reaching
// the mark that is drawn next.
void Wrench(QPainter &p) {
  p.save();
  p.translate(8, 8);
  p.rotate(-45);
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(kSteel);
  p.drawRoundedRect(QRectF(-1.3, -1.5, 2.6, 9.0), 1, 1);
  QPainterPath head;
  head.addEllipse(QPointF(0, -4), 3.4, 3.4);
  QPainterPath jaw;
  jaw.addRect(QRectF(-1.2, -8, 2.4, 4.2));
  // The jaw runs from above the head down to -3.8, just past its centre at -4, so subtracting it
  // leaves a slot open at the top.
  p.drawPath(head.subtracted(jaw));
  p.restore();
}

void Gauge(QPainter &p) {
  p.setPen(Pen(kInk));
  p.setBrush(kPaper);
  p.drawEllipse(QPointF(8, 9), 6.5, 6.5);
  p.setPen(Pen(kSteel, 0.8));
  for (int i = 0; i <= 6; ++i) {
    // Seven ticks spread over 240 degrees, from 210 down to -30 in steps of 40. The sine is
    // subtracted because y grows downwards on the image.
    const double a = (210.0 - i * 40.0) * M_PI / 180.0;
    p.drawLine(QPointF(8 + 5.5 * std::cos(a), 9 - 5.5 * std::sin(a)),
               QPointF(8 + 4.3 * std::cos(a), 9 - 4.3 * std::sin(a)));
  }
  p.setPen(Pen(kRed, 1.3));
  p.drawLine(QPointF(8, 9), QPointF(11.5, 5));
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(8, 9), 1.2, 1.2);
}

void Gear(QPainter &p) {
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(kSteel);
  QPainterPath path;
  for (int i = 0; i < 8; ++i) {
    QTransform t;
    t.translate(8, 8);
    t.rotate(i * 45.0);
    QPainterPath tooth;
    tooth.addRect(QRectF(-1.3, -7.2, 2.6, 3));
    // The teeth reach from 7.2 to 4.2 units off the centre and the ring has radius 5, so they
    // overlap. Uniting them before drawing gives one outline; drawn singly, each tooth would show
    // its inner edge.
    path = path.united(t.map(tooth));
  }
  QPainterPath ring;
  ring.addEllipse(QPointF(8, 8), 5, 5);
  path = path.united(ring);
  QPainterPath hole;
  hole.addEllipse(QPointF(8, 8), 2, 2);
  p.drawPath(path.subtracted(hole));
}

// The angle runs counter-clockwise from the right, so 90 points up. The base lies size behind the
// tip and reaches 0.6 of size to either side: tip (15, 8), angle 0 and size 3 give the base
// corners (12, 6.2) and (12, 9.8).
void Arrowhead(QPainter &p, QPointF tip, double angleDeg, const QColor &c, double size = 3) {
  const double a = angleDeg * M_PI / 180.0;
  const QPointF back(tip.x() - size * std::cos(a), tip.y() + size * std::sin(a));
  const QPointF side(-std::sin(a) * size * 0.6, -std::cos(a) * size * 0.6);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(QPolygonF({tip, back + side, back - side}));
}

void Cycle(QPainter &p, QPointF centre, double radius, const QColor &c, double width) {
  p.setPen(Pen(c, width));
  p.setBrush(Qt::NoBrush);
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  // drawArc counts in sixteenths of a degree, counter-clockwise from the right. The arcs cover 30
  // to 180 and 210 to 360 degrees; the gaps leave room for the heads, which sit at 30 and 210
  // degrees (0.87 and 0.5 are their cosine and sine) and point clockwise.
  p.drawArc(box, 30 * 16, 150 * 16);
  p.drawArc(box, 210 * 16, 150 * 16);
  Arrowhead(p, QPointF(centre.x() + radius * 0.87, centre.y() - radius * 0.5 + 1.2), -90, c, radius * 0.7);
  Arrowhead(p, QPointF(centre.x() - radius * 0.87, centre.y() + radius * 0.5 - 1.2), 90, c, radius * 0.7);
}

// The order makes the depth: the body covers the lower edge of the first sheet, and the second
// sheet covers the body, so paper seems to enter behind and leave in front.
void Printer(QPainter &p) {
  p.setPen(Pen(kInk));
  p.setBrush(kPaper);
  p.drawRect(QRectF(4, 1.5, 8, 5));
  p.setBrush(kSteel);
  p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1, 1);
  p.setBrush(kPaper);
  p.drawRect(QRectF(4, 10, 8, 4.5));
  p.setPen(Pen(kGreen, 1.2));
  p.drawPoint(QPointF(12.5, 8));
}

void Window(QPainter &p, const QRectF &r) {
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(kPaper);
  p.drawRect(r);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  // The strip is inset by half the width of the 0.8 pen, so it does not paint over the inner half
  // of the outline.
  p.drawRect(QRectF(r.left() + 0.4, r.top() + 0.4, r.width() - 0.8, 2));
}

void Database(QPainter &p) {
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(kYellow);
  QPainterPath body;
  body.moveTo(2, 4);
  body.lineTo(2, 12);
  // The arc starts at the left end of the line just drawn, (2, 12), and sweeps through the bottom
  // to (12, 12). The full ellipse drawn last closes the top as a lid.
  body.arcTo(QRectF(2, 10, 10, 4), 180, 180);
  body.lineTo(12, 4);
  body.closeSubpath();
  p.drawPath(body);
  p.drawEllipse(QRectF(2, 2, 10, 4));
}

void Table(QPainter &p) {
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(kPaper);
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.setBrush(kBlue);
  p.drawRect(QRectF(1.5, 2.5, 13, 2.5));
  p.setPen(Pen(kSteel, 0.6));
  for (qreal y = 7.5; y < 13; y += 2.5) p.drawLine(QPointF(2, y), QPointF(14, y));
  p.drawLine(QPointF(6, 5), QPointF(6, 13.5));
}

void Chart(QPainter &p, bool bars) {
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(kPaper);
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  if (bars) {
    p.setPen(Qt::NoPen);
    const qreal h[] = {4, 8, 10, 6};
    for (int i = 0; i < 4; ++i) {
      p.setBrush(i % 2 ? kBlue : kGreen);
      // Bars stand on a common base at 13.5, so the top is the base less the height: the second
      // bar, 8 high, starts at 5.5. The last one ends at x 13.1, inside the frame.
      p.drawRect(QRectF(3 + i * 2.7, 13.5 - h[i], 2, h[i]));
    }
    return;
  }
  p.setPen(Pen(kRed, 1.1));
  p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(6, 7), QPointF(9, 9), QPointF(13, 3)}));
}

void Certificate(QPainter &p) {
  Page(p, QRectF(2, 1, 11, 14));
  p.setPen(Pen(kInk, 0.6));
  p.setBrush(kRed);
  p.drawEllipse(QPointF(10, 11), 2.6, 2.6);
  p.setBrush(kYellow);
  p.drawEllipse(QPointF(10, 11), 1.2, 1.2);
}

void Target(QPainter &p) {
  const QColor rings[] = {kRed, kPaper, kRed, kPaper};
  p.setPen(Pen(kInk, 0.6));
  // Largest disc first, since each smaller one is painted over it. The radii are 6.8, 5.1, 3.4 and
  // 1.7, which leaves a white centre.
  for (int i = 0; i < 4; ++i) {
    p.setBrush(rings[i]);
    p.drawEllipse(QPointF(8, 8), 6.8 - i * 1.7, 6.8 - i * 1.7);
  }
}

// The handle comes first so that the lens covers its rounded upper end.
void Magnifier(QPainter &p) {
  p.setPen(Pen(kInk, 2.0));
  p.drawLine(QPointF(10, 10), QPointF(14, 14));
  p.setPen(Pen(kInk, 1.0));
  p.setBrush(kGlass);
  p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
}

// The point (x, y) is where the pencil turns, not its tip: the tip lies 4.5 times scale away to
// the lower left. The edit mark, at (12, 10.5) with scale 0.8, has its tip near (9.5, 13).
void PencilAt(QPainter &p, qreal x, qreal y, qreal scale) {
  p.save();
  p.translate(x, y);
  p.scale(scale, scale);
  p.rotate(45);
  // Dividing by the scale keeps the outline 0.6 grid units wide at either pencil size.
  p.setPen(Pen(kInk, 0.6 / scale));
  p.setBrush(kOrange);
  p.drawRect(QRectF(-1.2, -6, 2.4, 8));
  p.setBrush(kYellow);
  p.drawPolygon(QPolygonF({QPointF(-1.2, 2), QPointF(1.2, 2), QPointF(0, 4.5)}));
  p.restore();
}

void Exit(QPainter &p) {
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(kOrange);
  p.drawRect(QRectF(2, 1.5, 7, 13));
  p.setBrush(kInk);
  p.drawEllipse(QPointF(7.5, 8), 0.6, 0.6);
  p.setPen(Pen(kGreen, 1.6));
  p.drawLine(QPointF(9, 8), QPointF(13, 8));
  Arrowhead(p, QPointF(15, 8), 0, kGreen, 3);
}

void AppPicture(QPainter &p) {
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(8, 8), 7.4, 7.4);
  Wrench(p);
}

void DrawGlyph(QPainter &p, GLYPH glyph) {
  switch (glyph) {
    case PAGE:
      Page(p, QRectF(2.5, 1, 10, 14));
      break;
    case PAGES:
      Page(p, QRectF(1.5, 1, 8, 10));
      Page(p, QRectF(6, 5, 8, 10));
      break;
    case WRENCH:
      Wrench(p);
      break;
    case GAUGE:
      Gauge(p);
      break;
    case GEAR:
      Gear(p);
      break;
    case REFRESH:
      Cycle(p, QPointF(8, 8), 5.2, kGreen, 1.6);
      break;
    case PRINTER:
      Printer(p);
      break;
    case CASCADE:
      Window(p, QRectF(1.5, 1.5, 9, 7));
      Window(p, QRectF(5.5, 6.5, 9, 7.5));
      break;
    case TILE_H:
      Window(p, QRectF(1.5, 1.5, 13, 6));
      Window(p, QRectF(1.5, 8.5, 13, 6));
      break;
    case TILE_V:
      Window(p, QRectF(1.5, 1.5, 6, 13));
      Window(p, QRectF(8.5, 1.5, 6, 13));
      break;
    case ARRANGE:
      for (int i = 0; i < 3; ++i) Window(p, QRectF(1 + i * 5, 10.5, 4, 4));
      break;
    case ABOUT:
      p.setPen(Pen(kInk, 0.8));
      p.setBrush(kBlue);
      p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
      p.setPen(Pen(kPaper, 1.8));
      p.drawLine(QPointF(8, 7.2), QPointF(8, 11.8));
      p.drawPoint(QPointF(8, 4.4));
      break;
    case EXIT:
      Exit(p);
      break;
    case CALENDAR:
      p.setPen(Pen(kInk, 0.8));
      p.setBrush(kPaper);
      p.drawRect(QRectF(1.5, 2.5, 13, 12));
      p.setBrush(kRed);
      p.drawRect(QRectF(1.5, 2.5, 13, 3));
      p.setPen(Pen(kSteel, 1.0));
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) p.drawPoint(QPointF(4 + c * 2.7, 8 + r * 2.2));
      p.setPen(Pen(kBlue, 1.2));
      p.drawLine(QPointF(11, 10), QPointF(11, 12.5));
      break;
    case MARGINS:
      Page(p, QRectF(2.5, 1, 11, 14));
      p.setPen(QPen(kBlue, 0.7, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(4.5, 3, 7, 10));
      break;
    case DATABASE:
      Database(p);
      break;
    case TABLE:
      Table(p);
      break;
    case CERTIFICATE:
      Certificate(p);
      break;
    case LINE_CHART:
      Chart(p, false);
      break;
    case BAR_CHART:
      Chart(p, true);
      break;
    case TARGET:
      Target(p);
      break;
    case TRANSDUCER:
      p.setPen(Pen(kInk, 0.8));
      p.setBrush(kSteel);
      p.drawRect(QRectF(5, 1.5, 6, 9));
      p.setBrush(kInk);
      p.drawRect(QRectF(6.5, 10.5, 3, 4));
      p.setPen(Pen(kGreen, 1.2));
      p.drawLine(QPointF(6.5, 4), QPointF(9.5, 4));
      break;
    case MAGNIFIER:
      Magnifier(p);
      break;
    case CLIPBOARD:
      p.setPen(Pen(kInk, 0.8));
      p.setBrush(kOrange);
      p.drawRoundedRect(QRectF(2, 2.5, 12, 12.5), 1, 1);
      Page(p, QRectF(4, 4.5, 8, 9));
      // Only the brush is set here; the clip's outline uses the steel pen that Page leaves behind.
      // Another drawing call in between would change its colour.
      p.setBrush(kSteel);
      p.drawRect(QRectF(5.5, 1, 5, 3));
      break;
    case PENCIL:
      PencilAt(p, 9, 7, 1.4);
      break;
    case APP:
      AppPicture(p);
      break;
    case COLUMNS:
      Table(p);
      p.setPen(Pen(kRed, 1.0));
      p.drawLine(QPointF(3, 9), QPointF(13, 9));
      Arrowhead(p, QPointF(14, 9), 0, kRed, 2.2);
      Arrowhead(p, QPointF(2, 9), 180, kRed, 2.2);
      break;
    case NONE:
      break;
  }
}

void DrawMark(QPainter &p, OVERLAY mark) {
  switch (mark) {
    case PLUS:
      // The wide white strokes go first and leave a rim of 0.7 units on both sides of the green
      // ones, (3.2 - 1.8) / 2, so the mark stands out from the glyph. The cross does the same.
      p.setPen(Pen(kPaper, 3.2));
      p.drawLine(QPointF(12, 9), QPointF(12, 15));
      p.drawLine(QPointF(9, 12), QPointF(15, 12));
      p.setPen(Pen(kGreen, 1.8));
      p.drawLine(QPointF(12, 9), QPointF(12, 15));
      p.drawLine(QPointF(9, 12), QPointF(15, 12));
      break;
    case CROSS:
      p.setPen(Pen(kPaper, 3.2));
      p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
      p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
      p.setPen(Pen(kRed, 1.8));
      p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
      p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
      break;
    case EDIT:
      PencilAt(p, 12, 10.5, 0.8);
      break;
    case DOWN:
    case UP: {
      const bool down = mark == DOWN;
      p.setPen(Pen(kGreen, 1.8));
      // The shaft ends just inside the head: pointing down, the head's base is at 15 - 3.2 = 11.8
      // and the shaft runs to 12, so no gap shows.
      p.drawLine(QPointF(13, down ? 6 : 14.5), QPointF(13, down ? 12 : 9));
      Arrowhead(p, QPointF(13, down ? 15 : 6), down ? -90 : 90, kGreen, 3.2);
      break;
    }
    case SELECTION:
      p.setPen(Qt::NoPen);
      // Alpha 150 of 255 lets the lower part of the glyph show through the band.
      p.setBrush(QColor(kBlue.red(), kBlue.green(), kBlue.blue(), 150));
      p.drawRect(QRectF(1, 12, 14, 2.5));
      break;
    case CYCLE:
      Cycle(p, QPointF(11.5, 11.5), 3.2, kGreen, 1.3);
      break;
    case NO_MARK:
      break;
  }
}

// An id without a picture fails at the first size and gives a null icon, so callers never get an
// icon with just one of the two sizes.
QIcon IconOf(int id) {
  QIcon icon;
  for (int size : {16, 32}) {
    const QImage image = DrawIconImage(id, size);
    if (image.isNull()) return QIcon();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace

QImage DrawIconImage(int id, int size) {
  const auto it = Pictures().constFind(id);
  if (it == Pictures().constEnd() || size <= 0) return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn on it.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 16.0, size / 16.0);
  DrawGlyph(p, it->Glyph);
  DrawMark(p, it->Mark);
  return image;
}

// Command ids start at 1100, apart from 117, and window icons lie below. An id from the other
// group gives a null icon here even though the table knows it: 1005 has a picture, but only
// ResourceIcon returns it.
QIcon CommandIcon(int commandId) {
  return commandId >= 1100 || commandId == 117 ? IconOf(commandId) : QIcon();
}

// The exact opposite of the test in CommandIcon; change the two together, or an id could be
// answered by both or by neither.
QIcon ResourceIcon(int resourceId) {
  return resourceId < 1100 && resourceId != 117 ? IconOf(resourceId) : QIcon();
}

QPixmap LoadBitmapResource(int id, qreal devicePixelRatio) {
  if (id != IDB_LOGO) return {};
  // A ratio of zero or less counts as 1. At 1.5 the pixmap has 420 x 144 pixels, while the drawing
  // below keeps to 280 x 96 logical units because the ratio is set before the painter starts.
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  QPixmap pixmap(qRound(LOGO_WIDTH * dpr), qRound(LOGO_HEIGHT * dpr));
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The emblem: the program's wrench on a ring, then the brand and the product.
  p.save();
  p.translate(8, 8);
  // Stretches the 16 unit grid to 80 units, so with the shift the emblem fills 8 to 88 of the
  // logo's height of 96.
  p.scale(80.0 / 16.0, 80.0 / 16.0);
  AppPicture(p);
  p.restore();
  // Texts are fitted to the room beside the emblem, whatever the fonts at hand measure.
  const QRectF room(100, 4, LOGO_WIDTH - 108, 56);
  const auto fitted = [&p](const QString &text, int pixels, bool bold, qreal width) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(bold);
    // Shrinks pixel by pixel until the text fits. The smallest size tried is 9, and a text still
    // too wide at 9 is drawn at that size. The starting size must be above 8, or no pixel size is
    // set at all.
    for (; pixels > 8; --pixels) {
      font.setPixelSize(pixels);
      if (QFontMetricsF(font).horizontalAdvance(text) <= width) break;
    }
    p.setFont(font);
  };
  const QString brandText = EDITION::BrandName(EDITION::CurrentBrand()).toUpper();
  fitted(brandText, 46, true, room.width());
  p.setPen(kBlue);
  p.drawText(room, Qt::AlignLeft | Qt::AlignBottom, brandText);
  const QString productText =
      EDITION::ProductName(EDITION::CurrentProduct()) + QStringLiteral("  torque tools");
  fitted(productText, 20, false, room.width());
  p.setPen(kInk);
  p.drawText(QRectF(100, 64, room.width(), 28), Qt::AlignLeft | Qt::AlignTop, productText);
  p.setPen(Pen(kOrange, 3));
  // Runs between the brand, whose box ends at 60, and the product line, whose box begins at 64,
  // and is as wide as the room for both.
  p.drawLine(QPointF(100, 61), QPointF(LOGO_WIDTH - 8, 61));
  return pixmap;
}
