#pragma once
// TREE_CONTROL_WITH_DRAG: the department and tool tree's control, a TREE_CONTROL with the walks
// and look the tree's commands use: item depth, the next item of a depth-first walk, a greyed
// ("disabled") look that leaves the item selectable, finding an item by its path from the root,
// label edits whose outcome its owner decides, and dragging a tool onto another department of
// the same tree (its own drop target). Owned by TREE_HOLDER; UI thread only.
#include <QAbstractItemDelegate>
#include <QBasicTimer>
#include <QChar>
#include <QPersistentModelIndex>
#include <cstdint>
#include <functional>

#include "ui/controls/tree_ctrl.h"

class QDrag;
class QLineEdit;
class QMimeData;

class TREE_CONTROL_WITH_DRAG : public TREE_CONTROL {
  Q_OBJECT
 public:
  // True on items drawn greyed (a scrapped tool); the item stays enabled and selectable.
  static constexpr int DISABLED_ROLE = Qt::UserRole + 0x72;

  explicit TREE_CONTROL_WITH_DRAG(QWidget *parent = nullptr);
  ~TREE_CONTROL_WITH_DRAG() override;

  // Parent steps from the item to the root (the root 0); -1 for no item.
  static int GetItemDepth(const QTreeWidgetItem *item);
  // The next item of a depth-first walk: the first child, else the next sibling, else the next
  // sibling of the nearest ancestor that has one, else the root (the walk wraps round).
  QTreeWidgetItem *GetNextItemInOrder(QTreeWidgetItem *item) const;
  static void SetItemDisabled(QTreeWidgetItem *item);
  static void SetItemEnabled(QTreeWidgetItem *item);
  static bool IsItemDisabled(const QTreeWidgetItem *item);
  // The root when its label equals the path exactly; else the first item below it, depth first,
  // whose path (labels from the root down joined by "\") equals the path ignoring case. With a
  // level separator each label counts only up to its first such character. Null when none.
  QTreeWidgetItem *FindPathItem(const QString &path, QChar levelSeparator = QChar()) const;

  // Label edits. Begin may refuse the edit or change the editor's text; End gets the outcome:
  // cancelled (Escape) with no text, or the text as it stands (Enter, or the editor losing the
  // focus). The control never writes the text into the item itself.
  struct LABEL_EDIT_HANDLER {
    std::function<bool(QTreeWidgetItem *item, QLineEdit *editor)> Begin;
    std::function<void(QTreeWidgetItem *item, bool cancelled, const QString *text)> End;
  };
  void SetLabelEditHandler(LABEL_EDIT_HANDLER handler) { LabelEdit = std::move(handler); }
  // Opens the label editor on the item; false when the edit was refused.
  bool EditLabel(QTreeWidgetItem *item);
  // The open label editor, or null.
  QLineEdit *GetEditControl() const { return Editor; }
  // Ends an open label edit: cancelled, or with the text as it stands (as when the editor loses
  // the focus). Nothing happens without one.
  void EndLabelEdit(bool cancel);
  // Called by the delegate when it makes the editor.
  bool OfferLabelEdit(const QModelIndex &index, QLineEdit *editor);
  // Run after a double-click on an entry (depth 4) has had the control's own handling.
  void SetDefaultCommandHook(std::function<void()> hook) { DefaultCommand = std::move(hook); }

  // Dragging tools (tree_drag_drop.cpp). The drag data is a MIME type of ours holding this
  // tree's process-unique token and the tool id, so only the tree a drag began in accepts it.
  static QString DragMimeType();
  // Pointer rest before a department opens or closes under a drag, in milliseconds.
  static constexpr int64_t EXPAND_REST_MS = 1500;
  // The drag data for a tool item (depth 2); null for any other item.
  QMimeData *MakeDragData(QTreeWidgetItem *tool) const;
  // Whether the data may be dropped at the point (viewport coordinates): moves on, data of this
  // tree naming a tool of it, the point on a department other than the tool's own.
  bool CanDrop(const QMimeData *data, const QPoint &point) const;
  // The drag over the point: selects and shows the department, times the rest on it; the effect.
  Qt::DropAction OnDragOver(const QMimeData *data, const QPoint &point);
  // The drop: the tool moves to the department; false when it is refused.
  bool OnDrop(const QMimeData *data, const QPoint &point);
  // Moves the tool to the department in the database and then, when its row changed, the item
  // with its children under the department item. False (item left where it was) otherwise.
  bool MoveToolToDepartment(QTreeWidgetItem *tool, QTreeWidgetItem *department);
  // A copy of the item (label, images, data) and its children as the last child of the new
  // parent, collapsed and not greyed.
  QTreeWidgetItem *CopyItemTree(QTreeWidgetItem *item, QTreeWidgetItem *newParent);
  void SetDragSource(bool on) { DragSource = on; }
  void SetMoveAllowed(bool on) { MoveAllowed = on; }
  bool IsDragging() const { return Dragging; }
  // Starts the drag of the current tool (the system's drag loop runs inside).
  void StartToolDrag();
  // How a drag runs: QDrag::exec by default, whose loop delivers what arrives meanwhile (a test
  // runs its own in its place).
  using DRAG_RUNNER = std::function<void(QDrag &drag, Qt::DropAction action)>;
  void SetDragRunner(DRAG_RUNNER runner) { DragRunner = std::move(runner); }
  // One step of the scroll while dragging: the pointer (global) above or below the tree scrolls it
  // one line.
  void ScrollForDrag(const QPoint &globalPointer);

 protected:
  void commitData(QWidget *editor) override;
  void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void timerEvent(QTimerEvent *event) override;

 private:
  void InitDragDrop();
  void ForgetLabelEdit();
  // The tool a drag names when the data is this tree's; null otherwise.
  QTreeWidgetItem *DraggedTool(const QMimeData *data) const;
  // The department item under the point when the point is on the item itself; null otherwise.
  QTreeWidgetItem *ItemOnPoint(const QPoint &point, bool &onItem) const;

  uint64_t DragToken = 0;
  bool Dragging = false;
  bool DragSource = true;
  bool MoveAllowed = true;
  QPoint PressPoint;
  bool PressOnTool = false;
  QBasicTimer ScrollTimer;
  QPersistentModelIndex RestIndex;
  uint64_t RestSince = 0;

  DRAG_RUNNER DragRunner;
  LABEL_EDIT_HANDLER LabelEdit;
  std::function<void()> DefaultCommand;
  QLineEdit *Editor = nullptr;
  QPersistentModelIndex EditIndex;
  bool HasEditText = false;
  QString EditText;
};
