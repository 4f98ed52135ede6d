/*
 * Builds the About box and the splash window in code, with one class choosing the layout by
 * template id. The constructors create the labels empty and tag them with control ids; the first
 * show event then looks them up by id and fills in the version texts. The logo is not a widget:
 * paintEvent draws it where an empty placeholder keeps room in the layout. The splash sets its own
 * text, size and position in Show and paints at once, without waiting for the event loop.
 */
#include "app/about_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/app_images.h"
#include "database/connection_pool.h"
#include "foundation/clock.h"
#include "foundation/edition.h"
#include "foundation/string_table.h"
#include "foundation/version_info.h"
#include "foundation/widgets/control_id.h"
#include "foundation/window_helpers.h"
#include "ui/controls/app_ui_services.h"
#include "ui/controls/flat_button.h"
#include "ui/controls/link_opener.h"
#include "ui/controls/msgbox_styles.h"

namespace {

// What this program is built with, as the about box credits it.
const char *const kCreditLine =
    "This software uses Qt, unixODBC, SQLite and the SQLite ODBC driver, and the PostgreSQL ODBC "
    "driver for server databases; through Qt it is based in part on the work of the Independent "
    "JPEG Group and of the FreeType Team.";

// The parent owns the label. With id 0 no control id is set, which suits fixed text that nobody
// looks up later, such as the credit line.
QLabel *AddLabel(QWidget *parent, int id, const QString &text = QString()) {
  auto *label = new QLabel(text, parent);
  if (id) SetControlId(label, id);
  return label;
}

}  // namespace

// ---- ABOUT_DIALOG ----

ABOUT_DIALOG::ABOUT_DIALOG(int templateId, int descriptionId, int versionId, int legalId, QWidget *parent)
    : QDialog(parent),
      TemplateId(templateId),
      DescriptionId(descriptionId),
      VersionId(versionId),
      LegalId(legalId) {}

// Also answers false when the id belongs to no control or to one that is not a QLabel, so callers
// may pass ids that the current layout lacks.
bool ABOUT_DIALOG::SetVersionText(int controlId, const QString &name, const QString &prefix) {
  auto *label = qobject_cast<QLabel *>(FindControl(this, controlId));
  if (!label) return false;
  QString value;
  if (!VERSION_INFO().GetString(name, value)) return false;
  label->setText(prefix + value);
  return true;
}

// An id of 0 skips that text. The splash passes all three ids but has none of these labels, so
// each call answers false and changes nothing.
void ABOUT_DIALOG::OnInitDialog() {
  if (DescriptionId) SetVersionText(DescriptionId, QStringLiteral("FileDescription"));
  if (VersionId) SetVersionText(VersionId, QStringLiteral("FileVersion"), QStringLiteral("Version "));
  if (LegalId) SetVersionText(LegalId, QStringLiteral("LegalCopyright"));
}

