// TARGETS_DIALOG: the controls, the loading exchange (the row, the units and next-target lists)
// and the enable rules. Saving is in target_dialog_save.cpp.
#include "views/target_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "database/bulk_reads.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "foundation/app_services.h"
#include "foundation/arrays.h"
#include "foundation/cruntime.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_ui_services.h"
#include "ui/controls/combo_box.h"

namespace {

constexpr int IDS_MODIFY_TARGET = 247;

// The dialog owns the edit as its parent. The id is how the field table and FindControl reach it
// later, so it must match the id in the table row.
QLineEdit *AddEdit(QWidget *dialog, int id, int maxChars) {
  auto *edit = new QLineEdit(dialog);
  SetControlId(edit, id);
  edit->setMaxLength(maxChars);
  return edit;
}

// An edit about `chars` digits wide.
QLineEdit *AddNumberEdit(QWidget *dialog, int id, int maxChars, int chars) {
  QLineEdit *edit = AddEdit(dialog, id, maxChars);
  // The width is measured in zeros of the edit's own font plus 16 pixels. It is independent of the
  // length limit: a percentage edit takes 10 characters but is about 6 digits wide.
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 16);
  return edit;
}

QLabel *AddLabel(QWidget *dialog, const QString &text, QWidget *buddy) {
  auto *label = new QLabel(text, dialog);
  label->setBuddy(buddy);
  return label;
}

// Three radio buttons in a box of their own, so that each set is one exclusive group.
QWidget *AddDirectionButtons(QWidget *dialog, int cw, int ccw, int both) {
  auto *box = new QWidget(dialog);
  auto *row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  for (const int id : {cw, ccw, both}) {
    // The dialog base writes the arrows on the first two as it loads.
    auto *button = new QRadioButton(box);
    SetControlId(button, id);
    button->setFont(APP_UI::SymbolFont());
    if (id == both) button->setText(QStringLiteral("\u21BB && \u21BA"));  // "&&": no mnemonic
    row->addWidget(button);
  }
  // Takes up the spare width, so the buttons stay together at the left.
  row->addStretch(1);
  return box;
}

}  // namespace

// Builds the controls only; the values arrive with DoDataExchange(false). The caption set here
// stays for a new or copied target and is replaced there when an existing one is modified.
TARGETS_DIALOG::TARGETS_DIALOG(QWidget *parent, int32_t id, bool copy)
    : DIALOG_WITH_CLEAR(parent, TEMPLATE_ID), Id(id), Copy(copy) {
  setWindowTitle(copy ? QStringLiteral("Copy Target") : QStringLiteral("Add Target"));
  BuildLayout();
}

TARGETS_DIALOG::~TARGETS_DIALOG() = default;

QString TARGETS_DIALOG::GetDialogName() const { return QStringLiteral("TargetsDialog"); }

