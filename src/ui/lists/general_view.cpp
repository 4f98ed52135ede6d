// GENERAL_VIEW: creating and showing the list, closing an empty window, refreshing, and the
// common list commands.
#include "ui/lists/general_view.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <utility>

#include "foundation/app_services.h"
#include "foundation/clock.h"
#include "foundation/regkey.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/coloured_dialogs.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/lists/general_view_services.h"

namespace {

// The text is kept under the application's key, so every view's find commands share the last one
// searched for.
const QString FIND_STR = QStringLiteral("FindStr");

GENERAL_VIEW_SERVICES &Services() { return GENERAL_VIEW_SERVICES::Get(); }

REGKEY ApplicationKey() { return REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey()); }

}  // namespace

GENERAL_VIEW::GENERAL_VIEW(UI_DOCUMENT *document, QWidget *parent) : UI_VIEW(document, parent) {}

GENERAL_VIEW::~GENERAL_VIEW() = default;

// ---- defaults ----

void GENERAL_VIEW::OnActivateView(bool activate) {
  // Losing the activation is ignored; only gaining it updates the status text.
  if (activate) Services().UpdateStatusText(1);
}

QString GENERAL_VIEW::GetViewName() const { return {}; }
// A view that loads rows overrides this; the default leaves its list empty.
void GENERAL_VIEW::Fill() {}
int GENERAL_VIEW::GetPopupMenuId() const { return 0; }
int GENERAL_VIEW::GetPopupDefaultCommand() const { return 0; }
bool GENERAL_VIEW::GetPopupMenuData() const { return false; }
bool GENERAL_VIEW::AllowColumnChoice() const { return true; }
bool GENERAL_VIEW::IsColumnAvailable(int) const { return true; }
bool GENERAL_VIEW::IsColumnShownByDefault(int) const { return true; }
// False keeps the columns in title order when no stored order is usable.
bool GENERAL_VIEW::GetDefaultColumnOrder(std::vector<int32_t> &, int) const { return false; }
bool GENERAL_VIEW::AllowStoredSort() const { return true; }
// A view may have no list, so code reached outside the list commands must test for null.
GENERAL_LIST *GENERAL_VIEW::GetList() const { return nullptr; }
int GENERAL_VIEW::GetListStyle() const { return 0; }
void GENERAL_VIEW::RefreshWithoutList() {}
void GENERAL_VIEW::WriteSavedListExtra(QByteArray &) {}
// By default a view that finds no data reports it and closes; one that should stay open when empty
// overrides this.
bool GENERAL_VIEW::CloseWhenEmpty() const { return true; }
// False means the item was not opened, and OnOpenCommand then shows the row's information instead.
bool GENERAL_VIEW::OnOpenItem() { return false; }
void GENERAL_VIEW::DeleteSelected() {}

// ShowRowInformation, ExportByMail and WriteSavedList: list_view_hooks.cpp.

// ---- opening ----

void GENERAL_VIEW::OnInitialUpdate() {
  UI_VIEW::OnInitialUpdate();
  m_FindSucceeded = false;
  // The connections are made once, even if the initial update runs again; a second set would open
  // an item twice on one double click.
  if (!m_Connected) {
    m_Connected = true;
    if (auto *frame = qobject_cast<QMdiSubWindow *>(GetParentFrame()))
      connect(frame, &QMdiSubWindow::aboutToActivate, this, [this] { OnActivateView(true); });
    if (GENERAL_LIST *list = GetList())
      connect(list, &QAbstractItemView::doubleClicked, this, [this] { OnOpenCommand(); });
  }
  GENERAL_LIST *list = GetList();
  if (!list) return;
  if (list->parentWidget() != this) list->setParent(this);
  // The list stays hidden until its columns and rows are ready.
  list->hide();
  list->setGeometry(rect());
  SetControlId(list, LIST_ID);
  list->SetListStyle(GetListStyle());
  // The owner must be set before SetColumnsAndShow is called, because the list builds no columns
  // without its view and document.
  list->SetOwner(this, GetDocument());
  list->SetUp();
  // The visual-style library is never there, so the "explorer" theme is not applied.
  const THEME_LIBRARY themes;
  if (themes.IsThemeActive() && themes.IsAppThemed() && !list->ColouredBackground)
    themes.SetWindowTheme(list, QStringLiteral("explorer"));
  // Focus given to the view goes on to the list, so the keys reach the rows.
  setFocusProxy(list);
}

