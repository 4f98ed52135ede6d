// TREE_BAR's commands: what each tree command does to the database and the tree.
#include "app/app.h"
#include "app/app_helpers.h"
#include "app/tree_bar.h"
#include "app/tree_control_with_drag.h"
#include "app/tree_dialogs.h"
#include "app/tree_holder.h"
#include "app/tree_keys.h"
#include "app/ui_doctemplate.h"
#include "database/bulk_reads.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/system_parameters.h"
#include "foundation/app_services.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "instruments/serialtool_tool_access.h"
#include "ui/controls/msgbox_styles.h"

namespace {

// Texts shown in message boxes are loaded through LoadDeptString, item labels through LoadString.
// IDS_NONE, IDS_WORK_ID and IDS_CERTIFICATE are also matched against the labels in the tree, so
// they must stay the same strings the tree is filled with.
constexpr int IDS_DELETE_DEPARTMENT = 133;
constexpr int IDS_NO_TEMPLATE = 141;
constexpr int IDS_NEW_DEPARTMENT = 203;
constexpr int IDS_DELETE_TOOL = 205;
constexpr int IDS_TOOL_NOT_FOUND = 250;
constexpr int IDS_DELETE_TESTS = 278;
constexpr int IDS_CERTIFICATE = 292;
constexpr int IDS_WORK_ID = 316;
constexpr int IDS_NONE = 317;
constexpr int IDS_DELETE_THIS_CERTIFICATE = 327;
constexpr int IDS_RESET_TOOL_READ_INDEX = 404;
constexpr int IDS_CERTIFICATE_NOT_FOUND = 446;
// No is the default button, so a stray Enter changes nothing. Callers go on for IDYES alone, which
// makes No and Cancel equal.
constexpr uint32_t ASK = MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;

// Without an application object the answer is IDCANCEL, so a question that can't be asked counts
// as refused and nothing is deleted.
int ShowBox(const QString &text, uint32_t style) {
  APP *app = APP::Get();
  return app ? app->DoMessageBox(text, style) : IDCANCEL;
}

bool Accepted(QWidget *dialog) { return TreeEntryPoints().RunDialog(dialog) == QDialog::Accepted; }

// In the Wev product a tool changed in the register is identified again by the tools connected,
// so that each one stores its tests under the tool's present entry.
void ReidentifySerialTools() {
  if (!APP::IsWev()) return;
  if (SERIALTOOL_TOOL_ACCESS *tools = SerialToolAccess()) tools->ReidentifyAllTools();
}

// The sql must end just where the id belongs: "... where id=" with tool 42 runs as "... where
// id=42". The text stays empty when the query delivers nothing, and OnPaste relies on that to
// stop.
QString QueryToolText(const QString &sql, int32_t toolId, const QString &tag) {
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << SqlText(sql) << toolId;
  QString text;
  db->QueryText(q, text, tag);
  return text;
}

}  // namespace

// Returns once the editor is open, not when the user has finished. The typed text arrives later
// through the tree's LabelEdit.End callback, so callers must not expect a new label after this
// call.
void TREE_BAR::StartLabelEdit(QTreeWidgetItem *item) { GetTree()->EditLabel(item); }

void TREE_BAR::RefreshTestsViews() {
  if (APP *app = APP::Get()) app->RefreshTemplateViews(app->GetDocTemplate(DOC_TEMPLATE::TESTS), true);
}

// ---- departments ----

void TREE_BAR::OnAddDepartment() {
  // Works from the root or from a department; a new department always becomes a child of the root,
  // so a selected department contributes its parent. A null selection has depth -1 and leaves at
  // the check.
  QTreeWidgetItem *selection = Selection();
  const int depth = TREE_CONTROL_WITH_DRAG::GetItemDepth(selection);
  if (depth != 0 && depth != 1) return;
  QTreeWidgetItem *parent = depth == 1 ? selection->parent() : selection;
  auto *item = new QTreeWidgetItem(parent, {LoadString(IDS_NEW_DEPARTMENT)});
  GetTree()->SetItemImage(item, TREE_HOLDER::IMAGE_DEPARTMENT);
  // No row has been written at this point, so the item carries 0 in place of a database id.
  TREE_CONTROL::SetItemData(item, 0);
  parent->sortChildren(0, Qt::AscendingOrder);
  parent->setExpanded(true);
  GetTree()->setCurrentItem(item);
  StartLabelEdit(item);
}

