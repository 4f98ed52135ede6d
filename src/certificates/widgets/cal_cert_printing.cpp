/*
 * Hands the certificate form three callbacks at start-up, so that it can get printer margins, show
 * messages and learn the language without depending on the layers above it.
 */
#include "certificates/widgets/cal_cert_printing.h"

#include "ui/controls/app_message_box.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/lists/winprint.h"

namespace CAL_CERT_PRINTING {

void Install(CAL_CERT_FORM::LANGUAGE_SOURCE language) {
  CAL_CERT_FORM::SetMarginsSource(
      [](int16_t &left, int16_t &top) { GetPrinterExtraMargins(&left, nullptr, &top, nullptr); });
  CAL_CERT_FORM::SetMessageHandler(
      [](const QString &text) { APP_MESSAGE_BOX::Show(text, MB_ICONEXCLAMATION); });
  CAL_CERT_FORM::SetLanguageSource(std::move(language));
}

}  // namespace CAL_CERT_PRINTING
