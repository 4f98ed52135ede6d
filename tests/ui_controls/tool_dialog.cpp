/*
 * Builds a sample dialog and a sample main window from the library's controls with fixed contents,
 * and switches the whole application between looks. Both windows fill their trees through the same
 * helper, and the combo rows use the same serials as the tree leaves. Child widgets belong to
 * their Qt parents, so the public pointers are valid only while the window lives. SetLook changes
 * application-wide state that stays until the next call, and it needs a running QApplication, as
 * the windows do.
 */
#include "tool_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/arrays.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_ui_services.h"
#include "ui/controls/date_field.h"
#include "ui/controls/docking_bar.h"
#include "ui/controls/edit_with_overtype.h"
#include "ui/controls/filter_combo.h"
#include "ui/controls/flat_button.h"
#include "ui/controls/new_messagebox.h"
#include "ui/controls/time_field.h"
#include "ui/controls/tree_ctrl.h"

namespace {

// Paths that share a beginning stand next to each other because InsertPath compares a new path
// with the last branch only. The four paths thus give two top-level items, three groups and four
// leaves; with the Service path between the two Assembly ones, Assembly would appear twice.
void FillTree(TREE_CONTROL *tree) {
  for (const char *path : {"Workshop\\Assembly\\TS-02", "Workshop\\Assembly\\CW-25",
                           "Workshop\\Service\\TW-100", "Laboratory\\Reference\\TR-500"})
    tree->InsertPath(QString::fromLatin1(path), 0, 0, 0, false);
  tree->expandAll();
}

}  // namespace

