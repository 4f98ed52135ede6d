#pragma once
// ZRIG_INTERFACE, the bench-tester link: a worker thread (Vexa only; it ends at once otherwise)
// that keeps the TCP server, watches for the tester's USB device, keeps the link state and runs
// the command exchange, with the transfer buffer, the tester's identity, the list receivers and
// writers, the three merge threads and its own test receiver. Owned by the main frame; an import
// makes one of its own for the receivers without starting it. The link thread (or, for imports,
// the user-interface thread while the link is disabled) calls the receivers and writers; the
// queue, state and Enable/Disable may be used from any thread.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/thread_for_mfc.h"
#include "instruments/template_merge.h"
#include "instruments/tool_target_merge.h"
#include "instruments/zrig_exchange.h"
#include "instruments/zrig_presence.h"
#include "instruments/zrig_socket.h"
#include "instruments/zrig_test_receiver.h"

class SERIALTOOL_NOTIFIER;

class ZRIG_INTERFACE : public THREAD_FOR_MFC, private ZRIG_EXCHANGE_HOST {
 public:
  enum LIST_KIND { TEMPLATES = 0, TARGETS = 1, TOOLS = 2 };
  // Receiver modes: a chunk from the link, an import's whole first block, the import's end with
  // a wait for its merge.
  enum { LINK_MODE = 0, FIRST_BLOCK = 1, END_AND_WAIT = 2 };

  ZRIG_INTERFACE();
  ~ZRIG_INTERFACE() override;
  ZRIG_INTERFACE(const ZRIG_INTERFACE &) = delete;
  ZRIG_INTERFACE &operator=(const ZRIG_INTERFACE &) = delete;

  // ---- the link (set before Start) ----
  void SetLinkSettings(const ZRIG_LINK_SETTINGS &settings) { Settings = settings; }
  // Where the tester's USB device is looked for (the sysfs probe by default).
  void SetPresenceProbe(std::unique_ptr<ZRIG_PRESENCE_PROBE> probe);
  void SetNotifier(SERIALTOOL_NOTIFIER *notifier) { Notifier = notifier; }
  void SetCommsLog(class LOG *log) { CommsLog = log; }
  void SetAutomaticSyncSource(std::function<bool()> source) { AutomaticSyncSource = std::move(source); }
  // The system's default beep at a command that got no reply (called on the link thread).
  void SetBeep(std::function<void()> beep) { BeepHook = std::move(beep); }

  bool InitInstance() override;
  bool Run() override;
  void ExitInstance() override;

  // 0 not present, 1 server failed, 2 present and not connected, 3 connected, 4 data error.
  int32_t GetState() const { return Exchange.GetState(); }
  // The port the server listens on (0 when none): settings may ask for any free one.
  uint16_t GetListeningPort() const { return ListeningPort.load(); }
  // Disable returns once the step in progress has ended; while disabled nothing is sent or read.
  void Enable();
  void Disable();
  bool IsEnabled() const { return Enabled.load(); }
  void ClearQueue() { Exchange.ClearQueue(); }
  void QueueSynchronize() { Exchange.QueueSynchronize(); }
  void QueueSendUpdates(int32_t departmentId) { Exchange.QueueSendUpdates(departmentId); }
  void QueueSynchronizeDepartment(int32_t departmentId) { Exchange.QueueSynchronizeDepartment(departmentId); }
  ZRIG_EXCHANGE &GetExchange() { return Exchange; }
  ZRIG_TEST_RECEIVER &GetTestReceiver() { return Receiver; }
  // A smaller cap on a received list than ZRIG_LIST::MAX_LIST_BYTES (tests).
  void SetListCap(int32_t bytes) { ListCap = bytes; }

  // The connected tester: serial number (8-bit) and model; a "Z-RigXL" speaks the extended forms.
  void SetTesterIdentity(const QByteArray &serial, const QString &model);
  QByteArray GetTesterSerial() const { return TesterSerial; }
  bool IsXL() const { return XL; }

  // The command in flight ("L", "l12", "C3"); the link resets the received list when it sends
  // "T", "R", "L" or "D".
  void SetCurrentCommand(const QByteArray &command) { CurrentCommand = command; }
  QByteArray GetCurrentCommand() const { return CurrentCommand; }
  void ResetReceivedList() {
    ReceivedLength = 0;
    Refused = false;
  }

  void QueueCommand(const QByteArray &command);
  QList<QByteArray> TakeQueuedCommands();

  // Receivers: a chunk (length > 0) is gathered; length 0 ends the list and starts its merge, or
  // in link mode queues the program's own list when nothing was merged. False when the list
  // passed MAX_LIST_BYTES: it is dropped whole (the end then counts as nothing received).
  bool OnTemplatesReceived(const char *data, int32_t length, bool &done, int32_t mode,
                           const QByteArray &request);
  bool OnTargetsReceived(const char *data, int32_t length, bool &done, int32_t mode,
                         const QByteArray &request);
  bool OnToolsReceived(const char *data, int32_t length, bool &done, int32_t mode, const QByteArray &request);

  // Writers: the payload of "A", "B" and "C" in the transfer buffer (GetPayload). A query that
  // fails leaves no payload and answers false.
  bool WriteTemplateList();
  bool WriteTargetList();
  bool WriteToolList();

