#pragma once
// TIME_FIELD: the masked time field, HH:MM or with seconds HH:MM:SS. Digits are typed into the
// mask one at a time; an hour above 23 or a minute or second above 59 is refused with
// "Invalid time.". Owned by its dialog (Qt parent). UI thread only.
#include <cstdint>

#include "ui/controls/masked_field.h"

// Kept out of this header so that moc need not read the time types.
struct TIME64;
struct DATE_RECORD;

class TIME_FIELD : public MASKED_FIELD {
  Q_OBJECT
 public:
  explicit TIME_FIELD(QWidget *parent = nullptr);

  // Switches to the eight-character form with seconds.
  void SetWithSeconds() { m_Flag = true; }
  bool HasSeconds() const { return m_Flag; }

  // A time value above 0 shows its local time of day; 0 or less shows the blank mask.
  void SetTime(TIME64 time);
  // Seconds since midnight of the text (an empty text reads as midnight), 0 when it is no time.
  int64_t GetTime() const;

  void ClearToBlank() override;

 protected:
  QString BlankMask() const override;
  bool CheckDigit(int p) const override;
  QString ErrorText() const override { return QStringLiteral("Invalid time."); }
};
