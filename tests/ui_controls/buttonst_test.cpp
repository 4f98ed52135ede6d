/*
 * Tests the button from its arithmetic up to its painted pixels. The colour and placement
 * functions are called directly with worked values; the rendering tests grab the widget into an
 * image and look at single pixels or count a colour. Hovering is simulated by sending enter and
 * leave events, so no real pointer is involved.
 */
#include "ui/controls/buttonst.h"
#include "ui/controls/sys_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>

namespace {

// A shift moves all three channels by the same amount, cut down to what the channel nearest the
// limit can take: 250 leaves room for only 5 of the 20, so 100 becomes 105 and not 120. Downwards,
// the 10 allows only 10 of the 20.
TEST(ButtonstColours, ShiftKeepsTheHueAndDarkenTruncates) {
  struct CASE {
    COLORREF In;
    int Offset;
    COLORREF Out;
  } cases[] = {
      {MakeRgb(250, 100, 10), 20, MakeRgb(255, 105, 15)},
      {MakeRgb(250, 100, 10), -20, MakeRgb(240, 90, 0)},
      {MakeRgb(0, 0, 0), -5, MakeRgb(0, 0, 0)},
      {MakeRgb(1, 2, 3), 0, MakeRgb(1, 2, 3)},
      {MakeRgb(10, 20, 30), 255, MakeRgb(235, 245, 255)},
  };
  for (const CASE &c : cases) EXPECT_EQ(BUTTONST::ShiftedColour(c.In, c.Offset), c.Out) << c.Offset;

  EXPECT_EQ(BUTTONST::DarkenColour(MakeRgb(200, 200, 200), 0.25), MakeRgb(150, 150, 150));
  // Three quarters of 3, 7 and 255 are 2.25, 5.25 and 191.25; the fractions are dropped.
  EXPECT_EQ(BUTTONST::DarkenColour(MakeRgb(3, 7, 255), 0.25), MakeRgb(2, 5, 191));
  EXPECT_EQ(BUTTONST::DarkenColour(MakeRgb(200, 100, 50), 1.0), MakeRgb(0, 0, 0));
  EXPECT_EQ(BUTTONST::DarkenColour(MakeRgb(200, 100, 50), 0.0), MakeRgb(200, 100, 50));
  // A factor above 1 is refused and the colour comes back unchanged, rather than clamped to black.
  EXPECT_EQ(BUTTONST::DarkenColour(MakeRgb(200, 100, 50), 1.5), MakeRgb(200, 100, 50));

  // The results fit the usual weights 0.299, 0.587 and 0.114 with the fraction dropped: 0.587 of
  // 255 is 149.7 and gives 149.
  EXPECT_EQ(BUTTONST::GreyLevel(MakeRgb(255, 0, 0)), 76);
  EXPECT_EQ(BUTTONST::GreyLevel(MakeRgb(0, 255, 0)), 149);
  EXPECT_EQ(BUTTONST::GreyLevel(MakeRgb(0, 0, 255)), 29);
}

TEST(ButtonstColours, SettersRefuseOutOfRangeArgumentsAndChangeNothing) {
  BUTTONST b;
  COLORREF before = 0;
  ASSERT_EQ(b.GetColour(2, &before), BUTTONST::BTNST_OK);
  EXPECT_EQ(b.SetColour(6, MakeRgb(1, 2, 3)), BUTTONST::BTNST_INVALIDINDEX);
  // A refused read must leave the variable as it was, since the comparison further down relies on
  // it.
  EXPECT_EQ(b.GetColour(6, &before), BUTTONST::BTNST_INVALIDINDEX);
  EXPECT_EQ(b.ShiftColour(6, 10), BUTTONST::BTNST_INVALIDINDEX);
  EXPECT_EQ(b.ShiftColour(2, 256), BUTTONST::BTNST_BADPARAM);
  EXPECT_EQ(b.ShiftColour(2, -256), BUTTONST::BTNST_BADPARAM);
  EXPECT_EQ(b.SetPressedShift(2), BUTTONST::BTNST_INVALIDPRESSEDSTYLE);
  EXPECT_EQ(b.SetImageAlignment(4), BUTTONST::BTNST_INVALIDALIGN);
  // Starts at another value than before did, so two reads that wrote nothing could not pass as
  // equal.
  COLORREF after = 1;
  b.GetColour(2, &after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(b.SetColour(2, MakeRgb(250, 100, 10)), BUTTONST::BTNST_OK);
  EXPECT_EQ(b.ShiftColour(2, 20), BUTTONST::BTNST_OK);
  b.GetColour(2, &after);
  EXPECT_EQ(after, MakeRgb(255, 105, 15));
}

// Centring a 16 x 16 image in 100 x 40 gives (100 - 16) / 2 = 42 and (40 - 16) / 2 = 12. With a
// caption, alignment 2 gives 100 - 16 - 3 = 81. The pressed shift is added last, turning (3, 12)
// into (4, 13).
TEST(ButtonstImages, PlacementFollowsAlignmentCaptionAndPressedShift) {
  const QRect item(0, 0, 100, 40);
  const QPoint origin(3, 3), none(0, 0), shift(1, 1);
  struct CASE {
    int Align;
    bool Caption;
    QPoint Shift;
    QPoint TopLeft;
  } cases[] = {
      {0, false, none, {42, 12}},  // centred both ways
      {0, true, none, {3, 12}},    // at the origin's x, centred vertically
      {1, false, none, {42, 12}},
      {1, true, none, {42, 3}},    // above the caption
      {2, false, none, {42, 0}},   // centred horizontally, left at the top edge
      {2, true, none, {81, 12}},   // right edge less width less origin
      {3, true, none, {0, 0}},     // over the caption
      {0, true, shift, {4, 13}},
  };
  for (const CASE &c : cases) {
    const QRect r = BUTTONST::PlaceImageIn(item, c.Align, c.Caption, origin, c.Shift, 16, 16);
    EXPECT_EQ(r.topLeft(), c.TopLeft) << c.Align << c.Caption;
    // Only the top-left corner is placed; the rectangle still reaches to the item's own corner, so
    // its size is not that of the image.
    EXPECT_EQ(r.bottomRight(), item.bottomRight());
  }
}

TEST(ButtonstImages, GreyAndDarkerCopiesKeepTheKeyOrBlack) {
  QImage img(3, 1, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(255, 0, 0));
  img.setPixel(1, 0, qRgb(255, 0, 255));
  img.setPixel(2, 0, qRgb(0, 0, 0));
  // With the last argument true the given colour is a key and stays magenta; as an ordinary pixel
  // it would turn grey and no longer match when drawn.
  const QImage grey = BUTTONST::MakeGreyImage(img, MakeRgb(255, 0, 255), true);
  // The top byte is alpha, which is masked off so that only the colour is compared.
  EXPECT_EQ(grey.pixel(0, 0) & 0xFFFFFF, qRgb(76, 76, 76) & 0xFFFFFF);
  EXPECT_EQ(grey.pixel(1, 0) & 0xFFFFFF, qRgb(255, 0, 255) & 0xFFFFFF);
  const QImage dark = BUTTONST::MakeDarkerImage(img, 0, false);  // icon: black kept
  EXPECT_EQ(dark.pixel(0, 0) & 0xFFFFFF, qRgb(191, 0, 0) & 0xFFFFFF);
  // No key is in force in this call, so magenta is darkened like any other colour: 255 becomes
  // 191.
  EXPECT_EQ(dark.pixel(1, 0) & 0xFFFFFF, qRgb(191, 0, 191) & 0xFFFFFF);
  EXPECT_EQ(dark.pixel(2, 0) & 0xFFFFFF, 0u);
}

// The blue square covers pixels 4 to 7 of a magenta field. Centred in a 40 x 40 button it lies at
// 18 to 21, so (19, 19) samples the blue and (15, 15) the keyed border.
QImage KeyedBitmap() {
  QImage bmp(12, 12, QImage::Format_RGB32);
  bmp.fill(QColor(255, 0, 255));
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) bmp.setPixelColor(x, y, QColor(0, 0, 200));
  return bmp;
}

TEST(ButtonstRender, MagentaKeyedBitmapShowsTheButtonFaceAndTheGreyCopyRests) {
  BUTTONST b;
  b.resize(40, 40);
  // The resting and hover faces get the same colour, so that hovering can change nothing but the
  // image.
  b.SetColour(BUTTONST::BTNST_COLOR_BK_OUT, MakeRgb(0, 200, 0));
  b.SetColour(BUTTONST::BTNST_COLOR_BK_IN, MakeRgb(0, 200, 0));
  ASSERT_EQ(b.SetBitmaps(KeyedBitmap(), MakeRgb(255, 0, 255)), BUTTONST::BTNST_OK);
  QImage shot = b.grab().toImage();
  // Image centred: 12 x 12 at (14, 14).
  EXPECT_EQ(shot.pixelColor(15, 15), QColor(0, 200, 0));
  EXPECT_EQ(shot.pixelColor(19, 19), QColor(0, 0, 200));

  // With a grey second image the button rests grey and shows colour while the pointer is over it.
  b.SetBitmaps(KeyedBitmap(), MakeRgb(255, 0, 255), BUTTONST::GREY_OF_FIRST);
  shot = b.grab().toImage();
  const int g = BUTTONST::GreyLevel(MakeRgb(0, 0, 200));
  EXPECT_EQ(shot.pixelColor(19, 19), QColor(g, g, g));
  EXPECT_EQ(shot.pixelColor(15, 15), QColor(0, 200, 0));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&b, &enter);
  shot = b.grab().toImage();
  EXPECT_EQ(shot.pixelColor(19, 19), QColor(0, 0, 200));

