/*
 * Implements the text list over one QStringList, plus the number formatting that the array
 * templates call. Searches are linear scans that compare either exactly or through the CRT
 * case-insensitive helpers. Indexes are checked before the list is touched, so a bad one yields an
 * empty text, a refusal or a clamped position. The unique variant runs the same search before it
 * hands a text to the base class to append.
 */
#include "foundation/arrays.h"

#include <algorithm>
#include <numeric>

#include "foundation/strutil.h"
#include "foundation/wformat.h"

// The overloads let TYPE_ARRAY::Join pick by element type while the header stays free of
// wformat.h.
QString FormatArrayElement(const char *format, int32_t value) { return WFormat(format, value); }
QString FormatArrayElement(const char *format, double value) { return WFormat(format, value); }

namespace {
bool Equal(QStringView a, QStringView b, bool caseSensitive) {
  return caseSensitive ? a == b : CRT::EqualsNoCase(a, b);
}
}  // namespace

const QString &STRING_ARRAY::GetAt(qsizetype index) const {
  // The result is a reference, so the out-of-range case needs an object that outlives the call.
  static const QString None;
  return index >= 0 && index < Elements.size() ? Elements[index] : None;
}

bool STRING_ARRAY::SetAt(qsizetype index, const QString &text) {
  if (index < 0 || index >= Elements.size()) return false;
  Elements[index] = text;
  return true;
}

qsizetype STRING_ARRAY::Add(const QString &text) {
  Elements.append(text);
  return Elements.size() - 1;
}

void STRING_ARRAY::InsertAt(qsizetype index, const QString &text) {
  // With three elements, index -2 inserts at 0 and index 9 at 3.
  Elements.insert(std::clamp<qsizetype>(index, 0, Elements.size()), text);
}

bool STRING_ARRAY::RemoveAt(qsizetype index) {
  if (index < 0 || index >= Elements.size()) return false;
  Elements.removeAt(index);
  return true;
}

STRING_ARRAY &STRING_ARRAY::operator=(const STRING_ARRAY &other) {
  if (this != &other) Elements = other.Elements;
  return *this;
}

STRING_ARRAY &STRING_ARRAY::operator+=(const STRING_ARRAY &other) {
  const QStringList copy = other.Elements;  // safe when other is this array
  Elements += copy;
  return *this;
}

// Repeats are not counted, so the test is one-sided: {"a","a"} matches {"a","b"}, but not the
// other way round.
bool STRING_ARRAY::SameElements(const STRING_ARRAY &other) const {
  if (Elements.size() != other.Elements.size()) return false;
  for (const QString &e : Elements)
    if (!other.Elements.contains(e)) return false;
  return true;
}

bool STRING_ARRAY::Contains(QStringView text, bool caseSensitive) const {
  for (const QString &e : Elements)
    if (Equal(e, text, caseSensitive)) return true;
  return false;
}

bool STRING_ARRAY::ContainsSubstring(QStringView text, bool caseSensitive) const {
  for (const QString &e : Elements) {
    if (caseSensitive ? e.contains(text) : FindNoCase(e, text) >= 0) return true;
  }
  return false;
}

qsizetype STRING_ARRAY::IndexOf(QStringView text) const {
  for (qsizetype i = 0; i < Elements.size(); ++i)
    if (Elements[i] == text) return i;
  return -1;
}

qsizetype STRING_ARRAY::IndexOfNoCase(QStringView text) const {
  for (qsizetype i = 0; i < Elements.size(); ++i)
    if (CRT::EqualsNoCase(Elements[i], text)) return i;
  return -1;
}

bool STRING_ARRAY::AllEmpty() const {
  // True for an array without elements too.
  return std::all_of(Elements.begin(), Elements.end(), [](const QString &e) { return e.isEmpty(); });
}

bool STRING_ARRAY::AllBlank() const {
  return std::all_of(Elements.begin(), Elements.end(), [](const QString &e) {
    return std::all_of(e.begin(), e.end(), [](QChar c) { return CRT::IsSpace(c); });
  });
}

QString STRING_ARRAY::Join(QChar separator, bool blankAfterSeparator) const {
  const QChar sep[1] = {separator};
  return Join(QStringView(sep, 1), blankAfterSeparator);
}

QString STRING_ARRAY::Join(QStringView separator, bool blankAfterSeparator) const {
  QString out;
  for (qsizetype i = 0; i < Elements.size(); ++i) {
    if (i > 0) {
      out += separator;
      if (blankAfterSeparator) out += QLatin1Char(' ');
    }
    out += Elements[i];
  }
  return out;
}

bool STRING_ARRAY::Remove(QStringView text, bool all, bool caseSensitive) {
  bool removed = false;
  for (qsizetype i = 0; i < Elements.size();) {
    if (Equal(Elements[i], text, caseSensitive)) {
      // The next element slides into position i, so the index advances only when nothing was
      // removed.
      Elements.removeAt(i);
      removed = true;
      if (!all) break;
    } else {
      ++i;
    }
  }
  return removed;
}

qsizetype STRING_ARRAY::TrimAll() {
  for (QString &e : Elements) {
    qsizetype b = 0, n = e.size();
    while (b < n && CRT::IsSpace(e[b])) ++b;
    while (n > b && CRT::IsSpace(e[n - 1])) --n;
    // For "  ab " b is 2 and n is 4, which keeps two characters; an all-blank text ends with b
    // equal to n and becomes empty.
    if (b > 0 || n < e.size()) e = e.mid(b, n - b);
  }
  return Elements.size();
}

void STRING_ARRAY::Sort(int skipFields, char delimiter) {
  // The keys are views into the elements' own text, so Elements must stay unchanged until the
  // sorted list is complete.
  std::vector<QStringView> keys;
  keys.reserve(size_t(Elements.size()));
  const QChar delim = QChar::fromLatin1(delimiter);
  for (const QString &e : Elements) {
    QStringView key(e);
    if (skipFields >= 1 && delimiter != 0) {
      for (int k = 0; k < skipFields; ++k) {
        const qsizetype at = key.indexOf(delim);
        // With ';' and two fields to skip, "a;b;c" sorts by "c", while "a;b" runs out of
        // delimiters and gets an empty key, which sorts first.
        key = at < 0 ? key.last(0) : key.mid(at + 1);
        if (at < 0) break;
      }
    }
    keys.push_back(key);
  }
  std::vector<qsizetype> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorting positions instead of texts keeps each key paired with its element.
  std::stable_sort(order.begin(), order.end(),
                   [&](qsizetype a, qsizetype b) { return CRT::CompareNoCase(keys[a], keys[b]) < 0; });
  QStringList sorted;
  sorted.reserve(Elements.size());
  for (qsizetype i : order) sorted.append(Elements[i]);
  Elements = sorted;
}

// Hides the base Add, which is not virtual: a call through a STRING_ARRAY reference, like
// InsertAt, SetAt or +=, appends or stores without the duplicate check.
qsizetype UNIQUE_STRING_ARRAY2::Add(const QString &text) {
  if (Contains(text, true)) return -1;
  return STRING_ARRAY::Add(text);
}

qsizetype UNIQUE_STRING_ARRAY2::AddNoCase(const QString &text) {
  if (Contains(text, false)) return -1;
  return STRING_ARRAY::Add(text);
}
