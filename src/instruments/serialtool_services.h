#pragma once
// What the serial-tool link needs of the layers above it, declared here so that the link never
// includes an application header: the main window's notifications, the application's main log
// and AUTOMATIC_SYNC flag, and the tool registration and download that the manager provides.
// The application (or a test) installs implementations through SERIALTOOL_SETTINGS; port threads
// call them, so every implementation must be safe to call from any thread.
#include <QString>
#include <cstdint>

class LOG;
class SERIALTOOL_INTERFACE;
class SERIALTOOL_PROTOCOL;

// A notification for the main window (WM_DEVICE_STATE_CHANGED, WM_DEVICE_COMMAND_SENT,
// WM_TOOL_CLOCK_DIFFERS ...), carried by value. Path is the tree path some notifications give.
struct SERIALTOOL_NOTIFICATION {
  unsigned Message = 0;
  uint64_t WParam = 0;
  int64_t LParam = 0;
  QString Path;
};

// The main window's side: queues the notification for the main window (never calls into it).
class SERIALTOOL_NOTIFIER {
 public:
  virtual ~SERIALTOOL_NOTIFIER() = default;
  virtual void Notify(const SERIALTOOL_NOTIFICATION &notification) = 0;
};

// The application's side: its main log (null when none) and the AUTOMATIC_SYNC flag.
class SERIALTOOL_APP_PROVIDER {
 public:
  virtual ~SERIALTOOL_APP_PROVIDER() = default;
  virtual LOG *MainLog() = 0;
  virtual bool AutomaticSync() const = 0;
};

// What happens with identified tools and their stored tests (tool registration and the
// download). Every call runs on the port thread with the interface lock released, so that
// database work never holds it; the handlers reach the tool list and queues through
// SERIALTOOL_INTERFACE::WithProtocol.
class SERIALTOOL_IDENTITY_HANDLER {
 public:
  virtual ~SERIALTOOL_IDENTITY_HANDLER() = default;
  virtual void RegisterTool(SERIALTOOL_INTERFACE &port, const QString &serialNumber,
                            const QString &modelNumber, uint8_t softwareVersion) = 0;
  virtual void StartDownload(SERIALTOOL_INTERFACE &port, const QString &serialNumber) = 0;
  // 'f' with at least 4 payload bytes.
  virtual void OnLastDataIdReply(SERIALTOOL_INTERFACE &port, uint8_t node, const QByteArray &payload) = 0;
  // 'F' in a frame of 41 or 73 bytes.
  virtual void OnStoredDataReply(SERIALTOOL_INTERFACE &port, uint8_t node, const QByteArray &payload,
                                 int frameLength) = 0;
};

// The settings every port interface shares, set once by whoever starts the ports. The pointed-to
// objects must outlive every interface that was given them.
struct SERIALTOOL_SETTINGS {
  SERIALTOOL_APP_PROVIDER *App = nullptr;
  SERIALTOOL_NOTIFIER *MainWindow = nullptr;  // null: nothing is posted to the main window
  SERIALTOOL_IDENTITY_HANDLER *Identity = nullptr;
  bool RegisterTools = false;
  bool CommsLogging = false;
  QString OneToolFormat;
  QString ManyToolsFormat;
  QString UnassignedDepartment;
  QString WorkIdLabel;
};
