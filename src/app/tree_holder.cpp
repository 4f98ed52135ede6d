/*
 * Sets up the tree widget and keeps what the user had open and selected while its items are
 * replaced. Items do not survive a refill, so FillTree saves their paths as text, clears the tree,
 * takes a new branch from TREE_FILL and then looks the paths up again. The constructor and
 * destructor do the same across runs through the state file.
 */
#include "app/tree_holder.h"

#include <QVBoxLayout>

#include "app/app.h"
#include "app/tree_control_with_drag.h"
#include "app/tree_fill.h"
#include "app/tree_images.h"
#include "app/tree_state_file.h"
#include "database/connection_pool.h"
#include "foundation/app_services.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"

TREE_HOLDER::TREE_HOLDER(QWidget *parent) : QWidget(parent) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Tree = new TREE_CONTROL_WITH_DRAG(this);
  SetControlId(Tree, TREE_CONTROL_ID);
  layout->addWidget(Tree);
  Tree->setRootIsDecorated(true);
  Tree->setDragEnabled(false);
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree->setSelectionMode(QAbstractItemView::SingleSelection);
  Tree->setIconSize(QSize(16, 16));
  Tree->SetImageList(BuildTreeImageList());
  if (const APP *app = APP::Get()) Tree->setFont(app->NormalFont);
  Tree->SetLabelEditHandler(
      {[this](QTreeWidgetItem *item, QLineEdit *editor) { return OnBeginLabelEdit(item, editor); },
       [this](QTreeWidgetItem *item, bool cancelled, const QString *text) {
         OnEndLabelEdit(item, cancelled, text);
       }});
  FillTree();
  // Must follow FillTree, as paths can only be matched against items that exist.
  Tree->ExpandPaths(TREE_STATE_FILE::Read(TREE_STATE_FILE::Path()), true);
}

TREE_HOLDER::~TREE_HOLDER() {
  QStringList expanded;
  // The tree is a child widget, which QWidget deletes after this body, so it can still be read
  // here.
  Tree->GetExpandedPaths(expanded, true);
  // A failed write leaves the previous file; nothing is shown.
  TREE_STATE_FILE::Write(TREE_STATE_FILE::Path(), expanded);
}

QString TREE_HOLDER::RootLabel() {
  const APP *app = APP::Get();
  if (app && !app->DeptPlural.isEmpty()) return app->DeptPlural;
  return LoadString(132);
}

QString TREE_HOLDER::ToolLabel(const QString &serial, const QString &model) {
  return WFormat("%s (%s)", serial, model);
}

TIME64 TREE_HOLDER::GetGraphDay(const QTreeWidgetItem *item) {
  return TIME64(item ? item->data(0, GRAPH_DAY_ROLE).toLongLong() : 0);
}

void TREE_HOLDER::FillTree() {
  // An open label edit ends first, with its text as it stands (as when the editor loses the
  // focus): the refill would take the editor away under it.
  Tree->EndLabelEdit(false);
  HOURGLASS wait;
  // A refill reached from inside a refill (events processed meanwhile) does nothing.
  if (Filling) return;
  Filling = true;
  Tree->setUpdatesEnabled(false);

  // Both must be read before clear, which deletes the items they come from.
  QStringList expanded;
  Tree->GetExpandedPaths(expanded, true);
  const QString selected = TREE_CONTROL::GetItemPath(Tree->currentItem());
  Tree->clear();

  QTreeWidgetItem *root = nullptr;
  {
    // The block limits the connection and the fill to the reading; the branch outlives both,
    // because nothing in it is owned by the fill.
    POOLED_CONNECTION connection;
    TREE_FILL fill(*connection, *Tree, RootLabel());
    root = fill.Build();
    DueTools = fill.DueTools();
  }
  Tree->addTopLevelItem(root);
  // Only after the root is in the tree: expanding an item that has no view does nothing.
  root->setExpanded(true);
  Tree->ExpandPaths(expanded, true);
  Tree->scrollToItem(root);
  // Comes after the scroll to the root, so that a restored selection decides the final position.
  SelectPathOrAncestor(selected);

  Tree->setUpdatesEnabled(true);
  Filling = false;
}

void TREE_HOLDER::SelectPathOrAncestor(QString path) {
  while (!path.isEmpty()) {
    if (QTreeWidgetItem *item = Tree->FindPathItem(path)) {
      Tree->setCurrentItem(item);
      Tree->scrollToItem(item);
      return;
    }
    // Drops the last part of the path and tries again: "A\B\C", then "A\B", then "A". Without a
    // separator to cut at, nothing is selected.
    const qsizetype cut = path.lastIndexOf(u'\\');
    if (cut <= 0) return;
    path.truncate(cut);
  }
}
