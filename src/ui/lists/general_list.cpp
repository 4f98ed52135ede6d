// GENERAL_LIST: owner, defaults of the questions, rows, titles, settings, colours, Esc and the
// check-box hooks. Building the columns, loading and refilling are in general_list_build.cpp.
#include "ui/lists/general_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include "foundation/app_services.h"
#include "foundation/clock.h"
#include "foundation/cruntime.h"
#include "foundation/regkey.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/coloured_dialogs.h"
#include "ui/lists/general_view.h"
#include "ui/lists/general_view_services.h"
#include "ui/lists/header_ctrl.h"
#include "ui/lists/ui_command.h"
#include "ui/lists/ui_document.h"

namespace {

// Settings are looked up by these exact value names, so changing one loses what users have already
// stored under it.
const QString COLOURED_BACKGROUND = QStringLiteral("Coloured Background");
const QString COLOUR_1 = QStringLiteral("Colour1");
const QString COLOUR_2 = QStringLiteral("Colour2");
const QString COLUMN_SHOW = QStringLiteral("Column Show");
const QString COLUMN_WIDTHS = QStringLiteral("Column Widths");
const QString COLUMN_ORDER = QStringLiteral("Column Order");
const QString COLUMN_COUNT = QStringLiteral("Column Count");
const QString SORT_COLUMN = QStringLiteral("Sort Column");
const QString SORT_ASC = QStringLiteral("Sort Asc");
constexpr int SORT_MARK_BITMAP = 800;
constexpr int SORT_MARK_WIDTH = 7;
constexpr uint64_t INPUT_CHECK_MS = 100;

// Lets the pending input through with the user's hands held back: it notes an Esc press and
// swallows every key and click, so that nothing the user does can start another command in the
// middle of a fill. A window's close request (the user's or the program's, they look alike) is
// put off until the fill is over.
class INPUT_HOLD : public QObject {
 public:
  bool EscSeen = false;
  // Guarded pointers, because a window may be destroyed before its postponed close is carried out;
  // the pointer is then null and is skipped.
  std::vector<QPointer<QWidget>> Closes;

 protected:
  // Installed on the application object, this sees the events of every object in the UI thread.
  // Returning true stops the event there, and anything not listed goes on as usual, so painting
  // continues.
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) EscSeen = true;
        return true;
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        return true;
      case QEvent::Close:
        // The close request is caught at the native window's QWindow. The widget belonging to it
        // is looked up because the close is later repeated on the widget.
        if (auto *window = qobject_cast<QWindow *>(watched)) {
          for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window) Closes.emplace_back(widget);
          // Tells the sender that the close was not accepted, so the window stays open.
          event->ignore();
          return true;
        }
        return false;
      default:
        return false;
    }
  }
};

// True when an Esc press was among the input let through.
bool PassPendingInput() {
  // The filter is in place only while the pending events are processed. That call also delivers
  // timers, paints and posted calls, so other code can run in the middle of a fill and must not
  // count on the list being complete.
  INPUT_HOLD hold;
  qApp->installEventFilter(&hold);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  qApp->removeEventFilter(&hold);
  // The closes are posted to the event queue instead of being made here, so this function does not
  // close a window under its caller.
  for (const QPointer<QWidget> &window : hold.Closes)
    if (window) QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
  return hold.EscSeen;
}

}  // namespace

GENERAL_LIST::GENERAL_LIST(QWidget *parent) : LIST_CONTROL(parent) {}

GENERAL_LIST::~GENERAL_LIST() = default;

// ---- owner ----

void GENERAL_LIST::SetOwner(GENERAL_VIEW *view, UI_DOCUMENT *document) {
  m_View = view;
  m_Document = document;
}

GENERAL_VIEW *GENERAL_LIST::GetOwnerView() const { return m_View; }
UI_DOCUMENT *GENERAL_LIST::GetDocument() const { return m_Document; }

void GENERAL_LIST::SetListStyle(int style) {
  m_Style = style;
  SetSingleSelection((style & STYLE_SINGLE_SELECTION) != 0);
  GetHeaderCtrl()->setSectionsClickable(IsHeaderSortable());
}

bool GENERAL_LIST::HasSavedListName() const { return m_Document && !m_Document->SavedListName.isEmpty(); }

bool GENERAL_LIST::HasSavedLayout() const { return m_Document && m_Document->LayoutColumnCount >= 1; }

// By default the last part is the view's name, so views of the same name share their settings.
QString GENERAL_LIST::GetSettingsKey() const {
  return APP_SERVICES::ApplicationRegistryKey() + QLatin1Char('\\') + GetRegistryName();
}

