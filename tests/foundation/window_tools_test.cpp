/*
 * Checks the dialog helpers that work on controls by number, then gradient filling, the search for
 * windows by title and a few fixed system answers. The control tests each build a fresh
 * TEST_DIALOG, whose controls are registered through SetControlId so that FindControl and the list
 * functions can reach them, including those nested in the group box. Creation order matters there,
 * because it sets the tab order in which radio groups are listed.
 */
#include "foundation/widgets/window_tools.h"

#include "foundation/widgets/control_id.h"
#include "foundation/window_helpers.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A dialog laid out as our dialogs are: controls created in tab order, each registered under
// its id; one radio group directly on the dialog, one inside a group box, one check box.
struct TEST_DIALOG {
  QDialog dialog;
  QWidget *edit1, *edit2, *check, *r1, *r2, *r3, *g1, *g2, *plainRadio;
  TEST_DIALOG() {
    auto *layout = new QVBoxLayout(&dialog);
    edit1 = Add(layout, new QLineEdit, 1001);
    r1 = Add(layout, new QRadioButton("a"), 1010);
    r2 = Add(layout, new QRadioButton("b"), 1011);
    r3 = Add(layout, new QRadioButton("c"), 1012);
    auto *box = new QGroupBox("box");
    auto *boxLayout = new QVBoxLayout(box);
    layout->addWidget(box);
    g1 = Add(boxLayout, new QRadioButton("x"), 1020);
    g2 = Add(boxLayout, new QRadioButton("y"), 1021);
    auto *manual = new QRadioButton("m");
    // With auto-exclusion off the button belongs to no group, although it shares its parent with
    // r1 to r3.
    manual->setAutoExclusive(false);
    plainRadio = Add(layout, manual, 1030);
    check = Add(layout, new QCheckBox("c"), 1040);
    edit2 = Add(layout, new QLineEdit, 1002);
  }
  static QWidget *Add(QVBoxLayout *layout, QWidget *w, int id) {
    // Adding to the layout makes the dialog or the group box the parent, which then owns and
    // deletes the control.
    layout->addWidget(w);
    SetControlId(w, id);
    return w;
  }
};

}  // namespace

TEST(WindowTools, ControlsAreFoundByIdAndListsChangeOnlyListedOnes) {
  TEST_DIALOG t;
  EXPECT_EQ(FindControl(&t.dialog, 1021), t.g1->parentWidget()->findChildren<QRadioButton *>()[1]);
  EXPECT_EQ(FindControl(&t.dialog, 4242), nullptr);
  EXPECT_EQ(FindControl(&t.dialog, 0), nullptr);
  EXPECT_EQ(GetControlId(t.check), 1040);

  // 9999 matches no control and is skipped without ending the list; the 0 ends it, so 1002 is not
  // reached.
  const int ids[] = {1001, 9999, 1040, 0, 1002};
  DisableDlgItems(&t.dialog, ids);
  EXPECT_FALSE(t.edit1->isEnabled());
  EXPECT_FALSE(t.check->isEnabled());
  EXPECT_TRUE(t.edit2->isEnabled());  // after the terminating 0
  EnableDlgItems(&t.dialog, {1001, 1040}, true);
  EXPECT_TRUE(t.edit1->isEnabled());
  EXPECT_TRUE(t.check->isEnabled());

  const int none[] = {0, 1001};
  DisableDlgItems(&t.dialog, none);
  EXPECT_TRUE(t.edit1->isEnabled());

  // isVisible is true only when the ancestors are shown as well, so the dialog has to be shown
  // before these checks.
  t.dialog.show();
  HideDlgItems(&t.dialog, {1001, 1021});
  EXPECT_FALSE(t.edit1->isVisible());
  EXPECT_FALSE(t.g2->isVisible());
  EXPECT_TRUE(t.g1->isVisible());
  ShowDlgItems(&t.dialog, {1001, 1021}, true);
  EXPECT_TRUE(t.edit1->isVisible());
  EXPECT_TRUE(t.g2->isVisible());
}

TEST(WindowTools, RadioGroupHoldsItsButtonsInTabOrderWhicheverIsGiven) {
  TEST_DIALOG t;
  const QList<QWidget *> group{t.r1, t.r2, t.r3};
  for (int id : {1010, 1011, 1012}) {
    // The list starts with a stray entry to show that the call replaces the contents and does not
    // append.
    QList<QWidget *> buttons{t.edit1};
    GetRadioGroupButtons(&t.dialog, id, buttons);
    EXPECT_EQ(buttons, group) << id;
  }
  QList<QWidget *> boxed;
  GetRadioGroupButtons(&t.dialog, 1021, boxed);
  EXPECT_EQ(boxed, (QList<QWidget *>{t.g1, t.g2}));

  // Tab order, not creation order, decides.
  QWidget::setTabOrder(t.r3, t.r1);
  // Each call puts its second widget after its first, so the order becomes r3, r1, r2.
  QWidget::setTabOrder(t.r1, t.r2);
  GetRadioGroupButtons(&t.dialog, 1011, boxed);
  EXPECT_EQ(boxed.size(), 3);
  EXPECT_EQ(boxed.indexOf(t.r3) + 1, boxed.indexOf(t.r1));

  for (int id : {1030, 1040, 1001, 4242}) {
    QList<QWidget *> buttons{t.edit1};
    GetRadioGroupButtons(&t.dialog, id, buttons);
    EXPECT_TRUE(buttons.isEmpty()) << id;
  }

  // An explicit button group beats the shared parent.
  QButtonGroup split;
  split.addButton(static_cast<QRadioButton *>(t.r2));
  split.addButton(static_cast<QRadioButton *>(t.r3));
  // r2 and r3 now belong to split, which leaves r1 alone although all three still share the dialog
  // as parent.
  GetRadioGroupButtons(&t.dialog, 1010, boxed);
  EXPECT_EQ(boxed, (QList<QWidget *>{t.r1}));
}

