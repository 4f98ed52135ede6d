// Dragging a tool of the department and tool tree onto another department: the drag source (a
// button press on a tool, the drag loop, the scroll while the pointer is above or below the
// tree) and the drop target (which items accept, the rest that opens or closes a department,
// the move in the database and in the tree).
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimerEvent>
#include <QtEndian>
#include <atomic>

#include "app/tree_control_with_drag.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "foundation/clock.h"

namespace {

constexpr int DRAG_DATA_SIZE = 12;  // token (8 bytes), tool id (4), little-endian
constexpr int SCROLL_INTERVAL_MS = 100;

void ClearGrey(QTreeWidgetItem *item) {
  item->setData(0, TREE_CONTROL_WITH_DRAG::DISABLED_ROLE, QVariant());
  for (int i = 0; i < item->childCount(); ++i) ClearGrey(item->child(i));
}

}  // namespace

QString TREE_CONTROL_WITH_DRAG::DragMimeType() { return QStringLiteral("application/x-vorn-zep-tree-tool"); }

void TREE_CONTROL_WITH_DRAG::InitDragDrop() {
  // One token per tree in this process: another tree, or another program, never matches it.
  static std::atomic<uint64_t> counter{0};
  static const uint64_t base = QRandomGenerator::system()->generate64();
  DragToken = base ^ (++counter * 0x9E3779B97F4A7C15ull);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(false);
}

QMimeData *TREE_CONTROL_WITH_DRAG::MakeDragData(QTreeWidgetItem *tool) const {
  if (GetItemDepth(tool) != 2) return nullptr;
  QByteArray bytes(DRAG_DATA_SIZE, '\0');
  qToLittleEndian<quint64>(DragToken, bytes.data());
  qToLittleEndian<qint32>(GetItemData(tool), bytes.data() + 8);
  auto *data = new QMimeData;
  data->setData(DragMimeType(), bytes);
  return data;
}

QTreeWidgetItem *TREE_CONTROL_WITH_DRAG::DraggedTool(const QMimeData *data) const {
  if (!data || !data->hasFormat(DragMimeType())) return nullptr;
  const QByteArray bytes = data->data(DragMimeType());
  if (bytes.size() != DRAG_DATA_SIZE || qFromLittleEndian<quint64>(bytes.constData()) != DragToken)
    return nullptr;
  const int32_t toolId = qFromLittleEndian<qint32>(bytes.constData() + 8);
  QTreeWidgetItem *root = topLevelItem(0);
  for (int d = 0; root && d < root->childCount(); ++d) {
    QTreeWidgetItem *department = root->child(d);
    for (int t = 0; t < department->childCount(); ++t) {
      if (GetItemData(department->child(t)) == toolId) return department->child(t);
    }
  }
  return nullptr;
}

QTreeWidgetItem *TREE_CONTROL_WITH_DRAG::ItemOnPoint(const QPoint &point, bool &onItem) const {
  onItem = false;
  QTreeWidgetItem *item = itemAt(point);
  if (!item) return nullptr;
  // On the item itself: its icon or its label, not the indentation left of it or the row's rest.
  const QRect rect = visualItemRect(item);
  const int right = rect.left() + iconSize().width() + 8 + fontMetrics().horizontalAdvance(item->text(0));
  onItem = point.x() >= rect.left() && point.x() <= right;
  return item;
}

bool TREE_CONTROL_WITH_DRAG::CanDrop(const QMimeData *data, const QPoint &point) const {
  if (!MoveAllowed) return false;
  QTreeWidgetItem *tool = DraggedTool(data);
  if (!tool) return false;
  bool onItem = false;
  QTreeWidgetItem *target = ItemOnPoint(point, onItem);
  return target && onItem && target != tool && GetItemDepth(target) == 1 && target != tool->parent();
}

Qt::DropAction TREE_CONTROL_WITH_DRAG::OnDragOver(const QMimeData *data, const QPoint &point) {
  if (!CanDrop(data, point)) return Qt::IgnoreAction;
  bool onItem = false;
  QTreeWidgetItem *item = ItemOnPoint(point, onItem);
  setCurrentItem(item);
  // The neighbours show too, so the tree scrolls on towards them.
  if (QTreeWidgetItem *above = itemAbove(item)) scrollToItem(above);
  if (QTreeWidgetItem *below = itemBelow(item)) scrollToItem(below);
  scrollToItem(item);
  if (!hasFocus()) setFocus();
  const QPersistentModelIndex index(indexFromItem(item));
  const uint64_t now = CLOCK::TickMs();
  if (index != RestIndex || RestSince == 0) {
    RestIndex = index;
    RestSince = now == 0 ? 1 : now;
  } else if (now - RestSince >= uint64_t(EXPAND_REST_MS)) {
    item->setExpanded(!item->isExpanded());
    RestSince = 0;
  }
  return Qt::MoveAction;
}

