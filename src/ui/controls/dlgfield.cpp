/*
 * Moves values between a dialog's controls and program variables, driven by a table of rows that
 * may nest other tables. WriteFieldsTo and ReadFieldsFrom remember the dialog and the table, and
 * the shorter WriteFields, ReadFields and SubclassEdits then work on that remembered pair, so one
 * of the first two has to run before them. Writing goes row by row through a formatter to the
 * control. Reading goes from the control through length, blank, trim and case handling to a
 * validator or the type's parser, and then to the variable. SubclassEdits swaps plain edits for
 * typed fields under the same control id, so later reads and writes find the new widget without
 * knowing of the swap.
 */
#include "ui/controls/dlgfield.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "foundation/widgets/control_id.h"
#include "ui/controls/date_field.h"
#include "ui/controls/edit_with_overtype.h"
#include "ui/controls/time_field.h"

namespace {

// Id 0 alone does not end a table: a row with id 0 that carries a nested table is still walked.
// Every table, nested ones included, needs a closing row with neither.
bool IsEnd(const DLGFIELD_ROW &row) { return row.ControlId == 0 && row.Nested == nullptr; }
// The mark is recognised by its address, not by its content. This test has to come before the one
// for a nested table, since the mark is itself a non-null Nested pointer.
bool IsSkipped(const DLGFIELD_ROW &row) { return row.Nested == DLGFIELD_SKIP; }

// The text comes from the first kind that matches; a widget of none of these kinds gives its
// window title.
QString ControlText(QWidget *w) {
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
  if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText();
  if (auto *p = qobject_cast<QPlainTextEdit *>(w)) return p->toPlainText();
  if (auto *t = qobject_cast<QTextEdit *>(w)) return t->toPlainText();
  if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
  if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
  return w->windowTitle();
}

// Unlike ControlText there is no fallback: a widget of another kind keeps what it shows. A combo
// box that is not editable only selects a matching item, and stays as it is when there is none.
void SetControlText(QWidget *w, const QString &text) {
  if (auto *e = qobject_cast<QLineEdit *>(w))
    e->setText(text);
  else if (auto *c = qobject_cast<QComboBox *>(w))
    c->setCurrentText(text);
  else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
    p->setPlainText(text);
  else if (auto *t = qobject_cast<QTextEdit *>(w))
    t->setPlainText(text);
  else if (auto *b = qobject_cast<QAbstractButton *>(w))
    b->setText(text);
  else if (auto *l = qobject_cast<QLabel *>(w))
    l->setText(text);
}

// Only single-line edits and editable combo boxes can be limited while typing; a combo box without
// an edit has no limit to set. For the other kinds the row's size takes effect when ReadRow cuts
// the text.
void SetTextLimit(QWidget *w, int limit) {
  if (auto *e = qobject_cast<QLineEdit *>(w))
    e->setMaxLength(limit);
  else if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
    c->lineEdit()->setMaxLength(limit);
}

// Kinds without a read-only state, combo boxes and buttons among them, answer false and are read
// as usual.
bool IsReadOnlyControl(QWidget *w) {
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e->isReadOnly();
  if (auto *p = qobject_cast<QPlainTextEdit *>(w)) return p->isReadOnly();
  if (auto *t = qobject_cast<QTextEdit *>(w)) return t->isReadOnly();
  return false;
}

bool IsFieldBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Also used without DLGFIELD_TRIM: a row that may not be blank loses its trailing blanks before
// the emptiness test, so a field holding three spaces counts as empty.
void TrimEnd(QString &text) {
  qsizetype n = text.size();
  while (n > 0 && IsFieldBlank(text[n - 1])) --n;
  text.truncate(n);
}

void TrimStart(QString &text) {
  qsizetype n = 0;
  while (n < text.size() && IsFieldBlank(text[n])) ++n;
  text.remove(0, n);
}

// The edit as the user sees it, not a part of a compound control (a combo box's own edit).
bool IsDialogEdit(QLineEdit *edit, QWidget *dialog) {
  // findChildren also returns edits inside child windows of the dialog; those belong to another
  // window and are left alone.
  if (edit->window() != dialog) return false;
  // Any combo box, spin box or item view between the edit and the dialog makes it an inner part,
  // and replacing it would break the control that holds it.
  for (QWidget *p = edit->parentWidget(); p && p != dialog; p = p->parentWidget())
    if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p) ||
        qobject_cast<QAbstractItemView *>(p))
      return false;
  return true;
}