  // A disabled bitmap button without the disabled style looks exactly like the enabled one.
  QEvent leave(QEvent::Leave);
  // Back to the resting state first, as the enabled picture taken next would otherwise show the
  // hover image.
  QApplication::sendEvent(&b, &leave);
  b.SetShowDisabledBitmap(false);
  const QImage enabled = b.grab().toImage();
  b.setEnabled(false);
  EXPECT_EQ(b.grab().toImage(), enabled);
}

// Comparing through rgb() treats both colours as opaque, so differences in alpha do not count.
int CountColour(const QImage &img, const QColor &c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y).rgb() == c.rgb();
  return n;
}

TEST(ButtonstRender, DisabledCaptionIsEmbossedInHighlightAndShadow) {
  BUTTONST b;
  b.setText(QStringLiteral("MMMM WWW"));
  QFont font = b.font();
  font.setPixelSize(22);
  font.setStyleStrategy(QFont::NoAntialias);  // exact colours to count
  b.setFont(font);
  b.resize(200, 40);
  b.SetColour(BUTTONST::BTNST_COLOR_BK_OUT, MakeRgb(0, 0, 128));
  const QColor hi = SYS_COLOURS::SysQColour(COLOR_3DHILIGHT);
  const QColor shadow = SYS_COLOURS::SysQColour(COLOR_3DSHADOW);
  const QImage enabled = b.grab().toImage();
  // Without this zero, the highlight pixels counted below could come from something other than the
  // disabled caption.
  EXPECT_EQ(CountColour(enabled, hi), 0);
  b.setEnabled(false);
  const QImage disabled = b.grab().toImage();
  // A lower bound rather than an exact number, because the shapes of the letters depend on the
  // font installed.
  EXPECT_GT(CountColour(disabled, hi), 10);
  EXPECT_GT(CountColour(disabled, shadow), 10);
}

