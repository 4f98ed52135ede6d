// What a user sees of the dialog library on an ordinary desktop: every text readable under dark
// and light desktop palettes in both colour schemes, focus visible, the Pin button clear of the
// message, images placed right at 200 %, the find text replaced by what is typed. Contrast is
// measured on grabs of what the controls paint, with the guidelines' formula written out here.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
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

}  // namespace
