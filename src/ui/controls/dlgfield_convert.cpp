// The field exchange's conversions, formatting, decimals and error reporting.
#include <QMessageBox>
#include <cmath>

#include "foundation/cruntime.h"
#include "foundation/date_parse.h"
#include "foundation/dates.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/date_field.h"
#include "ui/controls/dlgfield.h"
#include "ui/controls/field_feedback.h"

namespace {

// The built-in text stays beside the id as a fallback; an id of 0 means that none is set.
struct ERROR_SLOT {
  const char16_t *BuiltIn;
  uint32_t StringId;
};

// The order must match the ERROR_ constants of DLGFIELD, which index this array. It is shared by
// all DLGFIELD objects.
ERROR_SLOT ErrorSlots[5] = {
    {u"The data in this field must be a number!", 0}, {u"The time in this field is not valid!", 0},
    {u"The date in this field is not valid!", 0},     {u"This field may not be blank!", 0},
    {u"This field must be greater than zero!", 0},
};

// A static inside a function is built on first use, so a callback can be set even while other
// globals are still being initialised.
DLGFIELD_ERROR_CALLBACK &Callback() {
  static DLGFIELD_ERROR_CALLBACK callback;
  return callback;
}

// A control that cannot be found counts as disabled, so Fail stores zero for it and passes.
bool IsEnabledControl(QWidget *dialog, uint32_t controlId) {
  QWidget *control = dialog ? FindControl(dialog, int(controlId)) : nullptr;
  return control && control->isEnabled();
}

// The common ending of a failed conversion: a disabled control stores zero and passes.
template <typename T>
bool Fail(QWidget *dialog, uint32_t controlId, void *variable, bool showMessages, int slot, T zero) {
  if (!IsEnabledControl(dialog, controlId)) {
    *static_cast<T *>(variable) = zero;
    return true;
  }
  if (showMessages) ShowFieldError(dialog, controlId, DLGFIELD::GetErrorText(slot));
  return false;
}

// Same lowest-flag rule as DecimalsOfRow, but a row without a flag gives 0, which FormatFieldValue
// takes as its own case.
int DecimalsOfFlags(uint16_t flags) {
  for (int n = 1; n <= 5; ++n)
    if (flags & (DLGFIELD_DECIMALS_1 << (n - 1))) return n;
  return 0;
}

QString WithUserSeparator(QString text) {
  text.replace(QLatin1Char('.'), QChar(GetDecimalSeparator()));
  return text;
}

}  // namespace

// What matters is the address, which marks a skipped row. The one default row would also end a
// walk at once if it were ever entered as a table.
const DLGFIELD_ROW DLGFIELD_SKIP[1] = {};

// Ids above INT32_MAX would turn negative in the cast; they give an empty text, and GetErrorText
// then uses the built-in one.
QString LoadFieldErrorString(uint32_t id) {
  return id > uint32_t(INT32_MAX) ? QString() : LoadString(int(id));
}

// Setting an empty callback brings back the beep and the message box.
void DLGFIELD::SetErrorCallback(DLGFIELD_ERROR_CALLBACK callback) { Callback() = std::move(callback); }

const DLGFIELD_ERROR_CALLBACK &DLGFIELD::ErrorCallback() { return Callback(); }

// The arguments are in slot order. A 0 returns that slot to its built-in text.
void DLGFIELD::SetErrorTextIds(uint32_t number, uint32_t time, uint32_t date, uint32_t blank,
                               uint32_t notPositive) {
  const uint32_t ids[5] = {number, time, date, blank, notPositive};
  for (int i = 0; i < 5; ++i) ErrorSlots[i].StringId = ids[i];
}

QString DLGFIELD::GetErrorText(int slot) {
  if (slot < 0 || slot > 4) return {};
  if (ErrorSlots[slot].StringId != 0) {
    // Looked up at each call rather than kept. An id that yields no text falls through to the
    // built-in message, so the user does not see an empty box.
    const QString text = LoadFieldErrorString(ErrorSlots[slot].StringId);
    if (!text.isEmpty()) return text;
  }
  return QString::fromUtf16(ErrorSlots[slot].BuiltIn);
}

void ShowFieldError(QWidget *dialog, uint32_t controlId, const QString &text) {
  // The callback or the box's event loop may destroy the dialog. The guarded pointer then turns
  // null and the focus step is left out.
  QPointer<QWidget> owner(dialog);
  if (Callback()) {
    Callback()(dialog, controlId, text);
  } else {
    FIELD_FEEDBACK::Beep();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Data Entry Mistake"), text, QMessageBox::Ok,
                    dialog);
    box.exec();
  }
  // The focus is set last, after the box has closed, so that it ends on the wrong field.
  if (QWidget *control = owner ? FindControl(owner, int(controlId)) : nullptr)
    control->setFocus(Qt::OtherFocusReason);
}

