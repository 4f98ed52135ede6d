#include "foundation/cp1252.h"

namespace CP1252 {
namespace {

// 0x80-0x9F as Windows maps them; 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character and
// decode to the C1 control of the same number, as MultiByteToWideChar does.
constexpr char16_t HighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t DecodeByte(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return HighTable[byte - 0x80];
  return char16_t(byte);
}

char EncodeChar(char16_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return char(ch);
  for (int i = 0; i < 32; ++i) {
    if (HighTable[i] == ch) return char(0x80 + i);
  }
  return '?';
}

QString Decode(QByteArrayView bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  char16_t *dst = reinterpret_cast<char16_t *>(out.data());
  for (qsizetype i = 0; i < bytes.size(); ++i) dst[i] = DecodeByte(static_cast<unsigned char>(bytes[i]));
  return out;
}

QByteArray Encode(QStringView text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  qsizetype n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i].unicode();
    // A surrogate pair is one character with no byte: one '?'.
    if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) ++i;
    out[n++] = EncodeChar(ch);
  }
  out.truncate(n);
  return out;
}

}  // namespace CP1252
