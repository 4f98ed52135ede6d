#include "foundation/date_parse.h"

#include <QStringList>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "foundation/cruntime.h"
#include "foundation/dates.h"
#include "foundation/strtok.h"
#include "foundation/wformat.h"

namespace {

constexpr int16_t PART_MISSING = -2;
constexpr int16_t PART_INVALID = -1;

// "%hd" with a range check: a number that does not fit 16 bits is invalid, not wrapped, so a
// typed 67536 can never turn into the year 2000.
int16_t ReadPart(QStringView token) {
  int16_t value = 0;
  return CRT::ReadInt16(token, value) ? value : PART_INVALID;
}

std::tm Today() {
  std::tm today{};
  LocalTime64(Time64Now(), today);
  return today;
}

struct DATE_PARTS {
  int16_t Day = PART_MISSING;
  int16_t Month = PART_MISSING;
  int16_t Year = PART_MISSING;
  qsizetype YearLength = 0;  // the year token as typed, for the two-character rule
};

enum class DATE_ORDER { DAY_FIRST, YEAR_FIRST };

// The first three tokens cut at "/- ", empty ones counted: day, month and year (year, month and
// day in the year-first order).
DATE_PARTS CutDate(QStringView text, DATE_ORDER order = DATE_ORDER::DAY_FIRST) {
  DATE_PARTS parts;
  const bool yearFirst = order == DATE_ORDER::YEAR_FIRST;
  int16_t *const targets[3] = {yearFirst ? &parts.Year : &parts.Day, &parts.Month,
                               yearFirst ? &parts.Day : &parts.Year};
  STRTOK tok(text, u"/- ");
  for (int i = 0; i < 3 && !tok.IsEnd(); ++i, tok.Next()) {
    const QStringView token = tok.GetToken();
    if (targets[i] == &parts.Year) parts.YearLength = token.size();
    if (!token.isEmpty()) *targets[i] = ReadPart(token);
  }
  return parts;
}

// A numeric date written year first: its first group, up to the first '-' or '/', is four digits
// (ISO 8601 and the like, as testers and other programs write them). No one types a day that way.
bool IsYearFirst(QStringView dateToken, qsizetype separator) {
  if (separator != 4) return false;
  for (qsizetype i = 0; i < 4; ++i)
    if (dateToken[i] < QLatin1Char('0') || dateToken[i] > QLatin1Char('9')) return false;
  return true;
}

// Month and day checks shared by both date readers; fullYear is the year as written out.
int32_t CheckMonthAndDay(DATE_PARTS &p, int fullYear, bool strict, const std::tm &today) {
  if (p.Month == PART_MISSING) p.Month = int16_t(today.tm_mon + 1);
  if (p.Month < 0 || p.Month > 12 || (strict && p.Month == 0)) return DATE_PARSE_BAD_MONTH;
  if (p.Day == PART_MISSING) p.Day = int16_t(today.tm_mday);
  if (p.Day < 0 || p.Day > DaysInMonth(fullYear, p.Month) || (strict && p.Day == 0))
    return DATE_PARSE_BAD_DAY;
  return DATE_PARSE_OK;
}

}  // namespace

int32_t ParseTimeOfDay(QStringView text, int64_t *seconds) {
  if (text.isEmpty()) return DATE_PARSE_BAD_DAY;
  // Cut as wcstok does: runs of ':' and ' ' separate once, none at either end make a field.
  int16_t parts[3] = {0, 0, 0};
  int field = 0;
  qsizetype i = 0;
  while (field < 3 && i < text.size()) {
    while (i < text.size() && (text[i] == QLatin1Char(':') || text[i] == QLatin1Char(' '))) ++i;
    if (i == text.size()) break;
    const qsizetype start = i;
    while (i < text.size() && text[i] != QLatin1Char(':') && text[i] != QLatin1Char(' ')) ++i;
    parts[field++] = ReadPart(text.mid(start, i - start));
  }
  const int16_t hour = parts[0], minute = parts[1], second = parts[2];
  if (hour < 0 || hour > 23) return DATE_PARSE_BAD_HOUR;
  if (minute < 0 || minute > 59) return DATE_PARSE_BAD_MINUTE;
  if (second < 0 || second > 59) return DATE_PARSE_BAD_SECOND;
  if (seconds) *seconds = int64_t(hour) * 3600 + minute * 60 + second;
  return DATE_PARSE_OK;
}

