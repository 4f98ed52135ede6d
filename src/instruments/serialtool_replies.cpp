// SERIALTOOL_PROTOCOL: what is done with each frame that arrives.
#include <cstring>
#include <ctime>
#include <set>

#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/wformat.h"
#include "instruments/serialtool_commands.h"
#include "instruments/serialtool_protocol.h"

namespace {

constexpr int IDENTITY_LENGTH = 35;
constexpr int64_t CLOCK_TOLERANCE_SECONDS = 43200;

uint16_t WordAt(const QByteArray &b, int offset) {
  return uint16_t(uint8_t(b[offset]) | (uint8_t(b[offset + 1]) << 8));
}

// A text field of the identity: code page 1252, up to the first zero, trailing blanks removed.
QString TextField(const QByteArray &b, int offset, int width) {
  QByteArray bytes = b.mid(offset, width);
  if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) bytes.truncate(zero);
  QString text = CP1252::Decode(bytes);
  while (text.endsWith(u' ')) text.chop(1);
  return text;
}

bool BeginsWithOk(const QByteArray &payload) { return payload.startsWith("OK"); }

}  // namespace

// The checks of a complete frame. False notes an error (state 4, and the command in flight is
// sent again); a late or repeated answer is dropped without one.
bool SERIALTOOL_PROTOCOL::HandleFrame(const SERIALTOOL_FRAME &frame) {
  if (!frame.EtxOk || !frame.CrcOk) {
    SetState(REJECTED);
    return false;
  }
  const QByteArray payload = frame.PayloadBytes();
  if (frame.Letter == 'B' && payload.startsWith("SelfTestDone")) {
    SetSelfTestRunning(false);
    return true;
  }
  SERIALTOOL_TOOL_DATA *tool = FindNode(frame.Node);
  const bool fromStreamingTool = tool != nullptr && tool->StreamingFlag != 0;
  if (frame.Letter == 'R' && fromStreamingTool) {
    // A live reading carries the tool's own sequence number and never ends another wait.
    Replied = true;
    HandleReading(frame);
    return true;
  }
  if (frame.Letter != 'R' && (!Waiting || frame.Sequence != AwaitedSequence)) {
    // The answer to an earlier frame (late after a resend, or sent twice): the wait goes on.
    PushCommsText(QStringLiteral("Ignored reply to an earlier command"));
    return true;
  }
  if (frame.Letter != Current.Letter && !fromStreamingTool) {
    SetState(REJECTED);
    return false;
  }
  Waiting = false;
  Replied = true;
  if (!Dispatch(frame)) {
    Waiting = true;  // rejected: the command is still owed its answer
    SetState(REJECTED);
    return false;
  }
  return true;
}

bool SERIALTOOL_PROTOCOL::Dispatch(const SERIALTOOL_FRAME &frame) {
  const QByteArray payload = frame.PayloadBytes();
  switch (frame.Letter) {
    case 'N':
      HandleNodeList(payload);
      return true;
    case 'H':
      return BeginsWithOk(payload);
    default:
      break;
  }
  if (Current.Letter == 'Z') {
    HandleIdentity(frame.Node, payload);
    return true;
  }
  switch (frame.Letter) {
    case 'G':
    case 'A':
    case 'B':
      if (payload.isEmpty())
        PushReply(Current.ReplyWindow, frame.Letter, std::nullopt);
      else
        PushReply(Current.ReplyWindow, frame.Letter, SERIALTOOL_REPLY::Copy(payload));
      return true;
    case 'Y':
      if (payload.size() >= 6) HandleClock(payload);
      return true;
    case 'f':
    case 'F': {
      if (frame.Letter == 'f' ? payload.size() < 4 : frame.Length != 41 && frame.Length != 73) return false;
      // Handled by the port thread once the lock is released (the handler uses the database).
      SERIALTOOL_ACTION a;
      a.Kind = SERIALTOOL_ACTION::STORED_DATA;
      a.Letter = frame.Letter;
      a.Version = frame.Node;
      a.Bytes = payload;
      a.FrameLength = frame.Length;
      ++PendingStoredData;
      Push(std::move(a));
      return true;
    }
    default:
      HandleOkAnswer(frame, payload);
      return true;
  }
}

void SERIALTOOL_PROTOCOL::HandleReading(const SERIALTOOL_FRAME &frame) {
  if (frame.PayloadLength() == 0) {
    PushReply(StreamingWindow, 'R', std::nullopt);
    return;
  }
  if (StreamingWindow.isNull()) {
    // Nobody watches any more: ask the tool to stop.
    const SERIALTOOL_TOOL_DATA *tool = FindNode(frame.Node);
    if (tool != nullptr && !tool->SerialNumber.isEmpty())
      QueueCommand(tool->SerialNumber, SERIALTOOL_COMMANDS::Plain('K'));
    return;
  }
  if (int(frame.Sequence) != LastReadingSequence)
    PushReply(StreamingWindow, 'R', SERIALTOOL_REPLY::Copy(frame.PayloadBytes()));
  // Acknowledged with the reading's own number, even a repeat (our first answer may be lost).
  SERIALTOOL_COMMAND_DATA ack = SERIALTOOL_COMMANDS::ReadingAck(frame.CrcLow(), frame.CrcHigh());
  ack.Node = frame.Node;
  PushWrite(ack, frame.Sequence, false);
  LastReadingSequence = frame.Sequence;
  // The acknowledgement is the last frame sent: the next command's number follows its number.
  SequenceCounter = frame.Sequence;
}

