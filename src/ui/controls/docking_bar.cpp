#include "ui/controls/docking_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScreen>
#include <algorithm>

namespace {

// The smallest tracked position: the band never comes closer than this to the docked side.
constexpr int MIN_TRACKED = 10;
// What a released drag adds to the tracked position (the bar's frame), and the further allowance
// of a bar docked at the left.
constexpr int EDGE_ALLOWANCE = 6;
constexpr int LEFT_DOCK_ALLOWANCE = 2;

}  // namespace

SIZEABLE_TOOLBAR::SIZEABLE_TOOLBAR(QWidget *parent, DWORD barStyle) : QWidget(parent) {
  setMouseTracking(true);
  SetBarStyle(barStyle & ~(CBRS_BORDER_ANY | CBRS_GRIPPER));
  // A bar docked at neither side sizes up and down; one at a side sizes left and right.
  const DWORD sideFlags = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
  m_ResizeCursor = (barStyle & sideFlags) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
  lower();
  ApplyThickness();
}

SIZEABLE_TOOLBAR::~SIZEABLE_TOOLBAR() {
  if (m_Tracking) qApp->removeEventFilter(this);
  delete m_Band.data();
}

void SIZEABLE_TOOLBAR::SetBarStyle(DWORD style) {
  m_BarStyle = style;
  // Only the thickness is fixed; the other direction follows the frame again.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  ApplyThickness();
  UpdateDragStrip();
}

bool SIZEABLE_TOOLBAR::IsHorizontal() const {
  return (m_BarStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
}

SIZEABLE_TOOLBAR::FREE_EDGE SIZEABLE_TOOLBAR::GetFreeEdge() const {
  if (IsHorizontal()) {
    return (m_BarStyle & (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)) ? EDGE_BOTTOM : EDGE_TOP;
  }
  return (m_BarStyle & (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)) ? EDGE_RIGHT : EDGE_LEFT;
}

void SIZEABLE_TOOLBAR::SetThickness(int thickness) {
  m_Thickness = thickness;
  ApplyThickness();
}

QSize SIZEABLE_TOOLBAR::CalcFixedLayout(bool, bool horizontal) const {
  return horizontal ? QSize(32767, m_Thickness) : QSize(m_Thickness, 32767);
}

QSize SIZEABLE_TOOLBAR::sizeHint() const {
  const QSize base = QWidget::sizeHint();
  return IsHorizontal() ? QSize(base.width(), m_Thickness) : QSize(m_Thickness, base.height());
}

void SIZEABLE_TOOLBAR::ApplyThickness() {
  // A fixed thickness makes the frame's layout (or a dock holding the bar) give the bar exactly
  // that much of its side; a bar without a frame is simply resized.
  const int t = std::max(0, m_Thickness);
  if (IsHorizontal()) {
    setFixedHeight(t);
  } else {
    setFixedWidth(t);
  }
  updateGeometry();
  // The frame lays its bars out again now, not at its next pass of posted events.
  if (QWidget *frame = parentWidget()) {
    if (QLayout *layout = frame->layout()) layout->activate();
  }
}

void SIZEABLE_TOOLBAR::UpdateDragStrip() {
  QRect r = rect();
  switch (GetFreeEdge()) {
    case EDGE_BOTTOM:
      r.setTop(r.bottom() + 1 - DRAG_STRIP);
      break;
    case EDGE_TOP:
      r.setBottom(r.top() + DRAG_STRIP - 1);
      break;
    case EDGE_RIGHT:
      r.setLeft(r.right() + 1 - DRAG_STRIP);
      break;
    case EDGE_LEFT:
      r.setRight(r.left() + DRAG_STRIP - 1);
      break;
  }
  m_DragStrip = r;
}

void SIZEABLE_TOOLBAR::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  UpdateDragStrip();
}

void SIZEABLE_TOOLBAR::mousePressEvent(QMouseEvent *event) {
  const QPoint p = event->position().toPoint();
  if (event->button() != Qt::LeftButton || !m_DragStrip.contains(p)) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The press itself keeps the mouse with this widget until the release.
  m_Tracking = true;
  qApp->installEventFilter(this);
  setCursor(m_ResizeCursor);
  m_TrackedPosition = TrackedCoordinate(p);
  MoveTracker();
}

