/*
 * Keeps a sample certificate and shows it in a separate preview window. The setters change the
 * form and ask for a repaint, and the window draws that same form at the owner's zoom, so both
 * work on one state. LoadSettings belongs before Create, since it fetches the saved zoom and loads
 * the certificate. Size and zoom are written back when the window is destroyed, whether the user
 * closes it or Destroy does.
 */
#include "certificates/widgets/options_preview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "certificates/widgets/cal_cert_paint.h"
#include "certificates/widgets/form_view.h"
#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"

namespace {

constexpr int IDS_PREVIEW = 162;
const QString ZOOM_VALUE = QStringLiteral("ZoomFactor");
const QString SIZE_VALUE = QStringLiteral("PreviewSize");

REGKEY SettingsKey() { return REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey()); }

bool HasZoomModifier(Qt::KeyboardModifiers modifiers) {
  return modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
}

}  // namespace

// The window itself: paints the sample page through the owner's form, zooms on click and gives
// its size and zoom to the owner to keep as it goes.
class OPTIONS_PREVIEW_WINDOW::WND : public QWidget {
 public:
  WND(OPTIONS_PREVIEW_WINDOW &owner, QWidget *parent)
      : QWidget(parent,
                Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
        Owner(owner) {
    // Closing must delete the window, not just hide it, because the settings are saved in its
    // destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and the cursor would not follow
    // Shift and Control.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setWindowTitle(LoadString(IDS_PREVIEW));
    UpdateCursor(Qt::NoModifier);
  }
  // Reads and writes through Owner, so the owner has to outlive the window. geometry() leaves out
  // the window frame, as does the resize() in Create, so the size does not creep from one run to
  // the next.
  ~WND() override { Owner.SaveSettings(geometry()); }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The scale is on the painter before the form draws, so the form itself knows nothing of the
    // zoom.
    painter.scale(Owner.ZoomFactor, Owner.ZoomFactor);
    Owner.Form.SetPageToShow(1);
    PaintCertificatePage(Owner.Form, painter, this);
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // A reference, so each click changes the owner's zoom directly, and that is the value saved
    // later.
    double &zoom = Owner.ZoomFactor;
    if (HasZoomModifier(event->modifiers())) {
      // Tested before the step, as in FORM_VIEW: from 1.0, three clicks reach about 0.296 and the
      // next one beeps. Zooming in likewise can pass 20 once, ending near 25.6.
      if (zoom >= 0.3) {
        zoom *= 2.0 / 3.0;
        update();
      } else {
        QApplication::beep();
      }
    } else if (zoom <= 20) {
      zoom *= 1.5;
      update();
    } else {
      QApplication::beep();
    }
  }
  void mouseMoveEvent(QMouseEvent *event) override { UpdateCursor(event->modifiers()); }
  void keyPressEvent(QKeyEvent *event) override {
    UpdateCursor(event->modifiers());
    QWidget::keyPressEvent(event);
  }
  void keyReleaseEvent(QKeyEvent *event) override {
    UpdateCursor(event->modifiers());
    QWidget::keyReleaseEvent(event);
  }

 private:
  void UpdateCursor(Qt::KeyboardModifiers modifiers) {
    static const QCursor zoomIn = FORM_VIEW::ZoomCursor(true);
    static const QCursor zoomOut = FORM_VIEW::ZoomCursor(false);
    setCursor(HasZoomModifier(modifiers) ? zoomOut : zoomIn);
  }

  OPTIONS_PREVIEW_WINDOW &Owner;
};

OPTIONS_PREVIEW_WINDOW::OPTIONS_PREVIEW_WINDOW() = default;

// Destroying the window here, while the form and the zoom still exist, lets its destructor save
// them through this object.
OPTIONS_PREVIEW_WINDOW::~OPTIONS_PREVIEW_WINDOW() { Destroy(); }

void OPTIONS_PREVIEW_WINDOW::LoadSettings() {
  // Stays at 1.0 if nothing usable is stored.
  ZoomFactor = 1.0;
  double stored = 0;
  // Any positive number is taken (a zoom beyond the clicks' range only beeps); a zero would
  // never grow back and a value that is no number would draw nothing.
  if (SettingsKey().ReadDouble(ZOOM_VALUE, stored) && std::isfinite(stored) && stored > 0)
    ZoomFactor = stored;
  Form.LoadCertificate(0);
}

void OPTIONS_PREVIEW_WINDOW::SetLogoFile(const QString &path) {
  Form.SetLogoFileName(path);
  Repaint();
}

void OPTIONS_PREVIEW_WINDOW::SetImageLeft(double centimetres) {
  Form.SetImageLeft(centimetres);
  Repaint();
}

void OPTIONS_PREVIEW_WINDOW::SetImageTop(double centimetres) {
  Form.SetImageTop(centimetres);
  Repaint();
}

void OPTIONS_PREVIEW_WINDOW::SetImageWidth(double centimetres) {
  Form.SetImageWidth(centimetres);
  Repaint();
}

void OPTIONS_PREVIEW_WINDOW::Repaint() {
  // The setters may be called before Create; the form keeps the values for the first paint.
  if (Window) Window->update();
}

void OPTIONS_PREVIEW_WINDOW::Create(QWidget *parent, QPoint topLeft) {
  // A second call only brings the existing window forward; parent and topLeft are then ignored.
  if (Window) return Show();
  QSize size(DEFAULT_WIDTH, DEFAULT_HEIGHT);
  int32_t stored[4] = {0, 0, 0, 0};
  if (SettingsKey().ReadBinary(SIZE_VALUE, stored, sizeof stored)) {
    // Only the size is restored: 100, 80, 500, 680 gives 400 by 600, while the position comes from
    // the caller. An empty or inverted rectangle leaves the default size.
    const QSize last(stored[2] - stored[0], stored[3] - stored[1]);
    if (last.width() > 0 && last.height() > 0) size = last;
  }
  Window = new WND(*this, parent);
  Window->resize(size);
  Window->move(topLeft);
  Window->show();
}

QWidget *OPTIONS_PREVIEW_WINDOW::GetWindow() const { return Window.data(); }

void OPTIONS_PREVIEW_WINDOW::Show() {
  if (!Window) return;
  Window->show();
  Window->raise();
}

void OPTIONS_PREVIEW_WINDOW::Destroy() {
  // The window saves its size and zoom as it goes.
  delete Window.data();
}

// The far edges are left plus width and top plus height, because QRect::right() is one less: a
// rectangle at 100 that is 400 wide stores 500, where right() gives 499. Create then gets the
// exact width back by subtracting.
void OPTIONS_PREVIEW_WINDOW::SaveSettings(const QRect &rect) const {
  REGKEY key = SettingsKey();
  // Left, top, right and bottom as the system gives a window's rectangle (right and bottom
  // exclusive); only the width and height are read back.
  const int32_t stored[4] = {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
  key.WriteBinary(SIZE_VALUE, stored, sizeof stored);
  key.WriteDouble(ZOOM_VALUE, ZoomFactor);
}
