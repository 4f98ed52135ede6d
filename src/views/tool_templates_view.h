#pragma once
// The list window of every tool template (TOOLTEMPLATES_DOC, TOOLTEMPLATES_VIEW) with Add,
// Modify and Delete; adding and modifying go through TOOL_TEMPLATE_DIALOG, and a template that
// a tool uses is never deleted. Made by the tool templates' document template; UI thread only.
#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"
#include "views/register_view.h"

class TOOLTEMPLATES_DOC : public GENERAL_DOC {
  Q_OBJECT
 public:
  using GENERAL_DOC::GENERAL_DOC;

 protected:
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;
};

class TOOLTEMPLATES_VIEW : public REGISTER_VIEW {
  Q_OBJECT
 public:
  static constexpr int POPUP_MENU = 1010;

  explicit TOOLTEMPLATES_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~TOOLTEMPLATES_VIEW() override;

  void OnInitialUpdate() override;
  QString GetViewName() const override { return QStringLiteral("ToolTemplatesView"); }
  void Fill() override;
  int GetPopupMenuId() const override { return POPUP_MENU; }
  GENERAL_LIST *GetList() const override { return List; }
  void OnAdd() override;
  void OnModify() override;
  void OnDelete() override;
  // The column titles of the edition: nine, or eighteen in the Vexa product.
  static QString ColumnTitles();

 private:
  GENERAL_LIST *List;
};