  // The transducer list: chunks of the 'D' reply (length 0 ends it and merges it into the
  // Transducers table; true unless the list passed MAX_LIST_BYTES), and the payload of 'E'
  // (false, with no payload, when the table cannot be read).
  bool OnTransducersReceived(const char *data, int32_t length, bool &done);
  bool WriteTransducerList();
  // Where the writer notes a transducer it had to leave out; none by default.
  void SetMainLog(class LOG *log) { MainLog = log; }
  QByteArray GetPayload() const { return Buffer.left(DataLength); }
  int32_t GetDataLength() const { return DataLength; }

  DATA_PROCESSOR &Processor(LIST_KIND kind);
  // For an import that tells the user itself of a fault of the database as a whole in its merges
  // (DATA_PROCESSOR::SetFaultsToldByCaller); the link's own merges leave that to the fault's box.
  void SetMergeFaultsToldByCaller(bool told);
  TEMPLATE_PROCESSOR &GetTemplateProcessor() { return TemplateProcessor; }
  TARGET_PROCESSOR &GetTargetProcessor() { return TargetProcessor; }
  TOOL_PROCESSOR &GetToolProcessor() { return ToolProcessor; }
  // True from a link-mode start until the link sees the merge end and clears it.
  bool IsMergeBusy(LIST_KIND kind) const { return Busy[kind]; }
  void ClearMergeBusy(LIST_KIND kind) { Busy[kind] = false; }

 private:
  // ---- ZRIG_EXCHANGE_HOST (zrig_link.cpp) ----
  int32_t ReadBytes(char *buffer, int32_t count) override;
  void ClearReceived() override;
  void SendFrame(const QByteArray &frame) override;
  bool IsStopping() const override { return IsStopRequested(); }
  bool ReceiveList(const QByteArray &command, const char *data, int32_t length, bool &done) override;
  bool WriteList(const QByteArray &command, QByteArray &list) override;
  bool IsMergeBusy(int kind) override { return Busy[kind]; }
  void ClearMergeBusy(int kind) override { Busy[kind] = false; }
  bool IsMergeRunning(int kind) override;
  bool MergeSendBack(int kind) override;
  QByteArray ToolFetchCommand() override;
  void OnIdentified(const QByteArray &serial, bool xl) override;
  void RegisterTester(const QByteArray &serial, bool xl, bool never[4]) override;
  int32_t NextTestId(const QByteArray &serial, bool xl) override;
  bool OnTestRecord(const char *data, int32_t length) override;
  void EndOfUpload() override;
  void DropPendingGraph() override { Receiver.DropPendingGraph(); }
  void StampReceived(char letter, const QByteArray &serial, bool xl) override;
  bool AutomaticSync() const override { return AutomaticSyncSource && AutomaticSyncSource(); }
  void NotifyStateChanged() override;
  void NotifyCommandSent(char letter) override;
  void CommsData(const QByteArray &bytes, bool sent) override;
  void CommsLine(const QString &line) override;
  void MainLogLine(const QString &line) override;
  void Beep() override {
    if (BeepHook) BeepHook();
  }

  void Scan();
  // Tells the main window, once per upload, about the tests it passed over and why it stopped
  // early (stopped: the text for the user, empty when it did not).
  void ReportNotSaved(const QString &stopped = QString());
  // "the bench tester <serial>", as the user's messages name it.
  QString TesterText() const;

  bool Receive(LIST_KIND kind, const char *data, int32_t length, bool &done, int32_t mode,
               const QByteArray &request);
  void QueueOwnList(LIST_KIND kind);
  bool AppendRecord(const QString &record);
  bool Gather(const char *data, int32_t length);

  QByteArray Buffer;  // the transfer buffer
  int32_t ReceivedLength = 0;
  int32_t DataLength = 0;
  bool Refused = false;  // the list being received passed the cap
  QByteArray CurrentCommand;
  QByteArray TesterSerial;
  bool XL = false;
  class LOG *MainLog = nullptr;

  int32_t ListCap = 0;

  TEMPLATE_PROCESSOR TemplateProcessor;
  TARGET_PROCESSOR TargetProcessor;
  TOOL_PROCESSOR ToolProcessor;
  bool Busy[3] = {false, false, false};

  // The link.
  ZRIG_EXCHANGE Exchange{*this};
  ZRIG_TEST_RECEIVER Receiver;
  QStringList NotSaved;  // "Test 12: ..." lines of this upload's refused records
  ZRIG_LINK_SETTINGS Settings;
  std::unique_ptr<LISTENING_SOCKET> Listener;
  std::unique_ptr<ZRIG_PRESENCE_PROBE> Probe;
  SERIALTOOL_NOTIFIER *Notifier = nullptr;
  class LOG *CommsLog = nullptr;
  std::function<bool()> AutomaticSyncSource;
  std::function<void()> BeepHook;
  std::atomic<bool> Enabled{true};
  std::atomic<uint16_t> ListeningPort{0};
  QMutex StepLock;  // held for a whole step, so that Disable can wait for it
  int32_t PreviousState = 0;
  uint64_t LastScan = 0;
  bool ScanNow = true;
};