// ---- defaults of the questions ----

QString GENERAL_LIST::GetRegistryName() const { return m_View ? m_View->GetViewName() : QString(); }
int GENERAL_LIST::GetPopupMenuId() const { return m_View ? m_View->GetPopupMenuId() : 0; }
// -1 means that the command belongs to no column; ToggleColumn and OnUpdateColumnCommand then do
// nothing.
int GENERAL_LIST::GetColumnForCommand(int) const { return -1; }

bool GENERAL_LIST::GetDefaultColumnOrder(std::vector<int32_t> &order, int count) const {
  return m_View && m_View->GetDefaultColumnOrder(order, count);
}

// A list without a view places no limits: here and in the next two methods a missing view means
// yes.
bool GENERAL_LIST::AllowColumnChoice() const { return !m_View || m_View->AllowColumnChoice(); }
bool GENERAL_LIST::IsColumnAvailable(int title) const { return !m_View || m_View->IsColumnAvailable(title); }

bool GENERAL_LIST::IsColumnShownByDefault(int title) const {
  return !m_View || m_View->IsColumnShownByDefault(title);
}

// The totals row is recognised by its negative adding order and is looked for only at the end, so
// it has to stay the last row.
bool GENERAL_LIST::HasTotalsRow() const {
  const int count = GetItemCount();
  return count > 0 && GetAddingOrder(count - 1) < 0;
}

void GENERAL_LIST::OnBeforeReset() {}
bool GENERAL_LIST::ReselectByFirstCell() const { return true; }
int GENERAL_LIST::GetColumnAlignment(int) const { return -1; }

// Widths that did not come from defaults are left alone, so the user's own widths are kept.
void GENERAL_LIST::AutoSizeDefaultColumns(bool widthsDefaulted) {
  if (widthsDefaulted) AutoSizeColumns(true, true, false);
}

void GENERAL_LIST::OnColumnsReady() {}
void GENERAL_LIST::OnCheckChanged() {}
bool GENERAL_LIST::RestoreSort() const { return true; }
void GENERAL_LIST::AdjustColumns() {}

// ---- rows ----

int GENERAL_LIST::AddRow(const QString &text, bool totalsRow, int groupId) {
  return AddCells(text.split(QLatin1Char('\t')), totalsRow, groupId);
}

// Takes one cell per title and closes the gaps left by hidden ones in place. With titles A, B, C
// and B hidden, the cells a, b, c become a, c. The write position never passes the read position,
// so no cell is overwritten before it is used. When every title is shown the cells go through
// unchanged.
int GENERAL_LIST::AddCells(QStringList cells, bool totalsRow, int groupId) {
  if (!m_Shown.empty() && m_ShownCount != int(m_Titles.size())) {
    // One field per title comes in; the fields of hidden titles stay out (fields past the last
    // title are kept).
    qsizetype kept = 0;
    for (qsizetype field = 0; field < cells.size(); ++field)
      if (size_t(field) >= m_Shown.size() || m_Shown[size_t(field)]) {
        if (kept != field) cells[kept] = std::move(cells[field]);
        ++kept;
      }
    cells.resize(kept);
  }
  return AddRowCells(std::move(cells), totalsRow, groupId);
}

int GENERAL_LIST::GetDataItemCount() const { return GetItemCount() - (HasTotalsRow() ? 1 : 0); }

QString GENERAL_LIST::GetPrintTitle() const {
  return m_Document ? m_Document->GetTitle() : QStringLiteral("List");
}

void GENERAL_LIST::ShowContextMenu(QWidget *window, int x, int y) {
  // Menu id 0 means that the view has no menu of its own, and the list's own one is shown instead.
  const int menuId = GetPopupMenuId();
  if (menuId == 0) {
    ShowOwnContextMenu(QPoint(x, y));
    return;
  }
  const uint8_t menuData = m_View && m_View->GetPopupMenuData() ? 1 : 0;
  const int defaultCommand = m_View ? m_View->GetPopupDefaultCommand() : 0;
  GENERAL_VIEW_SERVICES::Get().TrackPopupMenu(menuId, QPoint(x, y), parentWidget(), menuData, defaultCommand);
}

// ---- titles ----

void GENERAL_LIST::SetColumnTitles(const QString &titles) {
  // Splitting an empty string would give one empty title, hence the separate case for no titles.
  m_Titles = titles.isEmpty() ? QStringList() : titles.split(QLatin1Char('\t'));
  BuildColumns();
}

void GENERAL_LIST::SetColumnTitleList(const QStringList &titles) {
  m_Titles = titles;
  BuildColumns();
}

