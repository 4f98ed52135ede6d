#pragma once
// GENERAL_VIEW: the view base of every list window (tests, targets, tool templates, transducers,
// inventory, work ids, recalibration lists). A derived view owns one GENERAL_LIST and gives its
// column titles, its rows (Fill), its popup menu and a few policies; the base lays the list over
// the whole view, routes the common list commands to it (print, copy, colours, find, refresh,
// column sizes, open, close, export), and closes a window whose first fill finds no data. Its
// document is a GENERAL_DOC. Owned by its frame (Qt parent); UI thread only.
#include <QByteArray>
#include <QPointer>
#include <cstdint>
#include <vector>

#include "ui/lists/general_list.h"
#include "ui/lists/ui_view.h"

class GENERAL_VIEW : public UI_VIEW {
  Q_OBJECT
 public:
  // The commands every list view handles (menu 1003 "General List Popup" and the View menu).
  enum COMMAND : int {
    ID_FIND = 117,
    ID_EXPORT_CSV = 604,
    ID_REFRESH = 32873,
    ID_COPY_ALL = 32932,
    ID_PRINT_ALL = 32933,
    ID_COLOURED_BACKGROUND = 33100,
    ID_COPY_SELECTION = 33113,
    ID_PRINT_SELECTION = 33114,
    ID_COLOUR_1 = 33185,
    ID_COLOUR_2 = 33186,
    ID_COLOURS_DEFAULT = 33187,
    ID_CLOSE_VIEW = 33229,
    ID_RESET_COLUMN_SIZES = 33388,
    ID_COLOURS_SET_AS_DEFAULT = 33486,
    ID_FIND_NEXT = 33622,
    ID_EXPORT_HTML = 33732,
    ID_OPEN_ITEM = 34036,
  };
  // The list's control id.
  static constexpr int LIST_ID = 7018;

  explicit GENERAL_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~GENERAL_VIEW() override;

  // ---- UI_VIEW ----
  // Creates the list over the view (hidden until it has its columns and rows) and sets it up. A
  // derived view runs it first, then calls SetColumnsAndShow.
  void OnInitialUpdate() override;
  // Refills the list (or RefreshWithoutList), stamps the load time, updates the status pane.
  void Refresh() override;
  GENERAL_LIST *GetList() const override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

  // ---- what a derived view gives ----
  // The frame was activated (or deactivated): the status pane is brought up to date.
  virtual void OnActivateView(bool activate);
  // The settings key name of the list kind; null for none.
  virtual QString GetViewName() const;
  // Loads the rows into the list (one field per title, TAB-separated).
  virtual void Fill();
  virtual int GetPopupMenuId() const;
  virtual int GetPopupDefaultCommand() const;
  virtual bool GetPopupMenuData() const;
  virtual bool AllowColumnChoice() const;
  virtual bool IsColumnAvailable(int column) const;
  virtual bool IsColumnShownByDefault(int column) const;
  virtual bool GetDefaultColumnOrder(std::vector<int32_t> &order, int count) const;
  virtual bool AllowStoredSort() const;
  // Extra window style bits of the list (GENERAL_LIST::STYLE_...).
  virtual int GetListStyle() const;
  virtual void PrintAll();
  virtual void OnUpdatePrintAll(COMMAND_UI &ui);
  virtual void CopyAll();
  virtual void OnUpdateCopyAll(COMMAND_UI &ui);
  virtual void CopySelection();
  virtual void OnUpdateCopySelection(COMMAND_UI &ui);
  virtual void PrintSelection();
  virtual void OnUpdatePrintSelection(COMMAND_UI &ui);
  virtual void RefreshWithoutList();
  // Appends the view's own data to its saved-list record.
  virtual void WriteSavedListExtra(QByteArray &archive);
  virtual bool CloseWhenEmpty() const;
  // A row was opened (Enter, double-click): true when the view opened the item itself; false
  // leaves it to the row information window.
  virtual bool OnOpenItem();
  virtual void DeleteSelected();

  // The last step of every derived view's initial update: the columns, the rows, then the frame
  // shown maximized, or (nothing found) the window closes itself before it is seen.
  void SetColumnsAndShow(const QString &titles);
  bool LastFindSucceeded() const { return m_FindSucceeded; }

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

  // The row information window, the list export by mail, the saved-list writer
  // (list_view_hooks.cpp).
  void ShowRowInformation();
  void ExportByMail(bool html);
  void WriteSavedList();

 private:
  void OnListEmptyCheck();
  void OnFind();
  void OnFindNext();
  void OnColouredBackground();
  void OnColour1();
  void OnColour2();
  void OnColoursDefault();
  void OnResetColumnSizes();
  void OnSetColoursAsDefault();
  void OnOpenCommand();
  void OnCloseCommand();
  void PrintRows(bool selectedOnly);
  void CopyRows(bool selectedOnly);
  void NotFound();
  void OnDestroy();

  bool m_FindSucceeded = false;
  bool m_Destroyed = false;
  bool m_Connected = false;
  QPointer<QWidget> m_PreviousChild;
};
