#pragma once
// LIST_CONTROL: the report list of every list window and list dialog. Rows arrive as TAB-separated
// texts; each column takes a kind (text, integer, date/time, decimal) from its cells as they are
// added and sorts by it; totals rows are bold and always sort last; rows may take alternating
// colours. It is itself the item view (over a table model of its own) and serves the dialog base
// through LIST_CONTROL_SERVICES. Owned by its parent widget; UI thread only.
#include <QColor>
#include <QFont>
#include <QTreeView>
#include <cstdint>
#include <vector>

#include "foundation/win_types.h"
#include "ui/controls/list_services.h"
#include "ui/lists/list_control_kinds.h"

class LIST_CONTROL_MODEL;
class LIST_HEADER_CONTROL;
class QFontMetrics;
class QMenu;
class QPainter;
class QTimer;
class WINPRINT;

// One group of rows: its id and the header shown above its rows.
struct LIST_GROUP {
  int Id = -1;
  QString Header;
};

// The look of one cell, filled by LIST_CONTROL::OnCustomDraw. An invalid colour leaves the
// view's own.
struct LIST_CELL_STYLE {
  QFont Font;
  QColor TextColour;
  QColor BackgroundColour;
};

// One step of the header's drawing, handed to LIST_CONTROL::OnHeaderCustomDraw.
struct LIST_HEADER_DRAW {
  enum STAGE : int { ITEM_PREPAINT = 0x10001, ITEM_POSTPAINT = 0x10002 };
  enum RESULT : int { DO_DEFAULT = 0, SKIP_DEFAULT = 4, NOTIFY_POSTPAINT = 0x10 };
  int Stage = ITEM_PREPAINT;
  int Item = -1;  // the column
  QPainter *Painter = nullptr;
  QRect Rect;
};

class LIST_CONTROL : public QTreeView, public LIST_CONTROL_SERVICES {
  Q_OBJECT
 public:
  using COLUMN_SORT = LIST_SORT_KIND;
  enum FORMAT : int { FORMAT_LEFT = 0, FORMAT_RIGHT = 1, FORMAT_CENTRE = 2 };

  explicit LIST_CONTROL(QWidget *parent = nullptr);
  ~LIST_CONTROL() override;

  // ---- overridable operations ----
  // Adds a row at the end (in the group view: at the end of its group); returns its index. Data
  // rows update the column kinds while detection is on. A group id of 0 or more puts the row into
  // that group once a group has been inserted.
  virtual int AddRow(const QString &text, bool totalsRow = false, int groupId = -1);
  // The row of AddRow from its cells as they stand (no TAB splits them), so that a caller that
  // has the cells apart does not join them only to have them split again.
  int AddRowCells(QStringList cells, bool totalsRow = false, int groupId = -1);
  // An empty row at the index, then SetRow; no kind detection. Returns the row's index. In the
  // group view the row joins the group of the row before it.
  virtual int InsertRow(int index, const QString &text);
  // Cell i takes TAB field i, for the columns that exist; false for a row that does not exist.
  virtual bool SetRow(int index, const QString &text);
  virtual int AddTotalsRow(const QString &text);
  // After a paint, when nothing is connected to Painted().
  virtual void OnPainted();
  virtual void OnSelectionChanged();
  // The kind a derived list fixes for a column, or SORT_NOT_FIXED to use the detected kind.
  virtual int GetFixedColumnSort(int column) const;
  // <0, 0, >0 for kinds SORT_CUSTOM_ROW and SORT_CUSTOM_TEXT. Rows are indexes as they stood
  // before the sort began.
  virtual int CompareRows(int column, int row1, int row2);
  virtual int CompareTexts(int column, QStringView text1, QStringView text2);
  // Printing (the list printing code calls these).
  virtual int GetPrintTitleSize() const;
  virtual int GetPrintTextSize() const;
  virtual QString GetPrintJobName() const;
  virtual QString GetPrintTitle() const;
  virtual int GetPrintOrientation() const;  // 1 landscape
  virtual void PrintAfterRows(int rowCount, WINPRINT &printer);
  virtual bool PrintMetric() const;
  virtual bool PrintEmptyColumns() const;
  virtual bool PrintGrid() const;
  virtual int GetPrintColumnPosition(int column) const;
  virtual QString GetCellText(int row, int column) const;
  virtual QString GetPrintColumnTitle(int column, const QString &title) const;
  // A longer text for the header tip of a column; empty for none.
  virtual QString GetColumnDescription(const QString &title) const;
  // Returns a LIST_HEADER_DRAW::RESULT; the default draws nothing of its own.
  virtual int OnHeaderCustomDraw(LIST_HEADER_DRAW &draw);
  virtual void OnColumnClick(int column);
  virtual void ShowContextMenu(QWidget *window, int x, int y);
  virtual bool KeepColumnHidden(int column) const;
  // The style of one cell. The base gives totals rows the bold font and, with row colours, the
  // row's background; derived lists run it first and then change what they need.
  virtual void OnCustomDraw(int row, int column, LIST_CELL_STYLE &style) const;

