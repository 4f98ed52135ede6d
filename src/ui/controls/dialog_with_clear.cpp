/*
 * Gives dialogs a common life cycle, common keys and a way to reset their fields. Loading runs
 * from OnInitDialog through UpdateData(false) and DoDataExchange to SetUpOnLoad; OnOK runs the
 * same exchange for saving and closes the dialog only if it succeeds. An event filter on the
 * application object sees keys before the controls do and passes them to HandleDialogKey, which
 * clears fields, searches lists or moves the focus. The list dialog adds column layout, printing,
 * copying and double click to this, and the find dialog is built on the same base and opened by
 * SearchList.
 */
#include "ui/controls/dialog_with_clear.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSizeGrip>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include "foundation/app_services.h"
#include "foundation/cruntime.h"
#include "foundation/regkey.h"
#include "foundation/widgets/control_id.h"
#include "foundation/widgets/window_tools.h"
#include "ui/controls/app_ui_services.h"
#include "ui/controls/blank_field.h"
#include "ui/controls/edit_with_overtype.h"
#include "ui/controls/list_services.h"
#include "ui/controls/sys_colours.h"

namespace {

// The dialog's own controls in z-order (the tab order of a dialog laid out in code), leaving
// out the parts inside compound controls (a combo box's edit, a list's scroll bars).
QList<QWidget *> ZOrder(QWidget *dialog) {
  // Qt's focus chain is a ring, so the walk starts behind the dialog and ends when it comes round
  // to it again.
  QList<QWidget *> out;
  for (QWidget *w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
    // The chain can also hold widgets that belong to another window, and these are not the
    // dialog's controls.
    if (w->window() != dialog || qobject_cast<QSizeGrip *>(w)) continue;
    bool inner = false;
    // Looks at each ancestor up to the dialog, because an inner part may sit several levels below
    // its compound control.
    for (QWidget *p = w->parentWidget(); p && p != dialog; p = p->parentWidget()) {
      if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p) ||
          qobject_cast<QAbstractScrollArea *>(p)) {
        inner = true;
        break;
      }
    }
    if (!inner) out.append(w);
  }
  return out;
}

// A list view in the design's sense: an item view with rows that is not a plain list box.
bool IsListView(QWidget *w) {
  // The services are asked first, so a QListView that offers them still counts as a list view.
  if (ListServicesOf(w)) return true;
  return qobject_cast<QAbstractItemView *>(w) && !qobject_cast<QListView *>(w);
}

// Counts through the list services where the control has them, otherwise through the model's
// top-level rows. A view without a model and any other widget count as 0.
int ListItemCount(QWidget *w) {
  if (LIST_CONTROL_SERVICES *l = ListServicesOf(w)) return l->GetItemCount();
  if (auto *v = qobject_cast<QAbstractItemView *>(w)) return v->model() ? v->model()->rowCount() : 0;
  return 0;
}

// Returns the lowest selected row, or -1 when nothing is selected or the widget is no list.
int ListFirstSelected(QWidget *w) {
  if (LIST_CONTROL_SERVICES *l = ListServicesOf(w)) return l->GetFirstSelected();
  if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
    // A view has no selection model until it is given a model.
    if (!v->selectionModel()) return -1;
    int first = -1;
    // Qt does not promise selectedRows in row order, so the lowest row is searched for. Only rows
    // selected in full are in it.
    for (const QModelIndex &i : v->selectionModel()->selectedRows())
      if (first < 0 || i.row() < first) first = i.row();
    return first;
  }
  return -1;
}

bool IsAutoRadio(QWidget *w) {
  auto *r = qobject_cast<QRadioButton *>(w);
  return r && r->autoExclusive();
}

// The cast accepts subclasses of QLineEdit too, unlike the exact class test in OnFirstFocus.
bool IsPlainEdit(QWidget *w) { return qobject_cast<QLineEdit *>(w) != nullptr; }

void CheckOnly(const QList<QWidget *> &group, QWidget *checked) {
  // Auto-exclusive buttons refuse to uncheck themselves: switch it off around the change.
  for (QWidget *w : group) {
    // The cast is unchecked, so callers must pass only buttons in the group.
    auto *b = static_cast<QAbstractButton *>(w);
    const bool exclusive = b->autoExclusive();
    b->setAutoExclusive(false);
    // With checked null no button matches, and the whole group ends up unchecked.
    b->setChecked(w == checked);
    b->setAutoExclusive(exclusive);
  }
}

}  // namespace

