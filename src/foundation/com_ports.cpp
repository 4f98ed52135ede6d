/*
 * Keeps one process-wide table from COM number to device path and answers port listings and name
 * lookups from it. A listing takes the lock, loads the table from its store on first use, asks the
 * device source what is present and gives each unknown path a number, which is saved at once. The
 * public listing functions differ only in what they return: numbers, names or both. A refresh adds
 * entries but removes none, which is how an unplugged device keeps its number.
 */
#include "foundation/com_ports.h"

#include "foundation/app_services.h"
#include "foundation/cruntime.h"
#include "foundation/regkey.h"
#include "foundation/wformat.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSerialPortInfo>

#include <algorithm>

namespace {

// The default listing: the serial ports Qt finds (it leaves out ttyS nodes without hardware),
// each under its stable by-id link when udev made one, so a replugged adapter keeps its number
// even when it comes back as another ttyUSB.
QList<SERIAL_DEVICE> ListSystemDevices() {
  // Links and nodes are both resolved to canonical paths, so that they can be matched below; a
  // port without a link keeps its plain node as path.
  QMap<QString, QString> byId;  // canonical device node -> by-id link
  const QDir idDir(QStringLiteral("/dev/serial/by-id"));
  for (const QFileInfo &link : idDir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    byId.insert(link.canonicalFilePath(), link.absoluteFilePath());
  }
  QList<SERIAL_DEVICE> devices;
  for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
    SERIAL_DEVICE d;
    d.DeviceNode = info.systemLocation();
    d.Path = byId.value(QFileInfo(d.DeviceNode).canonicalFilePath(), d.DeviceNode);
    d.Description = info.description();
    if (d.Description.isEmpty()) d.Description = info.manufacturer();
    devices.append(d);
  }
  return devices;
}

COM_PORT_STORE DefaultStore();

// Lock guards the other fields. The functions whose names end in Locked expect the caller to hold
// it and do not take it themselves.
struct COM_TABLE {
  QMutex Lock;
  std::function<QList<SERIAL_DEVICE>()> Source = ListSystemDevices;
  COM_PORT_STORE Store;
  bool Loaded = false;
  std::map<unsigned, QString> Paths;  // COM number -> device path
};

COM_TABLE &Table() {
  static COM_TABLE table;
  return table;
}

void LoadLocked(COM_TABLE &t) {
  if (t.Loaded) return;
  // A store without a Load function is replaced as a whole by the default one, its Save included.
  // This also covers the first use, when no store has been set.
  if (!t.Store.Load) t.Store = DefaultStore();
  t.Paths = t.Store.Load();
  t.Loaded = true;
}

// The number a serial device of the machine's own (ttySn) would have had: COMn+1.
unsigned PreferredNumber(const QString &path) {
  static const QString prefix = QStringLiteral("/dev/ttyS");
  if (!path.startsWith(prefix)) return 0;
  int32_t n = 0;
  // The whole rest of the path must be a number: ttyS0 gives 1 and ttyS254 gives 255, while
  // anything higher or with other text gives 0, meaning no preference.
  if (!CRT::ReadInt32(QStringView(path).mid(prefix.size()), n, true) || n < 0 || n > 254) return 0;
  return unsigned(n) + 1;
}

// Returns 0 for an unknown path, so 0 must not be used as a COM number in the table.
unsigned NumberOf(const COM_TABLE &t, const QString &path) {
  for (const auto &[number, p] : t.Paths) {
    if (p == path) return number;
  }
  return 0;
}

// A path that is already in the table keeps its number, even if its preferred one has become free.
unsigned AssignLocked(COM_TABLE &t, const QString &path) {
  if (const unsigned known = NumberOf(t, path)) return known;
  unsigned number = PreferredNumber(path);
  // Without a preferred number, or when another path holds it, the search starts at 1 and takes
  // the first gap: with 1, 2 and 4 taken the result is 3.
  if (number == 0 || t.Paths.count(number) != 0) {
    number = 1;
    while (t.Paths.count(number) != 0) ++number;
  }
  t.Paths[number] = path;
  // Only new assignments reach the store, one entry at a time.
  t.Store.Save(number, path);
  return number;
}

