#pragma once
// The order LIST_CONTROL::Sort puts rows in, and the stable sort that applies it. The comparer
// reads every cell of the sort column once, before the sort, into a key; its order is a strict
// weak order for the built-in kinds: totals rows after data rows in adding order, empty cells
// at one end in both directions, integers by 64-bit value, dates that do not read after the
// dates that do (ordered among themselves by text), decimals that are not a number with
// the unreadable dates. Texts in natural order compare by keys made once per row
// (AppendNaturalKey). UI thread.
#include <QStringView>
#include <cstdint>
#include <string>
#include <vector>

class LIST_CONTROL;

class LIST_ROW_COMPARER {
 public:
  // The order of the list's rows as they stand, by the column, its kind, the direction and where
  // empty cells go.
  LIST_ROW_COMPARER(LIST_CONTROL &list, int column, int kind, bool ascending, bool emptyLast);
  // <0 when row a goes before row b, >0 after, 0 when they are equivalent.
  int Compare(int a, int b) const { return Compare(m_Keys[size_t(a)], m_Keys[size_t(b)]); }
  bool Less(int a, int b) const { return Compare(a, b) < 0; }
  // The rows in this order, by a stable merge sort that stays within its arrays whatever a
  // derived list's comparison answers: new row k is old row result[k].
  std::vector<int> SortedOrder() const;

 private:
  // Ranks that decide before the cells do, in both directions.
  enum RANK : int8_t { EMPTY_FIRST = -1, VALUE = 0, UNREADABLE = 1, EMPTY_LAST = 2, TOTALS = 3 };
  struct KEY {
    QStringView Text;
    union {
      int64_t Integer;  // integers, date keys, adding order
      double Decimal;
      struct {
        uint32_t Offset, Size;
      } Natural;  // the text's natural key in m_NaturalKeys
    };
    int32_t Order;
    int32_t Index;
    int8_t Rank;
  };
  int Compare(const KEY &a, const KEY &b) const;
  int CompareValues(const KEY &a, const KEY &b) const;
  // NaturalCompare of the texts, through the keys when every text has one.
  int CompareNatural(const KEY &a, const KEY &b) const;
  void MergeSort(std::vector<KEY> &keys) const;

  LIST_CONTROL &m_List;
  int m_Column;
  int m_Kind;
  bool m_Ascending;
  std::vector<KEY> m_Keys;
  std::string m_NaturalKeys;  // every natural key, one after the other
  bool m_NaturalKeyed = true;
};
