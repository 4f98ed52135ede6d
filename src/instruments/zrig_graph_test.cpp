// ZRIG_TEST_RECEIVER: torque curves, collected from their records and stored as one Tests row
// with the points in Graph_Data.
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "database/database.h"
#include "database/query_ostrstream.h"
#include "foundation/cruntime.h"
#include "foundation/torque_units.h"
#include "foundation/wformat.h"
#include "instruments/zrig_receiver_internal.h"
#include "instruments/zrig_test_receiver.h"

using namespace ZRIG_RECEIVER_DETAIL;

namespace {

void PutDouble(char *at, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  qToLittleEndian(bits, at);
}

}  // namespace

QByteArray EncodeGraphData(const std::vector<GRAPH_VALUE> &points) {
  // Each point takes 24 bytes: torque at 0, angle at 8, T at 16, so the second point's torque
  // starts at 24. No points give an empty blob.
  QByteArray blob(qsizetype(points.size()) * GRAPH_VALUE_SIZE, '\0');
  char *at = blob.data();
  for (const GRAPH_VALUE &point : points) {
    PutDouble(at, point.Torque);
    PutDouble(at + 8, point.Angle);
    qToLittleEndian(point.T, at + 16);
    at += GRAPH_VALUE_SIZE;  // bytes 20 to 23 stay 0
  }
  return blob;
}

ZRIG_RECORD_RESULT ZRIG_TEST_RECEIVER::HandleGraphRecord(const STRING_ARRAY &fields, TIME64 testTime,
                                                         int32_t id) {
  if (!StoreOpenGroup()) return ZRIG_RECORD_RESULT::SAVE_FAILED;
  // GT0 in the first value field marks the start of a new curve, so the pending one is saved
  // first; if that fails, this record is not taken.
  if (GraphPending && QStringView(fields[8]).startsWith(u"GT0") && !SaveGraphTest())
    return ZRIG_RECORD_RESULT::SAVE_FAILED;
  if (!GraphPending) {
    Pending.Reset();
    Pending.TestTime = testTime;
    Pending.WorkpieceComment = fields[2];
    Pending.ToolSerialNumber = fields[3];
    Pending.TargetName = fields[4];
    Pending.Units = fields[5];
    Pending.TransducerSerialNumber = fields[6];
    Pending.FirstId = id;
    GraphPending = true;
  }
  Pending.RecordIds.push_back(id);
  // Torque and angle are held until a T field completes the point: GT0=5, GA0=10, T0=3 stores one
  // point of 5 (converted to Units), 10 and 3.
  GRAPH_VALUE point;
  for (qsizetype i = 8; i < fields.GetSize(); ++i) {
    const QString &field = fields[i];
    const qsizetype equals = field.indexOf(u'=');
    if (equals < 0) continue;
    const QStringView value = QStringView(field).mid(equals + 1);
    if (StartsNoCase(field, u"GT")) {
      point.Torque = ConvertNmToUnit(Number(value), Pending.Units);
    } else if (StartsNoCase(field, u"GA")) {
      point.Angle = Number(value);
    } else if (StartsNoCase(field, u"T")) {
      point.T = CRT::WToI(value);
      // A limit below 0 counts as 0; the cast to size_t would otherwise turn it into a huge
      // number. With a limit of 1000 the 1001st point drops the whole curve.
      if (Pending.Points.size() >= size_t(std::max(GraphPointLimit, 0))) {
        Log(WFormat("Torque curve of more than %d points not saved; zrigid=%d", GraphPointLimit,
                    Pending.FirstId));
        DropPendingGraph();
        return ZRIG_RECORD_RESULT::CURVE_TOO_LONG;
      }
      Pending.Points.push_back(point);
      point.Clear();
    }
  }
  // The last test id moves past the curve's records once the curve is stored.
  Pending.LastId = std::max(Pending.LastId, id);
  return ZRIG_RECORD_RESULT::TAKEN;
}

bool ZRIG_TEST_RECEIVER::SaveGraphTest() {
  bool ok = true;
  if (GraphPending) {
    RUN run(*this);
    if (!Pending.Points.empty())
      ok = InsertGraphTest() || NotStored(Pending.RecordIds, Pending.LastId);
    else if (Pending.LastId > 0)
      ok = StoreLastTestId(Pending.LastId);  // records without points: nothing to store
  }
  // Cleared after a failure too, so a later record starts a fresh curve instead of adding to this
  // one.
  Pending.Reset();
  GraphPending = false;
  return ok;
}

// Stores nothing and leaves the last test id alone, so the dropped curve's records are asked for
// again.
void ZRIG_TEST_RECEIVER::DropPendingGraph() {
  Pending.Reset();
  GraphPending = false;
  DuplicateCurve = false;
}

bool ZRIG_TEST_RECEIVER::InsertGraphTest() {
  UNIT unit(*this);
  // The moved id and the row belong to one unit: Commit is reached only after both statements have
  // succeeded.
  if (!unit.Started() || !StoreLastTestId(Pending.LastId)) return false;
  DATABASE &db = Db();
  const qsizetype count = qsizetype(Pending.Points.size());
  const QByteArray blob = EncodeGraphData(Pending.Points);
  // Angle and Torque are 0 because the values are in Graph_Data, bound to the only question mark.
  // ZRig_Id is the id of the curve's first record, and empty units are stored as N·m.
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "insert into tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Target_Name,Test_Units,"
       "Transducer_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,"
       "Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Number_Of_Graph_Points,Graph_Data,ZRig_Serial_"
       "Number,"
       "Transducer_Model_Number,Target,ZRig_Id) values("
    << Pending.TestTime << "," << Quote << Pending.ToolSerialNumber.left(60) << "," << Quote
    << Pending.WorkpieceComment.left(100) << "," << Quote << Pending.TargetName.left(30) << "," << Quote
    << (Pending.Units.isEmpty() ? QStringLiteral(u"N\u00B7m") : Pending.Units.left(10)) << "," << Quote
    << Pending.TransducerSerialNumber.left(10) << ",'GRAPH','N',0,0,'Y',0,0,0,0," << int64_t(count) << ",?,"
    << Quote << TesterSerial << ",NULL,0," << Pending.FirstId << ")";
  return db.ExecuteWithParameters(q, QStringLiteral("ZRIGINT-45"), {SQL_PARAMETER(blob)}) && unit.Commit();
}
