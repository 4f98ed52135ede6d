// The certificate window: its title, paging within the certificate's pages, the hide set/min/max
// command on the stored rows, and a number without rows shown as not found.
#include <QTest>

#include "cert_test_fixture.h"
#include "certificates/widgets/cal_cert_doc.h"
#include "certificates/widgets/cal_cert_view.h"

namespace {

class CertView : public CERT_DB_TEST {
 protected:
  void SetUp() override {
    CERT_DB_TEST::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Load(u"main_only.sql"_qs);
    Load(u"values.sql"_qs);
  }

  // Opens the number as the template does: document, view in its frame, initial update.
  CAL_CERT_VIEW *Open(int32_t number) {
    Document = std::make_unique<CAL_CERT_DOC>();
    Document->SetAutoDelete(false);
    const CAL_CERT_DOC::KEY key(number);
    if (!Document->OpenDocument(&key)) return nullptr;
    Frame = std::make_unique<QWidget>();
    auto *view = new CAL_CERT_VIEW(Document.get(), Frame.get());
    view->OnInitialUpdate();
    view->resize(800, 900);
    return view;
  }

  static COMMAND_UI State(CAL_CERT_VIEW &view, int id) {
    COMMAND_UI ui(id);
    EXPECT_TRUE(view.OnUpdateCommand(ui));
    return ui;
  }

  std::unique_ptr<CAL_CERT_DOC> Document;
  std::unique_ptr<QWidget> Frame;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, CertView, ::testing::Values("sqlite"));

TEST_P(CertView, OpensTitledOnPageOneAndPagesWithinTheCertificate) {
  CAL_CERT_VIEW *view = Open(205);
  ASSERT_TRUE(view);
  EXPECT_EQ(Document->GetTitle(), u"Certificate 205"_qs);
  EXPECT_TRUE(Frame->isMaximized());
  EXPECT_EQ(view->GetPage(), 1);
  EXPECT_EQ(view->GetPageCount(), 32000);
  view->grab();  // the first paint counts the pages
  const int pages = view->GetForm().GetTotalPages();
  ASSERT_GE(pages, 1);
  QTest::keyClick(view, Qt::Key_PageUp);
  EXPECT_EQ(view->GetPage(), 1);
  for (int i = 0; i < pages + 2; ++i) QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(view->GetPage(), pages);
  QTest::keyClick(view, Qt::Key_PageUp);
  EXPECT_EQ(view->GetPage(), qMax(1, pages - 1));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();

  // A document opens only with a number.
  CAL_CERT_DOC empty;
  empty.SetAutoDelete(false);
  EXPECT_FALSE(empty.OpenDocument(nullptr));
}

TEST_P(CertView, HideSetMinMaxChangesEveryStoredRow) {
  const QString stored =
      u"select group_concat(coalesce(HideSetMinMax,'-')) from Certificate_Tests2 "
      "where Certificate_Number=205 order by Id"_qs;
  CAL_CERT_VIEW *view = Open(205);
  ASSERT_TRUE(view);
  COMMAND_UI hide = State(*view, CAL_CERT_VIEW::ID_HIDE_SET_MIN_MAX);
  EXPECT_TRUE(hide.Enabled);
  EXPECT_TRUE(hide.Checked);  // stored hidden
  EXPECT_TRUE(view->OnCommand(CAL_CERT_VIEW::ID_HIDE_SET_MIN_MAX));
  EXPECT_EQ(Oracle(stored), u"0,0,0"_qs);
  EXPECT_FALSE(State(*view, CAL_CERT_VIEW::ID_HIDE_SET_MIN_MAX).Checked);
  EXPECT_TRUE(view->OnCommand(CAL_CERT_VIEW::ID_HIDE_SET_MIN_MAX));
  EXPECT_EQ(Oracle(stored), u"1,1,1"_qs);

  // Without setting units the item is disabled and unchecked.
  Document.reset();
  Frame.reset();
  CAL_CERT_VIEW *plain = Open(101);
  ASSERT_TRUE(plain);
  hide = State(*plain, CAL_CERT_VIEW::ID_HIDE_SET_MIN_MAX);
  EXPECT_FALSE(hide.Enabled);
  EXPECT_FALSE(hide.Checked);
  EXPECT_TRUE(State(*plain, FORM_VIEW::ID_FILE_PRINT).Enabled);
}

TEST_P(CertView, ANumberWithoutRowsShowsNotFoundAndCannotPrint) {
  CAL_CERT_VIEW *view = Open(999);
  ASSERT_TRUE(view);
  EXPECT_EQ(Document->GetTitle(), u"Certificate 999"_qs);
  EXPECT_FALSE(State(*view, FORM_VIEW::ID_FILE_PRINT).Enabled);
  EXPECT_FALSE(State(*view, CAL_CERT_VIEW::ID_HIDE_SET_MIN_MAX).Enabled);
  EXPECT_FALSE(view->Print());
  const QImage shot = view->grab().toImage();
  EXPECT_FALSE(shot.isNull());
}

}  // namespace
