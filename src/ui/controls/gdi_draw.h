#pragma once
// The few GDI drawing primitives the owner-drawn controls are specified in, on a QPainter with
// GDI's pixel rules (rectangles exclude their right and bottom edge, lines their end point).
// Free functions; UI thread.
#include <QColor>
#include <QRect>

class QPainter;

namespace GDI_DRAW {

// A one-pixel frame: top and left edges in the first colour, right and bottom in the second.
void Draw3dRect(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight);
// A one-pixel frame in one colour.
void FrameRect(QPainter &p, const QRect &r, const QColor &colour);
// The dotted focus rectangle, in the colour given (a control passes the button-text colour of
// its own palette, which reads on its face); without one in the system button-text colour.
void DrawFocusRect(QPainter &p, const QRect &r, const QColor &colour);
void DrawFocusRect(QPainter &p, const QRect &r);
// A horizontal or vertical line from (x1, y1) towards (x2, y2), the end point left out.
void LineTo(QPainter &p, int x1, int y1, int x2, int y2, const QColor &colour);
// A rectangle shrunk (or grown, for negative values) by dx, dy on each side.
inline QRect Shrunk(const QRect &r, int dx, int dy) { return r.adjusted(dx, dy, -dx, -dy); }

}  // namespace GDI_DRAW
