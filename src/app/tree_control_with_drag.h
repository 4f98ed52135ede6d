#pragma once
// TREE_CONTROL_WITH_DRAG: the department and tool tree's control, a TREE_CONTROL with the walks
// and look the tree's commands use: item depth, the next item of a depth-first walk, a greyed
// ("disabled") look that leaves the item selectable, finding an item by its path from the root,
// and label edits whose outcome its owner decides. Owned by TREE_HOLDER; UI thread only.
#include <QAbstractItemDelegate>
#include <QChar>
#include <QPersistentModelIndex>
#include <functional>

#include "ui/controls/tree_ctrl.h"

class QLineEdit;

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
  // Called by the delegate when it makes the editor.
  bool OfferLabelEdit(const QModelIndex &index, QLineEdit *editor);
  // Run after a double-click on an entry (depth 4) has had the control's own handling.
  void SetDefaultCommandHook(std::function<void()> hook) { DefaultCommand = std::move(hook); }

 protected:
  void commitData(QWidget *editor) override;
  void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

 private:
  LABEL_EDIT_HANDLER LabelEdit;
  std::function<void()> DefaultCommand;
  QLineEdit *Editor = nullptr;
  QPersistentModelIndex EditIndex;
  bool HasEditText = false;
  QString EditText;
};
