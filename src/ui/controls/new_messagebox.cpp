/*
 * Runs a modal message box whose look comes partly from the object and partly from settings shared
 * by every box. DoModal fills in the shared defaults, has Initialise create, measure and place the
 * controls, then runs the dialog's event loop. Clicks go through OnCommand, while Enter, Escape
 * and the close box reach End directly; End stores the answer in Result and leaves the loop.
 * Set.Buttons and ButtonControls run in parallel, so an index into one is valid for the other. The
 * defaults have to be set before DoModal, which reads them as it builds the box.
 */
#include "ui/controls/new_messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "foundation/regkey.h"
#include "ui/controls/button_shader.h"
#include "ui/controls/flat_button.h"
#include "ui/controls/sys_colours.h"

namespace {

// Settings for the whole program rather than one box. An empty font, COLOUR_UNSET, a null icon and
// a shade style of 0 each mean that the default is not applied.
struct SHARED {
  std::optional<QFont> DefaultFont;
  COLORREF DefaultBackground = COLOUR_UNSET;
  int ShadeStyle = 0;
  QIcon DefaultIcon;
  bool CopyAndPin = false;
  QString PinIcon;
  QString CopyIcon;
  QString RegistryKey;
  std::function<void(uint32_t)> Help;
};

// Created on first use, so the setters work however early they are called.
SHARED &Shared() {
  static SHARED shared;
  return shared;
}

QStyle::StandardPixmap IconOf(uint32_t bits) {
  switch (bits) {
    case MB_ICONHAND:
      return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION:
      return QStyle::SP_MessageBoxQuestion;
    case MB_ICONEXCLAMATION:
      return QStyle::SP_MessageBoxWarning;
    default:
      return QStyle::SP_MessageBoxInformation;
  }
}

// The copy or pin button: its icon, else the text.
void PrepareFlat(FLAT_BUTTON *b, const QString &tip, const QString &icon, const QString &text) {
  b->BorderStyle = 1;
  b->DrawFocus = false;
  b->SetTooltipText(tip);
  b->SetHandCursor();
  // An icon that is not named or does not load gives a null image, and the button falls back to
  // its text.
  const QImage image = icon.isEmpty() ? QImage() : QImage(icon);
  if (!image.isNull())
    b->SetIcon(image, true);
  else
    b->setText(text);
  b->setFocusPolicy(Qt::TabFocus);
}

}  // namespace

NEW_MESSAGEBOX::NEW_MESSAGEBOX(QWidget *owner, const QString &text, const QString &caption, uint32_t style,
                               uint32_t helpId)
    : QDialog(owner),
      Text(text),
      Caption(caption.isEmpty() ? QApplication::applicationDisplayName() : caption),
      Style(style),
      HelpId(helpId),
      Owner(owner),
      ShaderPtr(std::make_unique<BUTTON_SHADER>()) {}

// The shader is cleared while the buttons still exist; Qt deletes child widgets later, in the base
// class destructor.
NEW_MESSAGEBOX::~NEW_MESSAGEBOX() { ShaderPtr->Clear(); }

// The font is copied, so the caller's need not outlive the call; null removes the default.
void NEW_MESSAGEBOX::SetDefaultFont(const QFont *font) {
  Shared().DefaultFont = font ? std::optional<QFont>(*font) : std::nullopt;
}
void NEW_MESSAGEBOX::SetDefaultBackgroundColour(COLORREF colour) { Shared().DefaultBackground = colour; }
void NEW_MESSAGEBOX::SetButtonShade(int style) { Shared().ShadeStyle = style; }
void NEW_MESSAGEBOX::SetDefaultIcon(const QIcon &icon) { Shared().DefaultIcon = icon; }
void NEW_MESSAGEBOX::SetHelpHandler(std::function<void(uint32_t)> handler) {
  Shared().Help = std::move(handler);
}

void NEW_MESSAGEBOX::EnableCopyAndPin(const QString &pinIcon, const QString &copyIcon,
                                      const QString &registryKey) {
  SHARED &s = Shared();
  s.CopyAndPin = true;
  s.PinIcon = pinIcon;
  s.CopyIcon = copyIcon;
  s.RegistryKey = registryKey;
}

void NEW_MESSAGEBOX::DisableCopyAndPin() { Shared().CopyAndPin = false; }

