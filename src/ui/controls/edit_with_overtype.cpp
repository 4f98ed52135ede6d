#include "ui/controls/edit_with_overtype.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "foundation/cruntime.h"
#include "foundation/locale_numbers.h"
#include "ui/controls/field_feedback.h"

namespace {

// Program-wide: all overtype fields insert or overtype together. Never saved.
bool InsertMode = true;

// Sets a flag for the length of one key, so text changes made while handling it are told apart
// from a caller's setText.
class KEY_SCOPE {
 public:
  explicit KEY_SCOPE(bool &flag) : m_Flag(flag), m_Old(flag) { m_Flag = true; }
  ~KEY_SCOPE() { m_Flag = m_Old; }

 private:
  bool &m_Flag;
  bool m_Old;
};

}  // namespace

EDIT_WITH_OVERTYPE::EDIT_WITH_OVERTYPE(QWidget *parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &EDIT_WITH_OVERTYPE::OnTextChanged);
}

bool EDIT_WITH_OVERTYPE::IsInsertMode() { return InsertMode; }
void EDIT_WITH_OVERTYPE::SetInsertMode() { SetMode(true); }
void EDIT_WITH_OVERTYPE::SetOvertypeMode() { SetMode(false); }

void EDIT_WITH_OVERTYPE::SetMode(bool insert) {
  if (InsertMode == insert) return;
  InsertMode = insert;
  if (auto *field = qobject_cast<EDIT_WITH_OVERTYPE *>(QApplication::focusWidget())) field->UpdateCaret();
}

void EDIT_WITH_OVERTYPE::UpdateCaret() {
  const int length = int(text().size());
  const int at = qBound(0, int(m_Position), length);
  if (!InsertMode && at < length) {
    setSelection(at, 1);
  } else {
    deselect();
    setCursorPosition(at);
  }
}

int32_t EDIT_WITH_OVERTYPE::GetLong() const { return CRT::WToI(text()); }

void EDIT_WITH_OVERTYPE::SetLong(int32_t value) { setText(QString::number(value)); }

void EDIT_WITH_OVERTYPE::OnTextChanged() {
  // A text set from outside (not typed, pasted or undone by the user) starts at its beginning.
  if (m_InKey || isModified()) return;
  m_Position = 0;
  if (hasFocus())
    UpdateCaret();
  else
    setCursorPosition(0);
}

void EDIT_WITH_OVERTYPE::focusInEvent(QFocusEvent *event) {
  // The field its window gives the focus as it opens selects all of it, as a dialog's first
  // field does: typing then replaces the text it was opened with. (A dialog being shown first
  // announces its focus field with a focus event of its own; the field has the focus only when
  // the window is activated.)
  const bool real = hasFocus();
  const bool opening = real && !m_FocusedSinceShown && event->reason() == Qt::ActiveWindowFocusReason;
  if (real) m_FocusedSinceShown = true;
  QLineEdit::focusInEvent(event);
  if (opening) {
    m_Position = 0;
    selectAll();
    return;
  }
  // Tabbing into a field selects all of it, as in every dialog; other ways in show the caret.
  const bool selectsAll =
      (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
       event->reason() == Qt::ShortcutFocusReason) &&
      hasSelectedText();
  if (!selectsAll) UpdateCaret();
}

void EDIT_WITH_OVERTYPE::changeEvent(QEvent *event) {
  if (event->type() == QEvent::EnabledChange && !isEnabled()) m_Position = 0;
  QLineEdit::changeEvent(event);
}

void EDIT_WITH_OVERTYPE::hideEvent(QHideEvent *event) {
  m_Position = 0;
  QLineEdit::hideEvent(event);
}

void EDIT_WITH_OVERTYPE::showEvent(QShowEvent *event) {
  // A window coming back from the task bar shows again too; only a show of the program's counts.
  if (!event->spontaneous()) m_FocusedSinceShown = false;
  QLineEdit::showEvent(event);
}

void EDIT_WITH_OVERTYPE::TakePositionFromSelection() {
  if (hasSelectedText()) {
    int end = selectionEnd();
    // In overtype mode the selected character is the one at the position.
    if (!InsertMode && end > 0) --end;
    m_Position = int16_t(end);
  } else {
    m_Position = int16_t(cursorPosition());
  }
}

void EDIT_WITH_OVERTYPE::keyPressEvent(QKeyEvent *event) {
  KEY_SCOPE scope(m_InKey);
  const Qt::KeyboardModifiers held =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
      if (held) {
        QLineEdit::keyPressEvent(event);
        return;
      }
      TakePositionFromSelection();
      HandleNavigationKey(event);
      return;
    default:
      break;
  }
  const QString typed = event->text();
  // Shortcuts (Ctrl+C, Ctrl+V, Ctrl+X ...) and keys without a character (Enter and Escape go on
  // to the dialog) keep the edit's own handling.
  if ((held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) || typed.size() != 1 ||
      typed[0].unicode() < 32 || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  TakePositionFromSelection();
  HandleCharacter(event, typed[0]);
}

