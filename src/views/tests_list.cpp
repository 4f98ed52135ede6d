/*
 * Keeps the rows and the column layout of a tests window's list. A row's item data is its test id,
 * which is also the key to the unrounded numbers stored beside the list, so a lookup goes from row
 * to id to numbers. Columns are addressed by title number and translated to the list's column
 * index, which is negative when the title has no column. AdjustColumns records per title what is
 * hidden, and default sizing and KeepColumnHidden read that record, so they depend on an
 * adjustment having run.
 */
#include "views/tests_list.h"

#include "foundation/edition.h"
#include "ui/controls/app_ui_services.h"
#include "ui/lists/test_row_format.h"
#include "views/tests_view.h"

TESTS_LIST::TESTS_LIST(QWidget *parent) : GENERAL_LIST(parent) {}

TESTS_LIST::~TESTS_LIST() = default;

// ---- rows ----

int TESTS_LIST::AddTestRow(QStringList cells, int32_t testId, const TEST_ROW_NUMBERS &numbers) {
  BlankTabs(cells);
  const int row = AddCells(std::move(cells));
  SetItemData(row, testId);
  m_Numbers.insert(testId, numbers);
  return row;
}

int TESTS_LIST::AddSeparatorRow() {
  const int row = AddRow(QString());
  SetItemData(row, 0);
  return row;
}

int32_t TESTS_LIST::GetTestId(int row) const {
  return row >= 0 && row < GetItemCount() ? int32_t(GetItemData(row)) : 0;
}

bool TESTS_LIST::GetRowNumbers(int row, TEST_ROW_NUMBERS &numbers) const {
  const int32_t id = GetTestId(row);
  // Id 0 stands for a separator or a row out of range, so it is never looked up.
  const auto found = id != 0 ? m_Numbers.constFind(id) : m_Numbers.constEnd();
  if (found == m_Numbers.constEnd()) return false;
  numbers = *found;
  return true;
}

// Only the numbers go; the hidden flags stay as they were until the next adjustment.
void TESTS_LIST::OnBeforeReset() { m_Numbers.clear(); }

// ---- columns ----

bool TESTS_LIST::IsColumnHidden(int title) const {
  return title >= 0 && size_t(title) < m_Hidden.size() && m_Hidden[size_t(title)];
}

void TESTS_LIST::ShowColumn(int title, bool show) {
  const int column = GetListColumn(title);
  if (column < 0) return;
  // Grown before the write below, which indexes by title; the added entries start as not hidden.
  if (m_Hidden.size() < size_t(GetTitles().size())) m_Hidden.resize(size_t(GetTitles().size()), false);
  m_Hidden[size_t(title)] = !show;
  if (!show) {
    SetColumnWidth(column, 0);
  } else if (GetColumnWidth(column) == 0) {
    // A column coming back takes the width of its title and cells; one the user sized keeps it.
    AutoSizeColumn(column, true, false, false);
  }
}

void TESTS_LIST::AdjustColumns() {
  if (!m_View) return;
  const bool wev = EDITION::IsWev();
  const int angleLower = wev ? int(WEV_TEST_COL_ANGLE_LOWER_LIMIT) : int(TEST_COL_ANGLE_LOWER_LIMIT);
  const int angleUpper = wev ? int(WEV_TEST_COL_ANGLE_UPPER_LIMIT) : int(TEST_COL_ANGLE_UPPER_LIMIT);
  // Both flags are needed: with HasAngleTarget set but HasAngle clear, the target, pass/fail and
  // limit columns are all hidden.
  const bool angleTarget = m_View->HasAngle && m_View->HasAngleTarget;
  ShowColumn(TEST_COL_ANGLE, m_View->HasAngle);
  for (const int title : {int(TEST_COL_ANGLE_TARGET), int(TEST_COL_ANGLE_PASS_FAIL), angleLower, angleUpper})
    ShowColumn(title, angleTarget);
  if (wev) return;
  ShowColumn(TEST_COL_SPEED, m_View->HasSpeed);
  ShowColumn(TEST_COL_POWER, m_View->HasPower);
  ShowColumn(TEST_COL_TURNS, m_View->HasTurns);
  const bool calibration = m_View->GetKey().CalibrationId != 0;
  ShowColumn(TEST_COL_SET_POINT, calibration);
  ShowColumn(TEST_COL_CERTIFICATE, calibration);
  // The view has no flag for these two, so the cells decide, and a column hidden earlier returns
  // once a fill gives it content.
  for (const int title : {int(TEST_COL_PULSE_COUNT), int(TEST_COL_TORQUE_RATE)}) {
    const int column = GetListColumn(title);
    ShowColumn(title, column >= 0 && !IsColumnEmpty(column, true));
  }
}

void TESTS_LIST::AutoSizeDefaultColumns(bool widthsDefaulted) {
  if (!widthsDefaulted) return;
  const QStringList &titles = GetTitles();
  for (int title = 0; title < titles.size(); ++title) {
    const int column = GetListColumn(title);
    // Sizing a hidden column here could give it a width again.
    if (column >= 0 && !IsColumnHidden(title)) AutoSizeColumn(column, true, true, false);
  }
  if (IsHeaderSortable()) SetHeaderImage(GetSortColumn(), IsSortAscending() ? 0 : 1);
}

bool TESTS_LIST::KeepColumnHidden(int column) const {
  const QStringList &titles = GetTitles();
  // The flags are kept per title, so the column is mapped back by search; one that belongs to no
  // title counts as not hidden.
  for (int title = 0; title < titles.size(); ++title)
    if (GetListColumn(title) == column) return IsColumnHidden(title);
  return false;
}

// ---- look ----

void TESTS_LIST::OnCustomDraw(int row, int column, LIST_CELL_STYLE &style) const {
  GENERAL_LIST::OnCustomDraw(row, column, style);
  if (column != GetListColumn(TEST_COL_DIRECTION)) return;
  // The arrows need the symbol face; the size stays the list's.
  const QFont symbol = APP_UI::SymbolFont();
  QFont font = style.Font;
  // A font may name just a single family, which then serves as the whole list.
  font.setFamilies(symbol.families().isEmpty() ? QStringList{symbol.family()} : symbol.families());
  style.Font = font;
}
