#include "instruments/serialtool_records.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <cstring>

bool SERIALTOOL_COMMAND_DATA::Append(const void *bytes, int count) {
  if (count < 0 || Length < 0 || Length + count > SERIALTOOL_MAX_PAYLOAD) return false;
  if (count > 0) std::memcpy(Data.data() + Length, bytes, size_t(count));
  Length += count;
  return true;
}

bool SERIALTOOL_COMMAND_DATA::AppendWord(uint16_t value) {
  const uint8_t bytes[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
  return Append(bytes, 2);
}

bool SERIALTOOL_COMMAND_DATA::AppendFloat(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
  return Append(bytes, 4);
}

QString ListedText(const QString &heading, const QStringList &lines, const QString &ending) {
  constexpr int SHOWN = 20;
  QString text = heading + u'\n';
  for (int i = 0; i < lines.size() && i < SHOWN; ++i) text += lines[i] + u'\n';
  if (lines.size() > SHOWN) text += QStringLiteral("... and %1 more\n").arg(lines.size() - SHOWN);
  return text + ending;
}

QString TestsNotSavedText(const QString &instrument, const QStringList &tests) {
  return ListedText(
      QStringLiteral("These tests from %1 could not be saved and were passed over:").arg(instrument), tests,
      QStringLiteral("The main log holds their details."));
}

QByteArray SERIALTOOL_COMMAND_DATA::Payload() const {
  const int n = Length < 0 ? 0 : (Length > SERIALTOOL_MAX_PAYLOAD ? SERIALTOOL_MAX_PAYLOAD : Length);
  return QByteArray(reinterpret_cast<const char *>(Data.data()), n);
}

SERIALTOOL_REPLY SERIALTOOL_REPLY::Copy(const QByteArray &payload) {
  SERIALTOOL_REPLY r;
  r.Size = uint32_t(payload.size());
  r.Data = payload;
  return r;
}

SERIALTOOL_REPLY SERIALTOOL_REPLY::OkFlag(bool ok) {
  SERIALTOOL_REPLY r;
  r.Size = 1;
  r.Data = QByteArray(1, ok ? char(1) : char(0));
  return r;
}

SERIALTOOL_REPLY SERIALTOOL_REPLY::PortClosed() {
  SERIALTOOL_REPLY r;
  r.Used = PORT_CLOSED;
  return r;
}

namespace {
// Queues a call on the carrier's thread. Kept out of line so that a thread checker's report about
// Qt's posted-event list, which Qt's own lock orders, names PostSerialToolReply (tests/tsan.supp).
template <typename CALL>
[[gnu::noinline]] void QueueCall(QObject *carrier, CALL &&call) {
  QMetaObject::invokeMethod(carrier, std::forward<CALL>(call), Qt::QueuedConnection);
}
}  // namespace

void PostSerialToolReply(const QPointer<QObject> &window, char letter,
                         std::optional<SERIALTOOL_REPLY> reply) {
  QCoreApplication *app = QCoreApplication::instance();
  if (window.isNull() || app == nullptr) return;
  // The reply was filled on the posting thread and is read and freed on the main thread. Qt's
  // posted-event lock orders the two, but inside Qt, out of a thread checker's sight; this
  // release (an increment, so that posts from several port threads all count) and the acquire
  // on delivery carry the same order in our own code.
  static std::atomic<unsigned> posted{0};
  posted.fetch_add(1, std::memory_order_release);
  // The carrier is the application object, which outlives every window; the window itself is
  // only touched on its own (the main) thread, where it cannot vanish under us.
  QueueCall(app, [window, letter, reply = std::move(reply)]() mutable {
    (void)posted.load(std::memory_order_acquire);
    if (window.isNull()) return;
    SERIALTOOL_REPLY_EVENT event(letter, std::move(reply));
    QCoreApplication::sendEvent(window.data(), &event);
  });
}
