#pragma once
// Entry of the program: makes the Qt application and the application object, starts, runs the
// event loop and ends. A stop request (SIGTERM, SIGINT, SIGHUP: the session ending, Ctrl+C)
// closes the main window and ends the program the ordinary way.
#include <QStringList>

class APP;

int AppMain(int argc, char **argv);
// Routes SIGTERM, SIGINT and SIGHUP to the UI thread: the first stops a long work as its Cancel
// would and then ends the program; a second ends it at once. AppMain installs it (tests too).
class QObject;
void InstallStopSignals(QObject *parent);
// Start-up, event loop and shut-down of an application object (tests run it in-process): the
// program's exit code.
int RunApp(APP &app, const QStringList &arguments);
