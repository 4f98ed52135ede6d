#include "ui/controls/resizable_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

TEST(ResizableLayout, AnchorsFollowTheClientAreaToThePixel) {
  // Registered at 401 x 301, then resized: each corner keeps its anchor percentage plus margin,
  // with truncating integer division.
  const QSize before(401, 301);
  const struct {
    ANCHOR Tl, Br;
    QRect Control;
    QSize After;
    QRect Want;
  } cases[] = {
      // Stretches with the dialog: all four distances kept.
      {ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_RIGHT, QRect(10, 10, 381, 250), QSize(601, 401), QRect(10, 10, 581, 350)},
      {ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_RIGHT, QRect(10, 10, 381, 250), QSize(300, 200), QRect(10, 10, 280, 149)},
      // Bottom-right button keeps its size and its distance to the corner.
      {ANCHOR_BOTTOM_RIGHT, ANCHOR_NONE, QRect(311, 271, 80, 23), QSize(601, 401), QRect(511, 371, 80, 23)},
      // Centred horizontally: 401*50/100 = 200, 601*50/100 = 300, 333*50/100 = 166.
      {ANCHOR_TOP_CENTRE, ANCHOR_TOP_CENTRE, QRect(160, 5, 80, 20), QSize(601, 401), QRect(260, 5, 80, 20)},
      {ANCHOR_TOP_CENTRE, ANCHOR_TOP_CENTRE, QRect(160, 5, 80, 20), QSize(333, 401), QRect(126, 5, 80, 20)},
      // Half-width column on the right: left at 50 %, right at 100 %.
      {ANCHOR_TOP_CENTRE, ANCHOR_BOTTOM_RIGHT, QRect(205, 10, 186, 250), QSize(501, 301),
       QRect(255, 10, 236, 250)},
  };
  for (const auto &c : cases) {
    QSize tlm, brm;
    RESIZABLE_LAYOUT::ComputeMargins(before, c.Control, c.Tl, c.Br, tlm, brm);
    const ANCHOR br = c.Br.IsNone() ? c.Tl : c.Br;
    EXPECT_EQ(RESIZABLE_LAYOUT::ComputeRect(before, c.Tl, tlm, br, brm), c.Control);
    EXPECT_EQ(RESIZABLE_LAYOUT::ComputeRect(c.After, c.Tl, tlm, br, brm), c.Want)
        << c.Control.x() << "," << c.Control.y() << " -> " << c.After.width() << "x" << c.After.height();
  }
}

TEST(ResizableLayout, PlacementTextAndScreenClamp) {
  DIALOG_PLACEMENT p;
  ASSERT_TRUE(DIALOG_PLACEMENT::FromText(QStringLiteral("5000,5000,5400,5300,1,0"), p));
  RESIZABLE_LAYOUT::KeepOnScreen(p, QSize(1024, 768));
  EXPECT_EQ(p.ToText(), QStringLiteral("312,234,712,534,1,0"));

  DIALOG_PLACEMENT q;
  ASSERT_TRUE(DIALOG_PLACEMENT::FromText(QStringLiteral("-500,100,10,400,1,0"), q));
  RESIZABLE_LAYOUT::KeepOnScreen(q, QSize(1024, 768));
  EXPECT_EQ(q.ToText(), QStringLiteral("257,100,767,400,1,0"));  // only x was off screen

  for (const char *bad : {"", "1,2,3,4,5", "1,2,3,4,5,x", "a,2,3,4,5,6", "1;2;3;4;5;6"}) {
    DIALOG_PLACEMENT r{7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(DIALOG_PLACEMENT::FromText(QString::fromLatin1(bad), r)) << bad;
  }
  ASSERT_TRUE(DIALOG_PLACEMENT::FromText(QStringLiteral(" 1, -2,3,4,5,6 trailing"), p));
  EXPECT_EQ(p.Top, -2);
}

TEST(ResizableDialog, ResizeMovesAnchoredControlsAndGrip) {
  CResizableDialog dlg;
  dlg.resize(401, 301);
  auto *edit = new QLineEdit(&dlg);
  edit->setGeometry(10, 10, 381, 20);
  auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
  ok->setGeometry(311, 271, 80, 23);
  auto *stranger = new QPushButton(QStringLiteral("x"));  // not a child: ignored
  dlg.AddAnchor(edit, ANCHOR_TOP_LEFT, ANCHOR_TOP_RIGHT);
  dlg.AddAnchor(ok, ANCHOR_BOTTOM_RIGHT);
  dlg.AddAnchor(stranger, ANCHOR_TOP_LEFT);
  dlg.AddAnchor(ok, ANCHOR_NONE);  // no anchor: ignored
  EXPECT_EQ(dlg.Layout().size(), 2);
  dlg.show();
  dlg.resize(601, 401);
  EXPECT_EQ(edit->geometry(), QRect(10, 10, 581, 20));
  EXPECT_EQ(ok->geometry(), QRect(511, 371, 80, 23));
  EXPECT_EQ(dlg.GripRect().bottomRight(), QPoint(600, 400));
  // The size it had when initialised is the minimum.
  EXPECT_EQ(dlg.minimumSize(), QSize(401, 301));
  delete stranger;
}

}  // namespace
