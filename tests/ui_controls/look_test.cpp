// What a user sees of the dialog library on an ordinary desktop: every text readable under dark
// and light desktop palettes in both colour schemes, focus visible, the Pin button clear of the
// message, images placed right at 200 %, the find text replaced by what is typed. Contrast is
// measured on grabs of what the controls paint, with the guidelines' formula written out here.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "foundation/widgets/control_id.h"
#include "tool_dialog.h"
#include "ui/controls/app_ui_services.h"
#include "ui/controls/button_shader.h"
#include "ui/controls/buttonst.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/date_field.h"
#include "ui/controls/docking_bar.h"
#include "ui/controls/edit_with_overtype.h"
#include "ui/controls/filter_combo.h"
#include "ui/controls/flat_button.h"
#include "ui/controls/new_messagebox.h"
#include "ui/controls/shade_buttonst.h"
#include "ui/controls/sys_colours.h"
#include "ui/controls/time_field.h"
#include "ui/controls/tree_ctrl.h"

namespace {

// ---- contrast, as the accessibility guidelines define it ----

double Channel(int c) {
  const double s = c / 255.0;
  return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double Luminance(QRgb c) {
  return 0.2126 * Channel(qRed(c)) + 0.7152 * Channel(qGreen(c)) + 0.0722 * Channel(qBlue(c));
}

double Ratio(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ground of an area is its median pixel (text covers far less than half of it); the text
// is the pixel that stands out most from it. Their contrast is what the reader gets.
double TextContrast(const QImage &image, const QRect &area, QRgb *ground = nullptr) {
  std::vector<QRgb> pixels;
  const QRect r = area & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) pixels.push_back(image.pixel(x, y));
  if (pixels.empty()) return 0;
  std::sort(pixels.begin(), pixels.end(), [](QRgb a, QRgb b) { return Luminance(a) < Luminance(b); });
  const QRgb median = pixels[pixels.size() / 2];
  if (ground) *ground = median;
  double best = 1;
  for (QRgb p : pixels) best = std::max(best, Ratio(p, median));
  return best;
}

// Every text of a window, each as what and where in the window's grab.
struct TEXT_AREA {
  QString What;
  QWidget *Widget;
  QRect Area;  // in the widget's coordinates
};

QRect CheckText(QCheckBox *check) {
  QStyleOptionButton option;
  option.initFrom(check);
  option.text = check->text();
  return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
}

void AddTree(std::vector<TEXT_AREA> &out, const QString &what, TREE_CONTROL *tree) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const QRect r = tree->visualItemRect(*it) & tree->viewport()->rect();
    if (!r.isEmpty()) out.push_back({what + QStringLiteral(" item ") + (*it)->text(0), tree->viewport(), r});
  }
}

std::vector<TEXT_AREA> ToolDialogTexts(TOOL_DIALOG &d) {
  std::vector<TEXT_AREA> out;
  for (QLabel *l : d.Labels) out.push_back({QStringLiteral("label ") + l->text(), l, l->rect()});
  const auto inner = [](QWidget *w) { return w->rect().adjusted(3, 3, -3, -3); };
  out.push_back({QStringLiteral("date field"), d.Date, inner(d.Date)});
  out.push_back({QStringLiteral("time field"), d.Time, inner(d.Time)});
  out.push_back({QStringLiteral("decimal field"), d.Torque, inner(d.Torque)});
  out.push_back({QStringLiteral("tool combo"), d.Tool->lineEdit(), inner(d.Tool->lineEdit())});
  out.push_back({QStringLiteral("check box"), d.Calibrated, CheckText(d.Calibrated)});
  out.push_back({QStringLiteral("link"), d.Manual, d.Manual->rect().adjusted(1, 1, -1, -1)});
  out.push_back({QStringLiteral("OK"), d.Ok, d.Ok->rect().adjusted(5, 4, -5, -4)});
  out.push_back({QStringLiteral("Cancel"), d.Cancel, d.Cancel->rect().adjusted(5, 4, -5, -4)});
  AddTree(out, QStringLiteral("tree"), d.Tree);
  return out;
}

