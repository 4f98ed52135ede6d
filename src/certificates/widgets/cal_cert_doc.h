#pragma once
// CAL_CERT_DOC: the document of a certificate window; its key is the certificate number
// (KEY_RECORD<int32_t>), and its title "Certificate <number>". Made by the certificate template;
// UI thread only.
#include <cstdint>

#include "certificates/widgets/form_doc.h"

class CAL_CERT_DOC : public FORM_DOC {
  Q_OBJECT
 public:
  using KEY = KEY_RECORD<int32_t>;
  using FORM_DOC::FORM_DOC;
  int32_t GetCertificateNumber() const { return CertificateNumber; }

 protected:
  // A certificate document opens only with a number (never empty).
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;

 private:
  int32_t CertificateNumber = 0;
};
