// GENERAL_LIST: building the columns from the stored layout (or the document's saved one), the
// display order, the alignment, the first sort, and refilling with the selection kept.
#include <QScrollBar>
#include <algorithm>

#include "foundation/app_services.h"
#include "foundation/cruntime.h"
#include "foundation/regkey.h"
#include "foundation/wformat.h"
#include "ui/lists/general_list.h"
#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"

namespace {

// The fields of a comma-separated stored value, trimmed; none for a missing or empty value.
QStringList StoredFields(REGKEY &key, const QString &name) {
  QString text;
  if (!key.ReadString(name, text) || text.trimmed().isEmpty()) return {};
  // Empty fields are kept, so a field's position still matches its title: "1,,0" gives three
  // fields, the middle one empty.
  QStringList fields = text.split(QLatin1Char(','));
  for (QString &field : fields) field = field.trimmed();
  return fields;
}

// True when the first `count` entries hold each of 0 .. count - 1 once.
bool IsPermutation(const std::vector<int32_t> &order, int count) {
  if (int(order.size()) < count) return false;
  std::vector<bool> seen(size_t(count), false);
  for (int i = 0; i < count; ++i) {
    const int32_t column = order[size_t(i)];
    // With a count of 3, the order 2, 0, 1 passes, while 0, 0, 1 fails at its second 0. Entries
    // past the count are not looked at.
    if (column < 0 || column >= count || seen[size_t(column)]) return false;
    seen[size_t(column)] = true;
  }
  return true;
}

std::vector<int> FirstEntries(const std::vector<int32_t> &order, int count) {
  return std::vector<int>(order.begin(), order.begin() + count);
}

}  // namespace

// Needs SetOwner first: without a view and a document it does nothing. The rows are loaded before
// the order, the alignment and the sort, because the close check and the sort both work on the row
// count.
void GENERAL_LIST::BuildColumns() {
  if (!m_View || !m_Document) return;
  // A second build starts from nothing.
  if (GetItemCount() > 0) {
    OnBeforeReset();
    ResetList();
  }
  while (GetColumnCount() > 0) DeleteColumn(0);
  ReadShownAndWidths();
  SetUp();
  Reload();
  // A document with a saved list name keeps its window even when it has no rows.
  if (m_View->CloseWhenEmpty() && !HasSavedListName() && IsEmptyForClose()) {
    // Stays hidden and not redrawn: the view closes itself.
    return;
  }
  ApplyColumnOrder();
  AutoSizeDefaultColumns(m_WidthsDefaulted);
  OnColumnsReady();
  ApplyAlignments();
  RestoreSortOnBuild();
  SelectFirstRow();
  SetRedraw(true);
  show();
}

