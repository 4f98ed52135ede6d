/*
 * Shows one page of an A4 form and turns commands, mouse, wheel and keys into changes of page,
 * zoom or scroll position. The two scroll bars hold the scroll position in pixels, and a change of
 * either value repaints the view. A new zoom goes through RecalcScrollSizes, which derives the
 * page extent in form units and then lays out the bars; paintEvent places the sheet from the same
 * extent. OnInitialUpdate has to run first: until then the zoom is 0, and sizing and saving do
 * nothing.
 */
#include "certificates/widgets/form_view.h"

#include <QApplication>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "ui/lists/general_view_services.h"

namespace {

const QString ZOOM_VALUE = u"Zoom Factor"_qs;

}  // namespace

QCursor FORM_VIEW::ZoomCursor(bool zoomIn) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 2));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(2, 2, 18, 18));
  painter.drawLine(QPointF(6, 11), QPointF(16, 11));
  if (zoomIn) painter.drawLine(QPointF(11, 6), QPointF(11, 16));
  painter.setPen(QPen(Qt::black, 4));
  painter.drawLine(QPointF(18, 18), QPointF(29, 29));
  // The hot spot is the centre of the lens: the circle starts at 2 and is 18 wide, so 2 + 9 = 11
  // both ways.
  return QCursor(pixmap, 11, 11);
}

FORM_VIEW::FORM_VIEW(UI_DOCUMENT *document, QWidget *parent)
    : UI_VIEW(document, parent),
      HorizontalBar(new QScrollBar(Qt::Horizontal, this)),
      VerticalBar(new QScrollBar(Qt::Vertical, this)) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Qt does not clear the background for an opaque widget, so paintEvent has to fill the whole
  // area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Code that moves a bar needs no update() of its own: a changed value asks for the repaint.
  for (QScrollBar *bar : {HorizontalBar, VerticalBar})
    connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
  UpdateCursor(Qt::NoModifier);
}

FORM_VIEW::~FORM_VIEW() { SaveZoomFactor(); }

// Resets the page, drag and zoom, then reads the zoom saved under the view's name. The zoom must
// be settled before RecalcScrollSizes, which sizes the page by it, and the subclass hears of page
// 1 before the first layout.
void FORM_VIEW::OnInitialUpdate() {
  UI_VIEW::OnInitialUpdate();
  Page = 1;
  PageCount = 0;
  DragStart = DragScrollStart = QPoint(-1, -1);
  Dragged = false;
  ZoomFactor = 1.0;
  double stored = 0;
  ZoomKeyPath = APP_SERVICES::ApplicationRegistryKey() + u"\\"_qs + GetViewName();
  REGKEY key(HKEY_CURRENT_USER, ZoomKeyPath);
  // A value that is no number, or outside the range, reads as 1.0.
  if (key.ReadDouble(ZOOM_VALUE, stored) && stored >= MIN_STORED_ZOOM && stored <= MAX_STORED_ZOOM)
    ZoomFactor = stored;
  OnPageChanged();
  RecalcScrollSizes();
  if (QWidget *frame = GetParentFrame(); frame && frame != this) frame->showMaximized();
}

// Does nothing before the initial update, when there is neither a zoom nor a key path to save
// under.
void FORM_VIEW::SaveZoomFactor() const {
  if (ZoomFactor <= 0 || ZoomKeyPath.isEmpty()) return;
  REGKEY key(HKEY_CURRENT_USER, ZoomKeyPath);
  key.WriteDouble(ZOOM_VALUE, ZoomFactor);
}

// An inch is 254 units of 0.1 mm. At 96 dots per inch a unit is about 0.378 pixels, so the 2100
// units across a portrait sheet take 794 pixels.
double FORM_VIEW::PixelsPerUnit() const { return logicalDpiX() / 254.0; }

// Extents are in form units, not pixels. At zoom 1.5 a portrait page is 3150 by 4455 units, and a
// thirtieth of that, 105 by 148, is the scroll step.
void FORM_VIEW::RecalcScrollSizes() {
  if (ZoomFactor == 0) return;
  const int width = int((IsPortrait() ? 2100 : 2970) * ZoomFactor);
  const int height = int((IsPortrait() ? 2970 : 2100) * ZoomFactor);
  PageExtent = QSize(width, height);
  PageSize = PageExtent;
  LineSize = QSize(width / 30, height / 30);
  UpdateScrollBars();
  update();
}

