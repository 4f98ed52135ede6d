// TREE_HOLDER's label edits: what may be renamed in place, and what a finished edit writes.
#include <QCoreApplication>
#include <QLineEdit>

#include "app/app.h"
#include "app/tree_bar.h"
#include "app/tree_control_with_drag.h"
#include "app/tree_holder.h"
#include "app/tree_keys.h"
#include "app/ui_doctemplate.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/transaction_scope.h"
#include "foundation/app_services.h"
#include "foundation/cruntime.h"
#include "foundation/string_table.h"
#include "ui/controls/msgbox_styles.h"

namespace {

constexpr int IDS_DUPLICATE_SERIAL = 202;
constexpr int IDS_NEW_DEPARTMENT = 203;
constexpr int IDS_NONE = 317;
constexpr int IDS_SERIAL_BACKSLASH = 372;
constexpr int IDS_MERGE_WORK_IDS = 428;
constexpr int MAX_SERIAL = 60;

// Without an application object the answer is IDCANCEL, so a question counts as not agreed.
int ShowBox(const QString &text, uint32_t style) {
  APP *app = APP::Get();
  return app ? app->DoMessageBox(text, style) : IDCANCEL;
}

// In Wev the model stands in the tool's own row; otherwise it is reached through the tool's
// template.
QString ToolModel(DATABASE &db, int32_t toolId) {
  QUERY_OSTRSTREAM q(db.Dialect());
  if (APP::IsWev()) {
    q << "select model_number from tools where id=" << toolId;
  } else {
    q << "select tt.model_number from tool_templates tt join tools t on tt.id=t.tool_template_id where t.id="
      << toolId;
  }
  QString model;
  db.QueryText(q, model, QStringLiteral("TOOLTREE-17"));
  return model;
}

}  // namespace

// Decides by depth: 1 is a department, 2 a tool, 4 a work id under its group. Returning false
// refuses the edit; true leaves the starting text in OldLabel, against which OnEndLabelEdit and
// the edit handlers compare.
bool TREE_HOLDER::OnBeginLabelEdit(QTreeWidgetItem *item, QLineEdit *editor) {
  if (Tree->IsDragging()) return false;
  const int depth = TREE_CONTROL_WITH_DRAG::GetItemDepth(item);
  if (APP::IsWev()) {
    // Only the low 16 bits of the parent's data tell the kind of group, so the mask must stay. The
    // depth test comes first because items higher up may have no parent to ask.
    const bool workId = depth == 4 && (TREE_CONTROL::GetItemData(item->parent()) & 0xFFFF) == GROUP_WORK_ID;
    if (depth == 3 || depth > 4 || (depth == 4 && !workId)) return false;
    // A Wev tool is not renamed in place: its dialog opens instead (the tool's identity lives in
    // the tool itself, which is asked again after a change).
    if (depth == 2) {
      // Posted rather than run here, so the dialog opens from the event loop after this handler
      // has returned. Qt owns and deletes the event.
      if (APP *app = APP::Get(); app && app->MainFrame)
        QCoreApplication::postEvent(app->MainFrame.data(), new COMMAND_EVENT(TREE_BAR::ID_CHANGE_TOOL_TEMPLATE));
      return false;
    }
  } else if (depth > 2) {
    return false;
  }
  if (!editor || TREE_CONTROL::GetItemData(item) == ROOT_DATA) return false;
  // The editor's limit is wider than a serial number's: 80 characters can be typed for a tool, but
  // EndToolEdit turns away more than MAX_SERIAL, which is 60.
  editor->setMaxLength(depth == 4 ? 20 : 100);
  // A tool's label is built from serial and model by ToolLabel, but only the serial may be edited,
  // so the editor is given the stored serial alone.
  if (depth == 2) {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select serial_number from tools where id=" << TREE_CONTROL::GetItemData(item);
    QString serial;
    db->QueryText(q, serial, QStringLiteral("TOOLTREE-13"));
    editor->setText(serial);
  }
  // Must follow the replacement above: for a tool, OldLabel has to be the bare serial and not the
  // whole label.
  OldLabel = editor->text();
  return true;
}