// This and AddColumnTitle change only the titles; the columns on screen stay as they are until
// they are built again.
void GENERAL_LIST::ClearColumnTitles() { m_Titles.clear(); }
void GENERAL_LIST::AddColumnTitle(const QString &title) { m_Titles.append(title); }

// Case is ignored and the first match wins, so of several columns with the same title only the
// leftmost can be found by name.
int GENERAL_LIST::FindColumn(const QString &title) const {
  for (int i = 0; i < m_Titles.size(); ++i)
    if (CRT::EqualsNoCase(m_Titles[i], title)) return i;
  return -1;
}

bool GENERAL_LIST::SetTitleText(int title, const QString &text) {
  if (title < 0 || title >= m_Titles.size()) return false;
  m_Titles[title] = text;
  // The text of a hidden title is only stored; ToggleColumn uses it when the column is shown
  // again.
  if (const int column = GetListColumn(title); column >= 0) SetColumnTitle(column, text);
  return true;
}

bool GENERAL_LIST::IsShown(int title) const {
  return title >= 0 && size_t(title) < m_Shown.size() && m_Shown[size_t(title)] != 0;
}

bool GENERAL_LIST::IsTitleShown(const QString &title) const { return IsShown(FindColumn(title)); }

int GENERAL_LIST::GetShownPosition(const QString &title) const {
  const int i = FindColumn(title);
  // IsShown also refuses the -1 that FindColumn gives for an unknown title, so the index is valid
  // here.
  return IsShown(i) ? m_ListColumn[size_t(i)] : -1;
}

// Translates an index into m_Titles to the column in the control; -1 for a hidden or unknown
// title.
int GENERAL_LIST::GetListColumn(int title) const {
  return title >= 0 && size_t(title) < m_ListColumn.size() ? m_ListColumn[size_t(title)] : -1;
}

// ---- showing and hiding titles ----

bool GENERAL_LIST::ToggleColumn(int commandId, int title, bool refill) {
  // A negative title means that the command id decides which column is meant.
  if (title < 0) title = GetColumnForCommand(commandId);
  if (title < 0 || size_t(title) >= m_Shown.size()) return false;
  int position = 0;
  // The column's place is the number of shown titles before it. With flags 1, 0, 1 and list
  // columns 0, -1, 1, showing title 1 inserts at place 1, and the list columns become 0, 1, 2.
  for (int i = 0; i < title; ++i) position += m_Shown[size_t(i)] ? 1 : 0;
  const int step = m_Shown[size_t(title)] ? -1 : 1;
  if (step > 0) {
    InsertColumn(position, m_Titles[title], FORMAT_LEFT, 100);
  } else if (!DeleteColumn(position)) {
    // A failed delete leaves before any bookkeeping has changed, so the flags still match the
    // control.
    return false;
  }
  m_Shown[size_t(title)] = step > 0 ? 1 : 0;
  m_ListColumn[size_t(title)] = step > 0 ? position : -1;
  // Shown titles further right have moved by one place and must follow, or later lookups would hit
  // the wrong column.
  for (size_t i = size_t(title) + 1; i < m_Shown.size(); ++i)
    if (m_Shown[i]) m_ListColumn[i] += step;
  m_ShownCount += step;
  // True is returned only when a column was added and the caller still has to fill it. Hiding
  // needs no refill, but a newly shown column has no cells, because AddCells dropped them while it
  // was hidden.
  if (step < 0) return false;
  if (!refill) return true;
  Refill();
  return false;
}

bool GENERAL_LIST::ToggleColumnByTitle(const QString &title) {
  const int i = FindColumn(title);
  if (i < 0) return false;
  // The result says that the title exists, not that its column is now visible, so ToggleColumn's
  // own answer is not passed on.
  ToggleColumn(0, i, true);
  return true;
}

// ChooseColumns: list_view_hooks.cpp.

bool GENERAL_LIST::OnUpdateColumnCommand(COMMAND_UI &ui) const {
  const int title = GetColumnForCommand(ui.Id);
  if (title < 0) return false;
  ui.SetCheck(IsShown(title));
  return true;
}

// ---- settings ----

