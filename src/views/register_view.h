#pragma once
// REGISTER_VIEW: the base of the register windows with Add, Modify and Delete (tool templates,
// transducers): the commands' routing and enabling rules (none while a progress window is open;
// Modify for one row, Delete for any), Enter/double-click as Modify, and the selection of a row
// after a save. Owned by its child frame; UI thread.
#include "ui/lists/general_view.h"

class REGISTER_VIEW : public GENERAL_VIEW {
  Q_OBJECT
 public:
  enum COMMAND : int { ID_MODIFY = 34036, ID_ADD = 34037, ID_DELETE = 34038 };

  using GENERAL_VIEW::GENERAL_VIEW;

  int GetPopupDefaultCommand() const override { return ID_MODIFY; }
  bool CloseWhenEmpty() const override { return false; }
  bool OnOpenItem() override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

  virtual void OnAdd() = 0;
  virtual void OnModify() = 0;
  virtual void OnDelete() = 0;

 protected:
  // The row whose first cell is the text (any letter case) becomes the only one selected.
  void SelectRowByFirstCell(const QString &text);
};
