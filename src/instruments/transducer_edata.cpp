/*
 * Reads and writes the fields of a fixed 128-byte record held in one byte array, so a getter sees
 * what the last setter left. Numbers become text in FormatEDataNumber, enter their field through
 * SetText and come back through GetText, while the six scaled values use a binary mantissa and a
 * separate exponent byte. FixDirection and NormaliseValues derive markers from fields already
 * present, so they belong after the setters they depend on.
 */
#include "instruments/transducer_edata.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/cp1252.h"
#include "foundation/cruntime.h"
#include "foundation/dates.h"
#include "foundation/wformat.h"

namespace {

// SetValue keeps its mantissas below 2^28 in size, so this pattern, the lowest 32-bit integer,
// cannot clash with a stored value.
constexpr uint32_t EMPTY_MANTISSA = 0x80000000u;
constexpr uint8_t EMPTY_EXPONENT = 0x80;
// Six 4-byte mantissas fill bytes 70 to 93 and their exponents bytes 96 to 101; the two bytes
// between carry the 'Z' marks that HasValues tests.
constexpr int VALUES = 70;
constexpr int EXPONENTS = 96;

// The record's own unit order; code 0 doubles as "custom name".
const char16_t *const UNIT_NAMES[13] = {u"N·m",    u"dN·m",  u"cN·m",  u"lbf·ft", u"lbf·in",
                                        u"ozf·in", u"ft·lb", u"in·lb", u"inf·oz", u"kgf·m",
                                        u"kgf·cm", u"gf·m",  u"gf·cm"};

int HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The pair's leading hexadecimal digits, as a two-character strtol would read them.
uint8_t HexPair(char16_t a, char16_t b) {
  const int hi = HexDigit(a);
  if (hi < 0) return 0;
  const int lo = HexDigit(b);
  return uint8_t(lo < 0 ? hi : hi * 16 + lo);
}

TIME64 Epoch() { return MakeLocalTime(1998, 1, 1, 0, 0, 0); }

// Digits before the decimal point (with the sign): what a field must hold whole.
qsizetype WholePartLength(const QString &text) {
  const qsizetype dot = text.indexOf(u'.');
  return dot < 0 ? text.trimmed().size() : dot;
}

}  // namespace

QString FormatEDataNumber(double x, bool trimZeros) {
  const double a = std::fabs(x);
  QString text;
  bool trimmable = false;
  if (!(a >= 0.00001)) {  // also NaN
    return trimZeros ? QStringLiteral("0") : QStringLiteral("0.00000");
  } else if (a < 1) {
    text = WFormat("%.5lf", x);
  } else if (a < 10) {
    text = WFormat("%.4lf", x), trimmable = true;
  } else if (a < 100) {
    text = WFormat("%.3lf", x), trimmable = true;
  } else if (a < 1000) {
    text = WFormat("%.2lf", x), trimmable = true;
  } else if (a < 10000) {
    text = WFormat("%.1lf", x), trimmable = true;
  } else if (a < 100000) {
    // Half away from zero on both sides (adding 0.5 and truncating rounds negatives wrongly).
    text = WFormat("%d", int32_t(x < 0 ? x - 0.5 : x + 0.5));
  } else {
    text = WFormat("%5.0lf", x);
  }
  // Requiring a point stops the loop from eating whole digits: 10.5 goes from "10.500" to "10.5",
  // and 20 from "20.000" to "20" with its own zero kept.
  if (trimZeros && trimmable)
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.'))) text.chop(1);
  return text;
}

void TRANSDUCER_EDATA::SetFromHexText(QStringView text) {
  const qsizetype count = text.size() >= 2 * SIZE ? SIZE : text.size() / 2;
  for (qsizetype k = 0; k < count; ++k)
    Bytes[size_t(k)] = HexPair(text[2 * k].unicode(), text[2 * k + 1].unicode());
}

QString TRANSDUCER_EDATA::GetHexText() const {
  static const char digits[] = "0123456789abcdef";
  QString text(2 * SIZE, Qt::Uninitialized);
  for (int k = 0; k < SIZE; ++k) {
    text[2 * k] = QLatin1Char(digits[Bytes[k] >> 4]);
    text[2 * k + 1] = QLatin1Char(digits[Bytes[k] & 15]);
  }
  return text;
}

void TRANSDUCER_EDATA::Clear() {
  Bytes[0] = Bytes[1] = 0;
  std::memset(&Bytes[43], 0, 5);
  std::memset(&Bytes[64], 0, 114 - 64);
  Bytes[124] = Bytes[125] = 0;
  // The memset above also zeroed these slots, so the empty pattern has to be written after it.
  for (int i = 0; i < 6; ++i) {
    SetInt32(VALUES + 4 * i, int32_t(EMPTY_MANTISSA));
    Bytes[size_t(EXPONENTS + i)] = EMPTY_EXPONENT;
  }
  Bytes[94] = Bytes[95] = 0;
}

