/*
 * Checks the shaded push buttons from the pixel level up. MakePattern is run with a fixed noise
 * source in place of random numbers, so its palette indices can be compared exactly; ShadePalette
 * and BlendPalette then turn such indices into colours. The later tests put BUTTON_SHADER on the
 * buttons of a small dialog and look at which ones it takes, how it gives them back and what they
 * paint. Those tests declare the dialog before the shader, so the shader is destroyed while its
 * buttons still exist.
 */
#include "ui/controls/button_shader.h"
#include "ui/controls/shade_buttonst.h"
#include "ui/controls/sys_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// 32767 / (2 * 8) = 2047 per noise step: a source answering 8 steps cancels the "- g" of every
// style, so the pattern shows its values before noise.
int NoNoise() { return 8 * 2047; }

// Rows count upwards from the bottom edge, so in a 23-high image row 0 is y = 22 and row 22 is y =
// 0. The image must be indexed, because the result is a palette index and not a colour.
int ColumnValue(const QImage &img, int col, int rowFromBottom) {
  return img.pixelIndex(col, img.height() - 1 - rowFromBottom);
}

TEST(ShadePattern, RowBumpOfHeight23GivesTheListedRows) {
  const int expected[23] = {11,  39,  63,  82,  97,  108, 116, 122, 126, 128, 128, 128,
                            128, 128, 128, 130, 134, 140, 148, 159, 174, 193, 217};
  const QImage img = SHADE_BUTTONST::MakePattern(SHADE_BUTTONST::SHS_HBUMP, 40, 23, 8, NoNoise);
  ASSERT_EQ(img.format(), QImage::Format_Indexed8);
  // The first, an inner and the last column must agree, as this style varies by row only.
  for (int row = 0; row < 23; ++row)
    for (int col : {0, 17, 39}) EXPECT_EQ(ColumnValue(img, col, row), expected[row]) << row;
}

// Noise is n - g with n = R / 2047 here: 32767 gives 16 - 8 = +8 and 0 gives -8. The rows used
// hold 11 and 217, far enough from 0 and 255 that no limit at the ends of the palette can hide a
// wrong offset.
TEST(ShadePattern, NoiseStaysWithinGranularityAndGranularityZeroIsExact) {
  const QImage noisy = SHADE_BUTTONST::MakePattern(SHADE_BUTTONST::SHS_HBUMP, 30, 23, 8,
                                                   [] { return 32767; });
  EXPECT_EQ(ColumnValue(noisy, 3, 0), 11 + 8);  // n = 16 at the top of the range
  const QImage low = SHADE_BUTTONST::MakePattern(SHADE_BUTTONST::SHS_HBUMP, 30, 23, 8, [] { return 0; });
  EXPECT_EQ(ColumnValue(low, 3, 22), 217 - 8);
  // Granularity 0: the noise term is R / 32767, zero below the top of the range.
  const QImage exact = SHADE_BUTTONST::MakePattern(SHADE_BUTTONST::SHS_HSHADE, 10, 10, 0,
                                                   [] { return 32766; });
  EXPECT_EQ(ColumnValue(exact, 0, 0), 0);
  // 255 * 5 / 10 truncates to 127.
  EXPECT_EQ(ColumnValue(exact, 0, 5), 255 * 5 / 10);
}

// Qt makes a null image when either side is 0, so the pattern code has to deal with empty sizes
// itself for these checks to hold.
TEST(ShadePattern, EveryStyleCopesWithTinyAndOddSizes) {
  for (int style = 0; style <= 10; ++style) {
    for (QSize s : {QSize(1, 1), QSize(0, 5), QSize(5, 0), QSize(3, 2), QSize(80, 23)}) {
      const QImage img = SHADE_BUTTONST::MakePattern(style, s.width(), s.height(), 8, NoNoise);
      EXPECT_FALSE(img.isNull()) << style;
    }
  }
}

// The ramp has two halves of 128 entries that meet around the face colour without containing it
// exactly. For red, entry 127 is (100 + 25400) / 128 = 199 and entry 128 is (25400 + 255) / 128 =
// 200, while the face is 200; green goes from 99 to 101 around 100.
TEST(ShadePalette, RunsFromShadowThroughFaceToHighlightAndBlends) {
  const COLORREF shadow = MakeRgb(100, 0, 10), face = MakeRgb(200, 100, 50), light = MakeRgb(255, 255, 255);
  const QVector<QRgb> pal = SHADE_BUTTONST::ShadePalette(shadow, face, light);
  ASSERT_EQ(pal.size(), 256);
  EXPECT_EQ(pal[0], qRgb(100, 0, 10));
  EXPECT_EQ(pal[127], qRgb((100 + 127 * 200) / 128, (127 * 100) / 128, (10 + 127 * 50) / 128));
  EXPECT_EQ(pal[128], qRgb((127 * 200 + 255) / 128, (127 * 100 + 255) / 128, (127 * 50 + 255) / 128));
  EXPECT_EQ(pal[255], qRgb(255, 255, 255));
  QImage img(1, 1, QImage::Format_Indexed8);
  img.setColorTable(pal);
  SHADE_BUTTONST::BlendPalette(img, MakeRgb(1, 2, 3), 0);
  EXPECT_EQ(img.colorTable()[0], pal[0]);
  // A strength above 100 must end at the blend colour itself and not overshoot it.
  SHADE_BUTTONST::BlendPalette(img, MakeRgb(1, 2, 3), 150);
  for (QRgb e : img.colorTable()) EXPECT_EQ(e, qRgb(1, 2, 3));
}

