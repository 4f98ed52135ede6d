#pragma once
// TREE_BAR: the resizable bar docked on the left of the main frame that carries the department
// and tool tree (a TREE_HOLDER). It keeps its width between runs ("Task Bar Width"), gives the
// tree its popup menu, keys and commands, and lets the rest of the program refill the tree and
// show an item by its path. Made and owned by the main frame, which routes the tree commands
// here; UI thread only.
#include <QList>
#include <QString>

#include "ui/controls/docking_bar.h"
#include "ui/lists/ui_command.h"

class QTreeWidgetItem;
class TREE_CONTROL_WITH_DRAG;
class TREE_HOLDER;

class TREE_BAR : public SIZEABLE_TOOLBAR {
  Q_OBJECT
 public:
  enum COMMAND : int {
    ID_VIEW_TESTS = 33991,
    ID_VIEW_CERTIFICATE = 34068,
    ID_VIEW_GRAPH = 34018,
    ID_ADD_DEPARTMENT = 33972,
    ID_RENAME_DEPARTMENT = 33973,
    ID_DELETE_DEPARTMENT = 33974,
    ID_SYNCHRONIZE_DEPARTMENT = 33993,
    ID_SEND_DEPARTMENT_UPDATES = 33996,
    ID_DEPARTMENT_ADDRESS = 34034,
    ID_ADD_TOOL = 33975,
    ID_RENAME_TOOL = 33976,
    ID_CHANGE_TOOL_TEMPLATE = 33989,
    ID_VIEW_TOOL_TEMPLATE = 34041,
    ID_DELETE_TOOL = 33977,
    ID_SCRAP_TOOL = 34106,
    ID_RECALIBRATION_PERIOD = 34070,
    ID_FIND = 34044,
    ID_LIST_TOOLS = 34104,
    ID_CALIBRATE = 34019,
    ID_RENAME = 34033,
    ID_PASTE = 34064,
    ID_DELETE_TESTS = 34010,
    ID_DELETE_CERTIFICATE = 34069,
    ID_FIND_CERTIFICATE = 34071,
    ID_RESET_READ_INDEX = 34013,  // the main frame's; the Wev product hands it to the tree
  };
  static constexpr int HOLDER_ID = 1001;
  static constexpr int POPUP_MENU_ID = 1031;
  static constexpr int DEFAULT_WIDTH = 150;
  static constexpr int MINIMUM_WIDTH = 50;

  // Reads the width and makes the holder (which fills the tree).
  explicit TREE_BAR(QWidget *parent = nullptr);
  // Saves the width.
  ~TREE_BAR() override;

  // The tree commands this bar handles (the main frame registers each one).
  static QList<int> CommandIds();
  // The entry's default command: 33991 when the edition offers it, else 34068, else 0.
  static int DefaultCommand();

  TREE_HOLDER *GetHolder() const { return Holder; }
  TREE_CONTROL_WITH_DRAG *GetTree() const;
  void FocusTree();
  void RefreshTree();
  // Selects, shows, expands and focuses the item with the path; false when there is none.
  bool SelectPath(const QString &path);
  void SaveWidth();

  // The command's state for the current selection (the main frame disables them all while one
  // of its progress windows is open).
  void OnUpdateTreeCommand(COMMAND_UI &ui);
  // Runs a tree command; false for an id that is not one.
  bool OnTreeCommand(int id);
  // The Wev product's Reset Test Data Read Index on the selected tool: after the question, its
  // next synchronisation reads every test the tool holds.
  void OnResetTestDataReadIndex();

  // Finds the next item (after the selection, wrapping) whose first word or first field equals
  // (exact) or contains the text, among the labels that begin with the prefix (cut after it).
  bool FindItem(const QString &text, bool exact, const QString &prefix);
  // Shows the calibration dialog for the tool at or nearest the selection.
  void CalibrateTool(bool requireTemplate);
  // Shows popup menu 1031 for the item at the screen point (or the selection).
  void ShowContextMenu(const QPoint &screenPoint);
  // The tree's keys (neither Ctrl nor Shift held): Enter on an entry runs the default command,
  // F2 starts a label edit (or beeps without a selection); true when the key was taken. The
  // main window offers the keys of the focused tree here before its own.
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

  // The certificate number at the start of an entry's label ("Certificate 12, ..."); 0 for none.
  static int32_t CertificateNumber(const QString &label);
  // The group code of a depth-4 entry's group; 0 for any other item.
  static int EntryGroup(const QTreeWidgetItem *item);
  // The tool item at or above the item (depth 2), or null.
  static QTreeWidgetItem *ToolItemOf(QTreeWidgetItem *item);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  QTreeWidgetItem *Selection() const;
  int SelectionDepth() const;
  bool IsEnabled(int id, QTreeWidgetItem *item, int depth);
  void PostDefaultCommand();

  // tree_commands.cpp
  void OnAddDepartment();
  void OnDeleteDepartment();
  void OnDepartmentAddress();
  void OnAddTool(bool edit);
  void OnViewToolTemplate();
  void OnDeleteTool();
  void OnScrapTool();
  void OnRecalibrationPeriod();
  void OnFind(bool certificate);
  void OnListTools();
  void OnRename();
  void OnViewTests();
  void OnViewGraph();
  void OnDeleteTests();
  void OnPaste();
  bool CanPaste(QTreeWidgetItem *item, int depth);
  void StartLabelEdit(QTreeWidgetItem *item);
  void RefreshTestsViews();

  TREE_HOLDER *Holder = nullptr;
};
