// Select in the recalibration-due and no-certificate windows reaches the tool and the calibration
// set in the real tool tree, on SQLite and PostgreSQL: the paths the windows build are the labels
// the tree gives (a set spanning midnight under its first day).
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/tree_bar.h"
#include "app/tree_control_with_drag.h"
#include "certificates/widgets/recal_views.h"
#include "database/system_parameters.h"
#include "support/tool_fixture.h"
#include "tree_test_support.h"
#include "ui/lists/general_list.h"

using namespace TOOL_FIXTURE;

namespace {

// Holds one tool with one calibration set and a tree bar outside any main frame. The installed
// SelectPath service hands the windows' paths straight to that bar.
class RecalSelect : public TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    // A skip or failed assertion in the base SetUp only returns from that function, so it is
    // checked here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    CLOCK::SetFakeNow(MakeLocalTime(2026, 3, 15, 10, 0, 0));
    const int32_t dept = AddDepartment(D(), u"Line 1"_qs);
    const int32_t model = AddTemplate(D(), u"CW-50"_qs);
    AddTool(D(), u"T1"_qs, model, dept);
    // Two tests of calibration 5, two minutes apart across midnight, must count as one set: the
    // list shows one row and the tree files it under 4 March.
    AddTest(D(), TEST_ROW(u"T1"_qs, u"2026-03-04 23:59:00"_qs).Iso().Calibration(5));
    AddTest(D(), TEST_ROW(u"T1"_qs, u"2026-03-05 00:01:00"_qs).Iso().Calibration(5));
    ASSERT_TRUE(SetSystemParameterLong(u"RecalMonths"_qs, 12));
    Bar = std::make_unique<TREE_BAR>();
    Bar->resize(200, 400);
    Bar->RefreshTree();
    RECAL_VIEW_SERVICES services;
    services.SelectPath = [this](const QString &path) { return Bar->SelectPath(path); };
    RECAL_VIEW_SERVICES::Install(services);
  }
  void TearDown() override {
    // The installed SelectPath captures this fixture and uses Bar, so it is taken out before the
    // bar is destroyed.
    RECAL_VIEW_SERVICES::Install({});
    Bar.reset();
    TreeDbTest::TearDown();
  }
  // Builds document, view and frame by hand, without the program's templates, and selects row 0 so
  // that SelectInTree has a row to work from.
  template <typename DOC, typename VIEW>
  VIEW *Open() {
    auto *doc = new DOC;
    doc->OpenDocument(nullptr);
    auto *view = new VIEW(doc);
    auto *frame = new QMdiSubWindow;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWidget(view);
    Area.addSubWindow(frame);
    view->OnInitialUpdate();
    view->GetList()->SelectItem(0, true);
    return view;
  }
  QString Selected() const {
    const QTreeWidgetItem *item = Bar->GetTree()->currentItem();
    return item ? item->text(0) : QString();
  }

  QMdiArea Area;
  std::unique_ptr<TREE_BAR> Bar;
};

TEST_P(RecalSelect, ReachesTheToolAndTheSetInTheTree) {
  auto *due = Open<RECAL_TOOLS_DOC, RECAL_TOOLS_VIEW>();
  ASSERT_EQ(due->GetList()->GetItemCount(), 1);
  EXPECT_TRUE(due->SelectInTree());
  EXPECT_EQ(Selected(), u"T1 (CW-50)"_qs);

  auto *sets = Open<TOOLS_NO_CERT_DOC, TOOLS_NO_CERT_VIEW>();
  ASSERT_EQ(sets->GetList()->GetItemCount(), 1);
  // Clears what the first half selected, so the checks below can pass only through a new
  // selection.
  Bar->GetTree()->setCurrentItem(nullptr);
  EXPECT_TRUE(sets->SelectInTree());
  EXPECT_EQ(Selected(), DayText(2026, 3, 4) + u" #5"_qs);
  EXPECT_EQ(Bar->GetTree()->currentItem()->parent()->text(0), u"Calibration Data"_qs);
}

ZEP_BACKENDS(RecalSelect);

}  // namespace