// Puts the typed field where the plain edit stood: same id, text, limits, state, place in the
// layout and in the tab order; then the plain edit goes.
void ReplaceEdit(QLineEdit *old, QLineEdit *fresh, QWidget *dialog) {
  fresh->setObjectName(old->objectName());
  SetControlId(fresh, GetControlId(old));
  // The limit goes in before the text, so the text is set under the same limit it had in the old
  // edit.
  fresh->setMaxLength(old->maxLength());
  fresh->setReadOnly(old->isReadOnly());
  // WA_ForceDisabled tells whether the edit itself was disabled. Copying isEnabled() would also
  // pick up a disabled parent, and the new field would then stay disabled after the parent is
  // enabled again.
  fresh->setEnabled(!old->testAttribute(Qt::WA_ForceDisabled));
  fresh->setToolTip(old->toolTip());
  fresh->setWhatsThis(old->whatsThis());
  fresh->setPlaceholderText(old->placeholderText());
  fresh->setAlignment(old->alignment());
  fresh->setFrame(old->hasFrame());
  fresh->setFocusPolicy(old->focusPolicy());
  fresh->setSizePolicy(old->sizePolicy());
  fresh->setMinimumSize(old->minimumSize());
  fresh->setMaximumSize(old->maximumSize());
  // Font and palette are copied only when they were set on the edit itself; otherwise the new
  // field goes on inheriting from its parent and follows later changes there.
  if (old->testAttribute(Qt::WA_SetFont)) fresh->setFont(old->font());
  if (old->testAttribute(Qt::WA_SetPalette)) fresh->setPalette(old->palette());
  fresh->setGeometry(old->geometry());
  fresh->setText(old->text());
  // replaceWidget hands back the layout item of the old widget, which now belongs to the caller,
  // hence the delete. It gives null when the edit is not in the layout, and deleting null does
  // nothing.
  if (QWidget *parent = old->parentWidget(); parent && parent->layout())
    delete parent->layout()->replaceWidget(old, fresh);
  // The new field is placed directly after the old one, so once the old one is deleted it stands
  // at the same point of the tab order. This needs the old edit alive.
  QWidget::setTabOrder(old, fresh);
  // Labels drop their buddy when it is destroyed, so the shortcut of each label has to be moved
  // over before the delete.
  for (QLabel *label : dialog->findChildren<QLabel *>())
    if (label->buddy() == old) label->setBuddy(fresh);
  // isHidden() is the edit's own state, not whether it is on screen now. In a dialog that is not
  // open yet a normal edit is not hidden, so the new field appears together with the dialog.
  fresh->setHidden(old->isHidden());
  // Read before the delete and given back after it, because deleting the focused edit would lose
  // the focus.
  const bool hadFocus = old->hasFocus();
  delete old;
  if (hadFocus) fresh->setFocus(Qt::OtherFocusReason);
}

// The row of a control id as SubclassEdits looks for it: the first row with that id; a nested
// table is searched where it stands, and a row found there that gives no typed field lets the
// search go on after it. `decided` says whether the search has ended.
QLineEdit *FindTypedField(const DLGFIELD_ROW *rows, uint32_t id, QWidget *parent, bool &decided) {
  for (const DLGFIELD_ROW *row = rows; row && !IsEnd(*row); ++row) {
    if (IsSkipped(*row)) continue;
    if (row->Nested) {
      bool inner = false;
      if (QLineEdit *field = FindTypedField(row->Nested, id, parent, inner)) {
        decided = true;
        return field;
      }
      continue;
    }
    // The first direct row with the id settles the search even when its type has no typed field;
    // later rows with the same id are not tried.
    if (row->ControlId != id) continue;
    decided = true;
    return DLGFIELD::CreateFieldControl(*row, parent);
  }
  return nullptr;
}

