#include "ui/lists/test_row_format.h"

#include <QHash>
#include <QLocale>
#include <bit>
#include <cmath>
#include <ctime>
#include <limits>

#include "foundation/cruntime.h"
#include "foundation/dates.h"
#include "foundation/edition.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"

namespace {

constexpr double PI = 3.141592654;

// The common trimmed number: as many decimals as the value deserves, thousands separators.
QString Number(double value, bool showZero) {
  return FormatDecimalTrimmed(value, GetDecimalsForValue(value), true, showZero);
}

// The verdict texts, loaded once (the string table does not change while the program runs).
struct VERDICTS {
  QString Ok = LoadString(IDS_VERDICT_OK);
  QString High = LoadString(IDS_VERDICT_HIGH);
  QString Low = LoadString(IDS_VERDICT_LOW);
};
const VERDICTS &Verdicts() {
  static const VERDICTS verdicts;
  return verdicts;
}

// The direction arrows: clockwise and anticlockwise.
const QString &DirectionText(bool clockwise) {
  static const QString arrows[2] = {QString(QChar(0x21BA)), QString(QChar(0x21BB))};
  return arrows[clockwise ? 1 : 0];
}

// A cell's trimmed number, through the fill's texts where there are any.
QString CellNumber(TEST_ROW_TEXTS *texts, int column, double value, bool showZero) {
  return texts ? texts->Number(column, value, showZero) : Number(value, showZero);
}

// Rules 1 and 2: the mode a test is shown in, and the angle that goes with it.
void NormaliseMode(TEST_ROW_VALUES &v, int32_t calibrationId, TEST_ROW_FLAGS &flags) {
  if (v.Mode == QLatin1Char('R')) v.Mode = QChar();
  if (calibrationId > 0) {
    v.Mode = QLatin1Char('T');
    v.Angle = 0;
    return;
  }
  if (v.Mode.isNull() || v.Mode == QLatin1Char(' ')) {
    const bool angle = v.Angle != 0 || (EDITION::IsWev() && v.AngleTarget != 0);
    v.Mode = QLatin1Char(angle ? 'A' : 'T');
  }
  switch (v.Mode.unicode()) {
    case 'A':
      flags.HasAngle = true;
      break;
    case 'S':
      flags.HasSpeed = true;
      break;
    case 'P':
      flags.HasPower = true;
      break;
    case 'U':
      flags.HasTurns = true;
      break;
    default:
      break;
  }
}

// Rule 5: the power of a power test with its unit suffix.
QString PowerText(const TEST_ROW_VALUES &v) {
  const double torqueNm = ConvertUnitToNm(v.Torque, v.Units);
  const int unit = FindTorqueUnit(v.Units);
  // A unit that is found and not metric gives horsepower; anything else, also an unknown unit,
  // watts.
  const bool metric = unit < 0 || GetTorqueUnitEntry(unit)->Metric;
  if (!metric) {
    const double hp = std::fabs(2 * torqueNm * PI * v.Speed / 44760);
    return Number(hp, true) + QStringLiteral(" hp");
  }
  const double watts = std::fabs(2 * torqueNm * PI * v.Speed / 60);
  if (watts >= 1.0) return Number(watts, true) + QStringLiteral(" W");
  return Number(watts * 1000, true) + QStringLiteral(" mW");
}

// Rule 7: the torque limits. With the ISO formula an upper tolerance of 100 % or more leaves the
// upper limit unbounded (t / (1 - U/100) would divide by zero or turn negative).
void TorqueLimits(const TEST_ROW_VALUES &v, double target, double &lower, double &upper) {
  const double t = std::fabs(target);
  const double l = v.LowerTolerance;
  const double u = v.UpperTolerance;
  if (v.IsIsoTest == QLatin1Char('N') || v.ToolType == QStringLiteral("Other")) {
    lower = (1 - l * 0.01) * t;
    upper = (1 + u * 0.01) * t;
    return;
  }
  lower = t / (1 + l * 0.01);
  upper = u >= 100 ? std::numeric_limits<double>::infinity() : t / (1 - u * 0.01);
}

// Rule 4 for an angle test: its cells and verdict.
void AngleCells(const TEST_ROW_VALUES &v, QStringList &cells, TEST_ROW_FLAGS &flags, TEST_ROW_TEXTS *texts) {
  cells[TEST_COL_ANGLE] = CellNumber(texts, TEST_COL_ANGLE, v.Angle, true);
  if (v.AngleTarget == 0) return;
  cells[TEST_COL_ANGLE_TARGET] = CellNumber(texts, TEST_COL_ANGLE_TARGET, v.AngleTarget, false);
  cells[TEST_COL_ANGLE_UPPER_LIMIT] = CellNumber(texts, TEST_COL_ANGLE_UPPER_LIMIT, v.AngleUpper, false);
  cells[TEST_COL_ANGLE_LOWER_LIMIT] = CellNumber(texts, TEST_COL_ANGLE_LOWER_LIMIT, v.AngleLower, false);
  const double upper = v.AngleTarget + v.AngleUpper;
  const double lower = v.AngleTarget - v.AngleLower;
  cells[TEST_COL_ANGLE_PASS_FAIL] =
      TestVerdict(std::fabs(v.Angle), lower, upper, v.AngleLower != 0, v.AngleUpper != 0);
  flags.HasAngleTarget = true;
}

// The Wev edition's 14 cells from the full row.
QStringList WevCells(const QStringList &full, const TEST_ROW_VALUES &v) {
  QStringList cells = full.mid(0, WEV_TEST_COL_LOWER_LIMIT);
  cells << Number(v.LowerTolerance, false) << Number(v.UpperTolerance, false)
        << full[TEST_COL_ANGLE_LOWER_LIMIT] << full[TEST_COL_ANGLE_UPPER_LIMIT];
  return cells;
}

// TimeToShortDateString(t, true, true), with each day's text in the user's short date format
// made once (kept per thread for the locale it was made in): asking the locale for the format
// was most of the cost of a row.
QString TimeCell(TIME64 t) {
  struct DAYS {
    QLocale Locale;
    QHash<int, QString> Texts;  // by (year * 16 + month) * 32 + day
  };
  thread_local DAYS days;
  std::tm tm{};
  if (t.Seconds <= 0 || !LocalTime64(t, tm)) return {};
  const QLocale locale;
  if (locale != days.Locale || days.Texts.size() >= 8192) {
    days.Locale = locale;
    days.Texts.clear();
  }
  const int dayKey = ((tm.tm_year + 1900) * 16 + tm.tm_mon + 1) * 32 + tm.tm_mday;
  auto found = days.Texts.constFind(dayKey);
  if (found == days.Texts.constEnd()) {
    SYSTEMTIME day;
    day.wYear = WORD(tm.tm_year + 1900);
    day.wMonth = WORD(tm.tm_mon + 1);
    day.wDay = WORD(tm.tm_mday);
    QString dayText;
    SystemTimeToShortDateText(day, dayText, false, false);
    found = days.Texts.insert(dayKey, dayText);
  }
  const QString &dayText = *found;
  if (dayText.isEmpty()) return {};
  QString text;
  text.reserve(dayText.size() + 9);
  text += dayText;
  const int parts[] = {tm.tm_hour, tm.tm_min, tm.tm_sec};
  for (int i = 0; i < 3; ++i) {
    text += i == 0 ? QLatin1Char(' ') : QLatin1Char(':');
    text += QLatin1Char(char('0' + parts[i] / 10 % 10));
    text += QLatin1Char(char('0' + parts[i] % 10));
  }
  return text;
}

}  // namespace

