/*
 * Hosts the tool tree in a sizeable side bar and decides what its keys, popup menu and commands
 * do. The bar filters the tree's events: a key or double meaning such as Return becomes a posted
 * command, and a right click selects an item before the menu opens. Commands are judged by the
 * depth of the selected item, where 1 is a department, 2 a tool and 4 an entry such as a
 * certificate. OnUpdateTreeCommand enables and words the menu items, and OnTreeCommand passes a
 * chosen one to its handler. The bar's width is read from the registry at the start and written
 * back at the end.
 */
#include "app/tree_bar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>

#include "app/app.h"
#include "app/app_helpers.h"
#include "app/frame_entry_points.h"
#include "app/mainframe.h"
#include "app/tree_control_with_drag.h"
#include "app/tree_holder.h"
#include "app/tree_keys.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "foundation/app_services.h"
#include "foundation/cruntime.h"
#include "foundation/field_split.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/field_feedback.h"
#include "ui/controls/msgbox_styles.h"

namespace {

constexpr int IDS_VIEW_CERTIFICATE = 319;
constexpr int IDS_DELETE_CERTIFICATE = 326;
constexpr int IDS_VIEW_GRAPH = 355;
constexpr int IDS_CERTIFICATE = 292;
constexpr int IDS_RENAME_WORK_ID = 412;
constexpr int IDS_STOP_NO_TEMPLATE = 357;

const QString WIDTH_VALUE = QStringLiteral("Task Bar Width");

int ReadWidth() {
  // The default stands when the registry holds no width, and a stored width below the minimum is
  // raised to it.
  int width = TREE_BAR::DEFAULT_WIDTH;
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey()).ReadInt(WIDTH_VALUE, width);
  return std::max(width, int(TREE_BAR::MINIMUM_WIDTH));
}

}  // namespace

TREE_BAR::TREE_BAR(QWidget *parent) : SIZEABLE_TOOLBAR(parent, CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT) {
  setObjectName(QStringLiteral("TreeBarWindow"));
  SetThickness(ReadWidth());
  setMinimumHeight(1);  // the dock asks its contents for a height of their own
  // Created before the calls below, because GetTree reaches the tree through the holder.
  Holder = new TREE_HOLDER(this);
  SetControlId(Holder, HOLDER_ID);
  Holder->setGeometry(0, 0, std::max(0, width() - 4), height());
  Holder->show();
  // Focus given to the bar lands on the tree, where the keys are handled.
  setFocusProxy(GetTree());
  // Lets eventFilter see the tree's keys and context menu requests before the tree does.
  GetTree()->installEventFilter(this);
  GetTree()->setContextMenuPolicy(Qt::DefaultContextMenu);
  GetTree()->SetDefaultCommandHook([this] { PostDefaultCommand(); });
}

TREE_BAR::~TREE_BAR() { SaveWidth(); }

void TREE_BAR::SaveWidth() {
  const HOURGLASS wait;
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey()).WriteInt(WIDTH_VALUE, GetThickness());
}

QList<int> TREE_BAR::CommandIds() {
  return {ID_VIEW_TESTS,
          ID_VIEW_CERTIFICATE,
          ID_VIEW_GRAPH,
          ID_ADD_DEPARTMENT,
          ID_RENAME_DEPARTMENT,
          ID_DELETE_DEPARTMENT,
          ID_SYNCHRONIZE_DEPARTMENT,
          ID_SEND_DEPARTMENT_UPDATES,
          ID_DEPARTMENT_ADDRESS,
          ID_ADD_TOOL,
          ID_RENAME_TOOL,
          ID_CHANGE_TOOL_TEMPLATE,
          ID_VIEW_TOOL_TEMPLATE,
          ID_DELETE_TOOL,
          ID_SCRAP_TOOL,
          ID_RECALIBRATION_PERIOD,
          ID_FIND,
          ID_LIST_TOOLS,
          ID_CALIBRATE,
          ID_RENAME,
          ID_PASTE,
          ID_DELETE_TESTS,
          ID_DELETE_CERTIFICATE,
          ID_FIND_CERTIFICATE};
}

// The first of the two view commands that the edition contains; 0 means that Return and the menu
// have no default.
int TREE_BAR::DefaultCommand() {
  if (APP::IsCommandInEdition(ID_VIEW_TESTS)) return ID_VIEW_TESTS;
  if (APP::IsCommandInEdition(ID_VIEW_CERTIFICATE)) return ID_VIEW_CERTIFICATE;
  return 0;
}

