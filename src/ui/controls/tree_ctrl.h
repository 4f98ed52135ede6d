#pragma once
// TREE_CONTROL: the library's tree widget that names every item by the path of texts from the
// top down and works on whole branches by those paths. Owned by the window that shows it; all
// calls on the user-interface thread.
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <cstdint>

class TREE_CONTROL : public QTreeWidget {
  Q_OBJECT
 public:
  // Item data and image index live in these roles of column 0.
  static constexpr int ITEM_DATA_ROLE = Qt::UserRole + 0x70;
  static constexpr int IMAGE_ROLE = Qt::UserRole + 0x71;

  explicit TREE_CONTROL(QWidget *parent = nullptr);
  ~TREE_CONTROL() override;

  // The 32-bit item data every tree item of the design carries (0 when never set).
  static void SetItemData(QTreeWidgetItem *item, int32_t data);
  static int32_t GetItemData(const QTreeWidgetItem *item);

  // The image list behind the image indexes InsertPath takes; an index outside it shows no icon.
  void SetImageList(const QList<QIcon> &images) { m_Images = images; }
  static int GetItemImage(const QTreeWidgetItem *item);
  void SetItemImage(QTreeWidgetItem *item, int image);

  // Check boxes on every item (the tree's check-box style).
  void SetCheckBoxes(bool on) { m_CheckBoxes = on; }
  bool HasCheckBoxes() const { return m_CheckBoxes; }
  static bool ItemHasCheckBox(const QTreeWidgetItem *item);

  // "R\D\T": the texts from the top-level item down; empty for no item. An item with an empty
  // text ends the climb, so the path then holds only the texts below it.
  static QString GetItemPath(const QTreeWidgetItem *item);
  // The first item below the first top-level item (pre-order) whose item path equals the text,
  // ignoring case; null when none. The top-level item itself is never returned.
  QTreeWidgetItem *FindItemByPath(const QString &path) const;
  // Walk paths ("\R\D\T" with the root, "\D\T" without it) of every expanded item, in pre-order,
  // also of expanded items below collapsed ones. The list is emptied first.
  void GetExpandedPaths(QStringList &paths, bool includeRoot) const;
  // Expands every item whose walk path equals one of the entries, ignoring case.
  void ExpandPaths(const QStringList &paths, bool includeRoot);
  // Walk path and item data of every item in pre-order, at the same index in both lists.
  void GetAllPaths(QStringList &paths, QList<int32_t> &data, bool includeRoot) const;
  // Walk path (without the root) of the index-th item below the first top-level item; empty
  // when there are fewer items.
  QString GetPathByIndex(int index) const;
  void ExpandAll();
  void CollapseAll();
  // Inserts the missing items of a backslash-separated path into a tree filled in path order:
  // the parts that match the tree's last branch (ignoring case) are kept, the rest are added
  // below the deepest match. Returns the leaf item (or that deepest match when nothing was
  // missing). Inserted items other than the leaf lose their check box when asked.
  QTreeWidgetItem *InsertPath(const QString &path, int leafImage, int middleImage, int topImage,
                              bool clearCheckBoxes);
  // True when item is a child of parent, or with recursive any item below it.
  static bool IsDescendant(const QTreeWidgetItem *parent, const QTreeWidgetItem *item, bool recursive);
  // Calls ReleaseItemData for the item and every item below it, each before its children.
  void ReleaseBranchData(QTreeWidgetItem *item);

 protected:
  // A subclass that keeps owned data in its items releases it here; the base does nothing.
  virtual void ReleaseItemData(QTreeWidgetItem *item, int32_t data);

 private:
  // One walk over an item and its following siblings, collecting (paths, data).
  void WalkBranch(QStringList *paths, QList<int32_t> *data, QTreeWidgetItem *first, const QString &prefix,
                  bool onlyExpanded) const;
  // Expands the wanted items among parent's children from start on and below them, going down
  // only into items whose folded path is in above.
  void ExpandListed(const QTreeWidgetItem *parent, int start, const QString &prefix, const QSet<QString> &wanted,
                    const QSet<QString> &above);
  QTreeWidgetItem *WalkStart(bool includeRoot) const;
  QTreeWidgetItem *FindItemUnder(QTreeWidgetItem *parent, const QString &parentPath,
                                 const QString &path) const;
  void SetExpandedEverywhere(bool expand);

  QList<QIcon> m_Images;
  bool m_CheckBoxes = false;
};