DIALOG_WITH_CLEAR::DIALOG_WITH_CLEAR(QWidget *parent, int templateId)
    : CResizableDialog(parent), m_TemplateId(templateId) {
  // On the application object the filter runs ahead of the filters and handlers of the controls
  // themselves. It therefore sees the events of other windows as well, and eventFilter has to sort
  // out its own.
  qApp->installEventFilter(this);
}

DIALOG_WITH_CLEAR::~DIALOG_WITH_CLEAR() {
  qApp->removeEventFilter(this);
  m_ButtonShader.Clear();
}

// An empty name means that GetRegistryKey returns the application's own key and SetUpOnLoad does
// not turn on the saved position.
QString DIALOG_WITH_CLEAR::GetDialogName() const { return {}; }

QString DIALOG_WITH_CLEAR::GetRegistryKey() const {
  const QString name = GetDialogName();
  QString key = APP_SERVICES::ApplicationRegistryKey();
  if (!name.isEmpty()) key += QLatin1Char('\\') + name;
  return key;
}

// Can be called before or after loading, since the colours are applied again at once. The list
// holds guarded pointers, so a control deleted later is passed over.
void DIALOG_WITH_CLEAR::ExcludeFromColouring(QWidget *control) {
  m_Uncoloured.append(control);
  ApplyColouring();
}

// Runs on F5; there is nothing to reload at this level.
void DIALOG_WITH_CLEAR::Refresh() {}

bool DIALOG_WITH_CLEAR::UpdateData(bool saving) { return DoDataExchange(saving); }

// False loads the controls and true stores them. There is nothing to store at this level, so
// saving succeeds; an override returns false to keep OnOK from closing the dialog.
bool DIALOG_WITH_CLEAR::DoDataExchange(bool saving) {
  if (!saving) SetUpOnLoad();
  return true;
}

bool DIALOG_WITH_CLEAR::OnInitDialog() {
  // The framework's initialisation runs the first loading exchange before the layout records
  // its minimum size.
  UpdateData(false);
  return CResizableDialog::OnInitDialog();
}

void DIALOG_WITH_CLEAR::SetUpOnLoad() {
  // A dialog without a sizing border (fixed size) has no grip and comes back where it was left.
  const bool sizeable = minimumSize() != maximumSize() && !(windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
  if (!sizeable || property("fixedSize").toBool()) {
    ShowSizeGrip(false);
    const QString name = GetDialogName();
    // A placement section that is already set is left alone, so a dialog can choose its own before
    // the load.
    if (!name.isEmpty() && PlacementSection().isEmpty())
      EnableSavePosition(name, QStringLiteral("Position"), true);
  }
  APP_UI::ShadeButtons(this, m_ButtonShader);
  // Without this attribute Qt shows tips only while the window is active.
  setAttribute(Qt::WA_AlwaysShowToolTips, true);
  const struct {
    int Id;
    char16_t Glyph;
  } arrows[] = {{IDC_CLOCKWISE_1, 0x21BB},
                {IDC_CLOCKWISE_2, 0x21BB},
                {IDC_ANTICLOCKWISE_1, 0x21BA},
                {IDC_ANTICLOCKWISE_2, 0x21BA}};
  for (const auto &a : arrows) {
    QWidget *w = FindControl(this, a.Id);
    // Most of the four ids may be absent from a dialog; those that are missing are skipped.
    if (!w) continue;
    w->setFont(APP_UI::SymbolFont());
    if (auto *b = qobject_cast<QAbstractButton *>(w))
      b->setText(QString(QChar(a.Glyph)));
    else if (auto *l = qobject_cast<QLabel *>(w))
      l->setText(QString(QChar(a.Glyph)));
  }
  ApplyColouring();
}

void DIALOG_WITH_CLEAR::ApplyColouring() {
  // In the shaded schemes the dialog takes the application's background colour, and with it the
  // text, field (white on the light colour), bevel and selection colours that go with it, so
  // labels, fields and buttons read whatever the desktop's palette is.
  const QPalette pal =
      APP_UI::IsShadedTheme()
          ? SYS_COLOURS::PaletteForBackground(SYS_COLOURS::ToQColor(APP_UI::BackgroundColour()))
          : QApplication::palette(this);
  setPalette(pal);
  setAutoFillBackground(true);
  for (const QPointer<QWidget> &w : m_Uncoloured) {
    if (!w) continue;
    // Every role set explicitly, so that nothing is inherited from the coloured dialog.
    const QPalette system = QApplication::palette(w);
    QPalette own;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
      for (int r = 0; r < QPalette::NColorRoles; ++r)
        own.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r),
                     system.color(QPalette::ColorGroup(g), QPalette::ColorRole(r)));
    w->setPalette(own);
  }
}