// Measures each area on a grab of its widget; the failures as "what: ratio".
QStringList Unreadable(const QString &look, const std::vector<TEXT_AREA> &texts) {
  QStringList failures;
  for (const TEXT_AREA &t : texts) {
    const double c = TextContrast(t.Widget->grab().toImage(), t.Area);
    if (c < 4.5) failures << QStringLiteral("%1, %2: %3").arg(look, t.What).arg(c, 0, 'f', 2);
  }
  return failures;
}

// The rows of the dropped tool list: the first cell's text, and the separator of the second
// visible (a separator that vanishes measures about 1).
QStringList CheckDroppedRows(const QString &look, COMBOBOX_WITH_FILTER *combo) {
  QStringList failures;
  combo->showPopup();
  QAbstractItemView *view = combo->view();
  const QImage shot = view->viewport()->grab().toImage();
  for (int row = 0; row < combo->count(); ++row) {
    const QRect item = view->visualRect(combo->model()->index(row, 0));
    const auto cells = combo->LayoutCells(item, 2, 0);
    if (cells.size() < 2) continue;
    QRgb ground = 0;
    const double text = TextContrast(shot, cells[0].TextRect, &ground);
    if (text < 4.5)
      failures << QStringLiteral("%1, dropped row %2: %3").arg(look).arg(row).arg(text, 0, 'f', 2);
    const double line = Ratio(shot.pixel(cells[1].SeparatorX, item.center().y()), ground);
    if (line < 2)
      failures << QStringLiteral("%1, separator of row %2: %3").arg(look).arg(row).arg(line, 0, 'f', 2);
  }
  combo->hidePopup();
  return failures;
}

// Runs a message box and measures its text, check box and buttons while it is open.
QStringList CheckMessageBox(const QString &look) {
  QStringList failures;
  NEW_MESSAGEBOX box(nullptr, QStringLiteral("The tool TS-02 is due for calibration.\nCalibrate it now?"),
                     QStringLiteral("Zep"), MB_YESNOCANCEL | MB_ICONQUESTION | MB_NOBEEP);
  QTimer::singleShot(0, &box, [&] {
    std::vector<TEXT_AREA> texts{{QStringLiteral("message"), box.TextControl(), box.TextControl()->rect()}};
    if (QCheckBox *c = box.CheckBoxControl()) texts.push_back({QStringLiteral("box check"), c, CheckText(c)});
    for (int id : {IDYES, IDNO, IDCANCEL}) {
      QPushButton *b = box.ButtonById(id);
      texts.push_back({QStringLiteral("box button ") + b->text(), b, b->rect().adjusted(5, 4, -5, -4)});
    }
    failures = Unreadable(look, texts);
    box.done(IDCANCEL);
  });
  bool remember = false;
  box.DoModalWithCheckBox(QStringLiteral("Don't show this message again"), &remember);
  return failures;
}

QStringList CheckEveryText(bool dark, int year) {
  LOOK::SetLook(dark, year);
  const QString look = QStringLiteral("%1 palette, scheme %2").arg(dark ? "dark" : "light").arg(year);
  TOOL_DIALOG dialog;
  dialog.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Nothing of the check may depend on which field the opening gave the focus.
  dialog.Tree->setFocus();
  QStringList failures = Unreadable(look, ToolDialogTexts(dialog));
  failures += CheckDroppedRows(look, dialog.Tool);
  dialog.hide();

  TOOL_MAIN_WINDOW main;
  main.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
  std::vector<TEXT_AREA> texts;
  AddTree(texts, QStringLiteral("tool-tree bar"), main.Tree);
  failures += Unreadable(look, texts);
  failures += CheckMessageBox(look);
  return failures;
}

TEST(ToolDialogLook, EveryTextReadsUnderADarkDesktopPaletteInBothSchemes) {
  for (int year : {2003, 1995}) {
    const QStringList failures = CheckEveryText(true, year);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
  }
}

TEST(ToolDialogLook, EveryTextReadsUnderALightDesktopPaletteInBothSchemes) {
  for (int year : {2003, 1995}) {
    const QStringList failures = CheckEveryText(false, year);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
  }
}

