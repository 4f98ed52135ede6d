/*
 * Builds two dialogs in code and moves their values between members and edits through a field
 * table. Each constructor gives the controls their ids and fills the table with those ids and the
 * addresses of the members. DoDataExchange then works in both directions: with saving false it
 * sets the prompt and fills the edits, with saving true it reads them back. The caller must
 * therefore set the units, texts and step count before the first exchange, and finds the entered
 * values in the members afterwards.
 */
#include "certificates/widgets/setting_value_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"

namespace {

enum : int {
  IDS_ENTER_VALUE_FOR = 349,
  IDS_ENTER_VALUES = 356,
};

// Row 0 of both tables, marked to be skipped; the fields start at row 1.
const DLGFIELD_ROW kHeader{0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP};

QPushButton *AddButton(DIALOG_WITH_CLEAR *dialog, QHBoxLayout *row, const QString &text, int id) {
  auto *button = new QPushButton(text, dialog);
  SetControlId(button, id);
  row->addWidget(button);
  return button;
}

}  // namespace

// ---- SETTING_VALUE_DIALOG ----

SETTING_VALUE_DIALOG::SETTING_VALUE_DIALOG(QWidget *parent)
    : DIALOG_WITH_CLEAR(parent, 2023),
      Table{kHeader,
            {uint32_t(IDC_VALUE), 8,
             uint16_t(DLGFIELD_TEXT | DLGFIELD_BLANK_OK | DLGFIELD_ZERO_EMPTY | DLGFIELD_DECIMALS_3), nullptr,
             DLGFIELD_DOUBLE, &Value, nullptr, nullptr},
            {}} {
  setWindowTitle(QStringLiteral("Setting"));
  auto *top = new QVBoxLayout(this);
  auto *prompt = new QLabel(this);
  SetControlId(prompt, IDC_PROMPT);
  top->addWidget(prompt);
  auto *row = new QHBoxLayout;
  auto *edit = new QLineEdit(this);
  SetControlId(edit, IDC_VALUE);
  auto *label = new QLabel(QStringLiteral("Value :"), this);
  label->setBuddy(edit);
  row->addWidget(label);
  row->addWidget(edit, 1);
  top->addLayout(row);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton *ok = AddButton(this, buttons, QStringLiteral("OK"), 1);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnOK);
  top->addLayout(buttons);
}

SETTING_VALUE_DIALOG::~SETTING_VALUE_DIALOG() = default;

void SETTING_VALUE_DIALOG::OnCancel() {}

// QDialog sends both Escape and its close event through reject, so overriding OnCancel alone would
// still let the user leave without a value.
void SETTING_VALUE_DIALOG::reject() {}

bool SETTING_VALUE_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    // The cast relies on the constructor having given this id to a QLabel.
    if (QWidget *prompt = FindControl(this, IDC_PROMPT))
      static_cast<QLabel *>(prompt)->setText(
          WFormat(LoadString(IDS_ENTER_VALUE_FOR), SettingUnits, TargetText, Units));
    Fields.WriteFieldsTo(this, Table, false);
    Fields.SubclassEdits();
    return DIALOG_WITH_CLEAR::DoDataExchange(false);
  }
  // A failed read returns before the base class takes its turn at saving.
  if (!Fields.ReadFieldsFrom(this, Table, true, true, true, false)) return false;
  return DIALOG_WITH_CLEAR::DoDataExchange(true);
}

// ---- MULT_SETTING_VALUE_DIALOG ----

const int MULT_SETTING_VALUE_DIALOG::EditIds[VALUE_COUNT] = {8710, 8711, 8712, 8713, 8714,
                                                             8720, 8721, 8723, 8725, 8727};
// Runs parallel to EditIds by index, and neither list is consecutive: value 2 has edit 8711 and
// label 8015. Look ids up here rather than computing them.
const int MULT_SETTING_VALUE_DIALOG::LabelIds[VALUE_COUNT] = {8715, 8015, 8716, 8717, 8718,
                                                              8719, 8016, 8722, 8724, 8726};

MULT_SETTING_VALUE_DIALOG::MULT_SETTING_VALUE_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, 2015) {
  setWindowTitle(QStringLiteral("Setting"));
  Table[0] = kHeader;
  for (int i = 0; i < VALUE_COUNT; ++i)
    Table[i + 1] = {uint32_t(EditIds[i]),
                    30,
                    uint16_t(DLGFIELD_TEXT | DLGFIELD_BLANK_OK | DLGFIELD_TRIM),
                    nullptr,
                    DLGFIELD_STRING,
                    &Values[i],
                    nullptr,
                    nullptr};
  // Values take rows 1 to 10 after the header, so the empty closing row is row 11, the last of
  // VALUE_COUNT + 2.
  Table[VALUE_COUNT + 1] = {};

  auto *top = new QVBoxLayout(this);
  auto *prompt = new QLabel(this);
  SetControlId(prompt, IDC_PROMPT);
  top->addWidget(prompt);
  auto *grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  // All ten pairs are made here because Steps is still 0 during construction; DoDataExchange hides
  // the surplus. The labels need ids too, so that they can be hidden with their edits.
  for (int i = 0; i < VALUE_COUNT; ++i) {
    auto *edit = new QLineEdit(this);
    SetControlId(edit, EditIds[i]);
    auto *label = new QLabel(QStringLiteral("Value %1 :").arg(i + 1), this);
    SetControlId(label, LabelIds[i]);
    label->setBuddy(edit);
    grid->addWidget(label, i, 0);
    grid->addWidget(edit, i, 1);
  }
  top->addLayout(grid);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton *ok = AddButton(this, buttons, QStringLiteral("OK"), 1);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnOK);
  connect(AddButton(this, buttons, QStringLiteral("Cancel"), 2), &QPushButton::clicked, this,
          &DIALOG_WITH_CLEAR::OnCancel);
  top->addLayout(buttons);
}

MULT_SETTING_VALUE_DIALOG::~MULT_SETTING_VALUE_DIALOG() = default;

bool MULT_SETTING_VALUE_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    // With Steps 3, indexes 3 to 9 are hidden, leaving values 1 to 3; with 10 or more nothing is.
    // Hidden edits keep their rows in Table.
    for (int i = Steps; i < VALUE_COUNT; ++i) {
      // A negative Steps would index before the id arrays; skipping up to 0 hides all ten, as
      // Steps 0 does.
      if (i < 0) continue;
      if (QWidget *w = FindControl(this, EditIds[i])) w->hide();
      if (QWidget *w = FindControl(this, LabelIds[i])) w->hide();
    }
    if (QWidget *prompt = FindControl(this, IDC_PROMPT))
      static_cast<QLabel *>(prompt)->setText(WFormat(LoadString(IDS_ENTER_VALUES), SettingUnits));
    Fields.WriteFieldsTo(this, Table, false);
    Fields.SubclassEdits();
    return DIALOG_WITH_CLEAR::DoDataExchange(false);
  }
  if (!Fields.ReadFieldsFrom(this, Table, false, true, true, false)) return false;
  return DIALOG_WITH_CLEAR::DoDataExchange(true);
}
