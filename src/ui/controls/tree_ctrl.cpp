#include "ui/controls/tree_ctrl.h"

#include <QSet>

#include "foundation/cruntime.h"
#include "foundation/field_split.h"

namespace {

// Children of parent (top-level items when parent is null) from index start on.
int ChildCount(const QTreeWidget *tree, const QTreeWidgetItem *parent) {
  return parent ? parent->childCount() : tree->topLevelItemCount();
}
QTreeWidgetItem *ChildAt(const QTreeWidget *tree, const QTreeWidgetItem *parent, int i) {
  return parent ? parent->child(i) : tree->topLevelItem(i);
}

// Paths are joined as "%s\%s" (prefix, text), so a walk with an empty prefix leads with "\".
QString JoinPath(const QString &prefix, const QString &text) { return prefix + QLatin1Char('\\') + text; }

// Pre-order walk over the siblings of parent from start: each item gets its walk path, then its
// children are walked with that path as their prefix.
template <typename VISIT>
void WalkSiblings(const QTreeWidget *tree, const QTreeWidgetItem *parent, int start, const QString &prefix,
                  VISIT &visit) {
  for (int i = start; i < ChildCount(tree, parent); ++i) {
    QTreeWidgetItem *item = ChildAt(tree, parent, i);
    const QString path = JoinPath(prefix, item->text(0));
    if (!visit(item, path)) return;
    if (item->childCount() > 0) WalkSiblings(tree, item, 0, path, visit);
  }
}

}  // namespace

TREE_CONTROL::TREE_CONTROL(QWidget *parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
}

TREE_CONTROL::~TREE_CONTROL() = default;

void TREE_CONTROL::SetItemData(QTreeWidgetItem *item, int32_t data) {
  if (item) item->setData(0, ITEM_DATA_ROLE, data);
}

int32_t TREE_CONTROL::GetItemData(const QTreeWidgetItem *item) {
  return item ? item->data(0, ITEM_DATA_ROLE).toInt() : 0;
}

int TREE_CONTROL::GetItemImage(const QTreeWidgetItem *item) {
  const QVariant v = item ? item->data(0, IMAGE_ROLE) : QVariant();
  return v.isValid() ? v.toInt() : -1;
}

void TREE_CONTROL::SetItemImage(QTreeWidgetItem *item, int image) {
  if (!item) return;
  item->setData(0, IMAGE_ROLE, image);
  item->setIcon(0, image >= 0 && image < m_Images.size() ? m_Images.at(image) : QIcon());
}

bool TREE_CONTROL::ItemHasCheckBox(const QTreeWidgetItem *item) {
  return item && (item->flags() & Qt::ItemIsUserCheckable) && item->data(0, Qt::CheckStateRole).isValid();
}

QString TREE_CONTROL::GetItemPath(const QTreeWidgetItem *item) {
  QString path;
  for (; item; item = item->parent()) {
    const QString text = item->text(0);
    if (text.isEmpty()) break;
    path = path.isEmpty() ? text : text + QLatin1Char('\\') + path;
  }
  return path;
}

QTreeWidgetItem *TREE_CONTROL::FindItemByPath(const QString &path) const {
  QTreeWidgetItem *top = topLevelItem(0);
  if (!top) return nullptr;
  return FindItemUnder(top, top->text(0), path);
}

QTreeWidgetItem *TREE_CONTROL::FindItemUnder(QTreeWidgetItem *parent, const QString &parentPath,
                                             const QString &path) const {
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem *child = parent->child(i);
    const QString childPath = parentPath + QLatin1Char('\\') + child->text(0);
    if (CRT::EqualsNoCase(childPath, path)) return child;
    if (child->childCount() > 0) {
      if (QTreeWidgetItem *found = FindItemUnder(child, childPath, path)) return found;
    }
  }
  return nullptr;
}

void TREE_CONTROL::GetExpandedPaths(QStringList &paths, bool includeRoot) const {
  paths.clear();
  QList<int32_t> scratch;
  WalkBranch(&paths, &scratch, WalkStart(includeRoot), QString(), true);
}

void TREE_CONTROL::ExpandPaths(const QStringList &paths, bool includeRoot) {
  QTreeWidgetItem *first = WalkStart(includeRoot);
  if (!first || paths.isEmpty()) return;
  // The walk goes down only along the listed paths: an item off every listed path has no listed
  // item below it, so a list of a few open branches costs those branches, not the whole tree.
  // Case-folded once, so that a large saved list costs one lookup per item.
  QSet<QString> wanted, above;
  for (const QString &p : paths) {
    wanted.insert(CRT::FoldCase(p));
    for (qsizetype cut = p.indexOf(u'\\', 1); cut > 0; cut = p.indexOf(u'\\', cut + 1))
      above.insert(CRT::FoldCase(QStringView(p).left(cut)));
  }
  const QTreeWidgetItem *parent = first->parent();
  ExpandListed(parent, parent ? parent->indexOfChild(first) : indexOfTopLevelItem(first), QString(), wanted,
               above);
}

