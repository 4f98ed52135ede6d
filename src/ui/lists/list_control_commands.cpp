// LIST_CONTROL: the list's own menu, copying to the clipboard, column sizes, the stored column
// layout of a dialog's list and the paging keys.
#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>
#include <algorithm>

#include "foundation/app_services.h"
#include "foundation/cruntime.h"
#include "foundation/regkey.h"
#include "foundation/strutil.h"
#include "foundation/wformat.h"
#include "ui/lists/header_ctrl.h"
#include "ui/lists/list_control.h"
#include "ui/lists/list_control_model.h"

namespace {

// Turns menu choices, a stored layout and the page keys into changes of the list or text on the
// clipboard. A chosen menu action carries a command id, and OnListCommand sends it on to copying,
// printing or resizing. Copying and saving both read the display order from the header, which is
// the one place that holds it, while widths are kept by logical column. The automatic widths rest
// on one measuring routine that samples long lists. Paging works out its target from the top row,
// the focused row and the rows per page before it scrolls or selects.
const QString COLUMN_WIDTHS = QStringLiteral("Column Widths");
const QString COLUMN_ORDER = QStringLiteral("Column Order");

}  // namespace

// ---- the list's own menu ----

void LIST_CONTROL::FillContextMenu(QMenu &menu) const {
  const bool hasRows = GetItemCount() > 0;
  const bool hasSelection = GetSelectedCount() > 0;
  const auto add = [&menu](int id, const char *text, bool enabled) {
    QAction *action = menu.addAction(QString::fromLatin1(text));
    // The id travels with the action, so ShowContextMenu finds the command without regard to the
    // action's text or place in the menu.
    action->setData(id);
    action->setEnabled(enabled);
  };
  add(ID_COPY_ALL, "&Copy All to Clipboard", hasRows);
  add(ID_PRINT_ALL, "&Print All", hasRows);
  add(ID_COPY_SELECTION, "Copy &Selection to Clipboard", hasSelection);
  add(ID_PRINT_SELECTION, "Pr&int Selection", hasSelection);
  menu.addSeparator();
  add(ID_RESET_COLUMN_SIZES, "Reset Column Si&zes", true);
}

void LIST_CONTROL::ShowContextMenu(QWidget *, int x, int y) {
  QMenu menu(this);
  FillContextMenu(menu);
  // exec takes global coordinates and returns null when the menu is dismissed. The action belongs
  // to the local menu, so its id must be read before this method returns.
  if (QAction *chosen = menu.exec(QPoint(x, y))) OnListCommand(chosen->data().toInt());
}

void LIST_CONTROL::OnListCommand(int id) {
  switch (id) {
    case ID_COPY_ALL:
    case ID_COPY_SELECTION:
      // The menu's copies pass false for visibleColumnsOnly, so columns of width 0 are copied as
      // well.
      CopyToClipboard(id == ID_COPY_SELECTION, false);
      break;
    case ID_PRINT_ALL:
    case ID_PRINT_SELECTION:
      Print(GetPrintTitle(), -1, -1, id == ID_PRINT_SELECTION, PrintGrid(), QString());
      break;
    case ID_RESET_COLUMN_SIZES:
      ResetColumnSizes(true);
      break;
    default:
      break;
  }
}

// ---- copying ----

std::vector<int> LIST_CONTROL::RowsToOutput(bool selectedOnly) const {
  // Both branches give ascending rows. CopyToClipboard relies on that: it compares each row's
  // group with that of the row before, and rows out of order could repeat a group's header.
  if (selectedOnly) return GetSelectedRows();
  std::vector<int> rows(static_cast<size_t>(GetItemCount()));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = int(i);
  return rows;
}

