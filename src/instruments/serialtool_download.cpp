/*
 * Enters serial tools in the database and downloads their stored tests, one reply at a time.
 * SynchronizeTools resets a tool's progress and queues the opening commands, OnLastDataIdReply
 * picks the first id to fetch, and OnStoredDataReply handles a record and queues the next fetch
 * until the data ends, a step fails or the visit limit is passed. Between replies the progress
 * lives in the tool's protocol entry; a STEP carries a copy through the database work. The column
 * last_data_id moves on with a stored, duplicate or passed-over test, so an interrupted run
 * resumes from there.
 */
#include "instruments/serialtool_download.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "database/bulk_reads.h"
#include "database/connection_pool.h"
#include "database/department_helper.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/system_parameters.h"
#include "database/transaction_scope.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/log.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"
#include "foundation/wformat.h"
#include "instruments/serialtool_commands.h"
#include "instruments/serialtool_interface.h"

namespace {

constexpr int IDS_DEPARTMENTS = 132;
// The lowest id of the tool's record ring: Advance wraps to it, and the visit limit counts the
// slots from it.
constexpr int16_t RING_START_ID = 4;

// The cast keeps bytes from 0x80 up from being sign-extended when they are shifted together. The
// offset is not checked here; callers test the size of the array first.
uint8_t ByteAt(const QByteArray &b, int offset) { return uint8_t(b[offset]); }

int16_t ShortAt(const QByteArray &b, int offset) {
  // Low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1.
  return int16_t(uint16_t(ByteAt(b, offset) | (ByteAt(b, offset + 1) << 8)));
}

float FloatAt(const QByteArray &b, int offset) {
  // Put together from single bytes, so the result does not depend on the byte order of the
  // machine. The bits may form a NaN or an infinity, which OnStoredDataReply tests for before it
  // stores anything.
  const uint32_t bits = uint32_t(ByteAt(b, offset)) | (uint32_t(ByteAt(b, offset + 1)) << 8) |
                        (uint32_t(ByteAt(b, offset + 2)) << 16) | (uint32_t(ByteAt(b, offset + 3)) << 24);
  float value = 0;
  std::memcpy(&value, &bits, 4);
  return value;
}

// The 8 UTF-16LE characters of a work-id record, up to the first zero.
QString WorkIdOf(const QByteArray &record) {
  QString text;
  for (int k = 0; k < 8; ++k) {
    // The text starts at byte 8 with two bytes for each character, so the last one (k = 7) is read
    // from bytes 22 and 23.
    const char16_t c = char16_t(ByteAt(record, 8 + 2 * k) | (ByteAt(record, 9 + 2 * k) << 8));
    if (c == 0) break;
    text.append(QChar(c));
  }
  return text;
}

SERIALTOOL_COMMAND_DATA FetchCommand(int16_t id, bool firstRequest) {
  SERIALTOOL_COMMAND_DATA f = SERIALTOOL_COMMANDS::Plain('F');
  f.AppendWord(uint16_t(id));
  f.AppendByte(firstRequest ? 1 : 0);
  return f;
}

}  // namespace

// The size comes first because the later tests read fixed offsets. A "BB" record with zero in byte
// 6, the month in ReadTest, is no test and comes out as OTHER.
SERIAL_RECORD::KIND SERIAL_RECORD::Kind(const QByteArray &record) {
  if (record.size() < SIZE) return OTHER;
  if (record.startsWith("\xFF\xFF")) return END_OF_DATA;
  if (ByteAt(record, 0) == 0 && ByteAt(record, 1) == 0) return ERASED;
  if (record.startsWith("BC")) return WORK_ID;
  if (record.startsWith("BB") && ByteAt(record, 6) != 0) return TEST;
  return OTHER;
}