void SIZEABLE_TOOLBAR::mouseMoveEvent(QMouseEvent *event) {
  const QPoint p = event->position().toPoint();
  if (!m_Tracking) {
    if (m_DragStrip.contains(p)) {
      setCursor(m_ResizeCursor);
    } else {
      unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
    return;
  }
  m_TrackedPosition = TrackedCoordinate(p);
  MoveTracker();
}

void SIZEABLE_TOOLBAR::mouseReleaseEvent(QMouseEvent *event) {
  if (m_Tracking && event->button() == Qt::LeftButton) {
    int thickness = m_TrackedPosition + EDGE_ALLOWANCE;
    if ((m_BarStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) &&
        (m_BarStyle & (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT))) {
      thickness += LEFT_DOCK_ALLOWANCE;
    }
    m_Thickness = thickness;
    EndTracking();
    ApplyThickness();
  }
  QWidget::mouseReleaseEvent(event);
}

bool SIZEABLE_TOOLBAR::eventFilter(QObject *watched, QEvent *event) {
  if (m_Tracking) {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
          EndTracking();
          return true;
        }
        break;
      case QEvent::ApplicationDeactivate:
        OnCancelMode();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SIZEABLE_TOOLBAR::OnCancelMode() { EndTracking(); }

void SIZEABLE_TOOLBAR::EndTracking() {
  if (!m_Tracking) return;
  if (m_Band) m_Band->hide();
  qApp->removeEventFilter(this);
  unsetCursor();
  m_Tracking = false;
  m_TrackerBand = QRect();
  m_TrackedPosition = 0;
}

void SIZEABLE_TOOLBAR::MoveTracker() {
  // Keep the edge inside the frame's client area (the screen for a bar without a frame).
  QPoint screenPoint = mapToGlobal(QPoint(m_TrackedPosition, m_TrackedPosition));
  QRect limit;
  if (const QWidget *frame = parentWidget()) {
    limit = QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
  } else if (const QScreen *s = screen()) {
    limit = s->geometry();
  }
  if (limit.isValid()) {
    // Inclusive of the far edge, as the frame's client rectangle counts it.
    if (IsHorizontal()) {
      screenPoint.setY(std::clamp(screenPoint.y(), limit.top(), limit.top() + limit.height()));
    } else {
      screenPoint.setX(std::clamp(screenPoint.x(), limit.left(), limit.left() + limit.width()));
    }
  }
  const QPoint p = mapFromGlobal(screenPoint);
  // Bars with their free edge at the top or left are kept positive as well (the far edge is
  // where the band stops).
  switch (GetFreeEdge()) {
    case EDGE_BOTTOM:
      m_TrackedPosition = std::max(MIN_TRACKED, p.y());
      break;
    case EDGE_TOP:
      m_TrackedPosition = std::max(MIN_TRACKED, height() - p.y());
      break;
    case EDGE_RIGHT:
      m_TrackedPosition = std::max(MIN_TRACKED, p.x());
      break;
    case EDGE_LEFT:
      m_TrackedPosition = std::max(MIN_TRACKED, width() - p.x());
      break;
  }

  // Band: the bar's length less 2 pixels at each end, 3 pixels thick at the tracked position.
  int left = 0, top = 0, right = width(), bottom = height();
  if (IsHorizontal()) {
    left += 2;
    right -= 2;
  } else {
    top += 2;
    bottom -= 2;
  }
  switch (GetFreeEdge()) {
    case EDGE_BOTTOM:
      top = m_TrackedPosition;
      bottom = top + 3;
      break;
    case EDGE_TOP:
      bottom = bottom - m_TrackedPosition;
      top = bottom - 3;
      break;
    case EDGE_RIGHT:
      left = m_TrackedPosition;
      right = left + 3;
      break;
    case EDGE_LEFT:
      right = right - m_TrackedPosition;
      left = right - 3;
      break;
  }
  const QRect band(mapToGlobal(QPoint(left, top)), QSize(right - left, bottom - top));
  ShowBand(band);
}

void SIZEABLE_TOOLBAR::ShowBand(const QRect &screenRect) {
  // The band lives on the top-level window so that it can be shown over the rest of the frame.
  QWidget *host = window() != this ? window() : nullptr;
  if (!m_Band) {
    m_Band = new QRubberBand(QRubberBand::Line, host);
  }
  m_Band->setGeometry(host ? QRect(host->mapFromGlobal(screenRect.topLeft()), screenRect.size())
                           : screenRect);
  m_Band->raise();
  m_Band->show();
  m_TrackerBand = screenRect;
}