void LIST_CONTROL::CopyToClipboard(bool selectedOnly, bool visibleColumnsOnly) {
  if (GetColumnCount() == 0) return;
  HOURGLASS wait;
  std::vector<int> columns;
  // Columns are gathered in display order, so the copy follows the columns as the user has
  // arranged them.
  for (const int column : GetColumnOrder())
    if (!visibleColumnsOnly || GetColumnWidth(column) > 0) columns.push_back(column);
  // Titles and rows go through the same lambda, so their fields line up. An empty cell still gets
  // its TAB.
  const auto line = [&columns](const auto &cellOf) {
    QString text;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += QLatin1Char('\t');
      text += cellOf(columns[i]);
    }
    return text;
  };
  QString text;
  const QString titles = line([this](int column) { return GetColumnTitle(column); });
  // The title line is left out only for a single untitled column, or when no column qualifies;
  // with two or more columns the TABs alone make it non-empty.
  if (!titles.isEmpty()) text += titles + QStringLiteral("\r\n");
  int group = -1;
  QString header;
  for (const int row : RowsToOutput(selectedOnly)) {
    // A group's header on a line of its own before its rows.
    if (GroupHeaderBefore(row, group, header)) text += header + QStringLiteral("\r\n");
    text += line([this, row](int column) { return m_Model->Cell(row, column); });
    text += QStringLiteral("\r\n");
  }
  if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

// ---- column sizes ----

void LIST_CONTROL::AutoSizeColumn(int column, bool includeTitle, bool neverShrink, bool zeroWhenEmpty) {
  if (!m_Model->HasColumn(column)) return;
  const QFontMetrics metrics(font());
  const int current = GetColumnWidth(column);
  // With neverShrink the present width is the floor. Otherwise the width grows from 0: in column 0
  // with check boxes, a title of 60 pixels gives 80, and a widest text of 90 then gives 90 + 20 +
  // 20 = 130.
  int width = neverShrink ? current : 0;
  if (includeTitle) width = std::max(width, metrics.horizontalAdvance(GetColumnTitle(column)) + 20);
  const int checkBox = column == 0 && HasCheckBoxes() ? 20 : 0;
  const int widest = WidestText(column, metrics);
  const bool anyText = widest >= 0;
  if (anyText) width = std::max(width, widest + 20 + checkBox);
  if (!anyText && zeroWhenEmpty) width = 0;
  // This also means that neverShrink outranks zeroWhenEmpty: the 0 set for an empty column is not
  // above the current width, so the column stays as it is.
  if (neverShrink && width <= current) return;
  SetColumnWidth(column, width);
}

void LIST_CONTROL::AutoSizeColumns(bool includeTitle, bool neverShrink, bool zeroWhenEmpty) {
  HOURGLASS wait;
  for (int column = 0; column < GetColumnCount(); ++column)
    AutoSizeColumn(column, includeTitle, neverShrink, zeroWhenEmpty);
  SetHeaderImage(m_SortColumn, m_SortAscending ? 0 : 1);
}

void LIST_CONTROL::ResetColumnSizes(bool keepHidden) {
  // The hidden columns must be noted before the resize, which widens even an empty column to its
  // title. Those that KeepColumnHidden does not keep come back into view.
  std::vector<int> hidden;
  if (keepHidden)
    for (int column = 0; column < GetColumnCount(); ++column)
      if (GetColumnWidth(column) == 0 && KeepColumnHidden(column)) hidden.push_back(column);
  AutoSizeColumns(true, false, false);
  for (const int column : hidden) SetColumnWidth(column, 0);
}

int LIST_CONTROL::ContentWidth(int column) const {
  // The automatic width of a column the stored widths do not cover: its contents, and never
  // less than its title, so that a column stored before it existed does not come up hidden.
  const QFontMetrics metrics(font());
  // WidestText gives -1 for a column without text, so the title's width wins there.
  return std::max(metrics.horizontalAdvance(GetColumnTitle(column)), WidestText(column, metrics)) + 20;
}

