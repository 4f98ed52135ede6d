/*
 * Shows a time of day as masked text and reads it back as seconds. m_Flag picks the five or eight
 * character form; SetWithSeconds does not rewrite the text, so call it before SetTime.
 */
#include "ui/controls/time_field.h"

#include "foundation/date_parse.h"
#include "foundation/dates.h"
#include "foundation/wformat.h"
#include "foundation/win_types.h"

TIME_FIELD::TIME_FIELD(QWidget *parent) : MASKED_FIELD(parent) {}

QString TIME_FIELD::BlankMask() const {
  return m_Flag ? QStringLiteral("00:00:00") : QStringLiteral("00:00");
}

void TIME_FIELD::SetTime(TIME64 time) {
  std::tm local{};
  if (time.Seconds <= 0 || !LocalTime64(time, local)) {
    setText(BlankMask());
    return;
  }
  if (m_Flag)
    setText(WFormat("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec));
  else
    setText(WFormat("%02d:%02d", local.tm_hour, local.tm_min));
}

int64_t TIME_FIELD::GetTime() const {
  const QString t = text().isEmpty() ? QStringLiteral("00:00:00") : text();
  int64_t seconds = 0;
  // Unparsable text and midnight both give 0, so callers cannot tell them apart.
  return ParseTimeOfDay(t, &seconds) == DATE_PARSE_OK ? seconds : 0;
}

bool TIME_FIELD::CheckDigit(int p) const {
  int parts[3] = {0, 0, 0};  // hour, minute, second
  ScanMaskParts(text(), QLatin1Char(':'), parts, m_Flag ? 3 : 2);
  // Positions count from 0, and a part is checked at its second digit: 24 is refused at position
  // 1.
  if (p == 1) return parts[0] <= 23;
  if (p == 4) return parts[1] <= 59;
  if (p == 7 && m_Flag) return parts[2] <= 59;
  return true;
}

void TIME_FIELD::ClearToBlank() { SetTime(TIME64(0)); }
