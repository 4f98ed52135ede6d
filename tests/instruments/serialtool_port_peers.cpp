/*
 * Records what the code under test reports, so that a test can count or list it afterwards. Reply
 * events are stored as the event loop delivers them, without a lock, while notifications and
 * handler calls are stored under a mutex and read back as copies. The wait helper runs the event
 * loop between checks, which is what lets posted replies arrive while a test waits.
 */
#include "serialtool_port_peers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

bool REPLY_SINK::event(QEvent *e) {
  if (e->type() != QEvent::Type(WM_SERIALTOOL_REPLY)) return QObject::event(e);
  const auto *r = static_cast<SERIALTOOL_REPLY_EVENT *>(e);
  Got.push_back({r->Letter, r->Reply});
  return true;
}

int REPLY_SINK::Count(char letter) const {
  return int(std::count_if(Got.begin(), Got.end(), [letter](const GOT &g) { return g.Letter == letter; }));
}

void FAKE_NOTIFIER::Notify(const SERIALTOOL_NOTIFICATION &notification) {
  std::lock_guard<std::mutex> guard(Lock);
  Notes.push_back(notification);
}

int FAKE_NOTIFIER::Count(unsigned message) {
  std::lock_guard<std::mutex> guard(Lock);
  return int(std::count_if(Notes.begin(), Notes.end(),
                           [message](const SERIALTOOL_NOTIFICATION &n) { return n.Message == message; }));
}

std::vector<SERIALTOOL_NOTIFICATION> FAKE_NOTIFIER::All() {
  std::lock_guard<std::mutex> guard(Lock);
  // The copy is made while the lock is held, so a caller can walk it while new notifications are
  // added.
  return Notes;
}

FAKE_APP::FAKE_APP(const QString &logFile) : File(logFile) { Log.Open(logFile, LOG_OPEN_LINE); }

QString FAKE_APP::LogText() { return ReadLogFile(File); }

void RECORDING_HANDLER::RegisterTool(SERIALTOOL_INTERFACE &, const QString &serial, const QString &model,
                                     uint8_t version) {
  std::lock_guard<std::mutex> guard(Lock);
  Recorded << QStringLiteral("register %1 %2 %3").arg(serial, model).arg(version);
}

void RECORDING_HANDLER::StartDownload(SERIALTOOL_INTERFACE &, const QString &serial) {
  std::lock_guard<std::mutex> guard(Lock);
  Recorded << QStringLiteral("download %1").arg(serial);
}

QStringList RECORDING_HANDLER::Calls() {
  std::lock_guard<std::mutex> guard(Lock);
  return Recorded;
}

bool WaitFor(const std::function<bool()> &condition) {
  QDeadlineTimer limit(20000);
  while (!condition()) {
    if (limit.hasExpired()) return false;
    // Without this, a condition that counts posted replies could not become true.
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  return true;
}

QString ReadLogFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  // Halving gives UTF-16 units and leaves out an odd last byte: 7 bytes give 3 units.
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}