// Resets the enabled controls in z-order and then focuses the first one it reset. Disabled
// controls keep their contents.
void DIALOG_WITH_CLEAR::ClearFields() {
  QWidget *focus = nullptr;
  const QList<QWidget *> order = ZOrder(this);
  // A radio group is reset as a whole when its first button comes up, so the other members are
  // remembered here and skipped later.
  QList<QWidget *> handledRadios;
  for (QWidget *w : order) {
    if (handledRadios.contains(w)) continue;
    QWidget *candidate = nullptr;
    // Tested before the enabled check, because a group whose first button is disabled can still
    // have others to reset.
    if (IsAutoRadio(w)) {
      QList<QWidget *> group;
      GetRadioGroupButtons(this, w, group);
      // A radio button for which no group is found is treated as a group of one.
      if (group.isEmpty()) group.append(w);
      handledRadios += group;
      QWidget *checked = nullptr;
      for (QWidget *b : group)
        if (static_cast<QAbstractButton *>(b)->isChecked()) checked = b;
      if (checked && !checked->isEnabled()) continue;  // a disabled choice keeps the group as it is
      QWidget *first = nullptr;
      for (QWidget *b : group)
        if (b->isEnabled()) {
          first = b;
          break;
        }
      if (checked) static_cast<QAbstractButton *>(checked)->setChecked(false);
      // The first enabled button becomes the choice: with A disabled and C checked among A, B and
      // C, B is checked. If nothing was checked and all are disabled, first is null and the group
      // stays unchecked.
      CheckOnly(group, first);
      candidate = first;
    } else if (!w->isEnabled()) {
      continue;
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
      edit->clear();
      // A field with a blank form of its own writes it after the clearing, so that it does not
      // stay empty.
      if (auto *blank = dynamic_cast<BLANK_FIELD *>(w)) blank->ClearToBlank();
      candidate = w;
    } else if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) {
      if (auto *p = qobject_cast<QPlainTextEdit *>(w)) p->clear();
      if (auto *t = qobject_cast<QTextEdit *>(w)) t->clear();
      candidate = w;
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
      // Only an editable combo box can lose its text. Others return to their first entry, or to no
      // entry (-1) when they have none.
      if (combo->isEditable())
        combo->clearEditText();
      else
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
      candidate = w;
    } else if (auto *list = qobject_cast<QListView *>(w)) {
      if (list->model() && list->model()->rowCount() > 0) list->setCurrentIndex(list->model()->index(0, 0));
      candidate = w;
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
      check->setChecked(false);
      candidate = w;
    } else if (auto *dt = qobject_cast<QDateTimeEdit *>(w)) {
      // A date and time control has no empty state, so it is set to the present moment.
      dt->setDateTime(QDateTime::currentDateTime());
      candidate = w;
    }
    // Later candidates do not replace the first, so the focus ends at the top of the order.
    if (candidate && !focus) focus = candidate;
  }
  if (focus) focus->setFocus(Qt::OtherFocusReason);
}

// Any button of the group serves to name it. If checkId finds no control, or one outside the
// group, all the buttons are unchecked.
void DIALOG_WITH_CLEAR::SetRadioGroup(int anyButtonId, int checkId, bool firstEnabled) {
  QList<QWidget *> group;
  GetRadioGroupButtons(const_cast<DIALOG_WITH_CLEAR *>(this), anyButtonId, group);
  QWidget *target = FindControl(this, checkId);
  // With firstEnabled a disabled target gives way to the first enabled button in the group; if
  // there is none, the group is left unchecked.
  if (firstEnabled && target && !target->isEnabled()) {
    target = nullptr;
    for (QWidget *b : group)
      if (b->isEnabled()) {
        target = b;
        break;
      }
  }
  CheckOnly(group, target);
}

// Returns the control id of the checked button, or 0 when none is checked.
int DIALOG_WITH_CLEAR::GetRadioGroup(int anyButtonId) const {
  QList<QWidget *> group;
  GetRadioGroupButtons(const_cast<DIALOG_WITH_CLEAR *>(this), anyButtonId, group);
  for (QWidget *b : group)
    if (static_cast<QAbstractButton *>(b)->isChecked()) return GetControlId(b);
  return 0;
}