bool SERIAL_RECORD::ReadTest(const QByteArray &record, TEST_FIELDS &fields) {
  if (record.size() < SIZE) return false;
  const int second = ByteAt(record, 2), minute = ByteAt(record, 3), hour = ByteAt(record, 4);
  const int day = ByteAt(record, 5), month = ByteAt(record, 6), year = 2000 + ByteAt(record, 7);
  // The month is tested before DaysInMonth is called with it. A date such as 30 February is
  // refused here, before a tm is built from it.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return false;
  std::tm tm{};
  tm.tm_sec = second;
  tm.tm_min = minute;
  tm.tm_hour = hour;
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year - 1900;
  // Leaves it to the conversion to find out whether daylight saving applied at that local time.
  tm.tm_isdst = -1;
  fields.Time = MkTime64(tm);
  if (!fields.Time.IsValid()) return false;
  fields.Torque = FloatAt(record, 8);
  fields.Target = FloatAt(record, 12);
  fields.Angle = ShortAt(record, 20);
  fields.AngleTarget = ShortAt(record, 22);
  fields.UnitIndex = ByteAt(record, 24);
  return true;
}

QString SERIAL_RECORD::UnitName(uint8_t index) {
  // An index without a name falls back to unit 0. StoreTestOn then both converts the torques to
  // that unit and stores its name, so the two stay consistent.
  const QString name = GetUnitName(index);
  return name.isEmpty() ? GetUnitName(0) : name;
}

// One reply's worth of a tool's download state: copied from the tool under the interface lock,
// worked on (and written to the database) without it, and put back under it.
struct SERIALTOOL_DOWNLOAD::STEP {
  uint8_t Node = 0;
  QString Serial;
  int16_t First = 0, Last = 0, Next = 0;
  bool Verify = false, FirstRequest = false;
  QString WorkId;
  uint16_t Upper = 0, Lower = 0, AngleUpper = 0, AngleLower = 0;
  int Visited = 0;
  SERIAL_RECORD::TEST_FIELDS Test;

  void Advance() {
    // With Last = 100, id 100 moves to 101 and wraps to 4. The second test also catches a Next of
    // -1, and 32767, whose successor becomes negative in 16 bits.
    Next = int16_t(Next + 1);
    if (Next > Last || Next < RING_START_ID) Next = RING_START_ID;
  }
  bool CopyFrom(SERIALTOOL_INTERFACE &port, uint8_t node) {
    // Everything is copied within one locked call, so no pointer to the tool entry outlives the
    // lock. Serial is also what ApplyTo uses later to recognise the tool.
    return port.WithProtocol([&](SERIALTOOL_PROTOCOL &p) {
      const SERIALTOOL_TOOL_DATA *tool = p.FindNode(node);
      if (tool == nullptr || tool->SerialNumber.isEmpty()) return false;
      Node = node;
      Serial = tool->SerialNumber;
      First = tool->FirstDataId;
      Last = tool->LastDataId;
      Next = tool->NextDataId;
      Verify = tool->VerifyFlag != 0;
      FirstRequest = tool->FirstRequestFlag != 0;
      WorkId = tool->WorkId;
      Upper = tool->UpperPercentage;
      Lower = tool->LowerPercentage;
      AngleUpper = tool->AngleUpper;
      AngleLower = tool->AngleLower;
      Visited = tool->VisitedIds;
      return true;
    });
  }
  // Puts the state back and, when asked, queues the 'F' for the next id. Nothing when the node
  // now holds another tool (it was replugged meanwhile).
  void ApplyTo(SERIALTOOL_INTERFACE &port, bool fetchNext) const {
    port.WithProtocol([&](SERIALTOOL_PROTOCOL &p) {
      SERIALTOOL_TOOL_DATA *tool = p.FindNode(Node);
      if (tool == nullptr || tool->SerialNumber != Serial) return;
      tool->FirstDataId = First;
      tool->LastDataId = Last;
      tool->NextDataId = Next;
      tool->VerifyFlag = Verify ? 1 : 0;
      tool->FirstRequestFlag = FirstRequest ? 1 : 0;
      tool->WorkId = WorkId;
      tool->UpperPercentage = Upper;
      tool->LowerPercentage = Lower;
      tool->AngleUpper = AngleUpper;
      tool->AngleLower = AngleLower;
      tool->VisitedIds = Visited;
      // Queued in the same locked call that puts the state back, so the reply to this fetch finds
      // the progress it belongs to.
      if (fetchNext) p.QueueCommand(Serial, FetchCommand(Next, FirstRequest));
    });
  }
};

