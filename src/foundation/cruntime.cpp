/*
 * Reads integers and floating-point numbers from UTF-16 text and compares or searches text without
 * regard to ASCII case. The integer readers share ScanInteger, which yields a sign and an unsigned
 * magnitude; ReadChecked then rejects what does not fit the type, while ToSaturated clamps it.
 * WcsToD copies the candidate characters to ASCII and leaves the parsing to from_chars. The
 * comparisons fold one character at a time through FoldAscii.
 */
#include "foundation/cruntime.h"

#include <locale.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace CRT {
namespace {

// Reads sign and digits after leading blanks; returns false when there are no digits.
// overflow is set when the magnitude passed 2^63.
bool ScanInteger(QStringView t, bool &negative, uint64_t &magnitude, bool &overflow, qsizetype &end) {
  qsizetype i = 0;
  while (i < t.size() && IsSpace(t[i])) ++i;
  negative = false;
  if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
    negative = t[i] == QLatin1Char('-');
    ++i;
  }
  const qsizetype first = i;
  magnitude = 0;
  overflow = false;
  while (i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9') {
    const unsigned d = t[i].unicode() - '0';
    // Tested before multiplying, so magnitude cannot wrap: the flag is set once a digit would take
    // it past 2^64 - 1. The loop still consumes the remaining digits, so end lies behind the whole
    // run.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10)
      overflow = true;
    else
      magnitude = magnitude * 10 + d;
    ++i;
  }
  end = i;
  return i > first;
}

template <typename T>
bool ReadChecked(QStringView text, T &out, bool wholeText) {
  bool negative = false, overflow = false;
  uint64_t mag = 0;
  qsizetype end = 0;
  // out is written only after the checks have passed, so a failed read leaves the caller's value
  // alone.
  if (!ScanInteger(text, negative, mag, overflow, end) || overflow) return false;
  if (wholeText) {
    for (qsizetype i = end; i < text.size(); ++i)
      if (!IsSpace(text[i])) return false;
  }
  using L = std::numeric_limits<T>;
  if (negative) {
    // The negative side reaches one further than the positive: for int16_t the limit is 32767 + 1,
    // so -32768 passes and -32769 fails.
    if (mag > uint64_t(-(L::min() + 1)) + 1) return false;
    // Negating mag - 1 and then subtracting 1 reaches the 64-bit minimum without overflowing
    // int64_t, which cannot hold 2^63. Zero is handled apart because mag - 1 would wrap.
    out = mag == 0 ? T(0) : T(-static_cast<int64_t>(mag - 1) - 1);
  } else {
    if (mag > uint64_t(L::max())) return false;
    out = T(mag);
  }
  return true;
}

template <typename T>
T ToSaturated(QStringView text) {
  bool negative = false, overflow = false;
  uint64_t mag = 0;
  qsizetype end = 0;
  if (!ScanInteger(text, negative, mag, overflow, end)) return 0;
  using L = std::numeric_limits<T>;
  if (negative) {
    // Too large a magnitude clamps by sign: for int32_t, "-3000000000" gives -2147483648 and
    // "3000000000" gives 2147483647.
    if (overflow || mag > uint64_t(L::max()) + 1) return L::min();
    return mag == 0 ? T(0) : T(-static_cast<int64_t>(mag - 1) - 1);
  }
  if (overflow || mag > uint64_t(L::max())) return L::max();
  return T(mag);
}

// The "C" locale, made once, for the C runtime's readers.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

}  // namespace

int32_t WToI(QStringView text) { return ToSaturated<int32_t>(text); }
int64_t WToI64(QStringView text) { return ToSaturated<int64_t>(text); }

bool ReadInt16(QStringView text, int16_t &out, bool wholeText) { return ReadChecked(text, out, wholeText); }
bool ReadInt32(QStringView text, int32_t &out, bool wholeText) { return ReadChecked(text, out, wholeText); }
bool ReadInt64(QStringView text, int64_t &out, bool wholeText) { return ReadChecked(text, out, wholeText); }

double WcsToD(QStringView t, qsizetype *consumed) {
  if (consumed) *consumed = 0;
  qsizetype i = 0;
  while (i < t.size() && IsSpace(t[i])) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
    negative = t[i] == QLatin1Char('-');
    ++i;
  }
  // Copy the ASCII run that can belong to a number; from_chars finds its end.
  std::string ascii;
  for (qsizetype j = i; j < t.size() && t[j].unicode() < 128; ++j) {
    const char c = char(t[j].unicode());
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-')) break;
    ascii += c;
  }
  // The sign was taken above, so a second one, as in "+-5", means that there is no number;
  // from_chars alone would accept the minus.
  if (ascii.empty() || ascii[0] == '+' || ascii[0] == '-') return 0.0;
  double value = 0.0;
  auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
  if (r.ptr == ascii.data()) return 0.0;
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone. Whether the number is too large or too small shows only
    // in the number itself (digits before the point count as much as the exponent), so the C
    // runtime reads the same characters again: HUGE_VAL or 0, as it rounds.
    ascii.resize(size_t(r.ptr - ascii.data()));
    const locale_t c = CLocale();
    // If the "C" locale could not be made, strtod reads under the process locale instead.
    value = c ? strtod_l(ascii.c_str(), nullptr, c) : std::strtod(ascii.c_str(), nullptr);
  }
  // Each ASCII character stands for one UTF-16 unit, so the offsets add up: "  -1.5e3x" has i at 3
  // and five characters parsed, giving 8 consumed and the value -1500.
  if (consumed) *consumed = i + (r.ptr - ascii.data());
  return negative ? -value : value;
}

QString FoldCase(QStringView text) {
  QString out = text.toString();
  char16_t *p = reinterpret_cast<char16_t *>(out.data());
  for (qsizetype i = 0; i < out.size(); ++i) p[i] = FoldAscii(p[i]);
  return out;
}

int CompareNoCaseN(QStringView a, QStringView b, qsizetype count) {
  for (qsizetype i = 0; i < count; ++i) {
    // Past its end a text counts as 0, so the shorter one sorts first: "com" against "COM1" gives
    // 0 - 49.
    const int ca = i < a.size() ? FoldAscii(a[i].unicode()) : 0;
    const int cb = i < b.size() ? FoldAscii(b[i].unicode()) : 0;
    if (ca != cb) return ca - cb;
    // Both texts have ended, or both hold a NUL here; as in the C runtime, what follows a NUL is
    // not compared.
    if (ca == 0) return 0;
  }
  return 0;
}

int CompareNoCase(QStringView a, QStringView b) {
  return CompareNoCaseN(a, b, std::max(a.size(), b.size()) + 1);
}

qsizetype FindNoCase(QStringView hay, QStringView needle, qsizetype from) {
  if (from < 0) from = 0;
  if (needle.isEmpty()) return from <= hay.size() ? from : -1;
  // The bound keeps hay[i + k] inside the text, and a needle longer than what remains gives -1
  // without a pass.
  for (qsizetype i = from; i + needle.size() <= hay.size(); ++i) {
    qsizetype k = 0;
    while (k < needle.size() && FoldAscii(hay[i + k].unicode()) == FoldAscii(needle[k].unicode())) ++k;
    if (k == needle.size()) return i;
  }
  return -1;
}

}  // namespace CRT
