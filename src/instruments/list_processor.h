#pragma once
// DATA_PROCESSOR: the thread that merges one received or imported tester list into the database
// (templates, targets or tools), each merge one transaction on a pooled connection of its own:
// the list's rows, the testers' received marks and the sender's stamp commit together or not at
// all. Owned by the link object (ZRIG_INTERFACE); started from the link or the user-interface
// thread, runs on its own thread; its report and flags are read after the run has ended.
#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "database/db_fault.h"
#include "foundation/thread_for_mfc.h"

class DATABASE;

// What became of one merge.
struct LIST_MERGE_REPORT {
  bool Ok = true;          // committed
  bool Cancelled = false;  // stopped between lines and rolled back
  int FailedLine = 0;      // 1-based line whose statement failed (rolled back), 0 for none
  QString FailedTag;
  QList<int> SkippedLines;  // lines that were not merged (bad fields)
  bool Changed = false;     // the table changed (committed)
  // The database failed as a whole (a full disk, a read-only file, an I/O error): the merge
  // ended at it with nothing kept. NONE when it did not.
  DB_FAULT Fault = DB_FAULT::NONE;
};

// The application's "every tester's list counts as not received" for each list; installed at
// start-up (tests install counters). Each runs on the connection it is given, inside the merge's
// transaction (on the merge's thread), and answers whether its statement succeeded.
struct LIST_RECEIVED_MARKS {
  using CLEAR = std::function<bool(DATABASE &)>;
  CLEAR ClearTemplates, ClearTargets, ClearTools, ClearTransducers;
};
void SetListReceivedMarks(LIST_RECEIVED_MARKS marks);
LIST_RECEIVED_MARKS GetListReceivedMarks();

class DATA_PROCESSOR : public THREAD_FOR_MFC {
 public:
  ~DATA_PROCESSOR() override;

  // Takes a wide copy of the list (code page 1252, to its first NUL) and the request (the
  // tester's serial number, empty for an import) and starts the merge. False when the thread
  // could not start, and when a previous merge still runs: its text is kept until it ends.
  bool Start(QByteArrayView text, QByteArrayView request);
  void ExitInstance() override;

  // The database holds rows the list lacked: the link sends its own list back.
  bool GetSendBack() const { return SendBack.load(); }
  // The tester's identity: a "Z-RigXL" (extended forms) or a "Z-Rig". It names the model of the
  // test_devices stamp.
  void SetExtendedForm(bool extended) { ExtendedForm.store(extended); }
  bool IsExtendedForm() const { return ExtendedForm.load(); }
  LIST_MERGE_REPORT GetReport() const;
  QString GetRequest() const;
  // Whether the one who started the merge tells the user of a fault of the database as a whole
  // itself (an import, which waits for the merge): its report then goes to the main log only.
  // Otherwise (the link) the fault's own database error box is the one message. Set before Start.
  void SetFaultsToldByCaller(bool told) { FaultsToldByCaller.store(told); }

 protected:
  enum class LINE_RESULT { Merged, Skipped, Blank, Failed };

  bool Run() override;
  // Reads the table into memory; false when the read failed.
  virtual bool Load(DATABASE &db) = 0;
  // One line (1-based number). On Failed the failing tag goes to FailTag.
  virtual LINE_RESULT MergeLine(DATABASE &db, int lineNumber, const QString &line) = 0;
  // After the last line: whether some stored row was not in the list.
  virtual bool AnyUnseen() const = 0;
  // "received_templates" and so on.
  virtual QString StampColumn() const = 0;
  virtual QString StampTag() const = 0;
  // On the merge's connection, in its transaction; false when the statement failed.
  virtual bool ClearReceivedMarks(DATABASE &db, const LIST_RECEIVED_MARKS &marks) const = 0;
  virtual void Reset() = 0;
  // After the merge of a list, however it ended, before its connection is given back: the
  // statements prepared on it end here.
  virtual void MergeEnded() {}

  // Runs a statement; on failure notes the tag for the report.
  bool Exec(DATABASE &db, const class QUERY_OSTRSTREAM &statement, const QString &tag);
  QString Now(DATABASE &db) const;

  bool Changed = false;
  QString FailTag;

 private:
  bool MergeAll(DATABASE &db, LIST_MERGE_REPORT &report);
  // After the last line, in the merge's transaction: the testers' received marks when the table
  // changed, then the sending tester's received stamp (none for an import).
  bool EndList(DATABASE &db);
  bool StampSender(DATABASE &db);

  QString Text;
  QString Request;
  mutable QMutex Lock;  // guards Report and Request
  LIST_MERGE_REPORT Report;
  std::atomic<bool> SendBack{false};
  std::atomic<bool> ExtendedForm{false};
  std::atomic<bool> FaultsToldByCaller{false};
};