void DIALOG_WITH_CLEAR::ResetItemText(int controlId) {
  QWidget *w = FindControl(this, controlId);
  if (auto *b = qobject_cast<QAbstractButton *>(w))
    b->setText(b->text());
  else if (auto *l = qobject_cast<QLabel *>(w))
    l->setText(l->text());
  else if (auto *e = qobject_cast<QLineEdit *>(w))
    e->setText(e->text());
  else if (w)
    w->setWindowTitle(w->windowTitle());
}

// Both widgets must have the same parent, because geometry and move work in parent coordinates,
// and the window needs its final size first. Right aligned, an anchor at 100 with width 80 and a
// window 50 wide give a left edge of 130.
void DIALOG_WITH_CLEAR::PlaceWindowBelow(QWidget *anchor, QWidget *window, bool rightAligned) {
  if (!anchor || !window) return;
  const QRect a = anchor->geometry();
  window->move(rightAligned ? a.left() + a.width() - window->width() : a.left(), a.top() + a.height());
}

void DIALOG_WITH_CLEAR::PlaceWindowAbove(QWidget *anchor, QWidget *window, bool rightAligned) {
  if (!anchor || !window) return;
  const QRect a = anchor->geometry();
  // The window's lower edge meets the anchor's top: an anchor at 200 and a window 60 high give a
  // top of 140.
  window->move(rightAligned ? a.left() + a.width() - window->width() : a.left(), a.top() - window->height());
}

void DIALOG_WITH_CLEAR::OnOK() {
  // When the saving exchange returns false the dialog stays open, so an override can point the
  // user to the field to correct.
  if (UpdateData(true)) accept();
}

void DIALOG_WITH_CLEAR::OnCancel() { reject(); }

bool DIALOG_WITH_CLEAR::event(QEvent *e) {
  if (e->type() == QEvent::ToolTip) {
    // A label too narrow for its text shows the whole text as its tip.
    auto *help = static_cast<QHelpEvent *>(e);
    // A tip request that a child leaves unanswered is passed up to the dialog with its position
    // converted, so the label is looked up again here.
    QWidget *w = childAt(help->pos());
    if (auto *label = qobject_cast<QLabel *>(w); label && label->isVisible() && label->isEnabled()) {
      const QFontMetrics fm(label->font());
      // Measures the text wrapped at the label's width; the height of 10000 only leaves room for
      // as many lines as it takes.
      const int textWidth =
          fm.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text()).width();
      // A frame takes 4 pixels from the text: in a framed label 100 wide, a text measuring 97
      // counts as 101 and gets a tip.
      const int extra = label->frameShape() != QFrame::NoFrame ? 4 : 0;
      if (textWidth + extra >= label->width() ||
          fm.horizontalAdvance(label->text()) + extra > label->width()) {
        QToolTip::showText(help->globalPos(), label->text(), label);
        return true;
      }
    }
    // Elsewhere an earlier tip is removed. The event is ignored but reported as handled, so the
    // base class does not act on it.
    QToolTip::hideText();
    e->ignore();
    return true;
  }
  return CResizableDialog::event(e);
}

void DIALOG_WITH_CLEAR::showEvent(QShowEvent *e) {
  // Spontaneous show events come from the window system, for instance on restoring a minimised
  // window, and must not start the opening selection again.
  if (!e->spontaneous()) m_OpeningFocus = true;
  CResizableDialog::showEvent(e);
}

void DIALOG_WITH_CLEAR::OnFirstFocus(QWidget *w, Qt::FocusReason reason) {
  // Cleared before the reason is looked at, so the first real focus ends the opening phase
  // whatever brought it.
  m_OpeningFocus = false;
  if (reason != Qt::ActiveWindowFocusReason) return;
  QLineEdit *edit = qobject_cast<QLineEdit *>(w);
  // A combo box that is not editable has no line edit; edit then becomes null and nothing is
  // selected.
  if (auto *combo = qobject_cast<QComboBox *>(w)) edit = combo->lineEdit();
  // The typed fields keep their own rule (EDIT_WITH_OVERTYPE selects, the masks their first
  // digit); a plain edit is selected before it sees the focus, as the dialog manager does.
  if (edit && edit->metaObject() == &QLineEdit::staticMetaObject) edit->selectAll();
}