void TREE_BAR::OnDeleteDepartment() {
  QTreeWidgetItem *item = Selection();
  if (SelectionDepth() != 1) return;
  // An empty department goes without a question; one with tools needs a Yes, since they are
  // deleted with it.
  if (item->childCount() > 0 && ShowBox(LoadDeptString(IDS_DELETE_DEPARTMENT), ASK) != IDYES) return;
  const HOURGLASS wait;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  // The tree follows the database: the item is deleted after a row was really removed, so a failed
  // or empty delete leaves it in view. Deleting the item takes its child items along.
  q << "delete from departments where Id=" << TREE_CONTROL::GetItemData(item);
  int32_t rows = 0;
  // The schema's triggers remove the department's tools, their tests and certificate rows.
  if (db->ExecuteRowCount(q, rows, QStringLiteral("TOOLTREE-29")) && rows > 0) delete item;
}

void TREE_BAR::OnDepartmentAddress() {
  QTreeWidgetItem *item = Selection();
  if (SelectionDepth() != 1) return;
  NAME_AND_ADDRESS_DIALOG dialog(this);
  dialog.DepartmentId = TREE_CONTROL::GetItemData(item);
  dialog.DepartmentLabel = item->text(0);
  Accepted(&dialog);
}

// ---- tools ----

void TREE_BAR::OnAddTool(bool edit) {
  QTreeWidgetItem *selection = Selection();
  const int depth = TREE_CONTROL_WITH_DRAG::GetItemDepth(selection);
  // Editing needs a tool (depth 2). Adding accepts a department (depth 1) or a tool, whose parent
  // department then receives the new one.
  if (edit ? depth != 2 : (depth != 1 && depth != 2)) return;
  QTreeWidgetItem *department = depth == 2 ? selection->parent() : selection;
  ADD_TOOL_DIALOG dialog(this);
  dialog.DepartmentId = TREE_CONTROL::GetItemData(department);
  // ToolId 0 tells the dialog that the tool is new. After acceptance the same field is read back
  // as the id for the new tree item, and the label is built from the dialog's serial number and
  // model.
  dialog.ToolId = edit ? TREE_CONTROL::GetItemData(selection) : 0;
  if (!Accepted(&dialog)) return;
  const QString label = TREE_HOLDER::ToolLabel(dialog.SerialNumber, dialog.Model);
  if (edit) {
    selection->setText(0, label);
    ReidentifySerialTools();
    return;
  }
  int32_t recalMonths = 0;
  GetSystemParameterLong(QStringLiteral("RecalMonths"), recalMonths);
  auto *item = new QTreeWidgetItem(department, {label});
  // A new tool with a recalibration period is due at once.
  GetTree()->SetItemImage(item, recalMonths > 0 ? TREE_HOLDER::IMAGE_TOOL_DUE : TREE_HOLDER::IMAGE_TOOL);
  TREE_CONTROL::SetItemData(item, dialog.ToolId);
  department->sortChildren(0, Qt::AscendingOrder);
  selection->setExpanded(true);
  GetTree()->setCurrentItem(item);
}

void TREE_BAR::OnViewToolTemplate() {
  QTreeWidgetItem *item = Selection();
  if (SelectionDepth() != 2) return;
  // Starts at 0 so that a tool without a template ends in the message below. The inner block gives
  // up the connection before any box or dialog opens, so none is held while the user thinks.
  int32_t templateId = 0;
  {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select Tool_Template_Id from tools where id=" << TREE_CONTROL::GetItemData(item);
    db->QueryLong(q, templateId, QStringLiteral("TOOLTREE-34A"));
  }
  if (templateId < 1) {
    ShowBox(LoadDeptString(IDS_NO_TEMPLATE), MB_OK);
    return;
  }
  if (TreeEntryPoints().EditToolTemplate(templateId, this)) {
    if (APP *app = APP::Get())
      app->RefreshTemplateViews(app->GetDocTemplate(DOC_TEMPLATE::TOOL_TEMPLATES), false);
  }
}

void TREE_BAR::OnDeleteTool() {
  QTreeWidgetItem *item = Selection();
  if (SelectionDepth() != 2) return;
  if (ShowBox(LoadDeptString(IDS_DELETE_TOOL), ASK) != IDYES) return;
  const HOURGLASS wait;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "delete from tools where Id=" << TREE_CONTROL::GetItemData(item);
  // A statement that runs without error can still match no row, for instance when the tool is
  // already gone. Only a counted row lets the item be removed and the other holders of tool data
  // be told.
  int32_t rows = 0;
  if (!db->ExecuteRowCount(q, rows, QStringLiteral("TOOLTREE-30")) || rows < 1) return;
  delete item;
  APP::ClearZRigReceivedTools();
  ReidentifySerialTools();
}

