#pragma once
// The records of the serial-tool link: one command (queued or in flight), one tool seen on a
// port, and the reply value that travels to the window that asked. The port's protocol engine
// owns the commands and tools under its interface's lock; a reply belongs to its receiver.
#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>

// The window messages of the link; also the QEvent types of the replies (all within
// QEvent::User..QEvent::MaxUser).
constexpr unsigned WM_SERIALTOOL_REPLY = 0x8078;
constexpr unsigned WM_TOOL_CLOCK_DIFFERS = 0x8079;
constexpr unsigned WM_DATA_RETRIEVAL_FAILED = 0x807a;
constexpr unsigned WM_DEVICE_STATE_CHANGED = 0x807b;
constexpr unsigned WM_DEVICE_COMMAND_SENT = 0x807c;
constexpr unsigned WM_DOWNLOAD_PROGRESS = 0x807d;
constexpr unsigned WM_STORED_TEST_TAKEN = 0x807e;
constexpr unsigned WM_TOOLS_CHANGED = 0x807f;
// Tests an instrument holds that could not be saved and were passed over (the notification's
// Path is the text for the user; TestsNotSavedText makes it).
constexpr unsigned WM_TESTS_NOT_SAVED = 0x8080;

constexpr int SERIALTOOL_MAX_PAYLOAD = 256;  // what one outgoing command carries at most
constexpr uint8_t SERIALTOOL_NO_NODE = 255;  // "no current node"

// One command for a tool. A reset command has letter 0, node 0, no payload and no window.
struct SERIALTOOL_COMMAND_DATA {
  char Letter = 0;
  uint8_t Node = 0;
  std::array<uint8_t, SERIALTOOL_MAX_PAYLOAD> Data{};
  int32_t Length = 0;
  // The window that gets the reply; null for none. Set on the user-interface thread; the port
  // thread only copies it and hands it back with the reply.
  QPointer<QObject> ReplyWindow;

  void Reset() { *this = SERIALTOOL_COMMAND_DATA(); }
  // Appends bytes to the payload; false (nothing added) past the 256-byte limit.
  bool Append(const void *bytes, int count);
  bool AppendByte(uint8_t byte) { return Append(&byte, 1); }
  bool AppendWord(uint16_t value);
  bool AppendFloat(float value);
  QByteArray Payload() const;
};

// One tool on a port, in the order the node polls found them.
struct SERIALTOOL_TOOL_DATA {
  uint8_t Node = 0;
  QString SerialNumber;  // empty while the tool is not identified
  QString ModelNumber;
  QString VersionText;
  uint16_t RatedCapacity = 0;
  uint16_t Capacity = 0;
  int16_t FirstDataId = 0;
  int16_t LastDataId = 0;
  int16_t NextDataId = 0;
  uint8_t VerifyFlag = 0;
  uint8_t FirstRequestFlag = 0;
  int VisitedIds = 0;  // records fetched in the current download run
  uint8_t StreamingFlag = 0;
  QString WorkId;
  uint16_t UpperPercentage = 0, LowerPercentage = 0, AngleUpper = 0, AngleLower = 0;
  float MaximumTorque = 0.0f;
  uint8_t OptionFlags = 0;  // bit 0 angle, bit 1 wireless, bit 2 radio at 915 MHz
  uint8_t SoftwareVersion = 0;
  uint8_t Units = 0;
  std::deque<SERIALTOOL_COMMAND_DATA> Queue;
};

// The buffer that goes with a reply: a copy of the payload, or one byte holding the "OK" flag.
// Size 0 with Used = PORT_CLOSED tells a streaming window that the port has closed.
struct SERIALTOOL_REPLY {
  static constexpr uint32_t PORT_CLOSED = 0xFFFFFFFFu;
  uint32_t Size = 0;
  uint32_t Used = 0;
  QByteArray Data;

  static SERIALTOOL_REPLY Copy(const QByteArray &payload);
  static SERIALTOOL_REPLY OkFlag(bool ok);
  static SERIALTOOL_REPLY PortClosed();
  bool IsPortClosed() const { return Size == 0 && Used == PORT_CLOSED; }
};

// What a reply window receives (event type WM_SERIALTOOL_REPLY): the letter, and the buffer or
// none (the command failed, or its answer had no payload). The receiver owns the event's data.
class SERIALTOOL_REPLY_EVENT : public QEvent {
 public:
  SERIALTOOL_REPLY_EVENT(char letter, std::optional<SERIALTOOL_REPLY> reply)
      : QEvent(QEvent::Type(WM_SERIALTOOL_REPLY)), Letter(letter), Reply(std::move(reply)) {}
  char Letter;
  std::optional<SERIALTOOL_REPLY> Reply;
};

// A report for the user: the heading, at most 20 of the lines (then how many more) and the
// ending, each on a line of its own.
QString ListedText(const QString &heading, const QStringList &lines, const QString &ending);
// The user's text of WM_TESTS_NOT_SAVED: the instrument, then one line per test ("Test 12: its
// torque is not a finite number").
QString TestsNotSavedText(const QString &instrument, const QStringList &tests);

// Queues a reply for a window living on the application's main thread; any thread may call it.
// The window is looked at again on the main thread just before delivery, so a window closed in
// the meantime gets nothing. Nothing happens for a null window or without an application object.
void PostSerialToolReply(const QPointer<QObject> &window, char letter, std::optional<SERIALTOOL_REPLY> reply);
