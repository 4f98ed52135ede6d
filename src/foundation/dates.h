#pragma once
// Dates and times: conversions between the 64-bit time value (TIME64), the 16-byte date record
// (DATE_RECORD), the runtime's local breakdown (std::tm) and SYSTEMTIME; the date texts of lists,
// certificates and logs; comparisons and arithmetic by local calendar day. Every calendar value
// is local time (the process's TZ). Stateless; any thread.
//
// The framework's CTime wraps the same 64-bit value, so its forms here take a TIME64 too
// (CTimeToShortDateString(t, ...) is TimeToShortDateString(t, ...)).
#include <QString>
#include <ctime>
#include <string>

#include "foundation/win_types.h"

// The TZ variable a kept local-time answer was worked out under (unset and empty are apart): the
// per-thread caches of the time conversions hold an answer only while TZ stays what it was.
struct TZ_SETTING {
  bool Set = false;
  std::string Value;
  // Whether tz (getenv("TZ") now) is the setting recorded.
  bool Is(const char *tz) const { return Set == (tz != nullptr) && (!tz || Value == tz); }
  void Record(const char *tz) {
    Set = tz != nullptr;
    Value = tz ? tz : "";
  }
};

// English month names "Jan" .. "Dec", indexed by month - 1, whatever the locale.
extern const char16_t *const MonthNames[12];
// The longest month table, indexed by month 1-12 (index 0 holds 0): February holds 29.
extern const WORD LongestMonthDays[13];
// The month name of a month 1-12; empty for any other month.
QString MonthName(int month);

// ---- Thin wrappers of the runtime (the ranges of the 64-bit Windows runtime: a time value is
// valid from 1970-01-01 00:00:00 UTC to 3000-12-31 23:59:59 UTC) ----
TIME64 Time64Now();  // _time64: the clock seam's now
// _localtime64: false (out untouched) for a time outside the valid range.
bool LocalTime64(TIME64 t, std::tm &out);
// _mktime64: normalises the fields of tm in place and returns the time value; -1 when the local
// time lies outside the valid range.
TIME64 MkTime64(std::tm &fields);
// _wctime64: "Wed Jan 02 02:03:55 1980\n" (day with a leading zero); empty outside the range.
QString WCTime64(TIME64 t);

// ---- Time values and calendar fields ----
// Leap years by the Gregorian rule.
bool IsLeapYear(int fullYear);
// Days of a month 1-12 (0 for any other month). A year below 80 counts from 2000, from 80 to
// 999 from 1900 (two-digit years and years since 1900), from 1000 on as written.
int DaysInMonth(int year, int month);
// Replaces implausible parts by today's; the year comes back as years since 1900 (0-199).
void NormaliseDateParts(int16_t *year, int16_t *month, int16_t *day);
// The time value of a local date and time (year: full, two-digit or since 1900, see
// NormaliseDateParts); right in summer time too; -1 outside the valid range.
TIME64 MakeLocalTime(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second);
// The time value of the record's local date and time; implausible fields are corrected and the
// year is kept within 1970-3000. A time that a change of summer time skips or repeats reads with
// the offset before the change. No system call per value (the zone's offsets are kept per thread).
TIME64 TimestampToTime(const DATE_RECORD &record);
TIME64 SystemTimeToTime(const SYSTEMTIME &st);
// The all-zero record / SYSTEMTIME for a time of 0 or less.
DATE_RECORD TimeToTimestamp(TIME64 t);
SYSTEMTIME TimeToSystemTime(TIME64 t);
// 00:00:00 local on the same date; -1 when that lies outside the valid range.
TIME64 StartOfDay(TIME64 t);
TIME64 TodayAtMidnight();

// ---- Texts ----
// "05-Mar-24"; empty for a time of 0 or less. The log stamps each line with it.
QString TimeToDayMonthYearText(TIME64 t);
// "05-Mar-2024"; empty for year 0 or a month outside 1-12.
QString DateRecordToText(const DATE_RECORD &record);

// The date in the user's short (or long) date format (QLocale's), with " %02d:%02d" or
// " %02d:%02d:%02d" appended when with time; empty (and no time) when the date is not a real
// date. The ...Text forms fill the caller's buffer and return it, the ...String forms return a
// new text; the time-value forms give an empty text for a time of 0 or less.
QString &SystemTimeToShortDateText(const SYSTEMTIME &st, QString &buffer, bool withTime, bool withSeconds);
QString &NowToShortDateText(QString &buffer, bool withTime, bool withSeconds);
QString &TimeToShortDateText(TIME64 t, QString &buffer, bool withTime, bool withSeconds);
QString TimeToShortDateString(TIME64 t, bool withTime, bool withSeconds);
QString &CTimeToShortDateText(TIME64 t, QString &buffer, bool withTime, bool withSeconds);
QString CTimeToShortDateString(TIME64 t, bool withTime, bool withSeconds);
// A record year below 80 is 2000 + year, 80-99 is 1900 + year.
QString &DateRecordToShortDateText(const DATE_RECORD &record, QString &buffer, bool withTime,
                                   bool withSeconds);
QString DateRecordToShortDateString(const DATE_RECORD &record, bool withTime, bool withSeconds);

QString &SystemTimeToLongDateText(const SYSTEMTIME &st, QString &buffer, bool withTime, bool withSeconds);
QString &NowToLongDateText(QString &buffer, bool withTime, bool withSeconds);
QString &TimeToLongDateText(TIME64 t, QString &buffer, bool withTime, bool withSeconds);
QString TimeToLongDateString(TIME64 t, bool withTime, bool withSeconds);
QString &CTimeToLongDateText(TIME64 t, QString &buffer, bool withTime, bool withSeconds);
QString CTimeToLongDateString(TIME64 t, bool withTime, bool withSeconds);
QString &DateRecordToLongDateText(const DATE_RECORD &record, QString &buffer, bool withTime,
                                  bool withSeconds);

// ---- Calendar-day comparisons and arithmetic (by local date only) ----
bool IsSameDate(TIME64 a, TIME64 b);
bool IsEarlierDate(TIME64 a, TIME64 b);
bool IsLaterDate(TIME64 a, TIME64 b);
bool IsNotLaterDate(TIME64 a, TIME64 b);
bool IsNotEarlierDate(TIME64 a, TIME64 b);
bool IsDateBetween(TIME64 t, TIME64 from, TIME64 to);
// Calendar days from d1's local date to d2's (negative when d2's is earlier).
int32_t DayDifference(TIME64 d1, TIME64 d2);
// Moves t by that many calendar days keeping its local time of day, across summer-time changes.
void AddDays(TIME64 &t, int32_t days);
void SubtractDays(TIME64 &t, int32_t days);
