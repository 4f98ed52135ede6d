#pragma once
// TREE_HOLDER: the window that owns the department and tool tree (a TREE_CONTROL_WITH_DRAG that
// always fills it) and refills it from the database, keeping the user's expanded items and
// selection across refills and, through tree.dat, across runs. A plain widget that any dock or
// bar can hold; made by its bar and living as long as the main frame. UI thread only.
#include <QPointer>
#include <QWidget>

#include "foundation/win_types.h"

class DATABASE;
class QLineEdit;
class QTreeWidgetItem;
class TREE_CONTROL_WITH_DRAG;

class TREE_HOLDER : public QWidget {
  Q_OBJECT
 public:
  // Item images (the image list's indexes).
  enum IMAGE : int {
    IMAGE_ROOT = 0,
    IMAGE_DEPARTMENT = 1,
    IMAGE_TOOL = 2,
    IMAGE_GROUP = 3,
    IMAGE_ENTRY = 4,
    IMAGE_CERTIFICATE = 5,
    IMAGE_GRAPH = 6,
    IMAGE_TOOL_DUE = 7,
    IMAGE_TOOL_DUE_UNCERTIFIED = 8,
  };
  // Group codes, the item data of the groups under a tool (compared on the low 16 bits).
  enum GROUP : int32_t {
    GROUP_WORK_ID = 87,      // 'W'
    GROUP_CALIBRATION = 67,  // 'C'
    GROUP_CERTIFICATE = 70,  // 'F'
    GROUP_GRAPH = 71,        // 'G'
  };
  static constexpr int TREE_CONTROL_ID = 118;
  static constexpr int32_t ROOT_DATA = -1;
  // A graph day's date-time (local noon of the day, TIME64 seconds); its item data is 0.
  static constexpr int GRAPH_DAY_ROLE = Qt::UserRole + 0x73;

  // Makes the tree, fills it and expands the items tree.dat names.
  explicit TREE_HOLDER(QWidget *parent = nullptr);
  // Writes tree.dat.
  ~TREE_HOLDER() override;

  // Empties the tree and builds it again from the database, keeping the expanded items and the
  // selection (or its nearest surviving ancestor). A call made while a fill runs does nothing.
  void FillTree();
  bool IsFilling() const { return Filling; }
  // The number of tools the last fill found due for recalibration (-1 when it could not tell).
  int DueToolsAtLastFill() const { return DueTools; }

  TREE_CONTROL_WITH_DRAG *GetTree() const { return Tree; }
  // The root's label: the configured plural department word.
  static QString RootLabel();
  // "%s (%s)": a tool's label from its serial number and model.
  static QString ToolLabel(const QString &serial, const QString &model);
  // The day of a graph-day entry; 0 for any other item.
  static TIME64 GetGraphDay(const QTreeWidgetItem *item);

  // Label edits (tree_label_edit.cpp): departments and tool serial numbers are renamed in
  // place; a department made by Add Department (data 0) is inserted when its edit ends.
  bool OnBeginLabelEdit(QTreeWidgetItem *item, QLineEdit *editor);
  void OnEndLabelEdit(QTreeWidgetItem *item, bool cancelled, const QString *text);
  // True when a tool other than toolId has the serial number (compared as the database does).
  static bool SerialNumberExists(DATABASE &db, const QString &serial, int32_t toolId);
  // Moves a tool's serial number into its tests and certificate rows, all or nothing.
  static bool RenameToolSerial(DATABASE &db, int32_t toolId, const QString &oldSerial,
                               const QString &newSerial);

 private:
  void SelectPathOrAncestor(QString path);
  void EndDepartmentEdit(QTreeWidgetItem *item, const QString *text);
  void EndToolEdit(QTreeWidgetItem *item, const QString &text);
  void EndWorkIdEdit(QTreeWidgetItem *item, const QString &text);

  TREE_CONTROL_WITH_DRAG *Tree = nullptr;
  bool Filling = false;
  int DueTools = -1;
  QString OldLabel;
};