TREE_CONTROL_WITH_DRAG *TREE_BAR::GetTree() const { return Holder->GetTree(); }

void TREE_BAR::FocusTree() { GetTree()->setFocus(); }

void TREE_BAR::RefreshTree() { Holder->FillTree(); }

bool TREE_BAR::SelectPath(const QString &path) {
  QTreeWidgetItem *item = GetTree()->FindPathItem(path);
  // An unknown path leaves the selection and the focus where they were.
  if (!item) return false;
  GetTree()->setCurrentItem(item);
  GetTree()->scrollToItem(item);
  item->setExpanded(true);
  FocusTree();
  return true;
}

// May run while the constructor is still setting the thickness, before the holder exists, so the
// holder is tested.
void TREE_BAR::resizeEvent(QResizeEvent *event) {
  SIZEABLE_TOOLBAR::resizeEvent(event);
  // The free edge's drag strip stays uncovered.
  if (Holder) Holder->setGeometry(0, 0, std::max(0, width() - 4), height());
}

QTreeWidgetItem *TREE_BAR::Selection() const {
  QTreeWidgetItem *item = GetTree()->currentItem();
  // Qt can keep a current item that is not selected; that counts as no selection here.
  return item && item->isSelected() ? item : nullptr;
}

int TREE_BAR::SelectionDepth() const { return TREE_CONTROL_WITH_DRAG::GetItemDepth(Selection()); }

int TREE_BAR::EntryGroup(const QTreeWidgetItem *item) {
  // Group numbers apply to entries at depth 4 alone; other items give 0.
  if (TREE_CONTROL_WITH_DRAG::GetItemDepth(item) != 4) return 0;
  // The group is in the low 16 bits of the parent's data: 0x00050002 gives 2, and the upper half
  // is ignored.
  return TREE_CONTROL::GetItemData(item->parent()) & 0xFFFF;
}

QTreeWidgetItem *TREE_BAR::ToolItemOf(QTreeWidgetItem *item) {
  int depth = TREE_CONTROL_WITH_DRAG::GetItemDepth(item);
  // The root and the departments lie above the tools and so belong to none.
  if (depth < 2) return nullptr;
  // Climbs one parent for each level below the tool; an entry at depth 4 takes two steps.
  for (; depth > 2; --depth) item = item->parent();
  return item;
}

int32_t TREE_BAR::CertificateNumber(const QString &label) {
  // The word comes from the string table, so it must be the same text that the labels begin with.
  // If it is "Certificate", the label "Certificate 12, x" leaves "12, x", which is cut at the
  // comma and then at a space to give 12.
  const QString word = LoadString(IDS_CERTIFICATE) + u' ';
  if (!label.startsWith(word)) return 0;
  // The whole number that follows the word; a label that gives none names no certificate.
  const QString rest = GetNthToken(GetNthToken(QStringView(label).mid(word.size()), u',', 0), u' ', 0);
  bool ok = false;
  const int32_t number = rest.toInt(&ok);
  // Zero stands for no certificate, so text that is not a number, a negative value and one too
  // large for an int all give 0.
  return ok && number > 0 ? number : 0;
}

// ---- keys and the popup menu ----

bool TREE_BAR::eventFilter(QObject *watched, QEvent *event) {
  if (watched == GetTree()) {
    if (event->type() == QEvent::KeyPress) {
      auto *key = static_cast<QKeyEvent *>(event);
      // Returning true keeps the tree from acting on a key that was handled here; other keys go on
      // to it.
      if (HandleKey(key->key(), key->modifiers())) return true;
    } else if (event->type() == QEvent::ContextMenu) {
      auto *menu = static_cast<QContextMenuEvent *>(event);
      ShowContextMenu(menu->globalPos());
      return true;
    }
  }
  return SIZEABLE_TOOLBAR::eventFilter(watched, event);
}

bool TREE_BAR::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  // Combinations with Ctrl or Shift are left to the tree and its shortcuts.
  if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) return false;
  // While a label is being edited, Return and F2 belong to the edit control.
  if (GetTree()->GetEditControl()) return false;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Above the entries Return is not taken, so the tree gives it its usual meaning.
    if (SelectionDepth() != 4) return false;
    PostDefaultCommand();
    return true;
  }
  if (key == Qt::Key_F2) {
    if (QTreeWidgetItem *item = Selection()) {
      StartLabelEdit(item);
    } else {
      FIELD_FEEDBACK::Beep();
    }
    // F2 counts as handled even with nothing selected, when it only beeps.
    return true;
  }
  return false;
}

