#pragma once
// The formatter for the system's printf-style texts ("%s %02hd:%02hd:%02hd %s",
// "(%s) SQL Error %d, %s\n%s", "%I64d", "%.2lf") with their Windows meaning: %s is wide text,
// h/hh/l/ll/I32/I64 choose 16/8/32/64-bit integers, and '.' is always the decimal point, whatever
// the process locale. Formats are literals of the program, never data. Any thread.
//
//   WFormat("%s %02hd:%02hd", date, hour, minute)
//
// Supported: flags "-+ #0", width and precision (digits or '*'), sizes h hh l ll L I I32 I64 j z t w,
// conversions d i u o x X c C s S f F e E g G p %. A missing argument formats as nothing; %n is
// refused (formats as nothing).
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <type_traits>

class FORMAT_ARG {
 public:
  enum KIND { NONE, INTEGER, UNSIGNED, DOUBLE, TEXT, POINTER };

  FORMAT_ARG() = default;
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  FORMAT_ARG(T v) {
    if constexpr (std::is_same_v<T, bool>) {
      Kind = INTEGER;
      Int = v ? 1 : 0;
    } else if constexpr (std::is_signed_v<T>) {
      Kind = INTEGER;
      Int = static_cast<int64_t>(v);
    } else {
      Kind = UNSIGNED;
      Int = static_cast<int64_t>(static_cast<uint64_t>(v));
    }
  }
  template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  FORMAT_ARG(T v) : FORMAT_ARG(static_cast<std::underlying_type_t<T>>(v)) {}
  FORMAT_ARG(char16_t c) : Kind(UNSIGNED), Int(c) {}
  FORMAT_ARG(QChar c) : Kind(UNSIGNED), Int(c.unicode()) {}
  FORMAT_ARG(double v) : Kind(DOUBLE), Dbl(v) {}
  FORMAT_ARG(float v) : Kind(DOUBLE), Dbl(v) {}
  FORMAT_ARG(const QString &s) : Kind(TEXT), Text(s) {}
  FORMAT_ARG(QStringView s) : Kind(TEXT), Text(s.toString()) {}
  FORMAT_ARG(const char16_t *s) : Kind(TEXT), Text(s ? QString::fromUtf16(s) : QString()) {}
  // 8-bit text arguments are UTF-8 (program literals).
  FORMAT_ARG(const char *s) : Kind(TEXT), Text(s ? QString::fromUtf8(s) : QString()) {}
  FORMAT_ARG(const void *p) : Kind(POINTER), Int(static_cast<int64_t>(reinterpret_cast<uintptr_t>(p))) {}

  KIND Kind = NONE;
  int64_t Int = 0;
  double Dbl = 0.0;
  QString Text;
};

QString WFormatArgs(QStringView format, std::initializer_list<FORMAT_ARG> args);

template <typename... A>
QString WFormat(const char *format, const A &...args) {
  return WFormatArgs(QString::fromLatin1(format), {FORMAT_ARG(args)...});
}
template <typename... A>
QString WFormat(QStringView format, const A &...args) {
  return WFormatArgs(format, {FORMAT_ARG(args)...});
}

// One double as printf's %f/%e/%g would print it in the C locale ('.' decimal point).
// conversion is 'f', 'e', 'E', 'g' or 'G'; precision < 0 means printf's default of 6.
QString FormatDoubleC(double value, char conversion, int precision);
