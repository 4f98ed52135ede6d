#pragma once
// Window helpers that need no widgets: message pumping inside waits, the fixed Windows-version
// answers and the system's text for an error code. The helpers that act on widgets (controls by
// id, radio groups, gradients, key state) are in foundation/widgets/window_tools.h. Any thread.
#include <QString>

// Dispatches every event waiting for the calling thread (posted events, timers, socket
// notifications) and returns when none is left. Safe on a thread without an event dispatcher.
void PumpMessages();

// This program does not run on Windows, so the version tests have nothing real to report. Their
// callers only choose drawing styles and window handling, so every answer is fixed here, in one
// place, as a current NT system that reports version 6.2 would give them.
bool IsWindowsNT();
bool IsWindowsXP();
bool IsWindowsVista();
bool IsWindows7();
bool IsWindows8();
bool IsWindowsXPOrLater();
int GetWindowsMajorVersion();

// The system's message for an error code (an errno value here: the serial port and the file code
// keep errno as their "platform error"), else "System Error %d".
QString GetSystemErrorText(int code);
