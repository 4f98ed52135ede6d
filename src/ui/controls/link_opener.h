#pragma once
// Opening a web or mail address for the link buttons: only http, https and mailto addresses go
// to the desktop's handler; anything else (file:, a plain path, a program) is refused, so a
// caption or setting can never start a local program. UI thread.
#include <QString>

namespace LINK_OPENER {

// True when the address is an http, https or mailto URL.
bool IsOpenable(const QString &address);
// Opens the address with the desktop's handler; false when refused or the handler failed.
bool Open(const QString &address);

}  // namespace LINK_OPENER