struct PRESENT_PORT {
  unsigned Number;
  QString Name;
};

// Lists the devices, gives every new one a number and answers the present ports by number.
QList<PRESENT_PORT> RefreshLocked(COM_TABLE &t) {
  LoadLocked(t);
  QList<SERIAL_DEVICE> devices = t.Source();
  // The machine's own ports first, so that they get their natural numbers before adapters.
  std::stable_sort(devices.begin(), devices.end(), [](const SERIAL_DEVICE &a, const SERIAL_DEVICE &b) {
    // With an empty table, an adapter listed before ttyS0 would otherwise take COM1, and ttyS0
    // would have to settle for 2. The stable sort keeps the source's order within each group.
    return (PreferredNumber(a.Path) != 0) > (PreferredNumber(b.Path) != 0);
  });
  QList<PRESENT_PORT> present;
  for (const SERIAL_DEVICE &d : devices) {
    // An empty path identifies no device and would use up a number for good.
    if (d.Path.isEmpty()) continue;
    const unsigned number = AssignLocked(t, d.Path);
    // The name shows the short node, such as ttyUSB0, even when the table holds the by-id link; a
    // source that fills in no node gets the last part of its path.
    const QString node = QFileInfo(d.DeviceNode.isEmpty() ? d.Path : d.DeviceNode).fileName();
    const QString name = d.Description.isEmpty() ? node : WFormat("%s (%s)", d.Description, node);
    present.append({number, name});
  }
  std::sort(present.begin(), present.end(),
            [](const PRESENT_PORT &a, const PRESENT_PORT &b) { return a.Number < b.Number; });
  return present;
}

// The lock is held while the source and the store run, and it is not recursive, so neither of them
// may call back into the functions here that take it. A null names means that the caller wants
// numbers only.
void FillPresent(QList<unsigned> &numbers, QStringList *names) {
  numbers.clear();
  if (names) names->clear();
  COM_TABLE &t = Table();
  QMutexLocker lock(&t.Lock);
  for (const PRESENT_PORT &p : RefreshLocked(t)) {
    numbers.append(p.Number);
    if (names) names->append(p.Name);
  }
}

}  // namespace

bool IsAllDigits(QStringView text, bool allowColons) {
  if (text.isEmpty()) return false;
  return std::all_of(text.begin(), text.end(), [allowColons](QChar c) {
    return (c >= u'0' && c <= u'9') || (allowColons && c == u':');
  });
}

bool IsAllDigits(QByteArrayView text, bool allowColons) {
  if (text.isEmpty()) return false;
  return std::all_of(text.begin(), text.end(),
                     [allowColons](char c) { return (c >= '0' && c <= '9') || (allowColons && c == ':'); });
}

bool ParseComPortName(QStringView name, bool allowColons, unsigned &number) {
  if (name.size() <= 3 || !CRT::EqualsNoCase(name.left(3), u"COM")) return false;
  const QStringView rest = name.mid(3);
  // Checked before the conversion because WToI would also accept a sign or leading blanks.
  if (!IsAllDigits(rest, allowColons)) return false;
  // WToI stops at a colon, so "COM4:" gives 4, and digits too large for an int saturate at
  // 2147483647. On failure number is left as it was.
  number = unsigned(qMax(0, CRT::WToI(rest)));
  return true;
}

QString ComPortDevicePath(const QString &portName) {
  QString name = portName;
  if (name.startsWith(QLatin1String("\\\\.\\"))) name = name.mid(4);
  // A device path needs neither the table nor the lock.
  if (name.startsWith(u'/')) return name;
  unsigned number = 0;
  if (!ParseComPortName(name, false, number)) return {};
  COM_TABLE &t = Table();
  QMutexLocker lock(&t.Lock);
  LoadLocked(t);
  // A number found here is answered without a new listing, so its device may be unplugged at the
  // moment.
  if (auto it = t.Paths.find(number); it != t.Paths.end()) return it->second;
  // A device plugged in since the last listing gets its number now.
  RefreshLocked(t);
  if (auto it = t.Paths.find(number); it != t.Paths.end()) return it->second;
  return {};
}

