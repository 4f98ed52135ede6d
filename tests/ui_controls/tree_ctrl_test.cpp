/*
 * Exercises TREE_CONTROL on small trees built by hand, mostly the sample with two departments of
 * the same text. Two path forms run through the tests: item paths such as R\D1, used to find and
 * insert, and walk paths with a leading backslash such as \R\D1, used to list, save and expand.
 * Text is matched ignoring case, so a duplicate text is ambiguous: a search gives the first item,
 * while expanding opens both. Each test builds its own tree, so no state passes between them.
 */
#include "ui/controls/tree_ctrl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The constructor appends the item as the parent's last child and gives the parent ownership, so
// the order of the calls is the order of the siblings.
QTreeWidgetItem *Add(QTreeWidgetItem *parent, const QString &text, int32_t data = 0) {
  auto *item = new QTreeWidgetItem(parent, QStringList{text});
  TREE_CONTROL::SetItemData(item, data);
  return item;
}

// R
// +- D1       (data 1)
// |  +- T1    (data 11)
// |  +- T2
// +- D1       second department with the same text
// |  +- T1    (data 21)
// +- Dx
//    +- Sub
//       +- Leaf
struct SampleTree {
  // The tree owns every item below; the raw pointers are good only as long as this member.
  std::unique_ptr<TREE_CONTROL> tree = std::make_unique<TREE_CONTROL>();
  QTreeWidgetItem *r, *d1, *t1, *t2, *d1b, *t1b, *dx, *sub, *leaf;
  SampleTree() {
    // The root gets no data of its own and is reported with 0. The other items have distinct
    // numbers, so a list of data alone shows the order of a walk.
    r = new QTreeWidgetItem(tree.get(), QStringList{"R"});
    d1 = Add(r, "D1", 1);
    t1 = Add(d1, "T1", 11);
    t2 = Add(d1, "T2", 12);
    d1b = Add(r, "D1", 2);
    t1b = Add(d1b, "T1", 21);
    dx = Add(r, "Dx", 3);
    sub = Add(dx, "Sub", 31);
    leaf = Add(sub, "Leaf", 311);
  }
};

TEST(TreeControl, ItemPathStopsAtAnEmptyText) {
  SampleTree s;
  EXPECT_EQ(TREE_CONTROL::GetItemPath(s.leaf), "R\\Dx\\Sub\\Leaf");
  EXPECT_EQ(TREE_CONTROL::GetItemPath(s.r), "R");
  EXPECT_EQ(TREE_CONTROL::GetItemPath(nullptr), "");
  // The walk goes up from Leaf through Sub and ends at the emptied Dx, so R above it is lost too
  // and no separator is left in front.
  s.dx->setText(0, "");
  EXPECT_EQ(TREE_CONTROL::GetItemPath(s.leaf), "Sub\\Leaf");
}

TEST(TreeControl, FindItemByPathTable) {
  SampleTree s;
  struct {
    const char *path;
    QTreeWidgetItem *SampleTree::*expected;
  } cases[] = {
      {"R\\D1\\T2", &SampleTree::t2},          {"r\\d1\\t2", &SampleTree::t2},  // case ignored
      {"R\\D1\\T1", &SampleTree::t1},  // duplicate departments: the first one's tool
      {"R\\DX\\SUB\\leaf", &SampleTree::leaf}, {"R\\D1", &SampleTree::d1},
  };
  // Each row names a member of SampleTree, which is resolved against this test's own tree.
  for (const auto &c : cases) EXPECT_EQ(s.tree->FindItemByPath(c.path), s.*c.expected) << c.path;
  EXPECT_EQ(s.tree->FindItemByPath("R"), nullptr);  // the top-level item is never returned
  EXPECT_EQ(s.tree->FindItemByPath("R\\D1\\T3"), nullptr);
  EXPECT_EQ(s.tree->FindItemByPath("\\R\\D1"), nullptr);  // walk form is not an item path
  EXPECT_EQ(TREE_CONTROL().FindItemByPath("R\\D1"), nullptr);
}

