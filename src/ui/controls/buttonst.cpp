/*
 * Draws a push button and runs its clicks, either for the widget itself or for a plain QPushButton
 * it has taken over. Button() picks between the two, so the setters, the click handler and the
 * drawing code share one path. A widget's own events arrive through the overridden handlers, a
 * taken-over button's through eventFilter; both feed the same hover and focus flags. DrawItem
 * turns those flags and the button's Qt state into Pressed, Focused and Disabled, then runs the
 * virtual drawing steps, which read them. Setters mostly store a value and schedule an update, so
 * their effect appears at the next paint.
 */
#include "ui/controls/buttonst.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "ui/controls/gdi_draw.h"
#include "ui/controls/link_opener.h"
#include "ui/controls/sys_colours.h"

using GDI_DRAW::Shrunk;

namespace {
// Dynamic property set on the served button itself, so any BUTTONST can tell that the button is
// taken without a shared registry.
constexpr const char *ServedProperty = "zepServedByButtonst";

// The system colour each state colour stands for until the program sets one.
constexpr int DEFAULT_COLOURS[BUTTONST::BTNST_MAX_COLORS] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_BTNFACE,
                                                             COLOR_BTNTEXT, COLOR_BTNFACE, COLOR_BTNTEXT};

// One loader shared by all buttons, created on first use so that it does not depend on the
// initialisation order of other statics.
std::function<QString(int)> &StringLoader() {
  static std::function<QString(int)> loader;
  return loader;
}
}  // namespace

// Target is still null here, so every call and the connection act on this widget itself.
BUTTONST::BUTTONST(QWidget *parent) : QPushButton(parent) {
  SetPressedShift(0, false);
  ResetColours(false);
  SetUrl(QString());
  connect(this, &QAbstractButton::clicked, this, &BUTTONST::OnClicked);
}

BUTTONST::~BUTTONST() {
  Detach();
  FreeImages();
}

// Refuses a null button, itself, a second button while one is held, and a button another object
// serves; two filters on one button would both paint it and both answer its clicks.
bool BUTTONST::SubclassWindow(QPushButton *button) {
  if (!button || button == this || Target) return false;
  if (IsServed(button)) return false;
  Target = button;
  button->setProperty(ServedProperty, true);
  button->installEventFilter(this);
  connect(button, &QAbstractButton::clicked, this, &BUTTONST::OnClicked);
  button->update();
  return true;
}

// Undoes what SubclassWindow did. Target is a QPointer, so if the button was destroyed first it is
// already null and nothing is touched.
void BUTTONST::Detach() {
  if (!Target) return;
  Target->removeEventFilter(this);
  // Setting an invalid QVariant removes the dynamic property, so the button can be taken over
  // again.
  Target->setProperty(ServedProperty, QVariant());
  disconnect(Target, nullptr, this, nullptr);
  Target->update();
  Target = nullptr;
}

bool BUTTONST::IsServed(const QPushButton *button) {
  return button && button->property(ServedProperty).toBool();
}

// Setters that reach the widget through here (checkable state, cursor, tooltip) act on whichever
// button is current at the call. Made before SubclassWindow, they stay on this widget and are not
// carried over to the target.
QPushButton *BUTTONST::Button() const { return Target ? Target.data() : const_cast<BUTTONST *>(this); }

bool BUTTONST::IsCheckBox() const { return CheckBoxMode || Button()->isCheckable(); }

bool BUTTONST::IsDefaultButton() const { return Button()->isDefault(); }

void BUTTONST::Repaint(bool repaint) {
  if (repaint) Button()->update();
}

QColor BUTTONST::Sys(int index) const { return SYS_COLOURS::SysQColour(index, Button()); }

QColor BUTTONST::Colour(int index) const {
  return Colours[index] == COLOUR_UNSET ? Sys(DEFAULT_COLOURS[index]) : SYS_COLOURS::ToQColor(Colours[index]);
}

int BUTTONST::SetFlatLook(bool flat, bool repaint) {
  Flat = flat;
  Repaint(repaint);
  return BTNST_OK;
}

// An unknown style returns an error and leaves the previous offset in force.
int BUTTONST::SetPressedShift(uint8_t style, bool repaint) {
  if (style == 0)
    PressedOffset = QPoint(1, 1);
  else if (style == 1)
    PressedOffset = QPoint(0, 2);
  else
    return BTNST_INVALIDPRESSEDSTYLE;
  Repaint(repaint);
  return BTNST_OK;
}

