#pragma once
// SAVE_OPTIONS_MESSAGE: the question that ends a calibration run, "&Save", "Save and &Print"
// (the default), then "&Re-enter Last" and "&Don't Save" with re-entry allowed (live runs) or
// only "&Don't Save" without; the last button answers Esc and closing. On its caller's stack; UI
// thread.
#include "ui/controls/new_messagebox.h"

class SAVE_OPTIONS_MESSAGE : public NEW_MESSAGEBOX {
  Q_OBJECT
 public:
  enum : int { ID_SAVE = 7547, ID_SAVE_AND_PRINT = 605, ID_REENTER_LAST = 606, ID_DONT_SAVE = 2 };

  SAVE_OPTIONS_MESSAGE(QWidget *parent, const QString &text, bool allowReenter);

  const bool AllowReenter;

 protected:
  void GetUserButton(int index, int &id, QString &text, bool &isDefault, bool &isEscape) override;
};
