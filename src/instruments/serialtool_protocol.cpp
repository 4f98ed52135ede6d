/*
 * Runs a port as a cycle with one command in flight: Choose takes a poll or a queued command and
 * sends it, Service feeds received bytes and settles time-outs and resends, and TakeActions hands
 * the outcome to the owner. Waiting, Current and TakenFromQueue describe the command in flight and
 * change together. A run starts with BeginRun and ends with EndRun, and commands are accepted only
 * in between, once the port is open. The relay at the end delays notifications while its thread
 * has a hold.
 */
#include "instruments/serialtool_protocol.h"

#include <algorithm>

#include "foundation/clock.h"
#include "foundation/cruntime.h"
#include "instruments/serialtool_commands.h"

namespace {

// Any other letter at the front of an unidentified tool's queue makes PickFromQueues send 'Z'
// first. A queued 'X' therefore waits for the identity, and an 'S' behind it waits too.
bool MayGoBeforeIdentity(char letter) { return letter == 'H' || letter == 'S' || letter == 'Z'; }

bool IsDownloadLetter(char letter) { return letter == 'F' || letter == 'f'; }

bool IsDownload(const SERIALTOOL_COMMAND_DATA &command) { return IsDownloadLetter(command.Letter); }

bool HoldsDownload(const SERIALTOOL_TOOL_DATA &tool) {
  return std::any_of(tool.Queue.begin(), tool.Queue.end(), IsDownload);
}

// The innermost hold of this thread; Outer links it to the ones around it.
thread_local SERIALTOOL_NOTICE_RELAY::HOLD *Holding = nullptr;

}  // namespace

// Clearing SentOnce makes the first Choose poll at once, whatever the tick. SequenceCounter is not
// reset, so numbering runs on from the previous run.
void SERIALTOOL_PROTOCOL::BeginRun() {
  Replied = false;
  Waiting = false;
  Receiver.Reset();
  SetState(STARTING);
  SentOnce = false;
  SendTime = TIME64();
  StreamingWindow.clear();
  CurrentNode = SERIALTOOL_NO_NODE;
  LastReadingSequence = -1;
  Current.Reset();
  TakenFromQueue = false;
  PendingStoredData = 0;
}

void SERIALTOOL_PROTOCOL::Choose(uint64_t nowMs) {
  if (Waiting) return;
  ResendCount = 0;
  ErrorResends = 0;
  Current.Reset();
  TakenFromQueue = false;
  // SendTick moves with every command sent, not just polls, so the interval measures quiet time:
  // after a send at 12000 a poll is due from 17000.
  const bool pollDue = !SentOnce || nowMs - SendTick >= POLL_INTERVAL_MS;
  // Queues are served only in NODES_KNOWN; in any other state a poll has to be answered first. The
  // streaming flags are cleared because Resend would otherwise refuse to repeat the 'N'.
  if (GetState() != NODES_KNOWN) {
    if (!pollDue) return;
    Current = SERIALTOOL_COMMANDS::Plain('N');
    for (SERIALTOOL_TOOL_DATA &tool : ToolList) tool.StreamingFlag = 0;
  } else if (!PickFromQueues()) {
    // Streaming holds back polls only; queued commands were already tried above.
    if (!pollDue || AnyStreaming()) return;
    Current = SERIALTOOL_COMMANDS::Plain('N');
  }
  SendCurrent(nowMs);
  if (Current.Letter != 'K')
    if (SERIALTOOL_TOOL_DATA *tool = FindNode(Current.Node)) tool->StreamingFlag = 0;
}

