#pragma once
// Field splitting over STRTOK (one delimiter character; empty fields and blank runs count as the
// tokenizer counts them): the n-th field, its replacement or removal, arrays of fields or numbers;
// and WORD_MATCHER, the type-ahead filter of the filtering combo box. Stateless / owned by the
// caller; any thread.
#include <QByteArray>
#include <QString>

#include "foundation/arrays.h"

// The field at index (from 0) exactly as cut; empty when the text has fewer fields.
QString GetNthToken(QStringView text, QChar delimiter, int index);
// The fields, padded with empty ones until index exists, with that field replaced / left out,
// joined again with the delimiter: ReplaceNthToken("a;b", ';', 3, "x") is "a;b;;x",
// RemoveNthToken("a;b", ';', 3) is "a;b;".
QString ReplaceNthToken(QStringView text, QChar delimiter, int index, QStringView value);
QString RemoveNthToken(QStringView text, QChar delimiter, int index);

// Empties fields, then appends every field: trimmed (blanks, tabs, CR, LF) when asked; with
// unquote a quote at a field's start keeps delimiters inside it, and a field enclosed in the
// same quote (' or ") loses the two quotes.
void SplitText(QStringView text, QChar delimiter, STRING_ARRAY &fields, bool trim, bool unquote);
// The same for 8-bit text in code page 1252; unquote there keeps delimiters in any quoted stretch.
void SplitNarrowText(QByteArrayView text, QChar delimiter, STRING_ARRAY &fields, bool trim, bool unquote);
// Empties the array, then appends every field as cut, read with _wtoi / wcstod.
void SplitTextToLongs(QStringView text, QChar delimiter, LONG_ARRAY &values);
void SplitTextToDoubles(QStringView text, QChar delimiter, DOUBLE_ARRAY &values);
void SplitNarrowTextToLongs(QByteArrayView text, QChar delimiter, LONG_ARRAY &values);
void SplitNarrowTextToDoubles(QByteArrayView text, QChar delimiter, DOUBLE_ARRAY &values);

// The words of a typed search text; an item matches when every word begins some word of the item
// (ignoring case), or, for a word written "%part", when part occurs inside some word of the item.
class WORD_MATCHER {
 public:
  explicit WORD_MATCHER(QStringView searchText);
  // Adds the words of a further search text (words already held stay).
  void SetWords(QStringView searchText);
  // False for an empty item text; true when every held word matches.
  bool Matches(QStringView itemText) const;
  const QStringList &GetWords() const { return Words; }

 private:
  QStringList Words;
  QString Delimiters;
};
