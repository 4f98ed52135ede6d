#pragma once
// DLGFIELD: table-driven exchange between a dialog's controls and the program's variables. Each
// row names a control (by its registered id), the variable, its type and flags; WriteFieldsTo
// shows every variable, ReadFields checks and stores every control, reporting a wrong field once
// with one of five fixed messages and putting the focus on it. SubclassEdits gives the dialog's
// plain edits their typed behaviour (date, month, time, decimal and overtype fields). A dialog
// keeps one DLGFIELD as a member. UI thread only; the error configuration is set at start-up.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "foundation/simple_linked_list.h"
#include "foundation/win_types.h"

class QLineEdit;

// Row types (the variable behind the control).
enum : int32_t {
  DLGFIELD_SHORT = 0,   // int16_t
  DLGFIELD_LONG = 1,    // int32_t
  DLGFIELD_WCHAR = 2,   // char16_t buffer of size + 1
  DLGFIELD_TIME = 3,    // TIME64 holding seconds since midnight
  DLGFIELD_DATE = 4,    // size 8: TIME64; size 10: DATE_RECORD
  DLGFIELD_NONE = 5,    // nothing of its own; check-box and radio rows (int16_t)
  DLGFIELD_DOUBLE = 6,  // double
  DLGFIELD_STRING = 7,  // QString
  DLGFIELD_MONTH = 8,   // TIME64, the first day of the month
};

// Row flags.
enum : uint16_t {
  DLGFIELD_TEXT = 0x0001,
  DLGFIELD_CHECK = 0x0002,
  DLGFIELD_BLANK_OK = 0x0004,
  DLGFIELD_UPPER = 0x0008,
  DLGFIELD_LOWER = 0x0010,
  DLGFIELD_ZERO_EMPTY = 0x0020,
  DLGFIELD_TRIM = 0x0040,  // reading: trim both ends; writing: decimals without trailing zeros
  DLGFIELD_RADIO = 0x0080,
  DLGFIELD_ABOVE_ZERO = 0x0100,
  DLGFIELD_DECIMALS_1 = 0x0200,
  DLGFIELD_DECIMALS_2 = 0x0400,
  DLGFIELD_DECIMALS_3 = 0x0800,
  DLGFIELD_DECIMALS_4 = 0x1000,
  DLGFIELD_DECIMALS_5 = 0x2000,
  DLGFIELD_DECIMALS_MASK = 0x3E00,
};

// (dialog, control id, text, variable, show messages) → stored; replaces the type's conversion.
using DLGFIELD_VALIDATOR = bool (*)(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                                    bool showMessages);
// (variable, text, control id) → true when `text` holds the text to show.
using DLGFIELD_FORMATTER = bool (*)(const void *variable, QString &text, uint32_t controlId);

struct DLGFIELD_ROW {
  uint32_t ControlId = 0;
  int16_t Size = 0;
  uint16_t Flags = 0;
  DLGFIELD_VALIDATOR Validator = nullptr;
  int32_t Type = 0;
  void *Variable = nullptr;
  DLGFIELD_FORMATTER Formatter = nullptr;
  // Null: none; DLGFIELD_SKIP: the row is skipped; otherwise rows handled in place of this one.
  const DLGFIELD_ROW *Nested = nullptr;
};
// A row of a table built in code: control id, size, flags, type and the variable.
DLGFIELD_ROW MakeDlgFieldRow(int controlId, int size, uint16_t flags, int type, void *variable);
// The nested-table mark of a skipped row (every table opens with one; it also ends no table).
extern const DLGFIELD_ROW DLGFIELD_SKIP[1];

// The error callback: (dialog, control id, text) → ignored result.
using DLGFIELD_ERROR_CALLBACK = std::function<int(QWidget *dialog, uint32_t controlId, const QString &text)>;

class DLGFIELD {
 public:
  // The controls SubclassEdits made or adopted, walked by index in linear time overall. The
  // dialog (their Qt parent) owns the widgets; the list only forgets them.
  class CONTROL_LIST : public SIMPLE_LINKED_LIST<QPointer<QLineEdit>> {};

  // Slots of the five messages.
  enum { ERROR_NUMBER = 0, ERROR_TIME = 1, ERROR_DATE = 2, ERROR_BLANK = 3, ERROR_NOT_POSITIVE = 4 };