// The vertical centre of the text pixels in an area (those that stand out from its ground).
double TextCentreY(const QImage &image, const QRect &area) {
  QRgb ground = 0;
  TextContrast(image, area, &ground);
  int top = -1, bottom = -1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Ratio(image.pixel(x, y), ground) > 2) {
        if (top < 0) top = y;
        bottom = y;
      }
  return top < 0 ? -1 : (top + bottom) / 2.0;
}

TEST(ColumnComboLook, TextSitsInTheMiddleOfTheFieldAndOfTheDroppedRows) {
  LOOK::SetLook(false, 2003);
  QWidget window;
  auto *other = new QLineEdit(&window);
  other->setGeometry(10, 40, 100, 20);
  auto *combo = new COMBOBOX_WITH_COLUMNS(&window);
  combo->SetColumns(2, 80, 'L', 160, 'L');
  for (const QString &row : LOOK::ToolRows()) combo->addItem(row);
  combo->AutoSizeColumns();
  combo->setCurrentIndex(0);
  combo->setGeometry(10, 10, 300, combo->sizeHint().height());
  window.resize(340, 70);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  other->setFocus();  // the field drawn on the window colour, not as the focused selection

  // The selection field of the drop-down list: "CW-25" alone, in the first column.
  QStyleOptionComboBox option;
  option.initFrom(combo);
  const QRect field =
      combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
  const auto cells = combo->LayoutCells(field, 1, 0);
  ASSERT_FALSE(cells.isEmpty());
  const double fieldText = TextCentreY(combo->grab().toImage(), cells[0].TextRect);
  EXPECT_NEAR(fieldText, field.top() + (field.height() - 1) / 2.0, 1.0);

  combo->showPopup();
  QAbstractItemView *view = combo->view();
  const QImage shot = view->viewport()->grab().toImage();
  for (int row = 0; row < combo->count(); ++row) {
    const QRect item = view->visualRect(combo->model()->index(row, 0));
    const auto rowCells = combo->LayoutCells(item, 1, 0);
    EXPECT_NEAR(TextCentreY(shot, rowCells[0].TextRect), item.top() + (item.height() - 1) / 2.0, 1.0) << row;
  }
  combo->hidePopup();
}

// ---- focus ----

// The control the focus stands for: a combo box's edit stands for the combo.
QWidget *ControlOf(QWidget *w) {
  for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (qobject_cast<QComboBox *>(p)) return p;
  return w;
}

TEST(FocusLook, LinkAndFlatButtonShowTheFocusTheKeyboardGives) {
  LOOK::SetLook(false, 2003);
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *elsewhere = new QLineEdit(&window);
  auto *link = new URLLINK_BUTTON(&window);
  link->setText(QStringLiteral("Calibration manual"));
  auto *quiet = new URLLINK_BUTTON(&window);  // the About box switches the rectangle off
  quiet->setText(QStringLiteral("www.example.com"));
  quiet->DrawFocus = false;
  auto *flat = new BUTTONST(&window);  // flat, without flat focus: as constructed
  flat->setText(QStringLiteral("Calibrate"));
  for (QWidget *w : {static_cast<QWidget *>(elsewhere), static_cast<QWidget *>(link),
                     static_cast<QWidget *>(quiet), static_cast<QWidget *>(flat)})
    layout->addWidget(w);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (QAbstractButton *b : {static_cast<QAbstractButton *>(link), static_cast<QAbstractButton *>(quiet),
                             static_cast<QAbstractButton *>(flat)}) {
    elsewhere->setFocus();
    const QImage without = b->grab().toImage();
    b->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(b->hasFocus());
    EXPECT_NE(b->grab().toImage(), without) << b->text().toStdString();
    // A click's focus keeps the design's look where the rectangle is switched off.
    elsewhere->setFocus();
    b->setFocus(Qt::MouseFocusReason);
    if (b != link) EXPECT_EQ(b->grab().toImage(), without) << b->text().toStdString();
  }
}