TEST(TreeControl, ExpandedPathsSurviveARefillWithOtherCase) {
  QStringList saved;
  {
    // The first tree is destroyed at the end of this block, so only the saved strings can carry
    // the state to the refilled one.
    SampleTree s;
    s.r->setExpanded(true);
    s.d1b->setExpanded(true);
    s.sub->setExpanded(true);  // expanded below the collapsed Dx: still saved
    s.tree->GetExpandedPaths(saved, true);
    EXPECT_EQ(saved, (QStringList{"\\R", "\\R\\D1", "\\R\\Dx\\Sub"}));
    QStringList withoutRoot;
    // Without the root both its own entry and its text in the other paths go: three paths become
    // two, and \R\D1 becomes \D1.
    s.tree->GetExpandedPaths(withoutRoot, false);
    EXPECT_EQ(withoutRoot, (QStringList{"\\D1", "\\Dx\\Sub"}));
  }
  SampleTree refilled;
  refilled.r->setText(0, "r");
  refilled.sub->setText(0, "SUB");
  refilled.tree->ExpandPaths(saved, true);
  // Both departments named D1 share the saved path, so both open.
  EXPECT_TRUE(refilled.r->isExpanded());
  EXPECT_TRUE(refilled.d1->isExpanded());
  EXPECT_TRUE(refilled.d1b->isExpanded());
  EXPECT_TRUE(refilled.sub->isExpanded());
  // Dx was collapsed when saved. Opening Sub from its path must not open the parent on the way.
  EXPECT_FALSE(refilled.dx->isExpanded());
  EXPECT_FALSE(refilled.t1->isExpanded());
  QStringList again;
  refilled.tree->GetExpandedPaths(again, true);
  // Four paths come back from three saved ones, since both D1 items are open now. The texts are
  // those of the refilled tree, not the saved spelling.
  EXPECT_EQ(again, (QStringList{"\\r", "\\r\\D1", "\\r\\D1", "\\r\\Dx\\SUB"}));
}

TEST(TreeControl, AllPathsAndPathByIndexWalkInPreOrder) {
  SampleTree s;
  auto *second = new QTreeWidgetItem(s.tree.get(), QStringList{"Other"});
  TREE_CONTROL::SetItemData(second, 9);
  QStringList paths;
  QList<int32_t> data;
  s.tree->GetAllPaths(paths, data, true);
  EXPECT_EQ(paths, (QStringList{"\\R", "\\R\\D1", "\\R\\D1\\T1", "\\R\\D1\\T2", "\\R\\D1", "\\R\\D1\\T1",
                                "\\R\\Dx", "\\R\\Dx\\Sub", "\\R\\Dx\\Sub\\Leaf", "\\Other"}));
  EXPECT_EQ(data, (QList<int32_t>{0, 1, 11, 12, 2, 21, 3, 31, 311, 9}));
  // The lists are replaced, not extended: ten entries become eight, without R and Other. The last
  // number is therefore 311 and not the 9 of Other.
  s.tree->GetAllPaths(paths, data, false);
  EXPECT_EQ(paths.size(), 8);
  EXPECT_EQ(paths.front(), "\\D1");
  EXPECT_EQ(data.back(), 311);

  // The index counts as in the list without roots, from 0 for the first D1 to 7 for Leaf. Anything
  // outside gives an empty string.
  EXPECT_EQ(s.tree->GetPathByIndex(0), "\\D1");
  EXPECT_EQ(s.tree->GetPathByIndex(2), "\\D1\\T2");
  EXPECT_EQ(s.tree->GetPathByIndex(7), "\\Dx\\Sub\\Leaf");
  EXPECT_EQ(s.tree->GetPathByIndex(8), "");  // "Other" is not below the first top-level item
  EXPECT_EQ(s.tree->GetPathByIndex(-1), "");

  TREE_CONTROL empty;
  // The lists still hold the previous result here, so an empty tree has to clear them.
  empty.GetAllPaths(paths, data, true);
  EXPECT_TRUE(paths.isEmpty());
  EXPECT_TRUE(data.isEmpty());
}

TEST(TreeControl, ExpandAllCollapseAllKeepTheSelection) {
  SampleTree s;
  s.tree->setCurrentItem(s.t2);
  s.tree->ExpandAll();
  for (auto *item : {s.r, s.d1, s.d1b, s.dx, s.sub}) EXPECT_TRUE(item->isExpanded());
  EXPECT_EQ(s.tree->currentItem(), s.t2);
  s.tree->CollapseAll();
  for (auto *item : {s.d1b, s.dx, s.sub}) EXPECT_FALSE(item->isExpanded());
  // Making the kept selection visible opens its ancestors again.
  EXPECT_TRUE(s.r->isExpanded());
  EXPECT_TRUE(s.d1->isExpanded());
  EXPECT_EQ(s.tree->currentItem(), s.t2);
  // With no current item there is nothing to bring into view, so R and D1 now stay closed.
  s.tree->setCurrentItem(nullptr);
  s.tree->CollapseAll();
  for (auto *item : {s.r, s.d1}) EXPECT_FALSE(item->isExpanded());
}