// 1 to 5 from the lowest decimal flag of the row, or -1 without one.
int DecimalsOfRow(const DLGFIELD_ROW &row) {
  // Shifting the first flag reaches the others: for n = 3, 0x0200 << 2 is 0x0800, the flag for
  // three decimals. If two flags are set, as in 0x0C00, the lower count wins and the result is 2.
  for (int n = 1; n <= 5; ++n)
    if (row.Flags & (DLGFIELD_DECIMALS_1 << (n - 1))) return n;
  return -1;
}

// Gives a typed field the dialog made itself the set-up its row asks for.
void ConfigureExisting(QLineEdit *edit, const DLGFIELD_ROW &row) {
  // The field's class and the row's type have to agree; a mismatch leaves the field as the dialog
  // made it. Month fields come through here too, because they derive from DATE_FIELD.
  if (auto *date = qobject_cast<DATE_FIELD *>(edit);
      date && (row.Type == DLGFIELD_DATE || row.Type == DLGFIELD_MONTH)) {
    // The row can only switch blank on. Without the flag a setting the dialog made itself stays.
    if (row.Flags & DLGFIELD_BLANK_OK) date->SetBlankAllowed(true);
  } else if (auto *time = qobject_cast<TIME_FIELD *>(edit); time && row.Type == DLGFIELD_TIME) {
    if (row.Size == 8) time->SetWithSeconds();
  } else if (auto *dec = qobject_cast<EDIT_WITH_OVERTYPE_FOR_DECIMALS *>(edit);
             dec && row.Type == DLGFIELD_DOUBLE) {
    dec->SetDecimals(DecimalsOfRow(row));
  }
}

// Depth first, in table order, and the first row with the id is returned whatever its type.
// FindTypedField differs there: it goes on past a nested row that gives no typed field.
const DLGFIELD_ROW *FindRow(const DLGFIELD_ROW *rows, uint32_t id) {
  for (const DLGFIELD_ROW *row = rows; row && !IsEnd(*row); ++row) {
    if (IsSkipped(*row)) continue;
    if (row->Nested) {
      if (const DLGFIELD_ROW *inner = FindRow(row->Nested, id)) return inner;
      continue;
    }
    if (row->ControlId == id) return row;
  }
  return nullptr;
}

}  // namespace

DLGFIELD::~DLGFIELD() {
  // The widgets belong to the dialog; only the list goes.
  m_Controls.RemoveAll();
}

// The defaults of the three hooks leave everything to the table: no control is forced to be
// decimal.
bool DLGFIELD::IsDecimalField(uint32_t) { return false; }
// Null means no variable, and a row that has none of its own is then passed over both on writing
// and on reading.
void *DLGFIELD::GetFieldVariable(uint32_t) { return nullptr; }
// False sends WriteRow on to the formatting of the row's type.
bool DLGFIELD::FormatField(const void *, QString &, uint32_t) { return false; }

// A pointer in the row wins; the hook is asked only for rows without one.
void *DLGFIELD::VariableOf(const DLGFIELD_ROW &row) {
  return row.Variable ? row.Variable : GetFieldVariable(row.ControlId);
}

QLineEdit *DLGFIELD::CreateFieldControl(const DLGFIELD_ROW &row, QWidget *parent) {
  switch (row.Type) {
    case DLGFIELD_TIME: {
      auto *field = new TIME_FIELD(parent);
      if (row.Size == 8) field->SetWithSeconds();
      return field;
    }
    case DLGFIELD_DATE:
    case DLGFIELD_MONTH: {
      // The month type is tested first, so its size does not matter here. For a date, size 8 gives
      // DATE_FIELD and any other size DATEY4_FIELD, in step with ReadRow, which reads size 8 as
      // TIME64 and size 10 as DATE_RECORD.
      DATE_FIELD *field = row.Type == DLGFIELD_MONTH ? new MONTH_FIELD(parent)
                          : row.Size == 8            ? new DATE_FIELD(parent)
                                                     : new DATEY4_FIELD(parent);
      if (row.Flags & DLGFIELD_BLANK_OK) field->SetBlankAllowed(true);
      return field;
    }
    case DLGFIELD_DOUBLE: {
      auto *field = new EDIT_WITH_OVERTYPE_FOR_DECIMALS(parent);
      field->SetDecimals(DecimalsOfRow(row));
      return field;
    }
    // Null is the sign for FieldFor to use the plain overtype edit.
    default:
      return nullptr;
  }
}

