#pragma once
// CAL_CERT_VIEW: one stored certificate as it will print, a page at a time at any zoom; prints
// it and hides or shows its set torque, minimum and maximum columns. It owns its CAL_CERT_FORM.
// Made by the certificate template; UI thread only.
#include "certificates/cal_cert_form.h"
#include "certificates/widgets/form_view.h"

class CAL_CERT_VIEW : public FORM_VIEW {
  Q_OBJECT
 public:
  enum : int { ID_HIDE_SET_MIN_MAX = 34105, POPUP_MENU = 1013, PAGE_LIMIT = 32000 };

  explicit CAL_CERT_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);

  bool IsPortrait() const override { return true; }
  QString GetViewName() const override { return u"CalCertView"_qs; }
  int GetPopupMenuId() const override { return POPUP_MENU; }
  void OnInitialUpdate() override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

  CAL_CERT_FORM &GetForm() { return Form; }
  // Prints every page on the printer the user picks; false when nothing was printed.
  bool Print();

 protected:
  void OnDraw(QPainter &painter) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  bool HasCertificate() const;

  CAL_CERT_FORM Form;
  bool Printing = false;
};