TEST(TreeControl, DescendantsAndBranchRelease) {
  SampleTree s;
  // The last argument decides the depth: false accepts direct children only, true any level. A
  // null on either side gives false.
  EXPECT_TRUE(TREE_CONTROL::IsDescendant(s.dx, s.sub, false));
  EXPECT_FALSE(TREE_CONTROL::IsDescendant(s.dx, s.leaf, false));
  EXPECT_TRUE(TREE_CONTROL::IsDescendant(s.dx, s.leaf, true));
  EXPECT_FALSE(TREE_CONTROL::IsDescendant(s.d1, s.leaf, true));
  EXPECT_FALSE(TREE_CONTROL::IsDescendant(nullptr, s.leaf, true));
  EXPECT_FALSE(TREE_CONTROL::IsDescendant(s.dx, nullptr, true));

  // The override records each number handed out for release, which shows that the branch is walked
  // parent first and each child's subtree before the next sibling.
  struct RECORDING_TREE : TREE_CONTROL {
    QList<int32_t> released;
    void ReleaseItemData(QTreeWidgetItem *, int32_t data) override { released.append(data); }
  } tree;
  auto *top = new QTreeWidgetItem(&tree, QStringList{"top"});
  TREE_CONTROL::SetItemData(top, 1);
  auto *a = Add(top, "a", 2);
  Add(a, "a1", 3);
  Add(top, "b", 4);
  tree.ReleaseBranchData(top);
  EXPECT_EQ(tree.released, (QList<int32_t>{1, 2, 3, 4}));
}

TEST(TreeControl, InsertPathAddsOnlyTheMissingParts) {
  TREE_CONTROL tree;
  tree.SetCheckBoxes(true);
  // The values differ from each other and from 0, so swapped or unset images show up.
  enum { LEAF = 7, MIDDLE = 8, TOP = 9 };
  // An item's image depends on its place in the path: the first part gets TOP, the last LEAF,
  // those between MIDDLE. The final true takes the check box away from all but the leaf.
  QTreeWidgetItem *c = tree.InsertPath("A\\B\\C", LEAF, MIDDLE, TOP, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(TREE_CONTROL::GetItemPath(c), "A\\B\\C");
  QTreeWidgetItem *a = tree.topLevelItem(0);
  QTreeWidgetItem *b = a->child(0);
  EXPECT_EQ(TREE_CONTROL::GetItemImage(a), TOP);
  EXPECT_EQ(TREE_CONTROL::GetItemImage(b), MIDDLE);
  EXPECT_EQ(TREE_CONTROL::GetItemImage(c), LEAF);
  EXPECT_FALSE(TREE_CONTROL::ItemHasCheckBox(a));
  EXPECT_FALSE(TREE_CONTROL::ItemHasCheckBox(b));
  EXPECT_TRUE(TREE_CONTROL::ItemHasCheckBox(c));

  // Parts are trimmed and compared ignoring case.
  QTreeWidgetItem *d = tree.InsertPath(" a \\b\\D", LEAF, MIDDLE, TOP, true);
  EXPECT_EQ(d->parent(), b);
  EXPECT_EQ(b->childCount(), 2);
  EXPECT_EQ(d->text(0), "D");
  // X now ends the last branch, which decides what the next calls can match.
  QTreeWidgetItem *x = tree.InsertPath("A\\X", LEAF, MIDDLE, TOP, true);
  EXPECT_EQ(x->parent(), a);
  EXPECT_EQ(TREE_CONTROL::GetItemImage(x), LEAF);
  EXPECT_EQ(tree.topLevelItemCount(), 1);

  // Everything present already: the deepest match of the last branch comes back.
  EXPECT_EQ(tree.InsertPath("A\\X", LEAF, MIDDLE, TOP, true), x);
  // Only the last branch is compared: B is no longer on it, so A\B is added again.
  QTreeWidgetItem *b2 = tree.InsertPath("A\\B", LEAF, MIDDLE, TOP, false);
  EXPECT_NE(b2, b);
  EXPECT_EQ(a->childCount(), 3);
  QTreeWidgetItem *z = tree.InsertPath("Z\\Y", LEAF, MIDDLE, TOP, false);
  EXPECT_EQ(tree.topLevelItemCount(), 2);
  EXPECT_TRUE(TREE_CONTROL::ItemHasCheckBox(z->parent()));  // not cleared when not asked
  // A path that is blank after trimming adds nothing and returns null.
  EXPECT_EQ(tree.InsertPath("  ", LEAF, MIDDLE, TOP, false), nullptr);
  EXPECT_EQ(tree.topLevelItemCount(), 2);
}

}  // namespace