int LIST_CONTROL::WidestText(int column, const QFontMetrics &metrics) const {
  // Each distinct text is measured once: measuring is by far the dearest step. A long list is
  // sized from a sample of its rows spread evenly over it (the first and the last among them),
  // and of the sample only the texts near the longest are measured: the widest is among them.
  const int rows = GetItemCount();
  // Rounding up keeps the regular sample within the limit: 5000 rows give (5000 + 1999) / 2000 =
  // 3, so rows 0, 3, ... 4998 are taken and row 4999 is added after the loop.
  const int step = rows > AUTOSIZE_SAMPLE_ROWS ? (rows + AUTOSIZE_SAMPLE_ROWS - 1) / AUTOSIZE_SAMPLE_ROWS : 1;
  std::vector<QStringView> cells;
  qsizetype longest = 0;
  const auto take = [&](int row) {
    // Only the first 260 characters count towards the width, and trailing blanks are dropped. The
    // views own no text, so the model's cells must not change until the measuring is done.
    QStringView cell = m_Model->Cell(row, column).left(260);
    while (!cell.isEmpty() && IsTrimSpace(cell.back())) cell.chop(1);
    if (cell.isEmpty()) return;
    longest = std::max(longest, cell.size());
    cells.push_back(cell);
  };
  for (int row = 0; row < rows; row += step) take(row);
  if (rows > 0 && (rows - 1) % step != 0) take(rows - 1);
  // A column whose sample is empty is read whole: the few texts it has decide whether it shows.
  if (cells.empty() && step > 1)
    for (int row = 0; row < rows; ++row) take(row);
  // The margin allows for a shorter text of wide letters. With a longest text of 40 characters
  // those of 32 or more are measured, with 10 those of 7 or more. An unsampled list has no such
  // cut.
  const qsizetype shortest = step > 1 ? longest - std::max<qsizetype>(3, longest / 5) : 0;
  int widest = -1;
  QSet<QStringView> measured;
  for (const QStringView cell : cells) {
    if (cell.size() < shortest || measured.contains(cell)) continue;
    measured.insert(cell);
    widest = std::max(widest, metrics.horizontalAdvance(cell.toString()));
  }
  return widest;
}

// ---- column order ----

std::vector<int> LIST_CONTROL::GetColumnOrder() const {
  std::vector<int> order(static_cast<size_t>(GetColumnCount()));
  for (size_t position = 0; position < order.size(); ++position)
    order[position] = m_Header->logicalIndex(int(position));
  return order;
}

bool LIST_CONTROL::SetColumnOrder(const std::vector<int> &order) {
  const int columns = GetColumnCount();
  // The right count, every index in range and none twice together prove a permutation. All of it
  // is checked before the first move, so a refused order leaves the header untouched.
  if (int(order.size()) != columns) return false;
  std::vector<bool> seen(size_t(columns), false);
  for (const int column : order) {
    if (column < 0 || column >= columns || seen[size_t(column)]) return false;
    seen[size_t(column)] = true;
  }
  // Positions fill from the left, and a move shifts only sections to the right of those already
  // placed. The visual index is looked up afresh each time because earlier moves change it. From
  // 0,1,2 to 2,0,1 the first step moves position 2 to 0, and the others are then in place.
  for (int position = 0; position < columns; ++position)
    m_Header->moveSection(m_Header->visualIndex(order[size_t(position)]), position);
  return true;
}

// ---- stored layout ----

bool LIST_CONTROL::LoadColumnLayout(const QString &keyPath) {
  // Widths come first, from the comma-separated string or else from one number per column; the
  // display order follows if it is stored. Without the string, the first missing number ends the
  // load with false, before the order is read.
  const int columns = GetColumnCount();
  if (columns == 0) return false;
  REGKEY key(HKEY_CURRENT_USER, keyPath);
  QString widths;
  if (key.ReadString(COLUMN_WIDTHS, widths)) {
    // Splitting an empty string would yield one empty field, which would be taken as the width of
    // column 0. An empty list sends every column to ContentWidth instead.
    const QStringList fields = widths.isEmpty() ? QStringList() : widths.split(QLatin1Char(','));
    for (int column = 0; column < columns; ++column)
      SetColumnWidth(column, column < fields.size() ? CRT::WToI(fields[column]) : ContentWidth(column));
  } else {
    for (int column = 0; column < columns; ++column) {
      DWORD width = 0;
      if (!key.ReadDword(WFormat("Column %d", column), width)) return false;
      SetColumnWidth(column, int(width & 0xFFFF));
    }
  }
  QByteArray stored(qsizetype(columns) * 4, '\0');
  if (key.ReadBinary(COLUMN_ORDER, stored.data(), DWORD(stored.size()))) {
    std::vector<int> order(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
      // Each entry is four bytes, lowest first, as SaveColumnLayout writes them: 2, 1, 0, 0 is 2 +
      // 256 = 258. The unsigned casts keep the top byte's shift out of the sign bit.
      const auto *b = reinterpret_cast<const uint8_t *>(stored.constData()) + 4 * i;
      order[size_t(i)] =
          int(int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24));
    }
    // A stale or edited order would hide or double columns: only a permutation is applied.
    SetColumnOrder(order);
  }
  return true;
}