void SERIALTOOL_DOWNLOAD::RegisterTool(SERIALTOOL_INTERFACE &, const QString &serialNumber,
                                       const QString &modelNumber, uint8_t softwareVersion) {
  // Held from the lookup to the insert: otherwise two calls for the same new serial number could
  // both find no row and both add one.
  std::lock_guard<std::mutex> guard(RegisterLock);
  POOLED_CONNECTION connection;
  if (connection.Get() == nullptr) return;
  DATABASE &db = *connection;
  QUERY_OSTRSTREAM find(db.Dialect());
  find << "select model_number,software_version from tools where Serial_Number=" << Quote << serialNumber;
  RECORDSET rs(db, false);
  // A failed lookup must not pass for a missing row, which would lead to an insert, so the method
  // ends here.
  if (!rs.OpenForwardOnly(find, QStringLiteral("SERIALTOOL-3"))) return;
  const bool exists = !rs.IsEOF();
  QString storedModel;
  int32_t storedVersion = 0;
  if (exists) {
    rs.GetFieldText(0, storedModel);
    rs.GetFieldLong(1, storedVersion);
  }
  rs.Close();
  if (!exists) {
    int32_t department = 0;
    const DEPARTMENT_TAGS tags{QStringLiteral("SERIALTOOL-5"), QStringLiteral("SERIALTOOL-7"),
                               QStringLiteral("SERIALTOOL-9")};
    // A new tool goes to the department for unassigned tools, which is added when it does not
    // exist yet. Without a department id no tool row is written.
    if (!FindOrAddDepartment(db, Settings.UnassignedDepartment, department, tags)) return;
    QUERY_OSTRSTREAM insert(db.Dialect());
    insert
        << "insert into tools (Serial_Number,Tool_Template_Id,Department_Id,Model_Number,Software_Version) "
           "values("
        << Quote << serialNumber << ",0," << department << "," << Quote << modelNumber << ","
        << int32_t(softwareVersion) << ")";
    if (db.Execute(insert, QStringLiteral("SERIALTOOL-11"))) Notify(WM_TOOLS_CHANGED);
    return;
  }
  // A row without a model (entered by hand, or by another link) is completed, not added again.
  if (storedModel != modelNumber || storedVersion != int32_t(softwareVersion)) {
    QUERY_OSTRSTREAM update(db.Dialect());
    update << "update tools set Model_Number=" << Quote << modelNumber
           << ",Software_Version=" << int32_t(softwareVersion) << " where Serial_Number=" << Quote
           << serialNumber;
    if (db.Execute(update, QStringLiteral("SERIALTOOL-13"))) Notify(WM_TOOLS_CHANGED);
  }
}

void SERIALTOOL_DOWNLOAD::SynchronizeTools(SERIALTOOL_INTERFACE &port, const QString &serialNumber) {
  port.WithProtocol([&](SERIALTOOL_PROTOCOL &p) {
    QStringList serials;
    for (SERIALTOOL_TOOL_DATA &tool : p.Tools()) {
      if (tool.SerialNumber.isEmpty()) continue;
      // An empty argument selects every tool whose serial number is known; otherwise the
      // comparison ignores case.
      if (!serialNumber.isEmpty() && tool.SerialNumber.compare(serialNumber, Qt::CaseInsensitive) != 0)
        continue;
      tool.WorkId.clear();
      // No ids are known until the tool answers. The verify and first-request flags are left
      // alone, since OnLastDataIdReply sets both before the first fetch.
      tool.FirstDataId = tool.LastDataId = tool.NextDataId = -1;
      tool.UpperPercentage = tool.LowerPercentage = tool.AngleUpper = tool.AngleLower = 0;
      tool.VisitedIds = 0;
      serials << tool.SerialNumber;
    }
    // Queued after the loop above, so the protocol is not asked to do anything while its list of
    // tools is being walked.
    for (const QString &serial : serials) {
      p.QueueCommand(serial, SERIALTOOL_COMMANDS::Plain('Y'));
      p.QueueCommand(serial, SERIALTOOL_COMMANDS::Clock(CLOCK::Now()));
      p.QueueCommand(serial, SERIALTOOL_COMMANDS::Plain('f'));
    }
  });
}

