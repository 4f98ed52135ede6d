/*
 * Expands a printf-style format into a QString in one left-to-right pass. WFormatArgs copies plain
 * text, parses each % specification into a SPEC, then hands the next argument and that SPEC to a
 * formatter chosen by the conversion letter. The formatters build sign, prefix and body apart and
 * join them in Pad, which applies the width. Arguments are consumed strictly in order, a * width
 * or precision before the value it belongs to. Digits of numbers come from locale-independent
 * conversions.
 */
#include "foundation/wformat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One parsed % specification. Width and Precision are -1 when not given, because precision 0 has a
// meaning of its own: %.0f drops the decimals, while %f falls back to 6.
struct SPEC {
  bool Left = false, Plus = false, Space = false, Alt = false, Zero = false;
  int Width = -1;
  int Precision = -1;
  int Bits = 32;  // integer width chosen by the size prefix
  char Conv = 0;
};

// The three parts arrive separately so that zeros can go between prefix and digits: %#08x of 255
// gives 0x0000ff, whereas spaces go outside the sign. Left wins over Zero, as in C. A text already
// as long as the width is returned whole.
QString Pad(QString body, const SPEC &s, QString sign = {}, QString prefix = {}, bool zeroAllowed = true) {
  const int len = int(sign.size() + prefix.size() + body.size());
  if (s.Width > len) {
    const int fill = s.Width - len;
    if (s.Left) return sign + prefix + body + QString(fill, QLatin1Char(' '));
    if (s.Zero && zeroAllowed) return sign + prefix + QString(fill, QLatin1Char('0')) + body;
    return QString(fill, QLatin1Char(' ')) + sign + prefix + body;
  }
  return sign + prefix + body;
}

// Reduces the argument to an unsigned magnitude and a sign, so one digit conversion serves every
// base and width. %hd of 40000 keeps 0x9C40, which reads as -25536; %hu of the same value prints
// 40000.
QString FormatInteger(const FORMAT_ARG &a, const SPEC &s) {
  // Truncate to the width the size prefix names, as the C runtime reads the argument.
  uint64_t raw = static_cast<uint64_t>(a.Kind == FORMAT_ARG::DOUBLE ? static_cast<int64_t>(a.Dbl) : a.Int);
  const bool isSigned = s.Conv == 'd' || s.Conv == 'i';
  bool negative = false;
  uint64_t magnitude = 0;
  switch (s.Bits) {
    case 8:
      raw &= 0xFFu;
      break;
    case 16:
      raw &= 0xFFFFu;
      break;
    case 32:
      raw &= 0xFFFFFFFFu;
      break;
    default:
      break;
  }
  if (isSigned) {
    int64_t v = 0;
    switch (s.Bits) {
      case 8: v = static_cast<int8_t>(raw); break;
      case 16: v = static_cast<int16_t>(raw); break;
      case 32: v = static_cast<int32_t>(raw); break;
      default: v = static_cast<int64_t>(raw); break;
    }
    negative = v < 0;
    // Negating in unsigned arithmetic stays defined for the most negative 64-bit value, whose
    // magnitude does not fit int64_t.
    magnitude = negative ? (~static_cast<uint64_t>(v) + 1) : static_cast<uint64_t>(v);
  } else {
    magnitude = raw;
  }
  int base = 10;
  if (s.Conv == 'x' || s.Conv == 'X' || s.Conv == 'p') base = 16;
  if (s.Conv == 'o') base = 8;
  // A 64-bit value needs at most 22 digits here (octal), so to_chars has room and its error code
  // needs no check.
  char buf[72];
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude, base);
  QString digits = QString::fromLatin1(buf, r.ptr - buf);
  if (s.Conv == 'X' || s.Conv == 'p') digits = digits.toUpper();
  // Precision is a minimum digit count: %.5d of 42 gives 00042, and %.0d of 0 gives no digits at
  // all.
  if (s.Precision >= 0) {
    if (s.Precision == 0 && magnitude == 0) digits.clear();
    if (digits.size() < s.Precision) digits.prepend(QString(s.Precision - digits.size(), QLatin1Char('0')));
  }
  QString sign;
  if (isSigned) {
    if (negative) sign = QStringLiteral("-");
    else if (s.Plus) sign = QStringLiteral("+");
    else if (s.Space) sign = QStringLiteral(" ");
  }
  QString prefix;
  // Zero gets no 0x, as in C. The octal 0 counts as a digit, so it is not added again when the
  // precision has already put one in front.
  if (s.Alt && magnitude != 0) {
    if (s.Conv == 'x') prefix = QStringLiteral("0x");
    if (s.Conv == 'X') prefix = QStringLiteral("0X");
    if (s.Conv == 'o' && !digits.startsWith(QLatin1Char('0'))) digits.prepend(QLatin1Char('0'));
  }
  // An explicit precision turns zero fill off: %08.3d of 5 gives five spaces and 005.
  return Pad(digits, s, sign, prefix, s.Precision < 0);
}

