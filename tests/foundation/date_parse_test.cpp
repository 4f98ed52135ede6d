#include "foundation/date_parse.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/clock.h"

namespace {

// Every expected time value below was computed with python3's zoneinfo for Europe/Berlin
// (summer time from the last Sunday of March), so the dates are checked against local time
// with its real offsets, including the day summer time starts.
constexpr int64_t Today = 1721030400;  // 2024-07-15 10:00 local, from the clock seam
constexpr int64_t Mar5Noon = 1709636400;
constexpr int64_t Mar5Midnight = 1709593200;
constexpr int64_t Feb29Noon = 1709204400;
constexpr int64_t Jan1st1999Noon = 915188400;
constexpr int64_t Jul5Noon = 1720173600;
constexpr int64_t Mar15Noon = 1710500400;
constexpr int64_t Jul15Noon = 1721037600;
constexpr int64_t Dec31st2099Noon = 4102398000;
constexpr int64_t Jan1st1970Noon = 39600;

class DateParse : public testing::Test {
 protected:
  void SetUp() override { CLOCK::SetFakeNow(TIME64(Today)); }
  void TearDown() override { CLOCK::ClearFake(); }
  TEST_ENV::TIME_ZONE_GUARD Zone{"Europe/Berlin"};
};

TEST_F(DateParse, TimeOfDay) {
  const struct {
    const char16_t *Text;
    int32_t Code;
    int64_t Seconds;
  } cases[] = {
      {u"12:30", 0, 45000},   {u"7", 0, 25200},     {u"23:59:59", 0, 86399}, {u"24:00", 1, -5},
      {u"12:60", 2, -5},      {u"12:30:60", 3, -5}, {u"abc", 1, -5},         {u":30", 1, -5},
      {u"   ", 0, 0},         {u"", 4, -5},         {u"12 30", 0, 45000},    {u"1::2 :3:4", 0, 3723},
      {u"0:0:0", 0, 0},       {u"99999", 1, -5},    {u"-1", 1, -5},          {u"12:-5", 2, -5},
      {u"12abc:5", 0, 43500},
  };
  for (const auto &c : cases) {
    int64_t seconds = -5;
    EXPECT_EQ(ParseTimeOfDay(c.Text, &seconds), c.Code) << QString::fromUtf16(c.Text).toStdString();
    EXPECT_EQ(seconds, c.Seconds) << QString::fromUtf16(c.Text).toStdString();
  }
  EXPECT_EQ(ParseTimeOfDay(u"8:15", nullptr), 0);
}

TEST_F(DateParse, DayMonthYear) {
  const struct {
    const char16_t *Text;
    bool Strict;
    int32_t Code;
    int64_t Time;  // -5: left untouched
  } cases[] = {
      {u"5/3/2024", true, 0, Mar5Noon},
      {u"5-3-2024", true, 0, Mar5Noon},
      {u"5 3 2024", true, 0, Mar5Noon},
      {u"05/03/124", true, 0, Mar5Noon},  // years since 1900
      {u"5/3", true, 0, Mar5Noon},
      {u"29/2/2024", true, 0, Feb29Noon},
      {u"29/2/2023", true, 4, -5},
      {u"31/4/2024", true, 4, -5},
      {u"1/13/2024", true, 5, -5},
      {u"1/1/24", true, 6, -1},  // 1924: before the time value begins
      {u"1/1/99", true, 0, Jan1st1999Noon},
      {u"1/1/1850", true, 6, -5},
      {u"1/1/1969", true, 6, -1},
      {u"1/1/1970", true, 0, Jan1st1970Noon},
      {u"5", true, 0, Jul5Noon},
      {u"5//2024", true, 0, Jul5Noon},  // missing month: this month
      {u"", true, 4, -5},
      {u"0/3/2024", true, 4, -5},
      {u"0/3/2024", false, 0, Mar15Noon},  // lenient: the 0 day becomes today's
      {u"5/0/2024", true, 5, -5},
      {u"5/0/2024", false, 4, -5},
      {u"0/0/2024", false, 0, Jul15Noon},
      {u"x/3/2024", true, 4, -5},
      {u"5/x/2024", true, 5, -5},
      {u"5/3/x", true, 6, -5},
      {u"5/3/-1", true, 0, Mar5Noon},  // the minus separates: the year is the empty part
      {u"5/3/67536", true, 6, -5},     // overflows 16 bits: invalid, not wrapped to 2000
      {u"5/3/200", true, 6, -5},
      {u"1/1/2100", true, 6, -5},  // beyond what the time conversion keeps
      {u"31/12/2099", true, 0, Dec31st2099Noon},
  };
  for (const auto &c : cases) {
    TIME64 t(-5);
    const std::string what = QString::fromUtf16(c.Text).toStdString() + (c.Strict ? " strict" : " lenient");
    EXPECT_EQ(ParseDate(c.Text, &t, c.Strict), c.Code) << what;
    EXPECT_EQ(t.Seconds, c.Time) << what;
  }
  // Without a place for the result only the parts are checked.
  EXPECT_EQ(ParseDate(u"1/1/24", nullptr, true), 0);
  EXPECT_EQ(ParseDate(u"1/1/2100", nullptr, true), 6);
  EXPECT_EQ(DateTextToDayMonthYearText(u"5/3/2024"), QStringLiteral("05-Mar-24"));
  EXPECT_EQ(DateTextToDayMonthYearText(u"1/13/2024"), QString());
}

TEST_F(DateParse, ToDateRecord) {
  const struct {
    const char16_t *Text;
    int32_t Code;
    int Year, Month, Day;
  } cases[] = {
      {u"5/3/24", 0, 2024, 3, 5}, {u"5/3/69", 6, 0, 0, 0},      {u"5/3/1969", 0, 1969, 3, 5},
      {u"5/3/2080", 6, 0, 0, 0},  {u"5/3/2079", 0, 2079, 3, 5}, {u"5/3/38", 6, 0, 0, 0},
      {u"5/3/37", 0, 2037, 3, 5}, {u"5/3/0038", 0, 2038, 3, 5}, {u"5/3/70", 0, 1970, 3, 5},
      {u"5/3/0", 0, 2000, 3, 5},  {u"5/3/00", 0, 2000, 3, 5},   {u"5/3/150", 6, 0, 0, 0},
      {u"5/3/1899", 6, 0, 0, 0},  {u"5/3/1900", 0, 1900, 3, 5}, {u"29/2/1900", 4, 0, 0, 0},
      {u"5/3/67536", 6, 0, 0, 0}, {u"5/3/-5", 0, 2024, 3, 5},   {u"5/3", 0, 2024, 3, 5},
      {u"5/13/2024", 5, 0, 0, 0}, {u"0/3/2024", 4, 0, 0, 0},
  };
  for (const auto &c : cases) {
    DATE_RECORD r;
    r.year = 1234;
    r.minute = 7;
    const std::string what = QString::fromUtf16(c.Text).toStdString();
    EXPECT_EQ(ParseDateToTimestamp(c.Text, r, true), c.Code) << what;
    DATE_RECORD want;
    if (c.Code == 0) {
      want.year = int16_t(c.Year);
      want.month = uint16_t(c.Month);
      want.day = uint16_t(c.Day);
      want.hour = 12;
    }
    EXPECT_EQ(r, want) << what;
  }
  DATE_RECORD kept;
  kept.year = 2001;
  EXPECT_EQ(ParseDateToTimestamp(u"", kept, true), 4);
  EXPECT_EQ(kept.year, 2001);
  DATE_RECORD lenient;
  EXPECT_EQ(ParseDateToTimestamp(u"5/3/x", lenient, false), 6);
  EXPECT_EQ(ParseDateToTimestamp(u"5/3/67536", lenient, false), 6);
  EXPECT_EQ(ParseDateToTimestamp(u"0/3/2024", lenient, false), 0);
  EXPECT_EQ(lenient.day, 0);  // the lenient form keeps a 0 day as typed
}

TEST_F(DateParse, DayMonthNameYear) {
  const struct {
    const char16_t *Text;
    int32_t Code;
    int64_t Time;
  } cases[] = {
      {u"5-Mar-2024", 0, Mar5Noon},
      {u"5 march 2024", 0, Mar5Noon},
      {u"--5//MAR--2024", 0, Mar5Noon},
      {u"5-Mrz-2024", 5, -5},
      {u"5-Ma-2024", 5, -5},
      {u"32-Mar-2024", 4, -5},
      {u"0-Mar-2024", 4, -5},
      {u"5-Mar", 6, -5},
      {u"5-Mar-24", 6, -1},
      {u"5-Mar-67536", 6, -5},
      {u"1-Jan-2100", 6, -5},
      {u"", 4, -5},
      {u"31-Feb-2024", 4, -5},
  };
  for (const auto &c : cases) {
    TIME64 t(-5);
    EXPECT_EQ(ParseDayMonthNameYear(c.Text, &t), c.Code) << QString::fromUtf16(c.Text).toStdString();
    EXPECT_EQ(t.Seconds, c.Time) << QString::fromUtf16(c.Text).toStdString();
  }
}

TEST_F(DateParse, DateWithOptionalTime) {
  const struct {
    const char16_t *Text;
    int32_t Code;
    int64_t Time;
  } cases[] = {
      {u"5-Mar-2024 14:30", 0, 1709645400},
      {u"5/3/2024", 0, Mar5Midnight},
      {u"  5/3/2024  8", 0, 1709622000},
      {u"5/3/2024 25:00", 1, Mar5Midnight},  // a bad time leaves the date at midnight
      {u"5/3/2024 12:60", 2, Mar5Midnight},
      {u"05032024", 5, -5},
      {u"5-", 5, -5},
      {u"", 4, -5},
      {u"5/13/2024 10:00", 5, -5},
      {u"1/1/2100", 6, -5},
      {u"5/3/67536 10:00", 6, -5},
      {u"31/3/2024 14:30", 0, 1711888200},      // the day summer time starts: still 14:30 local
      {u"27/10/2024 23:59:59", 0, 1730069999},  // and the day it ends
  };
  for (const auto &c : cases) {
    TIME64 t(-5);
    EXPECT_EQ(ParseDateTime(c.Text, &t), c.Code) << QString::fromUtf16(c.Text).toStdString();
    EXPECT_EQ(t.Seconds, c.Time) << QString::fromUtf16(c.Text).toStdString();
  }
}

// Instruments and other programs write dates year first (ISO 8601, with "-" or "/", the time
// after a blank or a "T"); a first group of four digits marks them. Every other date is read day
// first as before, and a year-first date must be whole and within the years a day-first one may
// name.
TEST_F(DateParse, YearFirstAndDayFirstDatesWithTimes) {
  constexpr int64_t May4th2026At8 = 1777874400;
  constexpr int64_t May4th2026Midnight = 1777845600;
  const struct {
    const char16_t *Text;
    int32_t Code;
    int64_t Time;
  } cases[] = {
      {u"2026-05-04 08:00:00", 0, May4th2026At8},
      {u"2026-05-04T08:00:00", 0, May4th2026At8},
      {u"2026-05-04T09:30:00", 0, May4th2026At8 + 5400},  // the same day read again
      {u"2026/05/04 08:00:00", 0, May4th2026At8},
      {u"2026/5/4T8:00", 0, May4th2026At8},
      {u"  2026-05-04  08:00:05", 0, May4th2026At8 + 5},
      {u"2026-05-04", 0, May4th2026Midnight},
      {u"2024-02-29", 0, 1709161200},
      {u"2024-03-31T14:30", 0, 1711888200},     // the day summer time starts
      {u"2024-10-27 23:59:59", 0, 1730069999},  // and the day it ends
      {u"2099-12-31", 0, 4102354800},
      {u"2026-05-04T25:00", 1, May4th2026Midnight},  // a bad time leaves the date at midnight
      {u"2026-05-04T", 1, May4th2026Midnight},
      {u"2026-05-04 08:60", 2, May4th2026Midnight},
      {u"2023-02-29 10:00", 4, -5},
      {u"2026-04-31", 4, -5},
      {u"2026-05-00", 4, -5},
      {u"2026-05", 4, -5},  // no day: not today's
      {u"2026-13-01", 5, -5},
      {u"2026-00-10", 5, -5},
      {u"2026--04", 4, -5},  // no digit after the "-": a month name is looked for, as before
      {u"2100-01-01", 6, -5},  // beyond what the time conversion keeps, as day first
      {u"1969-12-31", 6, -5},
      {u"1899-12-31", 6, -5},
      {u"0150-01-01", 6, -5},  // not years since 1900: 2050 was not meant
      {u"0099-01-01", 6, -5},
      // Day first, exactly as before.
      {u"04-05-2026 08:00:00", 0, May4th2026At8},
      {u"04/05/2026", 0, May4th2026Midnight},
      {u"4/5/126 8", 0, May4th2026At8},
      {u"04-05-2026T08:00", 0, May4th2026Midnight},  // the year reads up to the T; no time
      {u"12345-05-04", 4, -5},
      {u"202-05-04", 4, -5},
      {u"2026-May-04", 4, -5},
      {u"05/03/24 14:30", 6, -5},
  };
  for (const auto &c : cases) {
    TIME64 t(-5);
    EXPECT_EQ(ParseDateTime(c.Text, &t), c.Code) << QString::fromUtf16(c.Text).toStdString();
    EXPECT_EQ(t.Seconds, c.Time) << QString::fromUtf16(c.Text).toStdString();
  }
  // The readers of typed dates stay day first.
  EXPECT_EQ(ParseDate(u"2026-05-04", nullptr, true), 4);
}

// The same date read again (records come many a day) follows a change of zone, and a date that
// takes its year from today follows a new day.
TEST_F(DateParse, DateReadAgainFollowsZoneAndToday) {
  TIME64 t;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(ParseDateTime(u"5/3/2024 14:30", &t), 0);
    EXPECT_EQ(t.Seconds, 1709645400);
  }
  {
    TEST_ENV::TIME_ZONE_GUARD newYork("America/New_York");
    ASSERT_EQ(ParseDateTime(u"5/3/2024 14:30", &t), 0);
    EXPECT_EQ(t.Seconds, 1709667000);
  }
  ASSERT_EQ(ParseDateTime(u"5/3/2024 14:30", &t), 0);
  EXPECT_EQ(t.Seconds, 1709645400);
  ASSERT_EQ(ParseDateTime(u"5/3 10:00", &t), 0);
  EXPECT_EQ(t.Seconds, 1709629200);
  CLOCK::SetFakeNow(TIME64(1752566400));  // 2025-07-15 10:00
  ASSERT_EQ(ParseDateTime(u"5/3 10:00", &t), 0);
  EXPECT_EQ(t.Seconds, 1741165200);
}

}  // namespace
