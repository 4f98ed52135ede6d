/*
 * Asks for a torque value, its unit and a clockwise-only choice, and hands them back in public
 * members. On opening, DoDataExchange fills the controls from the registry, falling back on what
 * the caller put in Value and UnitIndex; on OK it checks the entry, then updates the members and
 * the registry together. The CW Only choice is neither read from nor written to the registry.
 */
#include "instruments/widgets/calibration_value_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_with_overtype.h"
#include "ui/controls/msgbox_styles.h"

CALIBRATION_VALUE_DIALOG::CALIBRATION_VALUE_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, 2027) {
  setWindowTitle(QStringLiteral("Calibration Value"));
  m_ValueEdit = new EDIT_WITH_OVERTYPE_FOR_DECIMALS(this);
  m_Units = new COMBOBOX(this);
  m_CwOnly = new QCheckBox(QStringLiteral("CW Only"), this);
  SetControlId(m_ValueEdit, 1000);
  SetControlId(m_Units, 1001);
  SetControlId(m_CwOnly, 1002);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  // 1 and 2 are the standard Windows ids for OK and Cancel.
  SetControlId(ok, 1);
  SetControlId(cancel, 2);
  ok->setDefault(true);
  auto *grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Value :"), this), 0, 0);
  grid->addWidget(m_ValueEdit, 0, 1);
  grid->addWidget(m_Units, 0, 2);
  grid->addWidget(m_CwOnly, 1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto *top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnOK);
  connect(cancel, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
}

bool CALIBRATION_VALUE_DIALOG::DoDataExchange(bool saving) {
  REGKEY key(HKEY_CURRENT_USER, GetRegistryKey());
  if (!saving) {
    double stored = 0;
    // A stored value wins over the caller's, and the unit is read only along with it; an
    // out-of-range index becomes 0.
    if (key.ReadDouble(QStringLiteral("Value"), stored)) {
      Value = stored;
      uint32_t units = 0;
      key.ReadUint(QStringLiteral("UnitsIndex"), units);
      UnitIndex = uint8_t(units < uint32_t(TORQUE_UNIT_COUNT) ? units : 0);
    }
    m_ValueEdit->SetDouble(Value, 2);
    m_Units->ResetContent();
    for (int i = 0; i < TORQUE_UNIT_COUNT; ++i) m_Units->AddString(GetTorqueUnitName(i));
    m_Units->SetCurSel(UnitIndex < TORQUE_UNIT_COUNT ? UnitIndex : 0);
    const bool ok = DIALOG_WITH_CLEAR::DoDataExchange(false);
    ShowSizeGrip(false);
    return ok;
  }
  const double value = m_ValueEdit->GetDouble();
  // Written as a negation so that NaN is refused along with zero and negatives. Returning here
  // leaves the members and the registry as they were.
  if (!(value > 0)) {
    APP_MESSAGE_BOX::Show(LoadString(201), MB_OK | MB_ICONEXCLAMATION);
    m_ValueEdit->setFocus();
    return false;
  }
  Value = value;
  // The list was filled in unit order, so the position serves as the unit index; a negative
  // position, for no selection, becomes 0.
  UnitIndex = uint8_t(std::max(0, m_Units->GetCurSel()));
  ClockwiseOnly = m_CwOnly->isChecked() ? 1 : 0;
  key.WriteDouble(QStringLiteral("Value"), Value);
  key.WriteDword(QStringLiteral("UnitsIndex"), UnitIndex);
  return DIALOG_WITH_CLEAR::DoDataExchange(true);
}
