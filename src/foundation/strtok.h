#pragma once
// STRTOK cuts a text into tokens at any character of a delimiter set, with the system's fixed
// rules for empty tokens, runs of blanks and quotes (quote mode 0: none, 1: quoted stretches
// anywhere, 2: only at a token's start). Owned by its caller; one thread at a time.
//
//   for (STRTOK tok(line, u","); !tok.IsEnd(); tok.Next()) use(tok.GetTrimmedToken());
//
// The texts returned by the read operations are references into the tokenizer, valid until the
// next read of the same kind, the next SetText or the tokenizer's end.
#include <QByteArray>
#include <QString>

class STRTOK {
 public:
  STRTOK() = default;
  STRTOK(QStringView text, QStringView delimiters, int quoteMode = 0);
  // 8-bit text in code page 1252 (up to its first NUL byte).
  STRTOK(QByteArrayView text, QStringView delimiters, int quoteMode = 0);
  virtual ~STRTOK() = default;

  // Stores copies of text and delimiters and reads the first token when the text is not empty.
  void SetText(QStringView text, QStringView delimiters, int quoteMode = 0);
  void SetText(QByteArrayView text, QStringView delimiters, int quoteMode = 0);
  // Replaces the delimiters (and quote mode) for the following Next calls; the position is kept,
  // so the rest of the text can be taken whole with a delimiter that does not occur in it.
  void SetDelimiters(QStringView delimiters, int quoteMode = 0);

  void Next();
  bool IsEnd() const { return !Available; }
  // The current token as cut; after the end it still holds the last token read.
  const QString &GetToken() const { return Token; }
  // The delimiter that ended the current token; 0 when it ran to the end of the text.
  char16_t GetDelimiter() const { return Delimiter; }
  // The token without leading and trailing blanks, tabs, CR and LF; a null QString when no token
  // is available.
  const QString &GetTrimmedToken();
  // The trimmed token without a pair of enclosing quotes (' or "), trimmed again inside when
  // asked; a token not enclosed in the same quote comes back trimmed with its quotes.
  const QString &GetUnquotedToken(bool trimInside);

  // Characters reserved for the token buffer (grown in steps of 256, terminator counted).
  qsizetype GetTokenCapacity() const { return TokenCapacity; }

 private:
  static void Grow(QString &buffer, qsizetype &capacity, qsizetype length);
  bool IsDelimiter(QChar c) const { return Delimiters.contains(c); }

  QString Text;
  QString Delimiters;
  QString Token;
  QString Trimmed;
  qsizetype TokenStart = 0;
  qsizetype Position = -1;
  qsizetype TrimmedCapacity = 0;
  qsizetype TokenCapacity = 0;
  char16_t Delimiter = 0;
  bool Available = false;
  int QuoteMode = 0;
};
