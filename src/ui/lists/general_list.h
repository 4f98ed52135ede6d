#pragma once
// GENERAL_LIST: the list of every list view. It knows every column title the view can show and
// which are shown; it keeps, per list kind, the shown columns, widths, order, sort and row
// colours in the settings store (or takes them from a document's saved layout); it loads its
// rows through its owner view's Fill and refills keeping the selection, sort and scroll
// position. Derived lists (tests, targets, ...) override its questions. Owned by its view (Qt
// parent); UI thread only.
#include <QStringList>
#include <cstdint>
#include <vector>

#include "foundation/win_types.h"
#include "ui/lists/list_control.h"

class GENERAL_VIEW;
class UI_DOCUMENT;
struct COMMAND_UI;

class GENERAL_LIST : public LIST_CONTROL {
  Q_OBJECT
 public:
  // The built-in row colours: red, green, blue 230, 230, 230 and 255, 226, 213.
  static constexpr COLORREF DEFAULT_COLOUR_1 = 15132390;
  static constexpr COLORREF DEFAULT_COLOUR_2 = 14017279;
  // Window style bits a view may give its list (GENERAL_VIEW::GetListStyle).
  static constexpr int STYLE_SINGLE_SELECTION = 0x0004;
  static constexpr int STYLE_NO_SORT_HEADER = 0x8000;
  // Above this many rows a new list keeps the fill's order rather than the stored sort.
  static constexpr int STORED_SORT_ROW_LIMIT = 2500;
  // A shown column's width when neither the store nor a saved layout has one.
  static constexpr int DEFAULT_COLUMN_WIDTH = 20;

  explicit GENERAL_LIST(QWidget *parent = nullptr);
  ~GENERAL_LIST() override;

  // ---- owner (set by the view as it creates the list) ----
  void SetOwner(GENERAL_VIEW *view, UI_DOCUMENT *document);
  GENERAL_VIEW *GetOwnerView() const;
  UI_DOCUMENT *GetDocument() const;
  // The view's extra style bits: single selection, a header that does not sort.
  void SetListStyle(int style);
  int GetListStyle() const { return m_Style; }
  bool IsHeaderSortable() const { return (m_Style & STYLE_NO_SORT_HEADER) == 0; }

  // ---- overridable questions and hooks ----
  // The list kind's key name: the owner view's GetViewName; null without a view.
  virtual QString GetRegistryName() const;
  virtual int GetPopupMenuId() const;
  // The title a column command shows or hides, -1 when none.
  virtual int GetColumnForCommand(int commandId) const;
  // The view's default display order of `count` columns (the identity on entry); true applies it.
  virtual bool GetDefaultColumnOrder(std::vector<int32_t> &order, int count) const;
  // Loads the rows through the owner view's Fill.
  virtual void Reload();
  virtual bool AllowColumnChoice() const;
  virtual bool IsColumnAvailable(int title) const;
  virtual bool IsColumnShownByDefault(int title) const;
  // The list has rows and the last one is a totals row.
  virtual bool HasTotalsRow() const;
  // Just before every row is deleted: a derived list lets go of what its rows' data refer to.
  virtual void OnBeforeReset();
  // Loads the rows again, keeping the selected row, the sort and the scroll position.
  virtual void Refill();
  virtual bool ReselectByFirstCell() const;
  // A list column's alignment (LIST_CONTROL::FORMAT_...), -1 for the one its kind gives.
  virtual int GetColumnAlignment(int column) const;
  virtual void AutoSizeDefaultColumns(bool widthsDefaulted);
  virtual void OnColumnsReady();
  // A row's check box changed (GetCheckRow tells which).
  virtual void OnCheckChanged();
  virtual bool RestoreSort() const;
  // After every load, before the list is sorted: the data views fit their columns here.
  virtual void AdjustColumns();

  // ---- LIST_CONTROL ----
  // Drops the fields of hidden titles, then adds the row.
  int AddRow(const QString &text, bool totalsRow = false, int groupId = -1) override;
  // The same with the row's cells apart, one per title (no TAB splits them).
  int AddCells(QStringList cells, bool totalsRow = false, int groupId = -1);
  // The title of the owner view's document, else "List".
  QString GetPrintTitle() const override;
  // The view's popup menu through the application, or the list's own menu.
  void ShowContextMenu(QWidget *window, int x, int y) override;
  // The list's own menu with the view's mail exports and the column chooser (list_view_hooks.cpp).
  void ShowOwnContextMenu(const QPoint &screenPos);