void GENERAL_VIEW::SetColumnsAndShow(const QString &titles) {
  QWidget *frame = GetParentFrame();
  GENERAL_LIST *list = GetList();
  // Setting the titles also builds the columns and loads the rows, so the row count tested below
  // is already final.
  if (list) list->SetColumnTitles(titles);
  UI_DOCUMENT *document = GetDocument();
  const bool savedList = document && !document->SavedListName.isEmpty();
  // A lone totals row counts as no data. A saved list is shown even when it is empty.
  if (list && CloseWhenEmpty() && list->GetDataItemCount() == 0 && !savedList) {
    QWidget *active = Services().GetActiveChildFrame();
    // Remembered so that the focus can go back there after this window closes; null when this
    // frame is itself the active one.
    m_PreviousChild = active != frame ? active : nullptr;
    Services().SetFrameNoActivate(frame, true);
    // Queued, so the message box opens only after the code that is opening this view has returned.
    QMetaObject::invokeMethod(this, &GENERAL_VIEW::OnListEmptyCheck, Qt::QueuedConnection);
    return;
  }
  // The list is hidden while the frame takes its full size and shown again once it has it.
  if (list) list->hide();
  frame->showMaximized();
  if (list) list->show();
}

void GENERAL_VIEW::OnListEmptyCheck() {
  UI_DOCUMENT *document = GetDocument();
  if (document && !document->SavedListName.isEmpty()) return;
  // The message box runs its own event loop, in which the frame or this view may be deleted; the
  // guarded pointers turn null then.
  QPointer<QWidget> frame = GetParentFrame();
  QPointer<GENERAL_VIEW> self = this;
  frame->hide();
  APP_MESSAGE_BOX::Show(QStringLiteral("Sorry, cannot find any data to fit your selection."),
                        MB_OK | MB_ICONINFORMATION);
  if (frame) QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
  // The window that was active before this one opened takes the focus back, once this one has
  // gone (an MDI area picks a window of its own when one closes).
  QPointer<QWidget> active = Services().GetActiveChildFrame();
  // If another window became active while the message was up, it keeps the focus. The remembered
  // one is used only when none or this frame is active, and only while this view still exists to
  // read it from.
  if ((!active || active == frame) && self) active = m_PreviousChild;
  if (!active || active == frame) return;
  // Queued after the close above, so it runs later than the close. If the target window is deleted
  // first, the call is dropped.
  QMetaObject::invokeMethod(
      active, [active] { Services().ActivateChildFrame(active); }, Qt::QueuedConnection);
}

// ---- refreshing ----

void GENERAL_VIEW::Refresh() {
  // Refill keeps the selection, the sort and the scroll position; a view without a list reloads in
  // its own way.
  if (GENERAL_LIST *list = GetList())
    list->Refill();
  else
    RefreshWithoutList();
  // The load time is set after the refill and before the status text is updated.
  if (UI_DOCUMENT *document = GetDocument()) document->LoadTime = CLOCK::Now();
  Services().UpdateStatusText(1);
}

// ---- window ----

void GENERAL_VIEW::resizeEvent(QResizeEvent *event) {
  UI_VIEW::resizeEvent(event);
  // A list that has another parent is not laid out by this view.
  if (GENERAL_LIST *list = GetList(); list && list->parentWidget() == this)
    list->setGeometry(0, 0, width(), height());
}

void GENERAL_VIEW::closeEvent(QCloseEvent *event) {
  OnDestroy();
  event->accept();
}

void GENERAL_VIEW::OnDestroy() {
  // Guards against a second call, so the saved list and the layout are written once.
  if (m_Destroyed) return;
  m_Destroyed = true;
  // Must come before the list's OnDestroy, which lets go of the rows.
  WriteSavedList();
  if (GENERAL_LIST *list = GetList()) list->OnDestroy();
}

// ---- commands ----

