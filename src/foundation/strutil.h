#pragma once
// String utilities over wide text shared by the whole system: replacement, trimming, proper
// case, column justification, case-insensitive search, HTML and URL escaping, integer and decimal
// syntax tests, and a holder of a UTF-8 copy. Every result is a new QString, so results held at
// once never disturb each other. Stateless; any thread.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>

// ---- Replacement and trimming ----
// A copy of text with the first maxCount occurrences of search (0 = all) replaced left to right,
// exact case, without rescanning replaced text. An empty search matches nothing.
QString ReplaceSubstring(QStringView text, QStringView search, QStringView replacement,
                         uint16_t maxCount = 0);
// The same with one character; a replacement of 0 removes the character.
QString ReplaceChar(QStringView text, char16_t ch, char16_t replacement, uint16_t maxCount = 0);

// The characters the trimming functions remove: blank, tab, CR and LF.
inline bool IsTrimSpace(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\r' || u == '\n';
}
// In place; returns the text.
QString &TrimTrailingSpace(QString &text);
QString &TrimLeadingSpace(QString &text);
// The text without leading and trailing blanks, tabs, CR and LF, as a view into it.
QStringView TrimSpaceView(QStringView text);

// ---- Case and layout ----
// In place: the first letter or digit of every word upper case, the rest of the word (letters,
// digits, apostrophes) lower case: "o'neil mcDONALD 3RD" -> "O'neil Mcdonald 3rd".
QString &ProperCase(QString &text);
QString ProperCaseCopy(QStringView text);
// One piece per blank-separated word: its first character and, when that word's count is above
// 1, up to count-1 more. A 0 ends the counts. ("Torque Wrench Model", {2, 1, 3}) -> "ToWMod".
QString Abbreviate(QStringView text, std::initializer_list<int> counts = {});
// A line of exactly width characters: left from the start, centre in the middle, right at the
// end, each cut at width, later ones overwriting earlier ones.
QString JustifyLine(QStringView left, QStringView centre, QStringView right, int width);
// Pads text with blanks to width characters, centred; an odd surplus ends on the right.
QString &CentreInPlace(QString &text, int width);

// ---- Search, tests and numbers ----
// Position of the first occurrence of search ignoring ASCII case; -1 when none, and always -1
// for an empty text. An empty search is found at 0.
qsizetype FindNoCase(QStringView text, QStringView search);
// Optional blanks, at least one digit, optional blanks; no sign.
bool IsIntegerText(QStringView text);
// Optional blanks, a run of digits with at most one '.', optional blanks; no sign.
bool IsDecimalText(QStringView text);
// _wtoi / _wtol of the first count characters (16-bit result truncated as the runtime's was).
int16_t SubstringToShort(QStringView text, qsizetype count);
int32_t SubstringToLong(QStringView text, qsizetype count);
// Copies up to count characters of source into destination (replacing its contents) and returns
// the rest of source after them; never reads past the end of source.
QStringView CopyChars(QStringView source, QString &destination, qsizetype count);

// ---- Encodings ----
// & < > " middle dot, pound, euro, LF as entities ("&#8364;" for the euro), CR removed.
QString EscapeHtml(QStringView text);
// Every character outside A-Z a-z 0-9 - . _ ~ as the percent-encoded bytes of its UTF-8 form
// ("a b?c" -> "a%20b%3Fc", pound -> "%C2%A3"); nothing is cut.
QString UrlEncode(QStringView text);

// A UTF-8 copy of a wide text that lives as long as the holder, for libraries and devices that
// take 8-bit UTF-8 text. A null text gives a null pointer, an empty text "". Owned by its
// creator; not shared between threads.
class UTF8_STRING {
 public:
  explicit UTF8_STRING(const char16_t *text);
  explicit UTF8_STRING(const QString &text);
  operator const char *() const { return IsNull ? nullptr : Bytes.constData(); }
  const QByteArray &GetBytes() const { return Bytes; }

 private:
  QByteArray Bytes;
  bool IsNull = false;
};