// The table is kept by pointer, not copied, so it has to live as long as this object may write or
// read again.
void DLGFIELD::WriteFieldsTo(QWidget *dialog, DLGFIELD_ROW *table, bool setFocus) {
  m_Dialog = dialog;
  m_Table = table;
  WriteFields(setFocus);
}

void DLGFIELD::WriteFields(bool setFocus) {
  // m_Dialog turns null by itself when the dialog is destroyed, so a late call does nothing.
  if (!m_Dialog || !m_Table) return;
  QWidget *focus = nullptr;
  WriteRows(m_Table, focus);
  // The focus moves only after all rows are written, to the first candidate found in table order,
  // nested tables included.
  if (setFocus && focus) focus->setFocus(Qt::OtherFocusReason);
}

bool DLGFIELD::WriteRows(const DLGFIELD_ROW *rows, QWidget *&focus) {
  for (const DLGFIELD_ROW *row = rows; !IsEnd(*row); ++row) {
    if (IsSkipped(*row)) continue;
    if (row->Nested) {
      WriteRows(row->Nested, focus);
      continue;
    }
    void *variable = VariableOf(*row);
    QWidget *control = FindControl(m_Dialog, int(row->ControlId));
    // A row whose control is not in this dialog, or that has no variable, is passed over silently,
    // so one table can serve dialogs that show only some of its fields.
    if (!variable || !control) continue;
    WriteRow(*row, variable, control, focus);
  }
  return true;
}

// The kind flags are tested in the order text, check, radio, and a row with several of them is
// handled as the first. ReadRow keeps the same order; the two must stay in step.
void DLGFIELD::WriteRow(const DLGFIELD_ROW &row, void *variable, QWidget *control, QWidget *&focus) {
  if (row.Flags & DLGFIELD_TEXT) {
    QString text;
    // The row's own formatter comes first, and the virtual hook is asked only when the row has
    // none. Either one declining leads to the type's formatting. If that makes nothing either, the
    // control keeps its text but can still take the focus.
    const bool made = (row.Formatter && row.Formatter(variable, text, row.ControlId)) ||
                      (!row.Formatter && FormatField(variable, text, row.ControlId)) ||
                      FormatFieldValue(row, variable, text);
    if (row.Size > 0) SetTextLimit(control, row.Size);
    if (made) SetControlText(control, text);
    if (!focus) focus = control;
  } else if (row.Flags & DLGFIELD_CHECK) {
    const int16_t v = *static_cast<const int16_t *>(variable);
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
      button->setChecked(v & 1);
      // Bit 0 of the variable is the tick and bit 1 locks the box: 3 shows it ticked and disabled.
      // A clear bit 1 does not enable a box that was already disabled.
      if (v & 2) button->setEnabled(false);
      if (button->isChecked() && !focus) focus = control;
    }
  } else if (row.Flags & DLGFIELD_RADIO) {
    const int16_t v = *static_cast<const int16_t *>(variable);
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
      // An exclusive group refuses to uncheck its checked button: switch that off around it.
      const bool exclusive = button->autoExclusive();
      button->setAutoExclusive(false);
      // The variable holds the id of the chosen button. Going through uint16_t keeps ids above
      // 32767 comparable: 40000 is held as -25536 and turns back into 40000 here.
      button->setChecked(uint32_t(uint16_t(v)) == row.ControlId);
      button->setAutoExclusive(exclusive);
      if (button->isChecked() && !focus) focus = control;
    }
  }
}

bool DLGFIELD::ReadFieldsFrom(QWidget *dialog, DLGFIELD_ROW *table, bool includeDisabled, bool showMessages,
                              bool stopAtFirstError, bool includeHidden) {
  m_Dialog = dialog;
  m_Table = table;
  return ReadFields(includeDisabled, showMessages, stopAtFirstError, includeHidden);
}

