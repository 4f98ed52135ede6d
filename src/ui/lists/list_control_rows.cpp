// LIST_CONTROL: rows, their records, selection and sorting.
#include <algorithm>

#include "foundation/app_services.h"
#include "foundation/cruntime.h"
#include "foundation/locale_numbers.h"
#include "ui/lists/list_control.h"
#include "ui/lists/list_control_model.h"
#include "ui/lists/list_control_sort.h"

void LIST_CONTROL::KeepColumnFields(QStringList &fields) const {
  // At least one field is kept, even in a list without columns: "a", "b", "c" become "a", "b" with
  // two columns and "a" with none.
  const qsizetype keep = std::max(1, GetColumnCount());
  if (fields.size() > keep) fields.resize(keep);
}

QStringList LIST_CONTROL::SplitRow(const QString &text) const {
  QStringList fields = text.split(QLatin1Char('\t'));
  KeepColumnFields(fields);
  return fields;
}

int LIST_CONTROL::AddRow(const QString &text, bool totalsRow, int groupId) {
  return AddRowCells(text.split(QLatin1Char('\t')), totalsRow, groupId);
}

// The path of every added row: trim the cells, refine the column kinds, number the row, then hand
// it to the model at the end or at its group's place.
int LIST_CONTROL::AddRowCells(QStringList cells, bool totalsRow, int groupId) {
  if (totalsRow) m_HasTotals = true;
  const int columns = GetColumnCount();
  // New columns start as SORT_INTEGER, and UpdateColumnKind adjusts the kind from each cell that
  // is added.
  if (int(m_Kinds.size()) < columns) m_Kinds.resize(size_t(columns), SORT_INTEGER);
  LIST_ROW row;
  KeepColumnFields(cells);
  row.Cells = std::move(cells);
  if (m_DetectKinds && !totalsRow) {
    // Bounded by the column count as well, because a list without columns still keeps one cell but
    // may have no entry in m_Kinds for it.
    const qsizetype detect = std::min<qsizetype>(row.Cells.size(), columns);
    for (qsizetype i = 0; i < detect; ++i)
      if (!row.Cells[i].isEmpty())
        m_Kinds[size_t(i)] = UpdateColumnKind(m_Kinds[size_t(i)], row.Cells[i], m_DateReader);
  }
  row.Totals = totalsRow;
  // Two counters run apart: two data rows, a totals row and another data row get 0, 1, -1, 2.
  // Sorting by adding order and the order among totals rows rest on these numbers.
  row.Order = totalsRow ? m_NextTotalsNumber-- : m_NextRowNumber++;
  // Until groups are in use the given id is dropped and the row keeps -1.
  if (groupId >= 0 && m_GroupsUsed) row.GroupId = groupId;
  if (!ShowsGroups()) return m_Model->AppendRow(std::move(row));
  // GroupId is a plain integer that a move leaves in place, so it can be read whichever of the two
  // arguments is evaluated first.
  const int at = m_Model->InsertRow(GroupInsertPosition(row.GroupId), std::move(row));
  // Which rows carry a header band may have changed: the row heights are measured again.
  scheduleDelayedItemsLayout();
  return at;
}

// Adds an empty row first and fills it through SetRow. Unlike AddRowCells it does not refine the
// column kinds.
int LIST_CONTROL::InsertRow(int index, const QString &text) {
  LIST_ROW row;
  row.Order = m_NextRowNumber++;
  // The new row joins the group of the row above it: index 3 takes the group of row 2, and index
  // 0, which has no row above, that of row 0.
  if (ShowsGroups() && GetItemCount() > 0)
    row.GroupId = GetRowGroup(std::clamp(index - 1, 0, GetItemCount() - 1));
  const int at = m_Model->InsertRow(index, std::move(row));
  if (ShowsGroups()) scheduleDelayedItemsLayout();
  // Uses the position the model returned, since it may have clamped index.
  SetRow(at, text);
  return at;
}

bool LIST_CONTROL::SetRow(int index, const QString &text) {
  if (!m_Model->HasRow(index)) return false;
  const QStringList fields = SplitRow(text);
  const qsizetype count = std::min<qsizetype>(fields.size(), GetColumnCount());
  // Columns beyond the given fields keep their text: "x" set on a row of "a", "b", "c" leaves "x",
  // "b", "c".
  for (qsizetype i = 0; i < count; ++i) m_Model->SetCell(index, int(i), fields[i]);
  return true;
}

QString LIST_CONTROL::GetItemText(int row, int column) const { return m_Model->Cell(row, column).toString(); }

