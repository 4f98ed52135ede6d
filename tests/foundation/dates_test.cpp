#include "foundation/dates.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "support/test_env.h"

namespace {

// Expected values were computed independently with python3's zoneinfo.
struct ZONE_CASE {
  const char *Tz;
  int64_t SpringBefore, SpringAfter;  // 10:15 on the day before / the day of the spring change
  int64_t AutumnBefore, AutumnAfter;  // 23:30 on the day before / the day of the autumn change
  int64_t March5Noon;                 // 2024-03-05 12:00
  int64_t ZeroRecord;                 // 1970-01-01 00:00 local, -1 when before the epoch
  int64_t March31At1015;              // in summer time in both zones
};

const ZONE_CASE Zones[] = {
    // London kept summer time through the winter of 1970, so local midnight was 23:00 UTC.
    {"Europe/London", 1711793700, 1711876500, 1729981800, 1730071800, 1709640000, -1, 1711876500},
    {"America/New_York", 1709997300, 1710080100, 1730604600, 1730694600, 1709658000, 18000, 1711894500},
};

class DatesInZone : public testing::TestWithParam<ZONE_CASE> {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
  void TearDown() override {
    CLOCK::ClearFake();
    QLocale::setDefault(QLocale::system());
  }
  TEST_ENV::TIME_ZONE_GUARD Zone{GetParam().Tz};
};

DATE_RECORD Record(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  DATE_RECORD r;
  r.year = int16_t(y);
  r.month = uint16_t(m);
  r.day = uint16_t(d);
  r.hour = uint16_t(h);
  r.minute = uint16_t(mi);
  r.second = uint16_t(s);
  return r;
}

}  // namespace

TEST_P(DatesInZone, AddDaysKeepsWallClockAcrossSummerTimeChanges) {
  const ZONE_CASE &z = GetParam();
  TIME64 t(z.SpringBefore);
  AddDays(t, 1);
  EXPECT_EQ(t.Seconds, z.SpringAfter);
  SubtractDays(t, 1);
  EXPECT_EQ(t.Seconds, z.SpringBefore);
  t = TIME64(z.AutumnBefore);
  AddDays(t, 1);
  EXPECT_EQ(t.Seconds, z.AutumnAfter);
  EXPECT_EQ(DayDifference(TIME64(z.SpringBefore), TIME64(z.SpringAfter)), 1);
  EXPECT_EQ(DayDifference(TIME64(z.AutumnAfter), TIME64(z.AutumnBefore)), -1);
}

TEST_P(DatesInZone, ConversionsFollowTheLocalZone) {
  const ZONE_CASE &z = GetParam();
  // Summer time: the two-pass conversion must not be an hour off.
  EXPECT_EQ(MakeLocalTime(2024, 3, 31, 10, 15, 0).Seconds, z.March31At1015);
  EXPECT_EQ(TimestampToTime(Record(2024, 3, 5, 12)).Seconds, z.March5Noon);
  EXPECT_EQ(TimeToTimestamp(TIME64(z.March5Noon)), Record(2024, 3, 5, 12));
  EXPECT_EQ(TimestampToTime(DATE_RECORD{}).Seconds, z.ZeroRecord);
  EXPECT_EQ(TimeToDayMonthYearText(TIME64(z.March5Noon)), QStringLiteral("05-Mar-24"));
  EXPECT_EQ(WCTime64(TIME64(z.March5Noon)), QStringLiteral("Tue Mar 05 12:00:00 2024\n"));
  // Month 13 and day 0 fall back to January 1 of the record's year.
  EXPECT_EQ(TimeToTimestamp(TimestampToTime(Record(2024, 13, 0))), Record(2024, 1, 1));
  EXPECT_EQ(TimeToTimestamp(TimestampToTime(Record(5000, 6, 15))).year, 3000);
  EXPECT_EQ(StartOfDay(TIME64(z.March5Noon)).Seconds, z.March5Noon - 12 * 3600);
}

TEST_P(DatesInZone, CalendarDayComparisons) {
  const TIME64 noon(GetParam().March5Noon);
  const TIME64 lateEvening = noon + (11 * 3600 + 59 * 60);
  const TIME64 nextMorning = lateEvening + 2 * 60;
  const TIME64 midnight = noon - 12 * 3600;
  EXPECT_FALSE(IsSameDate(lateEvening, nextMorning));
  EXPECT_TRUE(IsSameDate(midnight, lateEvening));
  EXPECT_TRUE(IsEarlierDate(lateEvening, nextMorning));
  EXPECT_TRUE(IsLaterDate(nextMorning, lateEvening));
  EXPECT_FALSE(IsLaterDate(midnight, lateEvening));
  EXPECT_TRUE(IsNotLaterDate(midnight, lateEvening));
  EXPECT_TRUE(IsNotEarlierDate(lateEvening, midnight));
  EXPECT_TRUE(IsDateBetween(noon, midnight, lateEvening));
  EXPECT_FALSE(IsDateBetween(nextMorning, midnight, lateEvening));
}