void TREE_BAR::PostDefaultCommand() {
  const int command = DefaultCommand();
  if (command == 0) return;
  QWidget *frame = APP::Get() ? APP::Get()->GetMainFrame() : nullptr;
  if (frame) {
    // Posted instead of called, so the command runs after the tree has finished with the key or
    // click that caused it. Qt deletes the event after delivery.
    QCoreApplication::postEvent(frame, new COMMAND_EVENT(command));
  } else {
    OnTreeCommand(command);  // a bar without a frame (a test) runs it itself
  }
}

void TREE_BAR::ShowContextMenu(const QPoint &screenPoint) {
  TREE_CONTROL_WITH_DRAG *tree = GetTree();
  // The item under the pointer becomes the current one first, so the menu applies to what was
  // clicked. A click on empty space keeps the selection, and without a selection no menu appears.
  if (QTreeWidgetItem *hit = tree->itemAt(tree->viewport()->mapFromGlobal(screenPoint))) {
    tree->setCurrentItem(hit);
  }
  if (!Selection()) return;
  if (APP *app = APP::Get())
    app->TrackPopupMenu(POPUP_MENU_ID, screenPoint, this, 0, nullptr, DefaultCommand());
}

// ---- enabling ----

void TREE_BAR::OnUpdateTreeCommand(COMMAND_UI &ui) {
  QTreeWidgetItem *item = Selection();
  const int depth = TREE_CONTROL_WITH_DRAG::GetItemDepth(item);
  // The general rule comes first; the cases below adjust the text or check mark, and the graph
  // command may be disabled again.
  ui.Enable(IsEnabled(ui.Id, item, depth));
  const bool certificate = EntryGroup(item) == TREE_HOLDER::GROUP_CERTIFICATE;
  switch (ui.Id) {
    case ID_VIEW_TESTS:
    case ID_VIEW_CERTIFICATE:
      // Entries other than certificates open their tests; elsewhere the menu's own text stays.
      if (depth == 4)
        ui.SetText(certificate ? LoadDeptString(IDS_VIEW_CERTIFICATE) : QStringLiteral("&View Tests"));
      break;
    case ID_DELETE_TESTS:
    case ID_DELETE_CERTIFICATE:
      if (depth == 4)
        ui.SetText(certificate ? LoadDeptString(IDS_DELETE_CERTIFICATE) : QStringLiteral("Delete Tests"));
      break;
    case ID_SCRAP_TOOL:
      if (depth == 2) {
        // The state is read from the database each time the item is updated, and the check mark
        // appears only for the value "Y".
        POOLED_CONNECTION db;
        QUERY_OSTRSTREAM q(db->Dialect());
        q << "select Scrapped from tools where id=" << TREE_CONTROL::GetItemData(item);
        QString scrapped;
        db->QueryText(q, scrapped, QStringLiteral("TOOLTREE-33a"));
        ui.SetCheck(scrapped == u"Y");
      }
      break;
    case ID_VIEW_GRAPH:
      if (certificate) {
        POOLED_CONNECTION db;
        QUERY_OSTRSTREAM q(db->Dialect());
        // The second units of the certificate decide whether there is a graph to view. When the
        // query yields none, the item is disabled although IsEnabled allowed it.
        q << "select Setting_Units2 from certificate_tests2 where certificate_Number="
          << CertificateNumber(item->text(0));
        QString units;
        db->QueryText(q, units, QStringLiteral("TOOLTREE-34"));
        ui.Enable(!units.isEmpty());
        ui.SetText(WFormat(LoadDeptString(IDS_VIEW_GRAPH), units));
      }
      break;
    case ID_RENAME:
      // At the root the menu text names what is renamed, the plural word for departments; a work
      // id in the Wev product is shown by its own label.
      if (depth == 0) {
        const QString plural = APP::Get() ? APP::Get()->DeptPlural : QString();
        ui.SetText(QStringLiteral("R&ename \"%1\"").arg(plural));
      } else if (APP::IsWev() && EntryGroup(item) == TREE_HOLDER::GROUP_WORK_ID) {
        ui.SetText(WFormat(LoadString(IDS_RENAME_WORK_ID), item->text(0)));
      }
      break;
    default:
      break;
  }
}

