/*
 * Cuts delimited text into fields and numbers, and filters items by typed words. Most functions
 * set up an STRTOK and let CollectFields or CollectValues drain it into the caller's array, which
 * is emptied first. SplitNarrowText has a faster path of its own that must cut exactly as the
 * tokenizer does. Replacing or removing a field splits the text, pads the array, edits it and
 * joins it again. WORD_MATCHER cuts search texts and item texts with the same delimiters, so their
 * words are comparable.
 */
#include "foundation/field_split.h"

#include "foundation/cp1252.h"
#include "foundation/strtok.h"
#include "foundation/strutil.h"

namespace {

void CollectFields(STRTOK &tok, STRING_ARRAY &fields, bool trim, bool unquote) {
  fields.RemoveAll();
  for (; !tok.IsEnd(); tok.Next()) {
    if (unquote)
      fields.Add(tok.GetUnquotedToken(trim));
    else
      fields.Add(trim ? tok.GetTrimmedToken() : tok.GetToken());
  }
}

template <typename ARRAY>
void CollectValues(STRTOK &tok, ARRAY &values) {
  // The array type picks the conversion through its ElementFromText, so one template serves both
  // longs and doubles.
  values.RemoveAll();
  for (; !tok.IsEnd(); tok.Next()) values.Add(values.ElementFromText(tok.GetToken()));
}

// The fields as cut, padded with empty ones until index exists.
STRING_ARRAY PaddedFields(QStringView text, QChar delimiter, int index) {
  STRING_ARRAY fields;
  SplitText(text, delimiter, fields, false, false);
  while (fields.GetSize() <= index) fields.Add(QString());
  return fields;
}

}  // namespace

QString GetNthToken(QStringView text, QChar delimiter, int index) {
  if (index < 0) return {};
  int i = 0;
  // The delimiter view points at the by-value parameter, which outlives the tokenizer.
  for (STRTOK tok(text, QStringView(&delimiter, 1)); !tok.IsEnd(); tok.Next(), ++i)
    if (i == index) return tok.GetToken();
  return {};
}

QString ReplaceNthToken(QStringView text, QChar delimiter, int index, QStringView value) {
  if (index < 0) return text.toString();
  STRING_ARRAY fields = PaddedFields(text, delimiter, index);
  fields.SetAt(index, value.toString());
  return fields.Join(delimiter);
}

QString RemoveNthToken(QStringView text, QChar delimiter, int index) {
  if (index < 0) return text.toString();
  STRING_ARRAY fields = PaddedFields(text, delimiter, index);
  // Padding has made sure that index exists, so RemoveAt stays in range even past the last field.
  fields.RemoveAt(index);
  return fields.Join(delimiter);
}

void SplitText(QStringView text, QChar delimiter, STRING_ARRAY &fields, bool trim, bool unquote) {
  STRTOK tok(text, QStringView(&delimiter, 1), unquote ? 2 : 0);
  CollectFields(tok, fields, trim, unquote);
}

void SplitNarrowText(QByteArrayView text, QChar delimiter, STRING_ARRAY &fields, bool trim, bool unquote) {
  // Quotes and runs of blanks need the tokenizer's own rules, so a space delimiter takes this path
  // even without unquote.
  if (unquote || delimiter == QLatin1Char(' ')) {
    STRTOK tok(text, QStringView(&delimiter, 1), unquote ? 1 : 0);
    CollectFields(tok, fields, trim, unquote);
    return;
  }
  // Without quotes or blank runs every delimiter ends a field, as the tokenizer cuts them (up to
  // a NUL byte; no field in an empty text): cut straight from the decoded text, a copy a field.
  fields.RemoveAll();
  const qsizetype nul = text.indexOf('\0');
  const QString decoded = CP1252::Decode(nul < 0 ? text : text.first(nul));
  // Without this return the loop below would add one empty field for an empty text.
  if (decoded.isEmpty()) return;
  const QStringView all(decoded);
  // A trailing delimiter yields a last empty field: in "a;b;" start becomes 4, the search fails,
  // end becomes 4 and an empty field is added before the loop stops.
  for (qsizetype start = 0;;) {
    qsizetype end = all.indexOf(delimiter, start);
    if (end < 0) end = all.size();
    const QStringView field = trim ? TrimSpaceView(all.mid(start, end - start)) : all.mid(start, end - start);
    fields.Add(field.isEmpty() ? QStringLiteral("") : field.toString());
    if (end == all.size()) break;
    start = end + 1;
  }
}

void SplitTextToLongs(QStringView text, QChar delimiter, LONG_ARRAY &values) {
  STRTOK tok(text, QStringView(&delimiter, 1));
  CollectValues(tok, values);
}

void SplitTextToDoubles(QStringView text, QChar delimiter, DOUBLE_ARRAY &values) {
  STRTOK tok(text, QStringView(&delimiter, 1));
  CollectValues(tok, values);
}

void SplitNarrowTextToLongs(QByteArrayView text, QChar delimiter, LONG_ARRAY &values) {
  STRTOK tok(text, QStringView(&delimiter, 1));
  CollectValues(tok, values);
}

void SplitNarrowTextToDoubles(QByteArrayView text, QChar delimiter, DOUBLE_ARRAY &values) {
  STRTOK tok(text, QStringView(&delimiter, 1));
  CollectValues(tok, values);
}

WORD_MATCHER::WORD_MATCHER(QStringView searchText) { SetWords(searchText); }

void WORD_MATCHER::SetWords(QStringView searchText) {
  // Filled on the first call only; Matches relies on the same set, which leaves out '%' so that
  // the "%part" mark survives the cutting.
  if (Delimiters.isEmpty()) Delimiters = QStringLiteral(" /,\\.;:()-+=");
  for (STRTOK tok(searchText, Delimiters); !tok.IsEnd(); tok.Next()) {
    // An empty word (two delimiters in a row) would match every item word anyway.
    if (tok.GetToken().isEmpty()) continue;
    // Upper case of the ASCII letters only: the comparison folds ASCII case only, so other
    // letters must stay as typed to match themselves.
    QString word = tok.GetToken();
    for (QChar &c : word)
      if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
    Words.append(word);
  }
}

// Each held word must be found, in any order, and one item word may satisfy several: "bo m8"
// matches "Hex bolt M8". With no words held, any non-empty item matches.
bool WORD_MATCHER::Matches(QStringView itemText) const {
  if (itemText.isEmpty()) return false;
  QStringList itemWords;
  for (STRTOK tok(itemText, Delimiters); !tok.IsEnd(); tok.Next()) itemWords.append(tok.GetToken());
  for (const QString &word : Words) {
    bool found = false;
    if (word.startsWith(QLatin1Char('%'))) {
      const QStringView part = QStringView(word).mid(1);
      for (const QString &w : itemWords)
        if ((found = FindNoCase(w, part) >= 0)) break;
    } else {
      // Comparing only word.size() characters makes this a test of the beginning: "BO" finds
      // "bolt" but not "turbo".
      for (const QString &w : itemWords)
        if ((found = CRT::CompareNoCaseN(w, word, word.size()) == 0)) break;
    }
    if (!found) return false;
  }
  return true;
}
