#pragma once
// Entry of the program: starts the Qt application and the main window. The start-up of the
// application object replaces the plain window as it is built.
int AppMain(int argc, char **argv);
