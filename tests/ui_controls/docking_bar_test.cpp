#include "ui/controls/docking_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/controls/tree_ctrl.h"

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

TEST(SizeableToolbar, PressAndReleaseWithoutMovingChangesNothing) {
  Frame f;
  QTest::mouseMove(f.bar, QPoint(50, 40));
  EXPECT_FALSE(f.bar->testAttribute(Qt::WA_SetCursor));
  QTest::mouseMove(f.bar, QPoint(98, 40));
  EXPECT_EQ(QApplication::widgetAt(f.bar->mapToGlobal(QPoint(98, 40)))->cursor().shape(), Qt::SizeHorCursor);

  const QPoint origin = f.bar->mapToGlobal(QPoint(0, 0));
  // Anywhere in the strip, ten times over: the band shows over the strip and the bar keeps its
  // width (it used to grow by 6 pixels at every click).
  for (int i = 0; i < 10; ++i) {
    const QPoint at(97 + i % 3, 40 + i);
    QTest::mousePress(f.bar, Qt::LeftButton, {}, at);
    ASSERT_TRUE(f.bar->IsTracking());
    EXPECT_EQ(f.bar->GetTrackerBand(), QRect(origin + QPoint(97, 2), QSize(3, 296)));
    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, at);
    EXPECT_FALSE(f.bar->IsTracking());
    EXPECT_TRUE(f.bar->GetTrackerBand().isEmpty());
  }
  EXPECT_EQ(f.bar->GetThickness(), 100);
  EXPECT_EQ(f.bar->width(), 100);
  EXPECT_EQ(f.rest->width(), 300);
}

TEST(SizeableToolbar, DragEndsWhereTheBandWasShown) {
  Frame f;
  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(98, 40));
  QTest::mouseMove(f.bar, QPoint(138, 40));
  const QRect band = f.bar->GetTrackerBand();
  EXPECT_EQ(band.left() - f.bar->mapToGlobal(QPoint(0, 0)).x(), 137);
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(138, 40));
  EXPECT_EQ(f.bar->GetThickness(), 140);
  EXPECT_EQ(f.bar->width(), 140);
  // The strip of the wider bar is where the band was.
  EXPECT_EQ(QRect(f.bar->mapToGlobal(f.bar->GetDragStrip().topLeft()), f.bar->GetDragStrip().size()).left(),
            band.left());
}

TEST(SizeableToolbar, DragStopsAtTheMinimumAndAtTheFrameEdge) {
  Frame f;
  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(99, 10));
  QTest::mouseMove(f.bar, QPoint(-250, 10));
  const QPoint origin = f.bar->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(f.bar->GetTrackerBand().left(), origin.x() + 15);
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(-250, 10));
  EXPECT_EQ(f.bar->GetThickness(), 18);
  EXPECT_EQ(f.bar->width(), 18);

  // Far beyond the frame's right edge: the band stops with its outer edge on the frame's (400).
  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(16, 10));
  QTest::mouseMove(f.bar, QPoint(900, 10));
  EXPECT_EQ(f.bar->GetTrackerBand().left(), origin.x() + 397);
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(900, 10));
  EXPECT_EQ(f.bar->GetThickness(), 400);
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
  EXPECT_EQ(f.bar->GetThickness(), 142);
  EXPECT_EQ(f.bar->height(), 142);
  // Only a bar docked at the left keeps the further 2 pixels in its smallest thickness.
  EXPECT_EQ(f.bar->GetMinimumThickness(), 16);
}

TEST(SizeableToolbar, PressOutsideTheStripDoesNotTrack) {
  Frame f;
  QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(50, 10));
  EXPECT_FALSE(f.bar->IsTracking());
  QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(50, 10));
  EXPECT_EQ(f.bar->GetThickness(), 100);
}

TEST(SizeableToolbar, StripShowsAndTakesRealClicksAboveAChildTree) {
  // The tool-tree bar of a main window: a tree fills the bar.
  QMainWindow window;
  auto *central = new QWidget(&window);
  auto *layout = new QHBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto *bar = new SIZEABLE_TOOLBAR(central);
  auto *tree = new TREE_CONTROL(bar);
  auto *barLayout = new QVBoxLayout(bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->addWidget(tree);
  // A second child laid over the whole bar by hand, as a subclass might place one.
  auto *cover = new TREE_CONTROL(bar);
  layout->addWidget(bar);
  layout->addWidget(new QWidget(central), 1);
  window.setCentralWidget(central);
  window.resize(400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  cover->setGeometry(bar->rect());
  cover->show();
  for (int i = 0; i < 20; ++i) tree->addTopLevelItem(new QTreeWidgetItem(QStringList(QString::number(i))));

  // The layout keeps the tree off the strip, and the strip stands above the hand-placed child.
  EXPECT_EQ(tree->geometry().right(), bar->width() - 1 - SIZEABLE_TOOLBAR::DRAG_STRIP);
  const QPoint inStrip(bar->width() - 2, 60);
  EXPECT_EQ(bar->childAt(inStrip), bar->GetStripWidget());
  EXPECT_EQ(QApplication::widgetAt(bar->mapToGlobal(inStrip)), bar->GetStripWidget());

  // Drawn: a raised edge of highlight, face and shadow over the whole length.
  const QImage shot = bar->grab().toImage();
  const QPalette &pal = bar->GetStripWidget()->palette();
  for (int y : {0, 60, bar->height() - 1}) {
    EXPECT_EQ(shot.pixel(bar->width() - 3, y), pal.color(QPalette::Light).rgb()) << y;
    EXPECT_EQ(shot.pixel(bar->width() - 1, y), pal.color(QPalette::Dark).rgb()) << y;
  }

  // A real press goes through the window to whatever lies under the pointer: the strip.
  QWindow *handle = window.windowHandle();
  const QPoint at = bar->mapTo(&window, inStrip);
  const int before = bar->GetThickness();
  QTest::mousePress(handle, Qt::LeftButton, {}, at);
  EXPECT_TRUE(bar->IsTracking());
  QTest::mouseMove(handle, at + QPoint(40, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(40, 0));
  EXPECT_FALSE(bar->IsTracking());
  EXPECT_EQ(bar->GetThickness(), before + 40);
  EXPECT_EQ(bar->width(), before + 40);
  EXPECT_EQ(tree->currentItem(), nullptr);
  EXPECT_EQ(cover->currentItem(), nullptr);
}

}  // namespace