bool LIST_CONTROL::SetItemText(int row, int column, const QString &text) {
  return m_Model->SetCell(row, column, text);
}

int64_t LIST_CONTROL::GetItemData(int row) const {
  // A missing row gives 0, which a caller cannot tell from a stored 0; GetAddingOrder likewise
  // returns 0 both for a missing row and for the first data row.
  return m_Model->HasRow(row) ? m_Model->Row(row).ItemData : 0;
}

bool LIST_CONTROL::SetItemData(int row, int64_t data) { return m_Model->SetItemData(row, data); }

bool LIST_CONTROL::IsTotalsRow(int row) const { return m_Model->HasRow(row) && m_Model->Row(row).Totals; }

int LIST_CONTROL::GetAddingOrder(int row) const { return m_Model->HasRow(row) ? m_Model->Row(row).Order : 0; }

bool LIST_CONTROL::GetCheck(int row) const { return m_Model->HasRow(row) && m_Model->Row(row).Checked; }

bool LIST_CONTROL::SetCheck(int row, bool checked) { return m_Model->SetChecked(row, checked); }

bool LIST_CONTROL::DeleteItem(int row) {
  // The row counters and m_HasTotals stay as they are, so the remaining rows keep their numbers
  // and a deleted number is not handed out again by the next AddRow.
  if (!m_Model->RemoveRow(row)) return false;
  if (ShowsGroups()) scheduleDelayedItemsLayout();
  return true;
}

bool LIST_CONTROL::GetRowText(int row, QString &text) const {
  if (!m_Model->HasRow(row)) return false;
  text.clear();
  // Runs over the list's columns, not the row's cells, so the number of tabs is the same for each
  // row: a lone "a" in three columns gives "a" and two tabs.
  for (int c = 0; c < GetColumnCount(); ++c) {
    if (c > 0) text += QLatin1Char('\t');
    text += m_Model->Cell(row, c);
  }
  return true;
}

bool LIST_CONTROL::IsColumnEmpty(int column, bool skipTotalsRows) const {
  for (const LIST_ROW &row : m_Model->Rows()) {
    // A column number out of range, or a list without rows, counts as empty.
    if (skipTotalsRows && row.Totals) continue;
    if (column >= 0 && column < row.Cells.size() && !row.Cells[column].isEmpty()) return false;
  }
  return true;
}

namespace {

// The cell without thousands separators and with what comes before the number skipped.
QString NumberPart(QStringView cell, bool decimal) {
  const char16_t thousands = GetThousandsSeparator();
  const char16_t separator = GetDecimalSeparator();
  QString text;
  text.reserve(cell.size());
  for (const QChar c : cell) {
    // With a comma for thousands and a point for decimals, "EUR 1,234.50" becomes "1234.50". Once
    // the number has begun all other characters are kept, so a unit behind it stays in the text.
    if (thousands != 0 && c.unicode() == thousands) continue;
    if (text.isEmpty()) {
      const bool starts = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                          (decimal && (c == QLatin1Char('.') || c.unicode() == separator));
      if (!starts) continue;
    }
    // The locale's decimal separator becomes a point, so "3,5" reaches WcsToD as "3.5" where the
    // comma is the separator.
    text += decimal && c.unicode() == separator ? QChar(u'.') : c;
  }
  return text;
}

}  // namespace

int32_t LIST_CONTROL::GetCellInt(int row, int column) const {
  return CRT::WToI(NumberPart(m_Model->Cell(row, column), false));
}

double LIST_CONTROL::GetCellDouble(int row, int column) const {
  return CRT::WcsToD(NumberPart(m_Model->Cell(row, column), true));
}

bool LIST_CONTROL::FindAndSelectItem(int column, const QString &text, bool exact) {
  // Searches from the top and stops at the first match. Without exact, the cell has to begin with
  // the text; its length is checked first so that a shorter cell cannot match.
  for (int row = 0; row < GetItemCount(); ++row) {
    const QStringView cell = m_Model->Cell(row, column);
    const bool match = exact
                           ? CRT::EqualsNoCase(cell, text)
                           : cell.size() >= text.size() && CRT::CompareNoCaseN(cell, text, text.size()) == 0;
    if (!match) continue;
    const QModelIndex at = m_Model->index(row, 0);
    // The index names column 0, and the Rows flag widens the selection to the whole row.
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
    return true;
  }
  return false;
}

void LIST_CONTROL::BeginAddingRows() { m_Model->BeginAdding(); }

