/*
 * Lists the Targets table and turns the menu commands into dialogs and delete statements. Fill
 * reads a record into a TARGET_ROW, FullLine or WevLine joins it into tab-separated cells, and the
 * record's id is stored as the row's item data, which is how the commands find their way back from
 * a selected row to its target. The edition picks both the titles and the line builder, so each
 * pair must keep one column order. OnUpdateCommand enables the commands, and selection and info
 * window tests are repeated when a command runs.
 */
#include "views/targets_view.h"

#include <QFontInfo>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/app_services.h"
#include "foundation/edition.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/app_ui_services.h"
#include "ui/lists/general_view_services.h"
#include "views/register_view_services.h"
#include "views/target_dialog.h"
#include "views/target_send_dialog.h"

namespace {

constexpr int IDS_DELETE_TARGETS = 245;
constexpr int IDS_YES = 252;
constexpr int IDS_NO = 253;
constexpr int IDS_TARGETS = 257;
// The titles in this string must stand in the order in which FullLine writes its cells, and those
// of IDS_WEV_TITLES in the order of WevLine.
constexpr int IDS_TITLES = 243;
constexpr int IDS_WEV_TITLES = 392;

// One row of Targets as the list reads it.
struct TARGET_ROW {
  int32_t Id = 0;
  // SnugTrigger and AngleLimits are flags held as text and are read through IsYes.
  QString Name, Description, Units, SnugTrigger, AngleLimits, NextTarget;
  double Target = 0, Upper = 0, Lower = 0, ToolStop = 0, Snug = 0, AngleTarget = 0, AngleUpper = 0,
         AngleLower = 0;
  int16_t Direction = 0, ResultsPerTest = 0, AngleDirection = 0;
};

// The number of decimals is worked out from each value, not fixed for a column.
QString Number(double value) { return FormatDecimalTrimmed(value, GetDecimalsForValue(value), true, false); }

// Blanks around the flag and its case don't matter: " y " counts as yes. An empty flag or any
// other text counts as no.
bool IsYes(const QString &flag) { return flag.trimmed().compare(u"Y", Qt::CaseInsensitive) == 0; }

QString YesNoText(const QString &flag) { return LoadString(IsYes(flag) ? IDS_YES : IDS_NO); }

// Snug and angle values are shown only when their flag is yes, so numbers left in the record
// behind a "no" don't appear. The cells stay in place as empty strings, because dropping one would
// shift all later cells under the wrong titles.
QString FullLine(const TARGET_ROW &t) {
  const bool snug = IsYes(t.SnugTrigger);
  const bool angle = IsYes(t.AngleLimits);
  const QStringList cells = {t.Name,
                             t.Description,
                             Number(t.Target),
                             t.Units,
                             Number(t.Upper),
                             Number(t.Lower),
                             TargetDirectionText(t.Direction),
                             QString::number(t.ResultsPerTest),
                             Number(t.ToolStop),
                             YesNoText(t.SnugTrigger),
                             snug ? Number(t.Snug) : QString(),
                             angle ? TargetDirectionText(t.AngleDirection) : QString(),
                             YesNoText(t.AngleLimits),
                             angle ? Number(t.AngleTarget) : QString(),
                             angle ? Number(t.AngleUpper) : QString(),
                             angle ? Number(t.AngleLower) : QString(),
                             t.NextTarget};
  return cells.join(u'\t');
}

// Unlike the full form, this one has no direction, tool stop or snug trigger cells, shows the snug
// value whatever the trigger flag says, and leaves the results cell blank for 0.
QString WevLine(const TARGET_ROW &t) {
  const bool angle = IsYes(t.AngleLimits);
  const QStringList cells = {t.Name,
                             t.Description,
                             Number(t.Target),
                             t.Units,
                             Number(t.Upper),
                             Number(t.Lower),
                             t.ResultsPerTest == 0 ? QString() : QString::number(t.ResultsPerTest),
                             Number(t.Snug),
                             YesNoText(t.AngleLimits),
                             angle ? Number(t.AngleTarget) : QString(),
                             angle ? Number(t.AngleUpper) : QString(),
                             angle ? Number(t.AngleLower) : QString(),
                             t.NextTarget};
  return cells.join(u'\t');
}

}  // namespace

QString TargetDirectionText(int direction) {
  switch (direction) {
    case 1:
      return QStringLiteral("\u21BA");
    case 2:
      return QStringLiteral("\u21BB & \u21BA");
    default:
      return QStringLiteral("\u21BB");
  }
}

// ---- TARGETS_DOC ----

