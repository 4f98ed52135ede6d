#pragma once
// TREE_CONTROL_WITH_DRAG: the department and tool tree's control, a TREE_CONTROL with the walks
// and look the tree's commands use: item depth, the next item of a depth-first walk, a greyed
// ("disabled") look that leaves the item selectable, and finding an item by its path from the
// root. Owned by TREE_HOLDER; UI thread only.
#include <QChar>

#include "ui/controls/tree_ctrl.h"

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
};