void TREE_BAR::OnScrapTool() {
  QTreeWidgetItem *item = Selection();
  if (SelectionDepth() != 2) return;
  const int32_t id = TREE_CONTROL::GetItemData(item);
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM read(db->Dialect());
  read << "Select Scrapped from tools where Id=" << id;
  QString scrapped;
  if (!db->QueryText(read, scrapped, QStringLiteral("ScrappedGet"))) return;
  // The command is a toggle, and anything but "Y" counts as in use: "N" or an empty value becomes
  // "Y" and greys the item, "Y" becomes "N" and restores it. The item stays in the tree, so the
  // same command can undo the scrapping.
  const bool scrap = scrapped != u"Y";
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "update tools set Scrapped=" << (scrap ? QStringLiteral("Y") : QStringLiteral("N"))
    << " where Id=" << id;
  // The item's look changes after the update has succeeded, so the tree doesn't show a state the
  // database refused.
  if (!db->Execute(q, QStringLiteral("TOOLTREE-31"))) return;
  if (scrap) {
    TREE_CONTROL_WITH_DRAG::SetItemDisabled(item);
  } else {
    TREE_CONTROL_WITH_DRAG::SetItemEnabled(item);
  }
  APP::ClearZRigReceivedTools();
  ReidentifySerialTools();
}

void TREE_BAR::OnResetTestDataReadIndex() {
  QTreeWidgetItem *item = Selection();
  if (SelectionDepth() != 2) return;
  if (ShowBox(LoadDeptString(IDS_RESET_TOOL_READ_INDEX), ASK) != IDYES) return;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  // Only the tool's stored position is cleared. No test is changed or removed, so neither the tree
  // nor the tests views are refreshed.
  q << "update tools set last_data_id=null where Id=" << TREE_CONTROL::GetItemData(item);
  db->Execute(q, QStringLiteral("TOOLTREE-35"));
}

void TREE_BAR::OnRecalibrationPeriod() {
  QTreeWidgetItem *item = Selection();
  if (SelectionDepth() != 2) return;
  const int32_t id = TREE_CONTROL::GetItemData(item);
  int32_t months = 0;
  {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    // The inner join yields no row for a tool without a template. That case, a failed read and a
    // negative value all open the dialog with 0 months.
    q << "select t.Recalibration_Frequency from tools t join tool_templates tt on t.Tool_Template_Id=tt.id "
         "where t.id="
      << id;
    if (!db->QueryLong(q, months, QStringLiteral("TOOLTREE-56")) || months < 0) months = 0;
  }
  RECALIB_PERIOD_DIALOG dialog(this);
  dialog.Months = months;
  if (!Accepted(&dialog)) return;
  // A second connection is taken here because the first one ended with its block, before the
  // dialog was shown.
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "update tools set Recalibration_Frequency=" << dialog.Months << " where id=" << id;
  db->Execute(q, QStringLiteral("TOOLTREE-57"));
}

// ---- find, lists and renames ----

void TREE_BAR::OnFind(bool certificate) {
  FIND_TOOL_DIALOG dialog(this);
  if (!Accepted(&dialog)) return;
  // Certificate entries begin with this word and a space, which FindItem requires and then cuts
  // off. With the label "Certificate 12, ...", a search for 12 is compared with "12, ...". A tool
  // search has no prefix and so looks at labels as they are.
  const QString prefix = certificate ? LoadString(IDS_CERTIFICATE) + u' ' : QString();
  if (FindItem(dialog.FindText, dialog.Exact != 0, prefix)) return;
  const int message = certificate ? IDS_CERTIFICATE_NOT_FOUND : IDS_TOOL_NOT_FOUND;
  ShowBox(WFormat(LoadDeptString(message), dialog.FindText), MB_OK);
}

void TREE_BAR::OnListTools() {
  const int depth = SelectionDepth();
  if (depth != 0 && depth != 1) return;
  DEPT_INVENTORY_KEY key;
  // The root stands for no single department, so -1 is passed in place of an id.
  key.DepartmentId = depth == 1 ? TREE_CONTROL::GetItemData(Selection()) : -1;
  TreeEntryPoints().OpenDeptInventory(key);
}

void TREE_BAR::OnRename() {
  QTreeWidgetItem *item = Selection();
  const int depth = TREE_CONTROL_WITH_DRAG::GetItemDepth(item);
  // The root is renamed in a dialog and the whole tree is then filled again. Work id entries are
  // edited in place, in the Wev product alone; other items ignore the command.
  if (depth == 0) {
    RENAME_DIALOG dialog(this);
    if (Accepted(&dialog)) Holder->FillTree();
  } else if (depth == 4 && APP::IsWev() && EntryGroup(item) == TREE_HOLDER::GROUP_WORK_ID) {
    StartLabelEdit(item);
  }
}

