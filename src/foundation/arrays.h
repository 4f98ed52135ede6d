#pragma once
// The lists of texts and numbers carried through the system: STRING_ARRAY (texts with search,
// join, sort and removal), UNIQUE_STRING_ARRAY2 (adds a text only once), and TYPE_ARRAY<T>, a
// number array that prints and reads its elements through two virtual operations (LONG_ARRAY,
// DOUBLE_ARRAY). Owned by their creator; one thread at a time.
//
// An index outside the array never crashes: GetAt gives an empty value, SetAt and RemoveAt refuse.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "foundation/cruntime.h"

class STRING_ARRAY {
 public:
  STRING_ARRAY() = default;
  STRING_ARRAY(const STRING_ARRAY &other) = default;
  STRING_ARRAY(std::initializer_list<QString> texts) : Elements(texts) {}
  virtual ~STRING_ARRAY() = default;

  // Array operations.
  qsizetype GetSize() const { return Elements.size(); }
  qsizetype GetCount() const { return Elements.size(); }
  bool IsEmpty() const { return Elements.isEmpty(); }
  const QString &GetAt(qsizetype index) const;
  const QString &operator[](qsizetype index) const { return GetAt(index); }
  bool SetAt(qsizetype index, const QString &text);
  // The index of the new element.
  qsizetype Add(const QString &text);
  // An index past the end appends.
  void InsertAt(qsizetype index, const QString &text);
  bool RemoveAt(qsizetype index);
  void RemoveAll() { Elements.clear(); }
  const QStringList &List() const { return Elements; }
  QStringList::const_iterator begin() const { return Elements.cbegin(); }
  QStringList::const_iterator end() const { return Elements.cend(); }

  STRING_ARRAY &operator=(const STRING_ARRAY &other);
  STRING_ARRAY &operator+=(const STRING_ARRAY &other);
  // Same size and equal elements at every index (exact case).
  bool operator==(const STRING_ARRAY &other) const { return Elements == other.Elements; }
  bool operator!=(const STRING_ARRAY &other) const { return !(*this == other); }
  // Same size and every element of this array held somewhere in the other.
  bool SameElements(const STRING_ARRAY &other) const;

  bool Contains(QStringView text, bool caseSensitive = true) const;
  bool ContainsSubstring(QStringView text, bool caseSensitive = true) const;
  qsizetype IndexOf(QStringView text) const;
  qsizetype IndexOfNoCase(QStringView text) const;
  bool AllEmpty() const;
  // Every element empty once its trailing white space is removed.
  bool AllBlank() const;
  // The elements with the separator between each two, and one blank after it when asked.
  QString Join(QChar separator, bool blankAfterSeparator = false) const;
  QString Join(QStringView separator, bool blankAfterSeparator = false) const;
  // Removes the first element equal to text, or every one; true when something was removed.
  bool Remove(QStringView text, bool all = false, bool caseSensitive = true);
  // Removes leading and trailing white space from every element; returns the number of elements.
  qsizetype TrimAll();
  // Sorts case-insensitively by the text after the first skipFields delimiters (the whole
  // element when skipFields is 0 or the delimiter 0); equal keys keep their order.
  void Sort(int skipFields = 0, char delimiter = 0);

 protected:
  QStringList Elements;
};

// A STRING_ARRAY that appends a text only when it is not held yet.
class UNIQUE_STRING_ARRAY2 : public STRING_ARRAY {
 public:
  using STRING_ARRAY::STRING_ARRAY;
  ~UNIQUE_STRING_ARRAY2() override = default;
  // -1 when an exactly equal text is held, else the index of the new element.
  qsizetype Add(const QString &text);
  // The same with equality ignoring case.
  qsizetype AddNoCase(const QString &text);
};

QString FormatArrayElement(const char *format, int32_t value);
QString FormatArrayElement(const char *format, double value);

template <typename T>
class TYPE_ARRAY {
 public:
  TYPE_ARRAY() = default;
  TYPE_ARRAY(const TYPE_ARRAY &other) = default;
  virtual ~TYPE_ARRAY() = default;
  // The printf format (WFormat) of one element.
  virtual const char *GetElementFormat() const = 0;
  // The element value a text denotes.
  virtual T ElementFromText(QStringView text) const = 0;

  qsizetype GetSize() const { return qsizetype(Elements.size()); }
  qsizetype GetCount() const { return qsizetype(Elements.size()); }
  bool IsEmpty() const { return Elements.empty(); }
  T GetAt(qsizetype index) const { return InRange(index) ? Elements[size_t(index)] : T{}; }
  T operator[](qsizetype index) const { return GetAt(index); }
  bool SetAt(qsizetype index, T value) {
    if (!InRange(index)) return false;
    Elements[size_t(index)] = value;
    return true;
  }
  qsizetype Add(T value) {
    Elements.push_back(value);
    return GetSize() - 1;
  }
  void InsertAt(qsizetype index, T value) {
    if (index < 0) index = 0;
    if (index > GetSize()) index = GetSize();
    Elements.insert(Elements.begin() + index, value);
  }
  bool RemoveAt(qsizetype index) {
    if (!InRange(index)) return false;
    Elements.erase(Elements.begin() + index);
    return true;
  }
  void RemoveAll() { Elements.clear(); }
  typename std::vector<T>::const_iterator begin() const { return Elements.cbegin(); }
  typename std::vector<T>::const_iterator end() const { return Elements.cend(); }

  TYPE_ARRAY &operator=(const TYPE_ARRAY &other) {
    if (this != &other) Elements = other.Elements;
    return *this;
  }
  bool Contains(T value) const {
    for (const T &e : Elements)
      if (e == value) return true;
    return false;
  }
  QString Join(QChar separator, bool blankAfterSeparator = false) const {
    const QChar sep[1] = {separator};
    return Join(QStringView(sep, 1), blankAfterSeparator);
  }
  QString Join(QStringView separator, bool blankAfterSeparator = false) const {
    QString out;
    for (size_t i = 0; i < Elements.size(); ++i) {
      if (i > 0) {
        out += separator;
        if (blankAfterSeparator) out += QLatin1Char(' ');
      }
      out += FormatArrayElement(GetElementFormat(), Elements[i]);
    }
    return out;
  }

 protected:
  bool InRange(qsizetype index) const { return index >= 0 && index < GetSize(); }
  std::vector<T> Elements;
};

// 32-bit record ids and the like: "%ld", read with _wtoi. Joined with "," it gives SQL in-lists.
class LONG_ARRAY : public TYPE_ARRAY<int32_t> {
 public:
  const char *GetElementFormat() const override { return "%ld"; }
  int32_t ElementFromText(QStringView text) const override { return CRT::WToI(text); }
};

// The data views' array of doubles: "%.2lf", read with wcstod.
class DOUBLE_ARRAY : public TYPE_ARRAY<double> {
 public:
  const char *GetElementFormat() const override { return "%.2lf"; }
  double ElementFromText(QStringView text) const override { return CRT::WcsToD(text); }
};
