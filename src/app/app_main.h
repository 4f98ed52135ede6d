#pragma once
// Entry of the program: makes the Qt application and the application object, starts, runs the
// event loop and ends. A stop request (SIGTERM, SIGINT, SIGHUP: the session ending, Ctrl+C)
// closes the main window and ends the program the ordinary way.
#include <QStringList>

class APP;

int AppMain(int argc, char **argv);
// Start-up, event loop and shut-down of an application object (tests run it in-process): the
// program's exit code.
int RunApp(APP &app, const QStringList &arguments);
