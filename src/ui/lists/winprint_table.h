#pragma once
// WINPRINT_AUTOSIZE prints a table of TAB-separated rows (row 0 the column titles) with columns
// sized to their contents and fitted to the page: clip one column, clip the widest, or shrink
// the font and wrap the widest column at a given size. Titles repeat on every page under the
// page header, pages are numbered "Page %hd of %d" from the real layout, and a table that fits
// the portrait width is printed in portrait although landscape was asked for. One table per
// object and job; local object of its caller; UI thread only.
#include <vector>

#include "ui/lists/winprint.h"

class WINPRINT_AUTOSIZE : public WINPRINT {
 public:
  // Column modes besides a column index.
  static constexpr int CLIP_WIDEST = -99;
  static constexpr int SHRINK = -999;

  WINPRINT_AUTOSIZE() = default;
  ~WINPRINT_AUTOSIZE() override = default;

  // The print dialog, then the table. False (nothing printed) for fewer than two rows, a
  // cancelled dialog or a job that could not start. The caller's table gets the continuation
  // rows of a wrapped column. The job ends with Close() or the destructor.
  bool PrintTable(QWidget *parent, STRING_ARRAY &table, bool gridLines, bool printEmptyColumns,
                  const QString &title, const QString &jobTitle, int columnMode, bool inverseNegatives,
                  const QString &face, int minimumFontSize, bool pageNumbers, int orientation);
  // The same on a named printer, without a dialog.
  bool PrintTableOnPrinter(const QString &printerName, STRING_ARRAY &table, bool gridLines,
                           bool printEmptyColumns, const QString &title, const QString &jobTitle,
                           int columnMode, bool inverseNegatives, const QString &face, int minimumFontSize,
                           bool pageNumbers, int orientation);
  // The same on a printer the caller prepared (a PDF file, a printer with its settings).
  bool PrintTableOnPrepared(QPrinter *printer, STRING_ARRAY &table, bool gridLines, bool printEmptyColumns,
                            const QString &title, const QString &jobTitle, int columnMode,
                            bool inverseNegatives, const QString &face, int minimumFontSize, bool pageNumbers,
                            int orientation);

  int LinesPerPage() override;
  // What the layout chose: the table's font size, the pages, a column's state.
  int GetTableFontSize() const { return TableFontSize; }
  int GetTotalPages() const { return TotalPages; }
  bool IsColumnShown(int column) const;
  int GetClippedColumn() const { return ClippedColumn; }
  int GetWrappedColumn() const { return WrappedColumn; }

 protected:
  void PageHeader() override;
  virtual int HeaderFontSize() { return 12; }
  virtual int BodyFontSize() { return 10; }
  virtual void AfterPageNumber() {}

 private:
  struct COLUMN {
    QStringList TitleLines;  // CR, BEL and BS removed
    QChar Align = u'L';
    int Width = 0;
    int TitleWidth = 0;
    int Position = 0;
    bool Shown = false;
  };
  struct OPTIONS {
    bool GridLines, PrintEmpty, InverseNegatives;
    QString Title;
    int ColumnMode, MinimumFontSize;
  };

  bool Prepare(const STRING_ARRAY &table, const QString &face, bool pageNumbers, int orientation);
  void LayOutAndPrint(const OPTIONS &options);
  int MeasureColumns(const OPTIONS &options);
  void WrapColumn(const OPTIONS &options);
  void PlaceColumns(const OPTIONS &options, LONG_ARRAY &boundaries);
  void PrintRows(const OPTIONS &options);
  void PrintColumnTitles();
  int MaxTitleLines(bool shownOnly) const;
  void SplitRows();

  STRING_ARRAY *Table = nullptr;
  std::vector<QStringList> Cells;  // body rows split at TAB (row 1 is Cells[0])
  std::vector<COLUMN> Columns;
  std::vector<float> ReferencePx;      // each cell's widest line at the first size measured, -1 empty
  double ReferencePoints[2] = {1, 1};  // the plain and bold fonts' sizes then
  int TableFontSize = 10;
  QString Face;
  bool PageNumbers = false;
  bool PortraitRequested = false;
  int ClippedColumn = -1;
  int WrappedColumn = -1;
  int TotalPages = 1;
};
