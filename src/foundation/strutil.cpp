/*
 * Searches, trims, re-cases, pads and escapes wide text. The in-place functions hand back the
 * object they were given; TrimSpaceView and CopyChars return views that live only as long as the
 * caller's text. Variants share one worker: the character replacement goes through the substring
 * one, both proper-case forms through one walk, both number tests through one scanner.
 */
#include "foundation/strutil.h"

#include <algorithm>
#include <vector>

#include "foundation/cruntime.h"

QString ReplaceSubstring(QStringView text, QStringView search, QStringView replacement, uint16_t maxCount) {
  // An empty search would match at p again and again without moving it, so with maxCount 0 the
  // loop below would never end.
  if (search.isEmpty()) return text.toString();
  QString out;
  out.reserve(text.size());
  qsizetype p = 0;
  int count = 0;
  for (;;) {
    qsizetype match = -1;
    if (maxCount == 0 || count < maxCount) match = text.indexOf(search, p);
    if (match < 0) {
      out += text.mid(p);
      return out;
    }
    out += text.mid(p, match - p);
    out += replacement;
    // Continues behind the match in the source, so matches never overlap: "aa" to "b" in "aaa"
    // matches at 0, sets p to 2 and gives "ba".
    p = match + search.size();
    ++count;
  }
}

QString ReplaceChar(QStringView text, char16_t ch, char16_t replacement, uint16_t maxCount) {
  const QChar r(replacement);
  return ReplaceSubstring(text, QStringView(&ch, 1), replacement ? QStringView(&r, 1) : QStringView(),
                          maxCount);
}

QString &TrimTrailingSpace(QString &text) {
  qsizetype n = text.size();
  while (n > 0 && IsTrimSpace(text[n - 1])) --n;
  text.truncate(n);
  return text;
}

QString &TrimLeadingSpace(QString &text) {
  qsizetype i = 0;
  while (i < text.size() && IsTrimSpace(text[i])) ++i;
  text.remove(0, i);
  return text;
}

QStringView TrimSpaceView(QStringView text) {
  qsizetype b = 0, e = text.size();
  while (b < e && IsTrimSpace(text[b])) ++b;
  while (e > b && IsTrimSpace(text[e - 1])) --e;
  return text.mid(b, e - b);
}

namespace {

// Letters and digits of any script start and carry a word; the case change is the simple
// one-to-one mapping, so the text keeps its length.
bool IsWordChar(QChar c) { return !c.isSurrogate() && c.isLetterOrNumber(); }

// Raises a word's first character, then lowers everything up to the next non-word character. An
// apostrophe carries a word but cannot start one: "'TIS" becomes "'Tis", while "O'NEIL" becomes
// "O'neil".
void ProperCaseWalk(QString &text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (!IsWordChar(text[i])) {
      ++i;
      continue;
    }
    text[i] = text[i].toUpper();
    ++i;
    while (i < n && (IsWordChar(text[i]) || text[i] == QLatin1Char('\''))) {
      text[i] = text[i].toLower();
      ++i;
    }
  }
}

}  // namespace

QString &ProperCase(QString &text) {
  ProperCaseWalk(text);
  return text;
}

QString ProperCaseCopy(QStringView text) {
  QString copy = text.toString();
  ProperCaseWalk(copy);
  return copy;
}

QString Abbreviate(QStringView text, std::initializer_list<int> counts) {
  // The counts end at the first 0, as the variable argument list did.
  std::vector<int> wordCounts;
  for (int c : counts) {
    if (c == 0) break;
    wordCounts.push_back(c);
  }
  QString out;
  size_t word = 0;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    if (text[i] == QLatin1Char(' ')) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < n && text[i] != QLatin1Char(' ')) ++i;
    // Words past the end of the counts, and negative counts, still give one character: {2, 0, 3}
    // stops after the 2, so "Torque Wrench Model" becomes "ToWM".
    const int count = word < wordCounts.size() ? wordCounts[word] : 0;
    out += text.mid(start, std::min<qsizetype>(i - start, std::max(count, 1)));
    ++word;
  }
  return out;
}

QString JustifyLine(QStringView left, QStringView centre, QStringView right, int width) {
  if (width <= 0) return {};
  QString line(width, QLatin1Char(' '));
  auto put = [&](qsizetype pos, QStringView piece) {
    const qsizetype count = std::min<qsizetype>(piece.size(), width - pos);
    for (qsizetype k = 0; k < count; ++k) line[pos + k] = piece[k];
  };
  put(0, left);
  // In width 10 a centre of 3 characters starts at (10 - 3) / 2 = 3. A centre or right piece
  // longer than the line starts at 0 and loses its end, not its beginning.
  put((width - std::min<qsizetype>(width, centre.size())) / 2, centre);
  put(std::max<qsizetype>(width - right.size(), 0), right);
  return line;
}