// Qt's tab order follows the creation of the children, so moving a block here also changes how the
// keyboard walks through the dialog.
TOOL_DIALOG::TOOL_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, 4100) {
  setWindowTitle(QStringLiteral("Calibration of a tool"));
  // The grid has no parent yet; adding it to the top layout below hands it over to the dialog.
  auto *grid = new QGridLayout;
  // Labels get their entries in row order: date, time, torque, tool. The buddy makes the label's
  // Alt letter move the focus to the field, so the letters have to stay distinct within the
  // dialog.
  auto addRow = [&](const QString &text, QWidget *field, int id) {
    auto *label = new QLabel(text, this);
    label->setBuddy(field);
    Labels.append(label);
    SetControlId(field, id);
    // The row is read once, before anything is added, since adding the label already raises
    // rowCount. A new grid reports one row, so the first field goes to row 1 and row 0 stays
    // empty.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
  };
  Date = new DATE_FIELD(this);
  Date->setText(QStringLiteral("01/04/24"));
  addRow(QStringLiteral("&Date :"), Date, 1001);
  Time = new TIME_FIELD(this);
  Time->setText(QStringLiteral("14:30"));
  addRow(QStringLiteral("T&ime :"), Time, 1002);
  Torque = new EDIT_WITH_OVERTYPE_FOR_DECIMALS(this);
  Torque->SetDouble(25.0, 2);
  addRow(QStringLiteral("&Torque (N\u00b7m) :"), Torque, 1003);
  Tool = new COMBOBOX_WITH_FILTER(this);
  // Two columns here match the single tab in each string of ToolRows; a change to one needs the
  // other.
  Tool->SetColumns(2, 80, 'L', 160, 'L');
  STRING_ARRAY rows;
  for (const QString &r : LOOK::ToolRows()) rows.Add(r);
  Tool->SetItems(rows);
  Tool->AutoSizeColumns();
  Tool->setEditText(QStringLiteral("CW-25"));
  addRow(QStringLiteral("T&ool :"), Tool, 1004);
  Calibrated = new QCheckBox(QStringLiteral("&Calibrated before use"), this);
  SetControlId(Calibrated, 1005);
  // The check box carries its own text, so it sits in the field column and has no entry in Labels.
  grid->addWidget(Calibrated, grid->rowCount(), 1);

  Tree = new TREE_CONTROL(this);
  Tree->setHeaderHidden(true);
  FillTree(Tree);
  Tree->setCurrentItem(Tree->topLevelItem(0));
  SetControlId(Tree, 1006);

  Manual = new URLLINK_BUTTON(this);
  Manual->setText(QStringLiteral("Calibration manual"));
  Manual->SetUrl(QStringLiteral("https://example.com/manual"));
  Manual->SizeToText(nullptr, false, false);
  SetControlId(Manual, 1007);

  Ok = new QPushButton(QStringLiteral("OK"), this);
  Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  SetControlId(Ok, 1);
  SetControlId(Cancel, 2);
  Ok->setDefault(true);
  connect(Ok, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnOK);
  connect(Cancel, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(Manual);
  // The stretch pushes the link to the left edge and OK and Cancel to the right.
  buttons->addStretch(1);
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  auto *top = new QVBoxLayout(this);
  top->addLayout(grid);
  // Only the tree has a stretch factor, so it takes the height left over when the dialog grows.
  top->addWidget(Tree, 1);
  top->addLayout(buttons);
  resize(420, 400);
}

TOOL_MAIN_WINDOW::TOOL_MAIN_WINDOW() {
  setWindowTitle(QStringLiteral("Tools"));
  auto *central = new QWidget(this);
  auto *layout = new QHBoxLayout(central);
  // Without margins and spacing the bar lies flush against the window edge and the view.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Bar = new SIZEABLE_TOOLBAR(central);
  Bar->SetThickness(180);
  Tree = new TREE_CONTROL(Bar);
  Tree->setHeaderHidden(true);
  FillTree(Tree);
  auto *barLayout = new QVBoxLayout(Bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->addWidget(Tree);
  layout->addWidget(Bar);
  auto *view = new QLabel(QStringLiteral("Tests of TS-02"), central);
  view->setAlignment(Qt::AlignCenter);
  // The view takes whatever width the bar leaves.
  layout->addWidget(view, 1);
  setCentralWidget(central);
  resize(560, 320);
}

namespace LOOK {

QPalette DarkDesktopPalette() {
  const QColor window(0x31, 0x36, 0x3B), text(0xEF, 0xF0, 0xF1), base(0x23, 0x26, 0x29);
  const QColor grey(0x6E, 0x71, 0x75);
  // The nine colours go by position: window text, button, light, dark, mid, text, bright text,
  // base, window. They fill the disabled group too, which is why that group is corrected at the
  // end.
  QPalette p(text, window, QColor(0x4A, 0x50, 0x57), QColor(0x1D, 0x20, 0x23), QColor(0x2A, 0x2E, 0x32), text,
             Qt::white, base, window);
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Button, window);
    p.setColor(g, QPalette::ButtonText, text);
    p.setColor(g, QPalette::Midlight, QColor(0x3E, 0x44, 0x4A));
    p.setColor(g, QPalette::Shadow, QColor(0x14, 0x16, 0x18));
    p.setColor(g, QPalette::AlternateBase, QColor(0x2A, 0x2E, 0x32));
    p.setColor(g, QPalette::Highlight, QColor(0x2F, 0x6D, 0xB5));
    p.setColor(g, QPalette::HighlightedText, Qt::white);
    p.setColor(g, QPalette::Link, QColor(0x58, 0xA6, 0xFF));
    p.setColor(g, QPalette::LinkVisited, QColor(0xA3, 0x71, 0xF7));
    p.setColor(g, QPalette::ToolTipBase, window);
    p.setColor(g, QPalette::ToolTipText, text);
    p.setColor(g, QPalette::PlaceholderText, QColor(0x9D, 0xA1, 0xA5));
  }
  for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, r, grey);
  // A disabled field takes the window colour and so no longer stands out as a place to type.
  p.setColor(QPalette::Disabled, QPalette::Base, window);
  p.setColor(QPalette::Disabled, QPalette::Button, window);
  return p;
}

QPalette LightDesktopPalette() {
  // The result depends on the running style; only the selection colours are replaced, and the
  // disabled group keeps those of the style.
  QPalette p = QApplication::style()->standardPalette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Highlight, QColor(0x1B, 0x5F, 0xAA));
    p.setColor(g, QPalette::HighlightedText, Qt::white);
  }
  return p;
}

void SetLook(bool dark, int themeYear) {
  QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
  // The year is set first, because the two message box settings below are derived from what APP_UI
  // then reports.
  APP_UI::SetThemeYear(themeYear);
  NEW_MESSAGEBOX::SetDefaultBackgroundColour(APP_UI::BackgroundColour());
  NEW_MESSAGEBOX::SetButtonShade(APP_UI::IsShadedTheme() ? 5 : 0);
}

QStringList ToolRows() {
  return {QStringLiteral("CW-25\tClick wrench 5-25 N\u00b7m"),
          QStringLiteral("TS-02\tTorque screwdriver 0.4-2 N\u00b7m"),
          QStringLiteral("TW-100\tTorque wrench 20-100 N\u00b7m"),
          QStringLiteral("TR-500\tReference transducer 500 N\u00b7m")};
}

}  // namespace LOOK
