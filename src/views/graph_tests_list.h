#pragma once
// The graph tests list: the curves (GRAPH-mode tests) of one tool recorded on one day.
// GRAPH_TESTS_DOC holds a GRAPH_TESTS_KEY and the tool's serial number (in its title),
// GRAPH_TESTS_VIEW lists the tests, opens a test's curve on a double-click or "View Graph", and
// deletes the selected tests after asking. OpenGraphTestsView brings an open window of the same
// tool and day forward (reloaded) or opens one. Made by the graph tests template; UI thread only.
#include <QString>
#include <cstdint>

#include "foundation/dates.h"
#include "foundation/win_types.h"
#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"

// The key of a graph tests window: a tool and any moment of the day whose curves are listed.
struct GRAPH_TESTS_KEY {
  int32_t ToolId = 0;
  TIME64 Day{0};
  // The same tool and the same calendar day.
  bool operator==(const GRAPH_TESTS_KEY &o) const { return ToolId == o.ToolId && IsSameDate(Day, o.Day); }
};

enum : int {
  ID_VIEW_GRAPH_TEST = 33998,
  ID_DELETE_TESTS = 34020,
};

class GRAPH_TESTS_DOC : public GENERAL_DOC {
  Q_OBJECT
 public:
  using KEY = KEY_RECORD<GRAPH_TESTS_KEY>;
  using GENERAL_DOC::GENERAL_DOC;
  const GRAPH_TESTS_KEY &Key() const;
  QString SerialNumber;  // read when the title is set; empty when the read failed

 protected:
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;
};

class GRAPH_TESTS_VIEW : public GENERAL_VIEW {
  Q_OBJECT
 public:
  explicit GRAPH_TESTS_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~GRAPH_TESTS_VIEW() override;

  void OnInitialUpdate() override;
  QString GetViewName() const override { return QStringLiteral("GraphTestsView2"); }
  void Fill() override;
  // The tests list's "Tests Popup": only View Graph, Delete and the list's own entries act here.
  int GetPopupMenuId() const override { return 1014; }
  GENERAL_LIST *GetList() const override { return m_List; }
  bool CloseWhenEmpty() const override { return false; }
  // A double-click opens the row's curve.
  bool OnOpenItem() override;
  // Asks string 278 (No as default); on Yes deletes the selected tests and reloads.
  void DeleteSelected() override;
  void OnViewGraph();

  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

 private:
  const GRAPH_TESTS_KEY &Key() const;
  GENERAL_LIST *m_List = nullptr;
};

// Shows the curves of the key's tool and day; false when nothing could be shown.
bool OpenGraphTestsView(const GRAPH_TESTS_KEY &key);
