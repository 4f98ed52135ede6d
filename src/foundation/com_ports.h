#pragma once
// COM-port lists and COM numbers. The system names serial ports "COMn"; here each number maps to
// a device path (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, preferably the adapter's stable
// /dev/serial/by-id link) through a table kept in the settings, so a number keeps its device
// across runs and a new device takes the lowest free number. Every listing method answers from
// one Linux listing. Any thread (the table has its own lock).
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

// False for an empty text; true when every character is a decimal digit (or a colon, when
// allowed).
bool IsAllDigits(QStringView text, bool allowColons);
bool IsAllDigits(QByteArrayView text, bool allowColons);
// A port name accepted as COMn: longer than three characters, "COM" in any case, then digits
// only (or digits and colons, as in "COM4:", when allowed); number receives n.
bool ParseComPortName(QStringView name, bool allowColons, unsigned &number);

// The device path to open for a port name: a device path ("/dev/...") as it is; "COMn" (also
// written "\\.\COMn") through the table, refreshed from the listing when n is not in it yet;
// empty when the name maps to nothing.
QString ComPortDevicePath(const QString &portName);

// One serial device as Linux lists it: the path to open and the description of the hardware.
struct SERIAL_DEVICE {
  QString Path;         // stable path: the /dev/serial/by-id link when there is one
  QString DeviceNode;   // /dev/ttyUSB0 and so on
  QString Description;  // e.g. "FT232R USB UART"; empty when the system has none
};
// Seams for tests: the listing (default: QSerialPortInfo) and the table's store (default: the
// settings store under the application's key, subkey "COM Ports").
void SetSerialDeviceSource(std::function<QList<SERIAL_DEVICE>()> source);
struct COM_PORT_STORE {
  std::function<std::map<unsigned, QString>()> Load;
  std::function<void(unsigned number, const QString &path)> Save;
};
void SetComPortStore(const COM_PORT_STORE &store);
// Restores both defaults and forgets what the table read.
void ResetComPortDefaults();

// The listing methods. Each empties its outputs, refreshes the table from the present devices
// and fills the numbers (and friendly names "<description> (<device>)", parallel to the numbers)
// of the present ports in number order.
void EnumerateComPorts(QList<unsigned> &numbers, QStringList &names, bool useWmi);
void EnumerateComPortsByInterface(QList<unsigned> &numbers, QStringList &names);
void EnumerateComPortsByWmi(QList<unsigned> &numbers, QStringList &names);
bool ListComPortsBySetupClass(QList<unsigned> &numbers, QStringList &names);
bool ListComPortsByInterface(QList<unsigned> &numbers, QStringList &names);
bool ListComPortsByWmi(QList<unsigned> &numbers, QStringList &names);
bool ListComPortsByOpening(QList<unsigned> &numbers);
bool ListComPortsByDosDevices(QList<unsigned> &numbers);
bool ListComPortsByDefaultConfig(QList<unsigned> &numbers);
bool ListComPortsByEnumPorts(QList<unsigned> &numbers);
// Every number the table holds, present or not (the numbers claimed so far).
bool ListComPortsByComDb(QList<unsigned> &numbers);
// "COMn" of every present port.
bool ListComPortNamesByRegistry(QStringList &names);