bool ParseShortField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                     bool showMessages) {
  // Whether blank is acceptable has been settled by ReadRow before this point, so here empty
  // simply means zero. The other parsers follow the same rule.
  if (text.isEmpty()) {
    *static_cast<int16_t *>(variable) = 0;
    return true;
  }
  // Range-checked: 99999 is no 16-bit number rather than a wrapped one.
  int16_t value = 0;
  // The number is read into a local first, so a failure in an enabled control leaves the variable
  // with its old value.
  if (!CRT::ReadInt16(text, value))
    return Fail<int16_t>(dialog, controlId, variable, showMessages, DLGFIELD::ERROR_NUMBER, 0);
  *static_cast<int16_t *>(variable) = value;
  return true;
}

bool ParseLongField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                    bool showMessages) {
  if (text.isEmpty()) {
    *static_cast<int32_t *>(variable) = 0;
    return true;
  }
  int32_t value = 0;
  if (!CRT::ReadInt32(text, value))
    return Fail<int32_t>(dialog, controlId, variable, showMessages, DLGFIELD::ERROR_NUMBER, 0);
  *static_cast<int32_t *>(variable) = value;
  return true;
}

bool ParseDoubleField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                      bool showMessages) {
  if (text.isEmpty()) {
    *static_cast<double *>(variable) = 0.0;
    return true;
  }
  QString plain = text;
  const char16_t separator = GetDecimalSeparator();
  // With a comma as separator "3,5" becomes "3.5" for the parser. Text already typed with a point
  // is left as it is and reads the same.
  if (separator != u'.') plain.replace(QChar(separator), QLatin1Char('.'));
  qsizetype consumed = 0;
  const double value = CRT::WcsToD(plain, &consumed);
  // "inf", "nan" and overflowing numbers are no measurement to store.
  if (consumed == 0 || !std::isfinite(value))
    return Fail<double>(dialog, controlId, variable, showMessages, DLGFIELD::ERROR_NUMBER, 0.0);
  *static_cast<double *>(variable) = value;
  return true;
}

bool ParseTimeField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                    bool showMessages) {
  if (text.isEmpty()) {
    *static_cast<TIME64 *>(variable) = TIME64(0);
    return true;
  }
  int64_t seconds = 0;
  // The result counts from midnight, so "01:30:00" is stored as 5400, the meaning FormatFieldValue
  // expects when it shows the field again.
  if (ParseTimeOfDay(text, &seconds) != DATE_PARSE_OK)
    return Fail<TIME64>(dialog, controlId, variable, showMessages, DLGFIELD::ERROR_TIME, TIME64(0));
  *static_cast<TIME64 *>(variable) = TIME64(seconds);
  return true;
}

bool ParseDateField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                    bool showMessages) {
  if (text.isEmpty()) {
    *static_cast<TIME64 *>(variable) = TIME64(0);
    return true;
  }
  TIME64 time(0);
  if (ReadFieldDate(text, &time) != DATE_PARSE_OK)
    return Fail<TIME64>(dialog, controlId, variable, showMessages, DLGFIELD::ERROR_DATE, TIME64(0));
  *static_cast<TIME64 *>(variable) = time;
  return true;
}

bool ParseDateRecordField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                          bool showMessages) {
  if (text.isEmpty()) {
    *static_cast<DATE_RECORD *>(variable) = DATE_RECORD{};
    return true;
  }
  DATE_RECORD record{};
  if (ParseDateToTimestamp(text, record, true) != DATE_PARSE_OK)
    return Fail<DATE_RECORD>(dialog, controlId, variable, showMessages, DLGFIELD::ERROR_DATE, DATE_RECORD{});
  *static_cast<DATE_RECORD *>(variable) = record;
  return true;
}

bool ParseMonthField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                     bool showMessages) {
  if (text.isEmpty()) {
    *static_cast<TIME64 *>(variable) = TIME64(0);
    return true;
  }
  TIME64 time(0);
  // The field holds only month and year, so a first day is put in front: "03/24" is read as
  // "01/03/24" and the variable gets the first of that month.
  if (ReadFieldDate(QStringLiteral("01/") + text, &time) != DATE_PARSE_OK)
    return Fail<TIME64>(dialog, controlId, variable, showMessages, DLGFIELD::ERROR_DATE, TIME64(0));
  *static_cast<TIME64 *>(variable) = time;
  return true;
}