bool TARGETS_DOC::OnOpenDocument(const DOCUMENT_KEY *) {
  SetTitle(LoadString(IDS_TARGETS));
  return true;
}

// ---- TARGETS_LIST ----

QString TARGETS_LIST::GetPrintColumnTitle(int, const QString &title) const {
  // The replacement works in place, so it is done on a copy of the const title.
  QString text = title;
  return text.replace(QLatin1Char(' '), QLatin1Char('\n'));
}

void TARGETS_LIST::OnCustomDraw(int row, int column, LIST_CELL_STYLE &style) const {
  GENERAL_LIST::OnCustomDraw(row, column, style);
  // In the shorter form the title indexes 6 and 11 belong to the results per test and the lower
  // angle limit, which must keep the normal font.
  if (EDITION::IsWev()) return;
  if (column != GetListColumn(TARGETS_VIEW::DIRECTION_TITLE) &&
      column != GetListColumn(TARGETS_VIEW::ANGLE_DIRECTION_TITLE))
    return;
  // The arrows need the symbol font, at the size of the list's own text.
  QFont symbol = APP_UI::SymbolFont();
  // QFontInfo gives the pixel size really in use; QFont::pixelSize would return -1 for a font
  // whose size was set in points.
  symbol.setPixelSize(QFontInfo(style.Font).pixelSize());
  style.Font = symbol;
}

// ---- TARGETS_VIEW ----

TARGETS_VIEW::TARGETS_VIEW(UI_DOCUMENT *document, QWidget *parent)
    : GENERAL_VIEW(document, parent), m_List(new TARGETS_LIST(this)) {}

TARGETS_VIEW::~TARGETS_VIEW() = default;

QString TARGETS_VIEW::ColumnTitles() { return LoadString(EDITION::IsWev() ? IDS_WEV_TITLES : IDS_TITLES); }

void TARGETS_VIEW::OnInitialUpdate() {
  HOURGLASS wait;
  GENERAL_VIEW::OnInitialUpdate();
  SetColumnsAndShow(ColumnTitles());
}

QString TARGETS_VIEW::GetViewName() const { return QStringLiteral("TargetsView"); }
int TARGETS_VIEW::GetPopupMenuId() const { return POPUP_MENU_ID; }
int TARGETS_VIEW::GetPopupDefaultCommand() const { return ID_TARGET_MODIFY; }
GENERAL_LIST *TARGETS_VIEW::GetList() const { return m_List; }
bool TARGETS_VIEW::CloseWhenEmpty() const { return false; }

// Appends one list row per record, in name order. If the statement can't be opened, it returns
// without adding anything.
void TARGETS_VIEW::Fill() {
  HOURGLASS wait;
  POOLED_CONNECTION connection;
  RECORDSET rs(*connection.Get(), false);
  if (!rs.OpenForwardOnly(
          QStringLiteral(
              "select Id,Name,Description,Target,Rated_Torque_Units,Upper_Percentage,Lower_Percentage,"
              "Direction,Results_Per_Test,Tool_Stop,Internal_Snug_Torque_Trigger,Snug_Torque,"
              "Angle_Direction,Angle_Limits,Angle_Targetf,Angle_Upperf,Angle_Lowerf,Next_Target "
              "from Targets order by Name"),
          QStringLiteral("TARGETS-1")))
    return;
  const bool wev = EDITION::IsWev();
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TARGET_ROW t;
    // The 18 pointers follow the select list one for one. A column added to or moved in the
    // statement must be changed here too, along with the count.
    rs.ReadRow(18, &t.Id, &t.Name, &t.Description, &t.Target, &t.Units, &t.Upper, &t.Lower, &t.Direction,
               &t.ResultsPerTest, &t.ToolStop, &t.SnugTrigger, &t.Snug, &t.AngleDirection, &t.AngleLimits,
               &t.AngleTarget, &t.AngleUpper, &t.AngleLower, &t.NextTarget);
    const int row = m_List->AddRow(wev ? WevLine(t) : FullLine(t));
    // Modify, copy, delete and send all read the target's id from here, so a row without it could
    // not be acted on.
    m_List->SetItemData(row, t.Id);
  }
}

bool TARGETS_VIEW::OneRowSelected() const { return m_List->GetSelectedCount() == 1; }

bool TARGETS_VIEW::OnOpenItem() {
  if (OneRowSelected() && !GENERAL_VIEW_SERVICES::Get().IsInfoWindowOpen()) OnModifyTarget();
  return true;
}

void TARGETS_VIEW::DeleteSelected() { OnDeleteTargets(); }