void SERIALTOOL_PROTOCOL::HandleNodeList(const QByteArray &payload) {
  if (payload.size() >= 255) {
    // No port holds that many nodes: the list is dropped and found again by the next poll.
    for (SERIALTOOL_TOOL_DATA &tool : ToolList) DropQueue(tool);
    ToolList.clear();
    return;
  }
  std::set<uint8_t> present;
  for (const char c : payload) {
    const uint8_t node = uint8_t(c);
    present.insert(node);
    SERIALTOOL_COMMAND_DATA hello = SERIALTOOL_COMMANDS::Plain('H');
    hello.Node = node;
    SERIALTOOL_COMMAND_DATA who = SERIALTOOL_COMMANDS::Plain('Z');
    who.Node = node;
    if (SERIALTOOL_TOOL_DATA *tool = FindNode(node)) {
      tool->Queue.push_front(hello);
      if (tool->SerialNumber.isEmpty()) tool->Queue.insert(tool->Queue.begin() + 1, who);
    } else {
      SERIALTOOL_TOOL_DATA fresh;
      fresh.Node = node;
      fresh.Queue.push_back(hello);
      fresh.Queue.push_back(who);
      ToolList.push_back(std::move(fresh));
    }
  }
  for (SERIALTOOL_TOOL_DATA &tool : ToolList)
    if (!present.count(tool.Node)) DropQueue(tool);
  std::erase_if(ToolList, [&present](const SERIALTOOL_TOOL_DATA &t) { return !present.count(t.Node); });
  SetState(NODES_KNOWN);
}

void SERIALTOOL_PROTOCOL::HandleIdentity(uint8_t node, const QByteArray &payload) {
  SERIALTOOL_TOOL_DATA *tool = FindNode(node);
  if (tool == nullptr || payload.size() < IDENTITY_LENGTH) return;
  const QString remembered = tool->SerialNumber;
  tool->SerialNumber = TextField(payload, 0, 12);
  tool->ModelNumber = TextField(payload, 12, 6);
  tool->VersionText = TextField(payload, 18, 6);
  tool->RatedCapacity = WordAt(payload, 24);
  const uint32_t bits = uint32_t(WordAt(payload, 26)) | (uint32_t(WordAt(payload, 28)) << 16);
  std::memcpy(&tool->MaximumTorque, &bits, 4);
  tool->OptionFlags = uint8_t(payload[30]);
  tool->SoftwareVersion = uint8_t(payload[31]);
  tool->Units = uint8_t(payload[32]);
  tool->Capacity = WordAt(payload, 33);
  const QString serial = tool->SerialNumber;
  const uint8_t version = tool->SoftwareVersion;
  WriteMainLog(WFormat("COM%d: Found tool serial \"%s\", model \"%s\", version %hu, node %hu",
                       Options.PortNumber, serial, tool->ModelNumber, uint16_t(version), uint16_t(node)));
  if (version < MIN_SOFTWARE_VERSION) {
    WriteMainLog(WFormat("COM%d: tool version is too low, must be at least %d", Options.PortNumber,
                         int(MIN_SOFTWARE_VERSION)));
    DropQueue(*tool);
    RemoveTool(node);
    return;
  }
  if (!serial.isEmpty() && Options.RegisterTools) {
    SERIALTOOL_ACTION a;
    a.Kind = SERIALTOOL_ACTION::REGISTER;
    a.Text = serial;
    a.Model = tool->ModelNumber;
    a.Version = version;
    Push(std::move(a));
  }
  if (serial != remembered && Options.AutomaticSync && Options.AutomaticSync()) {
    SERIALTOOL_ACTION a;
    a.Kind = SERIALTOOL_ACTION::DOWNLOAD;
    a.Text = serial;
    Push(std::move(a));
  }
}

void SERIALTOOL_PROTOCOL::HandleClock(const QByteArray &payload) {
  const int second = uint8_t(payload[0]), minute = uint8_t(payload[1]), hour = uint8_t(payload[2]);
  const int day = uint8_t(payload[3]), month = uint8_t(payload[4]), year = 2000 + uint8_t(payload[5]);
  // A clock that names no real moment tells nothing about the difference.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return;
  std::tm tm{};
  tm.tm_sec = second;
  tm.tm_min = minute;
  tm.tm_hour = hour;
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year - 1900;
  tm.tm_isdst = -1;
  const TIME64 toolTime = MkTime64(tm);
  if (!toolTime.IsValid()) return;
  const int64_t difference = toolTime - CLOCK::Now();
  if (difference > CLOCK_TOLERANCE_SECONDS || difference < -CLOCK_TOLERANCE_SECONDS) {
    // The whole 64-bit time travels in WParam, as the main frame reads it.
    Notify(WM_TOOL_CLOCK_DIFFERS, uint64_t(toolTime.Seconds), 0);
  }
}

// The plain "OK" answers (C, D, E, J, K, S, T, X): the window gets the flag; a few have
// follow-ups when the tool agreed.
void SERIALTOOL_PROTOCOL::HandleOkAnswer(const SERIALTOOL_FRAME &frame, const QByteArray &payload) {
  const bool ok = BeginsWithOk(payload);
  PushReply(Current.ReplyWindow, frame.Letter, SERIALTOOL_REPLY::OkFlag(ok));
  if (!ok) return;
  SERIALTOOL_TOOL_DATA *tool = FindNode(frame.Node);
  switch (Current.Letter) {
    case 'S':
      if (tool != nullptr) {
        // Read the new configuration back before anything else.
        SERIALTOOL_COMMAND_DATA who = SERIALTOOL_COMMANDS::Plain('Z');
        who.Node = frame.Node;
        tool->Queue.push_front(std::move(who));
      }
      break;
    case 'J':
      if (tool != nullptr) tool->StreamingFlag = 1;
      StreamingWindow = Current.ReplyWindow;
      break;
    case 'K':
      if (tool != nullptr) tool->StreamingFlag = 0;
      StreamingWindow.clear();
      break;
    default:
      break;
  }
}