bool DIALOG_WITH_CLEAR::eventFilter(QObject *watched, QEvent *e) {
  if (e->type() == QEvent::FocusIn && m_OpeningFocus) {
    // Only the focus the activated window gives, not the focus event the dialog sends as it is
    // shown (to itself or its focus widget, which does not have the focus yet).
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && w->window() == this && w->hasFocus()) OnFirstFocus(w, static_cast<QFocusEvent *>(e)->reason());
  }
  if (e->type() == QEvent::KeyPress) {
    // Key events also go to objects that are no widgets, such as the native window object; the
    // cast gives null for these and they pass through.
    auto *w = qobject_cast<QWidget *>(watched);
    // Only keys meant for this dialog's own controls, before the control sees them.
    if (w && (w == this || w->window() == this) && isActiveWindow()) {
      auto *k = static_cast<QKeyEvent *>(e);
      // Returning true stops the event here, and the control never receives the key. A false
      // result lets it go on as usual.
      if (HandleDialogKey(watched, k->key(), k->modifiers())) return true;
    }
  }
  return CResizableDialog::eventFilter(watched, e);
}

// Returns true when the key has been used up. It works from the dialog's focus widget and not from
// the object that received the event.
bool DIALOG_WITH_CLEAR::HandleDialogKey(QObject *, int key, Qt::KeyboardModifiers mods) {
  const bool ctrl = mods & Qt::ControlModifier;
  const bool shift = mods & Qt::ShiftModifier;
  QWidget *focus = focusWidget();
  // A compound control's inner edit stands for the control itself.
  for (QWidget *p = focus ? focus->parentWidget() : nullptr; p && p != this; p = p->parentWidget())
    if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractItemView *>(p)) focus = p;

  // Comes before the test that turns away Ctrl combinations. Outside a list view the key is left
  // to the focused control.
  if (key == Qt::Key_F && ctrl) {
    if (!focus || !IsListView(focus)) return false;
    SearchList(focus);
    return true;
  }
  // Alt combinations (system keys) belong to the focused control, as the row moves of a list.
  if (ctrl || shift || (mods & Qt::AltModifier)) return false;
  switch (key) {
    case Qt::Key_F2:
      ClearFields();
      return true;
    case Qt::Key_F3:
      // F3 is used up even when no list has the focus, so it does nothing there.
      if (focus && IsListView(focus))
        if (LIST_CONTROL_SERVICES *l = ListServicesOf(focus)) l->FindNext();
      return true;
    case Qt::Key_F5:
      Refresh();
      return true;
    // F7 presses the Pick button that directly follows the focused control in z-order. Any other
    // neighbour, or none, gives a beep.
    case Qt::Key_F7: {
      const QList<QWidget *> order = ZOrder(this);
      const qsizetype at = order.indexOf(focus);
      QWidget *next = at >= 0 && at + 1 < order.size() ? order[at + 1] : nullptr;
      auto *button = qobject_cast<QAbstractButton *>(next);
      if (button && CRT::EqualsNoCase(button->text().left(255), u"Pick")) {
        // Queued, so the click runs from the event loop after this key event is finished, and a
        // dialog opened by it does not run inside the filter.
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
      } else {
        QApplication::beep();
      }
      return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
      // When the focus does not move the result is false, and the arrow key keeps its normal
      // meaning in the control.
      return focus && MoveFocusByArrow(focus, key == Qt::Key_Down);
    default:
      return false;
  }
}

