/*
 * Lets a list take drops of its own selected rows and nothing else, by comparing a token carried
 * in the drag data with the list's own. A mouse drag goes from startDrag through the enter, move
 * and drop events, which ask the drop target, while Alt+Up and Alt+Down skip the target; both
 * routes end in MoveSelectedRows, the one place that reorders rows. While a drag runs, a timer
 * polls the pointer and scrolls the list.
 */
#include "ui/lists/list_drag.h"

#include <QAtomicInteger>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <algorithm>
#include <numeric>

#include "ui/lists/list_control_model.h"

namespace {

// Random for each run of the program, so a drag from another instance never matches a list here.
const QByteArray &ProcessNonce() {
  // Made on the first call and then kept, so the lists of one run share it: 16 random bytes as 32
  // hex digits.
  static const QByteArray nonce = [] {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
  }();
  return nonce;
}

// The serial is raised before use, so the first list gets "<nonce>:1" and the second "<nonce>:2".
QByteArray NextListToken() {
  static QAtomicInteger<quint64> serial;
  return ProcessNonce() + ':' + QByteArray::number(++serial);
}

}  // namespace

// ---- LIST_CONTROL_DROP_TARGET ----

bool LIST_CONTROL_DROP_TARGET::CanDrop(const QMimeData *data, const QPoint &point) const {
  const QString type = LIST_CONTROL_WITH_DRAG::DragMimeType();
  if (!m_Owner || !data || !data->hasFormat(type)) return false;
  if (data->data(type) != m_Owner->GetDragToken()) return false;
  // An invalid index means the point is on no row, such as the empty area below the last one, and
  // that counts as a place to drop.
  const QModelIndex at = m_Owner->indexAt(point);
  return !at.isValid() || !m_Owner->IsItemSelected(at.row());
}

Qt::DropAction LIST_CONTROL_DROP_TARGET::OnDragEnter(const QMimeData *data, const QPoint &point) const {
  return CanDrop(data, point) ? Qt::MoveAction : Qt::IgnoreAction;
}

Qt::DropAction LIST_CONTROL_DROP_TARGET::OnDragOver(const QMimeData *data, const QPoint &point) const {
  return OnDragEnter(data, point);
}

// Asks CanDrop again at the point of release. A drop on no row takes the last row as its target:
// in a list of 10 rows that is row 9, and the rows land at the end.
bool LIST_CONTROL_DROP_TARGET::OnDrop(const QMimeData *data, const QPoint &point) {
  if (!CanDrop(data, point)) return false;
  const QModelIndex at = m_Owner->indexAt(point);
  m_Owner->MoveSelectedRows(at.isValid() ? at.row() : m_Owner->GetItemCount() - 1);
  return true;
}

// ---- LIST_CONTROL_WITH_DRAG ----

LIST_CONTROL_WITH_DRAG::LIST_CONTROL_WITH_DRAG(QWidget *parent)
    : LIST_CONTROL(parent), m_Token(NextListToken()) {
  Model()->SetRowsDraggable(true);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(false);
  m_DropTarget.Register(this);
}

QString LIST_CONTROL_WITH_DRAG::DragMimeType() { return QStringLiteral("application/x-hvq-draglist"); }

// The caller owns the result; startDrag passes it on to the QDrag, which takes it over.
QMimeData *LIST_CONTROL_WITH_DRAG::MakeDragData() const {
  auto *data = new QMimeData;
  data->setData(DragMimeType(), m_Token);
  return data;
}

// Called last in a move, when rows, selection and focus are already in their new places.
void LIST_CONTROL_WITH_DRAG::OnRowsMoved() {}

// The flag also turns off Alt+Up and Alt+Down. MoveSelectedRows does not test it, so code can
// still move rows.
void LIST_CONTROL_WITH_DRAG::DisableDrag() {
  m_DragEnabled = false;
  Model()->SetRowsDraggable(false);
  setDragEnabled(false);
}

