#include "ui/controls/masked_field.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include "foundation/cruntime.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/field_feedback.h"

int ScanMaskParts(QStringView text, QChar separator, int *parts, int count) {
  qsizetype i = 0;
  int read = 0;
  for (; read < count; ++read) {
    if (read > 0) {
      if (i >= text.size() || text[i] != separator) break;
      ++i;
    }
    while (i < text.size() && CRT::IsSpace(text[i])) ++i;
    qsizetype j = i;
    if (j < text.size() && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+'))) ++j;
    const qsizetype digits = j;
    while (j < text.size() && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9')) ++j;
    if (j == digits) break;
    int32_t value = 0;
    if (!CRT::ReadInt32(text.mid(i, j - i), value)) break;
    parts[read] = value;
    i = j;
  }
  return read;
}

MASKED_FIELD::MASKED_FIELD(QWidget *parent) : QLineEdit(parent) {
  // Nothing but digits reaches the mask: no drops, no input method composing.
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool MASKED_FIELD::IsSeparatorAt(int p) const {
  const QString mask = BlankMask();
  return p >= 0 && p < mask.size() && mask[p] != QLatin1Char('0');
}

void MASKED_FIELD::focusInEvent(QFocusEvent *event) {
  QLineEdit::focusInEvent(event);
  m_Position = 0;
  // Selected once the focus change has settled, after the edit's own select-all on Tab.
  QMetaObject::invokeMethod(this, &MASKED_FIELD::SelectFirst, Qt::QueuedConnection);
}

void MASKED_FIELD::SelectFirst() {
  if (hasFocus()) setSelection(m_Position, 1);
}

void MASKED_FIELD::focusOutEvent(QFocusEvent *event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() == Qt::PopupFocusReason) return;
  deselect();
}

void MASKED_FIELD::keyPressEvent(QKeyEvent *event) {
  const int length = MaskLength();
  int p = hasSelectedText() ? selectionStart() : cursorPosition();
  if (IsSeparatorAt(p)) ++p;
  const int start = p;
  m_Position = p;

  const QString typed = event->text();
  const bool commandHeld = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const bool digit =
      !commandHeld && typed.size() == 1 && typed[0] >= QLatin1Char('0') && typed[0] <= QLatin1Char('9');
  if (digit) {
    if (m_Position < length) {
      QPointer<MASKED_FIELD> alive(this);
      TypeDigit(typed[0]);
      if (!alive) return;
    }
  } else if (commandHeld) {
    // The clipboard and undo shortcuts do nothing in a mask; other combinations are the dialog's.
    if (!event->matches(QKeySequence::Copy) && !event->matches(QKeySequence::Paste) &&
        !event->matches(QKeySequence::Cut) && !event->matches(QKeySequence::Undo) &&
        !event->matches(QKeySequence::Redo) && !event->matches(QKeySequence::SelectAll))
      event->ignore();
    return;
  } else {
    switch (event->key()) {
      case Qt::Key_Backspace:  // moves back, erases nothing
      case Qt::Key_Left:
        if (m_Position > 0) {
          --m_Position;
          if (IsSeparatorAt(m_Position)) --m_Position;
        }
        break;
      case Qt::Key_Right:
        if (m_Position < length) {
          ++m_Position;
          if (IsSeparatorAt(m_Position)) ++m_Position;
        }
        break;
      case Qt::Key_Home:
        m_Position = 0;
        break;
      case Qt::Key_End:
        m_Position = length;
        break;
      case Qt::Key_Delete:
      case Qt::Key_Insert:
      case Qt::Key_Up:
      case Qt::Key_Down:
        return;  // no use in a mask
      default:
        // Enter, Escape and the dialog's keys go on to the dialog; typed letters do nothing.
        if (typed.isEmpty() || typed[0].unicode() < 32) event->ignore();
        return;
    }
  }
  if (m_Position != start) {
    if (m_Position < text().size())
      setSelection(m_Position, 1);
    else
      setCursorPosition(m_Position);
  }
}

void MASKED_FIELD::TypeDigit(QChar digit) {
  const int length = MaskLength();
  const QString mask = BlankMask();
  QString current = text().left(63);
  if (current.isEmpty()) current = mask;
  // A text shorter than the mask (set by hand) is completed from the mask, so every digit has
  // its place.
  if (current.size() < length) current += mask.mid(current.size());
  const QString kept = current;
  current[m_Position] = digit;
  setText(current);

  if (CheckDigit(m_Position)) {
    ++m_Position;
    if (IsSeparatorAt(m_Position)) ++m_Position;
    return;
  }
  QPointer<MASKED_FIELD> alive(this);
  if (m_ShowErrors)
    APP_MESSAGE_BOX::Show(ErrorText(), MB_ICONEXCLAMATION);
  else
    FIELD_FEEDBACK::Beep();
  if (!alive) return;
  setText(kept);
  setFocus(Qt::OtherFocusReason);
  // The next digit starts the field again.
  m_Position = 0;
  setSelection(0, 1);
}

void MASKED_FIELD::contextMenuEvent(QContextMenuEvent *event) {
  QMenu *menu = createStandardContextMenu();
  // Only Copy and Select All of the edit's menu make sense for a mask.
  for (QAction *action : menu->actions()) {
    const QString name = action->objectName();
    if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo") ||
        name == QLatin1String("edit-cut") || name == QLatin1String("edit-paste") ||
        name == QLatin1String("edit-delete"))
      action->setEnabled(false);
  }
  QPointer<QMenu> guard(menu);
  menu->exec(event->globalPos());
  delete guard;
}
