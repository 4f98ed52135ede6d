/*
 * Runs a one-field password prompt that either checks an entry or stores a new one, depending on
 * m_CheckMode. The constructor lays out the check wording, DoDataExchange swaps in the set wording
 * when the dialog loads, and OnOK decides whether the dialog may close. ServiceAccess has meaning
 * only once check mode has accepted.
 */
#include "instruments/widgets/password_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/string_table.h"
#include "foundation/widgets/control_id.h"
#include "instruments/config_password.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/msgbox_styles.h"

PASSWORD_DIALOG::PASSWORD_DIALOG(QWidget *parent, bool checkMode)
    : DIALOG_WITH_CLEAR(parent, 519), m_CheckMode(checkMode) {
  setWindowTitle(QStringLiteral("This function requires a Password"));
  m_Label = new QLabel(QStringLiteral("Password :"), this);
  m_Edit = new QLineEdit(this);
  m_Edit->setEchoMode(QLineEdit::Password);
  m_Edit->setMaxLength(CONFIG_PASSWORD::MAX_LENGTH);
  SetControlId(m_Edit, 1000);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  SetControlId(ok, 1);
  SetControlId(cancel, 2);
  ok->setDefault(true);
  auto *row = new QHBoxLayout;
  row->addWidget(m_Label);
  row->addWidget(m_Edit, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto *top = new QVBoxLayout(this);
  top->addLayout(row);
  top->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &PASSWORD_DIALOG::OnOK);
  connect(cancel, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
}

bool PASSWORD_DIALOG::DoDataExchange(bool saving) {
  if (!saving && !m_CheckMode) {
    setWindowTitle(LoadString(183));
    m_Label->setText(LoadString(184));
  }
  const bool ok = DIALOG_WITH_CLEAR::DoDataExchange(saving);
  if (!saving) ShowSizeGrip(false);
  return ok;
}

void PASSWORD_DIALOG::OnOK() {
  // Both modes work on the trimmed text, so a password is checked in the same form in which it was
  // stored. An entry that trims to nothing only puts the focus back.
  const QString text = CONFIG_PASSWORD::TrimTrailing(m_Edit->text());
  if (text.isEmpty()) {
    m_Edit->setFocus();
    return;
  }
  if (!m_CheckMode) {
    // A password that did not reach the database must not be reported as set.
    if (!CONFIG_PASSWORD::StorePassword(text)) {
      m_Edit->setFocus();
      return;
    }
    accept();
    return;
  }
  switch (CONFIG_PASSWORD::Check(text)) {
    case CONFIG_PASSWORD::ACCESS::SERVICE:
      // Service access includes normal access, so this case sets the flag and then shares the
      // accept below.
      ServiceAccess = true;
      [[fallthrough]];
    case CONFIG_PASSWORD::ACCESS::NORMAL:
      accept();
      return;
    case CONFIG_PASSWORD::ACCESS::REFUSED:
      break;
  }
  // A refused password keeps the dialog open, with the text selected so that the next keystroke
  // replaces it.
  APP_MESSAGE_BOX::Show(LoadString(186), MB_OK | MB_ICONEXCLAMATION);
  m_Edit->setFocus();
  m_Edit->selectAll();
}