void FORM_VIEW::UpdateScrollBars() {
  const int barWidth = VerticalBar->sizeHint().width();
  const int barHeight = HorizontalBar->sizeHint().height();
  const double k = PixelsPerUnit();
  const QSize pixels(qRound(PageExtent.width() * k), qRound(PageExtent.height() * k));
  // The horizontal bar is decided first, from the full width, because the height it takes can make
  // the vertical bar necessary.
  const bool horizontal = pixels.width() > width();
  const bool vertical = pixels.height() > height() - (horizontal ? barHeight : 0);
  const int clientWidth = width() - (vertical ? barWidth : 0);
  const int clientHeight = height() - (horizontal ? barHeight : 0);
  HorizontalBar->setVisible(horizontal);
  VerticalBar->setVisible(vertical);
  HorizontalBar->setGeometry(0, clientHeight, clientWidth, barHeight);
  VerticalBar->setGeometry(clientWidth, 0, barWidth, clientHeight);
  // The range is what the page has beyond the client area, or 0 if it fits. QScrollBar clamps its
  // value to a new range, so zooming out or enlarging the window pulls the position back.
  HorizontalBar->setRange(0, qMax(0, pixels.width() - clientWidth));
  VerticalBar->setRange(0, qMax(0, pixels.height() - clientHeight));
  HorizontalBar->setPageStep(qMax(1, clientWidth));
  VerticalBar->setPageStep(qMax(1, clientHeight));
  HorizontalBar->setSingleStep(qMax(1, qRound(LineSize.width() * k)));
  VerticalBar->setSingleStep(qMax(1, qRound(LineSize.height() * k)));
}

QPoint FORM_VIEW::GetScrollPosition() const { return {HorizontalBar->value(), VerticalBar->value()}; }

void FORM_VIEW::SetScrollPosition(QPoint position) {
  HorizontalBar->setValue(position.x());
  VerticalBar->setValue(position.y());
}

// paintEvent only moves and clips the painter, so a subclass calls this from OnDraw. Scaling after
// the move leaves the scroll offset in pixels.
void FORM_VIEW::SetTransform(QPainter &painter) { painter.scale(ZoomFactor, ZoomFactor); }

void FORM_VIEW::Beep() { QApplication::beep(); }

// The limit is tested before the step, so the zoom can end above 20: from 1.0, eight steps reach
// about 25.6 and the ninth beeps.
void FORM_VIEW::ZoomIn() {
  if (ZoomFactor > 20) return Beep();
  ZoomFactor *= 1.5;
  RecalcScrollSizes();
}

void FORM_VIEW::ZoomOut() {
  // Also tested before the step: from 1.0, three steps give about 0.296 and the fourth beeps. The
  // factor is the inverse of the one in ZoomIn, so one step undoes the other, apart from rounding.
  if (ZoomFactor < 0.3) return Beep();
  ZoomFactor *= 2.0 / 3.0;
  RecalcScrollSizes();
}

// Makes no range check, so callers pass a page they want shown. OnPageChanged runs before the
// repaint and may still correct the page or set the count. The view returns to the top of the
// sheet but keeps its sideways position.
void FORM_VIEW::ChangePage(int page) {
  Page = int16_t(page);
  OnPageChanged();
  VerticalBar->setValue(0);
  update();
}

bool FORM_VIEW::OnCommand(int id) {
  switch (id) {
    case ID_FIRST_PAGE:
      ChangePage(1);
      return true;
    case ID_LAST_PAGE:
      // A count of 0 means that the number of pages is not known yet; the command then goes one
      // page on.
      ChangePage(PageCount >= 1 ? PageCount : Page + 1);
      return true;
    case ID_NEXT_PAGE:
      ChangePage(Page + 1);
      return true;
    case ID_PREV_PAGE:
      if (Page >= 2) ChangePage(Page - 1);
      return true;
    case ID_ZOOM_IN:
      ZoomIn();
      return true;
    case ID_ZOOM_OUT:
      ZoomOut();
      return true;
    case ID_ZOOM_NONE:
      return true;
    case ID_CLOSE_FORM:
      // Closing is queued so that the frame, and this view with it, is not torn down while the
      // command is still running.
      if (QWidget *frame = GetParentFrame())
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
      return true;
    default:
      return false;
  }
}

bool FORM_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  switch (ui.Id) {
    case ID_FIRST_PAGE:
    case ID_PREV_PAGE:
      ui.Enable(Page >= 2);
      return true;
    case ID_LAST_PAGE:
      ui.Enable(Page < PageCount);
      return true;
    case ID_NEXT_PAGE:
      // Going on stays possible while the count is unknown.
      ui.Enable(Page < PageCount || PageCount == 0);
      return true;
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case ID_ZOOM_NONE:
    case ID_FILE_PRINT:
    case ID_CLOSE_FORM:
      ui.Enable(true);
      return true;
    default:
      return false;
  }
}

void FORM_VIEW::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Dark));
  const double k = PixelsPerUnit();
  const QRect sheet(-GetScrollPosition(),
                    QSize(qRound(PageExtent.width() * k), qRound(PageExtent.height() * k)));
  painter.fillRect(sheet, Qt::white);
  // The sheet was filled in widget coordinates. From here on the origin is the sheet's corner, so
  // the clip starts at 0, 0 and keeps the drawing off the dark surround.
  painter.translate(-GetScrollPosition());
  painter.setClipRect(QRect(QPoint(0, 0), sheet.size()));
  OnDraw(painter);
}

