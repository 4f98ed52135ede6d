#pragma once
// ZRIG_EXCHANGE: the question-and-answer engine of the bench-tester link: the command queue and
// its planning, the frames of each command (list chunks both ways, time, test ids), reply
// checking, time-outs and resends. It holds no socket, thread or database: bytes come and go,
// and lists, tests and the tester's row are handled, through its ZRIG_EXCHANGE_HOST; time is
// CLOCK::TickMs. Owned by ZRIG_INTERFACE; Step runs on the link thread, the queueing operations
// on any thread (under the queue lock, never held during socket or database work).
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>

#include "instruments/zrig_frame.h"

class ZRIG_EXCHANGE_HOST {
 public:
  virtual ~ZRIG_EXCHANGE_HOST() = default;
  // The connection: bytes received so far (up to count, 0 when none), emptying them, a frame out.
  virtual int32_t ReadBytes(char *buffer, int32_t count) = 0;
  virtual void ClearReceived() = 0;
  virtual void SendFrame(const QByteArray &frame) = 0;
  virtual bool IsStopping() const { return false; }
  // The list receivers ('T', 'R', 'L', 'D' either case; command is the current text, "L12" and
  // so on): false refuses the chunk. ResetReceivedList starts a new list.
  virtual bool ReceiveList(const QByteArray &command, const char *data, int32_t length, bool &done) = 0;
  virtual void ResetReceivedList() = 0;
  // The writers ('A', 'B', 'C', 'E'): the list's text; false when it cannot be read.
  virtual bool WriteList(const QByteArray &command, QByteArray &list) = 0;
  // The merge threads (0 templates, 1 targets, 2 tools): started by a receiver and not yet seen
  // ending, still running, asking for the program's list back; the tools' fetch command.
  virtual bool IsMergeBusy(int kind) = 0;
  virtual void ClearMergeBusy(int kind) = 0;
  virtual bool IsMergeRunning(int kind) = 0;
  virtual bool MergeSendBack(int kind) = 0;
  virtual QByteArray ToolFetchCommand() = 0;
  // The tester identified itself.
  virtual void OnIdentified(const QByteArray &serial, bool xl) = 0;
  // Registers the tester (unless it has a row) and reads which lists it has never received:
  // never[0] templates, [1] targets, [2] transducers, [3] tools.
  virtual void RegisterTester(const QByteArray &serial, bool xl, bool never[4]) = 0;
  // The id of the next test to upload.
  virtual int32_t NextTestId(const QByteArray &serial, bool xl) = 0;
  // One uploaded record: true when it was taken; EndOfUpload when the tester has no more.
  virtual bool OnTestRecord(const char *data, int32_t length) = 0;
  virtual void EndOfUpload() = 0;
  virtual void DropPendingGraph() = 0;
  // The tester now holds the program's list ('A', 'B', 'C' or 'E').
  virtual void StampReceived(char letter, const QByteArray &serial, bool xl) = 0;
  virtual bool AutomaticSync() const = 0;
  // WM_DEVICE_STATE_CHANGED (letter 0) or WM_DEVICE_COMMAND_SENT (the letter).
  virtual void NotifyStateChanged() = 0;
  virtual void NotifyCommandSent(char letter) = 0;
  // The communications log (bytes received or sent; a plain line) and the main log.
  virtual void CommsData(const QByteArray &bytes, bool sent) = 0;
  virtual void CommsLine(const QString &line) = 0;
  virtual void MainLogLine(const QString &line) = 0;
  virtual void Beep() {}
};

class ZRIG_EXCHANGE {
 public:
  enum {
    STATE_NOT_PRESENT = 0,
    STATE_PORT_ERROR = 1,
    STATE_DETECTED = 2,
    STATE_CONNECTED = 3,
    STATE_DATA_ERROR = 4
  };
  static constexpr uint64_t REPLY_TIMEOUT_MS = 60000;
  static constexpr uint64_t CHANGES_TIMEOUT_MS = 3000;
  // Wrong replies that a list refused as too long may cause before the command is dropped.
  static constexpr int32_t ERROR_LIMIT = 5;

  explicit ZRIG_EXCHANGE(ZRIG_EXCHANGE_HOST &host) : Host(host) {}

  // One exchange step (the link runs it while the state is 3).
  void Step();
  // The tester has just connected: the queue becomes "H" (and a synchronisation when automatic
  // synchronisation is on); nothing is in flight.
  void OnConnected();

  void QueueSynchronize();
  void QueueSendUpdates(int32_t departmentId);
  void QueueSynchronizeDepartment(int32_t departmentId);
  void ClearQueue();
  void QueueCommand(const QByteArray &command);
  QList<QByteArray> TakeQueuedCommands();
  QList<QByteArray> GetQueue() const;

  int32_t GetState() const { return State.load(); }
  void SetState(int32_t state) { State.store(state); }
  int32_t GetErrorCount() const { return ErrorCount; }
  void ResetErrorCount() { ErrorCount = 0; }
  bool IsInFlight() const { return InFlight; }
  QByteArray GetCurrentCommand() const { return Current; }
  uint8_t GetSequence() const { return Sequence; }
  QByteArray GetTesterSerial() const { return TesterSerial; }
  bool IsXL() const { return XL; }

  // The 36-byte time of 'X': nine int32 of the broken-down local time.
  static QByteArray TimePayload();

 private:
  void ChooseNext();
  bool SendCommand();
  void ReadReply(bool &decided);
  void CheckTime();
  void Resend();
  void WrongReply();
  void HandleReply(QByteArrayView payload);
  void HandleIdentity(QByteArrayView payload);
  void HandleList(QByteArrayView payload);
  void HandleSendReply(QByteArrayView payload);
  void PlanChanges(int mask);
  // Under the queue lock.
  bool QueueHoldsExactly(const char *text) const;
  bool QueueContains(char letter) const;
  void InsertFront(const char *text);

  ZRIG_EXCHANGE_HOST &Host;
  mutable QMutex QueueLock;
  QList<QByteArray> Queue;

  std::atomic<int32_t> State{STATE_NOT_PRESENT};
  QByteArray Current;
  bool InFlight = false;
  bool Active = false;  // a command came from the queue since it was last found empty
  uint8_t Sequence = 0;
  uint64_t SendTime = 0;
  int32_t ErrorCount = 0;
  int32_t Refusals = 0;
  ZRIG_FRAME_READER Reader;
  QByteArray Transfer;
  int32_t SendPosition = 0;
  int32_t ChunkLength = 0;
  QByteArray TesterSerial;
  bool XL = false;
};