// ---- entries: tests and certificates ----

void TREE_BAR::OnViewTests() {
  QTreeWidgetItem *item = Selection();
  QTreeWidgetItem *tool = ToolItemOf(item);
  // Entries sit at depth 4, under a group at depth 3 and the tool at depth 2. The group decides
  // which view opens and what its key is made from.
  if (SelectionDepth() != 4 || !tool) return;
  const int32_t toolId = TREE_CONTROL::GetItemData(tool);
  const QString label = item->text(0);
  switch (EntryGroup(item)) {
    case TREE_HOLDER::GROUP_WORK_ID: {
      TESTS_KEY key;
      key.ToolId = toolId;
      // The IDS_NONE entry collects tests without a work id. Its label is not a real value, so the
      // key keeps its default WorkId.
      if (label != LoadString(IDS_NONE)) key.WorkId = label;
      key.NoTemplate = tool->text(0).startsWith(QStringLiteral("No Tool ()"));
      TreeEntryPoints().OpenTestsView(key);
      break;
    }
    case TREE_HOLDER::GROUP_CALIBRATION:
      // A calibration entry whose label has no # opens nothing.
      if (label.contains(u'#')) {
        TESTS_KEY key;
        key.ToolId = toolId;
        key.CalibrationId = TREE_CONTROL::GetItemData(item);
        TreeEntryPoints().OpenTestsView(key);
      }
      break;
    case TREE_HOLDER::GROUP_GRAPH:
      TreeEntryPoints().OpenGraphTestsView({toolId, TREE_HOLDER::GetGraphDay(item)});
      break;
    case TREE_HOLDER::GROUP_CERTIFICATE:
      // CertificateNumber gives 0 for a label without a number, and then nothing opens.
      if (const int32_t number = CertificateNumber(label)) TreeEntryPoints().OpenCertificate({number});
      break;
    default:
      break;
  }
}

void TREE_BAR::OnViewGraph() {
  QTreeWidgetItem *item = Selection();
  // EntryGroup is 0 for anything but a depth-4 entry, so past this check the item is a certificate
  // entry and its label can be read.
  if (EntryGroup(item) != TREE_HOLDER::GROUP_CERTIFICATE) return;
  if (const int32_t number = CertificateNumber(item->text(0))) TreeEntryPoints().OpenSettingGraph({number});
}

void TREE_BAR::OnDeleteTests() {
  QTreeWidgetItem *item = Selection();
  QTreeWidgetItem *tool = ToolItemOf(item);
  const int group = EntryGroup(item);
  if (!tool || (group != TREE_HOLDER::GROUP_WORK_ID && group != TREE_HOLDER::GROUP_CALIBRATION &&
                group != TREE_HOLDER::GROUP_CERTIFICATE))
    return;
  const bool certificate = group == TREE_HOLDER::GROUP_CERTIFICATE;
  const int32_t number = certificate ? CertificateNumber(item->text(0)) : 0;
  if (certificate && number == 0) return;  // a label without a number names no certificate
  if (ShowBox(LoadDeptString(certificate ? IDS_DELETE_THIS_CERTIFICATE : IDS_DELETE_TESTS), ASK) != IDYES)
    return;
  const HOURGLASS wait;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  if (certificate) {
    // The schema's trigger clears the number in the tests that carried it.
    q << "delete from Certificate_Tests2 where certificate_number=" << number;
  } else {
    // Exactly the tests the entry's tests list shows.
    TESTS_KEY key;
    // The key is built by the same rules as in OnViewTests, and AppendTestsFilter turns it into
    // the where clause. If one of the two places changes, the other must follow, or the delete
    // would reach tests the list doesn't show.
    key.ToolId = TREE_CONTROL::GetItemData(tool);
    if (group == TREE_HOLDER::GROUP_CALIBRATION) {
      key.CalibrationId = TREE_CONTROL::GetItemData(item);
    } else if (item->text(0) != LoadString(IDS_NONE)) {
      key.WorkId = item->text(0);
    }
    // In the Wev product the rows stay and are marked as deleted; otherwise they are removed from
    // the table.
    if (APP::IsWev()) {
      q << "update tests set is_deleted='Y' where ";
    } else {
      q << "delete from tests where ";
    }
    AppendTestsFilter(q, key);
  }
  int32_t rows = 0;
  if (!db->ExecuteRowCount(q, rows, QStringLiteral("TOOLTREE-31")) || rows < 1) return;
  // Refilling replaces the tree's items, so item and tool must not be used after this call.
  Holder->FillTree();
  RefreshTestsViews();
}