// Serves the current node's queue until it is empty, then the next tool's in list order.
bool SERIALTOOL_PROTOCOL::PickFromQueues() {
  if (ToolList.empty()) {
    CurrentNode = SERIALTOOL_NO_NODE;
    return false;
  }
  // The search starts at the current node and wraps round: with nodes 3, 5 and 7 and 5 current,
  // the order is 5, 7, 3.
  size_t start = 0;
  while (start < ToolList.size() && ToolList[start].Node != CurrentNode) ++start;
  // The current node may have left the list, or none was set yet; then the first tool starts.
  if (start == ToolList.size()) start = 0;
  for (size_t k = 0; k < ToolList.size(); ++k) {
    SERIALTOOL_TOOL_DATA &tool = ToolList[(start + k) % ToolList.size()];
    CurrentNode = tool.Node;
    if (tool.Queue.empty()) continue;
    if (tool.SerialNumber.isEmpty() && !MayGoBeforeIdentity(tool.Queue.front().Letter)) {
      // An unidentified tool is asked who it is first; its queue waits.
      Current = SERIALTOOL_COMMANDS::Plain('Z');
      // This 'Z' never came from the queue, so TakenFromQueue stays false and WriteFailed will not
      // push it there.
      Current.Node = tool.Node;
    } else {
      Current = std::move(tool.Queue.front());
      tool.Queue.pop_front();
      TakenFromQueue = true;
    }
    return true;
  }
  // The loop moved CurrentNode past every tool; putting it back keeps the turn where it was.
  CurrentNode = ToolList[start].Node;
  return false;
}

void SERIALTOOL_PROTOCOL::SendCurrent(uint64_t nowMs) {
  // Numbers run 1 to 63 and then back to 1, so 0 is never used here. A resend also takes a new
  // number, which sets its reply apart from a late one to the earlier try.
  SequenceCounter = SequenceCounter >= 63 ? 1 : SequenceCounter + 1;
  AwaitedSequence = SequenceCounter;
  // Part of an old frame left in the receiver would otherwise run into the new reply.
  Receiver.Reset();
  PushWrite(Current, SequenceCounter, true);
  Waiting = true;
  SendTick = nowMs;
  SentOnce = true;
  SendTime = CLOCK::Now();
}

void SERIALTOOL_PROTOCOL::PushWrite(const SERIALTOOL_COMMAND_DATA &command, uint8_t sequence,
                                    bool expectReply) {
  SERIALTOOL_ACTION a;
  a.Kind = SERIALTOOL_ACTION::WRITE;
  a.Bytes = BuildSerialToolFrame(command.Letter, command.Node, sequence, command.Data.data(), command.Length);
  a.ExpectReply = expectReply;
  a.Letter = command.Letter;
  Push(std::move(a));
}

bool SERIALTOOL_PROTOCOL::IsBusy() const { return Waiting || AnyStreaming(); }

int SERIALTOOL_PROTOCOL::Service(const uint8_t *bytes, int count, uint64_t nowMs) {
  bool error = false;
  int taken = 0;
  while (taken < count && !error) {
    // The byte is counted before it is judged, so the one that completes a bad frame is not fed
    // again.
    switch (Receiver.Feed(bytes[taken++])) {
      case SERIALTOOL_RECEIVER::MORE:
        break;
      case SERIALTOOL_RECEIVER::BAD_LENGTH:
        PushReceived(Receiver.Gathered(), Receiver.Count());
        // Leaving NODES_KNOWN makes the next Choose poll before it serves any queue.
        SetState(REJECTED);
        Receiver.Reset();
        error = true;
        break;
      case SERIALTOOL_RECEIVER::COMPLETE: {
        const SERIALTOOL_FRAME frame = Receiver.Frame();
        PushReceived(frame.Bytes, frame.Length);
        error = !HandleFrame(frame);
        Receiver.Reset();
        break;
      }
    }
  }
  if (error) {
    // Only a command still waiting for its answer is sent again; a bad frame that arrives while
    // nothing is in flight (a live reading, say) just drops the state back to polling.
    if (Waiting && Current.Letter != 0) {
      // With a limit of 3, the first three bad replies each lead to Resend and the fourth gives
      // up.
      if (ErrorResends >= MAX_ERROR_RESENDS) {
        GiveUp();
      } else {
        ++ErrorResends;
        Resend(nowMs);
      }
    }
  } else if (Waiting && nowMs - SendTick > REPLY_TIMEOUT_MS) {
    if (Receiver.Count() > 0) PushReceived(Receiver.Gathered(), Receiver.Count());
    PushCommsText(QStringLiteral("No reply"));
    // A silent tool gets two tries: the first time-out, after more than 3000 ms, sends again and
    // the second gives up.
    if (ResendCount == 0) {
      ResendCount = 1;
      Resend(nowMs);
    } else {
      GiveUp();
    }
  }
  return taken;
}