void TARGETS_DIALOG::BuildLayout() {
  auto *top = new QVBoxLayout(this);
  auto *grid = new QGridLayout;
  top->addLayout(grid);
  int row = 0;
  // Puts the label in the given column and the control in the next one, on the current row. Column
  // 3 thus gives a label in 3 and an edit in 4, and a span of 4 from column 0 covers columns 1 to
  // 4. The row counter is moved on by the caller, so two calls can share a row.
  const auto field = [&](const QString &text, QWidget *w, int column = 0, int span = 1) {
    grid->addWidget(AddLabel(this, text, w), row, column);
    grid->addWidget(w, row, column + 1, 1, span);
  };
  field(QStringLiteral("Name :"), AddEdit(this, IDC_TARGET_NAME, 30), 0, 4);
  ++row;
  field(QStringLiteral("Description :"), AddEdit(this, IDC_TARGET_DESCRIPTION, 60), 0, 4);
  ++row;
  field(QStringLiteral("Target :"), AddNumberEdit(this, IDC_TARGET_TORQUE, 10, 10));
  // The units box is laid over this slot's column, on the target's or the snug torque's row.
  m_UnitsSlot = new QWidget(this);
  // Wide enough for this unit name plus 48 pixels for the rest of the box.
  m_UnitsSlot->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("kgf\u00B7cm")) + 48);
  grid->addWidget(m_UnitsSlot, row, 2);
  ++row;
  field(QStringLiteral("Upper Limit % :"), AddNumberEdit(this, IDC_TARGET_UPPER, 10, 6));
  field(QStringLiteral("Lower Limit % :"), AddNumberEdit(this, IDC_TARGET_LOWER, 10, 6), 3);
  ++row;
  grid->addWidget(new QLabel(QStringLiteral("Direction :"), this), row, 0);
  grid->addWidget(AddDirectionButtons(this, IDC_DIRECTION_CW, IDC_DIRECTION_CCW, IDC_DIRECTION_BOTH), row, 1,
                  1, 4);
  ++row;
  field(QStringLiteral("Number of Readings :"), AddNumberEdit(this, IDC_TARGET_READINGS, 4, 5));
  field(QStringLiteral("Tool Stop :"), AddNumberEdit(this, IDC_TARGET_TOOL_STOP, 6, 6), 3);
  ++row;

  auto *angleLimits = new QCheckBox(QStringLiteral("Angle Limits"), this);
  SetControlId(angleLimits, IDC_TARGET_ANGLE_LIMITS);
  grid->addWidget(angleLimits, row++, 0, 1, 5);
  auto *snugTrigger = new QCheckBox(QStringLiteral("Internal Snug Torque Trigger"), this);
  SetControlId(snugTrigger, IDC_TARGET_SNUG_TRIGGER);
  grid->addWidget(snugTrigger, row++, 0, 1, 5);
  field(QStringLiteral("Snug Torque :"), AddNumberEdit(this, IDC_TARGET_SNUG_TORQUE, 10, 10));
  ++row;
  field(QStringLiteral("Angle Target :"), AddNumberEdit(this, IDC_TARGET_ANGLE_TARGET, 10, 10));
  ++row;
  field(QStringLiteral("Angle Upper :"), AddNumberEdit(this, IDC_TARGET_ANGLE_UPPER, 10, 6));
  field(QStringLiteral("Angle Lower :"), AddNumberEdit(this, IDC_TARGET_ANGLE_LOWER, 10, 6), 3);
  ++row;
  auto *angleLabel = new QLabel(QStringLiteral("Angle Direction :"), this);
  SetControlId(angleLabel, IDC_TARGET_ANGLE_LABEL);
  grid->addWidget(angleLabel, row, 0);
  grid->addWidget(
      AddDirectionButtons(this, IDC_ANGLE_DIRECTION_CW, IDC_ANGLE_DIRECTION_CCW, IDC_ANGLE_DIRECTION_BOTH),
      row, 1, 1, 4);
  ++row;
  m_NextTarget = new COMBOBOX(this);
  SetControlId(m_NextTarget, IDC_TARGET_NEXT);
  field(QStringLiteral("Next Target :"), m_NextTarget, 0, 4);
  grid->setColumnStretch(4, 1);

  // Belongs to no layout: PlaceUnitsCombo sets its geometry, because it moves between two rows.
  m_Units = new COMBOBOX(this);
  // Editable, so a unit that is not in the list can be entered too.
  m_Units->SetEditable(true);
  SetControlId(m_Units, IDC_TARGET_UNITS);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  SetControlId(ok, 1);
  ok->setDefault(true);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  SetControlId(cancel, 2);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  // The dialog keeps the size its layout asks for and cannot be resized by hand.
  top->setSizeConstraint(QLayout::SetFixedSize);
  setProperty("fixedSize", true);
  connect(ok, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnOK);
  connect(cancel, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
  // The clicked signal comes from the user's clicks and not from setChecked, so code that ticks a
  // box must call ApplyEnableRules itself, as the loading exchange does.
  connect(angleLimits, &QCheckBox::clicked, this, &TARGETS_DIALOG::ApplyEnableRules);
  connect(snugTrigger, &QCheckBox::clicked, this, &TARGETS_DIALOG::ApplyEnableRules);
}

