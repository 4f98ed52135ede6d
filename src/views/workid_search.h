#pragma once
// The work-id search (FIND_WORKID_DOC, FIND_WORKID_VIEW): every work id, tool and department
// with tests that match a typed work id, one row per graph day for graph tests; a row leads to
// its place in the tool tree (Select) or to its tests (View Tests). A graph row keeps its day as
// a Julian day number in its item data (0 for other rows), so nothing is owned by the rows.
// Opened by the main frame's find-by-work-id command through its document template; UI thread
// only.
#include <QDate>
#include <QString>

#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"

// What to search for: a work id that the tests' work id equals (Exact) or contains.
struct FIND_WORKID_FILTER {
  QString WorkId;
  bool Exact = false;
  bool operator==(const FIND_WORKID_FILTER &o) const { return WorkId == o.WorkId && Exact == o.Exact; }
};

class FIND_WORKID_DOC : public GENERAL_DOC {
  Q_OBJECT
 public:
  using GENERAL_DOC::GENERAL_DOC;
  const FIND_WORKID_FILTER &GetFilter() const { return Filter; }

 protected:
  // Takes the filter from the key and titles the window; refused without a key.
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;

 private:
  FIND_WORKID_FILTER Filter;
};

class FIND_WORKID_VIEW : public GENERAL_VIEW {
  Q_OBJECT
 public:
  enum COMMAND : int { ID_SELECT = 34028, ID_VIEW_TESTS = 34029 };
  static constexpr int POPUP_MENU = 1018;

  explicit FIND_WORKID_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~FIND_WORKID_VIEW() override;

  void OnInitialUpdate() override;
  QString GetViewName() const override { return QStringLiteral("FindWorkIdView"); }
  void Fill() override;
  int GetPopupMenuId() const override { return POPUP_MENU; }
  int GetPopupDefaultCommand() const override { return ID_SELECT; }
  GENERAL_LIST *GetList() const override { return List; }
  int GetListStyle() const override { return GENERAL_LIST::STYLE_SINGLE_SELECTION; }
  bool OnOpenItem() override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

  // The row's place in the tool tree, selected there.
  void OnSelect();
  // The row's tests (of its day for a graph row).
  void OnViewTests();
  // The tree path of a row: departments, department, tool, then the work id or the graph day.
  QString TreePathOf(int row) const;
  // The day of a graph row; null for other rows.
  QDate DayOf(int row) const;

 private:
  void AddGraphDays(const QString &workId, const QString &serial, const QString &department,
                    const QString &mode);

  GENERAL_LIST *List;
};