bool DLGFIELD::ReadFields(bool includeDisabled, bool showMessages, bool stopAtFirstError,
                          bool includeHidden) {
  if (!m_Dialog || !m_Table) return false;
  // A failed field (0) and an early stop (-1) both come out as false.
  return ReadRows(m_Table, includeDisabled, showMessages, stopAtFirstError, includeHidden) == 1;
}

// Values are stored row by row with no rollback, so after a failure the rows already read keep
// their new values. Without stopAtFirstError the walk goes on, and with messages on each wrong
// field is reported in turn.
int DLGFIELD::ReadRows(const DLGFIELD_ROW *rows, bool includeDisabled, bool showMessages,
                       bool stopAtFirstError, bool includeHidden) {
  int result = 1;
  for (const DLGFIELD_ROW *row = rows; !IsEnd(*row); ++row) {
    if (IsSkipped(*row)) continue;
    if (row->Nested) {
      const int inner = ReadRows(row->Nested, includeDisabled, showMessages, stopAtFirstError, includeHidden);
      // The stop is passed up through every level, so a failure in a nested table also ends the
      // tables around it.
      if (inner < 0) return -1;
      if (inner == 0) result = 0;
      continue;
    }
    if (ReadRow(*row, includeDisabled, showMessages, includeHidden)) continue;
    if (stopAtFirstError) return -1;
    result = 0;
  }
  return result;
}

