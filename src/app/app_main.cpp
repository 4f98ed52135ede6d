#include "app/app_main.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <csignal>

#include "app/app.h"

namespace {

// A stop signal is written into a socket pair and read on the UI thread.
int SignalPipe[2] = {-1, -1};
std::atomic<int> StopSignals{0};

void OnStopSignal(int signal) {
  // A second stop ends the program at once: what a long work had not committed is rolled back by
  // the database itself (SQLite ignores an unfinished transaction, a server ends it with the
  // connection), exactly as the first stop's cancel would have rolled it back.
  if (StopSignals.fetch_add(1) > 0) ::_exit(128 + signal);
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &byte, 1);
}

}  // namespace

void InstallStopSignals(QObject *parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) return;
  StopSignals = 0;
  auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(SignalPipe[0], &byte, 1);
    // A long work that polls its Cancel (imports, backup and restore) sees the stop there and
    // rolls back as Cancel would; the event loop it runs from ends once it has returned.
    if (APP *app = APP::Get()) {
      app->Stopping = true;
      if (app->MainLog.IsOpen()) app->MainLog.Write(QStringLiteral("Stop signal: ending the program"), LOG_PLAIN);
    }
    // Closing every window also ends a box that is open (during the start-up, too). A window
    // that refuses (the main window while a long work runs) does not hold the end up: exit, unlike
    // quit, cannot be refused.
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
  });
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}


int RunApp(APP &app, const QStringList &arguments) {
  if (!app.InitInstance(arguments)) {
    app.ExitInstance();
    return app.StartExitCode();
  }
  // A stop asked for during the start-up ends the program before its event loop runs.
  const int code = app.Stopping ? 0 : QApplication::exec();
  const int exitCode = app.ExitInstance();
  return code != 0 ? code : exitCode;
}

int AppMain(int argc, char **argv) {
  QApplication qapp(argc, argv);
  APP app;
  InstallStopSignals(&app);
  return RunApp(app, QCoreApplication::arguments().mid(1));
}