// Ties each control id to the member that holds its value. The rows store addresses, not values,
// so the table can be set up before the target is loaded, and the members are read when the fields
// are written.
void TARGETS_DIALOG::SetUpFieldTable() {
  const bool wev = EDITION::IsWev();
  using F = uint16_t;
  const F text = DLGFIELD_TEXT;
  const F blankZero = DLGFIELD_TEXT | DLGFIELD_BLANK_OK | DLGFIELD_ZERO_EMPTY;
  // Outside Wev a target is required and above zero; a zero still shows blank.
  const F targetFlags = wev ? F(blankZero | DLGFIELD_DECIMALS_3)
                            : F(text | DLGFIELD_ZERO_EMPTY | DLGFIELD_DECIMALS_3 | DLGFIELD_ABOVE_ZERO);
  const auto row = [](int id, int size, F flags, int type, void *variable) {
    return DLGFIELD_ROW{uint32_t(id), int16_t(size), flags, nullptr, type, variable, nullptr, nullptr};
  };
  // In Wev a percentage is a whole number of up to 3 characters kept in an int16_t; elsewhere it
  // is a double of up to 10 characters. Each percentage therefore has two members, and only one of
  // them is bound to the control.
  const auto percent = [&](int id, double *real, int16_t *whole) {
    return wev ? row(id, 3, blankZero, DLGFIELD_SHORT, whole) : row(id, 10, blankZero, DLGFIELD_DOUBLE, real);
  };
  const auto check = [&](int id, int16_t *variable) {
    return row(id, 0, DLGFIELD_CHECK, DLGFIELD_NONE, variable);
  };
  // The three buttons of a set share one variable, which holds the control id of the chosen button
  // and not an index from 0 to 2.
  const auto radio = [&](int id, int16_t *variable) {
    return row(id, 0, DLGFIELD_RADIO, DLGFIELD_NONE, variable);
  };
  int i = 0;
  // A skipped row takes index 0, so the real fields start at 1.
  Table[i++] = {0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP};
  Table[i++] = row(IDC_TARGET_NAME, 30, text | DLGFIELD_TRIM, DLGFIELD_STRING, &Name);
  Table[i++] = row(IDC_TARGET_DESCRIPTION, 60, text | DLGFIELD_BLANK_OK | DLGFIELD_TRIM, DLGFIELD_STRING,
                   &Description);
  Table[i++] = row(IDC_TARGET_TORQUE, 10, targetFlags, DLGFIELD_DOUBLE, &Target);
  Table[i++] = row(IDC_TARGET_UNITS, 10, text | DLGFIELD_TRIM, DLGFIELD_STRING, &Units);
  Table[i++] = percent(IDC_TARGET_UPPER, &UpperPercentage, &UpperInt);
  Table[i++] = percent(IDC_TARGET_LOWER, &LowerPercentage, &LowerInt);
  Table[i++] = row(IDC_TARGET_READINGS, 4, blankZero, DLGFIELD_SHORT, &ResultsPerTest);
  // Has no DLGFIELD_ZERO_EMPTY, unlike the target, so a tool stop of zero is not shown as blank.
  Table[i++] =
      row(IDC_TARGET_TOOL_STOP, 6, text | DLGFIELD_DECIMALS_3 | DLGFIELD_TRIM, DLGFIELD_DOUBLE, &ToolStop);
  Table[i++] = check(IDC_TARGET_SNUG_TRIGGER, &SnugTrigger);
  Table[i++] = row(IDC_TARGET_SNUG_TORQUE, 10, blankZero, DLGFIELD_DOUBLE, &SnugTorque);
  Table[i++] = check(IDC_TARGET_ANGLE_LIMITS, &AngleLimits);
  Table[i++] = row(IDC_TARGET_ANGLE_TARGET, 10, blankZero, DLGFIELD_DOUBLE, &AngleTarget);
  Table[i++] = percent(IDC_TARGET_ANGLE_UPPER, &AngleUpper, &AngleUpperInt);
  Table[i++] = percent(IDC_TARGET_ANGLE_LOWER, &AngleLower, &AngleLowerInt);
  for (const int id : {IDC_DIRECTION_CW, IDC_DIRECTION_CCW, IDC_DIRECTION_BOTH})
    Table[i++] = radio(id, &DirectionRadio);
  for (const int id : {IDC_ANGLE_DIRECTION_CW, IDC_ANGLE_DIRECTION_CCW, IDC_ANGLE_DIRECTION_BOTH})
    Table[i++] = radio(id, &AngleDirectionRadio);
  // An empty row closes the table. The fields before it use indexes 1 to 20, so this one lands at
  // 21 and Table needs room for 22 rows; a new field needs one more.
  Table[i] = DLGFIELD_ROW{};
}

