#pragma once
// The key records with which the tree opens the windows of the data views (tests, graph tests,
// certificates, department inventory), the filter that picks an entry's tests, and the entry
// points through which the tree reaches windows made elsewhere. Each entry point has a default
// that opens the window through its document template; a view's owner or a test may replace it.
// UI thread only.
#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/win_types.h"
#include "views/graph_tests_list.h"  // GRAPH_TESTS_KEY: the graph tests of one tool on one day
#include "views/tests_key.h"
#include "views/inventory_view.h"

class QUERY_OSTRSTREAM;
class QWidget;

// A department's inventory (DEPT_INVENTORY_KEY): the window's own key record.

// A certificate window or a setting graph: the certificate number.
struct CERTIFICATE_KEY {
  int32_t Number = 0;
  bool operator==(const CERTIFICATE_KEY &o) const { return Number == o.Number; }
};

// Appends the condition that picks the key's tests from table tests (no leading "where"): the
// tool's tests by serial number that are neither graph tests nor deleted, and then either the
// non-ISO tests of the work id (null for an empty one) or the ISO tests of the calibration set.
void AppendTestsFilter(QUERY_OSTRSTREAM &q, const TESTS_KEY &key);

struct TREE_ENTRY_POINTS {
  std::function<void(const TESTS_KEY &)> OpenTestsView;
  std::function<void(const GRAPH_TESTS_KEY &)> OpenGraphTestsView;
  std::function<void(const CERTIFICATE_KEY &)> OpenCertificate;
  std::function<void(const CERTIFICATE_KEY &)> OpenSettingGraph;
  std::function<void(const DEPT_INVENTORY_KEY &)> OpenDeptInventory;
  // The tool template dialog for a template id; true after OK.
  std::function<bool(int32_t templateId, QWidget *parent)> EditToolTemplate;
  // The calibration dialog for a tool serial (empty when no tool was reached), shown modally.
  std::function<void(const QString &serial, QWidget *parent)> Calibrate;
  // Runs a tree dialog modally (a test answers for the user); QDialog::exec by default.
  std::function<int(QWidget *dialog)> RunDialog;
};

// The entry points in use, with their defaults until replaced.
TREE_ENTRY_POINTS &TreeEntryPoints();
// Puts the defaults back.
void ResetTreeEntryPoints();
