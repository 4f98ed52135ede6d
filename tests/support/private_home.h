#pragma once
// PRIVATE_HOME: the temporary home of a program that the project runs for testing, benchmarking,
// fuzzing or crash testing, so that nothing it does reaches the user's own files. It sets HOME,
// the XDG folders, TMPDIR (the single-instance lock and the logs), the program's data folder
// (ZEP_DATA_DIR) and unixODBC's files: ODBCINI, and ODBCSYSINI with a copy of the installed driver
// list. unixODBC finds the user's data sources through the account's home in the password
// database, not through $HOME: only ODBCINI keeps a program's data source out of the user's real
// ~/.odbc.ini. Make one at the top of main, before anything reads these. The folder goes with the
// object.
//
// A program that a test or benchmark starts as its helper may keep the home of the one that
// started it (KEEP_INHERITED): both then see the same data sources and data folder. The home is
// only kept when ZEP_PRIVATE_HOME, which every private home sets, still names HOME and ODBCINI
// lies inside it; otherwise the program makes its own.
//
// Before the home goes, every thread started since it was made must have ended (up to endWaitMs;
// 0 for a program whose driver keeps threads of its own to the end, such as libFuzzer):
// Qt's threads are detached, so QThread::wait and QThreadPool::waitForDone return while the
// thread is still ending, and a leak checker's scan at exit that meets a thread in the middle of
// ending crashes ("Tracer caught signal 11"); a thread still writing a log into the home must not
// lose its folder either. Declared first in main, the home ends after everything else there.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

class PRIVATE_HOME {
 public:
  enum MODE { FRESH, KEEP_INHERITED };

  explicit PRIVATE_HOME(MODE mode = FRESH, int endWaitMs = 60000)
      : EndWaitMs(endWaitMs), ThreadsAtStart(BaselineThreadCount()) {
    if (mode == KEEP_INHERITED && Inherited()) {
      Home = qEnvironmentVariable("HOME");
      return;
    }
    // In the temporary folder of the caller (a helper started with another private home nests in
    // that one and goes with it).
    Dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zep-home-XXXXXX"));
    if (!Dir->isValid()) return;
    Home = Dir->path();
    QDir home(Home);
    for (const char *folder : {".config", ".local/share", ".cache", "odbc", "tmp"}) home.mkpath(QLatin1String(folder));
    // The driver list is read from ODBCSYSINI too: the folder gets a copy of the installed one.
    QFile::copy(QStringLiteral("/etc/odbcinst.ini"), Home + QStringLiteral("/odbc/odbcinst.ini"));
    QFile ini(Home + QStringLiteral("/odbc/odbc.ini"));
    if (ini.open(QIODevice::WriteOnly | QIODevice::Append)) ini.close();
    QFile::setPermissions(Home + QStringLiteral("/tmp"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Set("HOME", Home);
    Set("XDG_CONFIG_HOME", Home + QStringLiteral("/.config"));
    Set("XDG_DATA_HOME", Home + QStringLiteral("/.local/share"));
    Set("XDG_CACHE_HOME", Home + QStringLiteral("/.cache"));
    Set("XDG_RUNTIME_DIR", Home + QStringLiteral("/tmp"));
    Set("ZEP_DATA_DIR", Home + QStringLiteral("/.local/share"));
    Set("ODBCSYSINI", Home + QStringLiteral("/odbc"));
    Set("ODBCINSTINI", QStringLiteral("odbcinst.ini"));
    Set("ODBCINI", Home + QStringLiteral("/odbc/odbc.ini"));
    Set("TMPDIR", Home + QStringLiteral("/tmp"));
    Set("ZEP_PRIVATE_HOME", Home);
  }
  ~PRIVATE_HOME() {
    if (EndWaitMs > 0 && !Waited) WaitForOtherThreads();
  }
  PRIVATE_HOME(const PRIVATE_HOME &) = delete;
  PRIVATE_HOME &operator=(const PRIVATE_HOME &) = delete;

  // False when the folder could not be made: the program must not go on.
  bool IsValid() const { return !Home.isEmpty(); }
  QString Path() const { return Home; }

  // Waits until the process has no more threads than when the home was made; false (with the
  // names of the threads left on standard error) when some are still there after endWaitMs.
  bool WaitForOtherThreads() {
    Waited = true;
    QDeadlineTimer deadline(EndWaitMs);
    while (ThreadCount() > ThreadsAtStart) {
      if (deadline.hasExpired()) {
        std::fprintf(stderr, "%d thread(s) still running at exit:", ThreadCount() - ThreadsAtStart);
        for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
          QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
          if (comm.open(QIODevice::ReadOnly)) std::fprintf(stderr, " %s", comm.readAll().trimmed().constData());
        }
        std::fprintf(stderr, "\n");
        return false;
      }
      QThread::msleep(2);
    }
    return true;
  }

 private:
  // The threads of this process as the kernel counts them (an ending thread counts until it is
  // gone).
  static int ThreadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
  }
  // A thread started and joined first makes a sanitizer start its own helper thread now (the
  // thread sanitizer does so with the program's first thread), so that it counts from the start.
  static int BaselineThreadCount() {
    std::thread([] {}).join();
    return ThreadCount();
  }

  static void Set(const char *name, const QString &value) { setenv(name, QFile::encodeName(value).constData(), 1); }

  static bool Inherited() {
    const QString home = qEnvironmentVariable("ZEP_PRIVATE_HOME");
    return !home.isEmpty() && home == qEnvironmentVariable("HOME") &&
           qEnvironmentVariable("ODBCINI").startsWith(home + QLatin1Char('/')) && QDir(home).exists();
  }

  const int EndWaitMs;
  const int ThreadsAtStart;
  bool Waited = false;
  std::unique_ptr<QTemporaryDir> Dir;
  QString Home;
};
