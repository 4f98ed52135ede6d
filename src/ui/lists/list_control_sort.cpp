#include "ui/lists/list_control_sort.h"

#include "ui/lists/list_control.h"
#include "ui/lists/list_control_model.h"

#include <cmath>

namespace {

template <typename T>
int Three(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

LIST_ROW_COMPARER::LIST_ROW_COMPARER(LIST_CONTROL &list, int column, int kind, bool ascending, bool emptyLast)
    : m_List(list), m_Column(column), m_Kind(kind), m_Ascending(ascending), m_EmptyLast(emptyLast),
      m_HasTotals(list.HasTotalsRows()) {
  const std::vector<LIST_ROW> &rows = list.Model()->Rows();
  const LIST_DATE_READER dates;
  m_Keys.resize(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const LIST_ROW &row = rows[r];
    KEY &k = m_Keys[r];
    k.Order = row.Order;
    k.Totals = m_HasTotals && row.Totals;
    if (column >= 0 && column < row.Cells.size()) k.Text = row.Cells[column];
    k.Empty = k.Text.isEmpty();
    if (k.Totals || k.Empty) continue;
    switch (kind) {
      case SORT_INTEGER:
        k.Integer = ReadCellInteger(k.Text);
        break;
      case SORT_DATETIME:
        k.Valid = dates.Read(k.Text, k.Integer);
        break;
      case SORT_DECIMAL:
        k.Decimal = ReadCellDecimal(k.Text);
        k.Valid = !std::isnan(k.Decimal);
        break;
      default:
        break;
    }
  }
}

int LIST_ROW_COMPARER::Compare(int a, int b) const {
  if (a == b) return 0;
  const KEY &ka = m_Keys[size_t(a)];
  const KEY &kb = m_Keys[size_t(b)];
  // Totals rows follow the data rows in the order they were added (-1, -2 ...), both ways.
  if (ka.Totals || kb.Totals) {
    if (ka.Totals != kb.Totals) return ka.Totals ? 1 : -1;
    return Three(kb.Order, ka.Order);
  }
  int result;
  if (m_Kind == SORT_CUSTOM_ROW) {
    result = Sign(m_List.CompareRows(m_Column, a, b));
  } else if (m_Kind == SORT_ADDING_ORDER) {
    result = Three(ka.Order, kb.Order);
  } else {
    if (m_Kind != SORT_CUSTOM_TEXT && (ka.Empty || kb.Empty)) {
      if (ka.Empty && kb.Empty) return 0;
      return ka.Empty == m_EmptyLast ? 1 : -1;
    }
    // Dates that do not read stay after the ones that do, both ways.
    if (m_Kind == SORT_DATETIME && ka.Valid != kb.Valid) return ka.Valid ? -1 : 1;
    result = CompareCells(a, b, ka, kb);
  }
  return m_Ascending ? result : -result;
}

int LIST_ROW_COMPARER::CompareCells(int, int, const KEY &ka, const KEY &kb) const {
  switch (m_Kind) {
    case SORT_INTEGER:
      return Three(ka.Integer, kb.Integer);
    case SORT_DATETIME:
      return ka.Valid ? Three(ka.Integer, kb.Integer) : NaturalCompare(ka.Text, kb.Text);
    case SORT_DECIMAL:
      if (ka.Valid != kb.Valid) return ka.Valid ? -1 : 1;
      return ka.Valid ? Three(ka.Decimal, kb.Decimal) : 0;
    case SORT_CUSTOM_TEXT:
      return Sign(m_List.CompareTexts(m_Column, ka.Text, kb.Text));
    default:
      return NaturalCompare(ka.Text, kb.Text);
  }
}

void StableSortIndexes(std::vector<int> &indexes, const LIST_ROW_COMPARER &comparer) {
  const size_t n = indexes.size();
  constexpr size_t RUN = 24;
  // Short runs by insertion, every step bounded by the run's start.
  for (size_t start = 0; start < n; start += RUN) {
    const size_t end = std::min(n, start + RUN);
    for (size_t i = start + 1; i < end; ++i) {
      const int x = indexes[i];
      size_t j = i;
      while (j > start && comparer.Less(x, indexes[j - 1])) {
        indexes[j] = indexes[j - 1];
        --j;
      }
      indexes[j] = x;
    }
  }
  // Then merges of neighbouring runs; the left run wins ties, which keeps the sort stable.
  std::vector<int> buffer(n);
  for (size_t width = RUN; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = comparer.Less(indexes[j], indexes[i]) ? indexes[j++] : indexes[i++];
      while (i < mid) buffer[k++] = indexes[i++];
      while (j < hi) buffer[k++] = indexes[j++];
    }
    indexes.swap(buffer);
  }
}
