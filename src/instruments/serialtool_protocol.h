#pragma once
// SERIALTOOL_PROTOCOL: the protocol engine of one serial-tool port (node polls, one command queue
// per tool, one command in flight, time-outs, resends, reply handling). It holds no port, lock or
// thread: it is fed received bytes and a millisecond tick, and says what to do in a list of
// actions (frames to write, replies, notifications, log lines) that its owner carries out. Owned
// by SERIALTOOL_INTERFACE, which calls it only under its lock; state and flags are atomics that
// any thread may read.
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/win_types.h"
#include "instruments/serialtool_frame.h"
#include "instruments/serialtool_records.h"
#include "instruments/serialtool_services.h"

// One thing the port thread does after an engine call, in order, with the lock released.
struct SERIALTOOL_ACTION {
  enum KIND {
    WRITE,           // Bytes: a frame; ExpectReply; Letter
    REPLY,           // Window, Letter, Reply
    NOTIFY,          // Notification for the main window
    COMMS_RECEIVED,  // Bytes received, for the communications log
    COMMS_TEXT,      // Text for the communications log
    MAIN_TEXT,       // Text for the main log
    REGISTER,        // Text: serial number, Model, Version
    DOWNLOAD,        // Text: serial number
    STORED_DATA,     // Letter 'f' or 'F', Version: node, Bytes: payload, FrameLength
  };
  KIND Kind = COMMS_TEXT;
  QByteArray Bytes;
  bool ExpectReply = false;
  char Letter = 0;
  QPointer<QObject> Window;
  std::optional<SERIALTOOL_REPLY> Reply;
  SERIALTOOL_NOTIFICATION Notification;
  QString Text;
  QString Model;
  uint8_t Version = 0;
  int FrameLength = 0;
};
using SERIALTOOL_ACTIONS = std::vector<SERIALTOOL_ACTION>;

// The main window's view of a download: it takes the end of a run as final only when the port no
// longer counts a download, and the download handler tells it of the end while the port still
// counts the reply being handled. So what a port thread notifies while it hands one reply to the
// handler is held back and posted once the reply is accounted for. The manager puts one relay in
// front of the main window for its ports and its handler; nothing is posted without a target.
class SERIALTOOL_NOTICE_RELAY : public SERIALTOOL_NOTIFIER {
 public:
  void SetTarget(SERIALTOOL_NOTIFIER *target) { Target = target; }
  // Posts to the target at once, or keeps it while the calling thread holds.
  void Notify(const SERIALTOOL_NOTIFICATION &notification) override;

  // While one lives, whatever its thread notifies through a relay is kept; Release (or the end
  // of the hold) posts it in order.
  class HOLD {
   public:
    HOLD();
    ~HOLD();
    HOLD(const HOLD &) = delete;
    HOLD &operator=(const HOLD &) = delete;
    void Release();
    void Keep(SERIALTOOL_NOTIFIER *target, const SERIALTOOL_NOTIFICATION &notification);

   private:
    HOLD *Outer;
    std::vector<std::pair<SERIALTOOL_NOTIFIER *, SERIALTOOL_NOTIFICATION>> Kept;
  };

 private:
  SERIALTOOL_NOTIFIER *Target = nullptr;
};

class SERIALTOOL_PROTOCOL {
 public:
  enum STATE { STARTING = 0, FAILED = 1, NODES_KNOWN = 2, PORT_OPEN = 3, REJECTED = 4 };
  static constexpr uint64_t POLL_INTERVAL_MS = 5000;
  static constexpr uint64_t REPLY_TIMEOUT_MS = 3000;
  static constexpr int MAX_ERROR_RESENDS = 3;
  static constexpr uint8_t MIN_SOFTWARE_VERSION = 10;

  struct OPTIONS {
    unsigned PortNumber = 0;
    bool RegisterTools = false;
    std::function<bool()> AutomaticSync;
    SERIALTOOL_IDENTITY_HANDLER *Identity = nullptr;
  };

  SERIALTOOL_PROTOCOL() = default;
  explicit SERIALTOOL_PROTOCOL(OPTIONS options) : Options(std::move(options)) {}
  void SetOptions(OPTIONS options) { Options = std::move(options); }
  void SetPortNumber(unsigned port) { Options.PortNumber = port; }

  // ---- The port thread's steps ----
  // Resets what belongs to one run of the thread (the tool list stays).
  void BeginRun();
  // The port opened (state 3; callers may queue commands from now on), or did not (state 1).
  void PortOpened() {
    SetState(PORT_OPEN);
    Accepting = true;
  }
  void PortFailed() { SetState(FAILED); }
  bool IsAccepting() const { return Accepting; }
  // When nothing is in flight: picks the next command (or a node poll) and writes it.
  void Choose(uint64_t nowMs);
  // A reply is awaited or a tool streams: the thread reads the port and steps quickly.
  bool IsBusy() const;
  // Takes received bytes up to the first bad frame, then handles time-outs and resends; returns
  // how many bytes it took (the rest are fed again next time).
  int Service(const uint8_t *bytes, int count, uint64_t nowMs);
  // A write (or the line) failed: the command goes back to its tool's queue, state 1.
  void WriteFailed();
  // The thread ends: every waiting window gets its failure reply, the queues are emptied, a
  // streaming window learns that the port closed, and nothing more is queued.
  void EndRun();
  // What the calls above decided, in order; the list is emptied.
  SERIALTOOL_ACTIONS TakeActions();

