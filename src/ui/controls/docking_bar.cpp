#include "ui/controls/docking_bar.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScreen>
#include <algorithm>

namespace {

// The smallest band position: the band never comes closer than this to the docked side.
constexpr int MIN_TRACKED = 10;
// The bar's frame allowance, and the further allowance of a bar docked at the left, that the
// smallest thickness keeps beyond the smallest band position.
constexpr int EDGE_ALLOWANCE = 6;
constexpr int LEFT_DOCK_ALLOWANCE = 2;

}  // namespace

// The drag strip as a widget of its own, kept above the bar's other children (a tree that fills
// the bar), so the strip shows and a press on it starts a drag rather than reaching the child.
class SIZEABLE_TOOLBAR_STRIP : public QWidget {
 public:
  explicit SIZEABLE_TOOLBAR_STRIP(SIZEABLE_TOOLBAR *bar) : QWidget(bar), m_Bar(bar) {}

 protected:
  void paintEvent(QPaintEvent *) override {
    // A raised edge: highlight, face, shadow across the strip.
    QPainter p(this);
    const QPalette &pal = palette();
    const QColor lines[3] = {pal.color(QPalette::Light), pal.color(QPalette::Button),
                             pal.color(QPalette::Dark)};
    const bool horizontal = m_Bar->IsHorizontal();
    for (int i = 0; i < 3; ++i) {
      if (horizontal)
        p.fillRect(0, i * height() / 3, width(), height() / 3, lines[i]);
      else
        p.fillRect(i * width() / 3, 0, width() / 3, height(), lines[i]);
    }
  }
  void mousePressEvent(QMouseEvent *e) override {
    if (e->button() != Qt::LeftButton || !m_Bar->OnLButtonDown(BarPoint(e))) QWidget::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent *e) override {
    if (!m_Bar->OnMouseMove(BarPoint(e))) QWidget::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent *e) override {
    if (e->button() != Qt::LeftButton || !m_Bar->OnLButtonUp(BarPoint(e))) QWidget::mouseReleaseEvent(e);
  }

 private:
  QPoint BarPoint(const QMouseEvent *e) const { return mapTo(m_Bar, e->position().toPoint()); }

  SIZEABLE_TOOLBAR *m_Bar;
};

SIZEABLE_TOOLBAR::SIZEABLE_TOOLBAR(QWidget *parent, DWORD barStyle) : QWidget(parent) {
  setMouseTracking(true);
  m_Strip = new SIZEABLE_TOOLBAR_STRIP(this);
  SetBarStyle(barStyle & ~(CBRS_BORDER_ANY | CBRS_GRIPPER));
  // A bar docked at neither side sizes up and down; one at a side sizes left and right.
  const DWORD sideFlags = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
  m_ResizeCursor = (barStyle & sideFlags) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
  m_Strip->setCursor(m_ResizeCursor);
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
  // A layout filling the bar keeps its contents off the strip.
  const FREE_EDGE edge = GetFreeEdge();
  setContentsMargins(edge == EDGE_LEFT ? DRAG_STRIP : 0, edge == EDGE_TOP ? DRAG_STRIP : 0,
                     edge == EDGE_RIGHT ? DRAG_STRIP : 0, edge == EDGE_BOTTOM ? DRAG_STRIP : 0);
  ApplyThickness();
  UpdateDragStrip();
}

int SIZEABLE_TOOLBAR::GetMinimumThickness() const {
  int minimum = MIN_TRACKED + EDGE_ALLOWANCE;
  if ((m_BarStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) &&
      (m_BarStyle & (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)))
    minimum += LEFT_DOCK_ALLOWANCE;
  return minimum;
}

QWidget *SIZEABLE_TOOLBAR::GetStripWidget() const { return m_Strip; }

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
  if (m_Strip) {
    m_Strip->setGeometry(r);
    m_Strip->raise();
  }
}

bool SIZEABLE_TOOLBAR::event(QEvent *event) {
  // A child added later (the tree that fills the bar) would stack above the strip.
  if (event->type() == QEvent::ChildAdded && m_Strip && static_cast<QChildEvent *>(event)->child() != m_Strip)
    m_Strip->raise();
  return QWidget::event(event);
}

