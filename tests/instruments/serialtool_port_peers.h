#pragma once
// Test doubles around a serial-tool port thread: a reply window that records what it gets, the
// main window's notifier, the application's main log and AUTOMATIC_SYNC, the registration
// handler; the simulated tool on a pseudo-terminal is TOOL_PEER (tests/peers/tool_peer.h).
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/log.h"
#include "instruments/serialtool_records.h"
#include "instruments/serialtool_services.h"
#include "peers/tool_peer.h"

class REPLY_SINK : public QObject {
 public:
  struct GOT {
    char Letter;
    std::optional<SERIALTOOL_REPLY> Reply;
  };
  bool event(QEvent *e) override;
  int Count(char letter) const;
  std::vector<GOT> Got;
};

class FAKE_NOTIFIER : public SERIALTOOL_NOTIFIER {
 public:
  void Notify(const SERIALTOOL_NOTIFICATION &notification) override;
  int Count(unsigned message);
  std::vector<SERIALTOOL_NOTIFICATION> All();

 private:
  std::mutex Lock;
  std::vector<SERIALTOOL_NOTIFICATION> Notes;
};

class FAKE_APP : public SERIALTOOL_APP_PROVIDER {
 public:
  explicit FAKE_APP(const QString &logFile);
  LOG *MainLog() override { return &Log; }
  bool AutomaticSync() const override { return Sync; }
  QString LogText();
  bool Sync = false;

 private:
  LOG Log;
  QString File;
};

class RECORDING_HANDLER : public SERIALTOOL_IDENTITY_HANDLER {
 public:
  void RegisterTool(SERIALTOOL_INTERFACE &, const QString &serial, const QString &model,
                    uint8_t version) override;
  void StartDownload(SERIALTOOL_INTERFACE &, const QString &serial) override;
  void OnLastDataIdReply(SERIALTOOL_INTERFACE &, uint8_t, const QByteArray &) override {}
  void OnStoredDataReply(SERIALTOOL_INTERFACE &, uint8_t, const QByteArray &, int) override {}
  QStringList Calls();

 private:
  std::mutex Lock;
  QStringList Recorded;
};

// Processes events until the condition holds; false after 20 s (a hang guard, not a timing check).
bool WaitFor(const std::function<bool()> &condition);
// The text of a UTF-16LE log file.
QString ReadLogFile(const QString &path);
