/*
 * Adds greyed items, path and order lookups, and label editing under the owner's control to the
 * tree. An edit runs from EditLabel through Qt to the delegate's createEditor, which asks
 * OfferLabelEdit; the owner's Begin callback may refuse. What is typed is kept in the control by
 * commitData and handed to the End callback by closeEditor, without being written to the item
 * here. Editor, EditIndex, HasEditText and EditText describe the one edit that can be open at a
 * time.
 */
#include "app/tree_control_with_drag.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "foundation/cruntime.h"

namespace {

// Draws greyed items in the palette's disabled text colour; their icons and the selection
// colours stay as they are, so a scrapped tool still shows its marks and reads when selected.
// Its label editor is offered to the control's owner, which also keeps what is typed.
class GREYED_ITEM_DELEGATE : public QStyledItemDelegate {
 public:
  explicit GREYED_ITEM_DELEGATE(TREE_CONTROL_WITH_DRAG *tree) : QStyledItemDelegate(tree), Tree(tree) {}

  // The label is put in before the offer so that the owner can replace it in Begin. A null return
  // tells Qt that no editor opens, so the refused widget must be deleted here.
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const override {
    auto *editor = new QLineEdit(parent);
    editor->setFrame(true);
    editor->setText(index.data(Qt::DisplayRole).toString());
    if (!Tree->OfferLabelEdit(index, editor)) {
      delete editor;
      return nullptr;
    }
    (void)option;
    return editor;
  }
  // The text was set when the editor was made (the owner may have changed it).
  void setEditorData(QWidget *, const QModelIndex &) const override {}
  // Left empty on purpose: the item keeps its old label until the owner decides in the End
  // callback.
  void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

 protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    // The base call fills the whole option, palette included, so the grey must be set after it.
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(TREE_CONTROL_WITH_DRAG::DISABLED_ROLE).toBool()) return;
    const QColor grey = option->palette.color(QPalette::Disabled, QPalette::Text);
    option->palette.setColor(QPalette::Text, grey);
    option->palette.setColor(QPalette::WindowText, grey);
  }

 private:
  TREE_CONTROL_WITH_DRAG *Tree;
};

// With a comma as separator, "A12, X" becomes "A12". A null separator or a label without one gives
// the whole label.
QString CutLabel(const QString &label, QChar separator) {
  if (separator.isNull()) return label;
  const qsizetype at = label.indexOf(separator);
  return at < 0 ? label : label.left(at);
}

// Searches depth first and returns the first match, ignoring case. Paths grow from the cut labels:
// below "Plant", the child "A12, X" is compared as "Plant\A12". The parent itself is not tested.
QTreeWidgetItem *FindBelow(QTreeWidgetItem *parent, const QString &parentPath, const QString &path,
                           QChar separator) {
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem *child = parent->child(i);
    const QString childPath = parentPath + QLatin1Char('\\') + CutLabel(child->text(0), separator);
    if (CRT::EqualsNoCase(childPath, path)) return child;
    if (child->childCount() > 0) {
      if (QTreeWidgetItem *found = FindBelow(child, childPath, path, separator)) return found;
    }
  }
  return nullptr;
}

}  // namespace

TREE_CONTROL_WITH_DRAG::TREE_CONTROL_WITH_DRAG(QWidget *parent) : TREE_CONTROL(parent) {
  setItemDelegate(new GREYED_ITEM_DELEGATE(this));
  InitDragDrop();
}

TREE_CONTROL_WITH_DRAG::~TREE_CONTROL_WITH_DRAG() = default;

// The root has depth 0, a department 1, a tool 2, a group 3 and an entry 4. Null gives -1, which
// fails the callers' depth checks.
int TREE_CONTROL_WITH_DRAG::GetItemDepth(const QTreeWidgetItem *item) {
  if (!item) return -1;
  int depth = 0;
  for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent()) ++depth;
  return depth;
}

// Goes to the first child, else the next sibling, else the next sibling of the nearest ancestor
// that has one; after the last item it wraps to the first. A search loop must therefore stop at
// its starting item, as null comes back only for a null argument.
QTreeWidgetItem *TREE_CONTROL_WITH_DRAG::GetNextItemInOrder(QTreeWidgetItem *item) const {
  if (!item) return nullptr;
  if (item->childCount() > 0) return item->child(0);
  for (QTreeWidgetItem *at = item; at; at = at->parent()) {
    QTreeWidgetItem *parent = at->parent();
    const int index = parent ? parent->indexOfChild(at) : indexOfTopLevelItem(at);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    if (index + 1 < count) return parent ? parent->child(index + 1) : topLevelItem(index + 1);
  }
  return topLevelItem(0);
}

