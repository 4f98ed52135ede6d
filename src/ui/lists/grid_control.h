#pragma once
// GRIDCONTROL_HVQ: the program's spreadsheet-like grid on a table widget: fixed (header) rows and
// columns kept as cells, copy of cell ranges as quoted tab-separated text, a case-insensitive
// find, row-selection queries, cell replacement, printer-font column widths, title tips after
// the double-click time, a total of the selected cells, a paler selection without the focus and
// gradient header and read-only cells. GRID_TITLE_TIP is its tip window. UI thread only.
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <array>
#include <map>
#include <optional>
#include <vector>

class WINPRINT;

struct GRID_RANGE {
  int MinRow = -1, MinColumn = -1, MaxRow = -1, MaxColumn = -1;
  bool IsValid() const { return MinRow >= 0 && MinColumn >= 0 && MaxRow >= MinRow && MaxColumn >= MinColumn; }
};

// How a grid goes on paper, made when printing begins on a job: logical units of the printing
// engine (0.1 mm), positions from the engine's left margin.
struct GRID_PRINT_LAYOUT {
  std::vector<int> Widths;  // per column, padding included; 0 for a column that is not printed
  int CharWidth = 0;        // the average character width of the printer font
  int Margin = 0;           // left and right, each
  int FixedWidth = 0;       // the fixed columns together
  int PageWidth = 0;        // what a page leaves for the other columns
  int PageMultiplier = 0;   // how often the other columns overflow that width
  // The non-fixed columns of each page across: the first and the last, in column order.
  std::vector<std::pair<int, int>> Bands;
};

class GRID_TITLE_TIP : public QWidget {
  Q_OBJECT
 public:
  explicit GRID_TITLE_TIP(QWidget *parent);
  // Places the tip 20 pixels below the pointer and shows it after the double-click time when
  // the pointer is still inside the hover area (screen coordinates). The text is used when
  // forced, when it is the second text, or when it is wider than the cell's text rectangle.
  bool Show(const QRect &textRect, const QString &text, const QString &secondText, const QRect &hoverRect,
            const QFont &font, const QColor &textColour, const QColor &background, bool force);
  bool IsPending() const { return m_Timer.isActive(); }
  const QString &GetText() const { return m_Text; }
  // The timer's work: shows the tip when the pointer is inside the hover area and takes the
  // mouse until the pointer leaves that area, a button is pressed or the wheel turns (the press
  // and the wheel go on to the grid).
  void OnTimer(const QPoint &pointer);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  QTimer m_Timer;
  QString m_Text;
  QRect m_Hover;
  QFont m_Font;
  QColor m_TextColour, m_Background;
};

class GRIDCONTROL_HVQ : public QTableWidget {
  Q_OBJECT
 public:
  explicit GRIDCONTROL_HVQ(QWidget *parent = nullptr);
  ~GRIDCONTROL_HVQ() override;

  // Fixed rows and columns: the first cells of the grid, read-only, drawn as headers.
  void SetFixedRowCount(int count);
  void SetFixedColumnCount(int count);
  int GetFixedRowCount() const { return m_FixedRows; }
  int GetFixedColumnCount() const { return m_FixedColumns; }

  // The four default cells: a cell without a font of its own is drawn in its default cell's
  // font, which is the grid's font until one is set.
  enum DEFAULT_CELL : int { CELL_NORMAL, CELL_FIXED_ROW, CELL_FIXED_COLUMN, CELL_FIXED_CORNER };
  QFont GetDefaultCellFont(int kind) const;
  void SetDefaultCellFont(int kind, const QFont &font);
  int GetDefaultCellKind(int row, int column) const;

  // The font the grid prints in (Arial, 6 points, until another is set).
  virtual void SetPrinterFont(const QFont &font);
  const QFont &GetPrinterFont() const { return m_PrinterFont; }
  // While printing, the widest cell of the column in the printer font (0 for a hidden column,
  // -1 outside the grid): on a print job in the engine's units, else in pixels. Otherwise the
  // column's width.
  virtual int GetPrintColumnWidth(int column);
  virtual bool DeleteRow(int row);
  virtual QString GetTitleTipSecondText(int row, int column) const;
  // Printing starts: the default cells take the printer font (their own is kept) and, on an
  // open job, the pages are laid out (GetPrintLayout). Without a job only the fonts change.
  virtual void OnBeginPrinting(WINPRINT *printer = nullptr);
  // The default cells' own fonts back, the widths forgotten, the shown columns sized again.
  virtual void OnEndPrinting();
  bool IsPrinting() const { return m_Printing; }
  const GRID_PRINT_LAYOUT &GetPrintLayout() const { return m_PrintLayout; }
  // The print dialog, then the grid on the chosen printer; the title heads every page (the
  // window's title when empty).
  void Print(const QString &title = QString());

  void CopyAllToClipboard(bool withFixedRows);
  void CopySelectionToClipboard(bool withFixedRows);
  void CopyRangeToClipboard(const GRID_RANGE &range, bool withFixedRows, bool withFixedColumns);
  // The clipboard text: quoted cells (inner quotes doubled), TAB between, CR LF after each row.
  QString RangeText(const GRID_RANGE &range, bool withFixedRows, bool withFixedColumns);

  bool FindText(const QString &text);
  bool FindNext();
  void SelectCell(int row, int column);
  GRID_RANGE GetSelectedCellRange() const;
  int GetFirstSelectedRow() const;
  int GetSelectedRowCount() const;
  // One cell; for the whole grid (both negative): whether a cell is still modified.
  bool GetModified(int row = -1, int column = -1);
  void SetModified(bool modified, int row = -1, int column = -1);
  bool IsAnyCellEditing() const;
  QString GetCellText(int row, int column) const;
  QString GetCellTextForCopy(int row, int column) const;
  QString GetCellTextTrimmed(int row, int column) const;
  // The new cell takes the old one's place (and data); false when there is no such cell.
  bool ReplaceCell(int row, int column, QTableWidgetItem *cell);

  // "Total: ..., Rows: n" (or "Rows: n" when no selected cell holds a number) for more than one
  // selected cell; empty otherwise.
  QString SelectionTotalsText() const;

  void SetGradient(bool on, const QColor &colour = QColor());
  bool HasGradient() const { return m_Gradient; }
  QColor GetGradientColour() const;
  // The default of grids created later.
  static void SetDefaultGradient(bool on, const QColor &colour = QColor());
  // The selection colour as drawn while the grid has not the focus.
  static QColor PaleSelectionColour(const QColor &colour);
  bool IsFixedCell(int row, int column) const;
  GRID_TITLE_TIP *GetTitleTip() const { return m_Tip; }
  // What the mouse resting at a viewport point shows: the cell's tip, else the totals.
  bool ShowTipAt(const QPoint &viewportPos);

 protected:
  void mouseMoveEvent(QMouseEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

 private:
  void FlashCell(int row, int column);
  void LayOutPages(WINPRINT &printer);

  int m_FixedRows = 0, m_FixedColumns = 0;
  bool m_Printing = false;
  QFont m_PrinterFont;
  std::array<std::optional<QFont>, 4> m_DefaultFonts;
  std::array<std::optional<QFont>, 4> m_KeptFonts;
  WINPRINT *m_PrintJob = nullptr;
  GRID_PRINT_LAYOUT m_PrintLayout;
  std::map<int, int> m_PrintWidths;
  int m_FindRow = -1, m_FindColumn = -1;
  QString m_LastSearch;
  bool m_Modified = false;
  bool m_Gradient = false;
  QColor m_GradientColour;
  GRID_TITLE_TIP *m_Tip = nullptr;
};