void TREE_HOLDER::OnEndLabelEdit(QTreeWidgetItem *item, bool cancelled, const QString *text) {
  const int depth = TREE_CONTROL_WITH_DRAG::GetItemDepth(item);
  // Item data 0 at depth 1 marks a department that has no database row yet.
  const bool unsavedDepartment = depth == 1 && TREE_CONTROL::GetItemData(item) == 0;
  if (cancelled) {
    // An Add Department abandoned with Escape.
    if (unsavedDepartment) delete item;
    return;
  }
  const bool changed = text && *text != OldLabel;
  // An unsaved department goes on even when its text was left alone, since its row must still be
  // inserted. In the other cases a null text stops here, which is why the tool and work id
  // branches can dereference it.
  if (!changed && !unsavedDepartment) return;
  const HOURGLASS wait;
  if (depth == 1) {
    if (changed) item->setText(0, *text);
    EndDepartmentEdit(item, text);
  } else if (depth == 2) {
    EndToolEdit(item, text->trimmed());
  } else if (depth == 4) {
    EndWorkIdEdit(item, *text);
  }
}

// Updates the row of a department that has an id and inserts one otherwise. A null or empty text
// is stored under the default name from the string table.
void TREE_HOLDER::EndDepartmentEdit(QTreeWidgetItem *item, const QString *text) {
  const QString name = text && !text->isEmpty() ? *text : LoadString(IDS_NEW_DEPARTMENT);
  const int32_t id = TREE_CONTROL::GetItemData(item);
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  if (id != 0) {
    q << "update departments set department=" << name << " where id=" << id;
    db->Execute(q, QStringLiteral("TOOLTREE-23"));
    return;
  }
  q << "insert into departments (Department) values(" << name << ")";
  // After a failed insert the item keeps data 0, so a later edit tries the insert again.
  if (!db->Execute(q, QStringLiteral("TOOLTREE-19"))) return;
  // The new id is asked for on the connection that did the insert. Once it is in the item data,
  // the next rename takes the update branch.
  int32_t newId = 0;
  if (db->QueryLong(DIALECT::LastInsertId(db->Dialect()), newId, QStringLiteral("TOOLTREE-20")))
    TREE_CONTROL::SetItemData(item, newId);
}

// The tool's own row is left out, so a tool that keeps its serial is not reported as its own
// duplicate.
bool TREE_HOLDER::SerialNumberExists(DATABASE &db, const QString &serial, int32_t toolId) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "select 1 where exists(select * from tools where serial_number=" << serial << " and id<>" << toolId
    << ")";
  int32_t one = 0;
  return db.QueryLong(q, one, QStringLiteral("TOOLTREE-80")) && one == 1;
}

// Tests and certificate rows refer to a tool by its serial text, not its id, so all three tables
// change in one transaction. Each failed step returns before Commit. The old serial must be read
// beforehand, because the first update replaces it in tools.
bool TREE_HOLDER::RenameToolSerial(DATABASE &db, int32_t toolId, const QString &oldSerial,
                                   const QString &newSerial) {
  TRANSACTION_SCOPE transaction(db, QStringLiteral("TOOLTREE-25T"));
  if (!transaction.IsOpen()) return false;
  QUERY_OSTRSTREAM tools(db.Dialect());
  tools << "update tools set serial_number=" << newSerial << " where id=" << toolId;
  if (!db.Execute(tools, QStringLiteral("TOOLTREE-25A"))) return false;
  QUERY_OSTRSTREAM tests(db.Dialect());
  tests << "update Tests set Tool_Serial_Number=" << newSerial << " where Tool_Serial_Number=" << oldSerial;
  if (!db.Execute(tests, QStringLiteral("TOOLTREE-25B"))) return false;
  QUERY_OSTRSTREAM certificates(db.Dialect());
  certificates << "update Certificate_Tests2 set Tool_Serial_Number=" << newSerial
               << " where Tool_Serial_Number=" << oldSerial;
  if (!db.Execute(certificates, QStringLiteral("TOOLTREE-25C"))) return false;
  return transaction.Commit();
}

