#include "foundation/strtok.h"

#include "foundation/cp1252.h"
#include "foundation/strutil.h"

namespace {
bool IsQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); }

QByteArrayView UpToNul(QByteArrayView bytes) {
  const qsizetype nul = bytes.indexOf('\0');
  return nul < 0 ? bytes : bytes.first(nul);
}
}  // namespace

STRTOK::STRTOK(QStringView text, QStringView delimiters, int quoteMode) {
  SetText(text, delimiters, quoteMode);
}

STRTOK::STRTOK(QByteArrayView text, QStringView delimiters, int quoteMode) {
  SetText(text, delimiters, quoteMode);
}

void STRTOK::SetText(QStringView text, QStringView delimiters, int quoteMode) {
  Text = text.toString();
  Delimiters = delimiters.toString();
  QuoteMode = quoteMode;
  Position = -1;
  TokenStart = 0;
  Delimiter = 0;
  Available = false;
  if (!Text.isEmpty()) Next();
}

void STRTOK::SetText(QByteArrayView text, QStringView delimiters, int quoteMode) {
  SetText(QStringView(CP1252::Decode(UpToNul(text))), delimiters, quoteMode);
}

void STRTOK::SetDelimiters(QStringView delimiters, int quoteMode) {
  Delimiters = delimiters.toString();
  QuoteMode = quoteMode;
}

// The buffers are reused from token to token and grow in steps of 256 characters only when a
// token outgrows them: the tokenizer runs in tight loops over long received lists.
void STRTOK::Grow(QString &buffer, qsizetype &capacity, qsizetype length) {
  const qsizetype needed = length + 1;
  if (capacity >= needed) return;
  if (capacity == 0) capacity = 256;
  while (capacity < needed) capacity += 256;
  buffer = QString();
  buffer.reserve(capacity);
}

void STRTOK::Next() {
  Available = false;
  const qsizetype length = Text.size();
  if (Position != -1 && Position >= length) return;
  ++Position;
  TokenStart = Position;
  bool leading = true;
  for (;;) {
    if (QuoteMode == 2 && leading && Position < length && IsQuote(Text[Position])) {
      TokenStart = Position;
      const qsizetype close = Text.indexOf(Text[Position], Position + 1);
      Position = close < 0 ? length : close;
    } else if (QuoteMode == 1 && Position < length && IsQuote(Text[Position])) {
      const qsizetype close = Text.indexOf(Text[Position], Position + 1);
      Position = close < 0 ? length : close;
    }
    if (Position == length || IsDelimiter(Text[Position])) {
      Grow(Token, TokenCapacity, Position - TokenStart);
      Token.resize(0);
      Token.append(QStringView(Text).mid(TokenStart, Position - TokenStart));
      Available = true;
      break;
    }
    // A closing quote is not a blank either: later quotes of the token are ordinary characters.
    if (Text[Position] != QLatin1Char(' ')) leading = false;
    ++Position;
  }
  Delimiter = Position < length ? Text[Position].unicode() : 0;
  if (Delimiter == 0 || !Delimiters.contains(QLatin1Char(' '))) return;
  // A run of blanks ends a token once: the next token starts after the whole run.
  const qsizetype runStart = Position;
  while (Position < length && Text[Position] == QLatin1Char(' ')) ++Position;
  if (Position > runStart && Position < length) --Position;
}

const QString &STRTOK::GetTrimmedToken() {
  static const QString None;
  if (!Available) return None;
  const QStringView trimmed = TrimSpaceView(Token);
  Grow(Trimmed, TrimmedCapacity, trimmed.size());
  Trimmed.resize(0);
  Trimmed.append(trimmed);
  if (Trimmed.isNull()) Trimmed = QStringLiteral("");
  return Trimmed;
}

const QString &STRTOK::GetUnquotedToken(bool trimInside) {
  if (!Available) return GetTrimmedToken();
  GetTrimmedToken();
  if (Trimmed.isEmpty() || !IsQuote(Trimmed[0])) return Trimmed;
  const QChar quote = Trimmed[0];
  if (Trimmed.size() == 1) {
    // A lone quote character: removing it leaves nothing to close.
    Trimmed.resize(0);
    return Trimmed;
  }
  if (Trimmed.back() != quote) return Trimmed;
  Trimmed.remove(Trimmed.size() - 1, 1);
  Trimmed.remove(0, 1);
  if (trimInside) {
    TrimTrailingSpace(Trimmed);
    TrimLeadingSpace(Trimmed);
  }
  return Trimmed;
}