bool TARGETS_VIEW::OnCommand(int id) {
  switch (id) {
    case ID_TARGET_ADD:
      OnAddTarget();
      return true;
    case ID_TARGET_MODIFY:
      // OnModifyTarget takes the first selected row without checking how many there are, so its
      // callers test for exactly one row and for the info window.
      if (OneRowSelected() && !GENERAL_VIEW_SERVICES::Get().IsInfoWindowOpen()) OnModifyTarget();
      return true;
    case ID_TARGET_COPY:
      OnCopyTarget();
      return true;
    case ID_TARGET_DELETE:
      OnDeleteTargets();
      return true;
    case ID_TARGET_SEND:
      OnSendTarget();
      return true;
    default:
      return GENERAL_VIEW::OnCommand(id);
  }
}

// An open info window blocks adding, modifying and deleting, but not copying or sending.
bool TARGETS_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  const bool busy = GENERAL_VIEW_SERVICES::Get().IsInfoWindowOpen();
  switch (ui.Id) {
    case ID_TARGET_ADD:
      ui.Enable(!busy);
      return true;
    case ID_TARGET_MODIFY:
      ui.Enable(OneRowSelected() && !busy);
      return true;
    case ID_TARGET_COPY:
      ui.Enable(OneRowSelected());
      return true;
    case ID_TARGET_DELETE:
      ui.Enable(m_List->GetSelectedCount() > 0 && !busy);
      return true;
    case ID_TARGET_SEND:
      ui.Enable(m_List->GetSelectedCount() > 0 && TargetSendTools() && TargetSendTools()->GetToolCount() > 0);
      return true;
    default:
      return GENERAL_VIEW::OnUpdateCommand(ui);
  }
}

void TARGETS_VIEW::RunDialog(int32_t id, bool copy) {
  TARGETS_DIALOG dialog(this, id, copy);
  if (RunRegisterDialog(&dialog) != QDialog::Accepted) return;
  Refresh();
  // Only a plain modification stops here, keeping whatever selection Refresh leaves. With id -1,
  // or id 12 and copy set, a new record was made and is selected below.
  if (id > 0 && !copy) return;
  m_List->ClearSelection();
  // Column 0 is the name in both forms of the line.
  m_List->FindAndSelectItem(0, dialog.Name, true);
}

void TARGETS_VIEW::OnAddTarget() {
  if (GENERAL_VIEW_SERVICES::Get().IsInfoWindowOpen()) return;
  RunDialog(-1, false);
}

void TARGETS_VIEW::OnModifyTarget() {
  const int row = m_List->GetFirstSelected();
  if (row >= 0) RunDialog(int32_t(m_List->GetItemData(row)), false);
}

void TARGETS_VIEW::OnCopyTarget() {
  if (!OneRowSelected()) return;
  RunDialog(int32_t(m_List->GetItemData(m_List->GetFirstSelected())), true);
}

void TARGETS_VIEW::OnDeleteTargets() {
  if (m_List->GetSelectedCount() == 0 || GENERAL_VIEW_SERVICES::Get().IsInfoWindowOpen()) return;
  // No, Cancel and closing the box all leave the targets alone; only Yes goes on.
  if (APP_MESSAGE_BOX::Show(LoadString(IDS_DELETE_TARGETS), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  HOURGLASS wait;
  // From here on every path must reach SetRedraw(true) at the end, or the list would stop
  // painting.
  m_List->SetRedraw(false);
  int deleted = 0;
  // The list is not changed inside the loop, so the row numbers stay valid until Refresh. Each
  // target has its own statement, so one failure doesn't keep the others from being deleted.
  for (const int row : m_List->GetSelectedRows()) {
    QUERY_OSTRSTREAM q;
    q << "delete from targets where id=" << int32_t(m_List->GetItemData(row));
    POOLED_CONNECTION connection;
    if (connection->Execute(q, QStringLiteral("TARGETS-5"))) ++deleted;
  }
  if (deleted > 0) {
    Refresh();
    RegisterViewServices().ClearReceivedTargets();
  }
  m_List->SetRedraw(true);
}

void TARGETS_VIEW::OnSendTarget() {
  if (m_List->GetSelectedCount() == 0 || !TargetSendTools() || TargetSendTools()->GetToolCount() <= 0) return;
  LONG_ARRAY ids;
  // With several rows selected, only the first one starts the chain. If no chain can be collected,
  // the dialog isn't shown.
  if (!TARGET_SEND_DIALOG::CollectChain(int32_t(m_List->GetItemData(m_List->GetFirstSelected())), ids))
    return;
  TARGET_SEND_DIALOG dialog(this, ids);
  dialog.exec();
}