void SetSerialDeviceSource(std::function<QList<SERIAL_DEVICE>()> source) {
  COM_TABLE &t = Table();
  QMutexLocker lock(&t.Lock);
  // An empty function brings the system listing back. Numbers already in the table stay.
  t.Source = source ? std::move(source) : ListSystemDevices;
}

void SetComPortStore(const COM_PORT_STORE &store) {
  COM_TABLE &t = Table();
  QMutexLocker lock(&t.Lock);
  t.Store = store;
  // Clearing the flag and the paths makes the next use read from the new store, so entries of the
  // old one do not mix in.
  t.Loaded = false;
  t.Paths.clear();
}

void ResetComPortDefaults() {
  COM_TABLE &t = Table();
  QMutexLocker lock(&t.Lock);
  t.Source = ListSystemDevices;
  t.Store = DefaultStore();
  t.Loaded = false;
  t.Paths.clear();
}

void EnumerateComPorts(QList<unsigned> &numbers, QStringList &names, bool useWmi) {
  // Both branches end in the same listing, so useWmi does not change the result.
  if (useWmi) {
    EnumerateComPortsByWmi(numbers, names);
  } else {
    EnumerateComPortsByInterface(numbers, names);
  }
}

void EnumerateComPortsByInterface(QList<unsigned> &numbers, QStringList &names) { FillPresent(numbers, &names); }
void EnumerateComPortsByWmi(QList<unsigned> &numbers, QStringList &names) { FillPresent(numbers, &names); }

bool ListComPortsBySetupClass(QList<unsigned> &numbers, QStringList &names) {
  FillPresent(numbers, &names);
  return true;
}
bool ListComPortsByInterface(QList<unsigned> &numbers, QStringList &names) {
  FillPresent(numbers, &names);
  return true;
}
bool ListComPortsByWmi(QList<unsigned> &numbers, QStringList &names) {
  FillPresent(numbers, &names);
  return true;
}
bool ListComPortsByOpening(QList<unsigned> &numbers) {
  FillPresent(numbers, nullptr);
  return true;
}
bool ListComPortsByDosDevices(QList<unsigned> &numbers) {
  FillPresent(numbers, nullptr);
  return true;
}
bool ListComPortsByDefaultConfig(QList<unsigned> &numbers) {
  FillPresent(numbers, nullptr);
  return true;
}
bool ListComPortsByEnumPorts(QList<unsigned> &numbers) {
  FillPresent(numbers, nullptr);
  return true;
}

bool ListComPortsByComDb(QList<unsigned> &numbers) {
  numbers.clear();
  COM_TABLE &t = Table();
  QMutexLocker lock(&t.Lock);
  RefreshLocked(t);
  // The map is ordered by number, so the output ascends without a sort.
  for (const auto &entry : t.Paths) numbers.append(entry.first);
  return true;
}

bool ListComPortNamesByRegistry(QStringList &names) {
  QList<unsigned> numbers;
  FillPresent(numbers, nullptr);
  names.clear();
  for (unsigned n : numbers) names.append(WFormat("COM%u", n));
  return true;
}

namespace {

QString TableKeyPath() { return APP_SERVICES::ApplicationRegistryKey() + QStringLiteral("\\COM Ports"); }

// The table in the settings: under the application's key, one string value "COMn" = device path
// per number ever given out.
COM_PORT_STORE DefaultStore() {
  COM_PORT_STORE store;
  store.Load = [] {
    std::map<unsigned, QString> paths;
    REGKEY key(HKEY_CURRENT_USER, TableKeyPath());
    QString name, path;
    for (DWORD i = 0; key.EnumStringValue(i, name, path); ++i) {
      unsigned number = 0;
      // Values with other names, the number 0 or an empty path are skipped, so that they cannot
      // claim a number.
      if (ParseComPortName(name, false, number) && number > 0 && !path.isEmpty()) paths[number] = path;
    }
    return paths;
  };
  store.Save = [](unsigned number, const QString &path) {
    REGKEY key(HKEY_CURRENT_USER, TableKeyPath());
    key.WriteString(WFormat("COM%u", number), path);
  };
  return store;
}

}  // namespace
