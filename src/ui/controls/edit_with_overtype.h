#pragma once
// EDIT_WITH_OVERTYPE: the single-line edit behind almost every text field of the dialogs. Insert
// toggles one program-wide overtype mode in which the character at the caret shows selected and
// the next character typed replaces it. EDIT_WITH_OVERTYPE_FOR_DECIMALS is the numeric form: only
// digits, '-' and the user's decimal separator, one separator at most, and a fixed number of
// decimals rewritten when the focus leaves. Owned by their dialog (Qt parent). UI thread only.
#include <QLineEdit>
#include <cstdint>

class EDIT_WITH_OVERTYPE : public QLineEdit {
  Q_OBJECT
 public:
  explicit EDIT_WITH_OVERTYPE(QWidget *parent = nullptr);

  // Overtype with the position before the end: the character there selected; otherwise the
  // caret at the position.
  void UpdateCaret();
  static void SetInsertMode();
  static void SetOvertypeMode();
  static bool IsInsertMode();

  int32_t GetLong() const;  // the text read as _wtol does
  void SetLong(int32_t value);

  int Position() const { return m_Position; }

 protected:
  void focusInEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void changeEvent(QEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void showEvent(QShowEvent *event) override;

  // 1 = numeric entry rules (digits, '-', the decimal separator).
  int32_t m_NumericMode = 0;

 private:
  static void SetMode(bool insert);
  // Takes the position from the selection as a key arrives.
  void TakePositionFromSelection();
  bool HandleNavigationKey(QKeyEvent *event);
  void HandleCharacter(QKeyEvent *event, QChar c);
  // Inserts or, in overtype mode, replaces the selected character (the edit's own handling).
  void TypeCharacter(QKeyEvent *event);
  void OnTextChanged();

  int16_t m_Position = 0;
  bool m_InKey = false;
  // The field has had the focus since it was last shown: the focus coming back with its
  // window's activation is then a return, not the window opening.
  bool m_FocusedSinceShown = false;
};

class EDIT_WITH_OVERTYPE_FOR_DECIMALS : public EDIT_WITH_OVERTYPE {
  Q_OBJECT
 public:
  explicit EDIT_WITH_OVERTYPE_FOR_DECIMALS(QWidget *parent = nullptr);

  // 0 or more fixes the decimals shown after the focus leaves; -1 leaves the text as typed.
  void SetDecimals(int32_t count);
  int32_t GetDecimals() const { return m_Decimals; }
  // The leading number of the text with the decimal separator read as '.'; 0 when none.
  double GetDouble() const;
  // The value with exactly `count` decimals and the user's separator; fixes the decimals.
  void SetDouble(double value, int32_t count);

 protected:
  void focusOutEvent(QFocusEvent *event) override;

 private:
  int32_t m_Decimals = -1;
  bool m_FixedDecimals = false;
};