INSTANTIATE_TEST_SUITE_P(Zones, DatesInZone, testing::ValuesIn(Zones),
                         [](const testing::TestParamInfo<ZONE_CASE> &info) {
                           return info.param.Tz[0] == 'E' ? std::string("London") : std::string("NewYork");
                         });

TEST(Dates, DaysInMonthUsesGregorianLeapYears) {
  struct {
    int Year, Month, Days;
  } cases[] = {
      {2024, 2, 29}, {2023, 2, 28},  {1900, 2, 28}, {2100, 2, 28}, {2000, 2, 29},
      {24, 2, 29},   {2024, 4, 30},  {0, 2, 29},    {100, 2, 29},  {124, 2, 29},
      {99, 2, 28},   {2024, 12, 31}, {2024, 0, 0},  {2024, 13, 0}, {2024, -1, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(DaysInMonth(c.Year, c.Month), c.Days) << c.Year << "-" << c.Month;
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
}

TEST(Dates, NormaliseDatePartsCapsByTheRealMonthLength) {
  CLOCK::SetFakeNow(TIME64(1709640000));  // 2024-03-05
  struct {
    int16_t Year, Month, Day, WantYear, WantMonth, WantDay;
  } cases[] = {
      {2024, 2, 31, 124, 2, 29}, {2023, 2, 30, 123, 2, 28}, {2024, 4, 31, 124, 4, 30},
      {1975, 0, 40, 124, 3, 5},  {50, 13, 0, 50, 3, 5},     {-3, 6, 10, 124, 6, 10},
      {2100, 2, 29, 124, 2, 29}, {100, 2, 29, 100, 2, 29},  {0, 2, 29, 0, 2, 28},
  };
  for (const auto &c : cases) {
    int16_t y = c.Year, m = c.Month, d = c.Day;
    NormaliseDateParts(&y, &m, &d);
    EXPECT_EQ(y, c.WantYear) << c.Year << "-" << c.Month << "-" << c.Day;
    EXPECT_EQ(m, c.WantMonth) << c.Year << "-" << c.Month << "-" << c.Day;
    EXPECT_EQ(d, c.WantDay) << c.Year << "-" << c.Month << "-" << c.Day;
  }
  int16_t m = 2, d = 31;
  NormaliseDateParts(nullptr, &m, &d);
  EXPECT_EQ(d, 29);
  CLOCK::ClearFake();
}

TEST(Dates, DayDifferenceCountsGregorianYears) {
  setenv("TZ", "UTC", 1);
  tzset();
  const TIME64 dec31 = MakeLocalTime(2023, 12, 31, 12, 0, 0);
  const TIME64 jan1 = MakeLocalTime(2024, 1, 1, 0, 0, 0);
  EXPECT_EQ(DayDifference(dec31, jan1), 1);
  EXPECT_EQ(DayDifference(jan1, dec31), -1);
  EXPECT_EQ(DayDifference(MakeLocalTime(2023, 1, 1, 0, 0, 0), MakeLocalTime(2025, 1, 1, 0, 0, 0)), 731);
  // 2100 is no leap year (the years since 1900 past 199 cannot be typed, so build from records).
  EXPECT_EQ(DayDifference(TimestampToTime(Record(2100, 1, 1)), TimestampToTime(Record(2101, 1, 1))), 365);
  EXPECT_EQ(DayDifference(TimestampToTime(Record(2000, 1, 1)), TimestampToTime(Record(2001, 1, 1))), 366);
  EXPECT_EQ(TimeToTimestamp(TIME64(0)), DATE_RECORD{});
  EXPECT_EQ(TimeToSystemTime(TIME64(-5)), SYSTEMTIME{});
  std::tm past3000{};
  past3000.tm_year = 1101;
  past3000.tm_mday = 1;
  EXPECT_EQ(MkTime64(past3000), TIME64_INVALID);
  unsetenv("TZ");
  tzset();
}

TEST(Dates, DateTexts) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  EXPECT_EQ(DateRecordToText(Record(2024, 3, 5)), QStringLiteral("05-Mar-2024"));
  EXPECT_EQ(DateRecordToText(DATE_RECORD{}), QString());
  EXPECT_EQ(DateRecordToText(Record(2024, 13, 5)), QString());
  EXPECT_EQ(DateRecordToText(Record(2024, 0, 5)), QString());
  EXPECT_EQ(DateRecordToShortDateString(Record(79, 3, 5), false, false), QStringLiteral("05/03/2079"));
  EXPECT_EQ(DateRecordToShortDateString(Record(80, 3, 5), false, false), QStringLiteral("05/03/1980"));
  EXPECT_EQ(DateRecordToShortDateString(Record(2024, 3, 5, 9, 7, 3), true, false),
            QStringLiteral("05/03/2024 09:07"));
  EXPECT_EQ(DateRecordToShortDateString(Record(2024, 3, 5, 9, 7, 3), true, true),
            QStringLiteral("05/03/2024 09:07:03"));
  // No real date: no text, and no time either.
  EXPECT_EQ(DateRecordToShortDateString(Record(2023, 2, 29, 9, 7, 3), true, true), QString());
  EXPECT_EQ(TimeToShortDateString(TIME64(0), true, true), QString());
  EXPECT_EQ(TimeToShortDateString(TIME64(-1), true, true), QString());
  QString buffer = QStringLiteral("old");
  EXPECT_EQ(TimeToLongDateText(TIME64(0), buffer, true, false), QString());
  EXPECT_TRUE(buffer.isEmpty());
  QString longText;
  DateRecordToLongDateText(Record(2024, 3, 5), longText, false, false);
  EXPECT_TRUE(longText.contains(QStringLiteral("March"))) << longText.toStdString();
  EXPECT_EQ(MonthName(12), QStringLiteral("Dec"));
  EXPECT_EQ(MonthName(0), QString());
  QLocale::setDefault(QLocale::system());
}

namespace {

// The conversion as the C library's two mktime calls gave it (the daylight-saving flag of local
// midnight, then the time of day with that flag): an hour off after a change of summer time on
// the day of the change, and the same as the zone's real offset on every other day.
// The fields of a local time as mktime takes them, with the summer-time flag given.
std::tm LocalFields(int y, int m, int d, int h, int mi, int s, int dst) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = dst;
  return tm;
}

int64_t TwoPassMktime(int y, int m, int d, int h, int mi) {
  std::tm tm = LocalFields(y, m, d, 0, 0, 0, 0);
  mktime(&tm);
  tm = LocalFields(y, m, d, h, mi, 0, tm.tm_isdst);
  return mktime(&tm);
}

struct LOCAL_TIME {
  int Year, Month, Day, Hour, Minute;
};

// python3's zoneinfo (fold 0: a skipped or repeated time takes the offset before the change).
std::vector<int64_t> ZoneinfoTimes(const char *zone, const std::vector<LOCAL_TIME> &times) {
  QByteArray input;
  for (const LOCAL_TIME &t : times)
    input += QByteArray::number(t.Year) + ' ' + QByteArray::number(t.Month) + ' ' +
             QByteArray::number(t.Day) + ' ' + QByteArray::number(t.Hour) + ' ' +
             QByteArray::number(t.Minute) + '\n';
  const QString script = QStringLiteral(
      "import sys, datetime, zoneinfo\n"
      "z = zoneinfo.ZoneInfo(sys.argv[1])\n"
      "for line in sys.stdin:\n"
      "    y, m, d, h, mi = map(int, line.split())\n"
      "    print(int(datetime.datetime(y, m, d, h, mi, tzinfo=z).timestamp()))\n");
  int code = -1;
  const QByteArray out = TEST_ENV::RunTool(
      QStringLiteral("python3"), {QStringLiteral("-c"), script, QString::fromLatin1(zone)}, &code, input);
  EXPECT_EQ(code, 0);
  std::vector<int64_t> result;
  for (const QByteArray &line : out.split('\n'))
    if (!line.isEmpty()) result.push_back(line.toLongLong());
  return result;
}

}  // namespace