// True means there is nothing to object to, which includes rows that are skipped: those leave the
// variable untouched.
bool DLGFIELD::ReadRow(const DLGFIELD_ROW &row, bool includeDisabled, bool showMessages, bool includeHidden) {
  QWidget *control = FindControl(m_Dialog, int(row.ControlId));
  if (!control) return true;
  const bool enabled = control->isEnabled();
  if (!enabled && !includeDisabled) return true;
  // Visibility is judged relative to the dialog, so a dialog that is not on screen can still be
  // read, while a control on a hidden page counts as hidden.
  if (!control->isVisibleTo(m_Dialog) && !includeHidden) return true;
  void *variable = VariableOf(row);
  if (!variable) return true;

  if ((row.Flags & (DLGFIELD_TEXT | DLGFIELD_CHECK)) == DLGFIELD_CHECK) {
    auto *button = qobject_cast<QAbstractButton *>(control);
    auto &v = *static_cast<int16_t *>(variable);
    // A third-state box counts as ticked, as any non-zero check state does.
    auto *box = qobject_cast<QCheckBox *>(control);
    const bool ticked = box ? box->checkState() != Qt::Unchecked : button && button->isChecked();
    // Only the tick bit changes. A variable of 2 becomes 3 when ticked and 2 again when not, so
    // the lock bit used by WriteRow survives.
    if (button) v = int16_t(ticked ? (v | 1) : (v & ~1));
    return true;
  }
  if ((row.Flags & (DLGFIELD_TEXT | DLGFIELD_CHECK | DLGFIELD_RADIO)) == DLGFIELD_RADIO) {
    auto *button = qobject_cast<QAbstractButton *>(control);
    // Only the checked button writes, storing its own id. With no button checked the variable
    // keeps its old value.
    if (button && button->isChecked()) *static_cast<int16_t *>(variable) = int16_t(row.ControlId);
    return true;
  }
  if (!(row.Flags & DLGFIELD_TEXT)) return true;
  if (IsReadOnlyControl(control) && !includeDisabled) return true;

  QString text = ControlText(control);
  // The cut comes before the trimming, so leading blanks use up room: with size 5, two spaces and
  // "12345" become two spaces and "123", and DLGFIELD_TRIM then leaves "123".
  if (row.Size > 0) text.truncate(row.Size);
  const bool blankAllowed = row.Flags & DLGFIELD_BLANK_OK;
  if (!blankAllowed) {
    TrimEnd(text);
    // Only an enabled field can fail here. A disabled one goes on with its empty text, which the
    // parsers below store as zero.
    if (text.isEmpty() && enabled) {
      if (showMessages) ShowFieldError(m_Dialog, row.ControlId, GetErrorText(ERROR_BLANK));
      return false;
    }
  }
  if (row.Flags & DLGFIELD_TRIM) {
    TrimEnd(text);
    TrimStart(text);
  }
  if (row.Flags & DLGFIELD_UPPER) text = text.toUpper();
  if (row.Flags & DLGFIELD_LOWER) text = text.toLower();

  bool ok = true;
  // A validator replaces only the conversion. The above-zero test further down still runs on what
  // it stored.
  if (row.Validator) {
    ok = row.Validator(m_Dialog, row.ControlId, text, variable, showMessages);
  } else {
    switch (row.Type) {
      case DLGFIELD_SHORT:
        ok = ParseShortField(m_Dialog, row.ControlId, text, variable, showMessages);
        break;
      case DLGFIELD_LONG:
        ok = ParseLongField(m_Dialog, row.ControlId, text, variable, showMessages);
        break;
      case DLGFIELD_DOUBLE:
        ok = ParseDoubleField(m_Dialog, row.ControlId, text, variable, showMessages);
        break;
      case DLGFIELD_WCHAR: {
        // The buffer holds size + 1 characters; a row without a size has no room to fill.
        if (row.Size <= 0) break;
        auto *chars = static_cast<char16_t *>(variable);
        // Upper-casing can lengthen the text after the cut above, as a sharp s becomes two
        // letters, so the length is limited again to protect the buffer.
        const qsizetype n = qMin<qsizetype>(text.size(), row.Size);
        std::copy_n(text.utf16(), n, chars);
        chars[n] = 0;
        break;
      }
      case DLGFIELD_STRING:
        *static_cast<QString *>(variable) = text;
        break;
      case DLGFIELD_TIME:
        // Hours alone, or hours and minutes, read as full times.
        if (!text.isEmpty() && row.Size <= 5) text += QStringLiteral(":00");
        // The row's size decides, not the text typed. With size 2, "14" passes both steps and
        // becomes "14:00:00"; with size 5, "14:30" passes only the first and becomes "14:30:00".
        if (!text.isEmpty() && row.Size <= 2) text += QStringLiteral(":00");
        ok = ParseTimeField(m_Dialog, row.ControlId, text, variable, showMessages);
        break;
      case DLGFIELD_DATE:
        if (row.Size == 8) {
          // The zero date is what formatting shows for no date. It is taken as zero only where
          // blank is allowed; otherwise it goes to the parser like any other text.
          if (blankAllowed && text == QLatin1String("00/00/00"))
            *static_cast<TIME64 *>(variable) = TIME64(0);
          else
            ok = ParseDateField(m_Dialog, row.ControlId, text, variable, showMessages);
        } else if (row.Size == 10) {
          if (blankAllowed && text == QLatin1String("00/00/0000"))
            *static_cast<DATE_RECORD *>(variable) = DATE_RECORD{};
          else
            ok = ParseDateRecordField(m_Dialog, row.ControlId, text, variable, showMessages);
        } else {
          // A date row of another size has no variable layout to read into; it is a table fault,
          // shown rather than left as a dialog that silently will not close.
          ok = false;
          if (showMessages && enabled) ShowFieldError(m_Dialog, row.ControlId, GetErrorText(ERROR_DATE));
        }
        break;
      case DLGFIELD_MONTH:
        if (blankAllowed && text == QLatin1String("00/00"))
          *static_cast<TIME64 *>(variable) = TIME64(0);
        else
          ok = ParseMonthField(m_Dialog, row.ControlId, text, variable, showMessages);
        break;
      default:
        break;
    }
  }
  // The parser has already shown its own message, so none is added here.
  if (!ok) return false;

  const bool numeric = row.Type == DLGFIELD_SHORT || row.Type == DLGFIELD_LONG || row.Type == DLGFIELD_DOUBLE;
  // The test reads back the number just stored rather than the text, so a value that fails it is
  // already in the variable. An empty field that may be blank is exempt.
  if ((row.Flags & DLGFIELD_ABOVE_ZERO) && numeric && !(blankAllowed && text.isEmpty()) && enabled) {
    double value = 0;
    if (row.Type == DLGFIELD_SHORT)
      value = *static_cast<const int16_t *>(variable);
    else if (row.Type == DLGFIELD_LONG)
      value = *static_cast<const int32_t *>(variable);
    else
      value = *static_cast<const double *>(variable);
    // Where blank is allowed, 0 passes as a blank value but -1 still fails; elsewhere both fail.
    const bool wrong = value == 0 ? !blankAllowed : !(value > 0);
    if (wrong) {
      if (showMessages) ShowFieldError(m_Dialog, row.ControlId, GetErrorText(ERROR_NOT_POSITIVE));
      return false;
    }
  }
  return true;
}

