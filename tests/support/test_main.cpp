// Shared main of every test executable: each process gets its own temporary home (HOME, XDG
// folders, TMPDIR and unixODBC's files, support/private_home.h), the offscreen platform and Qt's
// test mode for standard paths, so no test can touch the user's real settings, data sources or
// database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QNetworkProxyFactory>
#include <QStandardPaths>
#include <QThreadPool>

#include <cstdlib>

#include "support/private_home.h"

int main(int argc, char **argv) {
  PRIVATE_HOME home;
  if (!home.IsValid()) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt's own event dispatcher rather than GLib's: no GLib worker threads that come and go on
  // their own, which the leak checker's scan at exit can trip over.
  setenv("QT_NO_GLIB", "1", 1);
  QStandardPaths::setTestModeEnabled(true);
  // Sockets in tests never ask the machine's proxy settings: the answer is not the test's to
  // depend on, and the system lookup runs on a thread of Qt's that ends only after main returns.
  QNetworkProxyFactory::setUseSystemConfiguration(false);

  testing::InitGoogleTest(&argc, argv);
  int rc = 0;
  {
    QApplication app(argc, argv);
#if defined(__SANITIZE_THREAD__)
    // QPainter hands parts of a large fill to Qt's global thread pool. With several pool threads
    // they pass the pool's queue between them under Qt's own mutex, in Qt code only, which
    // ThreadSanitizer cannot follow (tests/tsan.supp); one pool thread draws the same.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
#endif
    rc = RUN_ALL_TESTS();
  }  // the application's end waits for the tasks of Qt's global thread pool
  // A thread a test left running is a fault of that test (or of the code it tests).
  if (!home.WaitForOtherThreads() && rc == 0) rc = 3;
  return rc;
}
