#pragma once
// LIST_CONTROL_WITH_DRAG: a list whose selected rows the user moves to another place in the same
// list, by dragging them or with Alt+Up and Alt+Down; LIST_CONTROL_DROP_TARGET decides where a
// drag may drop. The drag data names the list it came from by a token no other list (in this or
// another process) has, so a list takes only its own rows. Owned by its parent; UI thread only.
#include <QBasicTimer>
#include <QByteArray>

#include "ui/lists/list_control.h"

class QMimeData;
class LIST_CONTROL_WITH_DRAG;

class LIST_CONTROL_DROP_TARGET {
 public:
  void Register(LIST_CONTROL_WITH_DRAG *owner) { m_Owner = owner; }
  bool IsRegistered() const { return m_Owner != nullptr; }
  // Our own rows, dropped after the last row, between rows or on a row that is not selected
  // (point in the list's viewport coordinates).
  bool CanDrop(const QMimeData *data, const QPoint &point) const;
  Qt::DropAction OnDragEnter(const QMimeData *data, const QPoint &point) const;
  Qt::DropAction OnDragOver(const QMimeData *data, const QPoint &point) const;
  bool OnDrop(const QMimeData *data, const QPoint &point);

 private:
  LIST_CONTROL_WITH_DRAG *m_Owner = nullptr;
};

class LIST_CONTROL_WITH_DRAG : public LIST_CONTROL {
  Q_OBJECT
 public:
  explicit LIST_CONTROL_WITH_DRAG(QWidget *parent = nullptr);

  // After every move of rows.
  virtual void OnRowsMoved();

  void DisableDrag();
  bool IsDragEnabled() const { return m_DragEnabled; }
  // Moves the selected rows, in their order and with their records, to the target row: after it
  // when it lies after the first selected row, before it otherwise. They stay selected; the
  // first of them takes the focus.
  void MoveSelectedRows(int target);

  // The drag data of this list: our MIME type with the list's token.
  QMimeData *MakeDragData() const;
  const QByteArray &GetDragToken() const { return m_Token; }
  static QString DragMimeType();
  bool IsDragging() const { return m_Dragging; }

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void timerEvent(QTimerEvent *event) override;

 private:
  void ScrollDuringDrag();
  void ScrollByPixels(int pixels);

  bool m_Dragging = false;
  bool m_DragEnabled = true;
  LIST_CONTROL_DROP_TARGET m_DropTarget;
  QBasicTimer m_ScrollTimer;
  QByteArray m_Token;
};