void SERIALTOOL_DOWNLOAD::OnLastDataIdReply(SERIALTOOL_INTERFACE &port, uint8_t node,
                                            const QByteArray &payload) {
  STEP step;
  // A payload too short for the two ids, or a node without a known tool, ends here with no fetch
  // queued.
  if (payload.size() < 4 || !step.CopyFrom(port, node)) return;
  step.First = ShortAt(payload, 0);
  step.Last = ShortAt(payload, 2);
  step.Next = -1;
  {
    POOLED_CONNECTION connection;
    if (connection.Get() != nullptr) {
      QUERY_OSTRSTREAM q(connection->Dialect());
      q << "select last_data_id from tools where serial_number=" << Quote << step.Serial;
      RECORDSET rs(*connection, false);
      int32_t value = -1;
      // The id stays -1 when the query fails, finds no row or yields no number. The run then
      // starts at the oldest record, and StoreTestOn recognises tests that are already in the
      // table.
      if (rs.OpenForwardOnly(q, QStringLiteral("SERIALTOOL-19")) && !rs.IsEOF() && rs.GetFieldLong(0, value))
        step.Next = int16_t(value);
    }
  }
  // Downloaded before: the first record fetched is the one taken last time, to make sure the
  // tool still holds it.
  step.Verify = step.Next >= 0;
  // A stored id of 17 fetches 17 again to verify it; with no stored id and First = 4 the run
  // begins at 4.
  if (!step.Verify) step.Next = step.First;
  // The verify fetch is not marked as a first request; the fetch that follows the verify step is.
  step.FirstRequest = !step.Verify;
  step.Visited = 0;
  step.ApplyTo(port, true);
}

