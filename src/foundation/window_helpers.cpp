#include "foundation/window_helpers.h"

#include "foundation/wformat.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <cstring>

namespace {

// The one place the version answers come from: NT platform, 6.2.
constexpr bool VERSION_IS_NT = true;
constexpr int VERSION_MAJOR = 6;
constexpr int VERSION_MINOR = 2;

}  // namespace

void PumpMessages() {
  // Without a dispatcher (a plain std::thread, or before the application exists) there is no
  // queue to empty.
  if (QAbstractEventDispatcher::instance(QThread::currentThread()) == nullptr) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool IsWindowsNT() { return VERSION_IS_NT; }
bool IsWindowsXP() { return VERSION_IS_NT && VERSION_MAJOR == 5 && (VERSION_MINOR == 1 || VERSION_MINOR == 2); }
bool IsWindowsVista() { return VERSION_IS_NT && VERSION_MAJOR == 6 && VERSION_MINOR == 0; }
bool IsWindows7() { return VERSION_IS_NT && VERSION_MAJOR == 6 && VERSION_MINOR == 1; }
bool IsWindows8() { return VERSION_IS_NT && VERSION_MAJOR == 6 && VERSION_MINOR == 2; }
bool IsWindowsXPOrLater() {
  return VERSION_IS_NT && (VERSION_MAJOR > 5 || (VERSION_MAJOR == 5 && VERSION_MINOR > 0));
}
int GetWindowsMajorVersion() { return VERSION_MAJOR; }

QString GetSystemErrorText(int code) {
  // strerrordesc_np is thread-safe and answers null for a code the system does not know.
  const char *text = code > 0 ? strerrordesc_np(code) : nullptr;
  if (text != nullptr) return QString::fromUtf8(text);
  return WFormat("System Error %d", code);
}