// Checks the serial's form first, then its uniqueness, and only then writes. Each refusal refills
// the tree and returns without touching the item again.
void TREE_HOLDER::EndToolEdit(QTreeWidgetItem *item, const QString &serial) {
  const int32_t toolId = TREE_CONTROL::GetItemData(item);
  // A serial number is never empty, never holds "\" (the tree's path separator) and fits its column.
  if (serial.isEmpty() || serial.size() > MAX_SERIAL || serial.contains(u'\\')) {
    // Only the backslash is explained to the user; an empty or overlong serial just brings the
    // tree back from the database.
    if (serial.contains(u'\\')) ShowBox(LoadString(IDS_SERIAL_BACKSLASH), MB_OK | MB_ICONEXCLAMATION);
    FillTree();
    return;
  }
  POOLED_CONNECTION db;
  if (SerialNumberExists(*db, serial, toolId)) {
    ShowBox(LoadString(IDS_DUPLICATE_SERIAL), MB_OK | MB_ICONEXCLAMATION);
    FillTree();
    return;
  }
  // Reached when only outer spaces were added: "A12 " differs from OldLabel, but its trimmed form
  // "A12" does not, so nothing is written.
  if (serial == OldLabel) return;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select serial_number from tools where id=" << toolId;
  QString oldSerial;
  db->QueryText(q, oldSerial, QStringLiteral("TOOLTREE-25"));
  if (oldSerial.isEmpty()) {
    item->setText(0, ToolLabel(serial, ToolModel(*db, toolId)));
    return;
  }
  if (!RenameToolSerial(*db, toolId, oldSerial, serial)) {
    FillTree();  // the old label comes back
    return;
  }
  // The editor held the serial alone, so the full label with the model is put together again.
  item->setText(0, ToolLabel(serial, ToolModel(*db, toolId)));
  APP::ClearZRigReceivedTools();
}

// Moves the tool's tests from the old work id to the new one. If the tool already has tests under
// the new id, the user must agree to the merge first, because the two sets cannot be told apart by
// work id afterwards.
void TREE_HOLDER::EndWorkIdEdit(QTreeWidgetItem *item, const QString &text) {
  item->setText(0, text);
  QTreeWidgetItem *group = item->parent();
  const int32_t toolId = TREE_CONTROL::GetItemData(group->parent());
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM serialQuery(db->Dialect());
  serialQuery << "select serial_number from tools where id=" << toolId;
  QString serial;
  db->QueryText(serialQuery, serial, QStringLiteral("TOOLTREE-26"));
  const QString none = LoadString(IDS_NONE);
  // The label for "none" stands for a missing work id, so it becomes an empty string on both
  // sides. Renaming "none" to "A7" therefore matches the tests whose comment is null and writes A7
  // to them.
  const QString oldId = OldLabel == none ? QString() : OldLabel;
  const QString newId = text == none ? QString() : text;
  QUERY_OSTRSTREAM exists(db->Dialect());
  exists << "select 1 where exists(select * from tests where workpiece_comment" << EqualOrIs << newId
         << " and tool_serial_number=" << serial << ")";
  int32_t one = 0;
  const bool merge = db->QueryLong(exists, one, QStringLiteral("TOOLTREE-27")) && one == 1;
  if (merge && ShowBox(LoadString(IDS_MERGE_WORK_IDS), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  QUERY_OSTRSTREAM update(db->Dialect());
  update << "update tests set workpiece_comment=" << newId << " where tool_serial_number=" << serial
         << " and workpiece_comment" << EqualOrIs << oldId;
  if (!db->Execute(update, QStringLiteral("TOOLTREE-28"))) return;
  // An emptied label is shown as "none", the form the next edit recognises as no work id.
  if (newId.isEmpty()) item->setText(0, none);
  if (merge) {
    // After a merge two siblings would show the same id, so the other one goes. The comparison
    // ignores case, and the loop ends at the deletion because the remaining children have moved
    // up.
    for (int i = 0; i < group->childCount(); ++i) {
      QTreeWidgetItem *other = group->child(i);
      if (other != item && CRT::EqualsNoCase(other->text(0), item->text(0))) {
        delete other;
        break;
      }
    }
  }
  // Open tests windows show the old work ids: they close.
  if (APP *app = APP::Get()) app->RefreshTemplateViews(app->GetDocTemplate(DOC_TEMPLATE::TESTS), true);
}
