#pragma once
// Readers of numbers and case-insensitive comparison with the meanings of the C runtime calls
// the system was written against (_wtoi, _wtoi64, wcstod, _wcsicmp, _wcsnicmp), independent of
// the process locale. Stateless; any thread.
#include <QString>

#include <cstdint>

namespace CRT {

// _wtoi: leading white space, an optional sign, decimal digits, stopping at the first other
// character; 0 when there are no digits; an overflowing value saturates at INT32_MIN/INT32_MAX.
int32_t WToI(QStringView text);
// _wtoi64, saturating at the 64-bit limits.
int64_t WToI64(QStringView text);
// wcstod: leading white space, sign, digits with '.' as the decimal point and an optional
// exponent, or "inf"/"infinity"/"nan"; *consumed receives the number of characters read (0 when
// no number was read, in which case the result is 0). Overflow gives +/-HUGE_VAL.
double WcsToD(QStringView text, qsizetype *consumed = nullptr);

// Range-checked readers: the _wtoi syntax, but false when there are no digits or the value does
// not fit (the output is then unchanged). With wholeText, only blanks may follow the digits.
bool ReadInt16(QStringView text, int16_t &out, bool wholeText = false);
bool ReadInt32(QStringView text, int32_t &out, bool wholeText = false);
bool ReadInt64(QStringView text, int64_t &out, bool wholeText = false);

// True for the characters iswspace knows in the C locale: space, TAB, LF, VT, FF, CR.
inline bool IsSpace(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || (u >= 0x09 && u <= 0x0D);
}

// ASCII-only case folding as the C runtime does in the "C" locale: only 'A'-'Z' change.
inline char16_t FoldAscii(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }
QString FoldCase(QStringView text);
// _wcsicmp: <0, 0, >0 comparing the lower-cased characters.
int CompareNoCase(QStringView a, QStringView b);
// _wcsnicmp over at most count characters.
int CompareNoCaseN(QStringView a, QStringView b, qsizetype count);
inline bool EqualsNoCase(QStringView a, QStringView b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}
// Position of needle in haystack from a start position, ignoring ASCII case; -1 when absent.
// An empty needle is found at the start position.
qsizetype FindNoCase(QStringView haystack, QStringView needle, qsizetype from = 0);

}  // namespace CRT
