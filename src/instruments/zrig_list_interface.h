#pragma once
// ZRIG_INTERFACE, the bench-tester link object, for now without its link: the transfer buffer,
// the tester's identity, the command queue and its lock, the list receivers and writers, and the
// three merge threads. The link thread (or, for imports, the user-interface thread while the link
// is disabled) calls the receivers and writers; the queue may be used from any thread.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <cstdint>

#include "instruments/template_merge.h"
#include "instruments/tool_target_merge.h"

class ZRIG_INTERFACE {
 public:
  enum LIST_KIND { TEMPLATES = 0, TARGETS = 1, TOOLS = 2 };
  // Receiver modes: a chunk from the link, an import's whole first block, the import's end with
  // a wait for its merge.
  enum { LINK_MODE = 0, FIRST_BLOCK = 1, END_AND_WAIT = 2 };

  ZRIG_INTERFACE();
  ~ZRIG_INTERFACE();
  ZRIG_INTERFACE(const ZRIG_INTERFACE &) = delete;
  ZRIG_INTERFACE &operator=(const ZRIG_INTERFACE &) = delete;

  // The connected tester: serial number (8-bit) and model; a "Z-RigXL" speaks the extended forms.
  void SetTesterIdentity(const QByteArray &serial, const QString &model);
  QByteArray GetTesterSerial() const { return TesterSerial; }
  bool IsXL() const { return XL; }

  // The command in flight ("L", "l12", "C3"); the link resets the received list when it sends
  // "T", "R", "L" or "D".
  void SetCurrentCommand(const QByteArray &command) { CurrentCommand = command; }
  QByteArray GetCurrentCommand() const { return CurrentCommand; }
  void ResetReceivedList() { ReceivedLength = 0; }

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
  TEMPLATE_PROCESSOR &GetTemplateProcessor() { return TemplateProcessor; }
  TARGET_PROCESSOR &GetTargetProcessor() { return TargetProcessor; }
  TOOL_PROCESSOR &GetToolProcessor() { return ToolProcessor; }
  // True from a link-mode start until the link sees the merge end and clears it.
  bool IsMergeBusy(LIST_KIND kind) const { return Busy[kind]; }
  void ClearMergeBusy(LIST_KIND kind) { Busy[kind] = false; }

 private:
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

  QMutex QueueLock;  // guards Queue; never held during database work
  QList<QByteArray> Queue;

  TEMPLATE_PROCESSOR TemplateProcessor;
  TARGET_PROCESSOR TargetProcessor;
  TOOL_PROCESSOR ToolProcessor;
  bool Busy[3] = {false, false, false};
};