// The record-to-time conversion reads the zone's rules once instead of calling mktime twice per
// value: it must give the zone's real offset at every local time of 2023-2024, including the
// skipped and repeated hours of both changes, and the old two-pass result wherever that was right.
TEST(DatesZoneTable, TimestampToTimeFollowsTheZoneAcrossSummerTimeChanges) {
  for (const char *zone : {"Europe/Berlin", "America/New_York"}) {
    TEST_ENV::TIME_ZONE_GUARD guard(zone);
    std::vector<LOCAL_TIME> times;
    // Every 37 minutes for two years, and each half hour of the days of the 2024 changes.
    for (int64_t minute = 0; minute < 2 * 366 * 1440; minute += 37) {
      const QDateTime t = QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC).addSecs(minute * 60);
      times.push_back(
          {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute()});
    }
    for (const QDate day : {QDate(2024, 3, 10), QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2024, 11, 3)})
      for (int half = 0; half < 48; ++half)
        times.push_back({day.year(), day.month(), day.day(), half / 2, 30 * (half % 2)});
    const std::vector<int64_t> expected = ZoneinfoTimes(zone, times);
    ASSERT_EQ(expected.size(), times.size());
    int agreeWithTwoPass = 0;
    for (size_t i = 0; i < times.size(); ++i) {
      const LOCAL_TIME &t = times[i];
      DATE_RECORD r;
      r.year = int16_t(t.Year);
      r.month = uint16_t(t.Month);
      r.day = uint16_t(t.Day);
      r.hour = uint16_t(t.Hour);
      r.minute = uint16_t(t.Minute);
      const int64_t got = TimestampToTime(r).Seconds;
      ASSERT_EQ(got, expected[i]) << zone << ' ' << t.Year << '-' << t.Month << '-' << t.Day << ' ' << t.Hour
                                  << ':' << t.Minute;
      SYSTEMTIME st{};
      st.wYear = WORD(t.Year);
      st.wMonth = WORD(t.Month);
      st.wDay = WORD(t.Day);
      st.wHour = WORD(t.Hour);
      st.wMinute = WORD(t.Minute);
      EXPECT_EQ(SystemTimeToTime(st).Seconds, got);
      // The old two-pass conversion differs only after a change, on the day of that change.
      const int64_t old = TwoPassMktime(t.Year, t.Month, t.Day, t.Hour, t.Minute);
      if (old == got) {
        ++agreeWithTwoPass;
        continue;
      }
      const int64_t midnight = TwoPassMktime(t.Year, t.Month, t.Day, 0, 0);
      const int64_t nextMidnight = TwoPassMktime(t.Year, t.Month, t.Day + 1, 0, 0);
      EXPECT_NE(nextMidnight - midnight, 86400)
          << "no change that day: " << t.Year << '-' << t.Month << '-' << t.Day;
      EXPECT_EQ(std::llabs(old - got), 3600);
    }
    EXPECT_GT(agreeWithTwoPass, int(times.size()) * 99 / 100);
  }
}