// Takes each title's state from the first source that exists: the document's saved layout, then
// the two comma-separated values, then the older values kept one per title. Columns are inserted
// in title order; the display order is applied later.
void GENERAL_LIST::ReadShownAndWidths() {
  REGKEY key(HKEY_CURRENT_USER, GetSettingsKey());
  const bool layout = HasSavedLayout();
  const QStringList shownFields = layout ? QStringList() : StoredFields(key, QStringLiteral("Column Show"));
  const QStringList widthFields = layout ? QStringList() : StoredFields(key, QStringLiteral("Column Widths"));
  const size_t titles = size_t(m_Titles.size());
  m_Shown.assign(titles, 0);
  m_ListColumn.assign(titles, -1);
  m_WidthsDefaulted = true;
  m_ShownCount = 0;
  int nextWidth = 0;
  for (size_t i = 0; i < titles; ++i) {
    const int title = int(i);
    // An unavailable title stays hidden whatever was stored. When the column choice is not
    // allowed, every available title is shown and nothing stored about showing is read.
    bool shown = IsColumnAvailable(title);
    if (shown && AllowColumnChoice()) {
      DWORD older = 0;
      // A title past the end of the stored data, such as one added since it was saved, falls back
      // to its default.
      if (layout)
        shown = i < m_Document->LayoutColumnShown.size() ? (m_Document->LayoutColumnShown[i] & 0xFF) != 0
                                                         : IsColumnShownByDefault(title);
      else if (!shownFields.isEmpty())
        shown =
            title < shownFields.size() ? CRT::WToI(shownFields[title]) != 0 : IsColumnShownByDefault(title);
      else
        shown = key.ReadDword(WFormat("Show%d", title), older) ? older != 0 : IsColumnShownByDefault(title);
    }
    if (!shown) continue;
    int width = DEFAULT_COLUMN_WIDTH;
    bool found = false;
    DWORD older = 0;
    if (layout) {
      if ((found = i < m_Document->LayoutColumnWidths.size()))
        width = int16_t(m_Document->LayoutColumnWidths[i]);
    } else if (!shownFields.isEmpty()) {
      // The stored widths have one entry per shown column, not per title, hence a counter of their
      // own. With shown "1,0,1" and widths "80,120", title 0 gets 80 and title 2 gets 120. The
      // layout's widths above are indexed by title instead.
      if ((found = nextWidth < widthFields.size())) width = int16_t(CRT::WToI(widthFields[nextWidth]));
      ++nextWidth;
    } else if ((found = key.ReadDword(WFormat("Column %d", title), older))) {
      width = int16_t(older & 0xFFFF);
    }
    // One width found is enough to clear the flag, even if it is zero.
    if (found) m_WidthsDefaulted = false;
    // Widths are read as signed 16-bit numbers, so a stored 65535 becomes -1 and is raised to 0
    // here.
    InsertColumn(m_ShownCount, m_Titles[title], FORMAT_LEFT, std::max(0, width));
    m_Shown[i] = 1;
    m_ListColumn[i] = m_ShownCount++;
  }
}

// The caller sizes the order and fills it beforehand; entries that are not stored keep the
// caller's value. A true result only means something was read, so the caller must still check that
// it is a permutation.
bool GENERAL_LIST::ReadStoredOrder(std::vector<int32_t> &order, int &storedCount) const {
  if (HasSavedLayout()) {
    const size_t count =
        std::min({order.size(), size_t(m_Document->LayoutColumnCount), m_Document->LayoutColumnOrder.size()});
    std::copy_n(m_Document->LayoutColumnOrder.begin(), count, order.begin());
    storedCount = int(count);
    return true;
  }
  REGKEY key(HKEY_CURRENT_USER, GetSettingsKey());
  DWORD count = 0;
  if (!key.ReadDword(QStringLiteral("Column Count"), count) || int32_t(count) <= 0) return false;
  DWORD size = 0;
  // The first query passes no buffer and only learns the size; fewer than 4 bytes cannot hold one
  // entry.
  if (!key.QueryValue(QStringLiteral("Column Order"), nullptr, &size) || size < 4) return false;
  QByteArray stored(qsizetype(size), '\0');
  if (!key.QueryValue(QStringLiteral("Column Order"), stored.data(), &size)) return false;
  const size_t entries = std::min(order.size(), size_t(size / 4));
  for (size_t i = 0; i < entries; ++i) {
    // Entries are 4 bytes, lowest byte first: 2, 0, 0, 0 reads as 2. Building them from bytes
    // needs no aligned buffer.
    const auto *b = reinterpret_cast<const uint8_t *>(stored.constData()) + 4 * i;
    order[i] = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  }
  storedCount = int(count);
  return entries > 0;
}

void GENERAL_LIST::ApplyColumnOrder() {
  const int shown = m_ShownCount;
  std::vector<int32_t> order(std::max(size_t(m_Titles.size()), size_t(shown)), 0);
  int storedCount = 0;
  bool used = ReadStoredOrder(order, storedCount);
  if (used) {
    // Columns added since the order was stored keep their own place; what was stored must then
    // hold every other column once, or a column would be doubled and another unreachable.
    for (int c = std::max(storedCount, 0); c < shown; ++c) order[size_t(c)] = c;
    used = IsPermutation(order, shown);
  }
  if (used) {
    // Only the columns added since the order was stored are sized here.
    for (int c = storedCount; c < shown; ++c) AutoSizeColumn(c, false, false, false);
    SetColumnOrder(FirstEntries(order, shown));
    return;
  }
  // A rejected stored order may have left its entries behind, so the identity is set again before
  // the default order is asked for.
  for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
  if (GetDefaultColumnOrder(order, shown) && IsPermutation(order, shown))
    SetColumnOrder(FirstEntries(order, shown));
}

