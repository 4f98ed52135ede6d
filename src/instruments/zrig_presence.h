#pragma once
// Whether the bench tester's USB device is plugged in: ZRIG_PRESENCE_PROBE is what the link asks
// (at most every 2000 ms, on the link thread); SYSFS_PRESENCE_PROBE looks for a USB device of the
// tester's vendor with a network interface bound to it; FIXED_PRESENCE_PROBE answers as told
// (tests, and machines where the tester's network comes another way).
#include <QString>
#include <atomic>

class ZRIG_PRESENCE_PROBE {
 public:
  virtual ~ZRIG_PRESENCE_PROBE() = default;
  virtual bool IsPresent() = 0;
};

class SYSFS_PRESENCE_PROBE : public ZRIG_PRESENCE_PROBE {
 public:
  static constexpr const char *VENDOR_ID = "045e";
  explicit SYSFS_PRESENCE_PROBE(const QString &devicesFolder = QStringLiteral("/sys/bus/usb/devices"))
      : Folder(devicesFolder) {}
  bool IsPresent() override;

 private:
  QString Folder;
};

class FIXED_PRESENCE_PROBE : public ZRIG_PRESENCE_PROBE {
 public:
  explicit FIXED_PRESENCE_PROBE(bool present) : Present(present) {}
  bool IsPresent() override { return Present.load(); }
  void SetPresent(bool present) { Present.store(present); }

 private:
  std::atomic<bool> Present;
};
