#pragma once
// INFO_WND: the modeless progress window ("Processing...") that the main frame shows while an
// instrument transfer, an import or the standard-template reload runs: two lines of text and a
// busy bar. Enter and Esc do not close it; its owner closes it (delete) and gets the focus back.
// Owned by the main frame; UI thread only.
#include <QPointer>

#include "ui/controls/dialog_with_clear.h"

class QLabel;
class QProgressBar;
class QPushButton;

enum : int {
  IDD_INFO_WND = 2006,
  IDC_INFO_TEXT = 7043,
  IDC_INFO_SUBTEXT = 7045,
  IDC_INFO_PROGRESS = 8409,
};

class INFO_WND : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  INFO_WND();
  ~INFO_WND() override;

  // Shows the window centred on its owner (the given window, else the main frame) and paints it
  // at once; the first line is repainted every 500 ms so it stays fresh while the UI thread works.
  void Show(QWidget *owner = nullptr);
  void SetText(const QString &text);
  void SetSubText(const QString &text);
  QString GetText() const;
  QString GetSubText() const;
  void DisableCancel();
  bool IsCancelDisabled() const { return CancelDisabled; }
  // Shows the Cancel button and makes the window application-modal, so that only it takes input
  // while its owner works and pumps events; a click sets the flag the owner polls.
  void ShowCancel();
  // A click on Cancel, or a stop signal: the program is ending, and the owner's work stops as
  // Cancel would stop it.
  bool IsCancelled() const;
  QWidget *GetOwner() const { return Owner; }

 public slots:
  void OnOK() override {}
  void OnCancel() override {}
  void accept() override {}
  void reject() override {}

 protected:
  void timerEvent(QTimerEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void Repaint();

  QLabel *Text = nullptr;
  QLabel *SubText = nullptr;
  QProgressBar *Progress = nullptr;
  QPushButton *Cancel = nullptr;
  QPointer<QWidget> Owner;
  int TimerId = 0;
  bool CancelDisabled = false;
  bool Cancelled = false;
};