// Takes one reply through four stages: the end of the data, the visit limit, the work by kind of
// record, and the fetch of the next id. The early returns put the state back without a fetch, and
// that is what ends a run, since the next reply comes only from a queued fetch.
void SERIALTOOL_DOWNLOAD::OnStoredDataReply(SERIALTOOL_INTERFACE &port, uint8_t node,
                                            const QByteArray &payload, int frameLength) {
  using namespace SERIAL_RECORD;
  STEP step;
  if (!step.CopyFrom(port, node)) return;
  // A reply of two records carries the requested one first and a second one in r. With a single
  // record r is the same as p, so a lone work id is also found through kindR.
  const bool two = frameLength == 73 && payload.size() >= 2 * SIZE;
  const QByteArray p = payload.left(SIZE), r = two ? payload.mid(SIZE, SIZE) : p;
  const KIND kindP = Kind(p), kindR = Kind(r);
  // Outside the verify step this is the normal end of a run. The notice carries the tree path only
  // when a work id was met, with 1 as its first value.
  if (kindP == END_OF_DATA && !step.Verify) {
    ReportNotSaved(step.Serial);
    const QString path = step.WorkId.isEmpty() ? QString() : TreePath(step.Serial, step.WorkId);
    Notify(WM_DEVICE_STATE_CHANGED, path.isEmpty() ? 0 : 1, 0, path);
    step.ApplyTo(port, false);
    return;
  }
  // A ring with no empty slot, or a tool that keeps answering oddly, must not be read forever.
  const int ringSize = step.Last >= RING_START_ID ? step.Last - RING_START_ID + 1 : 1;
  // With Last = 100 the ring has 97 slots, so 99 replies are accepted and the 100th ends the run.
  // The two extra leave room for fetches beyond one for each slot, such as the verify fetch.
  if (++step.Visited > ringSize + 2) {
    Log(WFormat("Node %u: Ending data retrieval after %d records", unsigned(node), step.Visited - 1));
    ReportNotSaved(step.Serial);
    Notify(WM_DATA_RETRIEVAL_FAILED);
    step.ApplyTo(port, false);
    return;
  }
  bool known = false;
  // Reached in the verify step alone, as the other case has returned above.
  if (kindP == END_OF_DATA) {
    // The record stored last time is gone: start again from the oldest.
    step.Next = step.First;
    step.FirstRequest = true;
    step.Verify = false;
    known = true;
  } else {
    // Handled before the test in p, so that a test arriving together with its work id is stored
    // under that id and its tolerances. They stay in force for later tests until another work id
    // record replaces them.
    if (kindR == WORK_ID) {
      known = true;
      step.WorkId = WorkIdOf(r);
      Log(WFormat("Work id = %s", step.WorkId));
      step.Upper = ByteAt(r, 28);
      step.Lower = ByteAt(r, 29);
      step.AngleUpper = ByteAt(r, 30);
      step.AngleLower = ByteAt(r, 31);
      // A work id fetched by itself uses up the requested id. When it accompanies a test, Next
      // still names that test and has to stay until the test is stored.
      if (!two || kindP == WORK_ID) {
        step.Advance();
        step.FirstRequest = false;
      }
    }
    // When ReadTest refuses the date of a test that came alone, known stays false and the record
    // is skipped further down.
    if (kindP == TEST && ReadTest(p, step.Test)) {
      known = true;
      Log(WFormat("Node %u: Data for last data id = %hd, time = %s", unsigned(node), step.Next,
                  TimeToShortDateString(step.Test.Time, true, false)));
      // The angles are integers and need no such test; a float from the tool may be NaN or
      // infinite.
      const bool readable = std::isfinite(step.Test.Torque) && std::isfinite(step.Test.Target);
      bool ok = true;
      DB_FAULT fault = DB_FAULT::NONE;
      if (!readable && step.Verify) {
        // The record passed over last time (no row holds it) is still there.
        step.Advance();
        step.FirstRequest = true;
        step.Verify = false;
      } else if (!readable) {
        ok = PassOver(step, fault);
      } else {
        // VerifyTest, StoreTest and PassOver move the step on only when they succeed, so after a
        // failure Next still names the record that failed.
        ok = step.Verify ? VerifyTest(step, fault) : StoreTest(step, fault);
      }
      if (!ok) {
        // last_data_id stays where it was; the next synchronisation takes it up from there. A
        // fault of the database travels with the notice, which tells it in the one message.
        ReportNotSaved(step.Serial);
        Notify(WM_DATA_RETRIEVAL_FAILED, uint64_t(fault));
        step.ApplyTo(port, false);
        return;
      }
    } else if (kindP == ERASED) {
      known = true;
      // The first-request flag keeps its value across an erased slot, so a start or restart that
      // lands on empty slots is still marked as one.
      step.Advance();
      Notify(WM_DOWNLOAD_PROGRESS, uint16_t(step.Next), step.Last);
    }
  }
  if (!known) {
    Log(WFormat("Node %u: Skipping unknown record, id = %hd", unsigned(node), step.Next));
    // The skip moves the position in memory only; last_data_id changes with the next test that is
    // handled.
    step.Advance();
    step.FirstRequest = false;
  }
  step.ApplyTo(port, true);
}

// The test of the verify step is the one stored last time: when the table has it, the run goes
// on after it; otherwise the tool's memory was reset and the run starts from the oldest record.
bool SERIALTOOL_DOWNLOAD::VerifyTest(STEP &step, DB_FAULT &fault) {
  POOLED_CONNECTION connection;
  // Without a connection the answer is false while fault stays NONE, so the failure notice names
  // no database fault.
  if (connection.Get() == nullptr) return false;
  DB_FAULT_SCOPE faults(*connection);
  QUERY_OSTRSTREAM q(connection->Dialect());
  // The id alone would not do: ids are used again once the ring wraps, so time and tool must match
  // too. Is_Deleted is not looked at, so a test that was deleted in the table still counts as
  // taken.
  q << "select 1 where exists(select * from tests where Test_Time=" << step.Test.Time
    << " and tool_serial_number=" << Quote << step.Serial << " and ZRig_Id=" << int32_t(step.Next) << ")";
  RECORDSET rs(*connection, false);
  if (!rs.OpenForwardOnly(q, QStringLiteral("SERIALTOOL-23"))) {
    fault = faults.Fault();
    return false;
  }
  // Starting over does not store tests twice: StoreTestOn looks each one up before it inserts.
  if (!rs.IsEOF())
    step.Advance();
  else
    step.Next = step.First;
  step.FirstRequest = true;
  step.Verify = false;
  return true;
}