TEST(ButtonstRender, NonFlatDefaultButtonGetsABlackFrameAndHoverNeedsFlat) {
  BUTTONST b;
  b.resize(60, 24);
  b.SetFlatLook(false);
  b.setDefault(true);
  const QImage shot = b.grab().toImage();
  // Opposite corners of the 60 x 24 button, so the frame is seen to reach both ends.
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(59, 23), QColor(Qt::black));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&b, &enter);
  // The same event switched the image in the bitmap test, where the look was left at its default;
  // with the flat look off it is ignored.
  EXPECT_FALSE(b.IsPointerOver());
}

TEST(Buttonst, CheckBoxTogglesAndMenuActionIsTriggered) {
  BUTTONST check;
  check.SetCheckBox(true);
  check.click();
  EXPECT_TRUE(check.IsChecked());
  check.SetChecked(false);
  EXPECT_FALSE(check.IsChecked());

  BUTTONST withMenu;
  auto *menu = new QMenu;
  QAction *action = menu->addAction(QStringLiteral("Go"));
  bool triggered = false, notified = false;
  QObject::connect(action, &QAction::triggered, [&] { triggered = true; });
  withMenu.SetMenu(menu);
  // The callback runs before the menu can take a choice, so the choice is queued and delivered
  // while click() is still running the menu. Closing the menu matters too, as nobody is there to
  // dismiss it.
  withMenu.SetMenuNotify([&](QMenu *m) {
    notified = m == menu;
    // Choose the action as soon as the menu runs.
    QMetaObject::invokeMethod(m, [m, action] { action->trigger(); m->close(); }, Qt::QueuedConnection);
  });
  withMenu.click();
  EXPECT_TRUE(notified);
  EXPECT_TRUE(triggered);
}

}  // namespace