TEST(ShadeButton, ImagesTakeTheSystemColoursAndHoverIsLighter) {
  SHADE_BUTTONST b;
  b.resize(60, 23);
  b.SetShade(SHADE_BUTTONST::SHS_HBUMP);
  const QVector<QRgb> pal = b.NormalImage().colorTable();
  EXPECT_EQ(pal[0], SYS_COLOURS::SysQColour(COLOR_BTNSHADOW).rgb());
  EXPECT_EQ(pal[255], SYS_COLOURS::SysQColour(COLOR_BTNHIGHLIGHT).rgb());
  EXPECT_EQ(b.HoverImage().size(), QSize(60, 23));
  const QColor normal0(pal[0]), hover0(b.HoverImage().colorTable()[0]);
  EXPECT_GT(hover0.lightness(), normal0.lightness());
}

// Dialog is declared first because the initialisers of the button pointers use it as parent; it
// also deletes the buttons. The check box and the checkable button are there to be refused by the
// shader.
struct SHADED_DIALOG {
  QDialog Dialog;
  QPushButton *Ok = new QPushButton(QStringLiteral("OK"), &Dialog);
  QPushButton *Cancel = new QPushButton(QStringLiteral("Cancel"), &Dialog);
  QCheckBox *Check = new QCheckBox(QStringLiteral("Check"), &Dialog);
  QPushButton *Toggle = new QPushButton(QStringLiteral("Toggle"), &Dialog);
  SHADED_DIALOG() {
    auto *l = new QHBoxLayout(&Dialog);
    for (QWidget *w : {static_cast<QWidget *>(Ok), static_cast<QWidget *>(Cancel),
                       static_cast<QWidget *>(Check), static_cast<QWidget *>(Toggle)})
      l->addWidget(w);
    Toggle->setCheckable(true);
    Ok->setDefault(true);
    Ok->resize(75, 23);
    Cancel->resize(75, 23);
  }
};

TEST(ButtonShader, ShadesPlainPushButtonsOnceAndClearGivesThemBack) {
  SHADED_DIALOG d;
  BUTTON_SHADER shader;
  shader.Shade(&d.Dialog, 0);
  EXPECT_EQ(shader.Count(), 0);
  // Style 0 above took no button, so this call starts from an unserved dialog.
  shader.Shade(&d.Dialog, 5);
  EXPECT_EQ(shader.Count(), 2);  // not the check box, not the checkable button
  EXPECT_TRUE(BUTTONST::IsServed(d.Ok));
  shader.Shade(&d.Dialog, 5);
  EXPECT_EQ(shader.Count(), 2);
  BUTTON_SHADER other;
  other.Shade(&d.Dialog, 5);
  EXPECT_EQ(other.Count(), 0);  // already served by the first shader
  shader.Clear();
  EXPECT_EQ(shader.Count(), 0);
  EXPECT_FALSE(BUTTONST::IsServed(d.Ok));
}

TEST(ButtonShader, ClickThroughAShadedButtonStillReachesItsReceivers) {
  SHADED_DIALOG d;
  BUTTON_SHADER shader;
  shader.Shade(&d.Dialog, 5);
  int clicks = 0;
  QObject::connect(d.Cancel, &QPushButton::clicked, [&] { ++clicks; });
  d.Cancel->click();
  EXPECT_EQ(clicks, 1);
}

TEST(ButtonShaderRender, DefaultButtonHasABlackBottomLineUntilHovered) {
  SHADED_DIALOG d;
  BUTTON_SHADER shader;
  shader.Shade(&d.Dialog, 5);
  const QImage normal = d.Ok->grab().toImage();
  const int w = normal.width(), h = normal.height();
  // The columns keep two pixels away from the corners, and positions come from the grabbed image,
  // so they are device pixels.
  for (int x : {2, w / 2, w - 3}) EXPECT_EQ(normal.pixelColor(x, h - 1), QColor(Qt::black)) << x;
  EXPECT_NE(d.Cancel->grab().toImage().pixelColor(w / 2, h - 1), QColor(Qt::black));

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(d.Ok, &enter);
  // Entry 0 must belong to Ok, the button that was sent the enter event.
  ASSERT_TRUE(shader.At(0)->IsPointerOver());
  const QImage hover = d.Ok->grab().toImage();
  EXPECT_NE(hover.pixelColor(w / 2, h - 1), QColor(Qt::black));
  EXPECT_NE(hover, normal);
  // The pointer is still over the button here, so the pressed picture has to differ from the
  // hovered one as well as from the normal one.
  d.Ok->setDown(true);
  const QImage pressed = d.Ok->grab().toImage();
  EXPECT_NE(pressed, hover);
  EXPECT_NE(pressed, normal);
}

}  // namespace