void TRANSDUCER_EDATA::SetHead() {
  Bytes[0] = 0xAA;
  Bytes[1] = 0x55;
}

bool TRANSDUCER_EDATA::HasHead() const { return Bytes[0] == 0xAA && Bytes[1] == 0x55; }

QString TRANSDUCER_EDATA::GetText(int offset, int width) const {
  QString text;
  for (int i = 0; i < width && Bytes[size_t(offset + i)] != 0; ++i)
    text.append(QChar(CP1252::DecodeByte(Bytes[size_t(offset + i)])));
  return text.trimmed();
}

// Spaces go in first so that no tail of a longer old text survives; text beyond the width is cut
// without notice.
void TRANSDUCER_EDATA::SetText(int offset, int width, QStringView text) {
  std::memset(&Bytes[size_t(offset)], ' ', size_t(width));
  for (qsizetype i = 0; i < text.size() && i < width; ++i)
    Bytes[size_t(offset + i)] = uint8_t(CP1252::EncodeChar(text[i].unicode()));
}

double TRANSDUCER_EDATA::GetNumber(int offset, int width) const {
  const double value = CRT::WcsToD(GetText(offset, width));
  return std::isfinite(value) ? value : 0.0;
}

bool TRANSDUCER_EDATA::SetNumber(int offset, int width, double value) {
  const QString text = FormatEDataNumber(value, true);
  // Only lost whole digits are refused; decimals may be cut. In a 6-byte field 0.5 becomes
  // "0.50000" and is stored as "0.5000", while 1234567 needs seven places and is turned down.
  if (WholePartLength(text) > width) return false;
  SetText(offset, width, text);
  return true;
}

bool TRANSDUCER_EDATA::SetCapacity(double value) {
  if (!SetNumber(23, 8, value)) return false;
  std::memcpy(&Bytes[48], &Bytes[23], 8);
  std::memcpy(&Bytes[56], &Bytes[23], 8);
  return true;
}

QString TRANSDUCER_EDATA::GetUnits() const {
  const uint8_t code = Bytes[22];
  if (code >= 1 && code <= 12) return QString::fromUtf16(UNIT_NAMES[code]);
  if (code == 0 && HasSecondMarker()) {
    const QString custom = GetText(114, 6);
    // FixDirection sets the same marker for a negative value, so the marker alone does not prove a
    // custom name; a blank one falls through to N·m, as do codes above 12.
    if (!custom.isEmpty()) return custom;
  }
  return QString::fromUtf16(UNIT_NAMES[0]);
}

void TRANSDUCER_EDATA::SetUnits(QStringView name) {
  for (int code = 0; code < 13; ++code) {
    if (name == QStringView(UNIT_NAMES[code])) {
      Bytes[22] = uint8_t(code);
      return;
    }
  }
  Bytes[22] = 0;
  Bytes[124] = Bytes[125] = 0xA5;
  SetCustomUnitName(name);
}

