#pragma once
// EXTRA_RESULTS_DIALOG offers the stored, uncertified calibration sets of a tool as extra results
// of the certificate being made (a double-click chooses a set, or unchooses it, and asks its
// certificate text in CERT_DESC_DIALOG; at most three); CERT_DESC_DIALOG asks one certificate
// text and closes only with OK. Both are modal, on their caller's stack; UI thread only.
#include <QStringList>
#include <functional>

#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"

class COMBOBOX;
class LIST_CONTROL;

class CERT_DESC_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  static constexpr int IDC_TEXT = 8401;

  explicit CERT_DESC_DIALOG(QWidget *parent = nullptr);
  ~CERT_DESC_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("CertDescDialog"); }

  QString Text;
  COMBOBOX *Combo() const { return TextCombo; }

  void OnCancel() override {}
  void reject() override {}

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  DLGFIELD Fields;
  DLGFIELD_ROW Table[3];
  COMBOBOX *TextCombo = nullptr;
};

class EXTRA_RESULTS_DIALOG : public SIZEABLE_DIALOG_WITH_LIST_CONTROL {
  Q_OBJECT
 public:
  static constexpr int MAX_EXTRA_RESULTS = 3;

  explicit EXTRA_RESULTS_DIALOG(QWidget *parent = nullptr);
  ~EXTRA_RESULTS_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("ExtraResultsDialog"); }

  // In: the candidate texts "date\tcalibration id". Out (after OK), per row: empty when not
  // chosen, else the certificate text given, or the candidate text unchanged when none was.
  QStringList Rows;

  LIST_CONTROL *GetListControl() const { return ListControl; }
  // The selected row chosen or unchosen (a chosen row asks its certificate text).
  void OnDblClk();

  // Runs the certificate-text dialog; tests answer for the user. QDialog::exec when none.
  static void SetDialogRunner(std::function<int(QDialog *)> runner);

 protected:
  bool DoDataExchange(bool saving) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  EXTRA_RESULTS_DIALOG(QWidget *parent, LIST_CONTROL *list);
  bool ReadChoices();

  LIST_CONTROL *ListControl;
  bool Loaded = false;
};
