#pragma once
// Whether the bench tester's USB device is plugged in, and which network interfaces it brought:
// ZRIG_PRESENCE_PROBE is what the link asks (at most every 2000 ms, and at each accepted
// connection, on the link thread); SYSFS_PRESENCE_PROBE looks for a USB device of the tester's
// vendor with a network interface bound to it; FIXED_PRESENCE_PROBE answers as told (tests, and
// machines where the tester's network comes another way).
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>

class ZRIG_PRESENCE_PROBE {
 public:
  virtual ~ZRIG_PRESENCE_PROBE() = default;
  virtual bool IsPresent() = 0;
  // The names of the network interfaces the tester's USB device carries ("usb0"); none while it
  // is absent or when the probe cannot tell.
  virtual QStringList NetworkInterfaces() { return {}; }
};

class SYSFS_PRESENCE_PROBE : public ZRIG_PRESENCE_PROBE {
 public:
  static constexpr const char *VENDOR_ID = "045e";
  explicit SYSFS_PRESENCE_PROBE(const QString &devicesFolder = QStringLiteral("/sys/bus/usb/devices"))
      : Folder(devicesFolder) {}
  bool IsPresent() override { return !NetworkInterfaces().isEmpty(); }
  QStringList NetworkInterfaces() override;

 private:
  QString Folder;
};

class FIXED_PRESENCE_PROBE : public ZRIG_PRESENCE_PROBE {
 public:
  explicit FIXED_PRESENCE_PROBE(bool present, const QStringList &interfaces = {})
      : Present(present), Interfaces(interfaces) {}
  bool IsPresent() override { return Present.load(); }
  void SetPresent(bool present) { Present.store(present); }
  QStringList NetworkInterfaces() override {
    QMutexLocker lock(&Lock);
    return Interfaces;
  }
  void SetNetworkInterfaces(const QStringList &interfaces) {
    QMutexLocker lock(&Lock);
    Interfaces = interfaces;
  }

 private:
  std::atomic<bool> Present;
  QMutex Lock;
  QStringList Interfaces;
};