int BUTTONST::SetCheckBox(bool checkBox) {
  CheckBoxMode = checkBox;
  Button()->setCheckable(checkBox);
  return BTNST_OK;
}

// On a button that is not a check box this changes nothing, yet still reports BTNST_OK.
int BUTTONST::SetChecked(bool checked, bool repaint) {
  if (IsCheckBox()) {
    Button()->setChecked(checked);
    Repaint(repaint);
  }
  return BTNST_OK;
}

bool BUTTONST::IsChecked() const { return IsCheckBox() && Button()->isChecked(); }

int BUTTONST::ResetColours(bool repaint) {
  // The system colours are read as the button draws, so the button follows its window's scheme.
  for (COLORREF &c : Colours) c = COLOUR_UNSET;
  Repaint(repaint);
  return BTNST_OK;
}

// Passing COLOUR_UNSET returns the entry to the system colour of its role.
int BUTTONST::SetColour(uint8_t index, COLORREF colour, bool repaint) {
  if (index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  Colours[index] = colour;
  Repaint(repaint);
  return BTNST_OK;
}

// Gives the resolved colour, never the unset marker, so storing the result back with SetColour
// fixes an entry that was following the scheme. A null pointer only checks the index.
int BUTTONST::GetColour(uint8_t index, COLORREF *colour) const {
  if (index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  if (colour) *colour = SYS_COLOURS::FromQColor(Colour(index));
  return BTNST_OK;
}

// One common offset is applied to all three components, so their differences survive. For (200,
// 100, 50) and +80, red has room for only 55, giving (255, 155, 105); with -80, blue allows only
// -50, giving (150, 50, 0).
COLORREF BUTTONST::ShiftedColour(COLORREF colour, int offset) {
  const int c[3] = {int(RgbRed(colour)), int(RgbGreen(colour)), int(RgbBlue(colour))};
  int used = offset;
  if (offset > 0) {
    // Each component limits the offset so that none passes 255; the smallest limit wins.
    for (int v : c) used = std::min(used, v + offset > 255 ? 255 - v : offset);
  } else {
    for (int v : c) used = std::max(used, v + offset < 0 ? -v : offset);
  }
  return MakeRgb(unsigned(c[0] + used), unsigned(c[1] + used), unsigned(c[2] + used));
}

// Shifts the colour currently in effect and stores the result, so repeated calls add up and an
// entry that was unset no longer follows the system colour.
int BUTTONST::ShiftColour(uint8_t index, int16_t offset, bool repaint) {
  if (index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  if (offset < -255 || offset > 255) return BTNST_BADPARAM;
  Colours[index] = ShiftedColour(SYS_COLOURS::FromQColor(Colour(index)), offset);
  Repaint(repaint);
  return BTNST_OK;
}

int BUTTONST::SetTrackAlways(bool track) {
  TrackAlways = track;
  return BTNST_OK;
}

int BUTTONST::SetCursorResource(const QString &path, bool repaint) {
  // The old cursor goes first, so an empty path or an image that fails to load leaves the button
  // without a cursor of its own.
  Button()->unsetCursor();
  if (path.isEmpty()) return BTNST_OK;
  const QPixmap pixmap(path);
  if (pixmap.isNull()) return BTNST_INVALIDRESOURCE;
  Button()->setCursor(QCursor(pixmap));
  Repaint(repaint);
  return BTNST_OK;
}

int BUTTONST::SetBorderDrawing(bool draw, bool repaint) {
  DrawBorderWhenFlat = draw;
  Repaint(repaint);
  return BTNST_OK;
}

int BUTTONST::SetFlatFocus(bool flatFocus, bool repaint) {
  FlatFocus = flatFocus;
  Repaint(repaint);
  return BTNST_OK;
}

// Takes no repaint flag; the colours show at the next paint of a pressed flat button. An entry
// left at COLOUR_UNSET falls back to the system shadow or highlight.
int BUTTONST::SetPressedBorderColours(COLORREF topLeft, COLORREF bottomRight) {
  PressedBorderTopLeft = topLeft;
  PressedBorderBottomRight = bottomRight;
  return BTNST_OK;
}

int BUTTONST::SetMultiLine(bool multiLine, bool repaint) {
  MultiLine = multiLine;
  Repaint(repaint);
  return BTNST_OK;
}

int BUTTONST::SetTooltipText(const QString &text, bool activate) {
  // A null string means no change, whereas an empty but non-null one replaces the stored text.
  if (text.isNull()) return BTNST_OK;
  TooltipText = text;
  return EnableTooltip(activate);
}

int BUTTONST::SetTooltipTextId(int stringId, bool activate) {
  const QString text = StringLoader() ? StringLoader()(stringId) : QString();
  // With no loader set, or no text for the id, the present tooltip stays as it is.
  if (!text.isEmpty()) SetTooltipText(text, activate);
  return BTNST_OK;
}

// Switching off clears only the widget's tooltip; TooltipText is kept, so it can be switched on
// again without supplying the text.
int BUTTONST::EnableTooltip(bool activate) {
  if (TooltipText.isNull()) return BTNST_OK;
  TooltipActive = activate;
  Button()->setToolTip(activate ? TooltipText : QString());
  return BTNST_OK;
}

int BUTTONST::UseBalloonTooltip() { return BTNST_OK; }

int BUTTONST::SetTransparent(bool repaint) {
  Transparent = true;
  // Drops any earlier background, so CaptureBackground has to be called after this, not before.
  SavedBackground = QImage();
  Repaint(repaint);
  return BTNST_OK;
}

int BUTTONST::CaptureBackground(const QImage *background) {
  if (!Transparent || !background) return BTNST_BADPARAM;
  SavedBackground = *background;
  return BTNST_OK;
}

int BUTTONST::SetUrl(const QString &url) {
  // Keeps at most the first 259 characters; the result is BTNST_OK even when the address was cut.
  Url = url.left(259);
  return BTNST_OK;
}

int BUTTONST::SetMenu(QMenu *menu, bool repaint) {
  // Takes ownership and deletes the menu held before.
  Menu.reset(menu);
  MenuShown = false;
  Repaint(repaint);
  return BTNST_OK;
}

int BUTTONST::SetMenuNotify(std::function<void(QMenu *)> notify) {
  MenuNotify = std::move(notify);
  return BTNST_OK;
}

void BUTTONST::SetStringLoader(std::function<QString(int)> loader) { StringLoader() = std::move(loader); }

// A click has one effect, chosen in this order: check box, menu, web address. A button with both a
// menu and an address therefore opens only the menu.
void BUTTONST::OnClicked() {
  QPushButton *b = Button();
  b->setFocus(Qt::MouseFocusReason);
  if (IsCheckBox()) {
    b->update();  // the toggle itself is Qt's own for a checkable button
  } else if (Menu) {
    // MenuShown keeps the button looking pressed while the menu is open. It is painted at once
    // with repaint because exec blocks until the menu closes.
    MenuShown = true;
    b->repaint();
    if (MenuNotify) MenuNotify(Menu.get());
    // The chosen action is triggered by the menu and reaches its own receivers.
    Menu->exec(b->mapToGlobal(QPoint(0, b->height())));
    MenuShown = false;
    b->update();
  } else if (!Url.isEmpty()) {
    LINK_OPENER::Open(Url);
  }
}

// ---- hover ----

void BUTTONST::OnEnter() {
  // Only flat buttons track the pointer; a raised one keeps its border and colours as the pointer
  // passes over.
  if (!Flat) return;
  // A drag that began elsewhere with the left button held must not light up this button as it
  // crosses.
  if ((QApplication::mouseButtons() & Qt::LeftButton) && !PointerOver) return;
  // Unless tracking is always on, hover needs an active window in this application.
  const bool active = TrackAlways || QApplication::activeWindow() != nullptr;
  if (!active) {
    CancelHover();
    return;
  }
  if (!PointerOver) {
    PointerOver = true;
    Button()->update();
  }
}

void BUTTONST::CancelHover() {
  if (Flat && PointerOver) {
    PointerOver = false;
    Button()->update();
  }
}

void BUTTONST::enterEvent(QEnterEvent *event) {
  QPushButton::enterEvent(event);
  // While another button is served, the hover and focus flags describe that button, so this
  // widget's own events must not alter them. The other handlers make the same check.
  if (!Target) OnEnter();
}

void BUTTONST::leaveEvent(QEvent *event) {
  QPushButton::leaveEvent(event);
  if (!Target) CancelHover();
}

void BUTTONST::focusInEvent(QFocusEvent *event) {
  if (!Target) FocusFromMouse = event->reason() == Qt::MouseFocusReason;
  QPushButton::focusInEvent(event);
}

void BUTTONST::focusOutEvent(QFocusEvent *event) {
  QPushButton::focusOutEvent(event);
  if (!Target) CancelHover();
}

void BUTTONST::changeEvent(QEvent *event) {
  QPushButton::changeEvent(event);
  if (Target) return;
  if ((event->type() == QEvent::EnabledChange && !isEnabled()) ||
      (event->type() == QEvent::ActivationChange && !isActiveWindow()))
    CancelHover();
}

// Sees the target's events before the target does. Only Paint is consumed, which keeps QPushButton
// from painting over the result; the rest return false so that the button still handles its input,
// focus and state changes itself.
bool BUTTONST::eventFilter(QObject *watched, QEvent *event) {
  if (watched != Target) return QPushButton::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Paint: {
      QPainter p(Target);
      DrawItem(p);
      return true;
    }
    case QEvent::Enter:
      OnEnter();
      break;
    case QEvent::FocusIn:
      FocusFromMouse = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
      break;
    case QEvent::Leave:
    case QEvent::FocusOut:
      CancelHover();
      break;
    case QEvent::EnabledChange:
      if (!Target->isEnabled()) CancelHover();
      break;
    case QEvent::ActivationChange:
      if (!Target->isActiveWindow()) CancelHover();
      break;
    default:
      break;
  }
  return false;
}

// ---- drawing ----

void BUTTONST::paintEvent(QPaintEvent *) {
  QPainter p(this);
  DrawItem(p);
}

void BUTTONST::DrawItem(QPainter &p) {
  QPushButton *b = Button();
  // A checked box looks pressed for as long as it is checked; an ordinary button only while held
  // down or while its menu is open.
  if (IsCheckBox())
    Pressed = b->isDown() || b->isChecked();
  else
    Pressed = b->isDown() || MenuShown;
  Focused = b->hasFocus();
  Disabled = !b->isEnabled();
  p.setFont(b->font());
  const QRect item = b->rect();
  // The background step may shrink r, and the border and focus rectangle then use the smaller one.
  // Image and caption get the full item, so they do not move when the button gains focus.
  QRect r = item;
  if (Transparent) {
    // Without a captured background nothing is filled, and whatever lies beneath stays visible.
    if (!SavedBackground.isNull()) p.drawImage(0, 0, SavedBackground);
  } else {
    DrawBackground(p, r);
  }
  DrawBorder(p, r);
  const QString caption = b->text();
  // An icon takes precedence over a bitmap when both are set.
  if (HasIcon())
    DrawIcon(p, !caption.isEmpty(), item, item, Pressed, Disabled);
  else if (HasBitmap())
    DrawBitmap(p, !caption.isEmpty(), item, item, Pressed, Disabled);
  if (!caption.isEmpty()) DrawCaption(p, caption, item, item, Pressed, Disabled);
  if (Focused && ShowsFocus()) {
    // In the caption's colour, which reads on the face whatever paints it.
    int fg = BTNST_COLOR_FG_FOCUS;
    if (PointerOver || Pressed) fg = BTNST_COLOR_FG_IN;
    GDI_DRAW::DrawFocusRect(p, Shrunk(r, 3, 3), Colour(fg));
  }
}

bool BUTTONST::ShowsFocus() const { return !Flat || FlatFocus || !FocusFromMouse; }

int BUTTONST::DrawBackground(QPainter &p, QRect &r) {
  // A raised button that is focused or default gets a black outer frame; r shrinks so that the
  // fill and the border fall inside it.
  if (!Flat && (Focused || IsDefaultButton())) {
    GDI_DRAW::FrameRect(p, r, Qt::black);
    r = Shrunk(r, 1, 1);
  }
  int index = BTNST_COLOR_BK_OUT;
  // Pointer or press wins over focus, in the same order the caption colour uses.
  if (PointerOver || Pressed)
    index = BTNST_COLOR_BK_IN;
  else if (Focused)
    index = BTNST_COLOR_BK_FOCUS;
  p.fillRect(r, Colour(index));
  return BTNST_OK;
}

int BUTTONST::DrawBorder(QPainter &p, QRect &r) {
  // Here right and bottom lie one past the last pixel, unlike QRect::right() and bottom(). For an
  // 80 x 24 rectangle at the origin they are 80 and 24, so the dark edge runs at x = 79 and y = 23
  // and the shadow one pixel further in.
  const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
  using GDI_DRAW::LineTo;
  if (!Pressed && !Flat) {
    const QColor hi = Sys(COLOR_BTNHIGHLIGHT), light = Sys(COLOR_3DLIGHT);
    const QColor dark = Sys(COLOR_3DDKSHADOW), shadow = Sys(COLOR_BTNSHADOW);
    LineTo(p, left, bottom - 1, left, top, hi);
    LineTo(p, left, top, right, top, hi);
    LineTo(p, left + 1, bottom - 1, left + 1, top + 1, light);
    LineTo(p, left + 1, top + 1, right, top + 1, light);
    LineTo(p, left, bottom - 1, right - 1, bottom - 1, dark);
    LineTo(p, right - 1, bottom - 1, right - 1, top - 1, dark);
    LineTo(p, left + 1, bottom - 2, right - 2, bottom - 2, shadow);
    LineTo(p, right - 2, bottom - 2, right - 2, top, shadow);
  } else if (!Pressed) {
    if (PointerOver && DrawBorderWhenFlat)
      GDI_DRAW::Draw3dRect(p, r, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
  } else if (!Flat) {
    GDI_DRAW::FrameRect(p, r, Sys(COLOR_BTNSHADOW));
  } else if (DrawBorderWhenFlat) {
    GDI_DRAW::Draw3dRect(
        p, r, SYS_COLOURS::SettingOrSystem(PressedBorderTopLeft, COLOR_BTNSHADOW, Button()),
        SYS_COLOURS::SettingOrSystem(PressedBorderBottomRight, COLOR_BTNHIGHLIGHT, Button()));
  }
  return BTNST_OK;
}

void BUTTONST::DrawCaption(QPainter &p, const QString &caption, const QRect &item, const QRect &captionRect,
                           bool pressed, bool disabled) {
  QRect r = item;
  // A check box stays down while checked, so its caption is not shifted.
  if (pressed && !IsCheckBox()) r.translate(PressedOffset);
  const QRect c = item;
  if (MultiLine) r.setWidth(r.width() - 4);
  QFont font = p.font();
  const bool bold = IsDefaultButton() && IsDefaultBold();
  // The weight must be set before measuring, since bold text is wider and may wrap differently.
  if (bold) font.setWeight(QFont::Bold);
  p.setFont(font);
  const int calcFlags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic;
  const QRect measured = p.fontMetrics().boundingRect(r, calcFlags, caption);
  // setSize keeps the top left corner, so a pressed offset survives the centring. With a 24 pixel
  // high item and text 14 high, the caption moves down by 5.
  r.setSize(measured.size());
  if (MultiLine) {
    r.translate((c.width() - r.width()) / 2, (c.height() - r.height()) / 2);
  } else {
    r.translate(0, (c.height() - r.height()) / 2);
    // Stretches the box back to the item's right edge, so that AlignHCenter centres across the
    // button and not within the measured width.
    r.setRight(item.right());
  }
  // The highlight copy goes first, one pixel down and right, so the shadow copy covers it and
  // leaves an engraved edge. State colours and the default underline do not apply to a disabled
  // button.
  if (disabled) {
    p.setPen(Sys(COLOR_3DHILIGHT));
    p.drawText(r.translated(1, 1), calcFlags, caption);
    p.setPen(Sys(COLOR_3DSHADOW));
    p.drawText(r, calcFlags, caption);
    return;
  }
  int fg = BTNST_COLOR_FG_OUT;
  if (PointerOver || pressed)
    fg = BTNST_COLOR_FG_IN;
  else if (Focused)
    fg = BTNST_COLOR_FG_FOCUS;
  // IsDefaultUnderlined is false in this class, so the line along the bottom row appears only for
  // a subclass that overrides it.
  if (IsDefaultUnderlined() && IsDefaultButton() && !pressed && !IsCheckBox() && !PointerOver)
    p.fillRect(item.x(), item.y() + item.height() - 1, item.width(), 1, Qt::black);
  p.setPen(Colour(fg));
  p.drawText(r, calcFlags, caption);
}