// Stores the test unless it is there already, and moves last_data_id on, in one transaction.
bool SERIALTOOL_DOWNLOAD::StoreTest(STEP &step, DB_FAULT &fault) {
  // Sent before the write is tried, so it goes out for duplicates and failed stores as well.
  Notify(WM_STORED_TEST_TAKEN, uint64_t(step.Test.Time.Seconds));
  POOLED_CONNECTION connection;
  if (connection.Get() == nullptr) return false;
  // Declared after the connection and therefore destroyed before it, while the connection is still
  // held. The fault is read from it before it goes.
  DB_FAULT_SCOPE faults(*connection);
  const bool stored = StoreTestOn(*connection, step);
  fault = faults.Fault();
  return stored;
}

bool SERIALTOOL_DOWNLOAD::StoreTestOn(DATABASE &db, STEP &step) {
  // The removal of a deleted row, the insert and the new last_data_id are committed together;
  // every failure below returns before the commit.
  TRANSACTION_SCOPE unit(db, QStringLiteral("SERIALTOOL-33"),
                         {QStringLiteral("tests"), QStringLiteral("tools")});
  if (!unit.IsOpen()) return false;
  QUERY_OSTRSTREAM find(db.Dialect());
  // The work id belongs to the key here, unlike in VerifyTest: the same id and time under another
  // work id is a different test.
  find << "select Id,Is_Deleted from tests where zrig_id=" << int32_t(step.Next)
       << " and test_time=" << step.Test.Time << " and Tool_Serial_Number=" << Quote << step.Serial
       << " and Workpiece_Comment" << EqualOrIs << step.WorkId;
  int32_t id = 0;
  QString deleted;
  RECORDSET rs(db, false);
  if (!rs.OpenForwardOnly(find, QStringLiteral("SERIALTOOL-27"))) return false;
  const bool found = !rs.IsEOF();
  if (found) {
    rs.GetFieldLong(0, id);
    rs.GetFieldText(1, deleted);
  }
  rs.Close();
  // A live row is kept and the test is not written again, yet last_data_id still moves past it. A
  // row marked deleted is removed and replaced by a fresh one.
  if (found && !deleted.startsWith(u'Y', Qt::CaseInsensitive)) {
    Log(WFormat("Ignoring duplicate test data; id=%d, tool=%s", int32_t(step.Next), step.Serial));
  } else {
    if (found) {
      QUERY_OSTRSTREAM drop(db.Dialect());
      drop << "delete from tests where id=" << id;
      if (!db.Execute(drop, QStringLiteral("SERIALTOOL-31"))) return false;
    }
    // Torque and target arrive in N·m and are stored in the unit the record names, so value and
    // Test_Units have to come from the same name.
    const QString units = SERIAL_RECORD::UnitName(step.Test.UnitIndex);
    const SERIAL_RECORD::TEST_FIELDS &t = step.Test;
    QUERY_OSTRSTREAM insert(db.Dialect());
    // The values match the columns by position alone. Take care with the tolerances: the
    // percentages go lower first, the angles upper first. The direction follows the sign of the
    // torque, and zero counts as clockwise.
    insert << "insert into Tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,"
              "Transducer_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,"
              "Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target,Target_Angle_Target,ZRig_Id,"
              "Target_Angle_Upper,Target_Angle_Lower) values("
           << t.Time << "," << Quote << step.Serial << "," << Quote << step.WorkId << "," << Quote << units
           << ",'NA','MODE','N'," << int32_t(t.Angle) << "," << ConvertFromNm(double(t.Torque), units) << ","
           << SqlText(t.Torque >= 0 ? QStringLiteral("'Y'") : QStringLiteral("'N'")) << ",0,0,"
           << int32_t(step.Lower) << "," << int32_t(step.Upper) << ","
           << ConvertFromNm(double(t.Target), units) << "," << int32_t(t.AngleTarget) << ","
           << int32_t(step.Next) << "," << int32_t(step.AngleUpper) << "," << int32_t(step.AngleLower) << ")";
    if (!db.Execute(insert, QStringLiteral("SERIALTOOL-33"))) return false;
  }
  // Next still names the test just handled, so this must come before Advance: after test 17 the
  // column holds 17 and the next fetch asks for 18.
  if (!MoveLastDataId(db, step) || !unit.Commit()) return false;
  step.Advance();
  step.FirstRequest = false;
  return true;
}

