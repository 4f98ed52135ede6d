#pragma once
// Numbers as the user sees and types them: the decimal and thousands separators of the user's
// locale, integer and decimal texts with those separators, trimming of needless zeros, how many
// decimals a value deserves, and reading a typed number back.
//
// The two separators are process-wide. Start-up sets them once from the locale, before any
// window exists; tests set them directly. They are atomics, so a reader on any thread sees
// either the old or the new character, never a torn one. Every other function is stateless and
// may run on any thread. Nothing here depends on the process's C locale.
#include <QLocale>
#include <QString>
#include <cstdint>

// With a non-zero character, that character becomes the decimal separator; with 0, the first
// character of the locale's decimal point (QLocale::system() unless a locale is given). An
// empty locale value leaves the separator as it was.
void SetDecimalSeparator(char16_t separator, const QLocale &locale = QLocale::system());
char16_t GetDecimalSeparator();  // '.' until set
// The same for the thousands separator; a locale without one (or set to omit grouping) gives 0,
// which turns grouping and its removal off.
void SetThousandsSeparator(char16_t separator, const QLocale &locale = QLocale::system());
char16_t GetThousandsSeparator();  // ',' until set

// Integers with thousands separators; an empty text for 0 unless showZero.
QString FormatShortWithThousands(int16_t value, bool showZero);
QString FormatUShortWithThousands(uint16_t value, bool showZero);
QString FormatLongWithThousands(int32_t value, bool showZero);
QString FormatULongWithThousands(uint32_t value, bool showZero);
QString FormatInt64WithThousands(int64_t value, bool showZero);

// The decimal counts below are clamped to 0..LOCALE_NUMBERS_MAX_DECIMALS before printing.
constexpr int LOCALE_NUMBERS_MAX_DECIMALS = 20;

// Exactly `decimals` decimals, the decimal separator, thousands separators; an empty text for
// exactly 0.0 unless showZero.
QString FormatDecimalWithThousands(double value, int decimals, bool showZero);
// The system's common number formatter: at most `maxDecimals` decimals, trailing decimal zeros
// (and a bare separator) removed, thousands separators when asked; an empty text for exactly
// 0.0 unless showZero. 10.0 gives "10"; 0.0004 with 3 decimals gives "0".
QString FormatDecimalTrimmed(double value, int maxDecimals, bool withThousands, bool showZero);
// Appends FormatDecimalTrimmed(value, maxDecimals, withThousands, true)'s text to out, making no
// string on the way (long lists of readings).
void AppendDecimalTrimmed(QString &out, double value, int maxDecimals, bool withThousands);
// The same text appended to out in UTF-8 (pages written as bytes).
void AppendDecimalTrimmedUtf8(QByteArray &out, double value, int maxDecimals, bool withThousands);
// `decimals` decimals with the decimal separator, no grouping; an empty text when the value is
// 0.0 or prints the same as 0.0 does (0.004 with 2 decimals), but -0.004 gives "-0.00".
QString FormatDecimalOrEmpty(double value, int decimals);
// `decimals` decimals and always '.', for texts that machines read.
QString FormatDecimalPlain(double value, int decimals);
// "%ld" without separators; an empty text for 0.
QString FormatLongOrEmpty(int32_t value);

// Groups the integer digits of a number text (written with the current decimal separator) by
// three; digits after the decimal separator are never grouped. The whole text is grouped,
// however long.
QString InsertThousandsSeparators(QStringView text);
// Drops the zeros that end the decimals, and the decimal separator when no decimal remains;
// a text without the decimal separator comes back unchanged ("100" stays "100").
QString RemoveTrailingZeros(QStringView text);
// Decimals worth showing for a value of this size: 5 below 1, 4 below 10, ... 0 from 10000
// (measured on |value| + 1e-13).
int GetDecimalsForValue(double value);
// A number typed with the current separators: thousands separators removed, the decimal
// separator read as '.'; reading stops at the first character that cannot belong to the
// number, and a text with no number gives 0.0.
double ParseLocaleDouble(QStringView text);
