/*
 * Opens, reuses, refreshes and closes MDI child windows through the application's document
 * templates. The fixture gives two of the templates factories that create a simple list view,
 * whose row count and willingness to close are set by the test. The tests open windows through the
 * application or the template, then compare document pointers, the active subwindow and the view's
 * counters. Closing a window finishes later in the event loop, so the tests process events before
 * they count what is left.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/childframe.h"
#include "app/frame_resources.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/ui_doctemplate.h"
#include "app_test_support.h"
#include "foundation/regkey.h"
#include "ui/lists/list_control.h"
#include "ui/lists/ui_document.h"
#include "ui/lists/ui_view.h"

namespace {

// A list view over a LIST_CONTROL whose rows a test sets; it counts its reloads.
class TEST_LIST_VIEW : public UI_VIEW {
 public:
  // The constructor only builds the list and leaves it empty, since the factory sets Rows after
  // construction. The tab in the column text separates the two headings, just as it separates the
  // cells in Fill.
  TEST_LIST_VIEW(UI_DOCUMENT *document, QWidget *parent) : UI_VIEW(document, parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    List = new LIST_CONTROL(this);
    layout->addWidget(List);
    List->InsertColumns(QStringLiteral("Model\tCapacity"));
  }
  // Fills without counting, so Refreshes stays 0 after opening and shows later reloads alone.
  void OnInitialUpdate() override { Fill(); }
  void Refresh() override {
    ++Refreshes;
    Fill();
  }
  LIST_CONTROL *GetList() const override { return List; }
  bool CanCloseView() override { return !Refuse; }
  // Old rows go first, so a refill never adds to them. Row i reads W-i and 10 * i, so row 2 is
  // "W-2" with 20; with Rows at 0 the list ends up empty.
  void Fill() {
    while (List->GetItemCount() > 0) List->DeleteItem(0);
    for (int i = 0; i < Rows; ++i) List->AddRow(QStringLiteral("W-%1\t%2").arg(i).arg(10 * i));
  }
  // False means the command was not handled here. OnUpdateCommand must accept the same id, so that
  // the command is both enabled and carried out by this view.
  bool OnCommand(int id) override {
    if (id != 34037) return false;
    ++Adds;
    return true;
  }
  bool OnUpdateCommand(COMMAND_UI &ui) override {
    if (ui.Id != 34037) return false;
    ui.Enable(true);
    return true;
  }

  LIST_CONTROL *List = nullptr;
  int Rows = 3;
  int Refreshes = 0;
  int Adds = 0;
  bool Refuse = false;
};

struct TOOL_KEY {
  int ToolId = 0;
  bool operator==(const TOOL_KEY &) const = default;
};

class DocTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(App.InitInstance({}));
    Frame = App.GetMainFrame();
    // The templates belong to the application, so this has to follow InitInstance. The view
    // factory captures the fixture and reads NextRows when a window is opened, not when it is
    // installed.
    for (DOC_TEMPLATE which : {DOC_TEMPLATE::TOOL_TEMPLATES, DOC_TEMPLATE::TESTS}) {
      App.GetDocTemplate(which)->SetFactories([] { return new GENERAL_DOC; },
                                              [this](UI_DOCUMENT *document, QWidget *frame) {
                                                auto *view = new TEST_LIST_VIEW(document, frame);
                                                view->Rows = NextRows;
                                                Views << view;
                                                return view;
                                              });
    }
  }
  void TearDown() override { App.ExitInstance(); }
  // The cast is unchecked: it holds only for documents of the two templates that SetUp gave the
  // test factories. A null document gives null.
  TEST_LIST_VIEW *ViewOf(UI_DOCUMENT *document) const {
    return document ? static_cast<TEST_LIST_VIEW *>(document->GetFirstView()) : nullptr;
  }

  RECORDED_BOXES Boxes;
  APP App;
  MAINFRAME *Frame = nullptr;
  QList<QPointer<TEST_LIST_VIEW>> Views;
  int NextRows = 3;
};

TEST_F(DocTemplates, TheTableHasFifteenTemplatesAndEveryChildShowsTheMainMenu) {
  const QList<UI_DOCTEMPLATE *> all = App.GetDocTemplates();
  ASSERT_EQ(all.size(), 15);
  QList<int> ids;
  for (UI_DOCTEMPLATE *t : all) {
    ids << t->GetResourceId();
    EXPECT_EQ(t->GetMenu().CommandIds(), App.GetMainMenu().CommandIds());
    // Fails only if the main menu has the command and the template's menu lacks it; if neither has
    // it, the check passes.
    EXPECT_FALSE(t->GetMenu().FindCommand(34068) == nullptr &&
                 App.GetMainMenu().FindCommand(34068) != nullptr);
  }
  // Resource ids repeat, 1005 six times for one, so an id does not identify a template. The order
  // of the table is checked as well.
  EXPECT_EQ(ids, QList<int>({1017, 1020, 1023, 1005, 1025, 1007, 1027, 1005, 1005, 1032, 1007, 1005, 1005,
                             1032, 1005}));
  EXPECT_EQ(App.GetDocTemplate(DOC_TEMPLATE::ANGLE_HISTOGRAM)->GetViewClass(),
            QStringLiteral("HISTOGRAM_ANGLE_VIEW"));
  // A template whose kind is not built yet opens nothing.
  UI_DOCTEMPLATE unbuilt(1005, QStringLiteral("NONE_DOC"), QStringLiteral("NONE_VIEW"));
  EXPECT_EQ(unbuilt.OpenDocumentFile(nullptr), nullptr);
}

TEST_F(DocTemplates, FullListOpenedTwiceIsOneWindowRefreshedAndBroughtForward) {
  App.OpenFullList(DOC_TEMPLATE::TOOL_TEMPLATES);
  UI_DOCTEMPLATE *templates = App.GetDocTemplate(DOC_TEMPLATE::TOOL_TEMPLATES);
  ASSERT_EQ(templates->GetDocuments().size(), 1);
  UI_DOCUMENT *first = templates->GetDocuments()[0];
  CHILDFRAME *frame = UI_DOCTEMPLATE::FrameOf(first);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->isMaximized());
  EXPECT_EQ(frame->property("templateResourceId").toInt(), 1017);
  // Another window comes in front, then the list is asked for again.
  UI_DOCUMENT *tests = App.GetDocTemplate(DOC_TEMPLATE::TESTS)->OpenDocumentFile(nullptr);
  ASSERT_TRUE(tests);
  EXPECT_EQ(Frame->MdiClient()->activeSubWindow(), UI_DOCTEMPLATE::FrameOf(tests));
  App.OpenFullList(DOC_TEMPLATE::TOOL_TEMPLATES);
  // The same pointer must come back, so the second request neither replaced the document nor added
  // one. The two subwindows are this list and the tests window.
  EXPECT_EQ(templates->GetDocuments(), QList<UI_DOCUMENT *>({first}));
  EXPECT_EQ(Frame->MdiClient()->subWindowList().size(), 2);
  // The first opening filled the list through OnInitialUpdate, so the one counted reload comes
  // from the second request.
  EXPECT_EQ(ViewOf(first)->Refreshes, 1);
  EXPECT_EQ(Frame->MdiClient()->activeSubWindow(), frame);
  // The active view is first in the command chain.
  EXPECT_TRUE(Frame->RouteCommand(34037));
  EXPECT_EQ(ViewOf(first)->Adds, 1);
}

TEST_F(DocTemplates, KeyedWindowsOpenOncePerKey) {
  UI_DOCTEMPLATE *tests = App.GetDocTemplate(DOC_TEMPLATE::TESTS);
  const KEY_RECORD<TOOL_KEY> tool7(TOOL_KEY{7}), tool8(TOOL_KEY{8});
  UI_DOCUMENT *a = tests->OpenOrActivate(&tool7);
  UI_DOCUMENT *b = tests->OpenOrActivate(&tool8);
  EXPECT_NE(a, b);
  // The window for tool 7 lies behind the one for tool 8 by now, so this call must both find it by
  // key and bring it forward.
  EXPECT_EQ(tests->OpenOrActivate(&tool7), a);
  EXPECT_EQ(tests->GetDocuments().size(), 2);
  ASSERT_TRUE(a->GetKeyValue<TOOL_KEY>());
  EXPECT_EQ(a->GetKeyValue<TOOL_KEY>()->ToolId, 7);
  EXPECT_EQ(Frame->MdiClient()->activeSubWindow(), UI_DOCTEMPLATE::FrameOf(a));
}

TEST_F(DocTemplates, RefreshWithCloseEmptyClosesOnlyTheEmptyViewsAfterTheWalk) {
  UI_DOCTEMPLATE *tests = App.GetDocTemplate(DOC_TEMPLATE::TESTS);
  QList<UI_DOCUMENT *> documents;
  for (int tool = 1; tool <= 3; ++tool) {
    const KEY_RECORD<TOOL_KEY> key(TOOL_KEY{tool});
    documents << tests->OpenDocumentFile(&key);
  }
  ASSERT_EQ(tests->GetDocuments().size(), 3);
  // Changes only what the next Fill will produce; the rows on screen stay until the refresh below.
  ViewOf(documents[1])->Rows = 0;  // its tests were deleted
  Frame->RefreshTestsViews();
  // Every view was reloaded, and none has gone yet.
  EXPECT_EQ(tests->GetDocuments().size(), 3);
  for (UI_DOCUMENT *d : documents) EXPECT_EQ(ViewOf(d)->Refreshes, 1);
  // The wait lets the pending close run, and the next line carries out outstanding deleteLater
  // calls, so that the closed document has left the template's list before it is read.
  QTest::qWait(50);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QList<UI_DOCUMENT *> left = tests->GetDocuments();
  EXPECT_EQ(left.size(), 2);
  EXPECT_TRUE(left.contains(documents[0]));
  EXPECT_TRUE(left.contains(documents[2]));
  // Without the flag an empty view stays.
  ViewOf(documents[0])->Rows = 0;
  App.RefreshTemplateViews(tests, false);
  QTest::qWait(50);
  EXPECT_EQ(tests->GetDocuments().size(), 2);
}

TEST_F(DocTemplates, ADocumentThatRefusesKeepsTheProgramOpen) {
  UI_DOCUMENT *document = App.GetDocTemplate(DOC_TEMPLATE::TOOL_TEMPLATES)->OpenDocumentFile(nullptr);
  ASSERT_TRUE(document);
  ViewOf(document)->Refuse = true;
  // The refused close comes first and the refused close-all second; the messages below are
  // compared in that order, each as caption, bar and text.
  EXPECT_FALSE(Frame->close());
  EXPECT_TRUE(Frame->isVisible());
  Frame->RouteCommand(ID_CLOSE_ALL);
  QTest::qWait(20);
  EXPECT_EQ(Frame->MdiClient()->subWindowList().size(), 1);
  EXPECT_EQ(Boxes.Messages,
            QStringList({QStringLiteral("Vorn Zep|Please finish editing before closing the program."),
                         QStringLiteral("Vorn Zep|Please finish editing before closing all windows.")}));
  // The placement key must hold no Flags value yet: a close that was refused may not save the
  // window placement.
  DWORD flags = 0;
  EXPECT_FALSE(
      REGKEY(HKEY_CURRENT_USER, MAINFRAME::PlacementKey()).ReadDword(QStringLiteral("Flags"), flags));
  // With the refusal lifted, the same close-all command empties the client area, and after that
  // the frame itself can close.
  ViewOf(document)->Refuse = false;
  Frame->RouteCommand(ID_CLOSE_ALL);
  QTest::qWait(20);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Frame->MdiClient()->subWindowList().isEmpty());
  EXPECT_TRUE(Frame->close());
}

}  // namespace
