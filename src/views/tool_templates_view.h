#pragma once
// The list window of every tool template (TOOLTEMPLATES_DOC, TOOLTEMPLATES_VIEW) with Add,
// Modify and Delete; adding and modifying go through TOOL_TEMPLATE_DIALOG, and a template that
// a tool uses is never deleted. Made by the tool templates' document template; UI thread only.
#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"

class TOOLTEMPLATES_DOC : public GENERAL_DOC {
  Q_OBJECT
 public:
  using GENERAL_DOC::GENERAL_DOC;

 protected:
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;
};

class TOOLTEMPLATES_VIEW : public GENERAL_VIEW {
  Q_OBJECT
 public:
  enum COMMAND : int { ID_MODIFY = 34036, ID_ADD = 34037, ID_DELETE = 34038 };
  static constexpr int POPUP_MENU = 1010;

  explicit TOOLTEMPLATES_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~TOOLTEMPLATES_VIEW() override;

  void OnInitialUpdate() override;
  QString GetViewName() const override { return QStringLiteral("ToolTemplatesView"); }
  void Fill() override;
  int GetPopupMenuId() const override { return POPUP_MENU; }
  int GetPopupDefaultCommand() const override { return ID_MODIFY; }
  GENERAL_LIST *GetList() const override { return List; }
  bool CloseWhenEmpty() const override { return false; }
  bool OnOpenItem() override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

  void OnAdd();
  void OnModify();
  void OnDelete();
  // The column titles of the edition: nine, or eighteen in the Vexa product.
  static QString ColumnTitles();

 private:
  // The row whose first column is the text (any letter case) becomes the only one selected.
  void SelectRowByFirstCell(const QString &text);

  GENERAL_LIST *List;
};
