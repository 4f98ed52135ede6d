#pragma once
// The curve window: TEST_GRAPH_DOC loads the points of one graph test (its Graph_Data) or one point
// per test of a list, TEST_GRAPH_VIEW draws them as torque and angle against time, torque against
// angle or torque against speed, and the export writes the plotted points to a CSV or text file.
// Made by the test graph template; UI thread only.
#include <QString>
#include <algorithm>
#include <cstdint>

#include "foundation/arrays.h"
#include "ui/lists/chart_view.h"
#include "ui/lists/test_graph_data.h"
#include "ui/lists/ui_document.h"

// The key of a curve window: a graph test's id, or (id 0 or less) the ids of ordinary tests.
struct TEST_GRAPH_KEY {
  int32_t TestId = 0;
  LONG_ARRAY TestIds;
  bool operator==(const TEST_GRAPH_KEY &o) const {
    return TestId == o.TestId &&
           std::equal(TestIds.begin(), TestIds.end(), o.TestIds.begin(), o.TestIds.end());
  }
};

enum : int {
  ID_VIEW_TORQUE_ANGLE_V_TIME = 34011,
  ID_VIEW_TORQUE_V_ANGLE = 34012,
  ID_VIEW_TORQUE_V_SPEED = 34026,
  ID_EXPORT_DATA = 34103,
};

class TEST_GRAPH_DOC : public UI_DOCUMENT {
  Q_OBJECT
 public:
  using KEY = KEY_RECORD<TEST_GRAPH_KEY>;
  using UI_DOCUMENT::UI_DOCUMENT;

  const TEST_GRAPH_DATA &GetData() const { return Data; }
  // Asks for a file and writes the points of the chart kind into it.
  void Export(int kind, QWidget *parent);

 protected:
  // Loads the points; false (nothing opens) for a key without tests, a missing test or a failed
  // statement.
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;

 private:
  bool LoadGraphTest(int32_t testId);
  bool LoadTests(const LONG_ARRAY &ids);

  TEST_GRAPH_DATA Data;
};

class TEST_GRAPH_VIEW : public GENERAL_GRAPH_VIEW2 {
  Q_OBJECT
 public:
  using GENERAL_GRAPH_VIEW2::GENERAL_GRAPH_VIEW2;

  void OnInitialUpdate() override;
  QChart *MakeChart(const QSize &size, CHART_TIPS *tips) override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

  int GetChartKind() const { return ChartKind; }
  bool GetAngleVaries() const { return AngleVaries; }
  // The chart as it would be drawn at a size (what MakeChart builds).
  CHART_DESCRIPTION Describe(const QSize &size) const;

 private:
  TEST_GRAPH_DOC *Doc() const;
  void SetKind(int kind);

  bool AngleVaries = false;
  int32_t ChartKind = TORQUE_ANGLE_V_TIME;
};