TEST(FocusLook, TabThroughTheToolDialogShowsAFocusMarkOnEveryControl) {
  for (const auto &[dark, year] : {std::pair{true, 2003}, std::pair{false, 1995}}) {
    LOOK::SetLook(dark, year);
    TOOL_DIALOG d;
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QList<QWidget *> reached;
    for (int step = 0; step < 30; ++step) {
      QWidget *control = ControlOf(QApplication::focusWidget());
      ASSERT_NE(control, nullptr);
      if (reached.contains(control)) break;
      reached << control;
      const QImage focused = control->grab().toImage();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      ASSERT_NE(ControlOf(QApplication::focusWidget()), control);
      EXPECT_NE(control->grab().toImage(), focused)
          << control->metaObject()->className() << " scheme " << year;
    }
    // Every field, the combo, the check box, the tree, the link and both buttons.
    EXPECT_EQ(reached.size(), 9) << year;
  }
}

// ---- the message box's Pin button ----

TEST(MessageBoxPinLook, TheMessageNeverLiesUnderThePinButton) {
  LOOK::SetLook(false, 2003);
  QImage pin(16, 16, QImage::Format_ARGB32);
  pin.fill(QColor(0x40, 0x80, 0x40));
  const QString pinFile = QDir::temp().filePath(QStringLiteral("pin.png"));
  ASSERT_TRUE(pin.save(pinFile));
  QString text;
  for (int i = 0; i < 12; ++i) text += QStringLiteral("The calibration of TS-02 is overdue. ");
  // Without an icon the button shows "Pin"; with one it shows the icon: room is kept for both.
  for (const QString &icon : {QString(), pinFile}) {
    NEW_MESSAGEBOX::EnableCopyAndPin(icon, QString(), QStringLiteral("Software\\Vorn\\ZEP\\Pinned"));
    NEW_MESSAGEBOX box(nullptr, text, QStringLiteral("Zep"), MB_OK | MB_NOBEEP);
    QTimer::singleShot(0, &box, [&] {
      FLAT_BUTTON *pinButton = box.PinButton();
      ASSERT_NE(pinButton, nullptr);
      EXPECT_EQ(pinButton->text(), icon.isEmpty() ? QStringLiteral("Pin") : QString());
      const QRect pinRect = pinButton->geometry();
      EXPECT_FALSE(pinRect.intersects(box.TextControl()->geometry()));
      // With the button out of the way, its place shows nothing but the box's background.
      pinButton->hide();
      const QImage shot = box.grab().toImage();
      pinButton->show();
      const QRgb ground = box.palette().color(QPalette::Window).rgb();
      int covered = 0;
      for (int y = pinRect.top(); y <= pinRect.bottom(); ++y)
        for (int x = pinRect.left(); x <= pinRect.right(); ++x) covered += shot.pixel(x, y) != ground;
      EXPECT_EQ(covered, 0) << (icon.isEmpty() ? "text" : "icon");
      // The button itself is drawn whole: its caption or icon shows in its rectangle.
      const QImage button = pinButton->grab().toImage();
      EXPECT_GT(TextContrast(button, button.rect()), 2.0);
      box.done(IDOK);
    });
    box.DoModal();
  }
  NEW_MESSAGEBOX::DisableCopyAndPin();
}

// ---- the find text ----