void SIZEABLE_TOOLBAR::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  UpdateDragStrip();
}

void SIZEABLE_TOOLBAR::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton || !OnLButtonDown(event->position().toPoint()))
    QWidget::mousePressEvent(event);
}

void SIZEABLE_TOOLBAR::mouseMoveEvent(QMouseEvent *event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseMove(p)) return;
  if (m_DragStrip.contains(p))
    setCursor(m_ResizeCursor);
  else
    unsetCursor();
  QWidget::mouseMoveEvent(event);
}

void SIZEABLE_TOOLBAR::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) OnLButtonUp(event->position().toPoint());
  QWidget::mouseReleaseEvent(event);
}

bool SIZEABLE_TOOLBAR::OnLButtonDown(const QPoint &p) {
  if (m_Tracking || !m_DragStrip.contains(p)) return false;
  switch (GetFreeEdge()) {
    case EDGE_RIGHT:
      m_PressOffset = width() - p.x();
      break;
    case EDGE_LEFT:
      m_PressOffset = p.x();
      break;
    case EDGE_BOTTOM:
      m_PressOffset = height() - p.y();
      break;
    case EDGE_TOP:
      m_PressOffset = p.y();
      break;
  }
  // The press itself keeps the mouse with the widget pressed until the release.
  m_Tracking = true;
  qApp->installEventFilter(this);
  setCursor(m_ResizeCursor);
  MoveTracker(TrackedCoordinate(p));
  return true;
}

bool SIZEABLE_TOOLBAR::OnMouseMove(const QPoint &p) {
  if (!m_Tracking) return false;
  MoveTracker(TrackedCoordinate(p));
  return true;
}

bool SIZEABLE_TOOLBAR::OnLButtonUp(const QPoint &p) {
  if (!m_Tracking) return false;
  MoveTracker(TrackedCoordinate(p));
  // The free edge goes where the band was shown.
  m_Thickness = m_TrackedThickness;
  EndTracking();
  ApplyThickness();
  return true;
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
  m_TrackedThickness = 0;
}

int SIZEABLE_TOOLBAR::ThicknessAt(int coordinate) const {
  const FREE_EDGE edge = GetFreeEdge();
  const int length = IsHorizontal() ? height() : width();
  int t = (edge == EDGE_RIGHT || edge == EDGE_BOTTOM) ? coordinate + m_PressOffset
                                                      : length - coordinate + m_PressOffset;
  // The free edge stays inside the frame's client area (the screen for a bar without a frame).
  QRect limit;
  if (const QWidget *frame = parentWidget())
    limit = QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
  else if (const QScreen *s = screen())
    limit = s->geometry();
  if (limit.isValid()) {
    const QRect bar(mapToGlobal(QPoint(0, 0)), size());
    int most = t;
    switch (edge) {
      case EDGE_RIGHT:
        most = limit.left() + limit.width() - bar.left();
        break;
      case EDGE_LEFT:
        most = bar.left() + bar.width() - limit.left();
        break;
      case EDGE_BOTTOM:
        most = limit.top() + limit.height() - bar.top();
        break;
      case EDGE_TOP:
        most = bar.top() + bar.height() - limit.top();
        break;
    }
    t = std::min(t, most);
  }
  return std::max(GetMinimumThickness(), t);
}

void SIZEABLE_TOOLBAR::MoveTracker(int coordinate) {
  m_TrackedThickness = ThicknessAt(coordinate);
  m_TrackedPosition = m_TrackedThickness - DRAG_STRIP;
  // Band: the bar's length less 2 pixels at each end, across it the strip's place at the new
  // thickness, measured from the docked side.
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
      bottom = top + DRAG_STRIP;
      break;
    case EDGE_TOP:
      top = height() - m_TrackedThickness;
      bottom = top + DRAG_STRIP;
      break;
    case EDGE_RIGHT:
      left = m_TrackedPosition;
      right = left + DRAG_STRIP;
      break;
    case EDGE_LEFT:
      left = width() - m_TrackedThickness;
      right = left + DRAG_STRIP;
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
