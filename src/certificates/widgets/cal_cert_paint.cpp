#include "certificates/widgets/cal_cert_paint.h"

#include <QMetaObject>

#include "certificates/widgets/form_screen_devices.h"

bool PaintCertificatePage(CAL_CERT_FORM &form, QPainter &painter, QWidget *window) {
  form.HoldMessages(true);
  bool drawn = false;
  {
    FORM_WIDGET_DEVICE device(painter);
    QString printer;
    drawn = form.Output(false, printer, &device);
  }
  form.HoldMessages(false);
  if (!drawn) {
    // Whatever a pass cut short left behind goes: the page stays empty until the form can draw.
    // The fill covers the device, within whatever clip the window set (its sheet).
    painter.save();
    painter.resetTransform();
    painter.fillRect(QRect(0, 0, painter.device()->width(), painter.device()->height()), Qt::white);
    painter.restore();
  }
  const QString message = form.TakeHeldMessage();
  if (!message.isEmpty())
    QMetaObject::invokeMethod(window, [message] { CAL_CERT_FORM::ShowMessage(message); }, Qt::QueuedConnection);
  return drawn;
}