bool TREE_CONTROL_WITH_DRAG::OnDrop(const QMimeData *data, const QPoint &point) {
  RestSince = 0;
  if (!CanDrop(data, point)) return false;
  bool onItem = false;
  MoveToolToDepartment(DraggedTool(data), ItemOnPoint(point, onItem));
  return true;
}

bool TREE_CONTROL_WITH_DRAG::MoveToolToDepartment(QTreeWidgetItem *tool, QTreeWidgetItem *department) {
  if (GetItemDepth(tool) != 2 || GetItemDepth(department) != 1 || tool->parent() == department) return false;
  int32_t rows = 0;
  {
    POOLED_CONNECTION connection;
    QUERY_OSTRSTREAM q(connection->Dialect());
    q << "update tools set department_id=" << GetItemData(department) << " where id=" << GetItemData(tool);
    // A failure is reported by the database layer; a tool gone meanwhile changes no row.
    if (!connection->ExecuteRowCount(q, rows, QStringLiteral("TOOLTREE-44")) || rows != 1) return false;
  }
  QTreeWidgetItem *copy = CopyItemTree(tool, department);
  delete tool;
  setCurrentItem(copy);
  scrollToItem(department);
  scrollToItem(copy);
  return true;
}

QTreeWidgetItem *TREE_CONTROL_WITH_DRAG::CopyItemTree(QTreeWidgetItem *item, QTreeWidgetItem *newParent) {
  if (!item || !newParent) return nullptr;
  QTreeWidgetItem *copy = item->clone();  // label, images, data and the children, in order
  ClearGrey(copy);
  newParent->addChild(copy);
  return copy;
}

// ---- the drag source ----

void TREE_CONTROL_WITH_DRAG::mousePressEvent(QMouseEvent *event) {
  TREE_CONTROL::mousePressEvent(event);
  PressPoint = event->position().toPoint();
  PressOnTool = event->button() == Qt::LeftButton && GetItemDepth(itemAt(PressPoint)) == 2;
}

void TREE_CONTROL_WITH_DRAG::mouseMoveEvent(QMouseEvent *event) {
  if (PressOnTool && DragSource && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - PressPoint).manhattanLength() >= QApplication::startDragDistance()) {
    PressOnTool = false;
    StartToolDrag();
    return;
  }
  TREE_CONTROL::mouseMoveEvent(event);
}

void TREE_CONTROL_WITH_DRAG::StartToolDrag() {
  QMimeData *data = MakeDragData(currentItem());
  if (!data) return;
  auto *drag = new QDrag(this);
  drag->setMimeData(data);
  Dragging = true;
  ScrollTimer.start(SCROLL_INTERVAL_MS, this);
  const Qt::DropAction action = MoveAllowed ? Qt::MoveAction : Qt::CopyAction;
  if (DragRunner) {
    DragRunner(*drag, action);
  } else {
    drag->exec(action);
  }
  Dragging = false;
  ScrollTimer.stop();
}

void TREE_CONTROL_WITH_DRAG::ScrollForDrag(const QPoint &globalPointer) {
  const QPoint local = viewport()->mapFromGlobal(globalPointer);
  if (local.y() < 0) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  } else if (local.y() > viewport()->height()) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
}

void TREE_CONTROL_WITH_DRAG::timerEvent(QTimerEvent *event) {
  if (event->timerId() != ScrollTimer.timerId()) return TREE_CONTROL::timerEvent(event);
  if (Dragging && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    ScrollForDrag(QCursor::pos());
  } else {
    ScrollTimer.stop();
    Dragging = false;
  }
}

// ---- the drop target ----

void TREE_CONTROL_WITH_DRAG::dragEnterEvent(QDragEnterEvent *event) {
  // Only this tree's own drags are followed; where they may land is decided as they move.
  if (MoveAllowed && DraggedTool(event->mimeData())) {
    event->setDropAction(CanDrop(event->mimeData(), event->position().toPoint()) ? Qt::MoveAction
                                                                                 : Qt::IgnoreAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TREE_CONTROL_WITH_DRAG::dragMoveEvent(QDragMoveEvent *event) {
  if (OnDragOver(event->mimeData(), event->position().toPoint()) == Qt::MoveAction) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TREE_CONTROL_WITH_DRAG::dragLeaveEvent(QDragLeaveEvent *event) {
  RestSince = 0;
  event->accept();
}

void TREE_CONTROL_WITH_DRAG::dropEvent(QDropEvent *event) {
  if (OnDrop(event->mimeData(), event->position().toPoint())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}
