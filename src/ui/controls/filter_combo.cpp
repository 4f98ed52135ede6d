#include "ui/controls/filter_combo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include "foundation/cruntime.h"
#include "foundation/field_split.h"

namespace {

QString TrimRight(const QString &text) {
  qsizetype n = text.size();
  while (n > 0 && CRT::IsSpace(text.at(n - 1))) --n;
  return text.left(n);
}

}  // namespace

COMBOBOX_WITH_FILTER::COMBOBOX_WITH_FILTER(QWidget *parent) : COMBOBOX_WITH_COLUMNS(parent) {
  SetEditable(true);
  m_Timer.setSingleShot(true);
  QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { OnTimer(); });
  // Only what the user types starts a filtering, not the texts this class sets itself.
  QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this] { OnEditChange(); });
  QObject::connect(this, &QComboBox::activated, this, [this] { OnSelChange(); });
  // The dropped list takes the keyboard in Qt; typing must still reach the edit field, as the
  // list drops on every change.
  view()->installEventFilter(this);
  // Leaving the field: the focus goes from the combo, its edit or its dropped list elsewhere.
  m_FocusWatch =
      QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget *from, QWidget *to) {
        if (IsOwnWidget(from) && !IsOwnWidget(to)) OnKillFocus();
      });
}

COMBOBOX_WITH_FILTER::~COMBOBOX_WITH_FILTER() {
  // Destroying the child widgets moves the focus; this object must not hear of it any more.
  QObject::disconnect(m_FocusWatch);
}

void COMBOBOX_WITH_FILTER::SetItems(const STRING_ARRAY &rows) {
  m_Timer.stop();
  m_Items = rows;
  m_LastFilterText.clear();
  const QString edit = EditText();
  FillAll();
  setEditText(edit);
}

void COMBOBOX_WITH_FILTER::FillAll() {
  {
    const QSignalBlocker blocker(this);
    ResetContent();
    for (qsizetype i = 0; i < m_Items.GetSize(); ++i) {
      addItem(m_Items.GetAt(i));
      SetItemData(count() - 1, quintptr(i));
    }
    // Filling selects nothing, as the design's list does.
    setCurrentIndex(-1);
  }
  if (!m_Items.IsEmpty()) AutoSizeDropWidth();
}

void COMBOBOX_WITH_FILTER::EnableFilter(bool on) {
  m_FilterOn = on;
  UpdateFilter(true, false);
}

void COMBOBOX_WITH_FILTER::OnEditChange() {
  m_CurrentText = EditText();
  UpdateFilter(true, false);
}

void COMBOBOX_WITH_FILTER::UpdateFilter(bool dropDown, bool immediate) {
  if (!m_FilterOn) return;
  m_CurrentText = EditText();
  if (TrimRight(m_CurrentText) == TrimRight(m_LastFilterText)) return;
  m_DropOnChange = dropDown;
  if (!immediate && m_Items.GetSize() > IMMEDIATE_ROWS) {
    // Each keystroke restarts the wait.
    m_Timer.start(PAUSE_MS);
    return;
  }
  ApplyFilter(EditText());
}

void COMBOBOX_WITH_FILTER::OnTimer() {
  m_Timer.stop();
  ApplyFilter(EditText());
}

void COMBOBOX_WITH_FILTER::ApplyFilter() { ApplyFilter(EditText()); }