// Reads the row into the members by position: the 17 selected columns and the 17 variables must
// stay in the same order. The flags go through local strings because they are stored as text.
bool TARGETS_DIALOG::LoadTarget() {
  QUERY_OSTRSTREAM q;
  q << "select Name,Description,Target,Rated_Torque_Units,Upper_Percentage,Lower_Percentage,Direction,"
       "Results_Per_Test,Tool_Stop,Internal_Snug_Torque_Trigger,Snug_Torque,Angle_Direction,Angle_Limits,"
       "Angle_Targetf,Angle_Upperf,Angle_Lowerf,Next_Target from Targets where id="
    << Id;
  QString trigger, limits;
  POOLED_CONNECTION connection;
  if (!QueryRow(*connection.Get(), q, QStringLiteral("TARGETS-7"), &Name, &Description, &Target, &Units,
                &UpperPercentage, &LowerPercentage, &Direction, &ResultsPerTest, &ToolStop, &trigger,
                &SnugTorque, &AngleDirection, &limits, &AngleTarget, &AngleUpper, &AngleLower, &NextTarget))
    return false;
  // A Y in either letter case, with or without spaces around it, means ticked; other text,
  // including none, means unticked.
  SnugTrigger = trigger.trimmed().toUpper() == u"Y" ? 1 : 0;
  AngleLimits = limits.trimmed().toUpper() == u"Y" ? 1 : 0;
  // Stored decimals never show as one less (4.9999999 as 4).
  const auto whole = [](double value) { return int16_t(qBound(-32768.0, value + 0.001, 32767.0)); };
  // The fraction is cut off after adding 0.001, so 4.9999999 gives 5 and 4.5 gives 4. The bounds
  // keep the value within int16_t: 40000 gives 32767. These copies serve the whole-number fields
  // of Wev.
  UpperInt = whole(UpperPercentage);
  LowerInt = whole(LowerPercentage);
  AngleUpperInt = whole(AngleUpper);
  AngleLowerInt = whole(AngleLower);
  return true;
}

void TARGETS_DIALOG::FillUnits() {
  const bool wev = EDITION::IsWev();
  // A target without units, such as a new one, starts with the first entry of the unit table.
  if (Units.isEmpty()) Units = GetTorqueUnitName(0);
  m_Units->ResetContent();
  for (int i = 0; i < TORQUE_UNIT_COUNT; ++i) {
    const TORQUE_UNIT *unit = GetTorqueUnitEntry(i);
    // Wev offers only the units marked for serial tools; otherwise the whole table is listed.
    if (!wev || unit->SerialToolUnit) m_Units->AddString(QString::fromUtf16(unit->Name));
  }
  m_Units->FitDroppedWidth();
  if (wev) m_Units->SelectByText(Units, -1);
}

void TARGETS_DIALOG::FillNextTargets() {
  QUERY_OSTRSTREAM q;
  q << "select Name from Targets ";
  // A target being modified is left out of its own list, so it cannot be chosen to follow itself.
  // This relies on Name still being the stored one. A copy has given up its Id by now, so the
  // target it was copied from stays in the list.
  if (Id > 0) q << "where name<>" << Quote << Name << " ";
  q << "order by Name";
  STRING_ARRAY names;
  {
    // The inner block ends the use of the connection before the list is filled.
    POOLED_CONNECTION connection;
    QueryStringList(*connection.Get(), q, names, QStringLiteral("TARGETS-8"));
  }
  m_NextTarget->ResetContent();
  // The blank entry stands for no next target and has to stay first, since index 0 is used for it
  // below.
  m_NextTarget->AddString(QString());
  m_NextTarget->AddStrings(names);
  const int index = NextTarget.isEmpty() ? 0 : m_NextTarget->FindStringExact(-1, NextTarget);
  // A stored next target that is not in the list gives a negative index and falls back to the
  // blank entry.
  m_NextTarget->SetCurSel(index < 0 ? 0 : index);
  m_NextTarget->FitDroppedWidth();
}

