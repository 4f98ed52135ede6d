#pragma once
// The certificate texts offered for an extra result: the certificate language's as-found and
// as-left texts. UI thread.
#include <QString>

namespace CERT_TEXTS {

void AsFoundAndAsLeft(QString &asFound, QString &asLeft);

}  // namespace CERT_TEXTS
