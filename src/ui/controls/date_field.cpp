/*
 * Turns dates into masked text and typed text back into dates. SetDate and SetDateRecord fill the
 * mask; GetDate and GetDateRecord first ask IsBlank, then parse the text that DateText has
 * completed to day, month and year. CheckDigit judges the text at fixed positions of the mask, and
 * for the year's last digit it goes through the same getters.
 */
#include "ui/controls/date_field.h"

#include "foundation/date_parse.h"
#include "foundation/dates.h"
#include "foundation/strtok.h"
#include "foundation/wformat.h"
#include "foundation/win_types.h"

int32_t ReadFieldDate(QStringView text, TIME64 *time) {
  // The year is the third part cut as the parser cuts it (empty parts count).
  qsizetype yearLength = -1;
  int index = 0;
  for (STRTOK tok(text, u"/- "); index < 3 && !tok.IsEnd(); ++index, tok.Next())
    if (index == 2) yearLength = tok.GetToken().size();
  // Only a year of exactly two characters goes on to the record reader: 05/03/24 gives 2,
  // 05/03/2024 gives 4, and a text with fewer than three parts leaves -1.
  if (yearLength != 2) return ParseDate(text, time, true);

  DATE_RECORD record{};
  const int32_t code = ParseDateToTimestamp(text, record, true);
  if (code != DATE_PARSE_OK) return code;
  // Noon keeps the first day of 1970 valid in zones east of Greenwich: at UTC+10 it is 7200
  // seconds, where midnight would be negative and fail the next test.
  const TIME64 t = MakeLocalTime(record.year, int16_t(record.month), int16_t(record.day), 12, 0, 0);
  if (t.Seconds < 0) return DATE_PARSE_BAD_YEAR;
  if (time) *time = t;
  return DATE_PARSE_OK;
}

DATE_FIELD::DATE_FIELD(QWidget *parent) : MASKED_FIELD(parent) {}

QString DATE_FIELD::BlankMask() const {
  if (!HasDay()) return QStringLiteral("00/00");
  return GetYearDigits() == 4 ? QStringLiteral("00/00/0000") : QStringLiteral("00/00/00");
}

void DATE_FIELD::SetDate(TIME64 time) {
  std::tm local{};
  if (time.Seconds <= 0 || !LocalTime64(time, local)) {
    setText(BlankMask());
    return;
  }
  DATE_RECORD record{};
  record.year = int16_t(local.tm_year + 1900);
  record.month = uint16_t(local.tm_mon + 1);
  record.day = uint16_t(local.tm_mday);
  SetDateRecord(record);
}

void DATE_FIELD::SetDateRecord(const DATE_RECORD &record) {
  if (record.year < 1) {
    setText(BlankMask());
    return;
  }
  // A two-digit field drops the century: 2005 becomes 5, which the format pads to 05.
  const int year = GetYearDigits() == 4 ? record.year : record.year % 100;
  if (!HasDay())
    setText(WFormat("%02d/%02d", int(record.month), year));
  else if (GetYearDigits() == 4)
    setText(WFormat("%02d/%02d/%04d", int(record.day), int(record.month), year));
  else
    setText(WFormat("%02d/%02d/%02d", int(record.day), int(record.month), year));
}

bool DATE_FIELD::IsBlank() const {
  const QString t = text();
  if (t.isEmpty() || t == BlankMask()) return true;
  // A half-filled mask counts as blank: 00/05/24 has no day yet, so the getters return zero
  // without parsing it.
  if (HasDay()) return t.mid(0, 2) == QLatin1String("00") || t.mid(3, 2) == QLatin1String("00");
  return t.mid(0, 2) == QLatin1String("00");
}

// 03/24 becomes 01/03/24, which puts the year in the third part, where ReadFieldDate looks for it.
QString DATE_FIELD::DateText() const { return HasDay() ? text() : QStringLiteral("01/") + text(); }

TIME64 DATE_FIELD::GetDate() const {
  TIME64 time(0);
  if (IsBlank() || ReadFieldDate(DateText(), &time) != DATE_PARSE_OK) return TIME64(0);
  return time;
}

DATE_RECORD DATE_FIELD::GetDateRecord() const {
  DATE_RECORD record{};
  if (IsBlank() || ParseDateToTimestamp(DateText(), record, true) != DATE_PARSE_OK) return DATE_RECORD{};
  return record;
}

bool DATE_FIELD::CheckDigit(int p) const {
  const bool blankAllowed = m_Flag;
  int parts[3] = {1, 0, 0};  // day, month, year as the design's defaults
  int day = 1, month = 0;
  if (HasDay()) {
    ScanMaskParts(text(), QLatin1Char('/'), parts, 3);
    day = parts[0];
    month = parts[1];
  } else {
    int monthYear[2] = {0, 0};
    ScanMaskParts(text(), QLatin1Char('/'), monthYear, 2);
    month = monthYear[0];
  }
  if (HasDay() && p == 1) return (day >= 1 && day <= 31) || (blankAllowed && day == 0);
  if (HasDay() && p == 4) {
    // The year may not be typed yet, so the day is held against the month's longest length.
    if (month >= 1 && month <= 12) return day <= LongestMonthDays[month];
    return blankAllowed && month == 0;
  }
  if (!HasDay() && p == 1) return (month >= 1 && month <= 12) || (blankAllowed && month == 0);
  if (p == MaskLength() - 1) {
    if (GetYearDigits() == 4) {
      const DATE_RECORD record = GetDateRecord();
      if (record.year == 0 && !blankAllowed) return false;
      return parts[2] >= 1900 && parts[2] <= 2079;
    }
    return GetDate().Seconds > 0 || blankAllowed;
  }
  return true;
}

void DATE_FIELD::ClearToBlank() { SetDate(TIME64(0)); }
