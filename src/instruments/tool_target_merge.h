#pragma once
// TOOL_PROCESSOR and TARGET_PROCESSOR: merge a tool list into tools (new tools into the fetched
// department, or "Unknown") and a target list into targets. Owned by the link object; each runs
// on its own thread.
#include <QList>
#include <memory>
#include <vector>

#include "database/recordset.h"
#include "instruments/list_processor.h"
#include "instruments/tester_list_records.h"

class TOOL_PROCESSOR : public DATA_PROCESSOR {
 public:
  ~TOOL_PROCESSOR() override { Stop(5000, false); }
  // The list command that fetched the list ("L", "L12", "l12"); empty for an import. Set only
  // while no merge runs.
  void SetDepartmentRequest(const QString &request) { DepartmentRequest = request; }
  QString GetDepartmentRequest() const { return DepartmentRequest; }
  // A line that names a model no tool template has (the tool kept its stored template, or a new
  // one got none).
  struct UNKNOWN_MODEL {
    int Line = 0;
    QString Model;
    bool operator==(const UNKNOWN_MODEL &) const = default;
  };
  QList<UNKNOWN_MODEL> GetUnknownModels() const;

 protected:
  bool Load(DATABASE &db) override;
  LINE_RESULT MergeLine(DATABASE &db, int lineNumber, const QString &line) override;
  bool AnyUnseen() const override;
  QString StampColumn() const override { return QStringLiteral("received_tools"); }
  QString StampTag() const override { return QStringLiteral("ZRIGINT-73"); }
  bool ClearReceivedMarks(DATABASE &db, const LIST_RECEIVED_MARKS &marks) const override {
    return !marks.ClearTools || marks.ClearTools(db);
  }
  void Reset() override;
  void MergeEnded() override { TemplateLookup.reset(); }

 private:
  bool NewToolDepartment(DATABASE &db, int32_t &id);

  QString DepartmentRequest;
  std::vector<TOOL_DATA> Tools;
  // The template of a model number, prepared once per merge.
  std::unique_ptr<RECORDSET> TemplateLookup;
  mutable QMutex UnknownLock;
  QList<UNKNOWN_MODEL> UnknownModels;
};

class TARGET_PROCESSOR : public DATA_PROCESSOR {
 public:
  ~TARGET_PROCESSOR() override { Stop(5000, false); }

 protected:
  bool Load(DATABASE &db) override;
  LINE_RESULT MergeLine(DATABASE &db, int lineNumber, const QString &line) override;
  bool AnyUnseen() const override;
  QString StampColumn() const override { return QStringLiteral("received_targets"); }
  QString StampTag() const override { return QStringLiteral("ZRIGINT-83"); }
  bool ClearReceivedMarks(DATABASE &db, const LIST_RECEIVED_MARKS &marks) const override {
    return !marks.ClearTargets || marks.ClearTargets(db);
  }
  void Reset() override { Targets.clear(); }

 private:
  std::vector<TARGET_DATA> Targets;
};