// While another tool streams, nothing but 'K' is sent again: the next time-out gives up.
void SERIALTOOL_PROTOCOL::Resend(uint64_t nowMs) {
  // Returning here leaves SendTick as it was, so after a time-out the very next Service call
  // without an error can give up.
  if (AnyStreaming() && Current.Letter != 'K') return;
  SendCurrent(nowMs);
}

// The command failed for good: its window gets a reply without buffer, and a download command
// ends its run as a failed retrieval.
void SERIALTOOL_PROTOCOL::GiveUp() {
  Waiting = false;
  if (!Current.ReplyWindow.isNull())
    PushReply(Current.ReplyWindow, Current.Letter, std::nullopt);
  else if (IsDownloadLetter(Current.Letter))
    Notify(WM_DATA_RETRIEVAL_FAILED, 0, 0);
  if (Current.Letter == 'N') {
    // Nothing is served until a poll is answered: runs that wait in the queues end here rather
    // than for as long as the port stays silent.
    for (SERIALTOOL_TOOL_DATA &tool : ToolList) {
      if (!HoldsDownload(tool)) continue;
      // Only the download commands go; the rest wait for an answered poll. Each tool gets one
      // failure notice, however many it held.
      std::erase_if(tool.Queue, IsDownload);
      Notify(WM_DATA_RETRIEVAL_FAILED, 0, 0);
    }
  } else if (SERIALTOOL_TOOL_DATA *tool = FindNode(Current.Node)) {
    if (Current.Letter == 'H') {
      // A tool that no longer greets loses its identity; it is asked again after the next poll.
      tool->SerialNumber.clear();
      tool->ModelNumber.clear();
      std::erase_if(tool->Queue, [](const SERIALTOOL_COMMAND_DATA &c) { return c.Letter == 'Z'; });
    } else if (Current.Letter == 'Z') {
      // Without an identity the queue cannot move on, and keeping it would make PickFromQueues ask
      // 'Z' again and again.
      DropQueue(*tool);
    }
  }
  Current.Reset();
  TakenFromQueue = false;
}

// A command from a queue returns to its front, so the order within the tool is kept. If its tool
// has gone, its window gets the failure reply instead.
void SERIALTOOL_PROTOCOL::WriteFailed() {
  if (Current.Letter != 0) {
    SERIALTOOL_TOOL_DATA *tool = TakenFromQueue ? FindNode(Current.Node) : nullptr;
    if (tool != nullptr)
      tool->Queue.push_front(Current);  // answered (or sent) once the port is back
    else if (!Current.ReplyWindow.isNull())
      PushReply(Current.ReplyWindow, Current.Letter, std::nullopt);
  }
  Current.Reset();
  TakenFromQueue = false;
  Waiting = false;
  SetState(FAILED);
}

void SERIALTOOL_PROTOCOL::EndRun() {
  Accepting = false;
  // A command that WriteFailed put back is no longer Waiting; it is answered from its queue below,
  // so its window hears only once.
  if (Waiting && !Current.ReplyWindow.isNull()) PushReply(Current.ReplyWindow, Current.Letter, std::nullopt);
  Waiting = false;
  Current.Reset();
  TakenFromQueue = false;
  for (SERIALTOOL_TOOL_DATA &tool : ToolList) {
    AnswerQueue(tool);
    tool.Queue.clear();  // answered now, so a restart never answers them again
    tool.StreamingFlag = 0;
  }
  if (!StreamingWindow.isNull()) PushReply(StreamingWindow, 'K', SERIALTOOL_REPLY::PortClosed());
  StreamingWindow.clear();
}