  DLGFIELD() = default;
  virtual ~DLGFIELD();
  DLGFIELD(const DLGFIELD &) = delete;
  DLGFIELD &operator=(const DLGFIELD &) = delete;

  void WriteFieldsTo(QWidget *dialog, DLGFIELD_ROW *table, bool setFocus);
  void WriteFields(bool setFocus);
  // Replaces the dialog's plain edits by the typed fields of their rows (once per dialog).
  void SubclassEdits();
  bool ReadFields(bool includeDisabled, bool showMessages, bool stopAtFirstError, bool includeHidden);
  bool ReadFieldsFrom(QWidget *dialog, DLGFIELD_ROW *table, bool includeDisabled, bool showMessages,
                      bool stopAtFirstError, bool includeHidden);
  void ShowError(uint32_t controlId, const QString &text);
  QLineEdit *FindFieldControl(uint32_t controlId);
  int ControlCount() const { return m_Controls.GetCount(); }

  static void SetErrorCallback(DLGFIELD_ERROR_CALLBACK callback);
  static void SetErrorTextIds(uint32_t number, uint32_t time, uint32_t date, uint32_t blank,
                              uint32_t notPositive);
  // The text of a message slot: its string id's text when an id is set, else the built-in one.
  static QString GetErrorText(int slot);
  static const DLGFIELD_ERROR_CALLBACK &ErrorCallback();

  // The typed field a row asks for (configured from its flags), or null when the row's type has
  // none; used by SubclassEdits.
  static QLineEdit *CreateFieldControl(const DLGFIELD_ROW &row, QWidget *parent);

 protected:
  virtual bool IsDecimalField(uint32_t controlId);
  virtual void *GetFieldVariable(uint32_t controlId);
  virtual bool FormatField(const void *variable, QString &text, uint32_t controlId);

 private:
  void *VariableOf(const DLGFIELD_ROW &row);
  bool WriteRows(const DLGFIELD_ROW *rows, QWidget *&focus);
  void WriteRow(const DLGFIELD_ROW &row, void *variable, QWidget *control, QWidget *&focus);
  // 1 go on, 0 a field failed, -1 stop now.
  int ReadRows(const DLGFIELD_ROW *rows, bool includeDisabled, bool showMessages, bool stopAtFirstError,
               bool includeHidden);
  bool ReadRow(const DLGFIELD_ROW &row, bool includeDisabled, bool showMessages, bool includeHidden);
  QLineEdit *FieldFor(uint32_t controlId, QWidget *parent);

  QPointer<QWidget> m_Dialog;
  DLGFIELD_ROW *m_Table = nullptr;
  CONTROL_LIST m_Controls;
  QPointer<QWidget> m_Window;  // the dialog window the controls were made for
};

// Reports a wrong field: the error callback, or a beep and the platform's box titled
// "Data Entry Mistake"; then the control gets the focus.
void ShowFieldError(QWidget *dialog, uint32_t controlId, const QString &text);
// The decimal flags of every double row (from the second row to the first row with id 0) set
// from the value its variable holds.
void SetTableFieldDecimals(DLGFIELD_ROW *table);
void SetFieldDecimals(DLGFIELD_ROW &row);
// The string-table text of a field message id (238-242 are the five messages); empty when the
// table has no such id.
QString LoadFieldErrorString(uint32_t id);

// The conversions of the types on reading: (dialog, control id, text, variable, show messages).
// A disabled control stores zero instead of failing; a failure of an enabled one shows its
// message (when asked) and stores nothing.
bool ParseShortField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                     bool showMessages);
bool ParseLongField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                    bool showMessages);
bool ParseDoubleField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                      bool showMessages);
// Reads a full "hh:mm:ss" (the exchange completes shorter forms first) as seconds since midnight.
bool ParseTimeField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                    bool showMessages);
bool ParseDateField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                    bool showMessages);
bool ParseDateRecordField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                          bool showMessages);
bool ParseMonthField(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                     bool showMessages);

// The text a row shows for its variable by the type's own formatting; false when the type makes
// none (type 5, a date row of another size).
bool FormatFieldValue(const DLGFIELD_ROW &row, const void *variable, QString &text);
