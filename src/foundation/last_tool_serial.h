#pragma once
// The serial number of the serial tool last chosen in this program run (the tool options, target
// send and receive results dialogs preselect it); empty at start and never saved. UI thread only.
#include <QString>

QString GetLastToolSerial();
void SetLastToolSerial(const QString &serial);
// The value itself, for dialogs that keep a pointer to it.
QString *LastToolSerialStore();