SERIALTOOL_ACTIONS SERIALTOOL_PROTOCOL::TakeActions() {
  SERIALTOOL_ACTIONS out;
  out.swap(Actions);
  return out;
}

// Any Node the caller set is overwritten. Since FindTool rejects an empty serial number, a tool
// not yet identified cannot be reached this way.
bool SERIALTOOL_PROTOCOL::QueueCommand(const QString &serialNumber, SERIALTOOL_COMMAND_DATA command) {
  if (!Accepting || command.Length < 0 || command.Length > SERIALTOOL_MAX_PAYLOAD) return false;
  SERIALTOOL_TOOL_DATA *tool = FindTool(serialNumber);
  if (tool == nullptr) return false;
  command.Node = tool->Node;
  tool->Queue.push_back(std::move(command));
  return true;
}

// Goes by node, so it also reaches a tool without a serial number. The clock command loses its
// window, leaving the dialog one answer, that of the configuration.
bool SERIALTOOL_PROTOCOL::QueueConfiguration(uint8_t node, SERIALTOOL_COMMAND_DATA clock,
                                             SERIALTOOL_COMMAND_DATA configuration) {
  SERIALTOOL_TOOL_DATA *tool = FindNode(node);
  if (!Accepting || tool == nullptr) return false;
  clock.Node = node;
  clock.ReplyWindow.clear();
  configuration.Node = node;
  tool->Queue.push_back(std::move(clock));
  tool->Queue.push_back(std::move(configuration));
  return true;
}

void SERIALTOOL_PROTOCOL::ReidentifyTools() {
  if (!Accepting) return;
  for (SERIALTOOL_TOOL_DATA &tool : ToolList) {
    SERIALTOOL_COMMAND_DATA z = SERIALTOOL_COMMANDS::Plain('Z');
    z.Node = tool.Node;
    tool.Queue.push_back(std::move(z));
  }
}

SERIALTOOL_TOOL_DATA *SERIALTOOL_PROTOCOL::FindTool(QStringView serialNumber) {
  if (serialNumber.isEmpty()) return nullptr;  // names no tool, not the first unidentified one
  for (SERIALTOOL_TOOL_DATA &tool : ToolList)
    if (CRT::EqualsNoCase(tool.SerialNumber, serialNumber)) return &tool;
  return nullptr;
}

// The pointer leads into ToolList and is good only until tools are added or removed.
SERIALTOOL_TOOL_DATA *SERIALTOOL_PROTOCOL::FindNode(uint8_t node) {
  for (SERIALTOOL_TOOL_DATA &tool : ToolList)
    if (tool.Node == node) return &tool;
  return nullptr;
}

bool SERIALTOOL_PROTOCOL::IsDownloading() const {
  if (PendingStoredData > 0 || (Waiting && IsDownloadLetter(Current.Letter))) return true;
  return std::any_of(ToolList.begin(), ToolList.end(), HoldsDownload);
}

bool SERIALTOOL_PROTOCOL::AnyStreaming() const {
  for (const SERIALTOOL_TOOL_DATA &tool : ToolList)
    if (tool.StreamingFlag) return true;
  return false;
}

// Leaves the queue filled: the caller must clear it, or the same windows would be answered again.
void SERIALTOOL_PROTOCOL::AnswerQueue(SERIALTOOL_TOOL_DATA &tool) {
  for (const SERIALTOOL_COMMAND_DATA &c : tool.Queue)
    if (!c.ReplyWindow.isNull()) PushReply(c.ReplyWindow, c.Letter, std::nullopt);
}