void NEW_MESSAGEBOX::SetBackgroundColour(COLORREF colour) {
  Background = colour;
  // The text, check box and buttons take the colours that go with the background.
  setPalette(SYS_COLOURS::PaletteForBackground(SYS_COLOURS::ToQColor(colour)));
  setAutoFillBackground(true);
}

// The default hook changes nothing, so a button keeps its USER_BUTTON defaults. A derived box that
// uses the MB_USERBUTTONS styles overrides it; numbers start at 1.
void NEW_MESSAGEBOX::GetUserButton(int, int &, QString &, bool &, bool &) {}

// Null when no button has the id.
QPushButton *NEW_MESSAGEBOX::ButtonById(int id) const {
  for (size_t i = 0; i < ButtonControls.size(); ++i)
    if (Set.Buttons[i].Id == id) return ButtonControls[i];
  return nullptr;
}

int NEW_MESSAGEBOX::DoModal() { return DoModalWithCheckBox(QString(), nullptr); }

int NEW_MESSAGEBOX::DoModalWithCheckBox(const QString &checkText, bool *state) {
  // Noted before the box takes the focus, so that it can be given back afterwards.
  QWidget *focus = QApplication::focusWidget();
  // A colour or font set on this box wins over the shared default.
  if (!Background && Shared().DefaultBackground != COLOUR_UNSET)
    SetBackgroundColour(Shared().DefaultBackground);
  if (!BoxFont && Shared().DefaultFont) BoxFont = Shared().DefaultFont;
  CheckText = checkText;
  // A null text means no check box, while an empty one still makes a box without a label. With a
  // text but no state the box starts unchecked and its value is dropped.
  CheckState = checkText.isNull() ? nullptr : state;
  if (!Shared().DefaultIcon.isNull()) setWindowIcon(Shared().DefaultIcon);
  Initialise();
  // 0 stands for "not answered yet"; closeEvent relies on it.
  Result = 0;
  exec();
  // Written back whichever button ended the box, Cancel included.
  if (CheckBox && CheckState) *CheckState = CheckBox->isChecked();
  if (Owner) (focus ? focus : Owner)->setFocus();
  return Result;
}