namespace {

// ParseDate; todayRead (when given) tells whether a missing part was taken from today.
int32_t ReadDate(QStringView text, TIME64 *time, bool strict, bool *todayRead) {
  if (text.isEmpty()) return DATE_PARSE_BAD_DAY;
  DATE_PARTS p = CutDate(text);
  // Today only fills a part that is missing (a local breakdown of the clock is not free).
  const bool partMissing = p.Year == PART_MISSING || p.Month == PART_MISSING || p.Day == PART_MISSING;
  if (todayRead) *todayRead = partMissing;
  const std::tm today = partMissing ? Today() : std::tm{};

  // Years since 1900 from here on. The time conversion keeps 0-199 only (it would put today's
  // year in place of 200, the year 2100), so that is all we accept.
  if (p.Year == PART_MISSING)
    p.Year = int16_t(today.tm_year);
  else if (p.Year >= 1900 && p.Year <= 2100)
    p.Year = int16_t(p.Year - 1900);
  else if (p.Year < 0 || p.Year > 199)
    return DATE_PARSE_BAD_YEAR;
  if (p.Year > 199) return DATE_PARSE_BAD_YEAR;

  if (const int32_t code = CheckMonthAndDay(p, 1900 + p.Year, strict, today)) return code;
  if (!time) return DATE_PARSE_OK;
  *time = MakeLocalTime(p.Year, p.Month, p.Day, 12, 0, 0);
  return time->Seconds < 0 ? DATE_PARSE_BAD_YEAR : DATE_PARSE_OK;
}

// A year-first date ("2026-05-04", "2026/5/4"): every part written, the year in full from 1900 to
// 2099 (the range a day-first date may name), strict. Codes 0, 4, 5, 6; on 0, *time receives
// 12:00:00 local on that date.
int32_t ReadYearFirstDate(QStringView text, TIME64 *time) {
  DATE_PARTS p = CutDate(text, DATE_ORDER::YEAR_FIRST);
  if (p.Year < 1900 || p.Year > 2099) return DATE_PARSE_BAD_YEAR;
  if (p.Month == PART_MISSING) return DATE_PARSE_BAD_MONTH;
  if (p.Day == PART_MISSING) return DATE_PARSE_BAD_DAY;
  if (const int32_t code = CheckMonthAndDay(p, p.Year, true, std::tm{})) return code;
  *time = MakeLocalTime(int16_t(p.Year - 1900), p.Month, p.Day, 12, 0, 0);
  return time->Seconds < 0 ? DATE_PARSE_BAD_YEAR : DATE_PARSE_OK;
}

// The date part of a date and time read last on this thread, with its fields and local midnight:
// the records of a file come many a day. Kept under the TZ it was read in; a date that took a
// part from today is not kept.
struct DAY_READ {
  bool Valid = false;
  QString Token;
  TZ_SETTING Tz;
  int32_t Code = DATE_PARSE_OK;
  std::tm Fields{};
  TIME64 Midnight;
};

}  // namespace

int32_t ParseDate(QStringView text, TIME64 *time, bool strict) { return ReadDate(text, time, strict, nullptr); }

int32_t ParseDateToTimestamp(QStringView text, DATE_RECORD &record, bool strict) {
  if (text.isEmpty()) return DATE_PARSE_BAD_DAY;
  record = DATE_RECORD{};
  DATE_PARTS p = CutDate(text);
  const std::tm today = Today();

  int year = p.Year;
  if (p.Year == PART_MISSING) {
    year = today.tm_year + 1900;
  } else {
    // A negative or unreadable year is refused in the lenient form too: the record would carry
    // it into the database.
    if (year < 0) return DATE_PARSE_BAD_YEAR;
    if (year <= 99) year += year < 70 ? 2000 : 1900;
    if (year < 1900 || year >= 2080) return DATE_PARSE_BAD_YEAR;
    if (p.YearLength == 2 && (year < 1970 || year >= 2038)) return DATE_PARSE_BAD_YEAR;
  }
  if (const int32_t code = CheckMonthAndDay(p, year, strict, today)) return code;

  record.year = int16_t(year);
  record.month = uint16_t(p.Month);
  record.day = uint16_t(p.Day);
  record.hour = 12;
  return DATE_PARSE_OK;
}