// The virtual hook outranks the table, and an id that neither knows gets the overtype edit, so the
// caller always receives a new field.
QLineEdit *DLGFIELD::FieldFor(uint32_t controlId, QWidget *parent) {
  if (IsDecimalField(controlId)) {
    auto *field = new EDIT_WITH_OVERTYPE_FOR_DECIMALS(parent);
    field->SetDecimals(-1);
    return field;
  }
  if (m_Table) {
    bool decided = false;
    if (QLineEdit *field = FindTypedField(m_Table, controlId, parent, decided)) return field;
  }
  return new EDIT_WITH_OVERTYPE(parent);
}

void DLGFIELD::SubclassEdits() {
  if (!m_Dialog) return;
  // A repeated call for the same dialog ends here while every field is alive. Another dialog, or
  // one destroyed field, makes the list start afresh.
  if (m_Controls.GetCount() > 0) {
    bool allAlive = true;
    for (int i = 0; i < m_Controls.GetCount() && allAlive; ++i) allAlive = !m_Controls.GetAt(i)->isNull();
    if (m_Window == m_Dialog && allAlive) return;
    m_Controls.RemoveAll();
  }
  // findChildren returns a finished list, so replacing and deleting edits inside the loop does not
  // disturb the walk.
  for (QLineEdit *edit : m_Dialog->findChildren<QLineEdit *>()) {
    if (!IsDialogEdit(edit, m_Dialog)) continue;
    // The class is compared exactly, since a cast would also match derived edits and replace
    // controls that have behaviour of their own.
    if (edit->metaObject() == &QLineEdit::staticMetaObject) {
      // A plain edit cannot change its class: the typed field takes its place.
      QLineEdit *field = FieldFor(uint32_t(GetControlId(edit)), edit->parentWidget());
      ReplaceEdit(edit, field, m_Dialog);
      m_Controls.Insert(QPointer<QLineEdit>(field));
    } else if (qobject_cast<EDIT_WITH_OVERTYPE *>(edit) || qobject_cast<MASKED_FIELD *>(edit)) {
      // A typed field the dialog made itself takes its row's set-up.
      if (const DLGFIELD_ROW *row = m_Table ? FindRow(m_Table, uint32_t(GetControlId(edit))) : nullptr)
        ConfigureExisting(edit, *row);
      m_Controls.Insert(QPointer<QLineEdit>(edit));
    }
  }
  m_Window = m_Dialog;
}

void DLGFIELD::ShowError(uint32_t controlId, const QString &text) {
  if (m_Dialog) ShowFieldError(m_Dialog, controlId, text);
}

// Finds only fields that SubclassEdits has registered, so before that call the answer is null.
// Entries whose widget is gone are passed over.
QLineEdit *DLGFIELD::FindFieldControl(uint32_t controlId) {
  for (int i = 0; i < m_Controls.GetCount(); ++i) {
    QLineEdit *edit = *m_Controls.GetAt(i);
    if (edit && uint32_t(GetControlId(edit)) == controlId) return edit;
  }
  return nullptr;
}

// Size is narrowed to 16 bits, and validator, formatter and nested table stay null. Control id 0
// therefore makes the closing row of a table.
DLGFIELD_ROW MakeDlgFieldRow(int controlId, int size, uint16_t flags, int type, void *variable) {
  DLGFIELD_ROW row;
  row.ControlId = uint32_t(controlId);
  row.Size = int16_t(size);
  row.Flags = flags;
  row.Type = type;
  row.Variable = variable;
  return row;
}
