/*
 * Works out the sorted order of a list's rows without moving them. The constructor reads each row
 * once into a key with a rank and a number or text; SortedOrder merge-sorts a copy of the keys and
 * returns old row numbers, the form that the model's Permute takes. Comparing settles the rank
 * first and looks at values only within one rank. The keys view the list's own texts, so the rows
 * must stay unchanged while a comparer is in use.
 */
#include "ui/lists/list_control_sort.h"

#include <cmath>
#include <cstring>

#include "ui/lists/list_control.h"
#include "ui/lists/list_control_model.h"

namespace {

template <typename T>
int Three(T a, T b) {
  // NaN would equal everything here; the constructor ranks such cells UNREADABLE, so they do not
  // reach the decimal comparison.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Cuts a comparison result to -1, 0 or 1, so that Compare can negate it; the negative of the
// smallest int would overflow.
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

LIST_ROW_COMPARER::LIST_ROW_COMPARER(LIST_CONTROL &list, int column, int kind, bool ascending, bool emptyLast)
    : m_List(list), m_Column(column), m_Kind(kind), m_Ascending(ascending) {
  const std::vector<LIST_ROW> &rows = list.Model()->Rows();
  const bool hasTotals = list.HasTotalsRows();
  // Empty cells stay at one end in the built-in kinds; a derived list's comparisons see them.
  const bool emptyApart = kind < SORT_CUSTOM_TEXT || kind > SORT_NOT_FIXED;
  const LIST_DATE_READER dates;
  m_Keys.resize(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const LIST_ROW &row = rows[r];
    KEY &k = m_Keys[r];
    k.Text = column >= 0 && column < row.Cells.size() ? QStringView(row.Cells[column]) : QStringView();
    k.Integer = 0;
    k.Order = row.Order;
    k.Index = int32_t(r);
    k.Rank = VALUE;
    // Tested first, so a totals row with an empty cell stays among the totals.
    if (hasTotals && row.Totals) {
      k.Rank = TOTALS;
    } else if (emptyApart && k.Text.isEmpty()) {
      k.Rank = emptyLast ? EMPTY_LAST : EMPTY_FIRST;
    } else if (kind == SORT_INTEGER) {
      k.Integer = ReadCellInteger(k.Text);
    } else if (kind == SORT_DATETIME) {
      if (!dates.Read(k.Text, k.Integer)) k.Rank = UNREADABLE;
    } else if (kind == SORT_DECIMAL) {
      k.Decimal = ReadCellDecimal(k.Text);
      if (std::isnan(k.Decimal)) k.Rank = UNREADABLE;
    } else if (kind == SORT_ADDING_ORDER) {
      k.Integer = row.Order;
    }
  }
  // The texts compared in natural order are keyed once here, not read again at every comparison.
  const bool naturalKind = kind != SORT_INTEGER && kind != SORT_DATETIME && kind != SORT_DECIMAL &&
                           kind != SORT_CUSTOM_TEXT && kind != SORT_CUSTOM_ROW && kind != SORT_ADDING_ORDER;
  for (KEY &k : m_Keys) {
    // Cells that do not read as a date or decimal need a natural key too, since they are ordered
    // by their text.
    if (!(k.Rank == UNREADABLE || (k.Rank == VALUE && naturalKind))) continue;
    const size_t offset = m_NaturalKeys.size();
    if (!AppendNaturalKey(k.Text, m_NaturalKeys) || m_NaturalKeys.size() > UINT32_MAX) {
      // One failure drops the keys of all rows: CompareNatural then reads the texts for every
      // pair, as keyed and unkeyed rows cannot be mixed.
      m_NaturalKeyed = false;
      m_NaturalKeys.clear();
      break;
    }
    // Offsets instead of pointers, because the shared buffer may move while it grows.
    k.Natural.Offset = uint32_t(offset);
    k.Natural.Size = uint32_t(m_NaturalKeys.size() - offset);
  }
}

int LIST_ROW_COMPARER::CompareNatural(const KEY &a, const KEY &b) const {
  if (!m_NaturalKeyed) return NaturalCompare(a.Text, b.Text);
  const char *keys = m_NaturalKeys.data();
  // Compares the common length first; if that is equal the shorter key comes first, as "ab" before
  // "abc".
  const int result =
      std::memcmp(keys + a.Natural.Offset, keys + b.Natural.Offset, std::min(a.Natural.Size, b.Natural.Size));
  return result != 0 ? Sign(result) : Three(a.Natural.Size, b.Natural.Size);
}

int LIST_ROW_COMPARER::Compare(const KEY &a, const KEY &b) const {
  // Totals rows follow every data row in the order they were added (-1, -2 ...); empty cells
  // and cells that do not read keep their end; all of it in both directions.
  if (a.Rank != b.Rank) return a.Rank < b.Rank ? -1 : 1;
  int result;
  switch (a.Rank) {
    case TOTALS:
      // Swapped because totals numbers fall: -1 was added before -2 and has to come first.
      return Three(b.Order, a.Order);
    case EMPTY_FIRST:
    case EMPTY_LAST:
      // Equal on purpose: the stable sort leaves empty cells in their present order.
      return 0;
    case UNREADABLE:
      result = CompareNatural(a, b);
      break;
    default:
      result = CompareValues(a, b);
      break;
  }
  // Only values and unreadable cells reach this line, so descending order reverses them within
  // their rank and nothing else.
  return m_Ascending ? result : -result;
}

int LIST_ROW_COMPARER::CompareValues(const KEY &a, const KEY &b) const {
  switch (m_Kind) {
    case SORT_INTEGER:
    case SORT_DATETIME:
    case SORT_ADDING_ORDER:
      return Three(a.Integer, b.Integer);
    case SORT_DECIMAL:
      return Three(a.Decimal, b.Decimal);
    case SORT_CUSTOM_TEXT:
      return Sign(m_List.CompareTexts(m_Column, a.Text, b.Text));
    case SORT_CUSTOM_ROW:
      // The indexes are row numbers in the model as it stands before Permute.
      return a.Index == b.Index ? 0 : Sign(m_List.CompareRows(m_Column, a.Index, b.Index));
    default:
      return CompareNatural(a, b);
  }
}

std::vector<int> LIST_ROW_COMPARER::SortedOrder() const {
  std::vector<KEY> keys = m_Keys;
  MergeSort(keys);
  std::vector<int> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].Index;
  return order;
}

// Both loops are bounded by positions, not by comparison results, so a derived list's inconsistent
// comparison can spoil the order but still yields each row exactly once, as Permute requires.
void LIST_ROW_COMPARER::MergeSort(std::vector<KEY> &keys) const {
  const size_t n = keys.size();
  constexpr size_t RUN = 24;
  auto less = [this](const KEY &a, const KEY &b) { return Compare(a, b) < 0; };
  // Short runs by insertion, every step bounded by the run's start.
  for (size_t start = 0; start < n; start += RUN) {
    const size_t end = std::min(n, start + RUN);
    for (size_t i = start + 1; i < end; ++i) {
      const KEY x = keys[i];
      size_t j = i;
      // The strict comparison stops at an equal key, so equal rows do not pass each other.
      while (j > start && less(x, keys[j - 1])) {
        keys[j] = keys[j - 1];
        --j;
      }
      keys[j] = x;
    }
  }
  // Then merges of neighbouring runs; the left run wins ties, which keeps the sort stable.
  std::vector<KEY> buffer(n);
  // 100 rows start as runs of 24, 24, 24, 24 and 4; passes with width 24, 48 and 96 join them into
  // one.
  for (size_t width = RUN; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      // A last run without a neighbour has mid equal to hi and is simply copied; it must be, since
      // the buffer replaces keys after the pass.
      const size_t mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = less(keys[j], keys[i]) ? keys[j++] : keys[i++];
      while (i < mid) buffer[k++] = keys[i++];
      while (j < hi) buffer[k++] = keys[j++];
    }
    keys.swap(buffer);
  }
}