  // ---- LIST_CONTROL_SERVICES ----
  void SetupStyles() override;
  void SetHeaderImageList(int bitmapId, int imageWidth) override;
  // A stored "Column Order" is applied only when it is a permutation of the columns.
  bool LoadColumnLayout(const QString &keyPath) override;
  void SaveColumnLayout(const QString &keyPath) override;
  // Plain text on the clipboard; nothing without columns.
  void CopyToClipboard(bool selectedOnly, bool visibleColumnsOnly) override;
  // Prints the rows (or the selected ones) through LIST_CONTROL_PRINT after the print dialog;
  // nothing without columns or rows to print.
  void Print(const QString &title, int titleSize, int textSize, bool selectedOnly, bool grid,
             const QString &face) override;
  // Searches the cells for the text, without regard to ASCII case, from the top visible row;
  // an empty text continues the last search after the cell found then. Selects, shows and
  // flashes the cell found; never wraps to the top.
  bool FindText(const QString &text) override;
  bool FindNext() override;
  // Forgets where the last search found its cell: the next FindNext starts at the first row.
  void ResetFindPosition() {
    m_FoundRow = -1;
    m_FoundColumnPosition = -1;
  }
  // Where the last search found its cell (the row, the display position), -1 before any.
  int GetFoundRow() const { return m_FoundRow; }
  int GetFoundColumnPosition() const { return m_FoundColumnPosition; }
  // 1 to 4 while the cell found flashes, 0 otherwise.
  int GetFlashStep() const { return m_FlashStep; }
  int GetItemCount() const override;
  int GetFirstSelected() const override;
  void SetRedraw(bool redraw) override;

  // ---- commands of the list's own menu ----
  enum COMMAND : int {
    ID_COPY_ALL = 20001,
    ID_PRINT_ALL = 20002,
    ID_COPY_SELECTION = 20003,
    ID_PRINT_SELECTION = 20004,
    ID_RESET_COLUMN_SIZES = 20005,
  };
  // The list's own menu into `menu`; each action carries its command id as data.
  void FillContextMenu(QMenu &menu) const;
  void OnListCommand(int id);
  // The rows as TAB-separated lines and the table printer; the list views' print commands.
  // False when nothing was printed.
  bool PrintTable(const QString &title, bool selectedOnly, bool gridLines, bool printEmptyColumns,
                  int columnMode, bool inverseNegatives, const QString &face, int minimumFontSize,
                  bool visibleOnly);

  // ---- column sizes and order ----
  void AutoSizeColumn(int column, bool includeTitle, bool neverShrink, bool zeroWhenEmpty);
  // Every column, then the sort mark again.
  void AutoSizeColumns(bool includeTitle, bool neverShrink, bool zeroWhenEmpty);
  // Every column to its title and contents; with keepHidden, hidden columns that
  // KeepColumnHidden keeps stay at width 0.
  void ResetColumnSizes(bool keepHidden);
  // The column shown at each display position.
  std::vector<int> GetColumnOrder() const;
  // False (nothing changed) unless the order is a permutation of the columns.
  bool SetColumnOrder(const std::vector<int> &order);

