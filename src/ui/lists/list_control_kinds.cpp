/*
 * Turns the text of list cells into a column kind and into values that sort. UpdateColumnKind
 * takes one cell and the kind so far, and hands an integer column's cell with a foreign character
 * to LIST_DATE_READER, whose constructor splits the locale's short format into the parts that
 * ReadShortDate later walks. Dates from both reading paths end in MakeKey, so their keys share one
 * scale. NaturalCompare and AppendNaturalKey express the same order in two forms, so a change to
 * one has to be matched in the other.
 */
#include "ui/lists/list_control_kinds.h"

#include <QVarLengthArray>
#include <ctime>

#include "foundation/cruntime.h"
#include "foundation/date_parse.h"
#include "foundation/dates.h"
#include "foundation/locale_numbers.h"
#include "foundation/strutil.h"

namespace {

constexpr char16_t POUND = 0x00A3;
constexpr char16_t EURO = 0x20AC;

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsCurrency(char16_t c) { return c == POUND || c == '$' || c == EURO; }

// Reads 1..maxDigits digits (exactly `exact` when not 0) at pos.
bool ReadDigits(QStringView text, qsizetype &pos, int minDigits, int maxDigits, int &value) {
  // Greedy up to maxDigits: with a maximum of 2, "123" gives 12 and leaves pos at the 3 for the
  // caller to judge. pos stays advanced even when too few digits are found.
  int count = 0;
  value = 0;
  while (pos < text.size() && count < maxDigits && IsDigit(text[pos].unicode())) {
    value = value * 10 + (text[pos].unicode() - '0');
    ++pos;
    ++count;
  }
  return count >= minDigits;
}

// " H:MM" or " H:MM:SS" to the end of the text; an empty rest is midnight.
bool ReadTimeRest(QStringView rest, int &hour, int &minute, int &second) {
  hour = minute = second = 0;
  if (rest.isEmpty()) return true;
  qsizetype pos = 0;
  while (pos < rest.size() && rest[pos] == QLatin1Char(' ')) ++pos;
  // At least one blank must part the time from the date, so a fifth digit after a four-digit year
  // is refused here.
  if (pos == 0) return false;
  if (!ReadDigits(rest, pos, 1, 2, hour)) return false;
  if (pos >= rest.size() || rest[pos] != QLatin1Char(':')) return false;
  ++pos;
  if (!ReadDigits(rest, pos, 2, 2, minute)) return false;
  if (pos < rest.size() && rest[pos] == QLatin1Char(':')) {
    ++pos;
    if (!ReadDigits(rest, pos, 2, 2, second)) return false;
  }
  // Text left over after the time fails the whole read, as in "9:05 pm".
  return pos == rest.size() && hour < 24 && minute < 60 && second < 60;
}

// Works on one UTF-16 unit, so the two halves of a surrogate pair are folded and compared
// separately.
char32_t FoldForCompare(char16_t c) {
  if (c < 0x80) return CRT::FoldAscii(c);
  return QChar::toCaseFolded(char32_t(c));
}

}  // namespace

// ---- LIST_DATE_READER ----

LIST_DATE_READER::LIST_DATE_READER() : LIST_DATE_READER(QLocale()) {}

