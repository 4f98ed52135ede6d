#pragma once
// LIST_CONTROL_MODEL: the flat table behind one LIST_CONTROL. Each row keeps its cells and its
// own record (adding order, totals mark, item data, check state); the displayed row is the model
// row, so sorting and moving permute the rows themselves. Cell styles are asked of the owning
// list. Owned by its list; UI thread only.
#include <QAbstractTableModel>
#include <QPixmap>
#include <QStringList>
#include <cstdint>
#include <vector>

class LIST_CONTROL;

struct LIST_ROW {
  QStringList Cells;     // may be shorter than the column count: the missing cells are empty
  int64_t ItemData = 0;  // the caller's value (record ids, times, owned records)
  int32_t Order = 0;     // data rows 0, 1, 2 ... in adding order; totals rows -1, -2 ...
  bool Totals = false;   // drawn in bold, sorted after the data rows
  bool Checked = false;
  int32_t GroupId = -1;  // the row's group, -1 for none
};

struct LIST_COLUMN {
  QString Title;
  int Format = 0;  // 0 left, 1 right, 2 centre
  int Image = -1;  // image of the header image list shown in the column's header, -1 none
};

class LIST_CONTROL_MODEL : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit LIST_CONTROL_MODEL(LIST_CONTROL *owner);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

  // ---- rows ----
  int RowCount() const { return int(m_Rows.size()); }
  bool HasRow(int row) const { return row >= 0 && row < RowCount(); }
  const LIST_ROW &Row(int row) const { return m_Rows[size_t(row)]; }
  const std::vector<LIST_ROW> &Rows() const { return m_Rows; }
  QStringView Cell(int row, int column) const;
  int AppendRow(LIST_ROW row);
  // Inserts before `index` (clamped to 0..count); returns the new row's index.
  int InsertRow(int index, LIST_ROW row);
  bool RemoveRow(int row);
  void RemoveAllRows();
  bool SetCell(int row, int column, const QString &text);
  bool SetItemData(int row, int64_t data);
  bool SetChecked(int row, bool checked);
  // Rows added into an empty model between these two reach the views as one reset instead of
  // one insertion each; a model that holds rows at the start takes them one by one as usual.
  void BeginAdding();
  void EndAdding();
  // The rows in a new order: new row k is old row order[k] (a permutation of 0..count-1).
  // Selection and every persistent index follow their rows.
  void Permute(const std::vector<int> &order);

  // ---- columns ----
  int ColumnCount() const { return int(m_Columns.size()); }
  bool HasColumn(int column) const { return column >= 0 && column < ColumnCount(); }
  const LIST_COLUMN &Column(int column) const { return m_Columns[size_t(column)]; }
  int InsertColumn(int index, LIST_COLUMN column);
  bool RemoveColumn(int column);
  void SetColumnTitle(int column, const QString &title);
  void SetColumnFormat(int column, int format);
  void SetColumnImage(int column, int image);
  void SetHeaderImages(const QList<QPixmap> &images);
  int HeaderImageCount() const { return int(m_HeaderImages.size()); }

  void SetCheckBoxes(bool on);
  bool HasCheckBoxes() const { return m_CheckBoxes; }
  void SetRowsDraggable(bool on) { m_Draggable = on; }

 private:
  LIST_CONTROL *m_Owner;
  bool m_Adding = false;  // inside BeginAdding's reset: rows change without signals
  std::vector<LIST_ROW> m_Rows;
  std::vector<LIST_COLUMN> m_Columns;
  QList<QPixmap> m_HeaderImages;
  bool m_CheckBoxes = false;
  bool m_Draggable = false;
};
