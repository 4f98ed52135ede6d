/*
 * Decides by scheme whether an address may go to the desktop, and hands it over if so. Open parses
 * the text just as IsOpenable did, so the address checked is the address opened.
 */
#include "ui/controls/link_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace LINK_OPENER {

bool IsOpenable(const QString &address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  // A mail address has no host; its recipient is the path, so a bare "mailto:" is refused.
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool Open(const QString &address) {
  if (!IsOpenable(address)) return false;
  return QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

}  // namespace LINK_OPENER
