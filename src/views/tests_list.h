#pragma once
// TESTS_LIST: the list of a tests window. After every fill it hides (width 0) the columns that
// the view's flags say hold nothing and auto-sizes the ones that come back, leaving a column the
// user sized alone; it draws the direction arrows in the symbol font and keeps each test row's
// full-precision torque and angle for the commands. Owned by its TESTS_VIEW; UI thread only.
#include <QFont>
#include <QHash>
#include <cstdint>
#include <vector>

#include "ui/lists/general_list.h"

class TESTS_VIEW;

// The unrounded numbers a test row was formatted from (its angle as normalised: 0 in a
// calibration list).
struct TEST_ROW_NUMBERS {
  double Torque = 0;
  double Angle = 0;
};

class TESTS_LIST : public GENERAL_LIST {
  Q_OBJECT
 public:
  explicit TESTS_LIST(QWidget *parent = nullptr);
  ~TESTS_LIST() override;

  // Set by the view's initial update: the flags and the key are read through it.
  void SetView(TESTS_VIEW *view) { m_View = view; }
  TESTS_VIEW *GetView() const { return m_View; }

  // ---- rows ----
  // Adds a test row from its cells (FormatTestRowCells; a TAB in a cell becomes a blank), item
  // data the test's id, and keeps its numbers; returns its index.
  int AddTestRow(QStringList cells, int32_t testId, const TEST_ROW_NUMBERS &numbers);
  // A blank separator row between two runs (item data 0).
  int AddSeparatorRow();
  // The test id of a row; 0 for a separator or a row past the end.
  int32_t GetTestId(int row) const;
  // The numbers of a test row; false for a separator or a row past the end.
  bool GetRowNumbers(int row, TEST_ROW_NUMBERS &numbers) const;

  // ---- GENERAL_LIST ----
  // Hides and shows the optional columns by the view's flags and the rows' cells.
  void AdjustColumns() override;
  void OnBeforeReset() override;
  // First sizing without a stored layout: the columns that hold something.
  void AutoSizeDefaultColumns(bool widthsDefaulted) override;
  // "Reset Column Sizes" keeps the hidden columns at width 0.
  bool KeepColumnHidden(int column) const override;
  // The direction column in the symbol face at the list font's size.
  void OnCustomDraw(int row, int column, LIST_CELL_STYLE &style) const override;
  // Whether the last adjustment hid the column (by its title number).
  bool IsColumnHidden(int title) const;

 private:
  void ShowColumn(int title, bool show);

  TESTS_VIEW *m_View = nullptr;
  QHash<int32_t, TEST_ROW_NUMBERS> m_Numbers;
  std::vector<bool> m_Hidden;  // per title
};
