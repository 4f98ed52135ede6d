#pragma once
// The Targets window: TARGETS_DOC (no key, title "Targets"), TARGETS_LIST (direction cells in the
// symbol font, printed headings broken at blanks) and TARGETS_VIEW, which lists every row of
// Targets and adds, modifies, copies and deletes them through TARGETS_DIALOG. The full form shows
// 17 columns, the Wev product's form 13. Made by the targets document template; UI thread only.
#include <QString>

#include "ui/lists/general_list.h"
#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"

class TARGETS_DOC : public GENERAL_DOC {
  Q_OBJECT
 public:
  using GENERAL_DOC::GENERAL_DOC;

 protected:
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;
};

class TARGETS_LIST : public GENERAL_LIST {
  Q_OBJECT
 public:
  using GENERAL_LIST::GENERAL_LIST;
  // Every blank of a heading becomes a line break on paper.
  QString GetPrintColumnTitle(int column, const QString &title) const override;
  // The Direction and Angle Direction cells of the full form take the symbol font.
  void OnCustomDraw(int row, int column, LIST_CELL_STYLE &style) const override;
};

class TARGETS_VIEW : public GENERAL_VIEW {
  Q_OBJECT
 public:
  enum COMMAND : int {
    ID_TARGET_MODIFY = 34036,
    ID_TARGET_ADD = 34037,
    ID_TARGET_DELETE = 34038,
    ID_TARGET_COPY = 34051,
    ID_TARGET_SEND = 34047,
  };
  static constexpr int POPUP_MENU_ID = 1011;
  // Title indexes of the full form's direction columns.
  static constexpr int DIRECTION_TITLE = 6;
  static constexpr int ANGLE_DIRECTION_TITLE = 11;

  explicit TARGETS_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~TARGETS_VIEW() override;

  void OnInitialUpdate() override;
  QString GetViewName() const override;
  void Fill() override;
  int GetPopupMenuId() const override;
  int GetPopupDefaultCommand() const override;
  GENERAL_LIST *GetList() const override;
  bool CloseWhenEmpty() const override;
  bool OnOpenItem() override;
  void DeleteSelected() override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

  // The column titles of the current product's form (strings 243 and 392).
  static QString ColumnTitles();

  void OnAddTarget();
  void OnModifyTarget();
  void OnCopyTarget();
  void OnDeleteTargets();
  // Sends the first selected target, or its chain, to a serial tool.
  void OnSendTarget();

 private:
  // Runs the dialog on a target; after OK the list is reloaded and, for a new row, that row is
  // selected by its name.
  void RunDialog(int32_t id, bool copy);
  bool OneRowSelected() const;

  TARGETS_LIST *m_List;
};

// The text of a direction code as the list shows it: 0 "↻", 1 "↺", 2 "↻ & ↺"; any other code
// shows as 0.
QString TargetDirectionText(int direction);