QString FormatFloat(const FORMAT_ARG &a, const SPEC &s) {
  double v = a.Kind == FORMAT_ARG::DOUBLE ? a.Dbl
             : a.Kind == FORMAT_ARG::UNSIGNED ? double(static_cast<uint64_t>(a.Int))
                                              : double(a.Int);
  QString sign;
  // signbit also catches -0.0, which a test for v < 0 would print without its minus. With the sign
  // removed, zero fill can follow it: %06.1f of -2.5 gives -002.5.
  if (std::signbit(v) && !std::isnan(v)) {
    sign = QStringLiteral("-");
    v = -v;
  } else if (s.Plus) {
    sign = QStringLiteral("+");
  } else if (s.Space) {
    sign = QStringLiteral(" ");
  }
  QString body = FormatDoubleC(v, s.Conv, s.Precision);
  if (s.Alt && s.Precision == 0 && (s.Conv == 'f' || s.Conv == 'F') && !body.contains(QLatin1Char('.')))
    body += QLatin1Char('.');
  // Infinity and NaN have no digits to extend, so they are padded with spaces even under the 0
  // flag.
  return Pad(body, s, sign, {}, std::isfinite(v));
}

QString FormatText(const FORMAT_ARG &a, const SPEC &s) {
  QString t;
  if (a.Kind == FORMAT_ARG::TEXT) t = a.Text;
  else if (a.Kind == FORMAT_ARG::INTEGER || a.Kind == FORMAT_ARG::UNSIGNED) t = QString::number(a.Int);
  // Precision caps the length: %.3s of abcdef gives abc.
  if (s.Precision >= 0 && t.size() > s.Precision) t.truncate(s.Precision);
  // Clearing the flag in a copy makes %05s pad with spaces.
  SPEC noZero = s;
  noZero.Zero = false;
  return Pad(t, noZero);
}

QString FormatChar(const FORMAT_ARG &a, const SPEC &s) {
  QString t;
  if (a.Kind == FORMAT_ARG::TEXT) t = a.Text.left(1);
  else if (a.Kind == FORMAT_ARG::INTEGER || a.Kind == FORMAT_ARG::UNSIGNED) t = QString(QChar(char16_t(a.Int & 0xFFFF)));
  SPEC noZero = s;
  noZero.Zero = false;
  return Pad(t, noZero);
}

}  // namespace

QString FormatDoubleC(double value, char conversion, int precision) {
  if (precision < 0) precision = 6;
  // The cap also bounds the buffer allocated below.
  if (precision > 500) precision = 500;
  if (std::isnan(value)) return (conversion >= 'A' && conversion <= 'Z') ? QStringLiteral("NAN") : QStringLiteral("nan");
  if (std::isinf(value)) {
    QString t = value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    return (conversion >= 'A' && conversion <= 'Z') ? t.toUpper() : t;
  }
  std::chars_format fmt = std::chars_format::fixed;
  if (conversion == 'e' || conversion == 'E') fmt = std::chars_format::scientific;
  if (conversion == 'g' || conversion == 'G') {
    fmt = std::chars_format::general;
    // C treats %g with precision 0 as one significant digit.
    if (precision == 0) precision = 1;
  }
  // The largest double has 309 digits before the point, so 400 beyond the precision also covers
  // sign, point and exponent.
  std::vector<char> buf(size_t(precision) + 400);
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt, precision);
  if (r.ec != std::errc()) return {};
  QString out = QString::fromLatin1(buf.data(), r.ptr - buf.data());
  if (conversion == 'E' || conversion == 'G') out = out.toUpper();
  return out;
}

