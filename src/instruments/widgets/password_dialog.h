#pragma once
// PASSWORD_DIALOG: asks for the configuration password before the tool configuration opens
// (check mode: the site, master or service password), or takes a new site password (set mode).
// Made and shown modally by its caller; UI thread only.
#include "ui/controls/dialog_with_clear.h"

class QLabel;
class QLineEdit;

class PASSWORD_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  PASSWORD_DIALOG(QWidget *parent, bool checkMode);
  QString GetDialogName() const override { return QStringLiteral("PasswordDialog"); }

  // Result of check mode: the service password was typed.
  bool ServiceAccess = false;

  QLineEdit *Edit() const { return m_Edit; }

 public slots:
  void OnOK() override;

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  bool m_CheckMode;
  QLabel *m_Label = nullptr;
  QLineEdit *m_Edit = nullptr;
};