// Writes the id in step.Next, so callers use it before they advance. StoreTestOn runs it inside
// its transaction, PassOver by itself.
bool SERIALTOOL_DOWNLOAD::MoveLastDataId(DATABASE &db, const STEP &step) {
  QUERY_OSTRSTREAM update(db.Dialect());
  update << "update tools set last_data_id=" << int32_t(step.Next) << " where serial_number=" << Quote
         << step.Serial;
  return db.Execute(update, QStringLiteral("SERIALTOOL-35"));
}

// A test whose torque or target is no number has no row to become: it is logged and kept for the
// user's report, and last_data_id moves past it, so that it never holds up the newer tests.
bool SERIALTOOL_DOWNLOAD::PassOver(STEP &step, DB_FAULT &fault) {
  // When both numbers are unusable, the torque is the one named.
  const QString reason = std::isfinite(step.Test.Torque)
                             ? QStringLiteral("its target is not a finite number")
                             : QStringLiteral("its torque is not a finite number");
  const QString time = TimeToShortDateString(step.Test.Time, true, true);
  Log(WFormat("Test data not saved; id=%hd, tool=%s, time=%s: %s", step.Next, step.Serial, time, reason));
  POOLED_CONNECTION connection;
  if (connection.Get() == nullptr) return false;
  {
    DB_FAULT_SCOPE faults(*connection);
    if (!MoveLastDataId(*connection, step)) {
      fault = faults.Fault();
      return false;
    }
  }
  {
    // Added only once last_data_id has moved. A test whose move failed is fetched again in a later
    // run and would otherwise be listed twice.
    std::lock_guard<std::mutex> guard(NotSavedLock);
    NotSaved[step.Serial] << QStringLiteral("Test %1 of %2: %3").arg(step.Next).arg(time, reason);
  }
  step.Advance();
  step.FirstRequest = false;
  return true;
}

void SERIALTOOL_DOWNLOAD::ReportNotSaved(const QString &serialNumber) {
  QStringList tests;
  {
    std::lock_guard<std::mutex> guard(NotSavedLock);
    // take removes the list as it reads it, so a test is reported once. The lock is released
    // before the notice is sent.
    tests = NotSaved.take(serialNumber);
  }
  if (!tests.isEmpty())
    Notify(WM_TESTS_NOT_SAVED, 0, 0,
           TestsNotSavedText(QStringLiteral("the tool %1").arg(serialNumber), tests));
}

QString SERIALTOOL_DOWNLOAD::TreePath(const QString &serialNumber, const QString &workId) {
  QString plural;
  // The label falls back to the built-in text when the parameter cannot be read or is empty.
  if (!GetSystemParameter(QStringLiteral("DEPT_PLURAL"), plural) || plural.isEmpty())
    plural = LoadString(IDS_DEPARTMENTS);
  QString model, department;
  {
    POOLED_CONNECTION connection;
    if (connection.Get() != nullptr) {
      QUERY_OSTRSTREAM q(connection->Dialect());
      q << "select t.Model_Number,d.Department from tools t join departments d on t.Department_Id=d.Id where "
           "t.serial_number="
        << Quote << serialNumber;
      // Model and department stay empty when there is no connection or no matching row; the path
      // is built all the same.
      QueryRow(*connection, q, QStringLiteral("SERIALTOOL-21"), &model, &department);
    }
  }
  return WFormat("%s\\%s\\%s (%s)\\%s\\%s", plural, department, serialNumber, model, Settings.WorkIdLabel,
                 workId);
}

void SERIALTOOL_DOWNLOAD::Notify(unsigned message, uint64_t wParam, int64_t lParam, const QString &path) {
  // Without a main window the notice is dropped and the download goes on unchanged.
  if (Settings.MainWindow != nullptr) Settings.MainWindow->Notify({message, wParam, lParam, path});
}

void SERIALTOOL_DOWNLOAD::Log(const QString &text) {
  if (Settings.App != nullptr)
    if (LOG *log = Settings.App->MainLog()) log->Write(text);
}
