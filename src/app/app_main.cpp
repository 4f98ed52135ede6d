#include "app/app_main.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

#include "app/app.h"

namespace {

// A stop signal is written into a socket pair and read on the UI thread.
int SignalPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &byte, 1);
}

void InstallStopSignals(QObject *parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) return;
  auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(SignalPipe[0], &byte, 1);
    if (APP *app = APP::Get()) app->Stopping = true;
    // Closing every window also ends a box that is open (during the start-up, too).
    QApplication::closeAllWindows();
    QCoreApplication::quit();
  });
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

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