  // ---- titles and columns ----
  // Replaces the titles by the TAB-separated ones (untrimmed) and builds the columns.
  void SetColumnTitles(const QString &titles);
  void SetColumnTitleList(const QStringList &titles);
  void ClearColumnTitles();
  void AddColumnTitle(const QString &title);
  // Columns from the stored layout (or the document's), the rows, the order, the sort.
  void BuildColumns();
  // Colours, styles, sort marks and font.
  void SetUp();
  void SaveSettings();
  void RestoreSortSetting();
  // Shows a hidden title or hides a shown one (a negative title: the command's). True when the
  // caller must refill.
  bool ToggleColumn(int commandId, int title, bool refill);
  bool ToggleColumnByTitle(const QString &title);
  // The column chooser; on OK the chosen columns and order are applied and saved.
  void ChooseColumns();
  // Ticks a column command whose title is shown; false when no title belongs to the command.
  bool OnUpdateColumnCommand(COMMAND_UI &ui) const;
  int FindColumn(const QString &title) const;
  // Renames a title (by its number) and, when it is shown, its column's header; false for a
  // title that does not exist.
  bool SetTitleText(int title, const QString &text);
  bool IsTitleShown(const QString &title) const;
  int GetShownPosition(const QString &title) const;
  int GetListColumn(int title) const;
  // The rows less a totals row.
  int GetDataItemCount() const;
  const QStringList &GetTitles() const { return m_Titles; }
  bool IsShown(int title) const;
  int GetShownCount() const { return m_ShownCount; }
  bool WidthsDefaulted() const { return m_WidthsDefaulted; }
  int GetCheckRow() const { return m_CheckRow; }
  // The list kind's key path below HKEY_CURRENT_USER.
  QString GetSettingsKey() const;

  // ---- colours ----
  // The colour dialog on the colour (Colour1 or Colour2) stored under the value name.
  void ChooseColour(COLORREF &colour, const QString &valueName);
  void ToggleColouredBackground();
  void ResetColours();
  // The row colours are on (the coloured background on a screen of more than 256 colours).
  bool AreColoursOn() const { return !GetRowColours().empty(); }

  // ---- finding and Esc ----
  // FindText; when nothing is found the find position is forgotten and the search runs again
  // from the first row.
  bool FindTextFromTop(const QString &text);
  // Whether the user pressed Esc since the last reload. Lets pending input through at most every
  // 100 ms and sees Esc on the way; a fill may call it between rows and stop when it answers true.
  bool CheckEscape();
  bool IsEscPressed() const { return m_EscPressed; }

  // The list's window goes (called by its view once): the layout is saved when the list holds
  // data rows, then the rows are let go.
  void OnDestroy();

  // The row colours as data (the data model's fields).
  bool ColouredBackground = false;
  COLORREF Colour1 = DEFAULT_COLOUR_1;
  COLORREF Colour2 = DEFAULT_COLOUR_2;

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  bool HasSavedListName() const;
  bool HasSavedLayout() const;
  void ApplyRowColours();
  void ApplyAlignments();
  void ReadShownAndWidths();
  void ApplyColumnOrder();
  bool ReadStoredOrder(std::vector<int32_t> &order, int &storedCount) const;
  void RestoreSortOnBuild();
  bool IsEmptyForClose() const;
  void SelectFirstRow();

  GENERAL_VIEW *m_View = nullptr;
  UI_DOCUMENT *m_Document = nullptr;
  int m_Style = 0;
  bool m_EscPressed = false;
  uint64_t m_LastInputCheck = 0;
  std::vector<int32_t> m_ListColumn;  // per title: its list column, -1 hidden
  std::vector<int32_t> m_Shown;       // per title: 1 shown, 0 hidden
  QStringList m_Titles;
  bool m_WidthsDefaulted = true;
  int32_t m_ShownCount = 0;
  int32_t m_CheckRow = -1;
  bool m_Destroyed = false;
};