// Widths are written by logical column and the order by display position, matching what
// LoadColumnLayout reads. A hidden column is stored as 0 and so comes back hidden. A list without
// columns leaves the stored layout alone.
void LIST_CONTROL::SaveColumnLayout(const QString &keyPath) {
  const int columns = GetColumnCount();
  if (columns == 0) return;
  REGKEY key(HKEY_CURRENT_USER, keyPath);
  QStringList widths;
  for (int column = 0; column < columns; ++column) widths << QString::number(GetColumnWidth(column));
  key.WriteString(COLUMN_WIDTHS, widths.join(QLatin1Char(',')));
  QByteArray order;
  for (const int column : GetColumnOrder())
    for (int shift = 0; shift < 32; shift += 8) order += char(uint32_t(column) >> shift & 0xFF);
  key.WriteBinary(COLUMN_ORDER, order.constData(), DWORD(order.size()));
}

// ---- paging ----

int LIST_CONTROL::GetTopIndex() const {
  const QModelIndex top = indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : 0;
}

int LIST_CONTROL::PlainRowHeight() const {
  int height = GetItemCount() > 0 ? rowHeight(m_Model->index(0, 0)) : 0;
  // Row 0 is the row measured, and when it starts a group its height includes the header band,
  // which would make a page seem to hold fewer rows.
  if (height > 0 && IsGroupStart(0)) height -= GroupBandHeight();
  if (height <= 0) height = sizeHintForRow(0);
  if (height <= 0) height = fontMetrics().height();
  return height;
}

int LIST_CONTROL::GetCountPerPage() const {
  // The division drops a partly visible last row: 205 pixels at 20 a row give 10.
  return std::max(1, viewport()->height() / std::max(1, PlainRowHeight()));
}

void LIST_CONTROL::keyPressEvent(QKeyEvent *event) {
  const bool paging = event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp;
  // With Ctrl or Shift held, the page keys keep the tree view's own handling.
  if (paging && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
    PageKey(event->key() == Qt::Key_PageDown);
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void LIST_CONTROL::PageKey(bool down) {
  const int count = GetItemCount();
  if (count == 0) return;
  const int perPage = GetCountPerPage();
  int top = GetTopIndex();
  const int focused = GetFocusedRow();
  const auto selectRow = [this](int row) {
    selectionModel()->setCurrentIndex(m_Model->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  };
  if (ShowsGroups()) {
    // Headers take room of their own: the step counts from the first row wholly in view.
    while (top < count - 1 && visualRect(m_Model->index(top, 0)).top() < 0) ++top;
    // With a focused row, top cancels out going down: focus 12 and 10 rows a page give 22 wherever
    // the view stands. Without one, down goes a page past top and up goes to row 0.
    const int offset = focused >= 0 ? focused - top : 0;
    const int target = down ? std::min(top + perPage + offset, count - 1) : std::max(focused - perPage, 0);
    selectionModel()->clearSelection();
    selectRow(std::clamp(target, 0, count - 1));
    EnsureVisible(std::clamp(target, 0, count - 1));
    return;
  }
  // Without a focused row the page keys act as if the top row had the focus.
  const int offset = focused >= 0 ? focused - top : 0;
  // The focus keeps its distance from the top row. With 100 rows, 10 a page, top 20 and focus 23,
  // Page Down gives newTop 30, bottom 39 and target 33. The top stops at count - perPage, so the
  // last page is a full one, and at 0 for a short list.
  const int newTop =
      down ? std::max(std::min(top + perPage, count - perPage), 0) : std::max(top - perPage, 0);
  const int bottom = std::min(newTop + perPage - 1, count - 1);
  selectionModel()->clearSelection();
  EnsureVisible(newTop);
  // The offset can be negative or larger than a page when the focused row is scrolled out of view,
  // so the target is held within the list.
  const int target = std::clamp(newTop + offset, 0, count - 1);
  if (focused != target) {
    EnsureVisible(bottom);
    selectRow(target);
  } else {
    // The focus would not move, as on the last or first page, so it goes to the page's end
    // instead: with top 90 and focus 93 of 100 rows, Page Down selects row 99.
    selectRow(down ? bottom : newTop);
  }
}