const QString &TEST_ROW_TEXTS::Number(int column, double value, bool showZero) {
  LAST &last = m_Last[column];
  const auto bits = std::bit_cast<uint64_t>(value);
  if (!last.Set || last.Bits != bits || last.ShowZero != showZero) {
    last.Text = ::Number(value, showZero);
    last.Bits = bits;
    last.ShowZero = showZero;
    last.Set = true;
  }
  return last.Text;
}

QString TestVerdict(double reading, double lower, double upper, bool hasLower, bool hasUpper) {
  if (hasLower && hasUpper && lower <= reading && reading <= upper) return Verdicts().Ok;
  if (hasUpper && reading > upper) return Verdicts().High;
  if (hasLower && reading < lower) return Verdicts().Low;
  return {};
}

QStringList FormatTestRowCells(TEST_ROW_VALUES &v, int32_t calibrationId, TEST_ROW_FLAGS &flags,
                               TEST_ROW_TEXTS *texts) {
  if (CRT::EqualsNoCase(v.TargetName, u"no target")) v.TargetName.clear();
  NormaliseMode(v, calibrationId, flags);

  QStringList cells;
  cells.reserve(TEST_COLUMN_COUNT);
  for (int i = 0; i < TEST_COLUMN_COUNT; ++i) cells.append(QString());

  double target = v.Target;
  if (calibrationId > 0 && v.IsIsoTest == QLatin1Char('Y')) {
    const double p = v.SetPointPercentage;
    if (p > 0) {
      cells[TEST_COL_SET_POINT] = CellNumber(texts, TEST_COL_SET_POINT, p, true);
      target = p * 0.01 * v.Target;
    } else if (p < 0) {
      // An absolute set point in torque units.
      cells[TEST_COL_SET_POINT] = CellNumber(texts, TEST_COL_SET_POINT, -p, true);
      target = -p;
    }
  }

  switch (v.Mode.unicode()) {
    case 'A':
      AngleCells(v, cells, flags, texts);
      break;
    case 'S':
      cells[TEST_COL_SPEED] = CellNumber(texts, TEST_COL_SPEED, v.Speed, true);
      break;
    case 'U':
      cells[TEST_COL_TURNS] = CellNumber(texts, TEST_COL_TURNS, v.Angle / 360, true);
      break;
    case 'P':
      cells[TEST_COL_POWER] = PowerText(v);
      break;
    default:
      break;
  }

  cells[TEST_COL_TIME] = TimeCell(v.TestTime);
  cells[TEST_COL_WORK_ID] = v.WorkId;
  cells[TEST_COL_DIRECTION] = DirectionText(v.IsClockwise == QLatin1Char('Y'));
  cells[TEST_COL_TORQUE] = CellNumber(texts, TEST_COL_TORQUE, v.Torque, true);
  cells[TEST_COL_UNITS] = v.Units;
  if (target != 0) {
    cells[TEST_COL_TARGET] = CellNumber(texts, TEST_COL_TARGET, std::fabs(target), true);
    double lower = 0, upper = 0;
    TorqueLimits(v, target, lower, upper);
    cells[TEST_COL_PASS_FAIL] =
        TestVerdict(std::fabs(v.Torque), lower, upper, v.LowerTolerance != 0, v.UpperTolerance != 0);
  }
  cells[TEST_COL_PULSE_COUNT] = FormatLongOrEmpty(v.PulseCount);
  cells[TEST_COL_TORQUE_RATE] = CellNumber(texts, TEST_COL_TORQUE_RATE, v.TorqueRate, false);
  cells[TEST_COL_TRANSDUCER] = v.TransducerSerial;
  cells[TEST_COL_TRANSDUCER_MODEL] = v.TransducerModel;
  cells[TEST_COL_MODE] = v.ModeText;
  cells[TEST_COL_LOWER_LIMIT] = CellNumber(texts, TEST_COL_LOWER_LIMIT, v.LowerTolerance, true);
  cells[TEST_COL_UPPER_LIMIT] = CellNumber(texts, TEST_COL_UPPER_LIMIT, v.UpperTolerance, true);
  cells[TEST_COL_ZRIG_SERIAL] = v.ZRigSerial;
  cells[TEST_COL_CERTIFICATE] = FormatLongOrEmpty(v.CertificateNumber);

  return EDITION::IsWev() ? WevCells(cells, v) : cells;
}

void BlankTabs(QStringList &cells) {
  for (QString &cell : cells)
    if (cell.contains(QLatin1Char('\t'))) cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
}

QString JoinTestRowCells(QStringList cells) {
  BlankTabs(cells);
  return cells.join(QLatin1Char('\t'));
}

QString FormatTestRow(TEST_ROW_VALUES &values, int32_t calibrationId, TEST_ROW_FLAGS &flags) {
  return JoinTestRowCells(FormatTestRowCells(values, calibrationId, flags));
}