int32_t ParseDayMonthNameYear(QStringView text, TIME64 *time) {
  if (text.isEmpty()) return DATE_PARSE_BAD_DAY;
  int day = -1, month = -1, year = -1;
  int taken = 0;
  STRTOK tok(text, u"/- ");
  for (; taken < 3 && !tok.IsEnd(); tok.Next()) {
    const QStringView token = tok.GetToken();
    if (token.isEmpty()) continue;
    if (taken == 0) {
      day = CRT::WToI(token);
    } else if (taken == 1) {
      month = 13;
      for (int m = 0; m < 12 && token.size() >= 3; ++m) {
        if (CRT::CompareNoCaseN(token, QStringView(MonthNames[m]), 3) == 0) {
          month = m + 1;
          break;
        }
      }
    } else {
      year = CRT::WToI(token);
    }
    ++taken;
  }
  if (day < 1 || day > 31) return DATE_PARSE_BAD_DAY;
  if (month < 1 || month > 12) return DATE_PARSE_BAD_MONTH;
  if (year < 0) return DATE_PARSE_BAD_YEAR;
  return ParseDate(WFormat("%d-%d-%d", day, month, year), time, true);
}

int32_t ParseDateTime(QStringView text, TIME64 *time) {
  if (text.isEmpty()) return DATE_PARSE_BAD_DAY;
  STRTOK tok(text, u" ");
  if (!tok.IsEnd() && tok.GetToken().isEmpty()) tok.Next();
  const QString dateToken = tok.IsEnd() ? QString() : QString(tok.GetToken());

  qsizetype sep = -1;
  for (qsizetype i = 0; i < dateToken.size() && sep < 0; ++i)
    if (dateToken[i] == QLatin1Char('-') || dateToken[i] == QLatin1Char('/')) sep = i;
  if (sep < 0 || sep + 1 >= dateToken.size()) return DATE_PARSE_BAD_MONTH;
  const QChar after = dateToken[sep + 1];
  const bool numeric = after >= QLatin1Char('0') && after <= QLatin1Char('9');
  const bool yearFirst = numeric && IsYearFirst(dateToken, sep);

  // A year-first date may carry its time after a "T" ("2026-05-04T08:00:00") rather than after
  // a blank.
  QStringView dateText = dateToken;
  std::optional<QStringView> timeText;
  if (const qsizetype t = yearFirst ? dateToken.indexOf(QLatin1Char('T')) : -1; t >= 0) {
    dateText = dateText.left(t);
    timeText = QStringView(dateToken).mid(t + 1);
  }

  thread_local DAY_READ day;
  const char *tz = std::getenv("TZ");
  if (!day.Valid || day.Token != dateText || !day.Tz.Is(tz)) {
    TIME64 date;
    bool todayRead = false;
    day.Code = yearFirst ? ReadYearFirstDate(dateText, &date)
               : numeric ? ReadDate(dateText, &date, true, &todayRead)
                         : ParseDayMonthNameYear(dateText, &date);
    day.Fields = std::tm{};
    if (day.Code == DATE_PARSE_OK) {
      LocalTime64(date, day.Fields);
      day.Midnight = MakeLocalTime(int16_t(day.Fields.tm_year), int16_t(day.Fields.tm_mon + 1),
                                   int16_t(day.Fields.tm_mday), 0, 0, 0);
    }
    day.Valid = !todayRead;
    day.Token = dateText.toString();
    day.Tz.Record(tz);
  }
  if (day.Code != DATE_PARSE_OK) return day.Code;

  const std::tm fields = day.Fields;
  TIME64 result = day.Midnight;
  // Midnight of 1 January 1970 lies before the time value begins east of Greenwich.
  if (result.Seconds < 0) return DATE_PARSE_BAD_YEAR;
  int32_t code = DATE_PARSE_OK;
  if (!timeText) {
    tok.Next();
    if (!tok.IsEnd()) timeText = tok.GetToken();
  }
  if (timeText) {
    int64_t seconds = 0;
    // "T" promises a time: nothing after it is no time of day.
    code = timeText->isEmpty() ? DATE_PARSE_BAD_HOUR : ParseTimeOfDay(*timeText, &seconds);
    if (code == DATE_PARSE_OK) {
      // Built from the local clock fields rather than midnight plus seconds, so a time on the
      // day summer time starts or ends is not an hour out.
      const TIME64 withTime =
          MakeLocalTime(int16_t(fields.tm_year), int16_t(fields.tm_mon + 1), int16_t(fields.tm_mday),
                        int16_t(seconds / 3600), int16_t(seconds / 60 % 60), int16_t(seconds % 60));
      if (withTime.Seconds >= 0) result = withTime;
    }
  }
  if (time) *time = result;
  return code;
}

QString DateTextToDayMonthYearText(QStringView text) {
  TIME64 t;
  if (ParseDate(text, &t, true) != DATE_PARSE_OK) return {};
  return TimeToDayMonthYearText(t);
}
