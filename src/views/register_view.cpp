/*
 * Passes Add, Modify and Delete on to the handlers of the derived view. The same conditions are
 * tested when a command's state is updated and again when it runs, so a change to one switch must
 * be repeated in the other.
 */
#include "views/register_view.h"

#include "ui/lists/general_list.h"
#include "ui/lists/general_view_services.h"
#include "ui/lists/ui_command.h"

namespace {

bool InfoWindowOpen() { return GENERAL_VIEW_SERVICES::Get().IsInfoWindowOpen(); }

}  // namespace

bool REGISTER_VIEW::OnOpenItem() {
  if (GetList()->GetSelectedCount() == 1 && !InfoWindowOpen()) OnModify();
  return true;
}

bool REGISTER_VIEW::OnCommand(int id) {
  switch (id) {
    // Each of the three commands counts as handled even when its condition fails, so the base
    // class does not see it.
    case ID_ADD:
      if (!InfoWindowOpen()) OnAdd();
      return true;
    case ID_MODIFY:
      if (GetList()->GetSelectedCount() == 1 && !InfoWindowOpen()) OnModify();
      return true;
    case ID_DELETE:
      if (GetList()->GetSelectedCount() > 0 && !InfoWindowOpen()) OnDelete();
      return true;
    default:
      return GENERAL_VIEW::OnCommand(id);
  }
}

bool REGISTER_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  switch (ui.Id) {
    case ID_ADD:
      ui.Enable(!InfoWindowOpen());
      return true;
    case ID_MODIFY:
      ui.Enable(GetList()->GetSelectedCount() == 1 && !InfoWindowOpen());
      return true;
    case ID_DELETE:
      ui.Enable(GetList()->GetSelectedCount() > 0 && !InfoWindowOpen());
      return true;
    default:
      return GENERAL_VIEW::OnUpdateCommand(ui);
  }
}

void REGISTER_VIEW::SelectRowByFirstCell(const QString &text) {
  // Cleared first, so that no earlier selection remains even when the text is not found.
  GetList()->ClearSelection();
  GetList()->FindAndSelectItem(0, text, true);
}