void GENERAL_LIST::ApplyAlignments() {
  for (int column = 0; column < GetColumnCount(); ++column) {
    int format = GetColumnAlignment(column);
    if (format < 0) {
      // A negative answer leaves the choice to the column's sort kind: numbers and dates go right,
      // the rest left.
      const int kind = GetEffectiveSort(column);
      format =
          kind == SORT_INTEGER || kind == SORT_DATETIME || kind == SORT_DECIMAL ? FORMAT_RIGHT : FORMAT_LEFT;
    }
    SetColumnFormat(column, format);
  }
}

void GENERAL_LIST::RestoreSortOnBuild() {
  // Relies on BuildColumns having checked the document. A negative sort column in it turns the
  // first sort off, with or without a saved layout.
  if (!IsHeaderSortable() || !RestoreSort() || m_Document->LayoutSortColumn < 0) return;
  if (m_View && !m_View->AllowStoredSort()) return;
  // Exactly 2500 rows are still sorted; 2501 keep the fill's order.
  if (GetItemCount() > STORED_SORT_ROW_LIMIT) return;
  if (HasSavedLayout())
    SortBy(m_Document->LayoutSortColumn, m_Document->LayoutSortAscending);
  else
    RestoreSortSetting();
}

bool GENERAL_LIST::IsEmptyForClose() const {
  const int count = GetItemCount();
  return count == 0 || (count == 1 && HasTotalsRow());
}

void GENERAL_LIST::SelectFirstRow() {
  if (GetItemCount() == 0 || (GetItemCount() == 1 && HasTotalsRow())) return;
  SelectItem(0, true);
  SetFocusedRow(0);
}

void GENERAL_LIST::Refill() {
  HOURGLASS wait;
  // Everything to be restored is read now, since the reset below removes the rows it comes from.
  const int selected = GetFirstSelected();
  const int top = GetTopIndex();
  const int perPage = GetCountPerPage();
  const int sortColumn = GetSortColumn();
  const bool ascending = IsSortAscending();
  const QString firstCell = selected >= 0 ? GetItemText(selected, 0) : QString();
  const int across = horizontalScrollBar()->value();
  const int down = verticalScrollBar()->value();

  SetRedraw(false);
  OnBeforeReset();
  ResetList();
  SetColumnSorts(nullptr);
  Reload();
  ApplyAlignments();
  // A list that had no sort column keeps the order of the fill.
  if (IsHeaderSortable() && RestoreSort() && sortColumn >= 0) SortBy(sortColumn, ascending);
  SetRedraw(true);
  // The scroll bars know the new rows only once the view has laid them out.
  executeDelayedItemsLayout();
  updateGeometries();
  horizontalScrollBar()->setValue(across);
  verticalScrollBar()->setValue(down);

  if (selected < 0) return;
  // The row may have moved. If row 4 held "Alpha" and now holds "Beta", the rows are searched for
  // "Alpha" without regard to case, and a match at row 6 is selected instead. Without a match, the
  // old row number is used.
  if (ReselectByFirstCell() && !firstCell.isEmpty() && GetItemText(selected, 0) != firstCell) {
    for (int row = 0; row < GetItemCount(); ++row) {
      if (!CRT::EqualsNoCase(GetItemText(row, 0), firstCell)) continue;
      if (row != selected) {
        FindAndSelectItem(0, firstCell, true);
        return;
      }
      break;
    }
  }
  SelectItem(selected, true);
  SetFocusedRow(selected);
  // The last call wins: with top row 20 and 10 rows a page, row 29 is brought into view, then row
  // 20, and finally the selected row, which must be visible.
  EnsureVisible(top + perPage - 1);
  EnsureVisible(top);
  EnsureVisible(selected);
}
