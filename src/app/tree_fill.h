#pragma once
// TREE_FILL: builds the department and tool tree from the database for TREE_HOLDER::FillTree:
// the root, the departments, the tools (marked when due for recalibration, greyed when
// scrapped, orphans moved to "Unknown") and, under each tool, its work ids, calibrations,
// certificates and graph days. Six statements whatever the number of tools; rows find their
// items through hashes by id. The branch is built apart from the view and handed over whole.
// Made on the stack on the UI thread, on the caller's connection.
#include <QHash>
#include <QString>
#include <QTreeWidgetItem>
#include <cstdint>
#include <map>
#include <memory>

#include "foundation/win_types.h"

class DATABASE;
class TREE_CONTROL_WITH_DRAG;

class TREE_FILL {
 public:
  TREE_FILL(DATABASE &db, TREE_CONTROL_WITH_DRAG &tree, const QString &rootLabel);
  TREE_FILL(const TREE_FILL &) = delete;
  TREE_FILL &operator=(const TREE_FILL &) = delete;

  // The new root with everything the statements gave (what a failed statement leaves out is
  // missing); the caller owns it.
  QTreeWidgetItem *Build();
  // The number of entries of the recalibration list the fill read to mark the tools (-1 before
  // Build).
  int DueTools() const { return DueCount; }

  // Inserts the item among the parent's children in order of their labels, ignoring case
  // (after the labels that compare equal).
  static void InsertSorted(QTreeWidgetItem *parent, QTreeWidgetItem *item);

 private:
  void AddDepartments();
  void AddTools();
  QTreeWidgetItem *UnknownDepartment();
  QTreeWidgetItem *AddDepartmentItem(const QString &label, int32_t id);
  void AddWorkIds();
  void AddCalibrations();
  void AddCertificates();
  void AddGraphDays();
  // The tool's group of that code, appended when missing; null when the tool is not in the tree.
  QTreeWidgetItem *Group(int32_t toolId, int32_t code);
  // A group's label, read from the string table once per fill.
  const QString &GroupLabel(int32_t code);
  QTreeWidgetItem *AddEntry(int32_t toolId, int32_t code, const QString &label, int32_t data);
  // A day "YYYY-MM-DD": its local noon and its short-date label, worked out once per fill.
  struct DAY {
    TIME64 Noon;
    QString Label;
  };
  const DAY &Day(const QString &text);

  DATABASE &Db;
  TREE_CONTROL_WITH_DRAG &Tree;
  QString RootLabel;
  QTreeWidgetItem *Root = nullptr;
  QHash<int32_t, QTreeWidgetItem *> Departments;
  QHash<int32_t, QTreeWidgetItem *> Tools;
  // Each tool's groups by (tool id << 32 | code).
  QHash<qint64, QTreeWidgetItem *> Groups;
  QHash<int32_t, QString> GroupLabels;
  // Items of one kind start as copies of one item made once per fill, which share its label,
  // image and data with it until they are set anew (no allocation for what they share).
  using PROTOTYPES = std::map<int32_t, std::unique_ptr<QTreeWidgetItem>>;
  const QTreeWidgetItem &Prototype(PROTOTYPES &prototypes, int32_t code, const QString &label, int image,
                                   int32_t data);
  PROTOTYPES GroupPrototypes;  // by group code
  PROTOTYPES EntryPrototypes;  // by group code, without a label
  QTreeWidgetItem *Unknown = nullptr;
  QHash<QString, DAY> Days;
  int DueCount = -1;
};
