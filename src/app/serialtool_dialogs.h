#pragma once
// The serial-tool dialogs of the main frame (configuration behind its password 34048, tool
// options 34050, live torque and angle 34067) and the links the dialog libraries need of the
// application: the value entry of the configuration dialog and the serial tools as the target
// send dialog sees them. UI thread only.
class QWidget;

// Runs the dialog of the command; false for a command that is not one of these three.
bool RunSerialToolDialog(int commandId, QWidget *parent);
// Installs the hooks and the dialogs' access to the frame's serial-tool manager; the frame's
// serial-tool entry point calls RunSerialToolDialog first.
void InstallSerialToolDialogs();