  // ---- Tools and queues (callers hold the interface lock) ----
  // Appends to the queue of the tool with that serial number (ASCII case ignored), its node
  // filled in; false when no tool has it, the payload length is out of range, or the thread is
  // not accepting.
  bool QueueCommand(const QString &serialNumber, SERIALTOOL_COMMAND_DATA command);
  // 'X' (no window) then the 'S' to the tool at that node; false when there is none.
  bool QueueConfiguration(uint8_t node, SERIALTOOL_COMMAND_DATA clock, SERIALTOOL_COMMAND_DATA configuration);
  // A 'Z' (no window) at the end of every tool's queue.
  void ReidentifyTools();
  SERIALTOOL_TOOL_DATA *FindTool(QStringView serialNumber);
  SERIALTOOL_TOOL_DATA *FindNode(uint8_t node);
  const std::vector<SERIALTOOL_TOOL_DATA> &Tools() const { return ToolList; }
  std::vector<SERIALTOOL_TOOL_DATA> &Tools() { return ToolList; }
  bool AnyStreaming() const;
  // A download is under way: 'f' or 'F' in flight, queued, or a reply of theirs not yet handled.
  bool IsDownloading() const;
  // The port thread has handled one 'f' or 'F' reply that it took from the actions.
  void StoredDataHandled() {
    if (PendingStoredData > 0) --PendingStoredData;
  }

  // For reply handlers: a notification for the main window, a line for the main log.
  void Notify(unsigned message, uint64_t wParam, int64_t lParam, const QString &path = {});
  void WriteMainLog(const QString &text);

  // ---- Read from any thread ----
  int GetState() const { return State.load(); }
  bool HasReplied() const { return Replied.load(); }
  bool IsSelfTestRunning() const { return SelfTest.load(); }
  void SetSelfTestRunning(bool running) { SelfTest = running; }
  // The thread's own view (tests).
  bool IsWaiting() const { return Waiting; }
  const SERIALTOOL_COMMAND_DATA &CurrentCommand() const { return Current; }
  uint8_t LastSequence() const { return SequenceCounter; }

 private:
  void SetState(int state) { State = state; }
  bool PickFromQueues();
  void SendCurrent(uint64_t nowMs);
  void Resend(uint64_t nowMs);
  void GiveUp();
  void Push(SERIALTOOL_ACTION action) { Actions.push_back(std::move(action)); }
  void PushReply(const QPointer<QObject> &window, char letter, std::optional<SERIALTOOL_REPLY> reply);
  void PushReceived(const uint8_t *bytes, int count);
  void PushCommsText(const QString &text);
  void PushWrite(const SERIALTOOL_COMMAND_DATA &command, uint8_t sequence, bool expectReply);
  void AnswerQueue(SERIALTOOL_TOOL_DATA &tool);
  // Gives the tool's queue up: each window in it gets its failure reply, and a download run that
  // waited in it ends as a failed retrieval.
  void DropQueue(SERIALTOOL_TOOL_DATA &tool);
  void RemoveTool(uint8_t node);

  // Reply handling (serialtool_replies.cpp).
  bool HandleFrame(const SERIALTOOL_FRAME &frame);
  bool Dispatch(const SERIALTOOL_FRAME &frame);
  void HandleReading(const SERIALTOOL_FRAME &frame);
  void HandleNodeList(const QByteArray &payload);
  void HandleIdentity(uint8_t node, const QByteArray &payload);
  void HandleClock(const QByteArray &payload);
  void HandleOkAnswer(const SERIALTOOL_FRAME &frame, const QByteArray &payload);

  OPTIONS Options;
  std::vector<SERIALTOOL_TOOL_DATA> ToolList;
  SERIALTOOL_ACTIONS Actions;
  SERIALTOOL_RECEIVER Receiver;
  SERIALTOOL_COMMAND_DATA Current;
  bool TakenFromQueue = false;
  bool Waiting = false;
  bool Accepting = false;
  int ResendCount = 0;          // time-outs of the current command (0 or 1)
  int ErrorResends = 0;         // resends of the current command after bad or rejected replies
  uint8_t SequenceCounter = 0;  // of the last frame written that expects a reply (1..63)
  uint8_t AwaitedSequence = 0;
  int LastReadingSequence = -1;  // of the last live reading acknowledged
  uint64_t SendTick = 0;
  bool SentOnce = false;
  TIME64 SendTime;
  uint8_t CurrentNode = SERIALTOOL_NO_NODE;
  QPointer<QObject> StreamingWindow;
  int PendingStoredData = 0;  // STORED_DATA actions taken but not yet handled
  std::atomic<int> State{STARTING};
  std::atomic<bool> Replied{false};
  std::atomic<bool> SelfTest{false};
};