  // ---- paging and tips ----
  int GetTopIndex() const;
  // Rows that fit wholly in the visible area, at least 1.
  int GetCountPerPage() const;
  // Page Up / Page Down as the list handles them itself.
  void PageKey(bool down);
  // The tip for a point of the viewport: a clipped cell's whole text, or with two or more rows
  // selected "Total: %s" / "Count: %s". False when there is none. maxWidth: pixels, 0 = any.
  bool GetCellTipText(const QPoint &point, QString &text, int &maxWidth) const;

  // ---- columns ----
  void SetFullRowSelect();
  // One column per TAB-separated title, width 50; a title starting with CR is right-aligned,
  // with BEL centred.
  void InsertColumns(const QString &titles);
  int InsertColumn(int index, const QString &title, int format = FORMAT_LEFT, int width = 50);
  int GetColumnCount() const;
  QString GetColumnTitle(int column) const;
  void SetColumnTitle(int column, const QString &text);
  void SetColumnFormat(int column, int format);
  int GetColumnFormat(int column) const;
  int GetColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  bool DeleteColumn(int column);
  // With kinds: every column's kind from them and detection off; with null: kinds cleared and
  // detection on.
  void SetColumnSorts(const std::vector<int> *kinds);
  void SetColumnSort(int column, int kind);
  int GetColumnSort(int column) const;  // SORT_NOT_FIXED for a column without a kind
  void SetEmptyCellsLast(bool last) { m_EmptyCellsLast = last; }

  // ---- look ----
  void SetRowColours(const std::vector<COLORREF> &colours);
  const std::vector<COLORREF> &GetRowColours() const { return m_RowColours; }
  void DisableSortHighlight();
  int GetSelectedColumn() const { return m_SelectedColumn; }
  void SetHeaderImage(int column, int image);
  int GetHeaderImage(int column) const;
  void SetHeaderTips(const QString &tips);
  QString GetHeaderTip(int column) const;
  LIST_HEADER_CONTROL *GetHeaderCtrl() const { return m_Header; }
  void SetCheckBoxes(bool on);
  bool HasCheckBoxes() const;
  void SetSingleSelection(bool single);

  // ---- sorting ----
  void SortBy(int column, bool ascending);
  void Sort();
  int GetSortColumn() const { return m_SortColumn; }
  bool IsSortAscending() const { return m_SortAscending; }
  // The kind the sort uses for a column: the fixed kind, else the detected one, else text.
  int GetEffectiveSort(int column) const;
  bool HasTotalsRows() const { return m_HasTotals; }
  bool GetEmptyCellsLast() const { return m_EmptyCellsLast; }

  // ---- rows ----
  QString GetItemText(int row, int column) const;
  bool SetItemText(int row, int column, const QString &text);
  int64_t GetItemData(int row) const;
  bool SetItemData(int row, int64_t data);
  bool IsTotalsRow(int row) const;
  int GetAddingOrder(int row) const;
  bool GetCheck(int row) const;
  bool SetCheck(int row, bool checked);
  bool DeleteItem(int row);
  // All cells of the row in column order joined by TAB; false for a row past the end.
  bool GetRowText(int row, QString &text) const;
  bool IsColumnEmpty(int column, bool skipTotalsRows) const;
  int32_t GetCellInt(int row, int column) const;
  double GetCellDouble(int row, int column) const;
  bool FindAndSelectItem(int column, const QString &text, bool exact);
  // Rows added to an empty list between these two reach the view at once (one reset, not one
  // insertion a row); every call on the rows works as usual meanwhile. Pairs; no nesting.
  void BeginAddingRows();
  void EndAddingRows();
  // Empties the list: numbering, totals and the find position start again; columns, kinds and
  // the sort stay.
  void ResetList();

  // ---- selection ----
  int GetFocusedRow() const;
  void SetFocusedRow(int row);
  bool IsItemSelected(int row) const;
  void SelectItem(int row, bool select);
  void UnselectItem(int row);
  void ClearSelection();
  void ClearItemState(int row);
  int GetSelectedCount() const;
  std::vector<int> GetSelectedRows() const;  // ascending
  void EnsureVisible(int row);

