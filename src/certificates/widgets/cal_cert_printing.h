#pragma once
// Connects the certificate form to the layers above it at start-up: the printing engine's extra
// printer margins, the application's message box for what the form has to say, and the
// application's certificate language. User-interface thread, once.
#include "certificates/cal_cert_form.h"

namespace CAL_CERT_PRINTING {

void Install(CAL_CERT_FORM::LANGUAGE_SOURCE language);

}  // namespace CAL_CERT_PRINTING
