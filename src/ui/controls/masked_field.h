#pragma once
// MASKED_FIELD: the typing engine shared by the date, month and time fields. The text is a fixed
// mask of digits and separators; every digit overtypes the selected character, and the digit that
// completes a part is checked at once, a wrong one refused with the field's message. Owned by its
// dialog (Qt parent). UI thread only.
#include <QLineEdit>
#include <cstdint>

#include "ui/controls/blank_field.h"

class MASKED_FIELD : public QLineEdit, public BLANK_FIELD {
  Q_OBJECT
 public:
  // 1 (the default): a refused digit shows the field's message; 0: a beep instead.
  void SetShowErrors(bool show) { m_ShowErrors = show ? 1 : 0; }
  int32_t Position() const { return m_Position; }

 protected:
  explicit MASKED_FIELD(QWidget *parent);

  virtual QString BlankMask() const = 0;
  // True when the digit just typed at p into the field's (new) text may stay.
  virtual bool CheckDigit(int p) const = 0;
  virtual QString ErrorText() const = 0;
  int MaskLength() const { return int(BlankMask().size()); }
  bool IsSeparatorAt(int p) const;

  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

  int32_t m_ShowErrors = 1;
  int32_t m_Position = 0;
  // DATE_FIELD: blank allowed; TIME_FIELD: with seconds.
  bool m_Flag = false;

 private:
  void TypeDigit(QChar digit);
  void SelectFirst();
};

// Reads up to `count` integers separated by `separator` the way "%d/%d/%d" does, stopping at
// the first part that does not read; the parts not read keep what `parts` held.
int ScanMaskParts(QStringView text, QChar separator, int *parts, int count);