// Splits the rows into taken and rest, then puts the taken ones back as one block. With rows 0 to
// 5, rows 1 and 3 selected and target 4, rest is 0 2 4 5, the position in it is 4 - 2 + 1 = 3, and
// the new order is 0 2 4 1 3 5.
void LIST_CONTROL_WITH_DRAG::MoveSelectedRows(int target) {
  const std::vector<int> taken = GetSelectedRows();
  if (taken.empty()) return;
  const int count = GetItemCount();
  std::vector<int> rest;
  rest.reserve(size_t(count) - taken.size());
  // One pass with a single cursor into taken, which works only while the selected rows come in
  // ascending order without repeats; the binary search below needs the same.
  for (int row = 0, t = 0; row < count; ++row) {
    if (size_t(t) < taken.size() && taken[size_t(t)] == row)
      ++t;
    else
      rest.push_back(row);
  }
  // With no selected row before the target, its number is the same in rest as in the list, so the
  // block goes in front of it.
  int position = target;
  if (target > taken.front()) {
    // Moving down, the rows land after the target, which moves back only by the rows taken at or
    // before it.
    const auto upTo = std::upper_bound(taken.begin(), taken.end(), target) - taken.begin();
    position = target - int(upTo) + 1;
  }
  // A target outside the list ends up at the nearer end.
  position = std::clamp(position, 0, int(rest.size()));
  std::vector<int> order(rest.begin(), rest.begin() + position);
  order.insert(order.end(), taken.begin(), taken.end());
  order.insert(order.end(), rest.begin() + position, rest.end());
  Model()->Permute(order);

  // The block lies together now, so a single range selects it. It is built after Permute because
  // the old row numbers no longer fit.
  const int lastColumn = std::max(0, GetColumnCount() - 1);
  const QModelIndex first = Model()->index(position, 0);
  const QItemSelection moved(first, Model()->index(position + int(taken.size()) - 1, lastColumn));
  selectionModel()->select(moved, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // NoUpdate moves the focus without touching the selection just made.
  selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  scrollTo(first);
  OnRowsMoved();
}

void LIST_CONTROL_WITH_DRAG::startDrag(Qt::DropActions) {
  if (!m_DragEnabled || GetSelectedCount() == 0) return;
  auto *drag = new QDrag(this);
  drag->setMimeData(MakeDragData());
  // Flag and timer are set before exec, which returns only when the drag is over; the drag and
  // timer events arrive while it runs. Its result is not used, since the drop itself has already
  // moved the rows.
  m_Dragging = true;
  m_ScrollTimer.start(100, this);
  drag->exec(Qt::MoveAction);
  m_ScrollTimer.stop();
  m_Dragging = false;
}

void LIST_CONTROL_WITH_DRAG::dragEnterEvent(QDragEnterEvent *event) {
  // Our own rows are taken in so that the moves that follow can decide by position.
  if (event->mimeData()->data(DragMimeType()) != m_Token) {
    event->ignore();
    return;
  }
  // A drag starts on a selected row, where the answer is IgnoreAction. The event is accepted all
  // the same, because Qt sends no move events to a widget that refused the enter.
  event->setDropAction(m_DropTarget.OnDragEnter(event->mimeData(), event->position().toPoint()));
  event->accept();
}

void LIST_CONTROL_WITH_DRAG::dragMoveEvent(QDragMoveEvent *event) {
  if (m_DropTarget.OnDragOver(event->mimeData(), event->position().toPoint()) == Qt::MoveAction) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void LIST_CONTROL_WITH_DRAG::dragLeaveEvent(QDragLeaveEvent *event) { LIST_CONTROL::dragLeaveEvent(event); }

void LIST_CONTROL_WITH_DRAG::dropEvent(QDropEvent *event) {
  if (m_DropTarget.OnDrop(event->mimeData(), event->position().toPoint())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

// Selected rows that lie apart are drawn together: with rows 2 and 5 selected, Alt+Up has target 1
// and they become rows 1 and 2. At the edge of the list the key is used up without a move; with no
// selection it goes to the base class.
void LIST_CONTROL_WITH_DRAG::keyPressEvent(QKeyEvent *event) {
  const bool up = event->key() == Qt::Key_Up, down = event->key() == Qt::Key_Down;
  if (m_DragEnabled && (event->modifiers() & Qt::AltModifier) && (up || down)) {
    const std::vector<int> selected = GetSelectedRows();
    if (!selected.empty()) {
      if (up && selected.front() > 0) MoveSelectedRows(selected.front() - 1);
      if (down && selected.back() + 1 < GetItemCount()) MoveSelectedRows(selected.back() + 1);
      event->accept();
      return;
    }
  }
  LIST_CONTROL::keyPressEvent(event);
}

// Other timer ids belong to the base classes and must reach them.
void LIST_CONTROL_WITH_DRAG::timerEvent(QTimerEvent *event) {
  if (event->timerId() == m_ScrollTimer.timerId()) {
    ScrollDuringDrag();
    return;
  }
  LIST_CONTROL::timerEvent(event);
}

// Reads the pointer from the screen, since no move events come once it has left the list. Only its
// height counts below and above the list, so it may also be off to one side.
void LIST_CONTROL_WITH_DRAG::ScrollDuringDrag() {
  if (!m_Dragging) {
    m_ScrollTimer.stop();
    return;
  }
  const QPoint pointer = QCursor::pos();
  const QRect list(mapToGlobal(QPoint(0, 0)), size());
  // A hidden header gives an empty rectangle, which contains no point.
  const QRect head =
      header()->isVisible() ? QRect(header()->mapToGlobal(QPoint(0, 0)), header()->size()) : QRect();
  if (pointer.y() > list.bottom())
    ScrollByPixels(20);
  else if ((head.contains(pointer) || pointer.y() < list.top()) && verticalScrollBar()->value() >= 1)
    ScrollByPixels(-20);
}

// The scroll bar counts pixels in one mode and rows in the other. In row mode 20 pixels are 1 row
// at a height of 18 and 2 rows at a height of 8, and at least one in any case. The bar itself
// keeps the value within its range.
void LIST_CONTROL_WITH_DRAG::ScrollByPixels(int pixels) {
  QScrollBar *bar = verticalScrollBar();
  if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
    bar->setValue(bar->value() + pixels);
    return;
  }
  const int rowHeight = std::max(1, sizeHintForRow(0));
  const int rows = std::max(1, std::abs(pixels) / rowHeight);
  bar->setValue(bar->value() + (pixels < 0 ? -rows : rows));
}