TEST(FindDialogLook, TypingReplacesTheRememberedText) {
  LOOK::SetLook(false, 2003);
  APP_SERVICES::SetApplicationRegistryKey(QStringLiteral("Software\\Vorn\\ZEP"));
  REGKEY key(HKEY_CURRENT_USER, QStringLiteral("Software\\Vorn\\ZEP"));
  TOOL_DIALOG d;
  d.show();
  QApplication::setActiveWindow(&d);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  // In both typing modes the text the dialog opens with is selected whole.
  for (bool insert : {true, false}) {
    if (insert)
      EDIT_WITH_OVERTYPE::SetInsertMode();
    else
      EDIT_WITH_OVERTYPE::SetOvertypeMode();
    ASSERT_TRUE(key.WriteString(QStringLiteral("FindStr"), QStringLiteral("CW-25")));
    QApplication::setActiveWindow(&d);
    d.Tree->setFocus();
    QString typed;
    QTimer::singleShot(0, [&typed] {
      auto *find = qobject_cast<FIND_DIALOG *>(QApplication::activeModalWidget());
      ASSERT_NE(find, nullptr);
      // Closed whatever the checks find, so a failure cannot hold the test.
      const auto close = qScopeGuard([find] {
        if (find->isVisible()) find->reject();
      });
      QApplication::setActiveWindow(find);  // what the window manager does as the dialog opens
      auto *edit = qobject_cast<QLineEdit *>(FindControl(find, IDC_FIND_TEXT));
      ASSERT_EQ(find->focusWidget(), edit);
      EXPECT_EQ(edit->selectedText(), QStringLiteral("CW-25"));
      QTest::keyClicks(edit, QStringLiteral("TS-02"));
      typed = edit->text();
      QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::keyClick(d.Tree, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(typed, QStringLiteral("TS-02")) << (insert ? "insert" : "overtype");
    QString stored;
    key.ReadString(QStringLiteral("FindStr"), stored);
    EXPECT_EQ(stored, QStringLiteral("TS-02"));
  }
  EDIT_WITH_OVERTYPE::SetInsertMode();
}

TEST(FindDialogLook, APlainEditFocusedAsItsDialogOpensIsSelectedButNotOnReturn) {
  DIALOG_WITH_CLEAR d;
  auto *layout = new QVBoxLayout(&d);
  auto *name = new QLineEdit(QStringLiteral("torque"), &d);
  auto *other = new QLineEdit(QStringLiteral("wrench"), &d);
  layout->addWidget(name);
  layout->addWidget(other);
  d.show();
  QApplication::setActiveWindow(&d);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  ASSERT_EQ(QApplication::focusWidget(), name);
  EXPECT_EQ(name->selectedText(), QStringLiteral("torque"));
  // Coming back to the window restores the caret where the user left it.
  name->setCursorPosition(2);
  QApplication::setActiveWindow(nullptr);
  QApplication::setActiveWindow(&d);
  EXPECT_FALSE(name->hasSelectedText());
}

// ---- 200 % screens ----

// A red square of the logical size, made for a screen of the ratio.
QImage RedSquare(int logical, qreal ratio) {
  QImage image(int(logical * ratio), int(logical * ratio), QImage::Format_ARGB32);
  image.fill(Qt::red);
  image.setDevicePixelRatio(ratio);
  return image;
}

// Where the red pixels of a grab lie, in logical pixels.
QRectF RedBox(const QPixmap &grab) {
  const QImage image = grab.toImage();
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    }
  if (right < 0) return {};
  const qreal r = grab.devicePixelRatio();
  return QRectF(left / r, top / r, (right + 1 - left) / r, (bottom + 1 - top) / r);
}

TEST(HighDpiLook, ImagesAndShadingAtTwoHundredPercent) {
  // The scale factor is read as the application starts, so the check runs in a process of its own.
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HighDpiLookChild.*")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.constData();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST(HighDpiLookChild, ImagesLieInsideTheirButtonsCentredAndShadingIsAtScreenPixels) {
  if (qEnvironmentVariable("QT_SCALE_FACTOR") != QStringLiteral("2"))
    GTEST_SKIP() << "started by HighDpiLook";
  LOOK::SetLook(false, 2003);
  QDialog dialog;
  auto *layout = new QHBoxLayout(&dialog);
  auto *captioned = new BUTTONST(&dialog);
  captioned->setText(QStringLiteral("Calibrate"));
  captioned->setFixedSize(110, 23);
  captioned->SetIcons(RedSquare(16, 2));
  auto *iconOnly = new BUTTONST(&dialog);
  iconOnly->setFixedSize(23, 23);
  iconOnly->SetIcons(RedSquare(16, 2), BUTTONST::GREY_OF_FIRST);
  auto *flat = new FLAT_BUTTON(&dialog);
  flat->SetIcon(RedSquare(16, 2));
  flat->SizeToContent();
  flat->setFixedSize(flat->size());
  auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setFixedSize(75, 23);
  for (QWidget *w : {static_cast<QWidget *>(captioned), static_cast<QWidget *>(iconOnly),
                     static_cast<QWidget *>(flat), static_cast<QWidget *>(ok)})
    layout->addWidget(w);
  BUTTON_SHADER shader;
  shader.Shade(&dialog, 5);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_EQ(captioned->devicePixelRatioF(), 2.0);

  // Sizes are logical: the icon of 32 screen pixels is 16 pixels of the button.
  EXPECT_EQ(flat->ImageSize(), QSize(16, 16));
  EXPECT_EQ(flat->size(), QSize(26, 26));
  for (QWidget *w :
       {static_cast<QWidget *>(captioned), static_cast<QWidget *>(iconOnly), static_cast<QWidget *>(flat)}) {
    // The grey second image shows at rest: show the first one, as under the pointer.
    if (w == iconOnly) iconOnly->SetIcons(RedSquare(16, 2));
    const QRectF box = RedBox(w->grab());
    const char *name = w->metaObject()->className();
    EXPECT_EQ(box.size(), QSizeF(16, 16)) << name;
    EXPECT_TRUE(QRectF(w->rect()).contains(box)) << name;
    EXPECT_NEAR(box.center().y(), w->height() / 2.0, 1.0) << name;
  }
  EXPECT_NEAR(RedBox(iconOnly->grab()).center().x(), iconOnly->width() / 2.0, 1.0);

  // The shading has a pattern pixel for every screen pixel: no 2 x 2 blocks of one colour.
  ASSERT_EQ(shader.Count(), 1);
  EXPECT_EQ(shader.At(0)->NormalImage().size(), QSize(150, 46));
  EXPECT_EQ(shader.At(0)->NormalImage().devicePixelRatio(), 2.0);
  const QImage shot = ok->grab().toImage();
  int blocks = 0, grained = 0;
  for (int y = 2; y + 1 < 10; y += 2)  // the rows above the caption
    for (int x = 4; x + 1 < shot.width() - 4; x += 2) {
      ++blocks;
      const QRgb p = shot.pixel(x, y);
      grained += p == shot.pixel(x + 1, y) && p == shot.pixel(x, y + 1) && p == shot.pixel(x + 1, y + 1);
    }
  EXPECT_LT(grained, blocks / 2);
}

TEST(SchemeColours, ABackgroundOfTheProgramComesWithItsTextColours) {
  QApplication::setPalette(LOOK::DarkDesktopPalette());
  EXPECT_DOUBLE_EQ(SYS_COLOURS::ContrastRatio(Qt::black, Qt::white), 21.0);
  // The shaded schemes' light grey: black text, white fields with black text, readable
  // selection, whatever the desktop's palette.
  const QPalette light = SYS_COLOURS::PaletteForBackground(QColor(0xEA, 0xEA, 0xEA));
  EXPECT_EQ(light.color(QPalette::Window), QColor(0xEA, 0xEA, 0xEA));
  EXPECT_EQ(light.color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(light.color(QPalette::Base), QColor(Qt::white));
  // A dark colour of the program's: light text.
  const QPalette dark = SYS_COLOURS::PaletteForBackground(QColor(0x20, 0x30, 0x40));
  // The desktop's own face: the desktop's palette as it is.
  const QColor face = LOOK::DarkDesktopPalette().color(QPalette::Button);
  const QPalette desktop = SYS_COLOURS::PaletteForBackground(face);
  for (const QPalette *p : {&light, &dark, &desktop}) {
    for (auto [text, ground] : {std::pair{QPalette::WindowText, QPalette::Window},
                                {QPalette::ButtonText, QPalette::Button},
                                {QPalette::Text, QPalette::Base},
                                {QPalette::HighlightedText, QPalette::Highlight}})
      EXPECT_GE(Ratio(p->color(text).rgb(), p->color(ground).rgb()), 4.5) << text;
  }
  EXPECT_GE(Ratio(light.color(QPalette::Highlight).rgb(), light.color(QPalette::Window).rgb()), 4.5);
  EXPECT_EQ(desktop.color(QPalette::Base), LOOK::DarkDesktopPalette().color(QPalette::Base));
  // A line that would vanish gives way to a half-tone of the text.
  EXPECT_EQ(SYS_COLOURS::VisibleLine(QColor(0x1D, 0x20, 0x23), Qt::white, QColor(0x23, 0x26, 0x29)),
            SYS_COLOURS::Blend(Qt::white, QColor(0x23, 0x26, 0x29), 0.5));
  EXPECT_EQ(SYS_COLOURS::VisibleLine(Qt::gray, Qt::black, Qt::white), QColor(Qt::gray));
}

}  // namespace