LIST_DATE_READER::LIST_DATE_READER(const QLocale &locale) {
  const QString format = locale.dateFormat(QLocale::ShortFormat);
  bool quoted = false;
  for (qsizetype i = 0; i < format.size();) {
    const char16_t c = format[i].unicode();
    if (c == '\'') {
      // '' is a quote character; a single quote opens or closes a literal run.
      if (i + 1 < format.size() && format[i + 1] == QLatin1Char('\'')) {
        m_Format.push_back({LITERAL, u'\''});
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    // Letters inside quotes are literals too, and ReadShortDate demands them character for
    // character.
    if (quoted || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      m_Format.push_back({LITERAL, c});
      // The first unquoted character that is neither a letter nor a blank is kept: '.' for
      // "dd.MM.yy".
      if (!quoted && m_Separator == 0 && c != ' ') m_Separator = c;
      ++i;
      continue;
    }
    qsizetype run = 1;
    while (i + run < format.size() && format[i + run].unicode() == c) ++run;
    i += run;
    if (c == 'd' && run <= 2) {
      m_Format.push_back({DAY, 0});
    } else if (c == 'M' && run <= 2) {
      m_Format.push_back({MONTH, 0});
    } else if (c == 'y' && run == 2) {
      m_Format.push_back({YEAR2, 0});
    } else if (c == 'y') {
      m_Format.push_back({YEAR4, 0});
    } else {
      // Day or month names: only ParseDateTime reads these lists' dates.
      m_Format.clear();
      // A separator may already be set by now. It goes together with the format, so that
      // UpdateColumnKind's comparison with the thousands separator cannot match on a format that
      // is not in use.
      m_Separator = 0;
      return;
    }
  }
}

int64_t LIST_DATE_READER::MakeKey(int year, int month, int day, int hour, int minute, int second) {
  // Each factor exceeds the largest value of the field added after it (month 12 < 13, day 31 <
  // 32), so no field spills into the next. 15 March 2024 starts as 2024 * 13 + 3 = 26315, then
  // 26315 * 32 + 15 = 842095. The gaps between keys are uneven, so subtracting two keys gives no
  // elapsed time.
  return ((((int64_t(year) * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60 + second;
}

bool LIST_DATE_READER::ReadShortDate(QStringView cell, int64_t &key) const {
  if (m_Format.empty()) return false;
  qsizetype pos = 0;
  int day = 0, month = 0, year = 0;
  for (const ELEMENT &e : m_Format) {
    switch (e.Part) {
      case DAY:
        if (!ReadDigits(cell, pos, 1, 2, day)) return false;
        break;
      case MONTH:
        if (!ReadDigits(cell, pos, 1, 2, month)) return false;
        break;
      case YEAR2:
        if (!ReadDigits(cell, pos, 2, 2, year)) return false;
        // Two-digit years pivot at 70: "69" becomes 2069 and "70" becomes 1970.
        year += year < 70 ? 2000 : 1900;
        break;
      case YEAR4:
        if (!ReadDigits(cell, pos, 4, 4, year)) return false;
        break;
      case LITERAL:
        if (pos >= cell.size() || cell[pos].unicode() != e.Literal) return false;
        ++pos;
        break;
    }
  }
  // The month is checked before DaysInMonth is asked about it. A format without a day or month
  // part leaves that field at 0 and is refused here as well.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  int hour, minute, second;
  if (!ReadTimeRest(cell.mid(pos), hour, minute, second)) return false;
  // Written only once date and time have both passed, so a failed read leaves the caller's key as
  // it was.
  key = MakeKey(year, month, day, hour, minute, second);
  return true;
}

bool LIST_DATE_READER::ReadWithParseDateTime(QStringView cell, int64_t &key) const {
  TIME64 time;
  bool read = ParseDateTime(cell, &time) == DATE_PARSE_OK;
  if (!read) {
    const QStringView trimmed = TrimSpaceView(cell);
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    // The second try drops everything from the first blank on, so the key then rests on the
    // leading word alone.
    read = blank > 0 && ParseDateTime(trimmed.left(blank), &time) == DATE_PARSE_OK;
  }
  std::tm fields{};
  if (!read || !LocalTime64(time, fields)) return false;
  // tm counts years from 1900 and months from 0; MakeKey wants them as ReadShortDate passes them.
  key = MakeKey(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                fields.tm_sec);
  return true;
}

bool LIST_DATE_READER::Read(QStringView cell, int64_t &key) const {
  // The user's own format goes first, so it settles the order of day and month where a cell such
  // as "03/04/24" could be read both ways.
  return ReadShortDate(cell, key) || ReadWithParseDateTime(cell, key);
}

// ---- kinds ----

int UpdateColumnKind(int kind, QStringView cell, const LIST_DATE_READER &dates) {
  // A kind moves in one direction: integer may become decimal, date or text, while decimal and
  // date can only fall to text. A later cell does not bring an earlier kind back.
  const char16_t decimal = GetDecimalSeparator();
  const char16_t thousands = GetThousandsSeparator();
  int64_t key = 0;
  switch (kind) {
    case SORT_INTEGER: {
      bool grouped = false;
      for (const QChar ch : cell) {
        const char16_t c = ch.unicode();
        if (IsDigit(c) || c == '-' || c == ' ' || IsCurrency(c)) continue;
        if (thousands != 0 && c == thousands) {
          grouped = true;
          continue;
        }
        if (c == decimal) return SORT_DECIMAL;
        // A character foreign to numbers, such as the '/' in "15/03/24", leaves a date or text as
        // the choices.
        return dates.Read(cell, key) ? SORT_DATETIME : SORT_TEXT;
      }
      // A short date whose parts are split by the thousands separator ("15.03.24") passes as
      // digits and separators, but no grouped number reads as such a date.
      if (grouped && dates.ShortDateSeparator() == thousands && dates.ReadShortDate(cell, key))
        return SORT_DATETIME;
      return SORT_INTEGER;
    }
    case SORT_DECIMAL:
      for (const QChar ch : cell) {
        const char16_t c = ch.unicode();
        // Point and comma are both accepted whatever the locale's separators are. Dates are not
        // tried from here, so a '/' turns a decimal column into text.
        const bool allowed = IsDigit(c) || c == '-' || c == '.' || c == ' ' || c == ',' || IsCurrency(c) ||
                             c == decimal || (thousands != 0 && c == thousands);
        if (!allowed) return SORT_TEXT;
      }
      return SORT_DECIMAL;
    case SORT_DATETIME:
      return dates.Read(cell, key) ? SORT_DATETIME : SORT_TEXT;
    default:
      return kind;
  }
}

// ---- cell readers ----

int64_t ReadCellInteger(QStringView cell) {
  const char16_t thousands = GetThousandsSeparator();
  const qsizetype n = cell.size();
  qsizetype i = 0;
  auto skipSeparators = [&] {
    while (i < n && thousands != 0 && cell[i].unicode() == thousands) ++i;
  };
  while (i < n && (CRT::IsSpace(cell[i]) || (thousands != 0 && cell[i].unicode() == thousands))) ++i;
  // Remembers a currency sign before the minus, so that one is accepted on either side of it but
  // not on both: "£-5" and "-£5" give -5, while "£-£5" stops at the second sign and gives 0.
  bool currency = false;
  if (i < n && IsCurrency(cell[i].unicode())) {
    currency = true;
    ++i;
    skipSeparators();
  }
  bool negative = false;
  if (i < n && (cell[i] == QLatin1Char('-') || cell[i] == QLatin1Char('+'))) {
    negative = cell[i] == QLatin1Char('-');
    ++i;
    skipSeparators();
  }
  if (!currency && i < n && IsCurrency(cell[i].unicode())) {
    ++i;
    skipSeparators();
  }
  // The negative range reaches one further than the positive one, so the magnitude is gathered
  // unsigned with its own limit.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t value = 0;
  for (; i < n; ++i) {
    const char16_t c = cell[i].unicode();
    if (thousands != 0 && c == thousands) continue;
    if (!IsDigit(c)) break;
    const unsigned digit = c - '0';
    // Tested before multiplying, so value * 10 + digit cannot pass the limit. With
    // 922337203685477580 read so far, a positive cell still takes a 7, but an 8 saturates.
    if (value > (limit - digit) / 10) {
      value = limit;
      break;
    }
    value = value * 10 + digit;
  }
  if (!negative) return int64_t(value);
  // The magnitude 2^63 has no positive int64_t to negate, so INT64_MIN is returned directly.
  return value == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(value);
}

double ReadCellDecimal(QStringView cell) {
  const char16_t decimal = GetDecimalSeparator();
  const char16_t thousands = GetThousandsSeparator();
  QVarLengthArray<char16_t, 64> text;
  qsizetype i = 0;
  while (i < cell.size() && CRT::IsSpace(cell[i])) ++i;
  // A sign ahead of a currency sign is kept while the currency is dropped. With ',' for thousands
  // and '.' for decimals, "-£1,234.50" reaches the conversion as "-1234.50". In "£-5" the loop
  // below copies the minus.
  if (i < cell.size() && (cell[i] == QLatin1Char('-') || cell[i] == QLatin1Char('+')) &&
      i + 1 < cell.size() && IsCurrency(cell[i + 1].unicode())) {
    text.append(cell[i].unicode());
    i += 2;
  } else if (i < cell.size() && IsCurrency(cell[i].unicode())) {
    ++i;
  }
  for (; i < cell.size(); ++i) {
    const char16_t c = cell[i].unicode();
    if (thousands != 0 && c == thousands) continue;
    text.append(c == decimal ? char16_t('.') : c);
  }
  return CRT::WcsToD(QStringView(text.constData(), text.size()));
}

int NaturalCompare(QStringView a, QStringView b) {
  const qsizetype n = a.size(), m = b.size();
  qsizetype i = 0, j = 0;
  while (i < n && j < m) {
    const char16_t ca = a[i].unicode(), cb = b[j].unicode();
    if (IsDigit(ca) && IsDigit(cb)) {
      // Leading zeros are stepped over, so "007" and "7" compare equal: a result of 0 does not
      // mean identical texts. For "9" against "10" the lengths 1 and 2 decide.
      qsizetype si = i, sj = j;
      while (si < n && a[si] == QLatin1Char('0')) ++si;
      while (sj < m && b[sj] == QLatin1Char('0')) ++sj;
      qsizetype ei = si, ej = sj;
      while (ei < n && IsDigit(a[ei].unicode())) ++ei;
      while (ej < m && IsDigit(b[ej].unicode())) ++ej;
      // Without leading zeros the longer run is the larger number.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      for (; si < ei; ++si, ++sj)
        if (a[si] != b[sj]) return a[si].unicode() < b[sj].unicode() ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const char32_t fa = FoldForCompare(ca), fb = FoldForCompare(cb);
    if (fa != fb) return fa < fb ? -1 : 1;
    ++i;
    ++j;
  }
  // All compared parts were equal, so the text with something left over sorts after the shorter
  // one.
  if (i < n) return 1;
  if (j < m) return -1;
  return 0;
}

namespace {

// UTF-8 for any value up to 0x10FFFF (lone surrogates included): the bytes order as the values.
char *PutOrderedUtf8(char32_t v, char *out) {
  // Writes without a bounds check; the caller provides the room. U+00A3 becomes the bytes C2 A3.
  if (v < 0x80) {
    *out++ = char(v);
  } else if (v < 0x800) {
    *out++ = char(0xC0 | (v >> 6));
    *out++ = char(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    *out++ = char(0xE0 | (v >> 12));
    *out++ = char(0x80 | ((v >> 6) & 0x3F));
    *out++ = char(0x80 | (v & 0x3F));
  } else {
    *out++ = char(0xF0 | (v >> 18));
    *out++ = char(0x80 | ((v >> 12) & 0x3F));
    *out++ = char(0x80 | ((v >> 6) & 0x3F));
    *out++ = char(0x80 | (v & 0x3F));
  }
  return out;
}

}  // namespace

bool AppendNaturalKey(QStringView text, std::string &key) {
  // NaturalCompare sets a digit against another character by the digit's own code; no other
  // character folds into the digits, so the marker '0' stands for every digit there.
  const qsizetype n = text.size();
  const size_t start = key.size();
  key.resize(start + size_t(n) * 6);  // a lone digit takes six bytes, any other character four
  // Points into key's buffer, so key must not grow until the final resize. Whatever key held
  // before start is kept.
  char *out = key.data() + start;
  qsizetype i = 0;
  while (i < n) {
    const char16_t c = text[i].unicode();
    if (!IsDigit(c)) {
      const char32_t folded = FoldForCompare(c);
      // Such a character would be written as a bare digit and be mistaken for the marker of a
      // digit run. key is cut back to its old length before giving up.
      if (folded >= '0' && folded <= '9') {
        key.resize(start);
        return false;
      }
      out = PutOrderedUtf8(folded, out);
      ++i;
      continue;
    }
    while (i < n && text[i] == QLatin1Char('0')) ++i;
    qsizetype end = i;
    while (end < n && IsDigit(text[end].unicode())) ++end;
    const auto digits = uint32_t(end - i);
    *out++ = '0';
    // High byte first, so that comparing bytes compares lengths. "007" gives '0', 0, 0, 0, 1, '7'
    // and "10" gives '0', 0, 0, 0, 2, '1', '0', which sorts later at the length. These zero bytes
    // mean a key must be handled by its size, not as a C string.
    for (int shift = 24; shift >= 0; shift -= 8) *out++ = char((digits >> shift) & 0xFF);
    for (; i < end; ++i) *out++ = char(text[i].unicode());
  }
  key.resize(size_t(out - key.data()));
  return true;
}