bool GENERAL_VIEW::OnCommand(int id) {
  // True means the id belongs to this view, even when nothing was done for want of a list; false
  // leaves it to the caller.
  switch (id) {
    case ID_REFRESH:
      Refresh();
      return true;
    case ID_CLOSE_VIEW:
      OnCloseCommand();
      return true;
    case ID_EXPORT_CSV:
    case ID_EXPORT_HTML:
      // The flag chooses the format: true for HTML, false for CSV.
      if (GetList()) ExportByMail(id == ID_EXPORT_HTML);
      return true;
    default:
      break;
  }
  using HANDLER = void (GENERAL_VIEW::*)();
  // The loop below calls these handlers only when there is a list, which is why several of them
  // use GetList without testing it. Calling one from elsewhere needs the same test first.
  static const std::pair<int, HANDLER> LIST_COMMANDS[] = {
      {ID_PRINT_ALL, &GENERAL_VIEW::PrintAll},
      {ID_COPY_ALL, &GENERAL_VIEW::CopyAll},
      {ID_COPY_SELECTION, &GENERAL_VIEW::CopySelection},
      {ID_PRINT_SELECTION, &GENERAL_VIEW::PrintSelection},
      {ID_COLOURED_BACKGROUND, &GENERAL_VIEW::OnColouredBackground},
      {ID_COLOUR_1, &GENERAL_VIEW::OnColour1},
      {ID_COLOUR_2, &GENERAL_VIEW::OnColour2},
      {ID_COLOURS_DEFAULT, &GENERAL_VIEW::OnColoursDefault},
      {ID_COLOURS_SET_AS_DEFAULT, &GENERAL_VIEW::OnSetColoursAsDefault},
      {ID_RESET_COLUMN_SIZES, &GENERAL_VIEW::OnResetColumnSizes},
      {ID_FIND, &GENERAL_VIEW::OnFind},
      {ID_FIND_NEXT, &GENERAL_VIEW::OnFindNext},
      {ID_OPEN_ITEM, &GENERAL_VIEW::OnOpenCommand},
  };
  for (const auto &[commandId, handler] : LIST_COMMANDS) {
    if (commandId != id) continue;
    // Without a list these commands do nothing (their items are disabled).
    if (GetList()) (this->*handler)();
    return true;
  }
  return false;
}

// Sets the state of the same commands that OnCommand handles, so a new command needs an entry in
// both. False means the id is unknown here.
bool GENERAL_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  GENERAL_LIST *list = GetList();
  const bool deepColour = Services().MoreThan256Colours();
  switch (ui.Id) {
    case ID_PRINT_ALL:
      OnUpdatePrintAll(ui);
      return true;
    case ID_COPY_ALL:
      OnUpdateCopyAll(ui);
      return true;
    case ID_COPY_SELECTION:
      OnUpdateCopySelection(ui);
      return true;
    case ID_PRINT_SELECTION:
      OnUpdatePrintSelection(ui);
      return true;
    case ID_COLOURED_BACKGROUND:
      ui.Enable(list && deepColour);
      // The tick follows the colours actually in use, so it stays off on a screen with too few
      // colours even if the setting is on.
      ui.SetCheck(list && list->AreColoursOn());
      return true;
    case ID_COLOUR_1:
    case ID_COLOUR_2:
    case ID_COLOURS_DEFAULT:
    case ID_COLOURS_SET_AS_DEFAULT:
      ui.Enable(list && deepColour && list->AreColoursOn());
      return true;
    case ID_RESET_COLUMN_SIZES:
    case ID_FIND:
    case ID_FIND_NEXT:
    case ID_OPEN_ITEM:
      ui.Enable(list != nullptr);
      return true;
    case ID_REFRESH:
      ui.Enable(!Services().IsInfoWindowOpen());
      return true;
    case ID_CLOSE_VIEW:
      ui.Enable(true);
      return true;
    case ID_EXPORT_CSV:
    case ID_EXPORT_HTML:
      // Exports need a data row, while printing and copying everything count the totals row too: a
      // list holding only totals can be printed but not exported.
      ui.Enable(list && list->GetDataItemCount() > 0);
      return true;
    default:
      return false;
  }
}

void GENERAL_VIEW::OnUpdatePrintAll(COMMAND_UI &ui) { ui.Enable(GetList() && GetList()->GetItemCount() > 0); }
void GENERAL_VIEW::OnUpdateCopyAll(COMMAND_UI &ui) { OnUpdatePrintAll(ui); }

void GENERAL_VIEW::OnUpdateCopySelection(COMMAND_UI &ui) {
  ui.Enable(GetList() && GetList()->GetSelectedCount() > 0);
}

// Follows the copy command, so a view that overrides the copy rule changes this one as well.
void GENERAL_VIEW::OnUpdatePrintSelection(COMMAND_UI &ui) { OnUpdateCopySelection(ui); }

void GENERAL_VIEW::PrintAll() { PrintRows(false); }
void GENERAL_VIEW::PrintSelection() { PrintRows(true); }
void GENERAL_VIEW::CopyAll() { CopyRows(false); }
void GENERAL_VIEW::CopySelection() { CopyRows(true); }