void TREE_CONTROL::ExpandListed(const QTreeWidgetItem *parent, int start, const QString &prefix,
                                const QSet<QString> &wanted, const QSet<QString> &above) {
  for (int i = start; i < ChildCount(this, parent); ++i) {
    QTreeWidgetItem *item = ChildAt(this, parent, i);
    const QString path = JoinPath(prefix, item->text(0));
    const QString folded = CRT::FoldCase(path);
    if (wanted.contains(folded)) item->setExpanded(true);
    if (item->childCount() > 0 && above.contains(folded)) ExpandListed(item, 0, path, wanted, above);
  }
}

void TREE_CONTROL::GetAllPaths(QStringList &paths, QList<int32_t> &data, bool includeRoot) const {
  paths.clear();
  data.clear();
  WalkBranch(&paths, &data, WalkStart(includeRoot), QString(), false);
}

QTreeWidgetItem *TREE_CONTROL::WalkStart(bool includeRoot) const {
  QTreeWidgetItem *top = topLevelItem(0);
  if (includeRoot || !top) return top;
  return top->child(0);
}

void TREE_CONTROL::WalkBranch(QStringList *paths, QList<int32_t> *data, QTreeWidgetItem *first,
                              const QString &prefix, bool onlyExpanded) const {
  if (!first) return;
  const QTreeWidgetItem *parent = first->parent();
  const int start = parent ? parent->indexOfChild(first) : indexOfTopLevelItem(first);
  auto visit = [&](QTreeWidgetItem *item, const QString &path) {
    if (!onlyExpanded || item->isExpanded()) {
      paths->append(path);
      data->append(GetItemData(item));
    }
    return true;
  };
  WalkSiblings(this, parent, start, prefix, visit);
}

QString TREE_CONTROL::GetPathByIndex(int index) const {
  QString result;
  int counter = -1;
  // A walk only stops its own sibling loop; the counter having reached the index stops the
  // enclosing ones as well.
  auto visit = [&](QTreeWidgetItem *, const QString &path) {
    if (counter >= index) return false;
    if (++counter != index) return true;
    result = path;
    return false;
  };
  if (QTreeWidgetItem *top = topLevelItem(0)) WalkSiblings(this, top, 0, QString(), visit);
  return result;
}

void TREE_CONTROL::SetExpandedEverywhere(bool expand) {
  QTreeWidgetItem *selected = currentItem();
  auto visit = [&](QTreeWidgetItem *item, const QString &) {
    item->setExpanded(expand);
    return true;
  };
  WalkSiblings(this, nullptr, 0, QString(), visit);
  if (selected) {
    setCurrentItem(selected);
    scrollToItem(selected);
  }
}

void TREE_CONTROL::ExpandAll() { SetExpandedEverywhere(true); }

void TREE_CONTROL::CollapseAll() { SetExpandedEverywhere(false); }

QTreeWidgetItem *TREE_CONTROL::InsertPath(const QString &path, int leafImage, int middleImage, int topImage,
                                          bool clearCheckBoxes) {
  // A blank path names no item (it would otherwise insert one without a text).
  if (path.trimmed().isEmpty()) return nullptr;
  // The last branch: from the first top-level item, always the last sibling, then its first
  // child. Only that branch is compared, since the tree is filled in path order.
  QList<QTreeWidgetItem *> branch;
  for (QTreeWidgetItem *item = topLevelItem(0); item;) {
    const QTreeWidgetItem *parent = item->parent();
    const int last = (parent ? parent->childCount() : topLevelItemCount()) - 1;
    item = ChildAt(this, parent, last);
    branch.append(item);
    item = item->child(0);
  }
  STRING_ARRAY parts;
  SplitText(path, QLatin1Char('\\'), parts, true, false);
  qsizetype matched = 0;
  while (matched < parts.GetSize() && matched < branch.size() &&
         CRT::EqualsNoCase(parts.GetAt(matched), branch.at(matched)->text(0))) {
    ++matched;
  }
  QTreeWidgetItem *parent = matched > 0 ? branch.at(matched - 1) : nullptr;
  for (qsizetype k = matched; k < parts.GetSize(); ++k) {
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, parts.GetAt(k));
    const bool leaf = k == parts.GetSize() - 1;
    SetItemImage(item, leaf ? leafImage : (k == 0 ? topImage : middleImage));
    if (m_CheckBoxes) {
      if (leaf || !clearCheckBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
      } else {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setData(0, Qt::CheckStateRole, QVariant());
      }
    }
    parent = item;
  }
  return parent;
}

bool TREE_CONTROL::IsDescendant(const QTreeWidgetItem *parent, const QTreeWidgetItem *item, bool recursive) {
  if (!parent || !item) return false;
  for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent()) {
    if (up == parent) return true;
    if (!recursive) break;
  }
  return false;
}

void TREE_CONTROL::ReleaseBranchData(QTreeWidgetItem *item) {
  if (!item) return;
  ReleaseItemData(item, GetItemData(item));
  for (int i = 0; i < item->childCount(); ++i) ReleaseBranchData(item->child(i));
}

void TREE_CONTROL::ReleaseItemData(QTreeWidgetItem *, int32_t) {}
