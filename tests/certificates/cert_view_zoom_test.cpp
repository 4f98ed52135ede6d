// The form view on its own: the stored zoom and its limits, zoom steps, scroll sizes, clicks that
// zoom and drags that only scroll, and the zoom kept in the settings after the window closes.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <limits>

#include "certificates/widgets/form_doc.h"
#include "certificates/widgets/form_view.h"
#include "foundation/app_services.h"
#include "foundation/regkey.h"

namespace {

// Stands in for a concrete form view, so that a test can flip the orientation and count page
// changes. GetViewName must return the last part of the path in ViewKey: the view finds its stored
// zoom under that name.
class SHEET_VIEW : public FORM_VIEW {
 public:
  using FORM_VIEW::FORM_VIEW;
  bool IsPortrait() const override { return Portrait; }
  QString GetViewName() const override { return u"SheetView"_qs; }
  void OnPageChanged() override { ++PageChanges; }
  bool Portrait = true;
  int PageChanges = 0;
};

// The tests plant or delete the stored zoom through this key before a view opens, and read it back
// after one closes.
REGKEY ViewKey() {
  return REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey() + u"\\SheetView"_qs);
}

// View is created on the address of Document, so Document is declared first. The destructor
// deletes the view while its document still exists. Document is a member and not a heap object,
// hence SetAutoDelete(false).
struct OPENED {
  FORM_DOC Document;
  SHEET_VIEW *View;
  OPENED() : View(new SHEET_VIEW(&Document)) {
    Document.SetAutoDelete(false);
    View->resize(600, 500);
    View->OnInitialUpdate();
  }
  ~OPENED() { delete View; }
};

// Both ends of the range, 0.02 and 5.0, are accepted; 0.01, 6 and 0 open at 1.0. NaN needs its own
// case because it compares false with both limits, so a test for "below or above" would let it
// through.
TEST(FormView, StoredZoomIsUsedOnlyWithinItsRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double stored;
    double opened;
  } cases[] = {{0.01, 1.0}, {6, 1.0}, {0.02, 0.02}, {5.0, 5.0}, {0.0, 1.0}, {nan, 1.0}, {2.5, 2.5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    ViewKey().WriteDouble(u"Zoom Factor"_qs, c.stored);
    OPENED opened;
    EXPECT_EQ(opened.View->GetZoomFactor(), c.opened);
    EXPECT_EQ(opened.View->GetPage(), 1);
    EXPECT_EQ(opened.View->PageChanges, 1);
  }
}

TEST(FormView, ZoomStepsStopPastTheirLimitsAndSetTheSheetSize) {
  // The tests share one stored value, so a zoom left by an earlier one would change the starting
  // point of 1.0.
  ViewKey().DeleteValue(u"Zoom Factor"_qs);
  OPENED opened;
  SHEET_VIEW &view = *opened.View;
  // Extents are in tenths of a millimetre, A4 at zoom 1.0. A line step is a thirtieth of each
  // side: 2100 / 30 = 70 and 2970 / 30 = 99.
  EXPECT_EQ(view.GetPageExtent(), QSize(2100, 2970));
  EXPECT_EQ(view.GetLineSize(), QSize(70, 99));
  // The limit is checked before a step, not after it: 17.09 is still within 20, so the eighth step
  // is taken and ends at about 25.63.
  double expected = 1.0;
  while (expected <= 20) {
    view.ZoomIn();
    expected *= 1.5;
    EXPECT_DOUBLE_EQ(view.GetZoomFactor(), expected);
  }
  view.ZoomIn();  // above 20: a beep, nothing else
  EXPECT_DOUBLE_EQ(view.GetZoomFactor(), expected);
  EXPECT_EQ(view.GetPageExtent().width(), int(2100 * expected));
  while (view.GetZoomFactor() >= 0.3) view.ZoomOut();
  // The last step down starts at 0.3 or more and divides by 1.5, so it cannot end below 0.2. Here
  // 0.444 becomes about 0.296, and the next ZoomOut changes nothing.
  const double lowest = view.GetZoomFactor();
  EXPECT_LT(lowest, 0.3);
  EXPECT_GT(lowest, 0.3 * 2 / 3 - 1e-9);
  view.ZoomOut();
  EXPECT_EQ(view.GetZoomFactor(), lowest);

  // Landscape swaps the sides.
  view.Portrait = false;
  view.RecalcScrollSizes();
  EXPECT_EQ(view.GetPageExtent(), QSize(int(2970 * lowest), int(2100 * lowest)));
}