void GENERAL_VIEW::PrintRows(bool selectedOnly) {
  GENERAL_LIST *list = GetList();
  if (!list) return;
  // The printed title joins the application's short title and the window's title with a dash.
  const QString title = Services().ShortTitle() + QStringLiteral(" - ") + GetParentFrame()->windowTitle();
  list->PrintTable(title, selectedOnly, true, false, -999, false, QStringLiteral("Lucida Sans Unicode"), 0,
                   true);
  list->setFocus();
}

void GENERAL_VIEW::CopyRows(bool selectedOnly) {
  GENERAL_LIST *list = GetList();
  if (!list) return;
  list->CopyToClipboard(selectedOnly, true);
  // The keyboard goes back to the list once the copy is done.
  list->setFocus();
}

void GENERAL_VIEW::OnColouredBackground() { GetList()->ToggleColouredBackground(); }
// The colour is passed by reference along with the name it is stored under; the field and the name
// must stay paired.
void GENERAL_VIEW::OnColour1() { GetList()->ChooseColour(GetList()->Colour1, QStringLiteral("Colour1")); }
void GENERAL_VIEW::OnColour2() { GetList()->ChooseColour(GetList()->Colour2, QStringLiteral("Colour2")); }
void GENERAL_VIEW::OnColoursDefault() { GetList()->ResetColours(); }

void GENERAL_VIEW::OnResetColumnSizes() {
  GENERAL_LIST *list = GetList();
  // The reset comes first, so whatever width it gives an untitled column is set back to zero
  // below.
  list->ResetColumnSizes(false);
  // Untitled columns are the program's hidden data columns.
  for (int column = 0; column < list->GetColumnCount(); ++column)
    if (list->GetColumnTitle(column).isEmpty()) list->SetColumnWidth(column, 0);
}

void GENERAL_VIEW::OnSetColoursAsDefault() {
  const GENERAL_LIST *list = GetList();
  // Written to the application's key rather than the list's own settings; this list's colours do
  // not change.
  REGKEY key = ApplicationKey();
  key.WriteDword(QStringLiteral("List Colour1"), list->Colour1);
  key.WriteDword(QStringLiteral("List Colour2"), list->Colour2);
}

void GENERAL_VIEW::OnOpenCommand() {
  GENERAL_LIST *list = GetList();
  // The double click comes here directly, not through OnCommand, so the list is tested again.
  // Nothing selected means nothing to open.
  if (!list || list->GetSelectedCount() == 0) return;
  if (!OnOpenItem()) ShowRowInformation();
}

void GENERAL_VIEW::OnCloseCommand() {
  // Queued, so the frame is not closed while its view is still handling the command.
  if (QWidget *frame = GetParentFrame())
    QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

// ---- find ----

void GENERAL_VIEW::NotFound() {
  APP_MESSAGE_BOX::Show(QStringLiteral("Cannot find the string."), MB_OK | MB_ICONINFORMATION);
}

void GENERAL_VIEW::OnFind() {
  GENERAL_LIST *list = GetList();
  REGKEY key = ApplicationKey();
  FIND_DIALOG dialog(this);
  // The dialog starts with the last text searched for.
  key.ReadString(FIND_STR, dialog.FindText);
  const int result = dialog.exec();
  if (result == QDialog::Rejected) return;
  // Find next carries on from the last hit if there was one. After a failed search, or with none
  // yet, it does the same as a plain find: the text is stored and searched for from the top.
  if (result == IDC_FIND_NEXT && m_FindSucceeded) {
    OnFindNext();
    return;
  }
  key.WriteString(FIND_STR, dialog.FindText);
  m_FindSucceeded = list->FindTextFromTop(dialog.FindText);
  if (!m_FindSucceeded) NotFound();
}

void GENERAL_VIEW::OnFindNext() {
  GENERAL_LIST *list = GetList();
  // After a miss the flag is false, so the next call starts again from the first row with the
  // stored text. OnFind comes here only while the flag is true, and OnFind is called from here
  // only while it is false, so the two cannot call each other endlessly.
  if (m_FindSucceeded) {
    m_FindSucceeded = list->FindNext();
  } else {
    QString text;
    ApplicationKey().ReadString(FIND_STR, text);
    if (text.isEmpty()) {
      // Nothing to look for yet: the find dialog asks (and reports its own result).
      OnFind();
      return;
    }
    m_FindSucceeded = list->FindTextFromTop(text);
  }
  if (!m_FindSucceeded) NotFound();
}
