/*
 * Fills both references from the string table, looked up anew on every call.
 */
#include "certificates/widgets/cert_texts.h"

#include "foundation/string_table.h"

namespace CERT_TEXTS {

void AsFoundAndAsLeft(QString &asFound, QString &asLeft) {
  asFound = LoadString(146);
  asLeft = LoadString(147);
}

}  // namespace CERT_TEXTS