namespace {

// MakeLocalTime as the C library's two calls give it: the summer-time flag found for the
// fields read as standard time, then the fields read with that flag.
int64_t RuntimeLocalTime(int y, int m, int d, int h, int mi, int s) {
  std::tm tm = LocalFields(y, m, d, h, mi, s, 0);
  mktime(&tm);
  tm = LocalFields(y, m, d, h, mi, s, tm.tm_isdst);
  return mktime(&tm);
}

}  // namespace

// MakeLocalTime adds the time of day to the day's midnight where the zone's offset stays the same
// around that day: every time of every day of a year, the days of the changes (at 02:00, at
// midnight, by half an hour) among them, must come out as the C library's two calls give it.
TEST(DatesZoneTable, MakeLocalTimeAsTheRuntimeGivesIt) {
  struct CLOCK_TIME {
    int H, Mi, S;
  };
  const CLOCK_TIME clockTimes[] = {{0, 0, 0},  {0, 30, 0},  {1, 59, 59}, {2, 0, 0},   {2, 30, 15},
                                   {3, 0, 0},  {12, 0, 0},  {23, 0, 0},  {23, 30, 0}, {23, 59, 59}};
  for (const char *zone : {"Europe/Berlin", "America/New_York", "Asia/Beirut", "Australia/Lord_Howe"}) {
    TEST_ENV::TIME_ZONE_GUARD guard(zone);
    int mismatches = 0;
    for (QDate day(2024, 1, 1); day.year() == 2024 && mismatches < 5; day = day.addDays(1)) {
      for (const CLOCK_TIME &c : clockTimes) {
        const int64_t expected = RuntimeLocalTime(day.year(), day.month(), day.day(), c.H, c.Mi, c.S);
        const int64_t got = MakeLocalTime(int16_t(day.year()), int16_t(day.month()), int16_t(day.day()),
                                          int16_t(c.H), int16_t(c.Mi), int16_t(c.S))
                                .Seconds;
        if (got == expected) continue;
        ++mismatches;
        ADD_FAILURE() << zone << ' ' << day.toString(Qt::ISODate).toStdString() << ' ' << c.H << ':' << c.Mi
                      << ':' << c.S << ": " << got << " instead of " << expected;
      }
    }
    // Fields beyond their range carry over as the C library's normalisation does.
    EXPECT_EQ(MakeLocalTime(2024, 3, 5, 24, 0, 0).Seconds, RuntimeLocalTime(2024, 3, 5, 24, 0, 0)) << zone;
    EXPECT_EQ(MakeLocalTime(124, 10, 27, 2, 75, 0).Seconds, RuntimeLocalTime(2024, 10, 27, 2, 75, 0)) << zone;
  }
}