// Filling waits for the first show because a virtual call from the base constructor would not
// reach the derived OnInitDialog. The flag is set before the call, so hiding and showing the
// dialog again does not repeat the work.
void ABOUT_DIALOG::showEvent(QShowEvent *event) {
  if (!Initialised) {
    Initialised = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

// ---- MY_ABOUT_DIALOG ----

int MY_ABOUT_DIALOG::BrandTemplateId() {
  if (EDITION::IsQuorin()) return IDD_ABOUT_QUORIN;
  if (EDITION::IsZentu()) return IDD_ABOUT_ZENTU;
  if (EDITION::IsVorn()) return IDD_ABOUT_VORN;
  return 0;
}

QString MY_ABOUT_DIALOG::BrandWebAddress() {
  if (EDITION::IsQuorin()) return QStringLiteral(ZEP_WEB_ADDRESS_QUORIN);
  if (EDITION::IsZentu()) return QStringLiteral(ZEP_WEB_ADDRESS_ZENTU);
  if (EDITION::IsVorn()) return QStringLiteral(ZEP_WEB_ADDRESS_VORN);
  return QString();
}

MY_ABOUT_DIALOG::MY_ABOUT_DIALOG(int templateId, QWidget *parent)
    : ABOUT_DIALOG(templateId, IDC_ABOUT_DESCRIPTION, IDC_ABOUT_VERSION, IDC_ABOUT_LEGAL, parent) {
  // Every id except IDD_SPLASH gets the About layout, including the 0 that BrandTemplateId answers
  // for another brand.
  if (templateId == IDD_SPLASH) {
    BuildSplashLayout();
  } else {
    BuildAboutLayout();
  }
  if (APP_UI::IsShadedTheme()) {
    // The dialog's own colour, with text that stands out on it whatever the desktop's palette.
    const COLORREF c = APP_UI::BackgroundColour();
    // Starting from the current palette keeps the desktop's values for the roles not set here. The
    // child widgets inherit the result.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(int(RgbRed(c)), int(RgbGreen(c)), int(RgbBlue(c))));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
  }
}

void MY_ABOUT_DIALOG::BuildAboutLayout() {
  auto *layout = new QGridLayout(this);
  Placeholder = new QWidget(this);
  SetControlId(Placeholder, IDC_PICTURE);
  // The widget is empty, so only this fixed size keeps the texts clear of the picture drawn here
  // later.
  Placeholder->setFixedSize(LOGO_WIDTH, LOGO_HEIGHT);
  layout->addWidget(Placeholder, 0, 0, 4, 1, Qt::AlignTop);
  QLabel *description = AddLabel(this, IDC_ABOUT_DESCRIPTION);
  QFont bold = description->font();
  bold.setBold(true);
  description->setFont(bold);
  layout->addWidget(description, 0, 1);
  layout->addWidget(AddLabel(this, IDC_ABOUT_VERSION), 1, 1);
  QLabel *legal = AddLabel(this, IDC_ABOUT_LEGAL);
  legal->setWordWrap(true);
  layout->addWidget(legal, 2, 1);
  WebLink = new URLLINK_BUTTON(this);
  SetControlId(WebLink, IDC_WEB_LINK);
  WebLink->SetCaption(BrandWebAddress());
  WebLink->OpenOnClick = false;  // the click comes here (OnWebLink)
  layout->addWidget(WebLink, 3, 1, Qt::AlignLeft | Qt::AlignTop);
  QLabel *credit = AddLabel(this, 0, QString::fromLatin1(kCreditLine));
  credit->setWordWrap(true);
  layout->addWidget(credit, 4, 0, 1, 2);
  auto *buttons = new QHBoxLayout;
  auto *database = new QPushButton(QStringLiteral("Database File..."), this);
  SetControlId(database, IDC_DATABASE_INFO);
  // Push buttons in a QDialog are auto-default, so focus alone would make this one the default in
  // place of OK.
  database->setAutoDefault(false);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  SetControlId(ok, 1);
  ok->setDefault(true);
  buttons->addWidget(database);
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons, 5, 0, 1, 2);
  layout->setColumnMinimumWidth(1, 260);
  connect(database, &QPushButton::clicked, this, &MY_ABOUT_DIALOG::OnDatabaseInfo);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(WebLink, &QPushButton::clicked, this, &MY_ABOUT_DIALOG::OnWebLink);
}

// WebLink stays null in this layout, which OnInitDialog checks for. The text label stays empty
// until SPLASH_WND::Show fills it.
void MY_ABOUT_DIALOG::BuildSplashLayout() {
  auto *layout = new QVBoxLayout(this);
  Placeholder = new QWidget(this);
  SetControlId(Placeholder, IDC_PICTURE);
  Placeholder->setFixedSize(LOGO_WIDTH, LOGO_HEIGHT);
  layout->addWidget(Placeholder, 0, Qt::AlignHCenter);
  QLabel *text = AddLabel(this, IDC_SPLASH_TEXT);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  layout->setContentsMargins(24, 24, 24, 18);
}

// Runs after the layout is built, so the link already has its caption when SetUpLinkButton sizes
// it to the text. Without an application object the window title is left alone.
void MY_ABOUT_DIALOG::OnInitDialog() {
  ABOUT_DIALOG::OnInitDialog();
  if (WebLink) SetUpLinkButton(WebLink, QString());
  APP_UI::ShadeButtons(this, Shader);
  if (const APP *app = APP::Get()) setWindowTitle(app->AppName);
  setWindowIcon(ResourceIcon(IDR_MAINFRAME_ICON));
}

void MY_ABOUT_DIALOG::OnWebLink() {
  // Only web and mail addresses are opened; another brand's empty address opens nothing.
  const QString address = BrandWebAddress();
  if (!address.isEmpty()) LINK_OPENER::Open(address);
}

void MY_ABOUT_DIALOG::OnDatabaseInfo() {
  QString name;
  {
    // The inner block ends the connection's life before the modal box opens, so it is not held
    // while the user reads.
    POOLED_CONNECTION connection;
    if (!connection->GetServerName(name)) return;  // nothing to show
  }
  if (APP *app = APP::Get()) app->DoMessageBox(name, MB_OK | MB_ICONINFORMATION);
}

// The logo is loaded for the current device pixel ratio at each paint, so it follows the window to
// a screen with another scale. If there is none, the method ends before the frame too.
void MY_ABOUT_DIALOG::paintEvent(QPaintEvent *event) {
  QDialog::paintEvent(event);
  const QPixmap logo = LoadBitmapResource(IDB_LOGO, devicePixelRatioF());
  if (logo.isNull()) return;
  // Worked out at the first paint, since the placeholder has its final position only after layout.
  // The size is in logical units: a 400 by 200 pixmap at ratio 2 takes 200 by 100.
  if (PictureRect.isNull() && Placeholder) {
    // The placeholder (which paints nothing) keeps the place; the picture takes its rectangle.
    PictureRect = QRect(Placeholder->geometry().topLeft(), logo.deviceIndependentSize().toSize());
  }
  QPainter p(this);
  p.drawPixmap(PictureRect.topLeft(), logo);
  if (TemplateId == IDD_SPLASH) {
    // A frameless window: its own edge sets it off from what lies behind.
    p.setPen(palette().color(QPalette::Dark));
    // A one-pixel outline falls one pixel beyond the rectangle's width and height. In a window 300
    // wide, the reduced rectangle puts the right edge on column 299, the last visible one.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// ---- SPLASH_WND ----

SPLASH_WND::SPLASH_WND() : MY_ABOUT_DIALOG(IDD_SPLASH, nullptr) {
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  // Keeps the splash from taking the focus from the window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  Created = CLOCK::TickMs();
}

void SPLASH_WND::Show(QWidget *parent) {
  // The flags are passed again because setParent without them clears the window flags, and the
  // splash would become a child inside the parent.
  if (parent) setParent(parent, windowFlags());
  setWindowIcon(ResourceIcon(IDR_MAINFRAME_ICON));
  const int textId = EDITION::IsVexa() ? 165 : EDITION::IsZep() ? 166 : 168;
  if (auto *text = qobject_cast<QLabel *>(FindControl(this, IDC_SPLASH_TEXT)))
    text->setText(LoadString(textId));
  // The text must be set before this and the move must follow it, as centring uses the final size.
  // With 1920 by 1040 available at the origin, a 300 by 200 window goes to (810, 420).
  adjustSize();
  if (const QScreen *screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  // show() only queues the painting; repaint() does it now, and pumping handles the waiting window
  // events, so the picture appears while start-up keeps this thread busy.
  repaint();
  PumpMessages();
}

QString SPLASH_WND::GetText() const {
  const auto *text = qobject_cast<const QLabel *>(FindControl(this, IDC_SPLASH_TEXT));
  return text ? text->text() : QString();
}

void SetUpLinkButton(URLLINK_BUTTON *button, const QString &tip) {
  if (!button) return;
  button->SizeToText(nullptr, true, true);
  // Blue is in the high byte and red in the low one, as in a COLORREF.
  button->SetTextColour(0xFF0000u);     // blue
  button->SetHotTextColour(0xFF00FFu);  // magenta
  if (tip.isEmpty()) return;
  // The whole caption must match, in any case: "Pick" gets the key hint, "Pick..." does not.
  if (button->text().compare(QStringLiteral("pick"), Qt::CaseInsensitive) == 0) {
    button->SetTooltipText(tip + QStringLiteral(" (F7)"));
  } else {
    button->SetTooltipText(tip);
  }
}