// Uses a data role instead of Qt's enabled flag, so a greyed item can still be selected and take
// commands.
void TREE_CONTROL_WITH_DRAG::SetItemDisabled(QTreeWidgetItem *item) {
  if (item) item->setData(0, DISABLED_ROLE, true);
}

void TREE_CONTROL_WITH_DRAG::SetItemEnabled(QTreeWidgetItem *item) {
  if (item) item->setData(0, DISABLED_ROLE, QVariant());
}

bool TREE_CONTROL_WITH_DRAG::IsItemDisabled(const QTreeWidgetItem *item) {
  return item && item->data(0, DISABLED_ROLE).toBool();
}

QTreeWidgetItem *TREE_CONTROL_WITH_DRAG::FindPathItem(const QString &path, QChar levelSeparator) const {
  QTreeWidgetItem *root = topLevelItem(0);
  if (!root) return nullptr;
  // The root is matched by its whole label and exact case, before any separator is applied.
  if (root->text(0) == path) return root;
  if (levelSeparator.isNull()) return FindItemByPath(path);
  return FindBelow(root, CutLabel(root->text(0), levelSeparator), path, levelSeparator);
}

bool TREE_CONTROL_WITH_DRAG::EditLabel(QTreeWidgetItem *item) {
  if (!item || Editor) return false;
  // Items are editable just for the length of an edit; closeEditor takes the flag away again.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  setCurrentItem(item);
  scrollToItem(item);
  editItem(item, 0);
  // editItem creates the editor before it returns, so Editor is already set here unless the edit
  // was refused.
  return Editor != nullptr;
}

bool TREE_CONTROL_WITH_DRAG::OfferLabelEdit(const QModelIndex &index, QLineEdit *editor) {
  QTreeWidgetItem *item = itemFromIndex(index);
  if (!item || Editor || (LabelEdit.Begin && !LabelEdit.Begin(item, editor))) return false;
  Editor = editor;
  // EditIndex follows the item if rows move during the edit and becomes invalid if the item is
  // removed.
  EditIndex = index;
  HasEditText = false;
  EditText.clear();
  return true;
}

// Does not call the base class, so committing stores the text and leaves the model alone.
void TREE_CONTROL_WITH_DRAG::commitData(QWidget *editor) {
  if (!Editor || editor != Editor) return;
  HasEditText = true;
  EditText = Editor->text();
}

void TREE_CONTROL_WITH_DRAG::EndLabelEdit(bool cancel) {
  if (!Editor) return;
  if (!cancel) commitData(Editor);
  closeEditor(Editor, cancel ? QAbstractItemDelegate::RevertModelCache : QAbstractItemDelegate::NoHint);
}

void TREE_CONTROL_WITH_DRAG::ForgetLabelEdit() {
  Editor = nullptr;
  EditIndex = QPersistentModelIndex();
  HasEditText = false;
  EditText.clear();
}

void TREE_CONTROL_WITH_DRAG::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
  if (!Editor || editor != Editor) {
    TREE_CONTROL::closeEditor(editor, hint);
    return;
  }
  // A revert counts as a cancel only when no text was committed. A close without a commit or a
  // revert is not cancelled either, but End then gets a null text.
  const bool cancelled = hint == QAbstractItemDelegate::RevertModelCache && !HasEditText;
  const bool delivered = HasEditText && !cancelled;
  const QString text = EditText;
  QTreeWidgetItem *item = EditIndex.isValid() ? itemFromIndex(EditIndex) : nullptr;
  // The state is copied and cleared first, so that a nested close finds no open edit and End may
  // start a new one.
  ForgetLabelEdit();
  // NoHint keeps Qt from moving on to edit the next or previous item.
  TREE_CONTROL::closeEditor(editor, QAbstractItemDelegate::NoHint);
  if (item) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  // Comes last because the owner may change or delete the item. The text pointer is to a local and
  // is valid only during the call.
  if (item && LabelEdit.End) LabelEdit.End(item, cancelled, delivered ? &text : nullptr);
}

void TREE_CONTROL_WITH_DRAG::mouseDoubleClickEvent(QMouseEvent *event) {
  TREE_CONTROL::mouseDoubleClickEvent(event);
  // The base class handles the click first. The command then runs for entries at depth 4; other
  // items keep the plain double-click.
  if (DefaultCommand && GetItemDepth(currentItem()) == 4) DefaultCommand();
}
