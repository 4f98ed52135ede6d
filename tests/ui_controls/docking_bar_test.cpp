#include "ui/controls/docking_bar.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A frame of 400 x 300 with the bar docked at its left and a filler taking the rest.
struct Frame {
  QWidget frame;
  SIZEABLE_TOOLBAR *bar;
  QWidget *rest;
  explicit Frame(DWORD style = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT) {
    const bool horizontal = style & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    QBoxLayout *layout = horizontal ? static_cast<QBoxLayout *>(new QVBoxLayout(&frame))
                                    : static_cast<QBoxLayout *>(new QHBoxLayout(&frame));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new SIZEABLE_TOOLBAR(&frame, style);
    rest = new QWidget(&frame);
    layout->addWidget(bar);
    layout->addWidget(rest, 1);
    frame.resize(400, 300);
    frame.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
};

TEST(SizeableToolbar, CreationDropsBordersAndSizesTheWholeSide) {
  Frame f;
  EXPECT_EQ(f.bar->GetBarStyle(), CBRS_ALIGN_LEFT);
  EXPECT_EQ(f.bar->GetFreeEdge(), SIZEABLE_TOOLBAR::EDGE_RIGHT);
  EXPECT_EQ(f.bar->GetThickness(), 100);
  EXPECT_EQ(f.bar->width(), 100);
  EXPECT_EQ(f.bar->height(), 300);
  EXPECT_EQ(f.bar->GetResizeCursor(), Qt::SizeHorCursor);
  EXPECT_EQ(f.bar->GetDragStrip(), QRect(97, 0, 3, 300));
  EXPECT_EQ(f.bar->CalcFixedLayout(false, false), QSize(100, 32767));
  EXPECT_EQ(f.bar->CalcFixedLayout(true, true), QSize(32767, 100));
  // A subclass restoring its saved width after creation.
  f.bar->SetThickness(150);
  EXPECT_EQ(f.bar->width(), 150);
}

TEST(SizeableToolbar, ReleaseWithoutMovingAppliesPressedXPlusEight) {
  Frame f;
  QTest::mouseMove(f.bar, QPoint(50, 40));
  EXPECT_FALSE(f.bar->testAttribute(Qt::WA_SetCursor));
  QTest::mouseMove(f.bar, QPoint(98, 40));
  EXPECT_EQ(f.bar->cursor().shape(), Qt::SizeHorCursor);

  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(98, 40));
  ASSERT_TRUE(f.bar->IsTracking());
  const QPoint origin = f.bar->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(f.bar->GetTrackerBand(), QRect(origin + QPoint(98, 2), QSize(3, 296)));
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(98, 40));
  EXPECT_FALSE(f.bar->IsTracking());
  EXPECT_TRUE(f.bar->GetTrackerBand().isEmpty());
  EXPECT_EQ(f.bar->GetThickness(), 106);
  EXPECT_EQ(f.bar->width(), 106);
  EXPECT_EQ(f.rest->width(), 400 - 106);
}

TEST(SizeableToolbar, DragStopsAtTheMinimumAndAtTheFrameEdge) {
  Frame f;
  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(99, 10));
  QTest::mouseMove(f.bar, QPoint(-250, 10));
  const QPoint origin = f.bar->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(f.bar->GetTrackerBand().left(), origin.x() + 10);
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(-250, 10));
  EXPECT_EQ(f.bar->GetThickness(), 18);
  EXPECT_EQ(f.bar->width(), 18);

  // Far beyond the frame's right edge: the band stops at the frame's edge (400).
  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(16, 10));
  QTest::mouseMove(f.bar, QPoint(900, 10));
  EXPECT_EQ(f.bar->GetTrackerBand().left(), origin.x() + 400);
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(900, 10));
  EXPECT_EQ(f.bar->GetThickness(), 408);
}

TEST(SizeableToolbar, EscapeOrCancelModeEndsTheDragWithoutAChange) {
  Frame f;
  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(98, 10));
  QTest::mouseMove(f.bar, QPoint(200, 10));
  ASSERT_FALSE(f.bar->GetTrackerBand().isEmpty());
  // Esc reaches whichever widget has the focus; the bar watches for it while tracking.
  QTest::keyClick(f.rest, Qt::Key_Escape);
  EXPECT_FALSE(f.bar->IsTracking());
  EXPECT_TRUE(f.bar->GetTrackerBand().isEmpty());
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(200, 10));
  EXPECT_EQ(f.bar->GetThickness(), 100);
  EXPECT_EQ(f.bar->width(), 100);

  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(98, 10));
  QTest::mouseMove(f.bar, QPoint(200, 10));
  f.bar->OnCancelMode();
  EXPECT_FALSE(f.bar->IsTracking());
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(200, 10));
  EXPECT_EQ(f.bar->GetThickness(), 100);
}

TEST(SizeableToolbar, HorizontalBarDockedAtTheTop) {
  Frame f(CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM);
  EXPECT_TRUE(f.bar->IsHorizontal());
  EXPECT_EQ(f.bar->GetFreeEdge(), SIZEABLE_TOOLBAR::EDGE_BOTTOM);
  EXPECT_EQ(f.bar->GetResizeCursor(), Qt::SizeVerCursor);
  EXPECT_EQ(f.bar->height(), 100);
  EXPECT_EQ(f.bar->width(), 400);
  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(30, 98));
  QTest::mouseMove(f.bar, QPoint(30, 140));
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(30, 140));
  // Only a bar docked at the left gets the further 2 pixels.
  EXPECT_EQ(f.bar->GetThickness(), 146);
  EXPECT_EQ(f.bar->height(), 146);
}

TEST(SizeableToolbar, PressOutsideTheStripDoesNotTrack) {
  Frame f;
  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(50, 10));
  EXPECT_FALSE(f.bar->IsTracking());
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(50, 10));
  EXPECT_EQ(f.bar->GetThickness(), 100);
}

}  // namespace
