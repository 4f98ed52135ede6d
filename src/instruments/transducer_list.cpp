#include "instruments/transducer_list.h"

#include <QList>

#include "database/connection_pool.h"
#include "database/database.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/cp1252.h"
#include "foundation/cruntime.h"
#include "foundation/log.h"
#include "instruments/list_processor.h"
#include "instruments/tester_list_records.h"
#include "instruments/zrig_list_interface.h"

TRANSDUCER_DATA TRANSDUCER_DATA::FromRecord(const TRANSDUCER_EDATA &record) {
  TRANSDUCER_DATA t;
  t.SerialNumber = record.GetSerialNumber();
  t.ModelNumber = record.GetModelNumber();
  t.Units = record.GetUnits();
  t.Capacity = record.GetCapacity();
  t.Positive = record.GetPositive();
  t.Negative = record.GetNegative();
  t.SupportsAngle = record.SupportsAngle() ? u'Y' : u'N';
  t.PulsesPerRevolution = record.SupportsAngle() ? record.GetPulsesPerRevolution() : 0;
  return t;
}

bool TRANSDUCER_DATA::ToRecord(TRANSDUCER_EDATA &record) const {
  record = TRANSDUCER_EDATA();
  record.Clear();
  record.SetSerialNumber(SerialNumber);
  record.SetModelNumber(ModelNumber);
  if (!record.SetCapacity(Capacity)) return false;
  record.SetUnits(Units);
  if (!record.SetPositive(Positive) || !record.SetNegative(Negative)) return false;
  record.FixDirection();
  record.SetSupportsAngle(SupportsAngle == u'Y');
  record.SetPulsesPerRevolution(PulsesPerRevolution);
  record.SetHead();
  return true;
}

bool TRANSDUCER_DATA::DiffersFrom(const TRANSDUCER_DATA &r) const {
  return ModelNumber != r.ModelNumber || Units != r.Units || Capacity != r.Capacity ||
         Positive != r.Positive || Negative != r.Negative || SupportsAngle != r.SupportsAngle ||
         PulsesPerRevolution != r.PulsesPerRevolution;
}

namespace {

QString Exact(SQL_DIALECT d, const char16_t *column) {
  return DIALECT::ExactDouble(d, QString::fromUtf16(column));
}

// The stored list (for the writer in serial order); false when it cannot be read.
bool ReadStored(DATABASE &db, QList<TRANSDUCER_DATA> &stored, bool forWriter) {
  const SQL_DIALECT d = db.Dialect();
  QUERY_OSTRSTREAM q(d);
  q << "select Serial_Number,Model_Number," << SqlText(Exact(d, u"Capacity")) << ",Capacity_Units,"
    << SqlText(Exact(d, u"Positive")) << "," << SqlText(Exact(d, u"Negative"))
    << ",Supports_Angle_Measurement,Pulses_Per_Revolution from transducers";
  if (forWriter) q << " order by serial_number";
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(q, forWriter ? u"ZRIGINT-35"_qs : u"ZRIGINT-27"_qs)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TRANSDUCER_DATA t;
    QString angle;
    rs.ReadRow(8, &t.SerialNumber, &t.ModelNumber, &t.Capacity, &t.Units, &t.Positive, &t.Negative, &angle,
               &t.PulsesPerRevolution);
    t.SupportsAngle = angle.isEmpty() ? u'\0' : angle[0].unicode();
    stored.append(t);
  }
  return true;
}

void AppendValues(QUERY_OSTRSTREAM &q, const TRANSDUCER_DATA &r) {
  q << r.Capacity << "," << Quote << r.Units << "," << r.Positive << "," << r.Negative << "," << Quote
    << QString(QChar(r.SupportsAngle)) << "," << r.PulsesPerRevolution;
}

// One statement of the merge. A statement the database refuses for its content is passed over
// (PostgreSQL ends the whole transaction at a failed statement: there each runs in a savepoint);
// the database failing as a whole fails the merge.
bool MergeStatement(DATABASE &db, const QUERY_OSTRSTREAM &q, const QString &tag, bool &refused) {
  const bool savepoint = db.Dialect() == SQL_DIALECT::POSTGRESQL;
  const QString mark = QStringLiteral("ZRIGINT-30S");
  if (savepoint && !db.Execute(QStringLiteral("savepoint zrig_transducer"), mark)) return false;
  if (db.Execute(q, tag))
    return !savepoint || db.Execute(QStringLiteral("release savepoint zrig_transducer"), mark);
  if (db.GetFirstFault() != DB_FAULT::NONE) return false;
  refused = true;
  return !savepoint || (db.Execute(QStringLiteral("rollback to savepoint zrig_transducer"), mark) &&
                        db.Execute(QStringLiteral("release savepoint zrig_transducer"), mark));
}

}  // namespace

