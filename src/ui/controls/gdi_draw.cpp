/*
 * Paints frames, dotted rectangles and straight lines by filling one-pixel strips or single
 * pixels, so the painter's pen plays no part. FrameRect and the focus rectangle without a colour
 * only forward to the fuller versions.
 */
#include "ui/controls/gdi_draw.h"

#include <QPainter>

#include "ui/controls/sys_colours.h"

namespace GDI_DRAW {

void Draw3dRect(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight) {
  const int x = r.x(), y = r.y(), cx = r.width(), cy = r.height();
  if (cx <= 0 || cy <= 0) return;
  // The topLeft strips stop one pixel short, which leaves the top-right and bottom-left corners to
  // bottomRight: at 10 by 5 the top strip is 9 wide, the bottom one 10.
  p.fillRect(x, y, cx - 1, 1, topLeft);
  p.fillRect(x, y, 1, cy - 1, topLeft);
  p.fillRect(x + cx - 1, y, 1, cy, bottomRight);
  p.fillRect(x, y + cy - 1, cx, 1, bottomRight);
}

void FrameRect(QPainter &p, const QRect &r, const QColor &colour) { Draw3dRect(p, r, colour, colour); }

void DrawFocusRect(QPainter &p, const QRect &r) {
  DrawFocusRect(p, r, SYS_COLOURS::SysQColour(COLOR_BTNTEXT));
}

void DrawFocusRect(QPainter &p, const QRect &r, const QColor &c) {
  if (r.width() <= 0 || r.height() <= 0) return;
  // Every other pixel, as the system's focus rectangle.
  const int x2 = r.x() + r.width() - 1, y2 = r.y() + r.height() - 1;
  for (int x = r.x(); x <= x2; x += 2) {
    p.fillRect(x, r.y(), 1, 1, c);
    p.fillRect(x, y2, 1, 1, c);
  }
  for (int y = r.y(); y <= y2; y += 2) {
    p.fillRect(r.x(), y, 1, 1, c);
    p.fillRect(x2, y, 1, 1, c);
  }
}

// A slanted line matches neither branch and draws nothing. Backwards from x 10 to 7 the fill
// starts at 8 and covers 8, 9 and 10.
void LineTo(QPainter &p, int x1, int y1, int x2, int y2, const QColor &colour) {
  if (y1 == y2) {
    if (x2 > x1)
      p.fillRect(x1, y1, x2 - x1, 1, colour);
    else if (x2 < x1)
      p.fillRect(x2 + 1, y1, x1 - x2, 1, colour);
  } else if (x1 == x2) {
    if (y2 > y1)
      p.fillRect(x1, y1, 1, y2 - y1, colour);
    else
      p.fillRect(x1, y2 + 1, 1, y1 - y2, colour);
  }
}

}  // namespace GDI_DRAW
