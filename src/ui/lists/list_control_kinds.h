#pragma once
// How list cells are read by column kind: the kind a column takes from the cells added to it,
// the sort keys of integer, decimal and date cells, and the natural text order. The functions
// read the process-wide number separators; LIST_DATE_READER keeps the user's short date format
// it was made with. Any thread.
#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// The kinds of a list column (LIST_CONTROL::COLUMN_SORT); the values are stored and passed as
// numbers.
enum LIST_SORT_KIND : int {
  SORT_TEXT = 0,          // natural text order, case-insensitive
  SORT_INTEGER = 1,       // whole numbers
  SORT_DATETIME = 2,      // points in time
  SORT_DECIMAL = 3,       // decimal numbers
  SORT_CUSTOM_TEXT = 4,   // the list's CompareTexts
  SORT_CUSTOM_ROW = 5,    // the list's CompareRows
  SORT_ADDING_ORDER = 6,  // the order the rows were added in
  SORT_NOT_FIXED = 7,     // no kind: detection decides
};

// Reads dates as the lists show them: first in the user's short date format (the form the
// program writes), optionally followed by a blank and "H:MM" or "H:MM:SS"; otherwise by
// ParseDateTime, whole or cut before its first blank. A date reads as a key that orders by
// local date and time.
class LIST_DATE_READER {
 public:
  LIST_DATE_READER();  // QLocale(): the user's locale
  explicit LIST_DATE_READER(const QLocale &locale);

  bool Read(QStringView cell, int64_t &key) const;
  // Only the user's short date format (with an optional time).
  bool ReadShortDate(QStringView cell, int64_t &key) const;
  // The character between the parts of the short date format, 0 when there is none.
  char16_t ShortDateSeparator() const { return m_Separator; }

  // Local date and time fields packed so that keys order as the dates do.
  static int64_t MakeKey(int year, int month, int day, int hour, int minute, int second);

 private:
  enum PART : char { DAY, MONTH, YEAR2, YEAR4, LITERAL };
  struct ELEMENT {
    PART Part;
    char16_t Literal;
  };
  bool ReadWithParseDateTime(QStringView cell, int64_t &key) const;

  std::vector<ELEMENT> m_Format;  // empty when the format cannot be read this way
  char16_t m_Separator = 0;
};

// The kind a column takes after one more non-empty cell of a data row; `kind` is its kind so
// far (integer, decimal, date or text; other kinds come back unchanged).
int UpdateColumnKind(int kind, QStringView cell, const LIST_DATE_READER &dates);

// An integer cell: thousands separators ignored, leading blanks, one currency sign (pound,
// dollar, euro) and a sign, then digits up to the first other character; saturates at the
// 64-bit limits; 0 without digits.
int64_t ReadCellInteger(QStringView cell);
// A decimal cell: thousands separators removed, the decimal separator read as '.', leading
// blanks and one currency sign skipped, then read as a double; 0 when nothing is readable.
double ReadCellDecimal(QStringView cell);

// Natural order: runs of ASCII digits compare as numbers of any length, other characters
// without regard to case. A total order over the texts up to equality; <0, 0 or >0.
int NaturalCompare(QStringView a, QStringView b);
// Appends the text's natural sort key: bytes whose plain order (std::string's compare) is
// NaturalCompare's order, so that a sort reads each text once instead of at every comparison.
// Each other character is its case-folded code as UTF-8 (whose byte order is the code order);
// a digit run is '0', its length without leading zeros as four bytes, then those digits. False
// (the key is not to be used) when a character folds to an ASCII digit without being one.
bool AppendNaturalKey(QStringView text, std::string &key);
