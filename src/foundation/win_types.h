#pragma once
// The fixed-width types the system's records and settings are defined in: a "long" is 32-bit,
// DWORD and COLORREF are unsigned 32-bit, a time value is a distinct 64-bit type, and the
// 16-byte date record has exactly the layout of the ODBC timestamp structure.
#include <cstddef>
#include <cstdint>

using LONG32 = int32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;

// 0x00BBGGRR: red in the low byte. 0xFFFFFFFF means "unset, take the system colour".
using COLORREF = uint32_t;
constexpr COLORREF COLOUR_UNSET = 0xFFFFFFFFu;
constexpr COLORREF MakeRgb(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr unsigned RgbRed(COLORREF c) { return c & 0xFFu; }
constexpr unsigned RgbGreen(COLORREF c) { return (c >> 8) & 0xFFu; }
constexpr unsigned RgbBlue(COLORREF c) { return (c >> 16) & 0xFFu; }

// Seconds since 1970-01-01 00:00:00 UTC. A distinct type so that it never converts silently to
// or from a plain integer; -1 is the runtime's "no time" answer.
struct TIME64 {
  int64_t Seconds = 0;
  constexpr TIME64() = default;
  constexpr explicit TIME64(int64_t seconds) : Seconds(seconds) {}
  // Plain comparisons rather than <=>: Qt's moc cannot read <compare>, and this header reaches
  // Q_OBJECT headers.
  friend constexpr bool operator==(TIME64 a, TIME64 b) { return a.Seconds == b.Seconds; }
  friend constexpr bool operator!=(TIME64 a, TIME64 b) { return a.Seconds != b.Seconds; }
  friend constexpr bool operator<(TIME64 a, TIME64 b) { return a.Seconds < b.Seconds; }
  friend constexpr bool operator<=(TIME64 a, TIME64 b) { return a.Seconds <= b.Seconds; }
  friend constexpr bool operator>(TIME64 a, TIME64 b) { return a.Seconds > b.Seconds; }
  friend constexpr bool operator>=(TIME64 a, TIME64 b) { return a.Seconds >= b.Seconds; }
  constexpr TIME64 operator+(int64_t seconds) const { return TIME64(Seconds + seconds); }
  constexpr TIME64 operator-(int64_t seconds) const { return TIME64(Seconds - seconds); }
  constexpr int64_t operator-(TIME64 other) const { return Seconds - other.Seconds; }
  constexpr bool IsValid() const { return Seconds >= 0; }
};
constexpr TIME64 TIME64_INVALID{-1};

// The 16-byte date record, bound to database columns as SQL_C_TIMESTAMP. All zero = no date.
struct DATE_RECORD {
  int16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint32_t fraction = 0;
  constexpr bool IsEmpty() const {
    return year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0 &&
           fraction == 0;
  }
  friend constexpr bool operator==(const DATE_RECORD &, const DATE_RECORD &) = default;
};
static_assert(sizeof(DATE_RECORD) == 16);
static_assert(offsetof(DATE_RECORD, year) == 0);
static_assert(offsetof(DATE_RECORD, month) == 2);
static_assert(offsetof(DATE_RECORD, day) == 4);
static_assert(offsetof(DATE_RECORD, hour) == 6);
static_assert(offsetof(DATE_RECORD, minute) == 8);
static_assert(offsetof(DATE_RECORD, second) == 10);
static_assert(offsetof(DATE_RECORD, fraction) == 12);

// The calendar record of the platform's date calls (wDayOfWeek 0 = Sunday). All zero = no date.
struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
  friend constexpr bool operator==(const SYSTEMTIME &, const SYSTEMTIME &) = default;
};
static_assert(sizeof(SYSTEMTIME) == 16);
