/*
 * Builds a small busy dialog and keeps it painted while its owner works on the UI thread. A text
 * change on the visible window paints at once and then pumps events, so timers, clicks and other
 * handlers can run inside a plain SetText call. Cancelling only sets a flag; the window stays
 * until its owner deletes it.
 */
#include "app/info_wnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "app/app.h"
#include "foundation/widgets/control_id.h"
#include "foundation/window_helpers.h"

INFO_WND::INFO_WND() : DIALOG_WITH_CLEAR(nullptr, IDD_INFO_WND) {
  setWindowTitle(QStringLiteral("Processing..."));
  setModal(false);
  auto *layout = new QVBoxLayout(this);
  Text = new QLabel(this);
  SubText = new QLabel(this);
  for (QLabel *label : {Text, SubText}) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumWidth(280);
    layout->addWidget(label);
  }
  SetControlId(Text, IDC_INFO_TEXT);
  SetControlId(SubText, IDC_INFO_SUBTEXT);
  Progress = new QProgressBar(this);
  Progress->setRange(0, 0);  // busy: the bar moves without a known end
  Progress->setTextVisible(false);
  SetControlId(Progress, IDC_INFO_PROGRESS);
  layout->addWidget(Progress);
  Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Otherwise Enter could press the button while it has the focus.
  Cancel->setAutoDefault(false);
  SetControlId(Cancel, 2);
  Cancel->hide();  // shown by ShowCancel for work that can stop; DisableCancel keeps its state
  layout->addWidget(Cancel, 0, Qt::AlignCenter);
}

bool INFO_WND::IsCancelled() const {
  const APP *app = APP::Get();
  return Cancelled || (app && app->Stopping);
}

INFO_WND::~INFO_WND() {
  if (TimerId) killTimer(TimerId);
  // The window that owned the progress gets the focus back.
  if (Owner) {
    // Owner is a QPointer, so an owner deleted meanwhile reads as null and is skipped.
    Owner->window()->activateWindow();
    Owner->setFocus();
  }
}

void INFO_WND::Show(QWidget *owner) {
  Owner = owner;
  if (!Owner && APP::Get()) Owner = APP::Get()->MainFrame;
  if (Owner && parentWidget() != Owner->window()) {
    // Qt::Dialog keeps this a window of its own rather than a widget embedded in the owner's.
    setParent(Owner->window(), windowFlags() | Qt::Dialog);
  }
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  adjustSize();
  const QRect around =
      Owner ? Owner->window()->frameGeometry()
            : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect());
  // For a 1000x800 frame at 0,0 and a 300x100 window: (499,399) - (149,49) puts the top left at
  // (350,350).
  if (around.isValid()) move(around.center() - rect().center());
  show();
  Repaint();
  if (!TimerId) TimerId = startTimer(500);
}

void INFO_WND::SetText(const QString &text) {
  Text->setText(text);
  Repaint();
}

void INFO_WND::SetSubText(const QString &text) {
  SubText->setText(text);
  Repaint();
}

QString INFO_WND::GetText() const { return Text->text(); }
QString INFO_WND::GetSubText() const { return SubText->text(); }

// Nothing enables the button again, so a later ShowCancel shows it greyed.
void INFO_WND::DisableCancel() {
  CancelDisabled = true;
  Cancel->setEnabled(false);
}

void INFO_WND::ShowCancel() {
  if (Cancel->isVisible()) return;
  connect(Cancel, &QPushButton::clicked, this, [this] {
    Cancelled = true;
    Cancel->setEnabled(false);
  });
  const bool shown = isVisible();
  // Qt applies a new modality to a visible window only after it is hidden and shown again.
  if (shown) hide();
  setWindowModality(Qt::ApplicationModal);
  Cancel->show();
  adjustSize();
  if (shown) show();
  Repaint();
}

void INFO_WND::Repaint() {
  // Texts set before Show are just stored, with no events pumped.
  if (!isVisible()) return;
  repaint();
  PumpMessages();
}

void INFO_WND::timerEvent(QTimerEvent *event) {
  if (event->timerId() != TimerId) return DIALOG_WITH_CLEAR::timerEvent(event);
  Text->setText(Text->text());
  Repaint();
}

// Deleting the window does not pass through here.
void INFO_WND::closeEvent(QCloseEvent *event) {
  // Only its owner ends it.
  event->ignore();
}