void GENERAL_LIST::SetUp() {
  REGKEY key(HKEY_CURRENT_USER, GetSettingsKey());
  // Colours come from the layout saved in the document if there is one, otherwise from the list's
  // registry key. The defaults are put in before the reads, whose results are not checked.
  if (HasSavedLayout()) {
    ColouredBackground = m_Document->LayoutColouredBackground;
    Colour1 = m_Document->LayoutColour1;
    Colour2 = m_Document->LayoutColour2;
  } else {
    DWORD value = 1;
    key.ReadDword(COLOURED_BACKGROUND, value);
    ColouredBackground = value != 0;
    Colour1 = DEFAULT_COLOUR_1;
    Colour2 = DEFAULT_COLOUR_2;
    key.ReadDword(COLOUR_1, Colour1);
    key.ReadDword(COLOUR_2, Colour2);
  }
  // Application-wide colours are tried only while both colours are at their defaults; one colour
  // chosen for this list keeps both.
  if (Colour1 == DEFAULT_COLOUR_1 && Colour2 == DEFAULT_COLOUR_2) {
    REGKEY root(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey());
    root.ReadDword(QStringLiteral("List Colour1"), Colour1);
    root.ReadDword(QStringLiteral("List Colour2"), Colour2);
  }
  ApplyRowColours();
  // Nothing in SetUp switches drawing on again, so it is still off when this returns and later
  // code has to turn it on.
  SetRedraw(false);
  SetupStyles();
  if (IsHeaderSortable()) SetHeaderImageList(SORT_MARK_BITMAP, SORT_MARK_WIDTH);
  setFont(GENERAL_VIEW_SERVICES::Get().ListFont());
}

void GENERAL_LIST::ApplyRowColours() {
  // An empty colour list stands for no striping.
  if (ColouredBackground && GENERAL_VIEW_SERVICES::Get().MoreThan256Colours())
    SetRowColours({Colour1, Colour2});
  else
    SetRowColours({});
}

void GENERAL_LIST::SaveSettings() {
  // Without a name the settings would land under no list in particular, and a list that has a
  // saved name does not touch the registry settings.
  if (GetRegistryName().isEmpty() || HasSavedListName()) return;
  HOURGLASS wait;
  REGKEY key(HKEY_CURRENT_USER, GetSettingsKey());
  if (!m_Titles.isEmpty()) {
    QStringList shown, widths;
    for (size_t i = 0; i < m_Shown.size(); ++i) {
      shown << QString::number(m_Shown[i]);
      // Widths are written for shown columns only, so the two strings differ in length: "1,0,1"
      // goes with "120,80". A reader has to walk the flags to match them.
      if (m_Shown[i]) widths << QString::number(GetColumnWidth(m_ListColumn[i]));
    }
    key.WriteString(COLUMN_SHOW, shown.join(QLatin1Char(',')));
    key.WriteString(COLUMN_WIDTHS, widths.join(QLatin1Char(',')));
    // Each column number is stored as four bytes, lowest first: 3 becomes 03 00 00 00.
    QByteArray order;
    for (const int column : GetColumnOrder())
      for (int shift = 0; shift < 32; shift += 8) order += char(uint32_t(column) >> shift & 0xFF);
    key.WriteBinary(COLUMN_ORDER, order.constData(), DWORD(order.size()));
    key.WriteDword(COLUMN_COUNT, DWORD(m_ShownCount));
  }
  // A negative column survives the unsigned storage, because RestoreSortSetting converts it back
  // through int32_t.
  key.WriteDword(SORT_COLUMN, DWORD(GetSortColumn()));
  key.WriteDword(SORT_ASC, IsSortAscending() ? 1 : 0);
}

void GENERAL_LIST::RestoreSortSetting() {
  REGKEY key(HKEY_CURRENT_USER, GetSettingsKey());
  DWORD column = 0;
  // With no stored column the present sorting is left as it is. A missing direction counts as
  // ascending.
  if (!key.ReadDword(SORT_COLUMN, column)) return;
  DWORD ascending = 1;
  key.ReadDword(SORT_ASC, ascending);
  SortBy(int(int32_t(column)), ascending != 0);
}

void GENERAL_LIST::OnDestroy() {
  // The clean-up runs once, however often it is asked for.
  if (m_Destroyed) return;
  m_Destroyed = true;
  if (GetItemCount() == 0) return;
  // Settings are saved while the columns and the sorting still exist, before the reset. A list
  // that holds only a totals row is reset without being saved.
  if (!GetRegistryName().isEmpty() && !HasSavedListName() && GetDataItemCount() > 0) SaveSettings();
  OnBeforeReset();
  ResetList();
}

// ---- colours ----