// ---- paste ----

bool TREE_BAR::CanPaste(QTreeWidgetItem *item, int depth) {
  const APP *app = APP::Get();
  if (!app || app->TestsClipboard.TestIds.isEmpty()) return false;
  // Tests may be pasted on any work id entry, even one of their own tool, because that can change
  // their work id. On a tool itself the paste is refused when its serial number equals that of the
  // source, which costs a query each time the state is asked for.
  if (depth == 4) return EntryGroup(item) == TREE_HOLDER::GROUP_WORK_ID;
  if (depth != 2) return false;
  const QString serial = QueryToolText(QStringLiteral("select serial_number from tools where id="),
                                       TREE_CONTROL::GetItemData(item), QStringLiteral("TOOLTREE-33"));
  return serial != app->TestsClipboard.SourceToolSerial;
}

void TREE_BAR::OnPaste() {
  APP *app = APP::Get();
  if (!app || app->TestsClipboard.TestIds.isEmpty()) return;
  const HOURGLASS wait;
  QTreeWidgetItem *item = Selection();
  const int depth = TREE_CONTROL_WITH_DRAG::GetItemDepth(item);
  // The path is taken before the refill, since the item pointer can't be used to find the tool
  // again afterwards.
  const QString path = TREE_CONTROL::GetItemPath(item);
  const bool entry = depth == 4;
  QTreeWidgetItem *tool = entry ? item->parent()->parent() : item;
  if (!tool || (!entry && depth != 2)) return;
  // Empty both for the IDS_NONE entry and for a paste on a tool. The entry flag tells these apart:
  // the first clears the work id, the second leaves it as it was.
  const QString workId = entry && item->text(0) != LoadString(IDS_NONE) ? item->text(0) : QString();
  const QString serial = QueryToolText(QStringLiteral("select serial_number from tools where id="),
                                       TREE_CONTROL::GetItemData(tool), QStringLiteral("TOOLTREE-36"));
  if (serial.isEmpty()) return;
  QStringList ids;
  for (int32_t id : app->TestsClipboard.TestIds) ids << QString::number(id);
  // Ids 3 and 7 become "3,7". SQL_TEXT marks the list as part of the statement, not as one text
  // value.
  const SQL_TEXT idList(ids.join(u','));
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  // Mode 1 moves the tests: the same rows get the new serial number, and the clipboard is emptied
  // on success so they aren't moved twice. Any other mode copies them, and the clipboard stays
  // filled for a further paste.
  if (app->TestsClipboard.Mode == 1) {
    q << "update tests set tool_serial_number=" << serial;
    if (entry) q << ",Workpiece_Comment=" << workId;
    q << " where Id in (" << idList << ")";
    if (db->Execute(q, QStringLiteral("TOOLTREE-39"))) app->TestsClipboard.TestIds.clear();
  } else {
    // Columns named here are not copied from the source row. Id is left out so that a copy doesn't
    // repeat its source's key; the others get their new values below.
    QStringList leaveOut = {QStringLiteral("Id"), QStringLiteral("Tool_Serial_Number")};
    if (entry) leaveOut << QStringLiteral("Workpiece_Comment");
    QUERY_OSTRSTREAM select(db->Dialect());
    if (!BuildCopyRowQuery(*db, q, select, QStringLiteral("tests"), leaveOut)) return;
    // BuildCopyRowQuery leaves the column list in q open and puts the matching source columns in
    // select. Extra columns and extra values must be added in the same order, giving "(...,
    // tool_serial_number, Workpiece_Comment) select ..., serial, work id from tests where Id in
    // (3,7)".
    q << ",tool_serial_number";
    if (entry) q << ",Workpiece_Comment";
    q << ") " << select << "," << serial;
    if (entry) q << "," << workId;
    q << " from tests where Id in (" << idList << ")";
    db->Execute(q, QStringLiteral("TOOLTREE-41"));
  }
  Holder->FillTree();
  RefreshTestsViews();
  if (depth != 2) return;
  // After a paste on a tool, the tool and its work id group are opened again so that the new
  // entries are in view. Either lookup may find nothing, and that step is then skipped.
  if (QTreeWidgetItem *again = GetTree()->FindItemByPath(path)) {
    again->setExpanded(true);
    if (QTreeWidgetItem *group = GetTree()->FindItemByPath(path + u'\\' + LoadString(IDS_WORK_ID)))
      group->setExpanded(true);
  }
}