QString WFormatArgs(QStringView f, std::initializer_list<FORMAT_ARG> args) {
  QString out;
  out.reserve(f.size() + 16);
  const FORMAT_ARG *next = args.begin();
  const FORMAT_ARG *end = args.end();
  // Returned for each argument past the end of the list, so surplus conversions never read beyond
  // it. It is static because take hands out a reference.
  static const FORMAT_ARG none;
  auto take = [&]() -> const FORMAT_ARG & { return next != end ? *next++ : none; };
  auto takeInt = [&]() -> int {
    const FORMAT_ARG &a = take();
    return a.Kind == FORMAT_ARG::DOUBLE ? int(a.Dbl) : int(a.Int);
  };

  qsizetype i = 0;
  const qsizetype n = f.size();
  while (i < n) {
    const QChar c = f[i];
    if (c != QLatin1Char('%')) {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i < n && f[i] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    // Flags may come in any order. A leading 0 is taken as a flag, so %05d parses as Zero with
    // width 5.
    SPEC s;
    for (; i < n; ++i) {
      const char16_t ch = f[i].unicode();
      if (ch == '-') s.Left = true;
      else if (ch == '+') s.Plus = true;
      else if (ch == ' ') s.Space = true;
      else if (ch == '#') s.Alt = true;
      else if (ch == '0') s.Zero = true;
      else break;
    }
    if (i < n && f[i] == QLatin1Char('*')) {
      s.Width = takeInt();
      // As in C, a negative * width means left alignment: -6 with %*d and 42 gives 42 and four
      // spaces.
      if (s.Width < 0) {
        s.Left = true;
        s.Width = -s.Width;
      }
      ++i;
    } else {
      while (i < n && f[i].isDigit()) {
        s.Width = (s.Width < 0 ? 0 : s.Width) * 10 + (f[i].unicode() - '0');
        // Clamping after each digit keeps the next multiplication by 10 within int.
        if (s.Width > 100000) s.Width = 100000;
        ++i;
      }
    }
    if (i < n && f[i] == QLatin1Char('.')) {
      ++i;
      // A point with no digits means precision 0. A negative * value stays negative and so counts
      // as not given.
      s.Precision = 0;
      if (i < n && f[i] == QLatin1Char('*')) {
        s.Precision = takeInt();
        ++i;
      } else {
        while (i < n && f[i].isDigit()) {
          s.Precision = s.Precision * 10 + (f[i].unicode() - '0');
          if (s.Precision > 100000) s.Precision = 100000;
          ++i;
        }
      }
    }
    // Size prefixes.
    while (i < n) {
      // A single l keeps 32 bits, since long is 32-bit on Windows. L and w are skipped without
      // effect.
      const char16_t ch = f[i].unicode();
      if (ch == 'h') {
        s.Bits = (i + 1 < n && f[i + 1] == QLatin1Char('h')) ? (++i, 8) : 16;
        ++i;
      } else if (ch == 'l') {
        if (i + 1 < n && f[i + 1] == QLatin1Char('l')) {
          s.Bits = 64;
          ++i;
        }
        ++i;
      } else if (ch == 'I') {
        if (f.mid(i + 1).startsWith(u"64")) {
          s.Bits = 64;
          i += 3;
        } else if (f.mid(i + 1).startsWith(u"32")) {
          s.Bits = 32;
          i += 3;
        } else {
          s.Bits = 64;  // pointer-sized on the 64-bit platform
          ++i;
        }
      } else if (ch == 'j' || ch == 'z' || ch == 't') {
        s.Bits = 64;
        ++i;
      } else if (ch == 'L' || ch == 'w') {
        ++i;
      } else {
        break;
      }
    }
    // A format that ends inside a specification loses that part: "50%" gives 50.
    if (i >= n) break;
    s.Conv = char(f[i].unicode() < 128 ? f[i].unicode() : 0);
    ++i;
    switch (s.Conv) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        out += FormatInteger(take(), s);
        break;
      case 'p': {
        // Pointers print as 16 upper-case hex digits without a prefix: 0x1A2B gives
        // 0000000000001A2B.
        SPEC p = s;
        p.Bits = 64;
        p.Precision = 16;
        out += FormatInteger(take(), p);
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        if (s.Conv == 'F') s.Conv = 'f';
        out += FormatFloat(take(), s);
        break;
      case 's': case 'S':
        out += FormatText(take(), s);
        break;
      case 'c': case 'C':
        out += FormatChar(take(), s);
        break;
      case 'n':
        // The argument is still consumed, so later conversions stay matched to theirs.
        take();
        break;
      // No argument is consumed here.
      default:
        // An unknown conversion is copied as it stands.
        out += QLatin1Char('%');
        out += QChar(char16_t(s.Conv));
        break;
    }
  }
  return out;
}
