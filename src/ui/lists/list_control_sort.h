#pragma once
// The order LIST_CONTROL::Sort puts rows in, and the stable sort that applies it. The comparer
// reads every cell of the sort column once, before the sort, into a key; its order is a strict
// weak order for the built-in kinds: totals rows after data rows in adding order, empty cells
// at one end in both directions, integers by 64-bit value, dates that do not read after the
// dates that do (ordered among themselves by text), decimals with a not-a-number last. UI thread.
#include <QStringView>

#include <cstdint>
#include <vector>

class LIST_CONTROL;

class LIST_ROW_COMPARER {
 public:
  // The order of the list's rows as they stand, by the column, its kind, the direction and where
  // empty cells go.
  LIST_ROW_COMPARER(LIST_CONTROL &list, int column, int kind, bool ascending, bool emptyLast);
  // <0 when row a goes before row b, >0 after, 0 when they are equivalent.
  int Compare(int a, int b) const;
  bool Less(int a, int b) const { return Compare(a, b) < 0; }

 private:
  struct KEY {
    QStringView Text;
    int64_t Integer = 0;  // integers, date keys, adding order
    double Decimal = 0;
    int32_t Order = 0;
    bool Totals = false;
    bool Empty = false;
    bool Valid = true;  // a date that reads; a decimal that is a number
  };
  int CompareCells(int a, int b, const KEY &ka, const KEY &kb) const;

  LIST_CONTROL &m_List;
  int m_Column;
  int m_Kind;
  bool m_Ascending;
  bool m_EmptyLast;
  bool m_HasTotals;
  std::vector<KEY> m_Keys;
};

// A stable merge sort of row indexes that stays within its arrays whatever the comparison
// answers (a derived list's comparison may not be a strict weak order).
void StableSortIndexes(std::vector<int> &indexes, const LIST_ROW_COMPARER &comparer);