  // ---- groups ----
  // The group view on or off. On, with groups inserted, the rows stand in group order (rows of
  // no known group last), each group's first row shows the group's header above it, sorts stay
  // inside the groups, copies and prints carry the headers and the paging keys step from the
  // first row wholly in view. Always true.
  bool EnableGroupView(bool enable);
  bool IsGroupViewEnabled() const { return m_GroupView; }
  // Appends a group; false for a negative id or one the list has already.
  bool InsertGroup(const QString &header, int groupId);
  bool HasGroups() const { return m_GroupsUsed; }
  const std::vector<LIST_GROUP> &GetGroups() const { return m_Groups; }
  // The group view is on and groups exist.
  bool ShowsGroups() const { return m_GroupView && m_GroupsUsed; }
  // The row's group id, -1 for none.
  int GetRowGroup(int row) const;
  // The row is the first of a shown group (its header stands above it) or the first row of no
  // group after them (a band without a header sets it apart).
  bool IsGroupStart(int row) const;
  // The header of the row's group while groups are shown; empty otherwise.
  QString GetGroupHeader(int row) const;
  // For output in row order: true, with the header, when the row's group differs from the group
  // of the row written before it (lastRank starts at -1).
  bool GroupHeaderBefore(int row, int &lastRank, QString &header) const;
  // The height of the header band, pixels.
  int GroupBandHeight() const;
  // A cell's rectangle without the header band above a group's first row.
  QRect CellRect(const QModelIndex &index) const;

  // For the model and the header.
  LIST_CONTROL_MODEL *Model() const { return m_Model; }
  LIST_CELL_STYLE CellStyle(int row, int column) const;
  void RowCheckChanged(int row);

 signals:
  // After every paint of the rows.
  void Painted();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void changeEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool viewportEvent(QEvent *event) override;
  void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

 private:
  void ApplyStandardStyles();
  int ContentWidth(int column) const;
  // The width of the column's widest text (without margins), -1 when it holds none. Lists longer
  // than AUTOSIZE_SAMPLE_ROWS are measured on a sample of that many rows spread over them.
  int WidestText(int column, const QFontMetrics &metrics) const;
  static constexpr int AUTOSIZE_SAMPLE_ROWS = 2000;
  bool FindFrom(int row, int position);
  void ShowFoundCell(int row, int column);
  void FlashStep();
  void PaintFlash(QPainter &painter);
  QString TotalsTip(int column) const;
  // The rows to print or copy: all, or the selected ones, in list order.
  std::vector<int> RowsToOutput(bool selectedOnly) const;
  void HandleSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
  void UpdateSelectedColumn();
  void ApplyRowColourBackground();
  QStringList SplitRow(const QString &text) const;
  // Drops the fields beyond the last column; a list without columns keeps its item text.
  void KeepColumnFields(QStringList &fields) const;
  void InstallRowDelegate();
  // Groups: the place of a group id (its index; the group count for none), the rows put in group
  // order again, an order kept in groups, and where a new row of a group goes.
  int GroupRank(int groupId) const;
  void ArrangeGroups();
  void KeepGroupsTogether(std::vector<int> &order) const;
  int GroupInsertPosition(int groupId) const;
  // The row height without a group band.
  int PlainRowHeight() const;

  LIST_CONTROL_MODEL *m_Model = nullptr;
  LIST_HEADER_CONTROL *m_Header = nullptr;
  int32_t m_NextRowNumber = 0;
  int32_t m_NextTotalsNumber = -1;
  int m_SortColumn = 0;
  bool m_SortAscending = true;
  bool m_EmptyCellsLast = true;
  std::vector<int> m_Kinds;
  bool m_DetectKinds = true;
  bool m_HighlightSortColumn = true;
  int m_SelectedColumn = -1;
  int m_PrintTitleSize = 0;
  int m_PrintTextSize = 0;
  std::vector<COLORREF> m_RowColours;
  bool m_HasTotals = false;
  int m_FoundRow = -1;
  int m_FoundColumnPosition = -1;
  QString m_SearchText;
  QString m_PrintFace;
  // The cell found last, drawn in the flash colours while the step runs from 1 to 4.
  QPersistentModelIndex m_FlashCell;
  int m_FlashStep = 0;
  QTimer *m_FlashTimer = nullptr;
  QStringList m_HeaderTips;
  LIST_DATE_READER m_DateReader;
  bool m_GroupView = false;
  bool m_GroupsUsed = false;
  std::vector<LIST_GROUP> m_Groups;
};
