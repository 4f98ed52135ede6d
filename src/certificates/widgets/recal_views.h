#pragma once
// The recalibration-due window (RECAL_TOOLS_DOC/VIEW: the tools RECAL_LIST finds due) and the
// no-certificate window (TOOLS_NO_CERT_DOC/VIEW: calibration sets never certified), both generic
// list windows from which Select (34028, or a double-click) shows the tool or the set in the tool
// tree. The tree, the department words and the reload of both kinds after a save are services
// the application installs. Made by their document templates; UI thread only.
#include <functional>

#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"

// What the two windows (and the calibration that reloads them) need of the application.
struct RECAL_VIEW_SERVICES {
  // TREE_BAR::SelectPath: selects the item of a tree path; false when there is none.
  std::function<bool(const QString &path)> SelectPath;
  // The string with the department words substituted; the plain string when not installed.
  std::function<QString(int stringId)> LoadDeptString;
  // The department-plural word (DEPT_PLURAL, "Departments" when empty).
  std::function<QString()> DeptPlural;
  // Reloads the open windows of both kinds, keeping empty ones open.
  std::function<void()> RefreshViews;

  static void Install(RECAL_VIEW_SERVICES services);
  static const RECAL_VIEW_SERVICES &Get();
};

class RECAL_TOOLS_DOC : public GENERAL_DOC {
  Q_OBJECT
 protected:
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;
};

class TOOLS_NO_CERT_DOC : public GENERAL_DOC {
  Q_OBJECT
 protected:
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;
};

// What the two views share: the list, the popup menu "Tool List", single selection, Select.
class RECAL_VIEW_BASE : public GENERAL_VIEW {
  Q_OBJECT
 public:
  static constexpr int POPUP_MENU_ID = 1021;
  static constexpr int ID_SELECT = 34028;

  explicit RECAL_VIEW_BASE(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~RECAL_VIEW_BASE() override;

  GENERAL_LIST *GetList() const override { return List; }
  int GetPopupMenuId() const override { return POPUP_MENU_ID; }
  int GetPopupDefaultCommand() const override { return ID_SELECT; }
  int GetListStyle() const override { return GENERAL_LIST::STYLE_SINGLE_SELECTION; }
  bool OnOpenItem() override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

  // The tree path of the selected row; empty when not exactly one row is selected.
  virtual QString SelectedPath() const = 0;
  // Selects the selected row's item in the tool tree; false when nothing was selected.
  bool SelectInTree();

 protected:
  GENERAL_LIST *List;
};

class RECAL_TOOLS_VIEW : public RECAL_VIEW_BASE {
  Q_OBJECT
 public:
  using RECAL_VIEW_BASE::RECAL_VIEW_BASE;
  void OnInitialUpdate() override;
  QString GetViewName() const override { return QStringLiteral("RecalToolsView"); }
  void Fill() override;
  QString SelectedPath() const override;
};

class TOOLS_NO_CERT_VIEW : public RECAL_VIEW_BASE {
  Q_OBJECT
 public:
  using RECAL_VIEW_BASE::RECAL_VIEW_BASE;
  void OnInitialUpdate() override;
  QString GetViewName() const override { return QStringLiteral("ToolsNoCertView"); }
  void Fill() override;
  QString SelectedPath() const override;
};
