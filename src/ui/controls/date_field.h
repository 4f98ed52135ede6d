#pragma once
// The masked date fields: DATE_FIELD (DD/MM/YY), DATEY4_FIELD (DD/MM/YYYY) and MONTH_FIELD
// (MM/YY). Digits are typed into the mask one at a time; a day, month or complete date that
// cannot be is refused with "Invalid date.". The field exchange creates them for its date and
// month rows. Owned by their dialog (Qt parent). UI thread only.
#include <cstdint>

#include "ui/controls/masked_field.h"

// Kept out of this header so that moc need not read the time types.
struct TIME64;
struct DATE_RECORD;

class DATE_FIELD : public MASKED_FIELD {
  Q_OBJECT
 public:
  explicit DATE_FIELD(QWidget *parent = nullptr);

  // Blank allowed: an all-zero day or month is accepted while typing.
  void SetBlankAllowed(bool allowed) { m_Flag = allowed; }
  bool IsBlankAllowed() const { return m_Flag; }

  // A time value above 0 shows its local date; 0 or less shows the blank mask.
  void SetDate(TIME64 time);
  // Year, month and day of the record; a year below 1 shows the blank mask.
  void SetDateRecord(const DATE_RECORD &record);
  // 0 for a blank text or one that is no date.
  TIME64 GetDate() const;
  // All zero for a blank text or one that is no date.
  DATE_RECORD GetDateRecord() const;
  // True when the text is empty, the blank mask, or has a zero day or month.
  bool IsBlank() const;

  void ClearToBlank() override;

  virtual int GetYearDigits() const { return 2; }
  virtual bool HasDay() const { return true; }

 protected:
  QString BlankMask() const override;
  bool CheckDigit(int p) const override;
  QString ErrorText() const override { return QStringLiteral("Invalid date."); }

 private:
  // The text as a full date: the month form reads as the first of its month.
  QString DateText() const;
};

class DATEY4_FIELD : public DATE_FIELD {
  Q_OBJECT
 public:
  using DATE_FIELD::DATE_FIELD;
  int GetYearDigits() const override { return 4; }
};

class MONTH_FIELD : public DATE_FIELD {
  Q_OBJECT
 public:
  using DATE_FIELD::DATE_FIELD;
  bool HasDay() const override { return false; }
};

// A day-first date typed into a field, read strictly. A two-digit year takes the pivot of the
// date-record reader (00-37 is 2000-2037, 70-99 is 1970-1999), so a date this program wrote as
// DD/MM/YY reads back in its own century; other years read as ParseDate reads them. Result codes
// of date_parse.h; on success *time (when given) is 12:00 local on that date.
int32_t ReadFieldDate(QStringView text, TIME64 *time);