void COMBOBOX_WITH_FILTER::ApplyFilter(const QString &text) {
  m_CurrentText = text;
  const bool waitCursor = m_Items.GetSize() > WAIT_CURSOR_ROWS;
  if (waitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
  QLineEdit *edit = lineEdit();
  const int selectionStart = edit ? edit->selectionStart() : -1;
  const int selectionLength = edit ? edit->selectionLength() : 0;
  const int cursor = edit ? edit->cursorPosition() : 0;

  view()->setUpdatesEnabled(false);
  {
    const QSignalBlocker blocker(this);
    ResetContent();
    m_LastFilterText = text;
    const bool all = text.isEmpty();
    const WORD_MATCHER matcher(text);
    for (qsizetype i = 0; i < m_Items.GetSize(); ++i) {
      if (!all) {
        const QString cell = GetNthToken(m_Items.GetAt(i), QLatin1Char('\t'), m_FilterColumn);
        if (cell.isEmpty() || !matcher.Matches(cell)) continue;
      }
      addItem(m_Items.GetAt(i));
      SetItemData(count() - 1, quintptr(i));
    }
    setCurrentIndex(-1);
  }
  view()->setUpdatesEnabled(true);

  if (count() > 0) {
    AutoSizeDropWidth();
    if (m_DropOnChange) {
      // Dropped again so that the list takes the height of its new row count.
      if (view()->isVisible()) QComboBox::hidePopup();
      showPopup();
    }
  }
  {
    const QSignalBlocker blocker(this);
    setEditText(text);
  }
  if (edit) {
    if (selectionStart >= 0) {
      edit->setSelection(selectionStart, selectionLength);
    } else {
      edit->setCursorPosition(cursor);
    }
  }
  if (waitCursor) QApplication::restoreOverrideCursor();
}

void COMBOBOX_WITH_FILTER::OnDropDown() {
  if (m_CurrentText.isEmpty()) m_CurrentText = EditText();
  if (m_CurrentText.isEmpty()) {
    FillAll();
  } else if (count() == 0) {
    UpdateFilter(false, false);
  }
  COMBOBOX_WITH_COLUMNS::OnDropDown();
}

void COMBOBOX_WITH_FILTER::hidePopup() {
  QComboBox::hidePopup();
  OnCloseUp();
}

void COMBOBOX_WITH_FILTER::OnCloseUp() {
  const int selected = currentIndex();
  if (selected >= 0) m_CurrentText = itemText(selected);
  // Puts the typed text back after the list closes, or shows the chosen row's first cell.
  setEditText(m_CurrentText);
}

void COMBOBOX_WITH_FILTER::OnSelChange() {
  const int selected = currentIndex();
  if (selected >= 0) m_CurrentText = itemText(selected);
}

bool COMBOBOX_WITH_FILTER::eventFilter(QObject *watched, QEvent *event) {
  if (watched == view() && event->type() == QEvent::KeyPress && lineEdit()) {
    switch (static_cast<QKeyEvent *>(event)->key()) {
      // Moving in the list, choosing and closing stay with the list.
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_F4:
        break;
      default:
        QApplication::sendEvent(lineEdit(), event);
        return true;
    }
  }
  return COMBOBOX_WITH_COLUMNS::eventFilter(watched, event);
}

bool COMBOBOX_WITH_FILTER::IsOwnWidget(const QWidget *widget) const {
  // The dropped list lives in a popup window of its own; it is part of the field.
  return widget && (widget == this || isAncestorOf(widget) || widget->window() == view()->window());
}

void COMBOBOX_WITH_FILTER::OnKillFocus() {
  if (!m_FilterOn || count() != 1 || m_Items.GetSize() < 2) return;
  if (TrimRight(EditText()).isEmpty()) return;
  {
    const QSignalBlocker blocker(this);
    setCurrentIndex(0);
  }
  const quintptr i = GetItemData(0);
  if (i < quintptr(m_Items.GetSize())) {
    setEditText(GetNthToken(m_Items.GetAt(qsizetype(i)), QLatin1Char('\t'), m_FilterColumn));
  }
}

int COMBOBOX_WITH_FILTER::FindItem(const QString &text, int column) const {
  if (column < 0) {
    for (qsizetype i = 0; i < m_Items.GetSize(); ++i) {
      if (CRT::EqualsNoCase(m_Items.GetAt(i), text)) return int(i);
    }
    return -1;
  }
  const QString wanted = TrimRight(text);
  STRING_ARRAY cells;
  for (qsizetype i = 0; i < m_Items.GetSize(); ++i) {
    SplitText(m_Items.GetAt(i), QLatin1Char('\t'), cells, true, false);
    if (column < cells.GetSize() && CRT::EqualsNoCase(cells.GetAt(column), wanted)) return int(i);
  }
  return -1;
}
