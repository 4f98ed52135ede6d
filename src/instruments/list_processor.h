#pragma once
// DATA_PROCESSOR: the thread that merges one received or imported tester list into the database
// (templates, targets or tools), each merge one transaction on a pooled connection of its own.
// Owned by the link object (ZRIG_INTERFACE); started from the link or the user-interface thread,
// runs on its own thread; its report and flags are read after the run has ended.
#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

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
};

// The application's "every tester's list counts as not received" for each list; installed at
// start-up (tests install counters). Called after the merge's commit, on the merge thread.
struct LIST_RECEIVED_MARKS {
  std::function<void()> ClearTemplates, ClearTargets, ClearTools, ClearTransducers;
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
  virtual void ClearReceivedMarks(const LIST_RECEIVED_MARKS &marks) const = 0;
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
  // After a committed merge: the sending tester's received stamp (none for an import).
  void StampSender();

  QString Text;
  QString Request;
  mutable QMutex Lock;  // guards Report and Request
  LIST_MERGE_REPORT Report;
  std::atomic<bool> SendBack{false};
  std::atomic<bool> ExtendedForm{false};
};