// Saving is passed on at once; the rest is loading, where the order matters. The target is read
// first, then the lists and radio values that depend on it are prepared, and only then are the
// members written to the controls.
bool TARGETS_DIALOG::DoDataExchange(bool saving) {
  if (saving) return Save();
  DIALOG_WITH_CLEAR::DoDataExchange(false);
  SetUpFieldTable();
  if (Id > 0) {
    LoadTarget();
    if (Copy) {
      // From here on the copy is a new target that merely starts with the loaded values. This must
      // follow LoadTarget, which needs the original Id, and precede FillNextTargets, which tests
      // it.
      Id = -1;
    } else {
      setWindowTitle(LoadString(IDS_MODIFY_TARGET));
    }
  }
  FillUnits();
  // Turns the stored number into the id of a button: 0 or less is clockwise, 1 counter-clockwise,
  // and 2 or more both. The radio rows of the table compare ids, so this must be done before the
  // fields are written.
  DirectionRadio = int16_t(Direction <= 0   ? IDC_DIRECTION_CW
                           : Direction == 1 ? IDC_DIRECTION_CCW
                                            : IDC_DIRECTION_BOTH);
  AngleDirectionRadio = int16_t(AngleDirection <= 0   ? IDC_ANGLE_DIRECTION_CW
                                : AngleDirection == 1 ? IDC_ANGLE_DIRECTION_CCW
                                                      : IDC_ANGLE_DIRECTION_BOTH);
  FillNextTargets();
  SetTableFieldDecimals(Table);
  Fields.WriteFieldsTo(this, Table, false);
  Fields.SubclassEdits();
  // Filling the check boxes sends no clicked signal, so the rules are applied once by hand.
  ApplyEnableRules();
  return true;
}

// A control that is missing or is not a check box counts as unticked.
bool TARGETS_DIALOG::IsTicked(int controlId) const {
  const auto *box = qobject_cast<const QCheckBox *>(FindControl(this, controlId));
  return box && box->isChecked();
}

void TARGETS_DIALOG::ApplyEnableRules() {
  // Everything about angles depends on this one tick, including the snug trigger. The controls are
  // only disabled and keep what they contain.
  const bool angle = IsTicked(IDC_TARGET_ANGLE_LIMITS);
  for (const int id : {int(IDC_TARGET_ANGLE_TARGET), int(IDC_TARGET_ANGLE_UPPER), int(IDC_TARGET_ANGLE_LOWER),
                       int(IDC_TARGET_ANGLE_LABEL), int(IDC_TARGET_SNUG_TRIGGER), int(IDC_ANGLE_DIRECTION_CW),
                       int(IDC_ANGLE_DIRECTION_CCW), int(IDC_ANGLE_DIRECTION_BOTH)}) {
    if (QWidget *w = FindControl(this, id)) w->setEnabled(angle);
  }
  // Snug torque needs the angle limits and, outside Wev, the trigger as well. A trigger left
  // ticked while the angle limits are off therefore does not enable it.
  const bool snug = angle && (EDITION::IsWev() || IsTicked(IDC_TARGET_SNUG_TRIGGER));
  if (QWidget *w = FindControl(this, IDC_TARGET_SNUG_TORQUE)) w->setEnabled(snug);
  PlaceUnitsCombo();
}

// Lays the units box beside the snug torque while the angle limits are ticked, otherwise beside
// the target. The choice follows that tick alone, even if the snug torque edit itself is disabled.
void TARGETS_DIALOG::PlaceUnitsCombo() {
  QWidget *field =
      FindControl(this, IsTicked(IDC_TARGET_ANGLE_LIMITS) ? IDC_TARGET_SNUG_TORQUE : IDC_TARGET_TORQUE);
  if (!field || !m_Units || !m_UnitsSlot) return;
  // Both positions are converted to dialog coordinates, since the box is a direct child of the
  // dialog. The column comes from the slot and the row from the field: a slot at x 200 and a field
  // at y 40 put it at 200, 40.
  const QPoint fieldTop = field->mapTo(this, QPoint(0, 0));
  const QPoint slot = m_UnitsSlot->mapTo(this, QPoint(0, 0));
  m_Units->setGeometry(slot.x(), fieldTop.y(), m_UnitsSlot->width(), field->height());
  // No layout keeps this place free of other widgets, so the box is brought to the front.
  m_Units->raise();
}

void TARGETS_DIALOG::resizeEvent(QResizeEvent *event) {
  DIALOG_WITH_CLEAR::resizeEvent(event);
  // The box does not move with the layout, so it is placed again after each change of size.
  PlaceUnitsCombo();
}

void TARGETS_DIALOG::showEvent(QShowEvent *event) {
  DIALOG_WITH_CLEAR::showEvent(event);
  // Positions worked out before the dialog is shown need not be final, so the box is placed once
  // more here.
  PlaceUnitsCombo();
}