// Runs once per object, as it adds its controls to ButtonControls. The order matters: the font
// comes before all measuring, the copy and pin buttons before the text because their width limits
// it, and the button set before the controls made from it.
void NEW_MESSAGEBOX::Initialise() {
  setWindowTitle(Caption);
  if (BoxFont) setFont(*BoxFont);
  std::vector<USER_BUTTON> user;
  const uint32_t type = Style & MB_TYPEMASK;
  if (type >= MB_USERBUTTONS2 && type <= MB_USERBUTTONS4) {
    // The style gives the count: MB_USERBUTTONS3 is 0xB, and 0xB - 0xA + 2 = 3 buttons.
    for (int i = 1; i <= int(type - MB_USERBUTTONS2 + 2); ++i) {
      USER_BUTTON b;
      GetUserButton(i, b.Id, b.Text, b.IsDefault, b.IsEscape);
      user.push_back(b);
    }
  }
  Set = BuildButtonSet(Style, user);
  // The icon bits are replaced in Style itself, so the code below sees the icon in effect.
  Style = (Style & ~MB_ICONMASK) | EffectiveIconBits(Style);
  const QSize units = DialogUnits(font());
  const uint32_t iconBits = Style & MB_ICONMASK;
  QSize iconSize;
  // Icon values above 0x40 get no label, and iconSize then stays at QSize's default of -1 by -1,
  // which is what MaxTextWidth and LayOut receive.
  if (iconBits <= MB_ICONASTERISK) {
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    IconLabel = new QLabel(this);
    IconLabel->setPixmap(style()->standardIcon(IconOf(iconBits), nullptr, this).pixmap(extent, extent));
    iconSize = QSize(extent, extent);
  }
  const QScreen *screen = QApplication::primaryScreen();
  if (Shared().CopyAndPin) CreateCopyAndPin();
  const int pinWidth = PinBtn ? PinBtn->width() : 0;
  const int maxWidth = MaxTextWidth(screen ? screen->geometry().width() : 1024, iconSize.width(),
                                    units.width(), PinReserve(pinWidth));
  const QFontMetrics fm(font());
  const QSize textSize = fm.boundingRect(QRect(0, 0, maxWidth, maxWidth), Qt::TextWordWrap, Text).size();
  TextLabel = new QLabel(this);
  // Without this the label could take a message containing tags for rich text, and it would no
  // longer fit the size measured for plain text.
  TextLabel->setTextFormat(Qt::PlainText);
  TextLabel->setText(Text);
  TextLabel->setWordWrap(true);
  TextLabel->setAlignment((Style & MB_RIGHT) ? (Qt::AlignRight | Qt::AlignTop)
                                             : (Qt::AlignLeft | Qt::AlignTop));
  if (Style & MB_RTLREADING) TextLabel->setLayoutDirection(Qt::RightToLeft);
  TextLabel->setTextInteractionFlags(Qt::NoTextInteraction);
  QSize checkSize;
  if (!CheckText.isNull()) {
    CheckBox = new QCheckBox(CheckText, this);
    CheckBox->setChecked(CheckState && *CheckState);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, CheckBox);
    // The indicator and its gap count as one and a half indicator widths, 24 for one of 16; the
    // style's own size hint wins where it is larger.
    checkSize = QSize(fm.horizontalAdvance(CheckText) + indicator * 3 / 2, fm.height());
    checkSize = checkSize.expandedTo(QSize(0, CheckBox->sizeHint().height()));
    checkSize.setWidth(std::max(checkSize.width(), CheckBox->sizeHint().width()));
  }
  QSize largest;
  // All buttons share one size, taken from the widest and tallest caption. The flag keeps the & of
  // a shortcut from being counted as a character.
  for (const MSGBOXBTN &b : Set.Buttons) largest = largest.expandedTo(fm.size(Qt::TextShowMnemonic, b.Text));
  const QSize buttonSize = ButtonSize(units.width(), units.height(), largest);
  for (const MSGBOXBTN &b : Set.Buttons) {
    auto *button = new QPushButton(b.Text, this);
    // The box answers Enter itself (on the focused button, else the default), so no button
    // takes it as an automatic default.
    button->setAutoDefault(false);
    // Copied because the connection outlives the loop variable.
    const int id = b.Id;
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    ButtonControls.push_back(button);
  }
  LAYOUT_INPUT in;
  in.UnitsX = units.width();
  in.UnitsY = units.height();
  in.Icon = iconSize;
  in.Text = textSize;
  in.CheckBox = checkSize;
  in.Button = buttonSize;
  in.ButtonCount = int(Set.Buttons.size());
  in.CopyAndPin = Shared().CopyAndPin;
  in.PinWidth = pinWidth;
  in.RightButtons = Style & MB_RIGHTBUTTONS;
  const LAYOUT layout = LayOut(in);
  if (IconLabel) IconLabel->setGeometry(QRect(layout.Icon, iconSize));
  TextLabel->setGeometry(QRect(layout.Text, textSize));
  if (CheckBox) CheckBox->setGeometry(QRect(layout.CheckBox, checkSize));
  for (size_t i = 0; i < ButtonControls.size(); ++i)
    ButtonControls[i]->setGeometry(QRect(layout.Buttons[i], buttonSize));
  if (Shared().CopyAndPin) PlaceCopyAndPin(layout, layout.Buttons.empty() ? 0 : layout.Buttons[0].y());
  // The size has to be final before the move below, which centres by it. With the owner's centre
  // at (500, 400), a 300 by 200 box has its own at (149, 99) and goes to (351, 301).
  setFixedSize(layout.Client);
  if (Owner)
    move(Owner->geometry().center() - rect().center());
  else if (screen)
    move(screen->geometry().center() - rect().center());

  // Window flags are changed before exec shows the box, as changing them on a visible window hides
  // it.
  if (Style & MB_TOPMOST) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (Style & MB_SYSTEMMODAL) setWindowModality(Qt::ApplicationModal);
  if (Shared().ShadeStyle != 0) ShaderPtr->Shade(this, Shared().ShadeStyle);
  // Without an escape button the close box does nothing, so it is not offered.
  if (Set.EscapeId == -1) setWindowFlag(Qt::WindowCloseButtonHint, false);
  if (!(Style & MB_NOBEEP)) QApplication::beep();
  // If no button has the default id, the focus is left to Qt.
  if (QPushButton *def = ButtonById(Set.DefaultId)) {
    def->setDefault(true);
    def->setFocus();
  }
  if (Style & MB_SETFOREGROUND) {
    raise();
    activateWindow();
  }
}