void GENERAL_LIST::ChooseColour(COLORREF &colour, const QString &valueName) {
  COLOURED_COLOUR_DIALOG dialog(colour, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The parameter has to be Colour1 or Colour2 itself: the test below reads those members and
  // expects the new choice in them.
  colour = dialog.GetColour();
  // Choosing the default pair again counts as a reset, so the stored values are deleted and not
  // overwritten.
  if (Colour1 == DEFAULT_COLOUR_1 && Colour2 == DEFAULT_COLOUR_2) {
    ResetColours();
    return;
  }
  if (!HasSavedListName()) REGKEY(HKEY_CURRENT_USER, GetSettingsKey()).WriteDword(valueName, colour);
  SetRowColours({Colour1, Colour2});
}

void GENERAL_LIST::ToggleColouredBackground() {
  ColouredBackground = !ColouredBackground;
  REGKEY(HKEY_CURRENT_USER, GetSettingsKey()).WriteDword(COLOURED_BACKGROUND, ColouredBackground ? 1 : 0);
  if (ColouredBackground)
    SetRowColours({Colour1, Colour2});
  else
    SetRowColours({});
}

// With its own values gone, the list starts from the defaults at the next SetUp and may then take
// the application-wide colours.
void GENERAL_LIST::ResetColours() {
  Colour1 = DEFAULT_COLOUR_1;
  Colour2 = DEFAULT_COLOUR_2;
  if (!HasSavedListName()) {
    REGKEY key(HKEY_CURRENT_USER, GetSettingsKey());
    key.DeleteValue(COLOUR_1);
    key.DeleteValue(COLOUR_2);
  }
  SetRowColours({Colour1, Colour2});
}

// ---- finding and Esc ----

bool GENERAL_LIST::FindTextFromTop(const QString &text) {
  // A search that fails is tried once more from a reset position. FindNext gets no text, so it
  // relies on the one just given to FindText.
  if (FindText(text)) return true;
  ResetFindPosition();
  return FindNext();
}

bool GENERAL_LIST::CheckEscape() {
  // The key's state cannot be read here: the input waiting for the window is let through (at
  // most every 100 ms) and an Esc press among it is noted.
  const uint64_t now = CLOCK::TickMs();
  // Once seen, Esc stays noted until Reload clears it, so a fill can ask as often as it likes.
  // After a check at 1000 ms, a call at 1040 gives the known answer and one at 1100 looks again. A
  // last check of 0 means that there was none yet.
  if (m_EscPressed || (m_LastInputCheck != 0 && now - m_LastInputCheck < INPUT_CHECK_MS)) return m_EscPressed;
  // Noted before the events run, so that a call coming in from one of them returns at once and
  // does not process events again.
  m_LastInputCheck = now;
  if (PassPendingInput()) m_EscPressed = true;
  return m_EscPressed;
}

// ---- check boxes ----

void GENERAL_LIST::mousePressEvent(QMouseEvent *event) {
  if (HasCheckBoxes()) {
    const QModelIndex at = indexAt(event->position().toPoint());
    // Remembers the row pressed for the release that follows. A press on the totals row or on
    // empty space counts as none.
    m_CheckRow = at.isValid() && !IsTotalsRow(at.row()) ? at.row() : -1;
  }
  LIST_CONTROL::mousePressEvent(event);
}

void GENERAL_LIST::mouseReleaseEvent(QMouseEvent *event) {
  LIST_CONTROL::mouseReleaseEvent(event);
  // Called after the base class has handled the release, so the hook sees the boxes as they are
  // afterwards. It runs for any click that began on a data row, whether or not a box changed, and
  // m_CheckRow holds that row only until the hook returns.
  if (HasCheckBoxes() && m_CheckRow >= 0) OnCheckChanged();
  m_CheckRow = -1;
}

void GENERAL_LIST::keyPressEvent(QKeyEvent *event) {
  LIST_CONTROL::keyPressEvent(event);
  if (!HasCheckBoxes() || event->key() != Qt::Key_Space) return;
  // The keyboard has no position to go by, so the first selected row is reported.
  const int row = GetFirstSelected();
  if (row >= 0 && !IsTotalsRow(row)) {
    m_CheckRow = row;
    OnCheckChanged();
  }
  m_CheckRow = -1;
}

// ---- loading ----

void GENERAL_LIST::Reload() {
  // A press noted in an earlier fill would otherwise make CheckEscape stop this one at once.
  m_EscPressed = false;
  if (m_View) m_View->Fill();
  // Runs after an interrupted fill too, so the columns also fit a partly loaded list.
  AdjustColumns();
  if (m_EscPressed) {
    // The keys pressed meanwhile are dropped, not run once the fill is over.
    PassPendingInput();
    APP_MESSAGE_BOX::Show(QStringLiteral("ESC was pressed - all the data may not have been loaded."),
                          MB_OK | MB_ICONINFORMATION);
  }
  if (m_Document) {
    // The time is taken after the fill and after the message has been answered, and it is set even
    // when the fill was cut short.
    m_Document->LoadTime = CLOCK::Now();
    GENERAL_VIEW_SERVICES::Get().UpdateStatusText(1);
  }
}
