/*
 * Opens a certificate document from its numeric key, refuses a missing one and puts the number in
 * the title.
 */
#include "certificates/widgets/cal_cert_doc.h"

#include "foundation/string_table.h"

bool CAL_CERT_DOC::OnOpenDocument(const DOCUMENT_KEY *key) {
  const int32_t *number = GetKeyValue<int32_t>();
  if (!key || !number) return false;
  CertificateNumber = *number;
  SetTitle(u"%1 %2"_qs.arg(LoadString(292)).arg(CertificateNumber));
  return true;
}