// The angle byte scales the four-digit text: 1 means as written, 2 means times 10, so "3600" with
// 2 gives 36000. Multiplying stops once past the 32-bit range, so the 64-bit product cannot
// overflow.
int32_t TRANSDUCER_EDATA::GetPulsesPerRevolution() const {
  int64_t pulses = CRT::WToI(GetText(44, 4));
  // A hostile angle byte must not overflow: the count saturates.
  for (int step = 1; step < Bytes[43] && std::llabs(pulses) <= std::numeric_limits<int32_t>::max(); ++step)
    pulses *= 10;
  if (pulses > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (pulses < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(pulses);
}

// Drops low digits until four remain and counts the steps: 36000 is stored as "3600" with angle
// byte 2, and 12345 reads back as 12340. The count is kept only if SetSupportsAngle was called
// first.
void TRANSDUCER_EDATA::SetPulsesPerRevolution(int32_t pulses) {
  uint8_t count = 1;
  while (pulses > 9999) {
    ++count;
    pulses /= 10;
  }
  SetText(44, 4, WFormat("%d", pulses));
  if (Bytes[43] != 0) Bytes[43] = count;
}

// Both numbers are read before anything is rewritten, and the date tests at the end rely on those
// originals. With only a negative value of 50, the marker is reversed, "50" moves to the first
// field and the second gets "0"; a repeated call would take that for a positive value, so call it
// once after the setters.
void TRANSDUCER_EDATA::FixDirection() {
  const double p = GetPositive();
  const double n = GetNegative();
  if (p > 0) {
    Bytes[64] = 0xA5, Bytes[65] = 0x5A;
  } else if (n > 0) {
    Bytes[64] = 0x5A, Bytes[65] = 0xA5;
    SetText(31, 6, FormatEDataNumber(n, true));
    SetText(37, 6, FormatEDataNumber(0, true));
  } else {
    Bytes[64] = Bytes[65] = 0;
  }
  if (!(p > 0)) SetInt32(FIRST_DATE, 0);
  if (n > 0)
    Bytes[124] = Bytes[125] = 0xA5;
  else
    SetInt32(SECOND_DATE, 0);
}

bool TRANSDUCER_EDATA::HasDirectionMarker() const {
  return (Bytes[64] == 0xA5 && Bytes[65] == 0x5A) || (Bytes[64] == 0x5A && Bytes[65] == 0xA5);
}

int32_t TRANSDUCER_EDATA::GetInt32(int offset) const {
  const uint32_t v = uint32_t(Bytes[size_t(offset)]) << 24 | uint32_t(Bytes[size_t(offset + 1)]) << 16 |
                     uint32_t(Bytes[size_t(offset + 2)]) << 8 | uint32_t(Bytes[size_t(offset + 3)]);
  return int32_t(v);
}

void TRANSDUCER_EDATA::SetInt32(int offset, int32_t value) {
  const uint32_t v = uint32_t(value);
  for (int i = 0; i < 4; ++i) Bytes[size_t(offset + i)] = uint8_t(v >> (24 - 8 * i));
}

TIME64 TRANSDUCER_EDATA::GetDate(int offset) const {
  const int32_t seconds = GetInt32(offset);
  // Zero seconds stands for no date, so the epoch itself, the start of 1998 in local time, cannot
  // be told from an empty field.
  return seconds == 0 ? TIME64(0) : Epoch() + seconds;
}

void TRANSDUCER_EDATA::SetDate(TIME64 time, int offset) {
  if (offset < 0 || offset + 4 > SIZE) return;
  SetInt32(offset, int32_t(time - Epoch()));
}

double TRANSDUCER_EDATA::GetValue(int index) const {
  if (index < 0 || index > 5) return 0.0;
  const int32_t mantissa = GetInt32(VALUES + 4 * index);
  if (uint32_t(mantissa) == EMPTY_MANTISSA) return 0.0;
  return mantissa * std::pow(10.0, -int(int8_t(Bytes[size_t(EXPONENTS + index)])));
}

void TRANSDUCER_EDATA::SetValue(int index, double x) {
  if (index < 0 || index > 5) return;
  // The limits also keep the exponent inside a signed byte: 1e-99 needs about 107 and 1e99 about
  // -91.
  if (!(std::fabs(x) >= 1e-99 && std::fabs(x) <= 1e99)) x = 0;  // also NaN
  int e = 0;
  if (x != 0) {
    double a = std::fabs(x);
    double m = std::trunc(a);
    // Picks the power of ten that keeps eight or nine digits: 12.5 scales to 125000000 with e = 7,
    // and GetValue multiplies that by 10^-7 again.
    if (a < 268435455.0) {
      while (e < 128 && m < 16777216.0) ++e, a *= 10, m = std::trunc(a);
    } else {
      while (e > -127 && a > 268435455.0) --e, a /= 10;
    }
  }
  SetInt32(VALUES + 4 * index, int32_t(std::trunc(x * std::pow(10.0, e))));
  Bytes[size_t(EXPONENTS + index)] = uint8_t(e & 0xFF);
}

void TRANSDUCER_EDATA::NormaliseValues() {
  Bytes[94] = Bytes[95] = 0;
  auto zeroOrEmpty = [this](int i) {
    const uint32_t m = uint32_t(GetInt32(VALUES + 4 * i));
    return m == 0 || m == EMPTY_MANTISSA;
  };
  for (int i = 0; i < 6; ++i)
    if (!zeroOrEmpty(i)) Bytes[94] = Bytes[95] = 'Z';
  // A group of three is emptied only when all its members are zero or empty: 5, 0, 0 stays as it
  // is, while 0, 0, 0 becomes three empty slots.
  for (int group = 0; group < 6; group += 3) {
    if (zeroOrEmpty(group) && zeroOrEmpty(group + 1) && zeroOrEmpty(group + 2)) {
      for (int i = group; i < group + 3; ++i) {
        SetInt32(VALUES + 4 * i, int32_t(EMPTY_MANTISSA));
        Bytes[size_t(EXPONENTS + i)] = EMPTY_EXPONENT;
      }
    }
  }
}