// First decides whether the focused control can spare the arrow key, then looks for the next
// control that can take the focus.
bool DIALOG_WITH_CLEAR::MoveFocusByArrow(QWidget *focus, bool down) {
  bool arrowMoves = false;
  if (IsPlainEdit(focus)) {
    arrowMoves = true;
  } else if (auto *push = qobject_cast<QPushButton *>(focus)) {
    arrowMoves = !push->isDefault();
  } else if (auto *combo = qobject_cast<QComboBox *>(focus)) {
    // While its list is open the combo box needs the arrows for itself.
    const bool dropped = combo->view() && combo->view()->isVisible();
    // The focus leaves only at the ends: with five entries Down moves on from index 4 and Up from
    // index 0, while between them the arrows change the entry. An empty combo box lets both go.
    arrowMoves = !dropped && (combo->count() == 0 || (!down && combo->currentIndex() == 0) ||
                              (down && combo->currentIndex() == combo->count() - 1));
  } else if (IsListView(focus)) {
    const int count = ListItemCount(focus);
    const int first = ListFirstSelected(focus);
    // With no selection first is -1, which matches neither end of a filled list, so the arrow
    // stays with the list. With rows 3 and 4 of five selected first is 3, and Down stays there
    // too.
    arrowMoves = count == 0 || (!down && first == 0) || (down && first == count - 1);
  }
  if (!arrowMoves) return false;
  const QList<QWidget *> order = ZOrder(this);
  qsizetype at = order.indexOf(focus);
  if (at < 0) return false;
  // The search does not wrap round: past either end the method returns false.
  for (at += down ? 1 : -1; at >= 0 && at < order.size(); at += down ? 1 : -1) {
    QWidget *w = order[at];
    if (!w->isEnabled() || !w->isVisible() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    // An empty list is passed over because it has no row to stand on.
    if (IsListView(w) && ListItemCount(w) == 0) continue;
    // The Tab reasons make a line edit select its text, just as if the user had tabbed into it.
    w->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return false;
}

void DIALOG_WITH_CLEAR::SearchList(QWidget *list) {
  LIST_CONTROL_SERVICES *services = ListServicesOf(list);
  // The search text lies under the application's key, not the dialog's, so the dialogs share the
  // last one.
  REGKEY key(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey());
  FIND_DIALOG find(this);
  QString text;
  key.ReadString(QStringLiteral("FindStr"), text);
  find.FindText = text;
  // Find ends with Accepted, Next with its own id and Cancel with Rejected.
  const int result = find.exec();
  if (result == QDialog::Accepted) {
    if (services) services->FindText(find.FindText);
  } else if (result == IDC_FIND_NEXT) {
    if (services) services->FindNext();
  }
  // Find and Next both store the text; a cancelled search leaves the stored one as it was.
  if (result != QDialog::Rejected) key.WriteString(QStringLiteral("FindStr"), find.FindText);
  list->setFocus(Qt::OtherFocusReason);
}

// ---- SIZEABLE_DIALOG_WITH_LIST_CONTROL ----

SIZEABLE_DIALOG_WITH_LIST_CONTROL::SIZEABLE_DIALOG_WITH_LIST_CONTROL(int templateId, QWidget *parent,
                                                                     QWidget *list)
    : DIALOG_WITH_CLEAR(parent, templateId), m_ListWidget(list) {}

SIZEABLE_DIALOG_WITH_LIST_CONTROL::~SIZEABLE_DIALOG_WITH_LIST_CONTROL() = default;

LIST_CONTROL_SERVICES *SIZEABLE_DIALOG_WITH_LIST_CONTROL::List() const {
  return ListServicesOf(m_ListWidget);
}

// Reads from the same key that done writes to. Returns false when there is no list.
bool SIZEABLE_DIALOG_WITH_LIST_CONTROL::LoadColumnLayout() {
  LIST_CONTROL_SERVICES *l = List();
  return l && l->LoadColumnLayout(GetRegistryKey());
}

bool SIZEABLE_DIALOG_WITH_LIST_CONTROL::DoDataExchange(bool saving) {
  if (!saving && m_ListWidget) {
    // The id is set before the base exchange, so the list can already be found by IDC_LIST while
    // that runs.
    SetControlId(m_ListWidget, IDC_LIST);
    // Mouse input of an item view arrives at its viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(m_ListWidget.data()))
      area->viewport()->installEventFilter(this);
    else
      m_ListWidget->installEventFilter(this);
  }
  // The base part runs for loading and saving alike; its result is passed on unchanged at the end.
  const bool ok = DIALOG_WITH_CLEAR::DoDataExchange(saving);
  if (!saving) {
    if (LIST_CONTROL_SERVICES *l = List()) {
      // The derived dialog turns redrawing on again once it has filled the list.
      l->SetRedraw(false);
      l->SetupStyles();
      l->SetHeaderImageList(800, 7);
    }
    // Buttons a derived dialog offers under the print (7131) and copy (7194) ids.
    if (auto *print = qobject_cast<QAbstractButton *>(FindControl(this, IDC_PRINT_LIST)))
      connect(print, &QAbstractButton::clicked, this, &SIZEABLE_DIALOG_WITH_LIST_CONTROL::PrintList,
              Qt::UniqueConnection);
    // A loading exchange can run more than once through UpdateData(false). The unique connection
    // keeps one click from copying or printing twice.
    if (auto *copy = qobject_cast<QAbstractButton *>(FindControl(this, IDC_COPY_LIST)))
      connect(copy, &QAbstractButton::clicked, this, &SIZEABLE_DIALOG_WITH_LIST_CONTROL::CopyList,
              Qt::UniqueConnection);
  }
  return ok;
}

void SIZEABLE_DIALOG_WITH_LIST_CONTROL::PrintList() {
  if (LIST_CONTROL_SERVICES *l = List()) l->Print(windowTitle(), -1, -1, false, false, QString());
  // The click has moved the focus to the button, so it is given back to the list.
  if (m_ListWidget) m_ListWidget->setFocus();
}

void SIZEABLE_DIALOG_WITH_LIST_CONTROL::CopyList() {
  if (LIST_CONTROL_SERVICES *l = List()) l->CopyToClipboard(false, false);
  if (m_ListWidget) m_ListWidget->setFocus();
}

bool SIZEABLE_DIALOG_WITH_LIST_CONTROL::eventFilter(QObject *watched, QEvent *e) {
  const auto *area = qobject_cast<QAbstractScrollArea *>(m_ListWidget.data());
  // The list may be a scroll area or a simple widget; area is null for the latter and only the
  // widget itself is compared.
  const bool fromList = watched == m_ListWidget || (area && watched == area->viewport());
  if (fromList && e->type() == QEvent::MouseButtonDblClick) {
    // A double click acts like the OK button, with the saving exchange, so a refused exchange
    // keeps the dialog open. This object filters both the application and the list; returning true
    // at the first call stops the event, so OnOK runs once per double click.
    OnOK();
    return true;
  }
  return DIALOG_WITH_CLEAR::eventFilter(watched, e);
}

// Accepting and rejecting a QDialog both end here, so the column layout is kept after Cancel as
// well.
void SIZEABLE_DIALOG_WITH_LIST_CONTROL::done(int result) {
  // The flag is set before saving, so a second call to done does not write the layout again.
  if (!m_LayoutSaved) {
    m_LayoutSaved = true;
    LIST_CONTROL_SERVICES *l = List();
    // An empty list does not overwrite the layout stored earlier.
    if (l && l->GetItemCount() > 0) l->SaveColumnLayout(GetRegistryKey());
  }
  DIALOG_WITH_CLEAR::done(result);
}

// ---- FIND_DIALOG ----

FIND_DIALOG::FIND_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, 2009) {
  setWindowTitle(QStringLiteral("Find"));
  auto *label = new QLabel(QStringLiteral("What :"), this);
  m_Edit = new EDIT_WITH_OVERTYPE(this);
  SetControlId(m_Edit, IDC_FIND_TEXT);
  auto *find = new QPushButton(QStringLiteral("&Find"), this);
  auto *next = new QPushButton(QStringLiteral("&Next"), this);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  SetControlId(find, 1);
  SetControlId(next, IDC_FIND_NEXT);
  SetControlId(cancel, 2);
  // Enter in the text field presses the default button and so starts Find.
  find->setDefault(true);
  auto *row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(m_Edit, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(find);
  buttons->addWidget(next);
  buttons->addWidget(cancel);
  auto *top = new QVBoxLayout(this);
  top->addLayout(row);
  top->addLayout(buttons);
  connect(find, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnOK);
  connect(cancel, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
  // Next closes the dialog with its own id as the result, by which SearchList tells it from Find.
  // A blank text keeps the dialog open here too.
  connect(next, &QPushButton::clicked, this, [this] {
    if (UpdateData(true)) done(IDC_FIND_NEXT);
  });
}

// Moves the text between FindText and the edit. The caller sets FindText before exec and reads it
// afterwards.
bool FIND_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    m_Edit->setText(FindText);
    const bool ok = DIALOG_WITH_CLEAR::DoDataExchange(false);
    ShowSizeGrip(false);
    return ok;
  }
  // Only spaces at the end are cut off; leading ones remain part of the search text.
  QString text = m_Edit->text();
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  // A text of nothing but spaces is refused: the dialog stays open with the focus in the edit, and
  // FindText keeps its former value.
  if (text.isEmpty()) {
    m_Edit->setFocus();
    return false;
  }
  FindText = text;
  return DIALOG_WITH_CLEAR::DoDataExchange(true);
}
