#pragma once
// COMBOBOX, the library's combo box: selection by text or by a TAB-separated cell, a drop-down
// list fitted to the widest item and a history of texts in the settings store.
// COMBOBOX_WITH_COLUMNS shows TAB-separated rows in aligned columns; its edit part
// (COMBOBOX_WITH_COLUMNS_EDIT) shows only the first cell. Members of their dialogs; UI thread.
#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <initializer_list>

#include "ui/controls/edit_with_overtype.h"

class QPainter;
class STRING_ARRAY;

// Fits the dropped list of any combo box to its widest item plus extra pixels (with the
// scroll bar and borders); with no items, or only empty ones, the width is left as it was.
void FitComboDroppedWidth(QComboBox *combo, int extra);
// The width the dropped list takes at least (the combo's own width when larger).
void SetComboDroppedWidth(QComboBox *combo, int width);
int GetComboDroppedWidth(const QComboBox *combo);
// What the dropped list adds to its widest item: scroll bar, two borders and 10 pixels.
int ComboDropAllowance(const QComboBox *combo);

class COMBOBOX : public QComboBox {
 public:
  static constexpr int CB_ERR = -1;

  explicit COMBOBOX(QWidget *parent = nullptr);
  ~COMBOBOX() override;

  virtual void AutoSizeDropWidth();
  // Item data of the row; SetItemData answers CB_ERR for a row that does not exist, GetItemData
  // answers CB_ERR (as data) then.
  virtual int SetItemData(int index, quintptr data);
  virtual quintptr GetItemData(int index) const;
  virtual void ResetContent();
  // Selects the first row after startAfter (wrapping round) whose text begins with the text,
  // ignoring case; its index, or CB_ERR with the selection unchanged.
  virtual int SelectString(int startAfter, const QString &text);
  // Selects the first row whose whole text (negative column) or whose trimmed cell of that
  // index equals the text, ignoring case; its index, or -1 with the selection unchanged.
  virtual int SelectByText(const QString &text, int column);

  // Adds the history stored under HKEY_CURRENT_USER\keyPath as "<prefix> 1", "<prefix> 2" ...
  // and selects the first row.
  void LoadHistory(const QString &prefix, const QString &keyPath);
  // Stores the edit text as "<prefix> 1" and the other non-empty rows after it.
  void SaveHistory(const QString &prefix, const QString &keyPath);
  int AddStrings(const STRING_ARRAY &strings);

  // Operations the dialogs of the other subsystems call.
  void FitDroppedWidth() { AutoSizeDropWidth(); }
  int AddString(const QString &text);
  // The first row after startAfter (wrapping) whose whole text equals the text, ignoring case.
  int FindStringExact(int startAfter, const QString &text) const;
  int GetCurSel() const { return currentIndex(); }
  int SetCurSel(int index);
  int GetDroppedWidth() const { return GetComboDroppedWidth(this); }
  // An edit field without the completion and insertion Qt adds to editable combo boxes.
  virtual void SetEditable(bool editable);
};

// The edit part of a column combo, typed into with the overtype rules of the entry fields: a text
// set with TABs (a chosen row) keeps only its first cell.
class COMBOBOX_WITH_COLUMNS_EDIT : public EDIT_WITH_OVERTYPE {
 public:
  explicit COMBOBOX_WITH_COLUMNS_EDIT(QWidget *parent = nullptr);
};

class COMBOBOX_WITH_COLUMNS : public COMBOBOX {
 public:
  struct COLUMN_DATA {
    int Position = 3;      // left edge from the item's left edge; the first column starts at 3
    char Alignment = 'L';  // 'L', 'C' or 'R'; anything else draws left-aligned
  };
  // The colours one item is drawn in.
  struct ITEM_COLOURS {
    int Background;  // system colour indexes
    int Text;
    bool DottedFrame;
  };
  // One cell as drawn: its text rectangle and, for every column but the first, its separator.
  struct CELL {
    QRect TextRect;
    int Column = 0;
    bool Separator = false;
    int SeparatorX = 0;
  };

  explicit COMBOBOX_WITH_COLUMNS(QWidget *parent = nullptr);
  ~COMBOBOX_WITH_COLUMNS() override;

  // SetColumns(2, 100, 'L', 100, 'R'): the column count, then a width and an alignment each.
  template <typename... A>
  void SetColumns(int count, A... widthsAndAlignments) {
    SetColumnList(count, {int(widthsAndAlignments)...});
  }
  void SetColumnList(int count, std::initializer_list<int> widthsAndAlignments);
  void EnableAutoSizeColumns() { m_AutoSizeOnDrop = true; }
  void AutoSizeColumns();
  void AutoSizeDropWidth() override;
  // Empties this list and copies the other's rows, item data, item height and columns.
  COMBOBOX_WITH_COLUMNS &CopyFrom(const COMBOBOX_WITH_COLUMNS &other);

  const QList<COLUMN_DATA> &GetColumns() const { return m_Columns; }
  int GetItemHeight() const { return m_ItemHeight; }
  COMBOBOX_WITH_COLUMNS_EDIT *GetEdit() const { return m_Edit; }

  // The drawing rules, shared by the dropped list and the selection field.
  static ITEM_COLOURS ItemColours(bool enabled, bool selected, bool focused);
  QList<CELL> LayoutCells(const QRect &item, int cellCount, int offset) const;
  // Draws row index (-1: the background only) into the item rectangle.
  void DrawItem(QPainter &painter, const QRect &item, int index, bool selected, bool focused,
                int offset) const;
  void SetEditable(bool editable) override;

  void showPopup() override;

 protected:
  virtual void OnDropDown();
  void paintEvent(QPaintEvent *event) override;

 private:
  void SubclassEdit();

  QPointer<COMBOBOX_WITH_COLUMNS_EDIT> m_Edit;
  int m_ItemHeight = -1;
  bool m_AutoSizeOnDrop = false;
  bool m_JustDropped = false;
  QList<COLUMN_DATA> m_Columns;
};
