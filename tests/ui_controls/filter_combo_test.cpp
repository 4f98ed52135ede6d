#include "ui/controls/filter_combo.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

namespace {

STRING_ARRAY Rows(int fillers, std::initializer_list<QString> rows) {
  STRING_ARRAY out;
  for (const QString &r : rows) out.Add(r);
  for (int i = 0; i < fillers; ++i) out.Add(QStringLiteral("filler %1\tx").arg(i));
  return out;
}

QStringList Listed(const COMBOBOX_WITH_FILTER &combo) {
  QStringList out;
  for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
  return out;
}

TEST(ComboBoxWithFilter, TypedWordsKeepMatchingRowsAtOnceOnShortLists) {
  COMBOBOX_WITH_FILTER combo;
  combo.SetItems(Rows(0, {"XABC CD\t1", "ABC-XCDX\t2", "other\t3"}));
  EXPECT_EQ(combo.count(), 3);
  QTest::keyClicks(combo.lineEdit(), "ab %cd");
  EXPECT_FALSE(combo.IsFilterPending());
  EXPECT_EQ(Listed(combo), QStringList{"ABC-XCDX\t2"});
  EXPECT_EQ(combo.GetItemData(0), 1u);  // index in the complete list
  EXPECT_EQ(combo.currentText(), "ab %cd");
  EXPECT_EQ(combo.currentIndex(), -1);

  combo.ClearFilter();
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.currentText(), "");
  EXPECT_EQ(combo.GetItemData(2), 2u);
}

TEST(ComboBoxWithFilter, TypingGoesOnWhileTheListIsDropped) {
  QWidget window;
  auto *layout = new QHBoxLayout(&window);
  auto *combo = new COMBOBOX_WITH_FILTER(&window);
  layout->addWidget(combo);
  combo->SetItems(Rows(0, {"Alpha\t1", "Alpine\t2", "Beta\t3"}));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::keyClicks(combo->lineEdit(), "al");
  ASSERT_TRUE(combo->view()->isVisible());  // dropped after the change
  EXPECT_EQ(combo->count(), 2);
  // Keys now arrive at the dropped list; letters and Backspace still edit the text.
  QTest::keyClicks(combo->view(), "ph");
  EXPECT_EQ(combo->currentText(), "alph");
  EXPECT_EQ(combo->count(), 1);
  QTest::keyClick(combo->view(), Qt::Key_Backspace);
  EXPECT_EQ(combo->currentText(), "alp");
  EXPECT_EQ(combo->count(), 2);
  // Choosing with the keys stays with the list: the chosen row's first cell is shown.
  QTest::keyClick(combo->view(), Qt::Key_Down);
  QTest::keyClick(combo->view(), Qt::Key_Return);
  EXPECT_FALSE(combo->view()->isVisible());
  EXPECT_TRUE(combo->currentText() == "Alpha" || combo->currentText() == "Alpine")
      << qPrintable(combo->currentText());
}

TEST(ComboBoxWithFilter, LongListsWaitForThePauseInTyping) {
  COMBOBOX_WITH_FILTER exactly;
  exactly.SetItems(Rows(100 - 2, {"ABC-XCDX\t2", "XABC CD\t1"}));
  ASSERT_EQ(exactly.GetItems().GetSize(), 100);
  QTest::keyClicks(exactly.lineEdit(), "ab");
  EXPECT_FALSE(exactly.IsFilterPending());
  EXPECT_EQ(exactly.count(), 1);

  COMBOBOX_WITH_FILTER combo;
  combo.SetItems(Rows(101 - 2, {"ABC-XCDX\t2", "XABC CD\t1"}));
  QTest::keyClicks(combo.lineEdit(), "ab");
  EXPECT_TRUE(combo.IsFilterPending());
  EXPECT_EQ(combo.count(), 101);  // nothing refilled while the user types
  ASSERT_TRUE(QTest::qWaitFor([&] { return !combo.IsFilterPending(); }));
  EXPECT_EQ(Listed(combo), QStringList{"ABC-XCDX\t2"});
  EXPECT_EQ(combo.currentText(), "ab");

  // Blanks added at the end do not filter again; another word does, after the pause.
  QTest::keyClicks(combo.lineEdit(), "  ");
  EXPECT_FALSE(combo.IsFilterPending());
  QTest::keyClicks(combo.lineEdit(), "%x");
  EXPECT_TRUE(combo.IsFilterPending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !combo.IsFilterPending(); }));
  EXPECT_EQ(combo.count(), 1);
  EXPECT_EQ(combo.currentText(), "ab  %x");
}

TEST(ComboBoxWithFilter, LeavingTheFieldCompletesASingleRow) {
  QWidget window;
  auto *layout = new QHBoxLayout(&window);
  auto *combo = new COMBOBOX_WITH_FILTER(&window);
  auto *other = new QLineEdit(&window);
  layout->addWidget(combo);
  layout->addWidget(other);
  combo->SetFilterColumn(1);
  combo->SetItems(Rows(0, {"1\tAlpha one", "2\tBeta two", "3\tGamma"}));
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  combo->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return combo->hasFocus(); }));
  QTest::keyClicks(combo->lineEdit(), "be");
  ASSERT_EQ(combo->count(), 1);
  // The list dropped as the user typed; a click elsewhere closes it and moves the focus.
  combo->hidePopup();
  EXPECT_EQ(combo->currentText(), "be");
  other->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
  EXPECT_EQ(combo->currentText(), "Beta two");  // the filter cell of the one row left

  // With two rows left nothing is completed.
  combo->setFocus(Qt::TabFocusReason);
  combo->ClearFilter();
  QTest::keyClicks(combo->lineEdit(), "%a");
  ASSERT_EQ(combo->count(), 3);
  combo->hidePopup();
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(combo->currentText(), "%a");
}

TEST(ComboBoxWithFilter, FindItemByCellOrWholeRow) {
  COMBOBOX_WITH_FILTER combo;
  combo.SetItems(Rows(0, {"A1\t beta ", "A2\tGamma", "A3"}));
  EXPECT_EQ(combo.FindItem("BETA  ", 1), 0);  // trailing blanks dropped, cells trimmed
  EXPECT_EQ(combo.FindItem("gamma", 1), 1);
  EXPECT_EQ(combo.FindItem("a3", -1), 2);
  EXPECT_EQ(combo.FindItem("A1", -1), -1);  // the whole row is "A1\t beta "
  EXPECT_EQ(combo.FindItem("x", 1), -1);
  EXPECT_EQ(combo.FindItem("x", 7), -1);
}

TEST(ComboBoxWithFilter, DisabledFilterLeavesTheListAlone) {
  COMBOBOX_WITH_FILTER combo;
  combo.SetItems(Rows(0, {"ab\t1", "cd\t2"}));
  combo.EnableFilter(false);
  QTest::keyClicks(combo.lineEdit(), "ab");
  EXPECT_EQ(combo.count(), 2);
  combo.EnableFilter(true);  // filters what is typed now
  EXPECT_EQ(combo.count(), 1);
}

}  // namespace
