#pragma once
// A certificate page drawn in a window's paint event (the certificate view, the options
// preview). What the form has to say while it draws (a template that cannot run, a missing
// certificate) is shown once the paint is over, never from inside it: a message box there would
// let the window repaint, and so enter the form and open a second painter, while the first paint
// still runs. A page that could not be drawn is left empty. UI thread only.
#include <QPainter>
#include <QWidget>

#include "certificates/cal_cert_form.h"

// Draws the form's page to show on the painter of window's paint event; false when it could not
// be drawn, the painter's device then filled white within its clip.
bool PaintCertificatePage(CAL_CERT_FORM &form, QPainter &painter, QWidget *window);
