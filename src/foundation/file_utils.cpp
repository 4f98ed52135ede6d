#include "foundation/file_utils.h"

#include <QFile>

namespace {

bool IsAsciiGraphic(uint8_t b) { return (b >= 0x20 && b <= 0x7E) || b == '\t' || b == '\r' || b == '\n'; }

// Our stand-in for the platform's UTF-16 judgement: no NUL units, no broken surrogate pairs,
// and either many units with a zero high byte (Latin text) or, after a byte-order mark, units
// that do not read as pairs of ASCII characters (so "\xFF\xFEabc" in code page 1252 stays 8-bit).
bool LooksLikeUtf16(QByteArrayView bytes, bool afterMark) {
  const qsizetype units = bytes.size() / 2;
  if (units == 0) return false;
  qsizetype zeroHigh = 0;
  qsizetype asciiPairs = 0;
  bool pendingHigh = false;
  for (qsizetype i = 0; i < units; ++i) {
    const uint8_t lo = uint8_t(bytes[2 * i]);
    const uint8_t hi = uint8_t(bytes[2 * i + 1]);
    const char16_t u = char16_t(lo | (hi << 8));
    if (u == 0) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (pendingHigh) return false;
      pendingHigh = true;
      continue;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) {
      if (!pendingHigh) return false;
      pendingHigh = false;
      continue;
    }
    if (pendingHigh) return false;
    if (hi == 0) ++zeroHigh;
    if (IsAsciiGraphic(lo) && IsAsciiGraphic(hi)) ++asciiPairs;
  }
  // A pair cut off by the 1,024-byte window is not a fault.
  if (zeroHigh * 2 >= units) return true;
  return afterMark && asciiPairs * 2 < units;
}

}  // namespace

bool IsUnicodeText(QByteArrayView bytes, bool *hasByteOrderMark) {
  if (hasByteOrderMark) *hasByteOrderMark = false;
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    if (!LooksLikeUtf16(bytes.sliced(2), true)) return false;
    if (hasByteOrderMark) *hasByteOrderMark = true;
    return true;
  }
  return LooksLikeUtf16(bytes, false);
}

bool IsUnicodeTextFile(const QString &path, bool *hasByteOrderMark) {
  if (hasByteOrderMark) *hasByteOrderMark = false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(1024);
  if (head.size() < 3) return false;
  return IsUnicodeText(head, hasByteOrderMark);
}
