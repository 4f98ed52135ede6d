#include "foundation/com_ports.h"

#include "foundation/app_services.h"
#include "foundation/reg_regkey_interface.h"
#include "foundation/regkey.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>

namespace {

// The settings as a plain map, and the machine's devices as the test sets them.
struct FAKE_MACHINE {
  std::map<unsigned, QString> Saved;
  QList<SERIAL_DEVICE> Devices;

  // A fresh run of the program: the table is read again from what was saved.
  void StartRun() {
    SetSerialDeviceSource([this] { return Devices; });
    SetComPortStore({[this] { return Saved; }, [this](unsigned n, const QString &path) { Saved[n] = path; }});
  }
  ~FAKE_MACHINE() { ResetComPortDefaults(); }
};

const SERIAL_DEVICE ADAPTER{"/dev/serial/by-id/usb-FTDI_FT232R_A1", "/dev/ttyUSB0", "FT232R USB UART"};
const SERIAL_DEVICE MODEM{"/dev/ttyACM0", "/dev/ttyACM0", ""};
const SERIAL_DEVICE BUILT_IN{"/dev/ttyS1", "/dev/ttyS1", "16550A"};

}  // namespace

TEST(ComPorts, NameRule) {
  struct CASE {
    const char16_t *name;
    bool colons;
    bool accepted;
    unsigned number;
  } cases[] = {
      {u"COM10", false, true, 10}, {u"com3", false, true, 3},  {u"Com7", false, true, 7},
      {u"COM", false, false, 0},   {u"COMX1", false, false, 0}, {u"LPT1", false, false, 0},
      {u"COM4:", false, false, 0}, {u"COM4:", true, true, 4},  {u"COM 4", true, false, 0},
      {u"", false, false, 0},
  };
  for (const CASE &c : cases) {
    unsigned n = 999;
    EXPECT_EQ(ParseComPortName(QStringView(c.name), c.colons, n), c.accepted) << QString::fromUtf16(c.name).toStdString();
    if (c.accepted) EXPECT_EQ(n, c.number);
  }
  EXPECT_FALSE(IsAllDigits(QStringView(), false));
  EXPECT_TRUE(IsAllDigits(QStringView(u"0123"), false));
  EXPECT_FALSE(IsAllDigits(QByteArrayView("12:"), false));
  EXPECT_TRUE(IsAllDigits(QByteArrayView("12:"), true));
  EXPECT_FALSE(IsAllDigits(QByteArrayView(""), true));
}

TEST(ComPorts, NumbersAndNamesStayPairedAndEveryMethodAgrees) {
  FAKE_MACHINE m;
  m.Devices = {ADAPTER, MODEM, BUILT_IN};
  m.StartRun();
  QList<unsigned> numbers{77};
  QStringList names{"stale"};
  EnumerateComPorts(numbers, names, false);
  // The machine's own ttyS1 takes its natural COM2; the others the lowest free numbers.
  EXPECT_EQ(numbers, (QList<unsigned>{1, 2, 3}));
  EXPECT_EQ(names, (QStringList{"FT232R USB UART (ttyUSB0)", "16550A (ttyS1)", "ttyACM0"}));
  EXPECT_EQ(ComPortDevicePath("COM1"), ADAPTER.Path);
  EXPECT_EQ(ComPortDevicePath("\\\\.\\COM3"), MODEM.Path);
  EXPECT_EQ(ComPortDevicePath("/dev/ttyUSB7"), QString("/dev/ttyUSB7"));
  EXPECT_EQ(ComPortDevicePath("COM9"), QString());
  EXPECT_EQ(ComPortDevicePath("LPT1"), QString());

  QList<unsigned> other;
  QStringList otherNames;
  EXPECT_TRUE(ListComPortsBySetupClass(other, otherNames));
  EXPECT_EQ(other, numbers);
  EXPECT_EQ(otherNames, names);
  EnumerateComPorts(other, otherNames, true);
  EXPECT_EQ(other, numbers);
  for (bool (*list)(QList<unsigned> &) : {ListComPortsByOpening, ListComPortsByDosDevices,
                                           ListComPortsByDefaultConfig, ListComPortsByEnumPorts, ListComPortsByComDb}) {
    other = {5};
    EXPECT_TRUE(list(other));
    EXPECT_EQ(other, numbers);
  }
  QStringList registryNames;
  EXPECT_TRUE(ListComPortNamesByRegistry(registryNames));
  EXPECT_EQ(registryNames, (QStringList{"COM1", "COM2", "COM3"}));
}

