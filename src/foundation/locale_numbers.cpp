#include "foundation/locale_numbers.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/cruntime.h"
#include "foundation/wformat.h"

namespace {

std::atomic<char16_t> DecimalSeparator{u'.'};
std::atomic<char16_t> ThousandsSeparator{u','};

bool IsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// printf("%.*lf") in the C locale. The count is clamped: a negative one is meaningless and a
// huge one only pads zeros past what a double holds.
QString PrintFixed(double value, int decimals) {
  decimals = std::clamp(decimals, 0, LOCALE_NUMBERS_MAX_DECIMALS);
  return FormatDoubleC(value, 'f', decimals);
}

QString WithDecimalSeparator(QString text) {
  const char16_t dec = DecimalSeparator.load(std::memory_order_relaxed);
  if (dec != u'.') text.replace(QLatin1Char('.'), QChar(dec));
  return text;
}

template <typename T>
QString FormatIntegerWithThousands(T value, bool showZero) {
  if (value == 0 && !showZero) return {};
  return InsertThousandsSeparators(QString::number(value));
}

}  // namespace

void SetDecimalSeparator(char16_t separator, const QLocale &locale) {
  if (separator == 0) {
    const QString fromLocale = locale.decimalPoint();
    if (fromLocale.isEmpty()) return;  // nothing usable: keep what we had
    separator = fromLocale.at(0).unicode();
  }
  DecimalSeparator.store(separator, std::memory_order_relaxed);
}

char16_t GetDecimalSeparator() { return DecimalSeparator.load(std::memory_order_relaxed); }

void SetThousandsSeparator(char16_t separator, const QLocale &locale) {
  if (separator == 0) {
    // A locale set to show numbers without grouping counts as one without a separator.
    const QString fromLocale =
        locale.numberOptions().testFlag(QLocale::OmitGroupSeparator) ? QString() : locale.groupSeparator();
    separator = fromLocale.isEmpty() ? char16_t(0) : fromLocale.at(0).unicode();
  }
  ThousandsSeparator.store(separator, std::memory_order_relaxed);
}

char16_t GetThousandsSeparator() { return ThousandsSeparator.load(std::memory_order_relaxed); }

QString FormatShortWithThousands(int16_t value, bool showZero) {
  return FormatIntegerWithThousands(value, showZero);
}
QString FormatUShortWithThousands(uint16_t value, bool showZero) {
  return FormatIntegerWithThousands(value, showZero);
}
QString FormatLongWithThousands(int32_t value, bool showZero) {
  return FormatIntegerWithThousands(value, showZero);
}
QString FormatULongWithThousands(uint32_t value, bool showZero) {
  return FormatIntegerWithThousands(value, showZero);
}
QString FormatInt64WithThousands(int64_t value, bool showZero) {
  return FormatIntegerWithThousands(qlonglong(value), showZero);
}

QString FormatDecimalWithThousands(double value, int decimals, bool showZero) {
  if (value == 0.0 && !showZero) return {};
  return InsertThousandsSeparators(WithDecimalSeparator(PrintFixed(value, decimals)));
}

QString FormatDecimalTrimmed(double value, int maxDecimals, bool withThousands, bool showZero) {
  if (value == 0.0 && !showZero) return {};
  QString text;
  AppendDecimalTrimmed(text, value, maxDecimals, withThousands);
  return text;
}

namespace {

// A finite value's trimmed, grouped text into `text` (room for 2 x TRIMMED_DIGITS characters);
// returns its length.
constexpr qsizetype TRIMMED_DIGITS = 340 + LOCALE_NUMBERS_MAX_DECIMALS;

qsizetype FormatFiniteTrimmed(char16_t *text, double value, int maxDecimals, bool withThousands) {
  // printf("%.*f") into a buffer on the stack (a double's integer part has at most 309 digits),
  // the trailing zeros and a bare point dropped; lists of many readings format through here.
  char digits[TRIMMED_DIGITS];
  const int decimals = std::clamp(maxDecimals, 0, LOCALE_NUMBERS_MAX_DECIMALS);
  const auto printed = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  qsizetype end = printed.ptr - digits;
  const char *point = static_cast<const char *>(std::memchr(digits, '.', size_t(end)));
  if (point) {
    const qsizetype sep = point - digits;
    while (end - 1 > sep && digits[end - 1] == '0') --end;
    if (end - 1 == sep) end = sep;
    if (end <= sep) point = nullptr;
  }
  const char16_t dec = GetDecimalSeparator();
  const char16_t thousands = withThousands ? GetThousandsSeparator() : char16_t(0);
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Grouped as InsertThousandsSeparators groups: from the point (or the end) towards the sign.
  qsizetype n = 0;
  bool inDecimals = point != nullptr;
  int count = 0;
  for (qsizetype i = end - 1; i >= 0; --i) {
    const char c = digits[i];
    text[n++] = c == '.' ? dec : char16_t(c);
    if (thousands == 0 || (!isDigit(c) && c != '.')) continue;
    ++count;
    if (inDecimals && c == '.') {
      inDecimals = false;
      count = 0;
    }
    if (!inDecimals && count == 3 && i > 0 && isDigit(digits[i - 1])) {
      text[n++] = thousands;
      count = 0;
    }
  }
  std::reverse(text, text + n);
  return n;
}

QString NonFiniteTrimmed(double value, int maxDecimals, bool withThousands) {
  const QString text = RemoveTrailingZeros(WithDecimalSeparator(PrintFixed(value, maxDecimals)));
  return withThousands ? InsertThousandsSeparators(text) : text;
}

}  // namespace

