/*
 * Serves one list's rows and columns to Qt views and carries out the changes made to them. A
 * changing method checks its index, alters the vectors and announces the change through Qt's
 * signals or begin/end pairs. Between BeginAdding and EndAdding row changes stay silent, since one
 * model reset is already open around them. Fonts and colours are not stored here: data asks the
 * owner for them at every query. A tick made in a view travels from setData through SetChecked to
 * the owner's RowCheckChanged, while code that calls SetChecked itself does not notify the owner
 * that way.
 */
#include "ui/lists/list_control_model.h"

#include <QIcon>
#include <algorithm>

#include "ui/lists/list_control.h"

namespace {

// A format other than right or centre falls back to left; every result is centred vertically.
Qt::Alignment AlignmentOf(int format) {
  switch (format) {
    case LIST_CONTROL::FORMAT_RIGHT:
      return Qt::AlignRight | Qt::AlignVCenter;
    case LIST_CONTROL::FORMAT_CENTRE:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

LIST_CONTROL_MODEL::LIST_CONTROL_MODEL(LIST_CONTROL *owner) : QAbstractTableModel(owner), m_Owner(owner) {}

int LIST_CONTROL_MODEL::rowCount(const QModelIndex &parent) const {
  // A valid parent is a cell, and cells of a flat table have no children, so Qt must get 0 here.
  return parent.isValid() ? 0 : RowCount();
}

int LIST_CONTROL_MODEL::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount();
}

QVariant LIST_CONTROL_MODEL::data(const QModelIndex &index, int role) const {
  const int row = index.row(), column = index.column();
  // This also stops an invalid index, whose row and column are both -1, before the vectors are
  // read.
  if (!HasRow(row) || !HasColumn(column)) return {};
  switch (role) {
    case Qt::DisplayRole: {
      const QStringList &cells = m_Rows[size_t(row)].Cells;
      // A row with 2 cells in a table of 4 columns gives empty text for columns 2 and 3.
      return column < cells.size() ? cells[column] : QString();
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(AlignmentOf(m_Columns[size_t(column)].Format));
    case Qt::FontRole:
      return m_Owner->CellStyle(row, column).Font;
    case Qt::ForegroundRole: {
      // An invalid colour stands for "no colour of its own": the empty QVariant leaves the choice
      // to the view's palette.
      const QColor c = m_Owner->CellStyle(row, column).TextColour;
      return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::BackgroundRole: {
      const QColor c = m_Owner->CellStyle(row, column).BackgroundColour;
      return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::CheckStateRole:
      // Only column 0 may answer this role, because Qt's delegate draws a check box in a cell that
      // returns a state.
      if (m_CheckBoxes && column == 0) return m_Rows[size_t(row)].Checked ? Qt::Checked : Qt::Unchecked;
      return {};
    default:
      return {};
  }
}

bool LIST_CONTROL_MODEL::setData(const QModelIndex &index, const QVariant &value, int role) {
  // Views can change nothing but the check state; cell texts go through SetCell.
  if (role != Qt::CheckStateRole || !m_CheckBoxes || index.column() != 0) return false;
  // A partially checked value counts as unchecked.
  const bool checked = value.toInt() == Qt::Checked;
  if (!SetChecked(index.row(), checked)) return false;
  // Told last, so the owner already reads the new state from the row.
  m_Owner->RowCheckChanged(index.row());
  return true;
}

QVariant LIST_CONTROL_MODEL::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || !HasColumn(section)) return {};
  const LIST_COLUMN &c = m_Columns[size_t(section)];
  switch (role) {
    case Qt::DisplayRole:
      return c.Title;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(AlignmentOf(c.Format));
    case Qt::DecorationRole:
      // An index outside the image list, -1 included, gives no icon, so a column may name an image
      // before SetHeaderImages has supplied it.
      if (c.Image >= 0 && c.Image < m_HeaderImages.size()) return QIcon(m_HeaderImages[c.Image]);
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags LIST_CONTROL_MODEL::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (m_CheckBoxes && index.column() == 0) f |= Qt::ItemIsUserCheckable;
  if (m_Draggable) f |= Qt::ItemIsDragEnabled;
  return f;
}

// ---- rows ----

QStringView LIST_CONTROL_MODEL::Cell(int row, int column) const {
  // The column is compared with the cells this row really has, not with the column count. The
  // result is a view into the stored text: copy it before the cell changes or the row goes.
  if (!HasRow(row) || column < 0) return {};
  const QStringList &cells = m_Rows[size_t(row)].Cells;
  return column < cells.size() ? QStringView(cells[column]) : QStringView();
}

int LIST_CONTROL_MODEL::AppendRow(LIST_ROW row) { return InsertRow(RowCount(), std::move(row)); }

void LIST_CONTROL_MODEL::BeginAdding() {
  // A second call while adding is ignored, so the first EndAdding closes the reset however often
  // BeginAdding was called.
  if (m_Adding || !m_Rows.empty()) return;
  beginResetModel();
  m_Adding = true;
}

void LIST_CONTROL_MODEL::EndAdding() {
  if (!m_Adding) return;
  // Cleared before the reset ends, so that a row change made by a slot reacting to the reset sends
  // its own signals again.
  m_Adding = false;
  endResetModel();
}

int LIST_CONTROL_MODEL::InsertRow(int index, LIST_ROW row) {
  index = std::clamp(index, 0, RowCount());
  // The open reset already covers this insertion; beginInsertRows must not be nested inside it.
  if (m_Adding) {
    m_Rows.insert(m_Rows.begin() + index, std::move(row));
    return index;
  }
  beginInsertRows(QModelIndex(), index, index);
  m_Rows.insert(m_Rows.begin() + index, std::move(row));
  endInsertRows();
  return index;
}

bool LIST_CONTROL_MODEL::RemoveRow(int row) {
  if (!HasRow(row)) return false;
  if (m_Adding) {
    m_Rows.erase(m_Rows.begin() + row);
    return true;
  }
  beginRemoveRows(QModelIndex(), row, row);
  m_Rows.erase(m_Rows.begin() + row);
  endRemoveRows();
  return true;
}

void LIST_CONTROL_MODEL::RemoveAllRows() {
  // Adding mode stays on here: the reset begun by BeginAdding is still open and EndAdding has to
  // close it.
  if (m_Adding) {
    m_Rows.clear();
    return;
  }
  beginResetModel();
  m_Rows.clear();
  endResetModel();
}

bool LIST_CONTROL_MODEL::SetCell(int row, int column, const QString &text) {
  if (!HasRow(row) || !HasColumn(column)) return false;
  QStringList &cells = m_Rows[size_t(row)].Cells;
  if (column >= cells.size()) {
    // Empty text beyond the row's last cell changes nothing visible, so the row stays short and
    // the call still succeeds.
    if (text.isEmpty()) return true;
    // With 2 cells and column 4 the row grows to 5 cells, of which 2 and 3 stay empty.
    cells.resize(column + 1);
  }
  cells[column] = text;
  if (m_Adding) return true;
  const QModelIndex at = index(row, column);
  emit dataChanged(at, at, {Qt::DisplayRole});
  return true;
}

bool LIST_CONTROL_MODEL::SetItemData(int row, int64_t data) {
  if (!HasRow(row)) return false;
  // No signal is sent, because data offers this value under no role and the views cannot show it.
  m_Rows[size_t(row)].ItemData = data;
  return true;
}

bool LIST_CONTROL_MODEL::SetChecked(int row, bool checked) {
  if (!HasRow(row)) return false;
  m_Rows[size_t(row)].Checked = checked;
  // The state is stored even while check boxes are off; SetCheckBoxes announces column 0 when they
  // are switched on.
  if (m_CheckBoxes && !m_Adding) {
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {Qt::CheckStateRole});
  }
  return true;
}

void LIST_CONTROL_MODEL::Permute(const std::vector<int> &order) {
  const size_t count = m_Rows.size();
  // Just the size is checked. A row number given twice would take a row that has already been
  // moved away, so the caller must pass a true permutation.
  if (order.size() != count) return;
  if (m_Adding) {
    std::vector<LIST_ROW> rows;
    rows.reserve(count);
    for (size_t k = 0; k < count; ++k) rows.push_back(std::move(m_Rows[size_t(order[k])]));
    m_Rows.swap(rows);
    return;
  }
  // Has to come before any row moves: the views use this signal to save their selection and
  // current cell as persistent indexes.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRowOf(count);
  std::vector<LIST_ROW> rows;
  rows.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    rows.push_back(std::move(m_Rows[size_t(order[k])]));
    // This is the inverse of order. With order {2, 0, 1} old row 2 becomes row 0, and newRowOf
    // ends as {1, 2, 0}: old row 0 is now row 1.
    newRowOf[size_t(order[k])] = int(k);
  }
  m_Rows.swap(rows);
  // The persistent indexes still carry the old row numbers here although the rows have moved,
  // which is why newRowOf can translate them.
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex &i : from) to.append(index(newRowOf[size_t(i.row())], i.column()));
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- columns ----

int LIST_CONTROL_MODEL::InsertColumn(int index, LIST_COLUMN column) {
  index = std::clamp(index, 0, ColumnCount());
  beginInsertColumns(QModelIndex(), index, index);
  m_Columns.insert(m_Columns.begin() + index, std::move(column));
  // Just the rows that reach past the new column need an empty cell. Inserting at 2 leaves a row
  // of 2 cells alone; inserting at 1 shifts its second cell to column 2.
  for (LIST_ROW &r : m_Rows)
    if (index < r.Cells.size()) r.Cells.insert(index, QString());
  endInsertColumns();
  return index;
}

bool LIST_CONTROL_MODEL::RemoveColumn(int column) {
  if (!HasColumn(column)) return false;
  beginRemoveColumns(QModelIndex(), column, column);
  m_Columns.erase(m_Columns.begin() + column);
  for (LIST_ROW &r : m_Rows)
    if (column < r.Cells.size()) r.Cells.removeAt(column);
  endRemoveColumns();
  return true;
}

void LIST_CONTROL_MODEL::SetColumnTitle(int column, const QString &title) {
  if (!HasColumn(column)) return;
  m_Columns[size_t(column)].Title = title;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void LIST_CONTROL_MODEL::SetColumnFormat(int column, int format) {
  if (!HasColumn(column)) return;
  m_Columns[size_t(column)].Format = format;
  emit headerDataChanged(Qt::Horizontal, column, column);
  // The cells take their alignment from the column, so the whole column is announced too; an empty
  // table has no valid index to announce.
  if (RowCount() > 0)
    emit dataChanged(index(0, column), index(RowCount() - 1, column), {Qt::TextAlignmentRole});
}

void LIST_CONTROL_MODEL::SetColumnImage(int column, int image) {
  if (!HasColumn(column) || m_Columns[size_t(column)].Image == image) return;
  m_Columns[size_t(column)].Image = image;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void LIST_CONTROL_MODEL::SetHeaderImages(const QList<QPixmap> &images) {
  m_HeaderImages = images;
  if (ColumnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, ColumnCount() - 1);
}

void LIST_CONTROL_MODEL::SetCheckBoxes(bool on) {
  if (m_CheckBoxes == on) return;
  m_CheckBoxes = on;
  if (RowCount() > 0) emit dataChanged(index(0, 0), index(RowCount() - 1, 0), {Qt::CheckStateRole});
}