TEST(WindowTools, GradientHasTheEndColoursAtItsEdges) {
  for (bool vertical : {true, false}) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const QRect rect(5, 3, 31, 21);
    ASSERT_TRUE(GradientFillRect(painter, MakeRgb(255, 255, 255), MakeRgb(10, 100, 200), rect, vertical));
    // Painting has to be finished before the pixels are read.
    painter.end();
    const QPoint firstEdge = rect.topLeft();
    const QPoint secondEdge = vertical ? rect.bottomLeft() : rect.topRight();
    EXPECT_EQ(image.pixelColor(firstEdge), QColor(255, 255, 255)) << vertical;
    EXPECT_EQ(image.pixelColor(secondEdge), QColor(10, 100, 200)) << vertical;
    EXPECT_EQ(image.pixelColor(rect.bottomRight()), QColor(10, 100, 200)) << vertical;
    // 21 rows make 20 steps and 31 columns make 30, so offsets 10 and 15 are exactly half way. Red
    // goes from 255 to 10: half of 245 truncates to 122, which gives 133.
    const QColor mid = image.pixelColor(vertical ? QPoint(rect.left(), rect.top() + 10) : QPoint(rect.left() + 15, rect.top()));
    EXPECT_EQ(mid, QColor(255 - 245 / 2, 255 - 155 / 2, 255 - 55 / 2)) << vertical;
    EXPECT_EQ(image.pixelColor(4, 3), QColor(Qt::black));  // nothing outside the rectangle
    // The rectangle's last row is 3 + 21 - 1 = 23, so row 24 is the first one below it.
    EXPECT_EQ(image.pixelColor(5, 24), QColor(Qt::black));
  }
  QImage image(4, 4, QImage::Format_RGB32);
  QPainter painter(&image);
  EXPECT_FALSE(GradientFillRect(painter, 0, 0, QRect(0, 0, 0, 4), true));
}

TEST(WindowTools, TitleSearchChildWindowAndFixedAnswers) {
  QDialog a, b;
  a.setWindowTitle("Device Center");
  b.setWindowTitle("Windows Mobile Device Center");
  QWidget *found = nullptr;
  // Neither dialog has been shown, so the search covers hidden windows too.
  EXPECT_TRUE(FindWindowByTitle("Windows Mobile Device Center", FIND_TITLE_EXACT, found));
  EXPECT_EQ(found, &b);
  EXPECT_FALSE(FindWindowByTitle("Windows Mobile", FIND_TITLE_EXACT, found));
  // A failed search clears the result left by the previous one.
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(FindWindowByTitle("Windows Mob", FIND_TITLE_PREFIX, found));
  EXPECT_EQ(found, &b);
  EXPECT_FALSE(FindWindowByTitle("windows mob", FIND_TITLE_PREFIX, found));
  // This search ignores case, whereas the prefix search above does not.
  EXPECT_TRUE(FindWindowContaining("mobile device", found));
  EXPECT_EQ(found, &b);
  // An empty prefix fits any title, but the window returned must still have one.
  EXPECT_TRUE(FindWindowByTitle("", FIND_TITLE_PREFIX, found));
  EXPECT_FALSE(found->windowTitle().isEmpty());

  QComboBox combo;
  QPointer<QWidget> edit;
  EXPECT_FALSE(SubclassChildWindow(&combo, edit));  // a drop-down list has no edit part
  combo.setEditable(true);
  edit.clear();
  EXPECT_TRUE(SubclassChildWindow(&combo, edit));
  EXPECT_EQ(edit.data(), combo.lineEdit());
  // Repeating the call while edit already holds the line edit fails.
  EXPECT_FALSE(SubclassChildWindow(&combo, edit));
  QWidget bare;
  EXPECT_FALSE(SubclassChildWindow(&bare, edit));
  // After these failed calls the earlier pointer is gone, so callers must not count on keeping it.
  EXPECT_TRUE(edit.isNull());

  EXPECT_TRUE(IsWindowsNT());
  EXPECT_TRUE(IsWindowsXPOrLater());
  // The exact-version checks are false while the or-later check is true, in keeping with the fixed
  // major version 6.
  EXPECT_FALSE(IsWindowsXP());
  EXPECT_FALSE(IsWindowsVista());
  EXPECT_EQ(GetWindowsMajorVersion(), 6);
  EXPECT_GE(GetScreenColourCount(), 2u);
  EXPECT_EQ(GetSystemErrorText(2), QString("No such file or directory"));
  // A number with no system text falls back to a message that carries the number itself.
  EXPECT_EQ(GetSystemErrorText(-7), QString("System Error -7"));
}
