#pragma once
// TESTS_KEY: the key record a tests window opens with (copied by its document, never stored):
// one tool's ordinary tests of one work id, or the ISO tests of one of its calibrations. The tool
// tree, the work-id search and the tests commands make them; OpenTestsView takes them. Plain
// value; any thread.
#include <QString>
#include <cstdint>

struct TESTS_KEY {
  int32_t ToolId = 0;         // tools.id of the tool whose tests are listed
  int32_t CalibrationId = 0;  // 0: ordinary tests; above 0: the ISO tests of this Calibration_Id
  QString WorkId;             // Workpiece_Comment of the ordinary tests; empty: those without one
  bool NoTemplate = false;    // the pseudo-tool "No Tool": no template joined, tool type "Other"
  // NoTemplate takes no part: it follows from the tool.
  bool operator==(const TESTS_KEY &o) const {
    return ToolId == o.ToolId && CalibrationId == o.CalibrationId && WorkId == o.WorkId;
  }
};
