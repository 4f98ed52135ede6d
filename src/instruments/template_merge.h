#pragma once
// TEMPLATE_PROCESSOR: merges a template list (from the tester, an import file or the standard
// templates) into tool_templates. Owned by the link object; runs on its own thread.
#include <vector>

#include "instruments/list_processor.h"
#include "instruments/tester_list_records.h"

class TEMPLATE_PROCESSOR : public DATA_PROCESSOR {
 public:
  ~TEMPLATE_PROCESSOR() override { Stop(5000, false); }
  // Equal within 0.1 % of the stored value (0.001 around a stored 0).
  static bool SetPointsEqual(double received, double stored);

 protected:
  bool Load(DATABASE &db) override;
  LINE_RESULT MergeLine(DATABASE &db, int lineNumber, const QString &line) override;
  bool AnyUnseen() const override;
  QString StampColumn() const override { return QStringLiteral("received_templates"); }
  QString StampTag() const override { return QStringLiteral("ZRIGINT-49A"); }
  bool ClearReceivedMarks(DATABASE &db, const LIST_RECEIVED_MARKS &marks) const override {
    return !marks.ClearTemplates || marks.ClearTemplates(db);
  }
  // Each merge starts in the plain form; a line of the extended form switches to it.
  void Reset() override {
    Templates.clear();
    LineExtended = false;
  }

 private:
  bool UpdateSetPoints(DATABASE &db, const QString &model, const QStringList &points);
  bool UpdateDefaultSettings(DATABASE &db, const QString &model, const QStringList &settings);
  bool WriteMain(DATABASE &db, const STRING_ARRAY &f, bool insert);

  std::vector<TEMPLATE_DATA> Templates;
  bool LineExtended = false;
};