bool TREE_BAR::IsEnabled(int id, QTreeWidgetItem *item, int depth) {
  // Zero for items that are not entries, so the tests on group below also require depth 4.
  const int group = EntryGroup(item);
  switch (id) {
    case ID_ADD_DEPARTMENT:
    case ID_LIST_TOOLS:
      return depth == 0 || depth == 1;
    case ID_RENAME_DEPARTMENT:
    case ID_DELETE_DEPARTMENT:
    case ID_DEPARTMENT_ADDRESS:
      return depth == 1;
    case ID_ADD_TOOL:
      return depth == 1 || depth == 2;
    case ID_RENAME_TOOL:
    case ID_CHANGE_TOOL_TEMPLATE:
    case ID_VIEW_TOOL_TEMPLATE:
    case ID_DELETE_TOOL:
    case ID_SCRAP_TOOL:
    case ID_RECALIBRATION_PERIOD:
      return depth == 2;
    case ID_RESET_READ_INDEX:
      return APP::IsWev() && depth == 2;
    case ID_FIND:
    case ID_FIND_CERTIFICATE:
      return true;
    case ID_SYNCHRONIZE_DEPARTMENT:
    case ID_SEND_DEPARTMENT_UPDATES: {
      // Only while the bench-tester link is connected and idle.
      const FRAME_ENTRY_POINTS &entry = FrameEntryPoints();
      const bool installed = id == ID_SYNCHRONIZE_DEPARTMENT ? bool(entry.SynchronizeDepartment)
                                                             : bool(entry.SendDepartmentUpdates);
      // The tests run from left to right, so LinkState is called only when it is installed. State
      // 3 is the one that permits the command.
      return depth == 1 && installed && entry.LinkState && entry.LinkState() == 3;
    }
    case ID_CALIBRATE: {
      const APP *app = APP::Get();
      // A tester port set to "None", in any letter case, means there is nothing to calibrate with.
      return depth == 2 && app && app->CalibrationTesterPort.compare(u"None", Qt::CaseInsensitive) != 0;
    }
    case ID_RENAME:
      return depth == 0 || (APP::IsWev() && group == TREE_HOLDER::GROUP_WORK_ID);
    case ID_PASTE:
      return CanPaste(item, depth);
    case ID_VIEW_TESTS:
    case ID_VIEW_CERTIFICATE:
      return depth == 4;
    case ID_VIEW_GRAPH:
      return group == TREE_HOLDER::GROUP_CERTIFICATE;
    case ID_DELETE_TESTS:
    case ID_DELETE_CERTIFICATE:
      return group == TREE_HOLDER::GROUP_WORK_ID || group == TREE_HOLDER::GROUP_CALIBRATION ||
             group == TREE_HOLDER::GROUP_CERTIFICATE;
    default:
      return false;
  }
}

bool TREE_BAR::OnTreeCommand(int id) {
  // True means the command belongs to the tree, not that it changed anything; a handler may find
  // no selection and do nothing.
  switch (id) {
    case ID_ADD_DEPARTMENT:
      OnAddDepartment();
      return true;
    case ID_RENAME_DEPARTMENT:
    case ID_RENAME_TOOL:
      // In the Wev product a tool is renamed through the same call as a change of its template;
      // departments, and tools elsewhere, are renamed by editing the label in place.
      if (id == ID_RENAME_TOOL && APP::IsWev()) {
        OnAddTool(true);
      } else if (QTreeWidgetItem *item = Selection()) {
        StartLabelEdit(item);
      }
      return true;
    case ID_DELETE_DEPARTMENT:
      OnDeleteDepartment();
      return true;
    case ID_DEPARTMENT_ADDRESS:
      OnDepartmentAddress();
      return true;
    case ID_ADD_TOOL:
      OnAddTool(false);
      return true;
    case ID_CHANGE_TOOL_TEMPLATE:
      OnAddTool(true);
      return true;
    case ID_VIEW_TOOL_TEMPLATE:
      OnViewToolTemplate();
      return true;
    case ID_DELETE_TOOL:
      OnDeleteTool();
      return true;
    case ID_SCRAP_TOOL:
      OnScrapTool();
      return true;
    case ID_RECALIBRATION_PERIOD:
      OnRecalibrationPeriod();
      return true;
    case ID_RESET_READ_INDEX:
      if (APP::IsWev()) OnResetTestDataReadIndex();
      // Outside the Wev product the command is reported as not handled.
      return APP::IsWev();
    case ID_FIND:
      OnFind(false);
      return true;
    case ID_FIND_CERTIFICATE:
      OnFind(true);
      return true;
    case ID_SYNCHRONIZE_DEPARTMENT:
    case ID_SEND_DEPARTMENT_UPDATES:
      // The depth is tested again because the item's data is passed on as a department; the data
      // of a tool would name something else.
      if (QTreeWidgetItem *item = Selection(); item && TREE_CONTROL_WITH_DRAG::GetItemDepth(item) == 1) {
        const FRAME_ENTRY_POINTS &entry = FrameEntryPoints();
        const auto &call =
            id == ID_SYNCHRONIZE_DEPARTMENT ? entry.SynchronizeDepartment : entry.SendDepartmentUpdates;
        if (call) call(TREE_CONTROL::GetItemData(item));
      }
      return true;
    case ID_LIST_TOOLS:
      OnListTools();
      return true;
    case ID_CALIBRATE:
      CalibrateTool(true);
      return true;
    case ID_RENAME:
      OnRename();
      return true;
    case ID_PASTE:
      OnPaste();
      return true;
    case ID_VIEW_TESTS:
    case ID_VIEW_CERTIFICATE:
      OnViewTests();
      return true;
    case ID_VIEW_GRAPH:
      OnViewGraph();
      return true;
    case ID_DELETE_TESTS:
    case ID_DELETE_CERTIFICATE:
      OnDeleteTests();
      return true;
    default:
      return false;
  }
}