bool EDIT_WITH_OVERTYPE::HandleNavigationKey(QKeyEvent *event) {
  const int length = int(text().size());
  switch (event->key()) {
    case Qt::Key_Backspace:
      if (InsertMode) {
        // The edit deletes the character before the caret (or the selection).
        QLineEdit::keyPressEvent(event);
        m_Position = int16_t(cursorPosition());
        return true;
      }
      if (m_Position >= length && length > 0) setSelection(length - 1, 1);
      if (hasSelectedText()) del();
      if (m_Position > 0) --m_Position;
      UpdateCaret();
      return true;
    case Qt::Key_End:
      m_Position = int16_t(length);
      UpdateCaret();
      return true;
    case Qt::Key_Home:
      m_Position = 0;
      UpdateCaret();
      return true;
    case Qt::Key_Left:
      if (m_Position > 0) --m_Position;
      if (!InsertMode && m_Position < length)
        setSelection(m_Position, 1);
      else
        setCursorPosition(m_Position);
      return true;
    case Qt::Key_Right:
      if (m_Position < length)
        ++m_Position;
      else
        m_Position = int16_t(length);
      if (!InsertMode && m_Position < length)
        setSelection(m_Position, 1);
      else
        setCursorPosition(m_Position);
      return true;
    case Qt::Key_Insert:
      InsertMode = !InsertMode;
      UpdateCaret();
      return true;
    case Qt::Key_Delete:
      QLineEdit::keyPressEvent(event);
      UpdateCaret();
      return true;
    default:
      return false;
  }
}

void EDIT_WITH_OVERTYPE::HandleCharacter(QKeyEvent *event, QChar c) {
  if (m_NumericMode == 1) {
    const QChar separator(GetDecimalSeparator());
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (c == separator) {
      if (selectedText().size() > 1) {
        QLineEdit::keyPressEvent(event);
        return;
      }
      QString current = text();
      const bool onSeparator = !InsertMode && m_Position < current.size() && current[m_Position] == separator;
      if (current.contains(separator) && !onSeparator) {
        // The separator moves to where it is typed: the old one goes first.
        const int before = int(current.left(m_Position).count(separator));
        current.remove(separator);
        m_Position = int16_t(m_Position - before);
        setText(current);
        if (!InsertMode)
          setSelection(m_Position, 1);
        else
          setCursorPosition(m_Position);
      }
    } else if (!digit && c != QLatin1Char('-')) {
      FIELD_FEEDBACK::Beep();
      return;
    }
  }
  if (c.unicode() <= 127) {
    TypeCharacter(event);
    ++m_Position;
    if (!InsertMode) {
      if (m_Position < text().size())
        setSelection(m_Position, 1);
      else
        setCursorPosition(int(text().size()));
    }
  } else {
    QLineEdit::keyPressEvent(event);
  }
}

void EDIT_WITH_OVERTYPE::TypeCharacter(QKeyEvent *event) { QLineEdit::keyPressEvent(event); }

// ---- EDIT_WITH_OVERTYPE_FOR_DECIMALS ----

EDIT_WITH_OVERTYPE_FOR_DECIMALS::EDIT_WITH_OVERTYPE_FOR_DECIMALS(QWidget *parent)
    : EDIT_WITH_OVERTYPE(parent) {
  m_NumericMode = 1;
}

void EDIT_WITH_OVERTYPE_FOR_DECIMALS::SetDecimals(int32_t count) {
  m_Decimals = count;
  m_FixedDecimals = count >= 0;
}

double EDIT_WITH_OVERTYPE_FOR_DECIMALS::GetDouble() const {
  QString t = text();
  const char16_t separator = GetDecimalSeparator();
  if (separator != u'.') t.replace(QChar(separator), QLatin1Char('.'));
  return CRT::WcsToD(t);
}

void EDIT_WITH_OVERTYPE_FOR_DECIMALS::SetDouble(double value, int32_t count) {
  if (count < 0) count = 0;
  m_Decimals = count;
  m_FixedDecimals = true;
  QString t = FormatDecimalPlain(value, count);
  t.replace(QLatin1Char('.'), QChar(GetDecimalSeparator()));
  setText(t);
}

void EDIT_WITH_OVERTYPE_FOR_DECIMALS::focusOutEvent(QFocusEvent *event) {
  EDIT_WITH_OVERTYPE::focusOutEvent(event);
  // A context menu opening over the field is not leaving it.
  if (event->reason() == Qt::PopupFocusReason) return;
  if (m_FixedDecimals && !text().isEmpty()) SetDouble(GetDouble(), m_Decimals);
}