void FORM_VIEW::resizeEvent(QResizeEvent *event) {
  UI_VIEW::resizeEvent(event);
  RecalcScrollSizes();
}

void FORM_VIEW::mousePressEvent(QMouseEvent *event) {
  // With Shift or Control held no drag starts, so that click can only zoom out.
  if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton &&
      !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
    DragStart = event->position().toPoint();
    DragScrollStart = GetScrollPosition();
    Dragged = false;
  }
  UI_VIEW::mousePressEvent(event);
}

void FORM_VIEW::mouseMoveEvent(QMouseEvent *event) {
  UpdateCursor(event->modifiers());
  if (event->buttons() != Qt::LeftButton || DragStart.x() < 0) return;
  const QPoint point = event->position().toPoint();
  if (point == DragStart) return;
  Dragged = true;
  // Measured from the press, not from the last move, so errors do not add up. Pressed at 200, 300
  // with the scroll at 50, 400 and moved to 180, 260, the view scrolls to 70, 440.
  const QPoint moved = point - DragStart;
  QPoint position = GetScrollPosition();
  if (LineSize.width() != 0) position.setX(DragScrollStart.x() - moved.x());
  if (LineSize.height() != 0) position.setY(DragScrollStart.y() - moved.y());
  SetScrollPosition(position);
}

void FORM_VIEW::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    // A click zooms only if the mouse did not move since the press. The modifiers held at release
    // choose the direction.
    if (!Dragged) {
      if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        ZoomOut();
      else
        ZoomIn();
    }
    Dragged = false;
    // A negative start marks that no drag is under way; mouseMoveEvent tests for it.
    DragStart = DragScrollStart = QPoint(-1, -1);
  }
  UI_VIEW::mouseReleaseEvent(event);
}

void FORM_VIEW::wheelEvent(QWheelEvent *event) {
  // Scrolling or zooming in mid-drag would clash with the position remembered at the press.
  if (Dragged) return;
  const int turn = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
    if (turn < 0)
      ZoomOut();
    else if (turn > 0)
      ZoomIn();
    return;
  }
  // A wheel notch is 120, so with 3 lines per notch it moves 3 steps. Multiplying first lets a
  // turn of 40 still count as one line. A positive turn scrolls back, hence the subtraction below.
  const int lines = QApplication::wheelScrollLines() * turn / 120;
  // Alt, or a page that needs no vertical bar, sends the wheel to the horizontal one.
  QScrollBar *bar =
      VerticalBar->isVisible() && !(event->modifiers() & Qt::AltModifier) ? VerticalBar : HorizontalBar;
  bar->setValue(bar->value() - lines * bar->singleStep());
}

void FORM_VIEW::keyPressEvent(QKeyEvent *event) {
  UpdateCursor(event->modifiers());
  switch (event->key()) {
    case Qt::Key_Left:
      HorizontalBar->setValue(HorizontalBar->value() - HorizontalBar->singleStep());
      break;
    case Qt::Key_Right:
      HorizontalBar->setValue(HorizontalBar->value() + HorizontalBar->singleStep());
      break;
    case Qt::Key_Up:
      VerticalBar->setValue(VerticalBar->value() - VerticalBar->singleStep());
      break;
    case Qt::Key_Down:
      VerticalBar->setValue(VerticalBar->value() + VerticalBar->singleStep());
      break;
    case Qt::Key_Escape:
      OnCommand(ID_CLOSE_FORM);
      // Escape is used up here, whereas the arrow keys also go on to the base class.
      return;
    default:
      break;
  }
  UI_VIEW::keyPressEvent(event);
}

void FORM_VIEW::keyReleaseEvent(QKeyEvent *event) {
  UpdateCursor(event->modifiers());
  UI_VIEW::keyReleaseEvent(event);
}

void FORM_VIEW::UpdateCursor(Qt::KeyboardModifiers modifiers) {
  // Drawn once, on the first call, and shared by all views.
  static const QCursor zoomIn = ZoomCursor(true);
  static const QCursor zoomOut = ZoomCursor(false);
  setCursor(modifiers & (Qt::ShiftModifier | Qt::ControlModifier) ? zoomOut : zoomIn);
}

void FORM_VIEW::contextMenuEvent(QContextMenuEvent *event) {
  // A menu id of 0, the default, means that the view has no popup menu.
  if (const int menu = GetPopupMenuId())
    GENERAL_VIEW_SERVICES::Get().TrackPopupMenu(menu, event->globalPos(), this, GetPopupMenuData(), 0);
}

void FORM_VIEW::focusInEvent(QFocusEvent *event) {
  UI_VIEW::focusInEvent(event);
  GENERAL_VIEW_SERVICES::Get().UpdateStatusText(0);
}

void FORM_VIEW::closeEvent(QCloseEvent *event) {
  SaveZoomFactor();
  UI_VIEW::closeEvent(event);
}
