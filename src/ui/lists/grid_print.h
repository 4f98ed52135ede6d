#pragma once
// GRID_PRINT: the printing engine made for one grid. The grid lays its pages out when printing
// begins (columns sized to their cells in the printer font; the non-fixed columns cut into pages
// across, each as wide as the page less the fixed columns and the margins); every page then
// repeats the title, "Page %d of %d", the fixed rows and the fixed columns, inside grid boxes.
// Pages run across first: the first rows on every page across, then the next rows. Local object
// of GRIDCONTROL_HVQ::Print (or of a caller with its own job); UI thread only.
#include <QFont>
#include <QString>
#include <vector>

#include "ui/lists/winprint.h"

class GRIDCONTROL_HVQ;

class GRID_PRINT : public WINPRINT {
 public:
  explicit GRID_PRINT(GRIDCONTROL_HVQ &grid);
  ~GRID_PRINT() override;

  // Prints the grid on the open job between the grid's begin and end of printing, then ends the
  // job.
  void PrintGrid(const QString &title);
  int GetTotalPages() const { return TotalPages; }
  // Rows of the grid (non-fixed, shown) that fit on one page under its header.
  int GetRowsPerPage() const { return RowsPerPage; }

 protected:
  void PageHeader() override;

 private:
  void PrintPages();
  // One row: the fixed columns, then the columns of the current page across, each in its box.
  void PrintRow(int row);
  void UseBand(size_t band);

  GRIDCONTROL_HVQ &Grid;
  std::vector<int> Columns;  // the columns of the current page across, fixed ones first
  std::vector<int> Lefts;    // their left edges, engine units from the left margin
  std::vector<int> Widths;   // and their widths
  int Size = 6, Style = 0;
  QString Face;
  int TotalPages = 1;
  int RowsPerPage = 1;
};

// The printing engine's size (points), style bits and face of a font.
void WinprintFontOf(const QFont &font, int &size, int &style, QString &face);
