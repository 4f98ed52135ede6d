// The certificate window: its title, paging within the certificate's pages, the hide set/min/max
// command on the stored rows, and a number without rows shown as not found.
#include <QCoreApplication>
#include <QDeadlineTimer>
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
  template <typename VIEW = CAL_CERT_VIEW>
  VIEW *Open(int32_t number) {
    Document = std::make_unique<CAL_CERT_DOC>();
    Document->SetAutoDelete(false);
    const CAL_CERT_DOC::KEY key(number);
    if (!Document->OpenDocument(&key)) return nullptr;
    Frame = std::make_unique<QWidget>();
    auto *view = new VIEW(Document.get(), Frame.get());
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

// A view that knows when it paints.
class WATCHED_VIEW : public CAL_CERT_VIEW {
 public:
  using CAL_CERT_VIEW::CAL_CERT_VIEW;
  bool Painting = false;
  int Paints = 0;

 protected:
  void paintEvent(QPaintEvent *event) override {
    Painting = true;
    ++Paints;
    CAL_CERT_VIEW::paintEvent(event);
    Painting = false;
  }
};

// Every pixel of the sheet's part of the image (scrolled to its top-left) is white: nothing drawn.
bool EmptySheet(const FORM_VIEW &view, const QImage &image) {
  if (image.isNull()) return false;
  const double k = view.logicalDpiX() / 254.0;
  const int width = qMin(int(view.GetPageExtent().width() * k), image.width() - 20);
  const int height = qMin(int(view.GetPageExtent().height() * k), image.height() - 20);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
  return width > 100 && height > 100;
}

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

// A template that cannot run: its message comes once the paint is over, never from inside it
// (a box there lets the window paint again while it paints), and the page stays empty meanwhile.
TEST_P(CertView, ATemplateErrorIsShownAfterThePaintOverAnEmptyPage) {
  UseTemplate(u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,12\npos=100,100\ntext=Certificate\n"
              "if=(1<2)\nnewpage=now\nendif=(1<2)\n"_qs);
  WATCHED_VIEW *view = Open<WATCHED_VIEW>(205);
  ASSERT_TRUE(view);
  QList<bool> inPaint;
  QImage repainted;
  CAL_CERT_FORM::SetMessageHandler([&](const QString &text) {
    Messages << text;
    inPaint << view->Painting;
    // As the message box's own event loop would: the window paints again while it is open.
    if (!view->Painting) repainted = view->grab().toImage();
  });
  const QImage first = view->grab().toImage();
  QDeadlineTimer limit(10000);
  while (Messages.isEmpty() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(u"500 pages"_qs)) << Messages[0].toStdString();
  EXPECT_EQ(inPaint, QList<bool>{false});
  EXPECT_GE(view->Paints, 2);
  EXPECT_TRUE(EmptySheet(*view, first));
  EXPECT_TRUE(EmptySheet(*view, repainted));
  // Later paints say nothing more.
  view->grab();
  QCoreApplication::processEvents();
  EXPECT_EQ(Messages.size(), 1);
}

}  // namespace
