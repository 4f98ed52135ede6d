#include "foundation/dates.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/clock.h"
#include "foundation/wformat.h"

const char16_t *const MonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                        u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
const WORD LongestMonthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

const char16_t *const DayNames[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};

// The range of the 64-bit Windows runtime: callers (the date parsers above all) rely on -1 for
// a date before 1970 UTC, and on the same answer for dates it could not keep past 3000.
constexpr int64_t MaxTime = 32535215999;  // 3000-12-31 23:59:59 UTC

bool InRange(int64_t seconds) { return seconds >= 0 && seconds <= MaxTime; }

// Local breakdown without the runtime's range, for the day arithmetic and comparisons, which
// must give an answer for any value they are handed.
std::tm BreakDown(int64_t seconds) {
  std::tm out{};
  const time_t t = static_cast<time_t>(seconds);
  if (!localtime_r(&t, &out)) out = std::tm{};
  return out;
}

// mktime looks the time zone file up again at every call (a file status read while TZ is unset),
// and a date is several calls, most of them for the same day's noon and midnight: the last few
// answers are kept per thread, under the TZ they were given for.
int64_t MkTimeRaw(std::tm &fields) {
  struct ANSWER {
    std::tm In{}, Out{};
    int64_t Time = 0;
    TZ_SETTING Tz;
    bool Valid = false;
  };
  thread_local std::array<ANSWER, 8> answers;
  thread_local size_t next = 0;
  const char *tz = std::getenv("TZ");
  const auto same = [&](const std::tm &a) {
    return a.tm_sec == fields.tm_sec && a.tm_min == fields.tm_min && a.tm_hour == fields.tm_hour &&
           a.tm_mday == fields.tm_mday && a.tm_mon == fields.tm_mon && a.tm_year == fields.tm_year &&
           a.tm_isdst == fields.tm_isdst;
  };
  for (const ANSWER &a : answers) {
    if (a.Valid && same(a.In) && a.Tz.Is(tz)) {
      fields = a.Out;
      return a.Time;
    }
  }
  ANSWER &a = answers[next];
  next = (next + 1) % answers.size();
  a.In = fields;
  a.Time = static_cast<int64_t>(mktime(&fields));
  a.Out = fields;
  a.Tz.Record(tz);
  a.Valid = true;
  return a.Time;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t &y, int &m, int &d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

int64_t LocalDayNumber(TIME64 t) {
  const std::tm tm = BreakDown(t.Seconds);
  return DaysFromCivil(int64_t(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday);
}

SYSTEMTIME SystemTimeOf(const std::tm &tm) {
  SYSTEMTIME st;
  st.wYear = WORD(tm.tm_year + 1900);
  st.wMonth = WORD(tm.tm_mon + 1);
  st.wDay = WORD(tm.tm_mday);
  st.wHour = WORD(tm.tm_hour);
  st.wMinute = WORD(tm.tm_min);
  st.wSecond = WORD(tm.tm_sec);
  return st;
}

QString &FormatDate(const SYSTEMTIME &st, QString &buffer, bool withTime, bool withSeconds,
                    QLocale::FormatType format) {
  buffer.clear();
  const QDate date(st.wYear, st.wMonth, st.wDay);
  if (!date.isValid()) return buffer;
  QString text = QLocale().toString(date, format);
  // The platform call wrote at most 31 characters; a longer text counted as "cannot format".
  if (text.isEmpty() || text.size() > 31) return buffer;
  if (withTime) {
    text += withSeconds ? WFormat(" %02d:%02d:%02d", int(st.wHour), int(st.wMinute), int(st.wSecond))
                        : WFormat(" %02d:%02d", int(st.wHour), int(st.wMinute));
  }
  buffer = text;
  return buffer;
}

QString &FormatTime(TIME64 t, QString &buffer, bool withTime, bool withSeconds, QLocale::FormatType format) {
  buffer.clear();
  std::tm tm{};
  if (t.Seconds <= 0 || !LocalTime64(t, tm)) return buffer;
  return FormatDate(SystemTimeOf(tm), buffer, withTime, withSeconds, format);
}

SYSTEMTIME RecordAsSystemTime(const DATE_RECORD &r) {
  SYSTEMTIME st;
  int year = r.year;
  if (year < 80)
    year += 2000;
  else if (year < 100)
    year += 1900;
  st.wYear = WORD(year);
  st.wMonth = r.month;
  st.wDay = r.day;
  st.wHour = r.hour;
  st.wMinute = r.minute;
  st.wSecond = r.second;
  return st;
}

// The local zone's offsets from UTC, learnt from the C library's own local-time conversion once
// per stretch of 2^22 seconds (about 48 days) and kept per thread, so that converting a local
// date and time to a time value costs no system call (mktime looks at the zone file whenever TZ
// is unset). A change of TZ starts afresh.
class ZONE_OFFSETS {
 public:
  // The time value of local wall-clock seconds (days since 1970 * 86400 + time of day). A time
  // that a change to summer time skips, or that a change back repeats, is read with the offset
  // in force before the change.
  int64_t LocalToUtc(int64_t local) {
    FollowTz();
    constexpr int64_t margin = 2 * 86400;
    long offset = OffsetAt(local - margin);
    for (int64_t c = Chunk(local - margin); c <= Chunk(local + margin); ++c) {
      for (const TRANSITION &t : Find(c).Transitions) {
        if (t.At <= local - margin || t.At > local + margin) continue;
        if (local < t.At + std::max(t.Before, t.After)) return local - offset;
        offset = t.After;
      }
    }
    return local - offset;
  }

  // Whether the offset stays the same from `from` to `to`: no change within (from, to].
  bool Steady(int64_t from, int64_t to) {
    FollowTz();
    if (OffsetAt(from) != OffsetAt(to)) return false;
    for (int64_t c = Chunk(from); c <= Chunk(to); ++c) {
      for (const TRANSITION &t : Find(c).Transitions) {
        if (t.At > from && t.At <= to) return false;
      }
    }
    return true;
  }

 private:
  struct TRANSITION {
    int64_t At;  // the first second of the new offset
    long Before, After;
  };
  struct CHUNK {
    long StartOffset = 0;
    std::vector<TRANSITION> Transitions;
  };
  static constexpr int SHIFT = 22;
  static constexpr int64_t STEP = 3600;  // changes of offset lie further apart than an hour

  static int64_t Chunk(int64_t t) { return t >> SHIFT; }
  static long OffsetOf(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    std::tm fields{};
    return localtime_r(&tt, &fields) ? fields.tm_gmtoff : 0;
  }

  void FollowTz() {
    const char *tz = std::getenv("TZ");
    if (Known && Tz.Is(tz)) return;
    // localtime_r reads TZ only when told to: the zone the caller set up is the one mktime uses.
    tzset();
    Known = true;
    Tz.Record(tz);
    Chunks.clear();
  }

  const CHUNK &Find(int64_t c) {
    const auto found = Chunks.find(c);
    if (found != Chunks.end()) return found->second;
    CHUNK chunk;
    const int64_t start = c << SHIFT, end = (c + 1) << SHIFT;
    chunk.StartOffset = OffsetOf(start);
    long previous = chunk.StartOffset;
    for (int64_t t = start + STEP; t < end + STEP; t += STEP) {
      const int64_t probe = std::min(t, end);
      const long now = OffsetOf(probe);
      if (now == previous) continue;
      int64_t low = probe - STEP, high = probe;  // offset(low) == previous, offset(high) == now
      while (high - low > 1) {
        const int64_t mid = low + (high - low) / 2;
        (OffsetOf(mid) == previous ? low : high) = mid;
      }
      if (high < end) chunk.Transitions.push_back(TRANSITION{high, previous, now});
      previous = now;
    }
    return Chunks.emplace(c, std::move(chunk)).first->second;
  }

  long OffsetAt(int64_t t) {
    const CHUNK &chunk = Find(Chunk(t));
    long offset = chunk.StartOffset;
    for (const TRANSITION &tr : chunk.Transitions) {
      if (tr.At > t) break;
      offset = tr.After;
    }
    return offset;
  }

  bool Known = false;
  TZ_SETTING Tz;
  std::unordered_map<int64_t, CHUNK> Chunks;
};

ZONE_OFFSETS &Zone() {
  thread_local ZONE_OFFSETS zone;
  return zone;
}

// A record's or SYSTEMTIME's fields as a time value: implausible day and month fall back to 1
// and January, the year stays within 1970-3000, and the fields beyond their range carry over
// as the C library's normalisation does (31 April is 1 May).
TIME64 CorrectedFieldsToTime(int year, int month, int day, int hour, int minute, int second) {
  if (day < 1 || day > 31) day = 1;
  if (month < 1 || month > 12) month = 1;
  year = std::clamp(year, 1970, 3000);
  ZONE_OFFSETS &zone = Zone();
  const int64_t local = (DaysFromCivil(year, month, 1) + day - 1) * 86400 + int64_t(hour) * 3600 +
                        int64_t(minute) * 60 + second;
  const int64_t t = zone.LocalToUtc(local);
  return InRange(t) ? TIME64(t) : TIME64_INVALID;
}

}  // namespace

QString MonthName(int month) {
  if (month < 1 || month > 12) return {};
  return QString::fromUtf16(MonthNames[month - 1]);
}

TIME64 Time64Now() { return CLOCK::Now(); }

bool LocalTime64(TIME64 t, std::tm &out) {
  if (!InRange(t.Seconds)) return false;
  out = BreakDown(t.Seconds);
  return true;
}

TIME64 MkTime64(std::tm &fields) {
  const int64_t t = MkTimeRaw(fields);
  return InRange(t) ? TIME64(t) : TIME64_INVALID;
}

QString WCTime64(TIME64 t) {
  std::tm tm{};
  if (!LocalTime64(t, tm)) return {};
  return WFormat("%s %s %02d %02d:%02d:%02d %04d\n", DayNames[tm.tm_wday], MonthNames[tm.tm_mon], tm.tm_mday,
                 tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
}

bool IsLeapYear(int fullYear) { return (fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0; }

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  if (year < 80)
    year += 2000;
  else if (year < 1000)
    year += 1900;
  if (month == 2 && !IsLeapYear(year)) return 28;
  return LongestMonthDays[month];
}

void NormaliseDateParts(int16_t *year, int16_t *month, int16_t *day) {
  // Today is read only for a part that needs it (a local breakdown of the clock is not free).
  std::tm now{};
  bool nowRead = false;
  const auto today = [&]() -> const std::tm & {
    if (!nowRead) now = BreakDown(CLOCK::Now().Seconds);
    nowRead = true;
    return now;
  };
  if (year) {
    int y = *year;
    if (y > 1980) y -= 1900;
    if (y < 0 || y >= 200) y = today().tm_year;
    *year = int16_t(y);
  }
  if (month && (*month < 1 || *month > 12)) *month = int16_t(today().tm_mon + 1);
  if (day) {
    if (*day < 1 || *day > 31) *day = int16_t(today().tm_mday);
    if (month) {
      // Without a year the longest month is the only safe cap.
      const int last = year ? DaysInMonth(1900 + *year, *month) : LongestMonthDays[*month];
      if (*day > last) *day = int16_t(last);
    }
  }
}

namespace {

// The C library's answer for a local date and time (year since 1900, month 1-12): the summer
// time flag it finds for the fields read as standard time, then the fields read with that flag.
int64_t RuntimeLocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_sec = second;
  tm.tm_min = minute;
  tm.tm_hour = hour;
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year;
  tm.tm_isdst = 0;
  MkTimeRaw(tm);
  const int dst = tm.tm_isdst;
  tm = std::tm{};
  tm.tm_sec = second;
  tm.tm_min = minute;
  tm.tm_hour = hour;
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year;
  tm.tm_isdst = dst;
  return MkTimeRaw(tm);
}

// A local day's midnight as the C library gives it, and whether every time of that day is that
// midnight plus its seconds: the zone's offset stays the same from a day before to a day after
// it (so that no time of the day is skipped or repeated by a change of summer time). The last
// few days are kept per thread, under the TZ they were learnt for.
struct LOCAL_DAY {
  int Year = -1, Month = 0, Day = 0;
  TZ_SETTING Tz;
  int64_t Midnight = 0;
  bool Steady = false;
};

const LOCAL_DAY &LocalDay(int year, int month, int day) {
  thread_local std::array<LOCAL_DAY, 4> days;
  thread_local size_t next = 0;
  const char *tz = std::getenv("TZ");
  for (const LOCAL_DAY &d : days) {
    if (d.Year == year && d.Month == month && d.Day == day && d.Tz.Is(tz))
      return d;
  }
  LOCAL_DAY &d = days[next];
  next = (next + 1) % days.size();
  d.Year = year;
  d.Month = month;
  d.Day = day;
  d.Tz.Record(tz);
  d.Midnight = RuntimeLocalTime(year, month, day, 0, 0, 0);
  const std::tm check = BreakDown(d.Midnight);
  d.Steady = check.tm_hour == 0 && check.tm_min == 0 && check.tm_sec == 0 && check.tm_mday == day &&
             Zone().Steady(d.Midnight - 86400, d.Midnight + 2 * 86400);
  return d;
}

}  // namespace

TIME64 MakeLocalTime(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second) {
  NormaliseDateParts(&year, &month, &day);
  int64_t t = 0;
  const bool plainTime = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
  const LOCAL_DAY *known = plainTime ? &LocalDay(year, month, day) : nullptr;
  if (known && known->Steady)
    t = known->Midnight + int64_t(hour) * 3600 + minute * 60 + second;
  else
    t = RuntimeLocalTime(year, month, day, hour, minute, second);
  return InRange(t) ? TIME64(t) : TIME64_INVALID;
}

TIME64 TimestampToTime(const DATE_RECORD &r) {
  return CorrectedFieldsToTime(r.year, r.month, r.day, r.hour, r.minute, r.second);
}

TIME64 SystemTimeToTime(const SYSTEMTIME &st) {
  return CorrectedFieldsToTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

DATE_RECORD TimeToTimestamp(TIME64 t) {
  DATE_RECORD r;
  std::tm tm{};
  if (t.Seconds <= 0 || !LocalTime64(t, tm)) return r;
  r.year = int16_t(tm.tm_year + 1900);
  r.month = uint16_t(tm.tm_mon + 1);
  r.day = uint16_t(tm.tm_mday);
  r.hour = uint16_t(tm.tm_hour);
  r.minute = uint16_t(tm.tm_min);
  r.second = uint16_t(tm.tm_sec);
  return r;
}

SYSTEMTIME TimeToSystemTime(TIME64 t) {
  std::tm tm{};
  if (t.Seconds <= 0 || !LocalTime64(t, tm)) return SYSTEMTIME{};
  return SystemTimeOf(tm);
}

TIME64 StartOfDay(TIME64 t) {
  std::tm tm = BreakDown(t.Seconds);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return MkTime64(tm);
}

TIME64 TodayAtMidnight() { return StartOfDay(CLOCK::Now()); }

QString TimeToDayMonthYearText(TIME64 t) {
  std::tm tm{};
  if (t.Seconds <= 0 || !LocalTime64(t, tm)) return {};
  return WFormat("%02d-%s-%02d", tm.tm_mday, MonthNames[tm.tm_mon], (tm.tm_year + 1900) % 100);
}

QString DateRecordToText(const DATE_RECORD &r) {
  if (r.year == 0 || r.month < 1 || r.month > 12) return {};
  return WFormat("%02d-%s-%04d", int(r.day), MonthNames[r.month - 1], int(r.year));
}

QString &SystemTimeToShortDateText(const SYSTEMTIME &st, QString &buffer, bool withTime, bool withSeconds) {
  return FormatDate(st, buffer, withTime, withSeconds, QLocale::ShortFormat);
}
QString &NowToShortDateText(QString &buffer, bool withTime, bool withSeconds) {
  return SystemTimeToShortDateText(SystemTimeOf(BreakDown(CLOCK::Now().Seconds)), buffer, withTime,
                                   withSeconds);
}
QString &TimeToShortDateText(TIME64 t, QString &buffer, bool withTime, bool withSeconds) {
  return FormatTime(t, buffer, withTime, withSeconds, QLocale::ShortFormat);
}
QString TimeToShortDateString(TIME64 t, bool withTime, bool withSeconds) {
  QString buffer;
  return TimeToShortDateText(t, buffer, withTime, withSeconds);
}
QString &CTimeToShortDateText(TIME64 t, QString &buffer, bool withTime, bool withSeconds) {
  return TimeToShortDateText(t, buffer, withTime, withSeconds);
}
QString CTimeToShortDateString(TIME64 t, bool withTime, bool withSeconds) {
  return TimeToShortDateString(t, withTime, withSeconds);
}
QString &DateRecordToShortDateText(const DATE_RECORD &r, QString &buffer, bool withTime, bool withSeconds) {
  return FormatDate(RecordAsSystemTime(r), buffer, withTime, withSeconds, QLocale::ShortFormat);
}
QString DateRecordToShortDateString(const DATE_RECORD &r, bool withTime, bool withSeconds) {
  QString buffer;
  return DateRecordToShortDateText(r, buffer, withTime, withSeconds);
}

QString &SystemTimeToLongDateText(const SYSTEMTIME &st, QString &buffer, bool withTime, bool withSeconds) {
  return FormatDate(st, buffer, withTime, withSeconds, QLocale::LongFormat);
}
QString &NowToLongDateText(QString &buffer, bool withTime, bool withSeconds) {
  return SystemTimeToLongDateText(SystemTimeOf(BreakDown(CLOCK::Now().Seconds)), buffer, withTime,
                                  withSeconds);
}
QString &TimeToLongDateText(TIME64 t, QString &buffer, bool withTime, bool withSeconds) {
  return FormatTime(t, buffer, withTime, withSeconds, QLocale::LongFormat);
}
QString TimeToLongDateString(TIME64 t, bool withTime, bool withSeconds) {
  QString buffer;
  return TimeToLongDateText(t, buffer, withTime, withSeconds);
}
QString &CTimeToLongDateText(TIME64 t, QString &buffer, bool withTime, bool withSeconds) {
  return TimeToLongDateText(t, buffer, withTime, withSeconds);
}
QString CTimeToLongDateString(TIME64 t, bool withTime, bool withSeconds) {
  return TimeToLongDateString(t, withTime, withSeconds);
}
QString &DateRecordToLongDateText(const DATE_RECORD &r, QString &buffer, bool withTime, bool withSeconds) {
  return FormatDate(RecordAsSystemTime(r), buffer, withTime, withSeconds, QLocale::LongFormat);
}

// Comparing local day numbers gives what comparing the noons of both dates gives, without
// depending on the noon being representable.
bool IsSameDate(TIME64 a, TIME64 b) { return LocalDayNumber(a) == LocalDayNumber(b); }
bool IsEarlierDate(TIME64 a, TIME64 b) { return LocalDayNumber(a) < LocalDayNumber(b); }
bool IsLaterDate(TIME64 a, TIME64 b) { return LocalDayNumber(a) > LocalDayNumber(b); }
bool IsNotLaterDate(TIME64 a, TIME64 b) { return !IsLaterDate(a, b); }
bool IsNotEarlierDate(TIME64 a, TIME64 b) { return !IsEarlierDate(a, b); }
bool IsDateBetween(TIME64 t, TIME64 from, TIME64 to) {
  const int64_t d = LocalDayNumber(t);
  return d >= LocalDayNumber(from) && d <= LocalDayNumber(to);
}

int32_t DayDifference(TIME64 d1, TIME64 d2) {
  return static_cast<int32_t>(LocalDayNumber(d2) - LocalDayNumber(d1));
}

void AddDays(TIME64 &t, int32_t days) {
  const std::tm now = BreakDown(t.Seconds);
  int64_t y = 0;
  int m = 0, d = 0;
  CivilFromDays(DaysFromCivil(int64_t(now.tm_year) + 1900, now.tm_mon + 1, now.tm_mday) + days, y, m, d);
  std::tm tm{};
  tm.tm_year = static_cast<int>(y - 1900);
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = now.tm_hour;
  tm.tm_min = now.tm_min;
  tm.tm_sec = now.tm_sec;
  tm.tm_isdst = -1;
  t = MkTime64(tm);
}

void SubtractDays(TIME64 &t, int32_t days) { AddDays(t, -days); }
