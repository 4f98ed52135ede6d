/*
 * Finds the network interfaces of the tester's USB device by reading sysfs afresh on each call,
 * matching devices by vendor and then listing the net folders of their interfaces.
 */
#include "instruments/zrig_presence.h"

#include <QDir>
#include <QFile>

QStringList SYSFS_PRESENCE_PROBE::NetworkInterfaces() {
  const QDir devices(Folder);
  // Devices are "1-2", their interfaces "1-2:1.0"; a bound network interface shows as net/<name>
  // under the interface.
  const QStringList entries = devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
  QStringList names;
  for (const QString &device : entries) {
    if (device.contains(u':')) continue;
    QFile vendor(devices.filePath(device + QStringLiteral("/idVendor")));
    if (!vendor.open(QIODevice::ReadOnly)) continue;
    // The file's text ends in a newline, which would spoil the comparison untrimmed.
    if (QString::fromLatin1(vendor.readAll())
            .trimmed()
            .compare(QLatin1String(VENDOR_ID), Qt::CaseInsensitive) != 0)
      continue;
    for (const QString &entry : entries) {
      // With the colon, "1-2" does not also match "1-21:1.0".
      if (!entry.startsWith(device + u':')) continue;
      const QDir net(devices.filePath(entry + QStringLiteral("/net")));
      for (const QString &name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name))
        if (!names.contains(name)) names << name;
    }
  }
  return names;
}