// The merge of one received list, as one transaction: rows, the testers' received marks and the
// sender's stamp commit together or not at all.
bool TRANSDUCER_MERGE::Run() {
  POOLED_CONNECTION connection;
  DATABASE &db = *connection;
  // On the link's thread, which has no window: the fault's own database error box is the one
  // message; what only follows from it goes to the log.
  DB_FAULT_SCOPE faults(db, false);
  const QString tag = QStringLiteral("ZRIGINT-30");
  if (!db.BeginTransaction(tag)) return false;
  if (MergeRows(db) && !faults.Failed() && db.CommitTransaction(tag)) return true;
  if (db.InTransaction() || db.IsTransactionLost()) db.RollbackTransaction(tag);
  SendList = false;
  return false;
}

bool TRANSDUCER_MERGE::MergeRows(DATABASE &db) {
  QList<TRANSDUCER_DATA> stored;
  // A table that cannot be read counts as empty; a database that failed ends the merge.
  if (!ReadStored(db, stored, false) && db.GetFirstFault() != DB_FAULT::NONE) return false;
  bool changed = false, refused = false;
  for (const QString &line : Lines) {
    if (line.trimmed().isEmpty()) continue;
    const TRANSDUCER_DATA r = TRANSDUCER_DATA::FromRecord(TRANSDUCER_EDATA(QStringView(line)));
    // The serial column compares without case, so its row is found the same way.
    TRANSDUCER_DATA *match = nullptr;
    for (TRANSDUCER_DATA &s : stored) {
      if (CRT::EqualsNoCase(s.SerialNumber, r.SerialNumber)) {
        match = &s;
        break;
      }
    }
    QUERY_OSTRSTREAM q(db.Dialect());
    QString tag;
    if (match != nullptr) {
      match->Matched = true;
      if (!match->DiffersFrom(r)) continue;
      q << "update transducers set Model_Number=" << Quote << r.ModelNumber << ",Capacity=" << r.Capacity
        << ",Capacity_Units=" << Quote << r.Units << ",Positive=" << r.Positive << ",Negative=" << r.Negative
        << ",Supports_Angle_Measurement=" << Quote << QString(QChar(r.SupportsAngle))
        << ",Pulses_Per_Revolution=" << r.PulsesPerRevolution << " where Serial_Number=" << Quote
        << match->SerialNumber;
      tag = QStringLiteral("ZRIGINT-31");
    } else {
      q << "insert into transducers (Serial_Number,Model_Number,Capacity,Capacity_Units,Positive,Negative,"
           "Supports_Angle_Measurement,Pulses_Per_Revolution) values("
        << Quote << r.SerialNumber << "," << Quote << r.ModelNumber << ",";
      AppendValues(q, r);
      q << ")";
      tag = QStringLiteral("ZRIGINT-32");
    }
    // The first failure of the database as a whole ends the merge at once.
    if (!MergeStatement(db, q, tag, refused)) return false;
    changed = true;
  }
  for (const TRANSDUCER_DATA &s : stored) SendList = SendList || !s.Matched;
  if (changed) {
    const LIST_RECEIVED_MARKS marks = GetListReceivedMarks();
    if (marks.ClearTransducers && !marks.ClearTransducers(db)) return false;
  }
  // A list merged only in part is fetched again: the tester is stamped only after a clean merge.
  if (refused) return true;
  QUERY_OSTRSTREAM stamp(db.Dialect());
  stamp << "update test_devices set received_transducers=" << SqlText(DIALECT::CurrentTime(db.Dialect()))
        << " where serial_number=" << Quote << TesterSerial
        << " and model=" << SqlText(Xl ? QStringLiteral("'Z-RigXL'") : QStringLiteral("'Z-Rig'"));
  return db.Execute(stamp, QStringLiteral("ZRIGINT-34"));
}

bool ZRIG_INTERFACE::OnTransducersReceived(const char *data, int32_t length, bool &done) {
  done = false;
  if (length > 0) return Gather(data, length);
  done = true;
  const bool refused = std::exchange(Refused, false);
  const int32_t received = std::exchange(ReceivedLength, 0);
  if (refused) return false;
  const QStringList lines =
      received > 0 ? ZRIG_LIST::SplitLines(QByteArrayView(Buffer.constData(), received)) : QStringList();
  TRANSDUCER_MERGE merge{lines, CP1252::Decode(TesterSerial), XL};
  // The tester lacks transducers the database holds: the program's whole list follows the
  // commands already queued. Not after a failed merge, whose list is fetched again.
  if (merge.Run() && merge.SendList) QueueCommand("E");
  return true;
}

bool ZRIG_INTERFACE::WriteTransducerList() {
  DataLength = 0;
  QList<TRANSDUCER_DATA> stored;
  {
    POOLED_CONNECTION db;
    if (!ReadStored(*db, stored, true)) return false;
  }
  for (const TRANSDUCER_DATA &t : stored) {
    TRANSDUCER_EDATA record;
    if (!t.ToRecord(record)) {
      if (MainLog != nullptr)
        MainLog->Printf("Transducer %s not sent: a value does not fit its field", t.SerialNumber);
      continue;
    }
    if (!AppendRecord(record.GetHexText())) break;
  }
  return true;
}