void AppendDecimalTrimmed(QString &out, double value, int maxDecimals, bool withThousands) {
  if (!std::isfinite(value)) {
    out += NonFiniteTrimmed(value, maxDecimals, withThousands);
    return;
  }
  char16_t text[2 * TRIMMED_DIGITS];
  const qsizetype n = FormatFiniteTrimmed(text, value, maxDecimals, withThousands);
  out.append(reinterpret_cast<const QChar *>(text), n);
}

void AppendDecimalTrimmedUtf8(QByteArray &out, double value, int maxDecimals, bool withThousands) {
  if (!std::isfinite(value)) {
    out += NonFiniteTrimmed(value, maxDecimals, withThousands).toUtf8();
    return;
  }
  char16_t text[2 * TRIMMED_DIGITS];
  const qsizetype n = FormatFiniteTrimmed(text, value, maxDecimals, withThousands);
  // Digits, signs and ASCII separators are their own bytes; any other separator goes through
  // Qt's encoder, so the bytes are those of the text's toUtf8().
  char bytes[2 * TRIMMED_DIGITS];
  for (qsizetype i = 0; i < n; ++i) {
    if (text[i] >= 0x80) {
      out += QStringView(text, n).toUtf8();
      return;
    }
    bytes[i] = char(text[i]);
  }
  out.append(bytes, n);
}

QString FormatDecimalOrEmpty(double value, int decimals) {
  if (value == 0.0) return {};
  const QString text = PrintFixed(value, decimals);
  if (text == PrintFixed(0.0, decimals)) return {};
  return WithDecimalSeparator(text);
}

QString FormatDecimalPlain(double value, int decimals) { return PrintFixed(value, decimals); }

QString FormatLongOrEmpty(int32_t value) { return value == 0 ? QString() : QString::number(value); }

QString InsertThousandsSeparators(QStringView text) {
  if (text.isEmpty()) return {};
  const QChar dec(GetDecimalSeparator());
  const char16_t thousands = GetThousandsSeparator();
  if (thousands == 0) return text.toString();

  // Built backwards from the last character, so groups are counted from the decimal point (or
  // the end) towards the sign. No length limit: a long number keeps every digit.
  bool inDecimals = text.contains(dec);
  int count = 0;
  QString out;
  out.reserve(text.size() + text.size() / 3 + 1);
  for (qsizetype i = text.size() - 1; i >= 0; --i) {
    const QChar c = text[i];
    out.append(c);
    if (!IsDigit(c) && c != dec) continue;  // signs and blanks neither count nor group
    ++count;
    if (inDecimals && c == dec) {
      inDecimals = false;
      count = 0;
    }
    if (!inDecimals && count == 3 && i > 0 && IsDigit(text[i - 1])) {
      out.append(QChar(thousands));
      count = 0;
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

QString RemoveTrailingZeros(QStringView text) {
  const qsizetype sep = text.indexOf(QChar(GetDecimalSeparator()));
  if (sep < 0) return text.toString();
  qsizetype end = text.size();
  while (end - 1 > sep && text[end - 1] == QLatin1Char('0')) --end;
  if (end - 1 == sep) end = sep;  // no decimal left: drop the separator too
  return text.left(end).toString();
}

int GetDecimalsForValue(double value) {
  const double v = std::fabs(value) + 0.0000000000001;
  if (v < 1) return 5;
  if (v < 10) return 4;
  if (v < 100) return 3;
  if (v < 1000) return 2;
  if (v < 10000) return 1;
  return 0;
}

double ParseLocaleDouble(QStringView text) {
  QString plain = text.toString();
  const char16_t thousands = GetThousandsSeparator();
  if (thousands != 0) plain.remove(QChar(thousands));
  const char16_t dec = GetDecimalSeparator();
  if (dec != u'.') plain.replace(QChar(dec), QLatin1Char('.'));
  return CRT::WcsToD(plain);
}
