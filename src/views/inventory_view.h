#pragma once
// The department inventory (DEPT_INVENTORY_DOC, DEPT_INVENTORY_VIEW): a read-only list of the
// tools in service in one department, or in all, with their department, serial number, model
// number and template description. Opened by the tree's "List Tools" through its document
// template; UI thread only.
#include <cstdint>

#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"

// The key of an inventory window: a department's Id, -1 for every department.
struct DEPT_INVENTORY_KEY {
  int32_t DepartmentId = -1;
  bool operator==(const DEPT_INVENTORY_KEY &o) const { return DepartmentId == o.DepartmentId; }
};

class DEPT_INVENTORY_DOC : public GENERAL_DOC {
  Q_OBJECT
 public:
  using GENERAL_DOC::GENERAL_DOC;
  int32_t GetDepartmentId() const { return DepartmentId; }

 protected:
  // Takes the department from the key and titles the window; refused without a key.
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;

 private:
  int32_t DepartmentId = -1;
};

class DEPT_INVENTORY_VIEW : public GENERAL_VIEW {
  Q_OBJECT
 public:
  explicit DEPT_INVENTORY_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~DEPT_INVENTORY_VIEW() override;

  void OnInitialUpdate() override;
  QString GetViewName() const override { return QStringLiteral("DeptInventoryView"); }
  void Fill() override;
  GENERAL_LIST *GetList() const override { return List; }
  int GetListStyle() const override { return GENERAL_LIST::STYLE_SINGLE_SELECTION; }

 private:
  GENERAL_LIST *List;
};