// Only creates and sizes the two buttons, since the text width depends on the pin button;
// PlaceCopyAndPin moves them once the layout is known.
void NEW_MESSAGEBOX::CreateCopyAndPin() {
  const SHARED &s = Shared();
  CopyBtn = new FLAT_BUTTON(this);
  PrepareFlat(CopyBtn, QStringLiteral("Copy to Clipboard"), s.CopyIcon, QStringLiteral("Copy"));
  PinBtn = new FLAT_BUTTON(this);
  PrepareFlat(PinBtn, QStringLiteral("Pin Message"), s.PinIcon, QStringLiteral("Pin"));
  CopyBtn->SizeToContent();
  PinBtn->SizeToContent();
  connect(CopyBtn, &QPushButton::clicked, this, [this] { OnCommand(IDC_MSGBOX_COPY); });
  connect(PinBtn, &QPushButton::clicked, this, [this] { OnCommand(IDC_MSGBOX_PIN); });
}

void NEW_MESSAGEBOX::PlaceCopyAndPin(const LAYOUT &layout, int buttonsTop) {
  const int W = layout.Client.width();
  // Both keep 8 pixels from the right edge: in a box 400 wide a button of 50 starts at 342. Copy
  // lines up with the button row, Pin sits at the top.
  CopyBtn->move(W - 8 - CopyBtn->width(), buttonsTop);
  PinBtn->move(W - 8 - PinBtn->width(), 5);
  // Made first for their size, they still come after the box's own buttons in the tab order.
  QWidget *previous = ButtonControls.empty() ? static_cast<QWidget *>(CheckBox) : ButtonControls.back();
  if (previous) QWidget::setTabOrder(previous, CopyBtn);
  QWidget::setTabOrder(CopyBtn, PinBtn);
}

// Help, pin and copy leave the box open, -1 and the check box do nothing, and any other id is the
// answer and closes it.
void NEW_MESSAGEBOX::OnCommand(int id) {
  if (id == IDHELP) {
    if (Shared().Help) Shared().Help(HelpId);
  } else if (id == IDC_MSGBOX_PIN) {
    Pin();
  } else if (id == IDC_MSGBOX_COPY) {
    Copy();
  } else if (id != -1 && id != IDC_MSGBOX_CHECKBOX) {
    End(id);
  }
}

void NEW_MESSAGEBOX::End(int id) {
  // DoModal returns this value, not the dialog's own result code, so each way out has to pass
  // through here.
  Result = id;
  done(id);
}

void NEW_MESSAGEBOX::Copy() {
  // Only the message text: no caption, no button names.
  if (QClipboard *clipboard = QApplication::clipboard()) clipboard->setText(Text);
}

void NEW_MESSAGEBOX::Pin() {
  const SHARED &s = Shared();
  // The floating window gets the text, font and colour of this box but not the box as a parent. An
  // unset background is passed as COLOUR_UNSET.
  auto *wnd = new NEW_MESSAGEBOX_FLOAT_WND(Text, font(), Background.value_or(COLOUR_UNSET), s.RegistryKey,
                                           s.PinIcon, s.CopyIcon);
  wnd->show();
}

// Enter answers with the focused button of the set, or with the default id when the focus is
// elsewhere in the box, such as on the check box. With no focus at all the key goes on to QDialog.
void NEW_MESSAGEBOX::keyPressEvent(QKeyEvent *event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    QWidget *focus = focusWidget();
    for (size_t i = 0; i < ButtonControls.size(); ++i) {
      if (ButtonControls[i] == focus) {
        ButtonControls[i]->setDefault(true);
        End(Set.Buttons[i].Id);
        return;
      }
    }
    if (focus) {
      End(Set.DefaultId);
      return;
    }
  } else if (key == Qt::Key_Escape || key == Qt::Key_Cancel) {
    // Without an escape button the key is swallowed, and the box stays until a button is chosen.
    if (Set.EscapeId != -1) End(Set.EscapeId);
    return;
  }
  QDialog::keyPressEvent(event);
}

// Replaces QDialog's reject without calling it, so a dismissal is reported as the escape button's
// id, or refused when there is none.
void NEW_MESSAGEBOX::reject() {
  if (Set.EscapeId != -1) End(Set.EscapeId);
}

void NEW_MESSAGEBOX::closeEvent(QCloseEvent *event) {
  // End makes Result non-zero, so the test below accepts the close; if it is still 0, the box has
  // no escape answer and stays open.
  if (Result == 0 && Set.EscapeId != -1) End(Set.EscapeId);
  if (Result == 0)
    event->ignore();
  else
    event->accept();
}