void LIST_CONTROL::EndAddingRows() { m_Model->EndAdding(); }

void LIST_CONTROL::ResetList() {
  m_NextRowNumber = 0;
  m_NextTotalsNumber = -1;
  m_HasTotals = false;
  // The found cell and the selected column belong to the old contents and are forgotten before the
  // rows go.
  m_FoundRow = -1;
  m_FoundColumnPosition = -1;
  m_SelectedColumn = -1;
  m_DateReader = LIST_DATE_READER();
  m_Model->RemoveAllRows();
  // Groups go after the rows, so ArrangeGroups works on an empty list with m_GroupsUsed already
  // off.
  if (m_GroupsUsed) {
    m_Groups.clear();
    m_GroupsUsed = false;
    ArrangeGroups();
  }
}

// ---- selection ----

int LIST_CONTROL::GetFocusedRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Moves the focus alone: NoUpdate leaves the selection as it is.
void LIST_CONTROL::SetFocusedRow(int row) {
  if (m_Model->HasRow(row))
    selectionModel()->setCurrentIndex(m_Model->index(row, 0), QItemSelectionModel::NoUpdate);
}

bool LIST_CONTROL::IsItemSelected(int row) const {
  return m_Model->HasRow(row) && selectionModel()->isRowSelected(row, QModelIndex());
}

void LIST_CONTROL::SelectItem(int row, bool select) {
  if (!m_Model->HasRow(row)) return;
  selectionModel()->select(
      m_Model->index(row, 0),
      (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void LIST_CONTROL::UnselectItem(int row) { SelectItem(row, false); }

void LIST_CONTROL::ClearSelection() {
  selectionModel()->clearSelection();
  // Clearing the selection does not touch Qt's current index, so the focus is removed separately.
  selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void LIST_CONTROL::ClearItemState(int row) {
  SelectItem(row, false);
  if (GetFocusedRow() == row) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

int LIST_CONTROL::GetSelectedCount() const { return int(selectionModel()->selectedRows().size()); }

std::vector<int> LIST_CONTROL::GetSelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex &i : selectionModel()->selectedRows()) rows.push_back(i.row());
  // Qt lists the selected rows in no promised order; sorting gives callers ascending row numbers.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void LIST_CONTROL::EnsureVisible(int row) {
  if (m_Model->HasRow(row)) scrollTo(m_Model->index(row, 0));
}

void LIST_CONTROL::HandleSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected) {
  // A row losing its selection while others stay selected is only half of a change.
  if (selected.isEmpty() && !deselected.isEmpty() && selectionModel()->hasSelection()) return;
  OnSelectionChanged();
}

void LIST_CONTROL::RowCheckChanged(int row) {
  // A tick is reported if its row is selected or if nothing is. With rows 1 and 2 selected,
  // ticking row 5 is silent and ticking row 2 is reported.
  if (!IsItemSelected(row) && selectionModel()->hasSelection()) return;
  OnSelectionChanged();
}

// ---- sorting ----

int LIST_CONTROL::GetEffectiveSort(int column) const {
  // The fixed kind wins over the column's own kind, and text is used when neither is set.
  int kind = GetFixedColumnSort(column);
  if (kind == SORT_NOT_FIXED) kind = GetColumnSort(column);
  return kind == SORT_NOT_FIXED ? SORT_TEXT : kind;
}

void LIST_CONTROL::SortBy(int column, bool ascending) {
  if (column < 0) return;
  // Takes the arrow off the old column while m_SortColumn still names it; Sort sets the arrow of
  // the new column only.
  SetHeaderImage(m_SortColumn, -1);
  m_SortColumn = column;
  m_SortAscending = ascending;
  Sort();
}

void LIST_CONTROL::Sort() {
  HOURGLASS wait;
  const int columns = GetColumnCount();
  if (columns == 0) return;
  // The column count may have shrunk since the sort column was chosen.
  m_SortColumn = std::clamp(m_SortColumn, 0, columns - 1);
  const LIST_ROW_COMPARER comparer(*this, m_SortColumn, GetEffectiveSort(m_SortColumn), m_SortAscending,
                                   m_EmptyCellsLast);
  // The comparer's keys point into the cell texts, so the whole order, grouping included, is
  // worked out before Permute moves any row.
  std::vector<int> order = comparer.SortedOrder();
  KeepGroupsTogether(order);
  m_Model->Permute(order);
  SetHeaderImage(m_SortColumn, m_SortAscending ? 0 : 1);
  UpdateSelectedColumn();
}
