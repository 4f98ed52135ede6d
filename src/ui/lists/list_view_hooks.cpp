// The generic list view's row information window, export by mail and saved-list writer, and the
// generic list's column chooser: the bridges from GENERAL_VIEW and GENERAL_LIST to the windows,
// writers and records of their own files. UI thread only.
#include <QMenu>

#include "database/app_database.h"
#include "foundation/app_services.h"
#include "ui/lists/column_chooser.h"
#include "ui/lists/general_list.h"
#include "ui/lists/general_view.h"
#include "ui/lists/html_info_dialog.h"
#include "ui/lists/list_export.h"
#include "ui/lists/saved_list.h"
#include "ui/lists/ui_document.h"

// Needs a selected row. The dialog is modal, so it can live on the stack.
void GENERAL_VIEW::ShowRowInformation() {
  GENERAL_LIST *list = GetList();
  if (!list || list->GetFirstSelected() < 0) return;
  GENERAL_LIST_INFO_DIALOG dialog(list, this);
  dialog.exec();
}

// Without a frame the title is empty: the mail has no subject, and a CSV attachment gets the name
// "list". The list is read in full before any message or file dialog can open. Afterwards the view
// takes back activation and focus.
void GENERAL_VIEW::ExportByMail(bool html) {
  GENERAL_LIST *list = GetList();
  if (!list) return;
  const QWidget *frame = GetParentFrame();
  const QString title = frame ? frame->windowTitle() : QString();
  LIST_EXPORT::ExportByMail(
      this, LIST_EXPORT::ReadList(*list, title, list->ColouredBackground, list->Colour1, list->Colour2),
      html);
  activateWindow();
  setFocus();
}

// Does nothing unless the document has both a SavedListName, under which the record is stored, and
// a kind, which goes into the record. Without a list or columns a record is still written, but
// with no layout.
void GENERAL_VIEW::WriteSavedList() {
  UI_DOCUMENT *document = GetDocument();
  if (!document || document->SavedListName.isEmpty()) return;
  const QString kind = document->GetSavedListName();
  if (kind.isEmpty()) return;
  GENERAL_LIST *list = GetList();
  SAVED_LIST_LAYOUT layout;
  const bool withColumns = list && list->GetColumnCount() > 0;
  if (withColumns) {
    // Shown and Widths have one entry for each title, hidden ones included, so that a place in
    // them is a title number. Titles shown at 80, hidden and shown at 50 give 1 0 1 and 80 0 50.
    // Order, in contrast, holds list column numbers.
    for (int title = 0; title < list->GetTitles().size(); ++title) {
      const bool shown = list->IsShown(title);
      layout.Shown.push_back(shown ? 1 : 0);
      layout.Widths.push_back(shown ? list->GetColumnWidth(list->GetListColumn(title)) : 0);
    }
    for (const int column : list->GetColumnOrder()) layout.Order.push_back(column);
    layout.SortColumn = list->GetSortColumn();
    layout.SortAscending = list->IsSortAscending();
    layout.ColouredBackground = list->ColouredBackground;
    layout.Colour1 = list->Colour1;
    layout.Colour2 = list->Colour2;
    WriteSavedListExtra(layout.Extra);
  }
  SAVED_LIST::SaveRecord(GetAppDatabase(), APP_SERVICES::GetSettingsUserId(), document->SavedListName,
                         SAVED_LIST::WriteRecord(kind, withColumns ? &layout : nullptr));
}

// Three numberings meet here: titles, list columns and dialog rows. Titles that are not available
// get no dialog row, so with title 1 left out titleOf is 0, 2 and dialog row 1 means title 2.
// Nothing in the list changes until the dialog is accepted.
void GENERAL_LIST::ChooseColumns() {
  CHOOSE_COLUMNS_DIALOG dialog(this, GetSettingsKey());
  std::vector<int> titleOf;  // dialog row -> title
  const std::vector<int> order = GetColumnOrder();
  for (int title = 0; title < GetTitles().size(); ++title) {
    if (!IsColumnAvailable(title)) continue;
    const QString description = GetColumnDescription(GetTitles()[title]);
    dialog.Titles << (description.isEmpty() ? GetTitles()[title] : description);
    dialog.Shown.push_back(IsShown(title) ? 1 : 0);
    const auto at = std::find(order.begin(), order.end(), GetListColumn(title));
    // Positions count from 1; 0 means not shown.
    dialog.Positions.push_back(IsShown(title) && at != order.end() ? int32_t(at - order.begin()) + 1 : 0);
    titleOf.push_back(title);
  }
  dialog.ReorderAllowed = true;
  const std::vector<int32_t> positionsBefore = dialog.Positions;
  if (dialog.exec() != QDialog::Accepted) return;
  bool refill = false;
  // ToggleColumn flips the state, so it is called only where the dialog's answer differs from the
  // list's. Its result is collected, to refill once at the end rather than after each column.
  for (size_t i = 0; i < titleOf.size(); ++i)
    if ((dialog.Shown[i] != 0) != IsShown(titleOf[i]) && ToggleColumn(0, titleOf[i], false)) refill = true;
  if (dialog.PositionsChanged && dialog.Positions != positionsBefore) {
    // Built after the toggles, so that column count and column numbers are the new ones. Columns
    // 0, 1, 2 at positions 1, 3, 2 give the header 0 2 1. A slot still at -1, as when two titles
    // claim one position, means the order is incomplete, and it is then not applied.
    std::vector<int> header(size_t(GetColumnCount()), -1);
    for (size_t i = 0; i < titleOf.size(); ++i) {
      const int32_t position = dialog.Positions[i];
      if (IsShown(titleOf[i]) && position > 0 && size_t(position) <= header.size())
        header[size_t(position) - 1] = GetListColumn(titleOf[i]);
    }
    if (std::find(header.begin(), header.end(), -1) == header.end() && SetColumnOrder(header) && !refill)
      viewport()->update();
  }
  SaveSettings();
  if (refill) Refill();
}

// The list's own entries, the mail commands and the column chooser share one menu, and the chosen
// action's data tells them apart. An entry from FillContextMenu must therefore carry its id as
// data, different from the ids added here; without data it would arrive as 0.
void GENERAL_LIST::ShowOwnContextMenu(const QPoint &screenPos) {
  enum : int { ID_CHOOSE_COLUMNS = -2 };
  QMenu menu(this);
  FillContextMenu(menu);
  const bool hasData = GetDataItemCount() > 0;
  const auto add = [&menu](int id, const QString &text, bool enabled) {
    QAction *action = menu.addAction(text);
    action->setData(id);
    action->setEnabled(enabled);
  };
  menu.addSeparator();
  // A list without a view is not offered the mail commands, and the use of m_View in the dispatch
  // below rests on that.
  if (m_View) {
    add(GENERAL_VIEW::ID_EXPORT_CSV, QStringLiteral("Send by &Mail as CSV..."), hasData);
    add(GENERAL_VIEW::ID_EXPORT_HTML, QStringLiteral("Send by Mail as &HTML..."), hasData);
  }
  add(ID_CHOOSE_COLUMNS, QStringLiteral("C&hoose Columns..."), AllowColumnChoice() && !GetTitles().isEmpty());
  QAction *chosen = menu.exec(screenPos);
  // Null when the menu was closed without a choice.
  if (!chosen) return;
  const int id = chosen->data().toInt();
  if (id == ID_CHOOSE_COLUMNS)
    ChooseColumns();
  else if (id == GENERAL_VIEW::ID_EXPORT_CSV || id == GENERAL_VIEW::ID_EXPORT_HTML)
    m_View->OnCommand(id);
  else
    OnListCommand(id);
}
