#include "instruments/list_processor.h"

#include "database/connection_pool.h"
#include "database/database.h"
#include "database/query_ostrstream.h"
#include "database/sql_dialect.h"
#include "foundation/cp1252.h"
#include "instruments/tester_list_records.h"

namespace {
QMutex MarksLock;
LIST_RECEIVED_MARKS Marks;
}  // namespace

void SetListReceivedMarks(LIST_RECEIVED_MARKS marks) {
  QMutexLocker lock(&MarksLock);
  Marks = std::move(marks);
}

LIST_RECEIVED_MARKS GetListReceivedMarks() {
  QMutexLocker lock(&MarksLock);
  return Marks;
}

DATA_PROCESSOR::~DATA_PROCESSOR() { Stop(5000, false); }

bool DATA_PROCESSOR::Start(QByteArrayView text, QByteArrayView request) {
  if (IsRunning() || IsStarting()) return false;
  const qsizetype nul = text.indexOf('\0');
  Text = CP1252::Decode(nul >= 0 ? text.first(nul) : text);
  {
    QMutexLocker lock(&Lock);
    Request = CP1252::Decode(request);
    // Until the run writes its own: a stop that comes before the thread's first step ends the
    // thread without a merge, and that merge stands as stopped with nothing written, never as
    // committed.
    Report = LIST_MERGE_REPORT();
    Report.Ok = false;
    Report.Cancelled = true;
  }
  SendBack.store(false);
  StopRequested.store(false);
  return THREAD_FOR_MFC::Start();
}

void DATA_PROCESSOR::ExitInstance() {
  Text.clear();
  Text.squeeze();
  Reset();
}

LIST_MERGE_REPORT DATA_PROCESSOR::GetReport() const {
  QMutexLocker lock(&Lock);
  return Report;
}

QString DATA_PROCESSOR::GetRequest() const {
  QMutexLocker lock(&Lock);
  return Request;
}

bool DATA_PROCESSOR::Exec(DATABASE &db, const QUERY_OSTRSTREAM &statement, const QString &tag) {
  if (db.Execute(statement, tag)) return true;
  FailTag = tag;
  return false;
}

QString DATA_PROCESSOR::Now(DATABASE &db) const { return DIALECT::CurrentTime(db.Dialect()); }

bool DATA_PROCESSOR::Run() {
  LIST_MERGE_REPORT report;
  Changed = false;
  FailTag.clear();
  {
    POOLED_CONNECTION connection;
    DATABASE &db = *connection;
    // One unit of work: a fault of the database as a whole ends it with nothing kept.
    DB_FAULT_SCOPE faults(db, FaultsToldByCaller.load());
    const QString tag = StampTag() + u'T';
    if (!db.BeginTransaction(tag)) {
      report.Ok = false;
      report.FailedTag = tag;
    } else if (MergeAll(db, report) && EndList(db) && !faults.Failed() && db.CommitTransaction(tag)) {
      report.Changed = Changed;
    } else {
      // A failed commit has ended the transaction already: a rollback of none would be a second
      // report of the same failure.
      if (db.InTransaction() || db.IsTransactionLost()) db.RollbackTransaction(tag);
      report.Ok = false;
      if (report.FailedTag.isEmpty()) report.FailedTag = FailTag.isEmpty() ? tag : FailTag;
    }
    report.Fault = faults.Fault();
    if (report.Fault != DB_FAULT::NONE) report.Ok = false;
  }
  if (report.Ok) SendBack.store(AnyUnseen());
  QMutexLocker lock(&Lock);
  Report = report;
  return false;
}

bool DATA_PROCESSOR::EndList(DATABASE &db) {
  // Every tester is to take the changed list again, except the one it came from: the marks are
  // cleared first, then the sender is stamped; both commit with the rows.
  if (Changed && !ClearReceivedMarks(db, GetListReceivedMarks())) {
    if (FailTag.isEmpty()) FailTag = StampTag() + u'M';
    return false;
  }
  return StampSender(db);
}

bool DATA_PROCESSOR::StampSender(DATABASE &db) {
  const QString request = GetRequest();
  if (request.isEmpty()) return true;
  QUERY_OSTRSTREAM stamp(db.Dialect());
  stamp << "update test_devices set " << SqlText(StampColumn()) << "=" << SqlText(Now(db))
        << " where serial_number=" << Quote << request << " and model="
        << SqlText(IsExtendedForm() ? QStringLiteral("'Z-RigXL'") : QStringLiteral("'Z-Rig'"));
  return Exec(db, stamp, StampTag());
}

bool DATA_PROCESSOR::MergeAll(DATABASE &db, LIST_MERGE_REPORT &report) {
  struct ENDED {
    DATA_PROCESSOR &Processor;
    ~ENDED() { Processor.MergeEnded(); }
  } ended{*this};
  Reset();
  if (!Load(db) || db.GetFirstFault() != DB_FAULT::NONE) {
    report.FailedTag = FailTag;
    return false;
  }
  const QStringList lines = ZRIG_LIST::SplitLines(QStringView(Text));
  for (int i = 0; i < lines.size(); ++i) {
    if (IsStopRequested()) {
      report.Cancelled = true;
      return false;
    }
    const LINE_RESULT result = MergeLine(db, i + 1, lines[i]);
    // A read that met a fault of the database as a whole may have looked like no row: the line
    // ends the merge whatever it answered.
    if (result == LINE_RESULT::Failed || db.GetFirstFault() != DB_FAULT::NONE) {
      report.FailedLine = i + 1;
      report.FailedTag = FailTag;
      return false;
    }
    if (result == LINE_RESULT::Skipped) report.SkippedLines.append(i + 1);
  }
  return true;
}