// The counterpart of the parsers: what it shows for a type has to be readable by that type's
// parser. False leaves the control's text as it was.
bool FormatFieldValue(const DLGFIELD_ROW &row, const void *variable, QString &text) {
  const bool zeroEmpty = row.Flags & DLGFIELD_ZERO_EMPTY;
  switch (row.Type) {
    case DLGFIELD_SHORT: {
      const int16_t v = *static_cast<const int16_t *>(variable);
      text = zeroEmpty && v == 0 ? QString() : QString::number(v);
      return true;
    }
    case DLGFIELD_LONG: {
      const int32_t v = *static_cast<const int32_t *>(variable);
      text = zeroEmpty && v == 0 ? QString() : QString::number(v);
      return true;
    }
    case DLGFIELD_WCHAR: {
      const auto *chars = static_cast<const char16_t *>(variable);
      // With a size the scan stops there even if no terminator was met; without one the buffer has
      // to be terminated.
      qsizetype n = 0;
      while ((row.Size <= 0 || n < row.Size) && chars[n] != 0) ++n;
      text = QString::fromUtf16(chars, n);
      return true;
    }
    case DLGFIELD_STRING:
      text = *static_cast<const QString *>(variable);
      if (row.Size > 0) text.truncate(row.Size);
      return true;
    case DLGFIELD_TIME: {
      // Seconds since midnight, the same meaning reading gives it.
      const int64_t v = static_cast<const TIME64 *>(variable)->Seconds;
      // Whole days are dropped: 90061 leaves 3661, shown as 01:01:01. Zero and negative values
      // count as midnight.
      const int64_t s = v <= 0 ? 0 : v % 86400;
      // Midnight and no time are the same value, so with DLGFIELD_ZERO_EMPTY midnight shows as
      // empty too.
      if (v <= 0 && zeroEmpty)
        text.clear();
      else if (row.Size < 6)
        text = WFormat("%02d:%02d", int(s / 3600), int(s / 60 % 60));
      else
        text = WFormat("%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
      return true;
    }
    case DLGFIELD_DATE:
    case DLGFIELD_MONTH: {
      const bool month = row.Type == DLGFIELD_MONTH;
      // Size 10 means the variable is a DATE_RECORD, so this branch must come before the code that
      // reads it as TIME64. Month rows are TIME64 whatever their size.
      if (!month && row.Size == 10) {
        const auto &r = *static_cast<const DATE_RECORD *>(variable);
        if (r.year < 1)
          text = zeroEmpty ? QString() : QStringLiteral("00/00/0000");
        else
          text = WFormat("%02d/%02d/%04d", int(r.day), int(r.month), int(r.year));
        return true;
      }
      if (!month && row.Size != 8) return false;
      const TIME64 t = *static_cast<const TIME64 *>(variable);
      std::tm local{};
      // Zero, negative and unconvertible times all show as no date: empty with
      // DLGFIELD_ZERO_EMPTY, else the zero text that ReadRow accepts back where blank is allowed.
      if (t.Seconds <= 0 || !LocalTime64(t, local)) {
        text = zeroEmpty ? QString() : (month ? QStringLiteral("00/00") : QStringLiteral("00/00/00"));
      } else if (month) {
        // tm_mon counts from 0 and tm_year from 1900, so March 2024 is held as 2 and 124 and shown
        // as "03/24".
        text = WFormat("%02d/%02d", local.tm_mon + 1, local.tm_year % 100);
      } else {
        text = WFormat("%02d/%02d/%02d", local.tm_mday, local.tm_mon + 1, local.tm_year % 100);
      }
      return true;
    }
    case DLGFIELD_DOUBLE: {
      const double v = *static_cast<const double *>(variable);
      if (zeroEmpty && v == 0.0) {
        text.clear();
        return true;
      }
      const int decimals = DecimalsOfFlags(row.Flags);
      // Without a decimals flag six places are written and the trailing zeros taken off, so 2.5
      // goes through "2.500000" to "2.5". DLGFIELD_TRIM therefore matters only when a decimals
      // flag is set.
      if (decimals == 0)
        text = RemoveTrailingZeros(WithUserSeparator(FormatDecimalPlain(v, 6)));
      else if (row.Flags & DLGFIELD_TRIM)
        text = WithUserSeparator(FormatDecimalTrimmed(v, decimals, false, true));
      else
        text = WithUserSeparator(FormatDecimalPlain(v, decimals));
      return true;
    }
    default:
      return false;
  }
}

void SetFieldDecimals(DLGFIELD_ROW &row) {
  // Only the row's own pointer is used. A double whose variable comes from the GetFieldVariable
  // hook keeps its flags.
  if (row.Type != DLGFIELD_DOUBLE || !row.Variable) return;
  uint16_t flag = DLGFIELD_DECIMALS_1;
  switch (GetDecimalsForValue(*static_cast<const double *>(row.Variable))) {
    case 5:
      flag = DLGFIELD_DECIMALS_5;
      break;
    case 4:
      flag = DLGFIELD_DECIMALS_4;
      break;
    case 3:
      flag = DLGFIELD_DECIMALS_3;
      break;
    case 2:
      flag = DLGFIELD_DECIMALS_2;
      break;
    // Any count outside 2 to 5 ends with one decimal, the value the flag started with.
    default:
      break;
  }
  // The old decimal flags are cleared first, because the lowest one would win over the new one.
  // Flags of 0x0601 with three decimals needed become 0x0801.
  row.Flags = uint16_t((row.Flags & ~DLGFIELD_DECIMALS_MASK) | flag);
}

// Changes the table itself, so it has to run before the fields are written or created to have an
// effect on them. The first row is taken to be the skip mark and is passed over. Nested tables are
// not entered, and a row with id 0 ends the walk even if it carries one.
void SetTableFieldDecimals(DLGFIELD_ROW *table) {
  if (!table) return;
  for (DLGFIELD_ROW *row = table + 1; row->ControlId != 0; ++row) SetFieldDecimals(*row);
}
