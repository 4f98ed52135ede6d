#pragma once
// COMMENTS_DIALOG: a one-line text entry (label, edit, OK, Cancel) with an optional caption and
// label, a length limit and the choice whether an empty text is allowed; the caller reads Text
// after OK. Made on the stack by its caller; UI thread only.
#include <QString>

#include "ui/controls/dialog_with_clear.h"

class QLabel;
class QLineEdit;

class COMMENTS_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  enum : int { IDD = 510, IDC_LABEL = 7045, IDC_TEXT = 8731 };

  // An empty caption or label keeps the dialog's own texts ("Comments :").
  COMMENTS_DIALOG(QWidget *parent, const QString &caption = QString(), bool allowEmpty = true,
                  int maximumLength = 0, const QString &label = QString(), int templateId = IDD);
  ~COMMENTS_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("Comments"); }

  // In: the text shown; out: the text entered, trimmed.
  QString Text;

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  QString Caption;
  QString LabelText;
  bool AllowEmpty;
  int MaximumLength;
  QLabel *Label = nullptr;
  QLineEdit *Edit = nullptr;
};
