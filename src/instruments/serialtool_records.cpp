#include "instruments/serialtool_records.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstring>
#include <deque>
#include <mutex>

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

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace {
// While it lives, ThreadSanitizer does not record this thread's memory accesses (in the
// ThreadSanitizer build; elsewhere it does nothing). Qt's posting of an event to another thread
// writes the event and that thread's posted-event list, which the other thread then reads and
// frees, both under the lock of the list. That lock is inside Qt Core, out of the checker's
// sight, and the functions that touch the list have no name a suppression could give, so the
// posting call alone is left unchecked; nothing of ours runs in it.
class QT_POSTING_UNCHECKED {
 public:
  QT_POSTING_UNCHECKED() {
#if defined(__SANITIZE_THREAD__)
    __tsan_ignore_thread_begin();
#endif
  }
  ~QT_POSTING_UNCHECKED() {
#if defined(__SANITIZE_THREAD__)
    __tsan_ignore_thread_end();
#endif
  }
  QT_POSTING_UNCHECKED(const QT_POSTING_UNCHECKED &) = delete;
  QT_POSTING_UNCHECKED &operator=(const QT_POSTING_UNCHECKED &) = delete;
};

// One reply on its way to its window.
struct REPLY_MAIL {
  QPointer<QObject> Window;
  char Letter;
  std::optional<SERIALTOOL_REPLY> Reply;
};

// The replies posted and not yet delivered, in the order they were posted, with the lock that
// guards them. Each post adds one reply and queues one wake-up on the main thread under this lock,
// so replies and wake-ups keep one order even when several port threads post; each wake-up takes
// the oldest reply. The reply goes from the posting thread to the main thread under this lock,
// where a thread checker sees the hand-over, and not only under the lock of Qt's posted-event
// list, which it cannot see.
struct REPLY_MAILBOX {
  std::mutex Lock;
  std::deque<REPLY_MAIL> Mail;
};

REPLY_MAILBOX &Mailbox() {
  static REPLY_MAILBOX mailbox;
  return mailbox;
}

// Runs on the main thread, once per reply posted, in the order of posting.
void DeliverOldestReply() {
  REPLY_MAILBOX &mailbox = Mailbox();
  std::optional<REPLY_MAIL> mail;
  {
    std::lock_guard<std::mutex> lock(mailbox.Lock);
    if (mailbox.Mail.empty()) return;
    mail.emplace(std::move(mailbox.Mail.front()));
    mailbox.Mail.pop_front();
  }
  // Outside the lock: the window may post a reply of its own while it handles this one.
  if (mail->Window.isNull()) return;
  SERIALTOOL_REPLY_EVENT event(mail->Letter, std::move(mail->Reply));
  QCoreApplication::sendEvent(mail->Window.data(), &event);
}
}  // namespace

void PostSerialToolReply(const QPointer<QObject> &window, char letter,
                         std::optional<SERIALTOOL_REPLY> reply) {
  QCoreApplication *app = QCoreApplication::instance();
  if (window.isNull() || app == nullptr) return;
  REPLY_MAILBOX &mailbox = Mailbox();
  std::lock_guard<std::mutex> lock(mailbox.Lock);
  mailbox.Mail.push_back(REPLY_MAIL{window, letter, std::move(reply)});
  // The carrier is the application object, which outlives every window; the window itself is
  // only touched on its own (the main) thread, where it cannot vanish under us. The call carries
  // nothing: the reply waits in the mailbox.
  QT_POSTING_UNCHECKED unchecked;
  QMetaObject::invokeMethod(
      app, [] { DeliverOldestReply(); }, Qt::QueuedConnection);
}