// ---- find and calibrate ----

bool TREE_BAR::FindItem(const QString &text, bool exact, const QString &prefix) {
  TREE_CONTROL_WITH_DRAG *tree = GetTree();
  QTreeWidgetItem *start = Selection();
  if (!start) start = tree->topLevelItem(0);
  if (!start) return false;
  // The search begins after the selection and ends on returning to it or running out of items, so
  // repeating it moves on to the next match. The starting item itself is not tested.
  for (QTreeWidgetItem *item = tree->GetNextItemInOrder(start); item && item != start;
       item = tree->GetNextItemInOrder(item)) {
    QString label = item->text(0);
    if (!prefix.isEmpty()) {
      // With a prefix, only labels that begin with it are considered, and it is cut off before the
      // comparison.
      if (!label.startsWith(prefix, Qt::CaseInsensitive)) continue;
      label = label.mid(prefix.size());
    }
    if (label.isEmpty()) continue;
    // The text is compared with the label up to its first space and up to its first comma. For "AB
    // 12, x" these are "AB" and "AB 12", so an exact search finds the item by either.
    const QString word = GetNthToken(label, u' ', 0);
    const QString field = GetNthToken(label, u',', 0);
    const bool match =
        exact ? (CRT::EqualsNoCase(word, text) || CRT::EqualsNoCase(field, text))
              : (word.contains(text, Qt::CaseInsensitive) || field.contains(text, Qt::CaseInsensitive));
    if (!match) continue;
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
    item->setExpanded(true);
    FocusTree();
    return true;
  }
  return false;
}

void TREE_BAR::CalibrateTool(bool requireTemplate) {
  QTreeWidgetItem *item = Selection();
  int depth = TREE_CONTROL_WITH_DRAG::GetItemDepth(item);
  // Brings any selection to a tool: from an entry it climbs to the tool above, and the next loop
  // goes down through first children, so a department gives its first tool. A branch without
  // children stops short of depth 2.
  for (; item && depth > 2; --depth) item = item->parent();
  for (; item && depth >= 0 && depth < 2 && item->childCount() > 0; ++depth) item = item->child(0);
  QString serial;
  if (item && depth == 2) {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    // The join drops a tool whose template does not exist, so an empty serial here means that the
    // tool has no template.
    q << "select t.serial_number from tools t join tool_templates tt on t.Tool_Template_Id=tt.id where t.id="
      << TREE_CONTROL::GetItemData(item);
    db->QueryText(q, serial, QStringLiteral("TOOLTREE-32"));
    if (serial.isEmpty() && requireTemplate) {
      if (APP *app = APP::Get()) app->DoMessageBox(LoadDeptString(IDS_STOP_NO_TEMPLATE), MB_OK | MB_ICONSTOP);
      return;
    }
  }
  // The serial is empty when no tool was reached, or when the tool has no template and the caller
  // did not require one; the calibration is opened all the same.
  TreeEntryPoints().Calibrate(serial, this);
}