QString &CentreInPlace(QString &text, int width) {
  if (text.size() >= width) return text;
  qsizetype lead = 0;
  while (lead < text.size() && text[lead] == QLatin1Char(' ')) ++lead;
  // Blank or empty text is filled here, because the trailing count below needs a non-blank
  // character to stop at.
  if (lead == text.size()) {
    text.append(QString(width - text.size(), QLatin1Char(' ')));
    return text;
  }
  qsizetype trail = 0;
  while (text[text.size() - 1 - trail] == QLatin1Char(' ')) ++trail;
  // One blank at a time, in front while the front has fewer blanks than the end, else at the end:
  // the surplus splits evenly with an odd blank on the right.
  qsizetype front = 0, back = 0;
  // Blanks already in the text count towards the balance: "ab " to width 8 has 0 in front and 1
  // behind, so the 5 added go 3 in front and 2 behind.
  for (qsizetype size = text.size(); size < width; ++size) {
    if (lead + front < trail + back)
      ++front;
    else
      ++back;
  }
  text.prepend(QString(front, QLatin1Char(' ')));
  text.append(QString(back, QLatin1Char(' ')));
  return text;
}
qsizetype FindNoCase(QStringView text, QStringView search) {
  if (text.isEmpty()) return -1;
  return CRT::FindNoCase(text, search, 0);
}

namespace {

bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Optional blanks, a run of digits (and at most maxPoints '.'), optional blanks, nothing else.
bool IsNumberRun(QStringView text, int maxPoints) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == QLatin1Char(' ')) ++i;
  const qsizetype start = i;
  int points = 0;
  while (i < n && (IsDigit(text[i]) || (text[i] == QLatin1Char('.') && points < maxPoints))) {
    if (text[i] == QLatin1Char('.')) ++points;
    ++i;
  }
  if (i == start) return false;
  while (i < n && text[i] == QLatin1Char(' ')) ++i;
  // Only trailing blanks may follow the run: "12 3" is refused, and so is "1.2.3" even with one
  // point allowed.
  return i == n;
}

}  // namespace

bool IsIntegerText(QStringView text) { return IsNumberRun(text, 0); }
bool IsDecimalText(QStringView text) { return IsNumberRun(text, 1); }

int16_t SubstringToShort(QStringView text, qsizetype count) {
  return static_cast<int16_t>(SubstringToLong(text, count));
}

int32_t SubstringToLong(QStringView text, qsizetype count) {
  // QStringView::left gives the whole text for a negative count, so that case must not reach it.
  if (count <= 0) return 0;
  return CRT::WToI(text.left(count));
}

// source must not be a view into destination: the assignment replaces that buffer, and the
// returned rest could point into freed text. A negative count copies nothing.
QStringView CopyChars(QStringView source, QString &destination, qsizetype count) {
  const qsizetype n = std::clamp<qsizetype>(count, 0, source.size());
  destination = source.left(n).toString();
  return source.mid(n);
}

QString EscapeHtml(QStringView text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&':
        out += QLatin1String("&amp;");
        break;
      case '<':
        out += QLatin1String("&lt;");
        break;
      case '>':
        out += QLatin1String("&gt;");
        break;
      case '"':
        out += QLatin1String("&quot;");
        break;
      case 0x00B7:
        out += QLatin1String("&middot;");
        break;
      case 0x00A3:
        out += QLatin1String("&#163;");
        break;
      // A numeric reference is a Unicode code point: 128 would be a C1 control character.
      case 0x20AC:
        out += QLatin1String("&#8364;");
        break;
      case '\n':
        out += QLatin1String("<br/>");
        break;
      // Dropped without output, so that CR LF gives one line break, the one made for LF.
      case '\r':
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString UrlEncode(QStringView text) {
  static const char Hex[] = "0123456789ABCDEF";
  const QByteArray utf8 = text.toUtf8();
  QString out;
  out.reserve(utf8.size() * 3);
  for (char ch : utf8) {
    // Unsigned, so that the shift below gives a table index from 0 to 15: byte 0xC2 splits into 12
    // and 2.
    const unsigned char b = static_cast<unsigned char>(ch);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                            b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out += QChar(b);
    } else {
      out += QLatin1Char('%');
      out += QLatin1Char(Hex[b >> 4]);
      out += QLatin1Char(Hex[b & 0xF]);
    }
  }
  return out;
}

// The flag is needed because QByteArray::constData never returns null, so Bytes alone cannot tell
// a null text from an empty one. A non-null text must end in a NUL.
UTF8_STRING::UTF8_STRING(const char16_t *text) : IsNull(text == nullptr) {
  if (text) Bytes = QString::fromUtf16(text).toUtf8();
}

UTF8_STRING::UTF8_STRING(const QString &text) : Bytes(text.toUtf8()), IsNull(text.isNull()) {}
