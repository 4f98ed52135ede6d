// Opening tests windows: one window per key, reloaded and brought forward; titles; the
// template-less tool; a double-click opens nothing.
#include <QApplication>
#include <QTest>

#include "tests_list_fixture.h"

namespace TESTS_LIST_TEST {
namespace {

// Opening a key that already has a window must reuse it. The second window is opened in between to
// take the front, so that bringing the first one forward can be observed.
TEST_F(TestsListTest, TheSameKeyGivesOneWindowReloadedAndBroughtForward) {
  Add({"W", 1});
  TESTS_VIEW *first = Open(WorkIdKey("W"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetTestsList()->GetItemCount(), 1);
  Add({QString(), 1});
  TESTS_VIEW *other = Open(WorkIdKey(QString()));
  ASSERT_TRUE(other);
  EXPECT_EQ(Area.activeSubWindow(), other->GetParentFrame());

  // Written while the first window is open, so its count of 2 below shows that it was reloaded.
  Add({"W", 2});
  TESTS_KEY again = WorkIdKey("W");
  again.NoTemplate = true;  // takes no part in the comparison
  EXPECT_TRUE(OpenTestsView(again));
  EXPECT_EQ(Docs.size(), 2);
  EXPECT_EQ(first->GetTestsList()->GetItemCount(), 2);
  ASSERT_FALSE(Services.Activated.isEmpty());
  EXPECT_EQ(Services.Activated.back(), first->GetParentFrame());
  EXPECT_EQ(Area.activeSubWindow(), first->GetParentFrame());
  // Work ids are told apart by case.
  EXPECT_TRUE(Open(WorkIdKey("w")));
  EXPECT_EQ(Docs.size(), 3);
}

TEST_F(TestsListTest, TitlesNameTheToolAndTheWorkIdOrCalibration) {
  Add({QString(), 1, 5});
  Add({"W", 1, 6});
  Add({QString(), 1, 7, QStringLiteral(",Is_ISO_Test='Y',Calibration_Id=7")});
  TESTS_VIEW *none = Open(WorkIdKey(QString()));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetDocument()->GetTitle(), u"Tests for T1 for Work Id <none>");
  EXPECT_EQ(none->GetTestsList()->GetItemCount(), 1);
  EXPECT_EQ(none->GetTestsList()->GetItemText(0, TEST_COL_TORQUE), u"5");
  EXPECT_EQ(Open(WorkIdKey("W"))->GetDocument()->GetTitle(), u"Tests for T1 for Work Id W");
  TESTS_VIEW *calibration = Open(CalibrationKey(7));
  ASSERT_TRUE(calibration);
  EXPECT_EQ(calibration->GetDocument()->GetTitle(), u"Calibration Data for T1 #7");
  EXPECT_EQ(calibration->GetTestsList()->GetItemText(0, TEST_COL_TORQUE), u"7");
  // A document needs its key.
  TESTS_DOC bare;
  EXPECT_FALSE(bare.OpenDocument(nullptr));
}

// With no template, the verdict comes from the test's own target and tolerances: 4% below 100 is
// 96, and a torque of 10 is under that, hence LOW.
TEST_F(TestsListTest, AToolWithoutTemplateListsWithNoTemplate) {
  Add({"W", 1, 10,
       QStringLiteral(",Target=100,Lower_Percentage_Tolerance=4,Upper_Percentage_Tolerance=6,"
                      "Is_ISO_Test='N'"),
       QStringLiteral("No Tool")});
  TESTS_KEY key = WorkIdKey("W", 2);
  key.NoTemplate = true;
  TESTS_VIEW *view = Open(key);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->GetTestsList()->GetItemCount(), 1);
  EXPECT_EQ(view->GetTestsList()->GetItemText(0, TEST_COL_PASS_FAIL), u"LOW");
}

// A list opened with no tests stays open, whereas one emptied by a cut and paste is closed by the
// refresh that follows.
TEST_F(TestsListTest, AnEmptyListStaysOpenAndADoubleClickOpensNothing) {
  TESTS_VIEW *empty = Open(WorkIdKey("nothing"));
  ASSERT_TRUE(empty);
  Settle();
  EXPECT_TRUE(empty->isVisible());
  Add({"W", 1});
  TESTS_VIEW *view = Open(WorkIdKey("W"));
  ASSERT_TRUE(view);
  Settle();
  // MDI children are not top-level widgets, so this catches dialogs and separate windows, and the
  // count of Docs below catches another tests window.
  const QWidgetList before = QApplication::topLevelWidgets();
  TESTS_LIST *list = view->GetTestsList();
  // visualRect() gives viewport coordinates, so the double-click is sent to the viewport and not
  // to the list.
  const QRect cell = list->visualRect(list->model()->index(0, 0));
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  Settle();
  EXPECT_EQ(QApplication::topLevelWidgets(), before);
  EXPECT_EQ(Docs.size(), 2);
}

}  // namespace
}  // namespace TESTS_LIST_TEST