TEST(FormView, ClicksZoomAndDragsOnlyScroll) {
  ViewKey().DeleteValue(u"Zoom Factor"_qs);
  OPENED opened;
  SHEET_VIEW &view = *opened.View;
  view.show();
  // A plain click multiplies by 1.5, and a click with Ctrl or Shift divides by it: 1.0, 1.5, 1.0,
  // 0.667.
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_DOUBLE_EQ(view.GetZoomFactor(), 1.5);
  QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
  EXPECT_DOUBLE_EQ(view.GetZoomFactor(), 1.0);
  QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
  EXPECT_DOUBLE_EQ(view.GetZoomFactor(), 2.0 / 3.0);

  view.ZoomIn();
  view.ZoomIn();
  const double zoom = view.GetZoomFactor();
  view.SetScrollPosition(QPoint(200, 200));
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  // The event names no button as its cause but the left one as held, which is what marks it as
  // part of a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(260, 250), view.mapToGlobal(QPointF(260, 250)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(260, 250));
  EXPECT_EQ(view.GetZoomFactor(), zoom);
  // The sheet follows the pointer, so the position moves the opposite way: 40 left and 50 up turn
  // (200, 200) into (240, 250).
  EXPECT_EQ(view.GetScrollPosition(), QPoint(240, 250));

  // Page commands keep within their states and scroll back to the top.
  COMMAND_UI previous(FORM_VIEW::ID_PREV_PAGE);
  EXPECT_TRUE(view.OnUpdateCommand(previous));
  EXPECT_FALSE(previous.Enabled);
  EXPECT_TRUE(view.OnCommand(FORM_VIEW::ID_NEXT_PAGE));
  EXPECT_EQ(view.GetPage(), 2);
  // Only the vertical position returns to 0; the horizontal 240 stays.
  EXPECT_EQ(view.GetScrollPosition(), QPoint(240, 0));
}

TEST(FormView, TheZoomIsKeptAfterClose) {
  ViewKey().DeleteValue(u"Zoom Factor"_qs);
  {
    // The scope ends this view before the key is read and a second view opens, so the 1.5 found
    // there can only come from the settings.
    OPENED opened;
    opened.View->ZoomIn();
    opened.View->close();
  }
  double stored = 0;
  ASSERT_TRUE(ViewKey().ReadDouble(u"Zoom Factor"_qs, stored));
  EXPECT_EQ(stored, 1.5);
  OPENED again;
  EXPECT_EQ(again.View->GetZoomFactor(), 1.5);
}

TEST(FormView, EscapeClosesTheFrameAndTheDocumentExplainsTheMouse) {
  QWidget frame;
  FORM_DOC document;
  document.SetAutoDelete(false);
  auto *view = new SHEET_VIEW(&document, &frame);
  view->OnInitialUpdate();
  EXPECT_TRUE(frame.isMaximized());
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Escape);
  // Keeps processing events until the frame is hidden or the wait runs out, so the close need not
  // finish within the key press.
  QTRY_VERIFY(!frame.isVisible());
  EXPECT_EQ(document.GetStatusText(),
            u"Left mouse button zooms in, Ctrl+Left mouse buttons zooms out, Ctrl+Mouse Wheel also zooms"_qs);
}

}  // namespace
