#pragma once
// Readers of the dates and times that users type into date and time fields and that arrive in
// imported text files. Dates are day first; ParseDateTime also reads a numeric date whose first
// group has four digits as year, month and day (what instruments write). Each reader answers
// with one of the result codes below and writes its output only as each function says.
// Stateless (today comes from the clock seam); any thread.
#include <QString>
#include <cstdint>

#include "foundation/win_types.h"

constexpr int32_t DATE_PARSE_OK = 0;
constexpr int32_t DATE_PARSE_BAD_HOUR = 1;
constexpr int32_t DATE_PARSE_BAD_MINUTE = 2;
constexpr int32_t DATE_PARSE_BAD_SECOND = 3;
constexpr int32_t DATE_PARSE_BAD_DAY = 4;    // also: empty text
constexpr int32_t DATE_PARSE_BAD_MONTH = 5;  // also: no date separator (ParseDateTime)
constexpr int32_t DATE_PARSE_BAD_YEAR = 6;   // also: a date the time value cannot hold

// "h[:m[:s]]" (colons or blanks between the fields). Codes 0-4; on 0, *seconds (when given)
// receives the seconds since midnight.
int32_t ParseTimeOfDay(QStringView text, int64_t *seconds);

// "d/m/y" ('/', '-' or blanks between the parts); a missing part is today's. A year of 0-199
// counts from 1900, 1900-2099 as written. Codes 0, 4, 5, 6; on 0, *time (when given) receives
// 12:00:00 local on that date. Strict refuses a 0 day or month (every caller is strict).
int32_t ParseDate(QStringView text, TIME64 *time, bool strict);

// As ParseDate into a date record (year, month, day, hour 12). Two-digit years 00-37 are
// 2000-2037 and 70-99 are 1970-1999; four-digit years 1900-2079. Codes 0, 4, 5, 6; an empty
// text leaves the record as it was, any other text zeroes it first.
int32_t ParseDateToTimestamp(QStringView text, DATE_RECORD &record, bool strict);

// "5-Mar-2024", "5 march 2024": the month by the first three letters of its English name,
// any case. Codes 0, 4, 5, 6 as ParseDate (strict); on 0, *time receives 12:00 local.
int32_t ParseDayMonthNameYear(QStringView text, TIME64 *time);

// A date (digits, or with the month's name), optionally followed by a blank and a time of day.
// A numeric date whose first group is four digits is year first ("2026-05-04", "2026/5/4"): all
// three parts written, the year 1900-2099, and its time may follow a "T" in place of the blank
// ("2026-05-04T08:00:00"); any other date is day first as ParseDate reads it. Codes 0-6; on 0
// *time receives the local date and time (midnight without a time); on a time error it receives
// the date at midnight.
int32_t ParseDateTime(QStringView text, TIME64 *time);

// The date read by ParseDate (strict) as "05-Mar-24"; empty when the text is no date.
QString DateTextToDayMonthYearText(QStringView text);