void SERIALTOOL_PROTOCOL::DropQueue(SERIALTOOL_TOOL_DATA &tool) {
  AnswerQueue(tool);
  // Has to come before the clear, which would remove the commands it looks for.
  if (HoldsDownload(tool)) Notify(WM_DATA_RETRIEVAL_FAILED, 0, 0);
  tool.Queue.clear();
}

// The tool's queue goes with it unanswered, so any waiting windows need DropQueue first.
void SERIALTOOL_PROTOCOL::RemoveTool(uint8_t node) {
  std::erase_if(ToolList, [node](const SERIALTOOL_TOOL_DATA &t) { return t.Node == node; });
}

void SERIALTOOL_PROTOCOL::Notify(unsigned message, uint64_t wParam, int64_t lParam, const QString &path) {
  SERIALTOOL_ACTION a;
  a.Kind = SERIALTOOL_ACTION::NOTIFY;
  a.Notification = {message, wParam, lParam, path};
  Push(std::move(a));
}

void SERIALTOOL_PROTOCOL::WriteMainLog(const QString &text) {
  SERIALTOOL_ACTION a;
  a.Kind = SERIALTOOL_ACTION::MAIN_TEXT;
  a.Text = text;
  Push(std::move(a));
}

void SERIALTOOL_PROTOCOL::PushReply(const QPointer<QObject> &window, char letter,
                                    std::optional<SERIALTOOL_REPLY> reply) {
  if (window.isNull()) return;  // no window, or one that is gone: no reply is made
  SERIALTOOL_ACTION a;
  a.Kind = SERIALTOOL_ACTION::REPLY;
  a.Window = window;
  a.Letter = letter;
  a.Reply = std::move(reply);
  Push(std::move(a));
}

void SERIALTOOL_PROTOCOL::PushReceived(const uint8_t *bytes, int count) {
  SERIALTOOL_ACTION a;
  a.Kind = SERIALTOOL_ACTION::COMMS_RECEIVED;
  // QByteArray copies the bytes, so the receiver may be reset while the action still waits.
  a.Bytes = QByteArray(reinterpret_cast<const char *>(bytes), count);
  Push(std::move(a));
}

void SERIALTOOL_PROTOCOL::PushCommsText(const QString &text) {
  SERIALTOOL_ACTION a;
  a.Kind = SERIALTOOL_ACTION::COMMS_TEXT;
  a.Text = text;
  Push(std::move(a));
}

// Without a target the notification is dropped. A kept one remembers its target, so a later
// SetTarget does not redirect it, and that target must outlive the hold.
void SERIALTOOL_NOTICE_RELAY::Notify(const SERIALTOOL_NOTIFICATION &notification) {
  if (Target == nullptr) return;
  if (Holding != nullptr)
    Holding->Keep(Target, notification);
  else
    Target->Notify(notification);
}

// Outer takes the previous hold before Holding is replaced; the other order would link the hold to
// itself.
SERIALTOOL_NOTICE_RELAY::HOLD::HOLD() : Outer(Holding) { Holding = this; }

SERIALTOOL_NOTICE_RELAY::HOLD::~HOLD() { Release(); }

void SERIALTOOL_NOTICE_RELAY::HOLD::Keep(SERIALTOOL_NOTIFIER *target,
                                         const SERIALTOOL_NOTIFICATION &notification) {
  Kept.emplace_back(target, notification);
}

// The hold is unlinked before anything is posted, so a notification raised meanwhile is not kept
// here. Kept ones go straight to their targets, even inside an outer hold.
void SERIALTOOL_NOTICE_RELAY::HOLD::Release() {
  if (Holding == this) Holding = Outer;
  std::vector<std::pair<SERIALTOOL_NOTIFIER *, SERIALTOOL_NOTIFICATION>> kept;
  // Emptying Kept first means that the destructor, after an explicit Release, posts nothing twice.
  kept.swap(Kept);
  for (const auto &[target, notification] : kept) target->Notify(notification);
}
