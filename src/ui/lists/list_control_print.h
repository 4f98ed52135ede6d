#pragma once
// LIST_CONTROL_PRINT: the printing engine made for one list. It measures every column in the
// list's display order, lays the columns out 4 mm apart (portrait when they need less than
// 170.1 mm), prints totals rows and the headers of shown groups in bold, repeats the column titles
// on every page and numbers the pages "Page %hd of %d" with the total of the real layout. Local object of LIST_CONTROL::Print;
// UI thread only.
#include <QStringList>
#include <vector>

#include "ui/lists/winprint.h"

class LIST_CONTROL;

class LIST_CONTROL_PRINT : public WINPRINT {
 public:
  // The rows to print, in list order.
  LIST_CONTROL_PRINT(LIST_CONTROL &list, std::vector<int> rows);
  ~LIST_CONTROL_PRINT() override;

  // Lays out and prints on the open job, then ends it. The list's PrintAfterRows runs twice:
  // once in the measure pass that counts the pages (nothing drawn), once for real.
  void PrintList(const QString &title, bool grid, const QString &face);

  int HeaderLineCount() override { return 3; }
  int GetTotalPages() const { return TotalPages; }
  // Per display column: its tab position, alignment (0 left, 1 right, 2 centre) and whether it
  // is printed.
  const std::vector<int16_t> &GetPositions() const { return Positions; }
  const std::vector<int32_t> &GetAlignments() const { return Alignments; }
  const std::vector<bool> &GetPrinted() const { return Printed; }

 protected:
  void PageHeader() override;

 private:
  void MeasureColumns(bool grid, LONG_ARRAY &boundaries);
  void PlaceFixedColumns();
  void PrintRows();
  WINPRINT_TAB TabFor(int column) const;

  LIST_CONTROL &List;
  std::vector<int> Rows;
  std::vector<int> Order;  // display position -> list column
  QStringList ColumnTitles;
  std::vector<int16_t> Positions;
  std::vector<int32_t> Alignments;
  int32_t RowCount = 0;
  std::vector<bool> Printed;
  QString Face;
  int TotalPages = 1;
  int FirstX = 10;  // where the first column starts: group headers start there too
};