TEST(ComPorts, TablePersistsAndARemovedDeviceKeepsItsNumber) {
  FAKE_MACHINE m;
  m.Devices = {ADAPTER, MODEM};
  m.StartRun();
  QList<unsigned> numbers;
  QStringList names;
  EnumerateComPorts(numbers, names, false);
  ASSERT_EQ(numbers, (QList<unsigned>{1, 2}));
  EXPECT_EQ(m.Saved, (std::map<unsigned, QString>{{1, ADAPTER.Path}, {2, MODEM.Path}}));

  // Next run: the adapter is unplugged and a new device arrives; it must not take COM1.
  const SERIAL_DEVICE second{"/dev/serial/by-id/usb-Prolific_PL2303-if00", "/dev/ttyUSB0", "USB-Serial Controller"};
  m.Devices = {MODEM, second};
  m.StartRun();
  EnumerateComPorts(numbers, names, false);
  EXPECT_EQ(numbers, (QList<unsigned>{2, 3}));
  EXPECT_EQ(names, (QStringList{"ttyACM0", "USB-Serial Controller (ttyUSB0)"}));
  EXPECT_EQ(ComPortDevicePath("COM1"), ADAPTER.Path);  // still claimed by the absent adapter
  QList<unsigned> claimed;
  ListComPortsByComDb(claimed);
  EXPECT_EQ(claimed, (QList<unsigned>{1, 2, 3}));

  // The adapter comes back (as another ttyUSB node, same by-id link): COM1 again.
  m.Devices = {second, MODEM, {ADAPTER.Path, "/dev/ttyUSB1", ADAPTER.Description}};
  m.StartRun();
  EnumerateComPorts(numbers, names, false);
  EXPECT_EQ(numbers, (QList<unsigned>{1, 2, 3}));
  EXPECT_EQ(names.first(), QString("FT232R USB UART (ttyUSB1)"));

  // A device plugged in after the last listing is found when its number is first used.
  m.Devices.append(BUILT_IN);
  // COM2 was taken, so ttyS1 takes the next free number.
  EXPECT_EQ(ComPortDevicePath("COM4"), BUILT_IN.Path);
  EXPECT_EQ(ComPortDevicePath("COM5"), QString());
  EnumerateComPorts(numbers, names, false);
  EXPECT_EQ(numbers, (QList<unsigned>{1, 2, 3, 4}));
}

TEST(ComPorts, TableLivesInTheSettingsStore) {
  // Each test process has its own HOME, so the settings file starts empty.
  APP_SERVICES::SetApplicationRegistryKey(QStringLiteral("Software\\Zentu\\ZEP"));
  QList<SERIAL_DEVICE> devices{MODEM, ADAPTER};
  SetSerialDeviceSource([&] { return devices; });
  QList<unsigned> numbers;
  QStringList names;
  EnumerateComPorts(numbers, names, false);
  ASSERT_EQ(numbers, (QList<unsigned>{1, 2}));

  QFile file(REG_REGKEY_INTERFACE::Instance().StoreFile(HKEY_CURRENT_USER));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("COM Ports]"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("/dev/ttyACM0"))) << text.toStdString();

  // The next run reads the table back: with only the adapter present it is still COM2.
  ResetComPortDefaults();
  devices = {ADAPTER};
  SetSerialDeviceSource([&] { return devices; });
  EnumerateComPorts(numbers, names, false);
  EXPECT_EQ(numbers, (QList<unsigned>{2}));
  EXPECT_EQ(ComPortDevicePath("COM1"), MODEM.Path);
  ResetComPortDefaults();
}
