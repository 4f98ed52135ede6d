#include "instruments/zrig_test_receiver.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "database/connection_pool.h"
#include "database/department_helper.h"
#include "database/numbering.h"
#include "database/prepared_statement.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/cruntime.h"
#include "foundation/date_parse.h"
#include "foundation/field_split.h"
#include "foundation/torque_units.h"
#include "foundation/wformat.h"
#include "instruments/zrig_receiver_internal.h"

namespace {

std::mutex ServicesMutex;
ZRIG_RECEIVER_SERVICES InstalledServices;

ZRIG_RECEIVER_SERVICES Services() {
  std::lock_guard<std::mutex> lock(ServicesMutex);
  return InstalledServices;
}

// A record is padded to fields 0 to 20; field 21 (the setting value) is optional.
constexpr int FIELD_COUNT = 21;

// The record up to its first NUL byte, split at byte 255 when it holds one, else at commas.
void SplitRecord(QByteArrayView bytes, STRING_ARRAY &fields) {
  const qsizetype nul = bytes.indexOf('\0');
  if (nul >= 0) bytes = bytes.first(nul);
  const QChar separator = bytes.contains('\xff') ? QChar(0x00FF) : QChar(u',');
  SplitNarrowText(bytes, separator, fields, true, false);
}

// Tool serial numbers longer than the Tests column are cut here once, so the tool looked up,
// registered and checked for duplicates is the one the row names.
constexpr int TOOL_SERIAL_LENGTH = 60;

}  // namespace

namespace ZRIG_RECEIVER_DETAIL {

double Number(QStringView text) {
  const double value = CRT::WcsToD(text);
  return std::isfinite(value) ? value : 0.0;
}

bool StartsNoCase(QStringView text, QStringView prefix) {
  return text.size() >= prefix.size() && CRT::CompareNoCaseN(text, prefix, prefix.size()) == 0;
}

void Pad(STRING_ARRAY &fields, int count) {
  while (fields.GetSize() < count) fields.Add(QString());
}

}  // namespace ZRIG_RECEIVER_DETAIL

using namespace ZRIG_RECEIVER_DETAIL;

void SetZRigReceiverServices(const ZRIG_RECEIVER_SERVICES &services) {
  std::lock_guard<std::mutex> lock(ServicesMutex);
  InstalledServices = services;
}

// ---- the per-record statements ----

struct ZRIG_TEST_RECEIVER::STATEMENTS {
  explicit STATEMENTS(DATABASE &db);
  DATABASE &On;
  // Whether a record is stored already (a comment, or none).
  RECORDSET Duplicate;
  RECORDSET DuplicateWithoutComment;
  RECORDSET Tool;
  RECORDSET AngleLimits;
  // SQLite's largest calibration id (PostgreSQL takes its ids from a sequence).
  RECORDSET LargestCalibrationId;
  // The tester's last test id moved forward, and its row added when it has none.
  PREPARED_STATEMENT MoveLastId;
  PREPARED_STATEMENT AddTester;
  PREPARED_STATEMENT InsertTest;
};

namespace {

const char *const kDuplicate =
    "select 1 where exists(select * from tests where zrig_id=? and ZRig_Serial_Number=? and test_time=? and "
    "Tool_Serial_Number=? and Workpiece_Comment";

QString ToolStatement() {
  QString columns = QStringLiteral("select t.serial_number,tt.Repeat_Count");
  for (int i = 1; i <= 10; ++i) columns += QStringLiteral(",tt.Target_Percentage%1F").arg(i);
  return columns + QStringLiteral(
                       ",tt.Calibrate_Across_Range from tools t left join tool_templates tt on "
                       "t.Tool_Template_Id=tt.id where t.serial_number=?");
}

const char *const kInsertTest =
    "insert into tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Target_Name,Test_Units,"
    "Transducer_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,"
    "ISO_Test_PercentageF,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target,ZRig_Serial_Number,"
    "Calibration_Id,Transducer_Model_Number,Test_Mode,Work_Test_Id,ZRig_Id,Target_Angle_Direction,"
    "Target_Angle_Target,Target_Angle_Upper,Target_Angle_Lower,Pulse_Count,Torque_Rate,Setting_Value) "
    "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

}  // namespace

ZRIG_TEST_RECEIVER::STATEMENTS::STATEMENTS(DATABASE &db)
    : On(db),
      Duplicate(db, false),
      DuplicateWithoutComment(db, false),
      Tool(db, false),
      AngleLimits(db, false),
      LargestCalibrationId(db, false),
      MoveLastId(db, QStringLiteral("update test_devices set last_test_id=? where serial_number=? and model=? and "
                                    "(last_test_id is null or last_test_id<?)"),
                 QStringLiteral("ZRIGINT-40A")),
      AddTester(db, QStringLiteral("insert into test_devices(serial_number,model,last_test_id) select ?,?,? where "
                                   "not exists(select * from test_devices where serial_number=? and model=?)"),
                QStringLiteral("ZRIGINT-40B")),
      InsertTest(db, QString::fromLatin1(kInsertTest), QStringLiteral("ZRIGINT-43")) {
  Duplicate.Prepare(QString::fromLatin1(kDuplicate) + QStringLiteral("=?)"), QStringLiteral("ZRIGINT-36"));
  DuplicateWithoutComment.Prepare(QString::fromLatin1(kDuplicate) + QStringLiteral(" is null)"),
                                  QStringLiteral("ZRIGINT-36"));
  Tool.Prepare(ToolStatement(), QStringLiteral("ZRIGINT-37"));
  AngleLimits.Prepare(QStringLiteral("select angle_direction,angle_targetf,angle_upperf,angle_lowerf from targets "
                                     "where name=? and angle_limits='Y'"),
                      QStringLiteral("ZRIGINT-42"));
  if (db.Dialect() != SQL_DIALECT::POSTGRESQL)
    LargestCalibrationId.Prepare(LargestCalibrationIdQuery(), QStringLiteral("ZRIGINT-41"));
}

ZRIG_TEST_RECEIVER::STATEMENTS &ZRIG_TEST_RECEIVER::Statements() {
  if (!Prepared || &Prepared->On != RunConnection) Prepared = std::make_unique<STATEMENTS>(*RunConnection);
  return *Prepared;
}

// ---- runs and stored units ----

ZRIG_TEST_RECEIVER::RUN::RUN(ZRIG_TEST_RECEIVER &receiver, bool oneTransaction, bool faultsToldByCaller)
    : Receiver(receiver) {
  if (Receiver.RunConnection) return;
  Owner = true;
  Connection = GetPooledConnection();
  WasToldByCaller = Connection->GetFaultsToldByCaller();
  if (faultsToldByCaller) Connection->SetFaultsToldByCaller(true);
  Connection->ClearFaults();
  Receiver.RunConnection = Connection;
  Receiver.ToolAdded = false;
  Receiver.RunState = RUN_STATE();
  Receiver.KnownTools.clear();
  Receiver.RunTransaction = oneTransaction && Connection->BeginTransaction(QStringLiteral("ZRIGINT-93"));
  // PostgreSQL plans a prepared statement once for all from a few runs while the run's rows are
  // still few (a scan of every test): each duplicate check would then take longer than the last.
  // Planned at every run instead for the transaction (a server without the setting is left as is).
  if (Receiver.RunTransaction && Connection->Dialect() == SQL_DIALECT::POSTGRESQL)
    Connection->Execute(QStringLiteral("select set_config(name,'force_custom_plan',true) from pg_settings where "
                                       "name='plan_cache_mode'"),
                        QStringLiteral("ZRIGINT-93A"));
}

ZRIG_TEST_RECEIVER::RUN::~RUN() { End(); }

bool ZRIG_TEST_RECEIVER::RUN::End() {
  if (!Owner) return true;
  Owner = false;
  // After a fault of the database as a whole nothing of a run transaction may be kept: its
  // statements since may have run on a transaction the database had already rolled back.
  bool ok = Connection->GetFirstFault() == DB_FAULT::NONE;
  // The held last test id commits with the rows, or nothing of the run does.
  if (ok && Receiver.RunTransaction) ok = Receiver.WriteHeldLastTestId();
  Receiver.Prepared.reset();
  if (Receiver.RunTransaction) {
    if (ok)
      ok = Connection->CommitTransaction(QStringLiteral("ZRIGINT-94"));
    else
      Connection->RollbackTransaction(QStringLiteral("ZRIGINT-95"));
  }
  Receiver.RunState = RUN_STATE();
  Receiver.KnownTools.clear();
  Receiver.RunTransaction = false;
  Release();
  const bool toolAdded = Receiver.ToolAdded;
  Receiver.ToolAdded = false;
  // On a connection of the application's own, now that this run's writes are committed.
  if (toolAdded && ok) {
    if (const auto clear = Services().ClearReceivedTools) clear();
  }
  return ok;
}

bool ZRIG_TEST_RECEIVER::RUN::Rollback() {
  if (!Owner) return false;
  Owner = false;
  const bool transaction = Receiver.RunTransaction;
  Receiver.Prepared.reset();
  if (transaction) Connection->RollbackTransaction(QStringLiteral("ZRIGINT-95"));
  Receiver.RunState = RUN_STATE();
  Receiver.KnownTools.clear();
  Receiver.RunTransaction = false;
  Receiver.ToolAdded = false;
  Receiver.DropPendingGraph();
  Receiver.ResetCalibrationGroup();
  Release();
  return transaction;
}

void ZRIG_TEST_RECEIVER::RUN::Release() {
  EndFault = Connection->GetFirstFault();
  Connection->SetFaultsToldByCaller(WasToldByCaller);
  Receiver.RunConnection = nullptr;
  ReleasePooledConnection(Connection);
}

bool ZRIG_TEST_RECEIVER::RUN::IsTransaction() const { return Owner && Receiver.RunTransaction; }

DB_FAULT ZRIG_TEST_RECEIVER::RUN::Fault() const {
  return Owner ? Connection->GetFirstFault() : EndFault;
}

ZRIG_TEST_RECEIVER::UNIT::UNIT(ZRIG_TEST_RECEIVER &receiver, bool keptWhenPartial) : Receiver(receiver) {
  Outer = Receiver.UnitDepth++ == 0;
  if (!Outer) return;
  Before = Receiver.RunState;
  DATABASE &db = Receiver.Db();
  // PostgreSQL ends the whole transaction at a failed statement: there every unit takes its savepoint.
  if (keptWhenPartial && Receiver.RunTransaction && db.Dialect() != SQL_DIALECT::POSTGRESQL) {
    WithoutSavepoint = Began = true;
    return;
  }
  Began = Receiver.RunTransaction
              ? db.Execute(QStringLiteral("savepoint zrig_unit"), QStringLiteral("ZRIGINT-90"))
              : db.BeginTransaction(QStringLiteral("ZRIGINT-90"));
}

ZRIG_TEST_RECEIVER::UNIT::~UNIT() {
  --Receiver.UnitDepth;
  if (!Outer || Done || !Began || WithoutSavepoint) return;
  DATABASE &db = Receiver.Db();
  if (Receiver.RunTransaction) {
    db.Execute(QStringLiteral("rollback to savepoint zrig_unit"), QStringLiteral("ZRIGINT-92"));
    db.Execute(QStringLiteral("release savepoint zrig_unit"), QStringLiteral("ZRIGINT-92A"));
    Receiver.RunState = Before;
  } else {
    db.RollbackTransaction(QStringLiteral("ZRIGINT-92"));
  }
}

bool ZRIG_TEST_RECEIVER::UNIT::Commit() {
  if (!Outer) return true;
  Done = true;
  if (!Began) return false;
  if (WithoutSavepoint) return true;
  DATABASE &db = Receiver.Db();
  if (Receiver.RunTransaction)
    return db.Execute(QStringLiteral("release savepoint zrig_unit"), QStringLiteral("ZRIGINT-91"));
  return db.CommitTransaction(QStringLiteral("ZRIGINT-91"));
}

// ---- the receiver ----

ZRIG_TEST_RECEIVER::ZRIG_TEST_RECEIVER() = default;
ZRIG_TEST_RECEIVER::~ZRIG_TEST_RECEIVER() = default;

DATABASE &ZRIG_TEST_RECEIVER::Db() { return *RunConnection; }

void ZRIG_TEST_RECEIVER::Log(const QString &line) const {
  if (const auto log = Services().Log) log(line);
}

QString ZRIG_TEST_RECEIVER::Model() const { return Xl ? QStringLiteral("Z-RigXL") : QStringLiteral("Z-Rig"); }

void ZRIG_TEST_RECEIVER::SetTesterSerial(const QString &serial) {
  DropPendingGraph();
  QString kept = serial;
  while (kept.toUtf8().size() > 63) {
    kept.chop(1);
    if (!kept.isEmpty() && kept.back().isHighSurrogate()) kept.chop(1);
  }
  TesterSerial = kept;
  ResetCalibrationGroup();
}

void ZRIG_TEST_RECEIVER::ResetCalibrationGroup() { Group = CALIBRATION_GROUP(); }

ZRIG_RECORD_RESULT ZRIG_TEST_RECEIVER::OnTestRecordReceived(const char *record, int32_t length) {
  RUN run(*this);
  if (length == 0) return EndOfRun();
  ZRIG_PARSED_RECORD parsed;
  if (!ParseRecord(record, length, parsed, &ParsedDate)) {
    ParsedDate = {QString(), parsed.TestTime};
    return ZRIG_RECORD_RESULT::TAKEN;
  }
  return OnParsedRecord(parsed);
}

ZRIG_RECORD_RESULT ZRIG_TEST_RECEIVER::OnParsedRecord(ZRIG_PARSED_RECORD &parsed) {
  RUN run(*this);
  ParsedDate = {parsed.DateRead ? parsed.Fields[0] : QString(), parsed.TestTime};
  // A record that is no part of the pending curve ends it; so does one that cannot be read.
  if (GraphPending && (!parsed.IsGraph || !parsed.DateRead) && !SaveGraphTest())
    return ZRIG_RECORD_RESULT::SAVE_FAILED;
  if (!parsed.DateRead) {
    const QString reason = WFormat("the date \"%s\" cannot be read", parsed.Fields[0]);
    // Asked for again at every upload, it would hold up every test after it: it is passed over,
    // unless its id gives no place to go on from.
    if (parsed.Id > 0 && (RequestedId <= 0 || parsed.Id >= RequestedId))
      return Refuse(parsed.Id, reason, parsed.Fields);
    StoppedAtId = parsed.Id;
    if (parsed.Id > 0)
      Log(WFormat("Test data before the test asked for ends the upload; zrigid=%d, asked for %d: %s", parsed.Id,
                  RequestedId, reason));
    else
      Log(WFormat("Test data without a valid id ends the upload; zrigid=%d: %s", parsed.Id, reason));
    return ZRIG_RECORD_RESULT::BAD_DATE;
  }
  if (const auto notice = Services().StoredTestTaken) notice(parsed.TestTime);
  return HandleRecord(parsed.Fields, parsed.IsGraph, parsed.TestTime, parsed.Id);
}

bool ZRIG_TEST_RECEIVER::ParseRecord(const char *record, int32_t length, ZRIG_PARSED_RECORD &parsed,
                                     const std::pair<QString, TIME64> *knownDate) {
  // The fields' list is emptied, not dropped: a caller that reads record after record into one
  // parsed record keeps its room.
  parsed.Fields.RemoveAll();
  parsed.IsGraph = parsed.DateRead = false;
  parsed.TestTime = TIME64();
  parsed.Id = 0;
  if (length <= 0 || !record) return false;
  STRING_ARRAY &fields = parsed.Fields;
  SplitRecord(QByteArrayView(record, length), fields);
  if (fields.IsEmpty()) return false;
  // A tracked test that carries a curve is a graph test.
  if (fields.GetSize() > 8 && CRT::EqualsNoCase(fields[7], u"TRACK") && StartsNoCase(fields[8], u"GT"))
    fields.SetAt(7, QStringLiteral("GRAPH"));
  parsed.IsGraph = fields.GetSize() >= 8 && CRT::EqualsNoCase(fields[7], u"GRAPH");
  if (knownDate && !knownDate->first.isEmpty() && fields[0] == knownDate->first) {
    parsed.DateRead = true;
    parsed.TestTime = knownDate->second;
  } else {
    parsed.DateRead = ParseDateTime(fields[0], &parsed.TestTime) == DATE_PARSE_OK;
  }
  parsed.Id = fields.GetSize() > 1 ? CRT::WToI(fields[1]) : 0;
  return true;
}

ZRIG_RECORD_RESULT ZRIG_TEST_RECEIVER::EndOfRun() {
  return StoreOpenGroup() ? ZRIG_RECORD_RESULT::TAKEN : ZRIG_RECORD_RESULT::SAVE_FAILED;
}

ZRIG_RECORD_RESULT ZRIG_TEST_RECEIVER::HandleRecord(STRING_ARRAY &fields, bool isGraph, TIME64 testTime,
                                                    int32_t id) {
  // Going on past such a record would ask for the same tests again and again.
  if (id <= 0) {
    StoppedAtId = id;
    Log(WFormat("Test data without a valid id ends the upload; zrigid=%d", id));
    return ZRIG_RECORD_RESULT::BAD_TEST_ID;
  }
  if (RequestedId > 0 && id < RequestedId) {
    StoppedAtId = id;
    Log(WFormat("Test data before the test asked for ends the upload; zrigid=%d, asked for %d", id,
                RequestedId));
    return ZRIG_RECORD_RESULT::BAD_TEST_ID;
  }
  // Without a tester nothing can be checked for duplicates or taken past.
  if (TesterSerial.isEmpty()) {
    Log(WFormat("No tester serial number: test data not saved; zrigid=%d", id));
    return ZRIG_RECORD_RESULT::SAVE_FAILED;
  }
  if (fields.GetSize() < 8 || fields[6].isEmpty()) {
    if (fields.GetSize() < 8)
      Log(WFormat("Ignoring incomplete test data; zrigid=%d", id));
    else
      Log(WFormat("Ignoring test data without a transducer serial number; zrigid=%d, tool=%s", id,
                  fields[3]));
    const bool ok = StoreOpenGroup() && PassRecord(id);
    return ok ? ZRIG_RECORD_RESULT::TAKEN : ZRIG_RECORD_RESULT::SAVE_FAILED;
  }
  fields.SetAt(3, fields[3].isEmpty() ? QStringLiteral("No Tool") : fields[3].left(TOOL_SERIAL_LENGTH));
  if (!isGraph) {
    const QString problem = ValueProblem(fields);
    if (!problem.isEmpty()) return Refuse(id, problem, fields);
  }
  if (!isGraph || QStringView(fields[8]).startsWith(u"GT0")) DuplicateCurve = false;
  bool duplicate = false;
  if (!IsDuplicate(fields, testTime, id, duplicate)) return ZRIG_RECORD_RESULT::SAVE_FAILED;
  if (duplicate || (isGraph && DuplicateCurve)) return OnDuplicate(fields, isGraph, id);

  TOOL_INFO tool;
  if (!ReadTool(fields[3], tool)) return ZRIG_RECORD_RESULT::SAVE_FAILED;
  if (tool.RepeatCount == 0 && !StoreOpenGroup()) return ZRIG_RECORD_RESULT::SAVE_FAILED;
  // A registration the database refuses is reported and the test is stored all the same; the
  // database failing as a whole ends the run there.
  if (tool.Serial.isEmpty() && !RegisterTool(fields[3]) && Db().GetFirstFault() != DB_FAULT::NONE)
    return ZRIG_RECORD_RESULT::SAVE_FAILED;
  if (isGraph) return HandleGraphRecord(fields, testTime, id);
  Pad(fields, FIELD_COUNT);
  return HandleCalibrationRecord(fields, id, tool) ? ZRIG_RECORD_RESULT::TAKEN
                                                   : ZRIG_RECORD_RESULT::SAVE_FAILED;
}

QString ZRIG_TEST_RECEIVER::ValueProblem(const STRING_ARRAY &fields) {
  // Mode is a column that may not be empty, on every back end.
  if (fields.GetSize() > 7 && fields[7].isEmpty()) return QStringLiteral("it has no mode");
  // Work_Test_Id is a 16-bit column; a larger value is no repetition number the tester counts.
  if (fields.GetSize() > 19) {
    const int32_t workId = CRT::WToI(fields[19]);
    if (workId < INT16_MIN || workId > INT16_MAX)
      return WFormat("its work test id %s is outside %d to %d", fields[19], int(INT16_MIN), int(INT16_MAX));
  }
  return QString();
}

ZRIG_RECORD_RESULT ZRIG_TEST_RECEIVER::Refuse(int32_t id, const QString &reason, const STRING_ARRAY &fields) {
  QString text;
  for (qsizetype i = 0; i < fields.GetSize(); ++i) {
    if (i) text += QChar(0x00FF);
    text += fields[i];
  }
  Log(WFormat("Test data not saved; zrigid=%d, tool=%s: %s", id, fields.GetSize() > 3 ? fields[3] : QString(),
              reason));
  Log(WFormat("Test data not saved: %s", text));
  // Told only once it is passed: a record that is met again next time is told then.
  if (!StoreOpenGroup() || !PassRecord(id)) return ZRIG_RECORD_RESULT::SAVE_FAILED;
  Refusals.push_back({id, reason});
  return ZRIG_RECORD_RESULT::REFUSED;
}

bool ZRIG_TEST_RECEIVER::NotStored(const std::vector<int32_t> &ids, int32_t passId) {
  // Only a record the database refused for its content is passed over: when the database fails
  // as a whole, every record after it would fail too (or, its transaction rolled back, commit
  // on its own), so the run ends.
  if (!PassOverFailures || Db().GetFirstFault() != DB_FAULT::NONE) return false;
  const QString reason = QStringLiteral("the database did not take it");
  for (const int32_t id : ids) {
    Log(WFormat("Test data not saved; zrigid=%d: %s", id, reason));
    Refusals.push_back({id, reason});
  }
  return passId <= 0 || StoreLastTestId(passId);
}

bool ZRIG_TEST_RECEIVER::IsDuplicate(const STRING_ARRAY &fields, TIME64 testTime, int32_t id,
                                     bool &duplicate) {
  const QString comment = fields[2].left(100);
  STATEMENTS &statements = Statements();
  RECORDSET &rs = comment.isEmpty() ? statements.DuplicateWithoutComment : statements.Duplicate;
  std::vector<SQL_VALUE> values{id, SQL_VALUE::TextOrNull(TesterSerial), testTime,
                                SQL_VALUE::TextOrNull(fields[3])};
  if (!comment.isEmpty()) values.emplace_back(comment);
  if (!rs.OpenPrepared(std::move(values))) return false;
  duplicate = !rs.IsEOF();
  return true;
}

ZRIG_RECORD_RESULT ZRIG_TEST_RECEIVER::OnDuplicate(const STRING_ARRAY &fields, bool isGraph, int32_t id) {
  Log(WFormat("Ignoring duplicate test data; zrigid=%d, tool=%s", id, fields[3]));
  // The further records of a curve carry ids of their own that no stored row holds.
  if (isGraph) DuplicateCurve = true;
  const bool ok = Group.IsOpen() ? StoreOpenGroup() : PassRecord(id);
  return ok ? ZRIG_RECORD_RESULT::TAKEN : ZRIG_RECORD_RESULT::SAVE_FAILED;
}

bool ZRIG_TEST_RECEIVER::PassRecord(int32_t id) {
  if (Group.IsOpen()) return true;  // the group moves the id when it is stored
  if (GraphPending) {
    Pending.LastId = std::max(Pending.LastId, id);
    return true;
  }
  return StoreLastTestId(id);
}

bool ZRIG_TEST_RECEIVER::ReadTool(const QString &serial, TOOL_INFO &tool) {
  // Within the run's transaction only the run itself changes the tools it has read.
  if (RunTransaction) {
    const auto known = KnownTools.constFind(serial);
    if (known != KnownTools.constEnd()) {
      tool = *known;
      return true;
    }
  }
  RECORDSET &rs = Statements().Tool;
  if (!rs.OpenPrepared({SQL_VALUE::TextOrNull(serial)})) return false;
  tool = TOOL_INFO();
  // No row: the empty tool (an unregistered serial) is what the run keeps.
  if (!rs.IsEOF()) {
    rs.GetFieldText(0, tool.Serial);
    rs.GetFieldLong(1, tool.RepeatCount);
    for (int i = 0; i < 10; ++i) rs.GetFieldDouble(2 + i, tool.Percentages[size_t(i)]);
    QString acrossRange;
    rs.GetFieldText(12, acrossRange);
    if (acrossRange == u"N" && tool.Percentages[0] == 0) {
      tool.Percentages.fill(0);
      tool.Percentages[0] = 100;
    }
  }
  if (RunTransaction) KnownTools.insert(serial, tool);
  return true;
}

bool ZRIG_TEST_RECEIVER::RegisterTool(const QString &serial) {
  KnownTools.remove(serial);
  UNIT unit(*this);
  if (!unit.Started()) return false;
  DATABASE &db = Db();
  int32_t department = 0;
  const DEPARTMENT_TAGS tags{QStringLiteral("ZRIGINT-38"), QStringLiteral("ZRIGINT-37A"),
                             QStringLiteral("ZRIGINT-37B")};
  if (!FindOrAddDepartment(db, QStringLiteral("Unknown"), department, tags)) return false;
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "insert into tools (Serial_Number,Tool_Template_Id,Department_Id) values(" << Quote << serial << ",0,"
    << department << ")";
  if (!db.Execute(q, QStringLiteral("ZRIGINT-40")) || !unit.Commit()) return false;
  ToolAdded = true;
  return true;
}

bool ZRIG_TEST_RECEIVER::StoreLastTestId(int32_t testId) {
  if (TesterSerial.isEmpty()) return false;
  RUN run(*this);
  if (!RunTransaction) return WriteLastTestId(TesterSerial, Model(), testId);
  // The run's transaction commits the rows and the id together: one write at its end does.
  const QString model = Model();
  if (RunState.HeldSerial != TesterSerial || RunState.HeldModel != model) {
    if (!WriteHeldLastTestId()) return false;
    RunState.HeldSerial = TesterSerial;
    RunState.HeldModel = model;
    RunState.HeldLastId = testId;
  }
  RunState.HeldLastId = std::max(RunState.HeldLastId, testId);
  return true;
}

bool ZRIG_TEST_RECEIVER::WriteHeldLastTestId() {
  if (RunState.HeldSerial.isEmpty()) return true;
  const QString serial = std::exchange(RunState.HeldSerial, QString());
  return WriteLastTestId(serial, std::exchange(RunState.HeldModel, QString()), RunState.HeldLastId);
}

bool ZRIG_TEST_RECEIVER::WriteLastTestId(const QString &serialNumber, const QString &modelName, int32_t testId) {
  // At most one of its statements changes a row: the move, or else the added row.
  UNIT unit(*this, true);
  if (!unit.Started()) return false;
  STATEMENTS &statements = Statements();
  const SQL_VALUE serial = SQL_VALUE::TextOrNull(serialNumber), model(modelName);
  // Forward only: an older id would have the next upload meet its tests again.
  int32_t rows = 0;
  if (!statements.MoveLastId.Run({testId, serial, model, testId}, &rows)) return false;
  if (rows == 0 && !statements.AddTester.Run({serial, model, testId, serial, model})) return false;
  return unit.Commit();
}

bool ZRIG_TEST_RECEIVER::SaveTestWithId(STRING_ARRAY &fields, int32_t id) {
  {
    // When failures are passed over, a failed insert leaves the id moved, as NotStored moves it.
    UNIT unit(*this, PassOverFailures);
    int32_t calibrationId = 0;
    // The id's move comes first: the unit's first statement is a write, which takes SQLite's write
    // lock before the largest calibration id is read.
    if (unit.Started() && StoreLastTestId(id) && SaveTest(fields, calibrationId) && unit.Commit())
      return true;
  }
  return NotStored({id}, id);
}

bool ZRIG_TEST_RECEIVER::ReadAngleLimits(const QString &target, int16_t &direction,
                                         std::array<double, 3> &limits) {
  RECORDSET &rs = Statements().AngleLimits;
  if (!rs.OpenPrepared({SQL_VALUE::TextOrNull(target.left(30))})) return false;
  if (!rs.IsEOF()) {
    rs.GetFieldShort(0, direction);
    for (int i = 0; i < 3; ++i) rs.GetFieldDouble(1 + i, limits[size_t(i)]);
  }
  return true;
}

int32_t ZRIG_TEST_RECEIVER::TakeCalibrationId(STATEMENTS &statements) {
  // Several PCs may store tests in one server database at once: none is given an id twice.
  if (Db().Dialect() == SQL_DIALECT::POSTGRESQL) return ::TakeCalibrationId(Db(), QStringLiteral("ZRIGINT-41"));
  // SQLite: the run's transaction holds the file's write lock, as TakeCalibrationId asks; within
  // it the largest id changes only by the run's own inserts (SaveTest follows them).
  if (RunTransaction && RunState.LargestCalibrationId >= 0) return RunState.LargestCalibrationId + 1;
  RECORDSET &rs = statements.LargestCalibrationId;
  int32_t largest = 0;
  if (!rs.OpenPrepared({}) || rs.IsEOF() || !rs.GetFieldLong(0, largest)) return 0;
  if (RunTransaction) RunState.LargestCalibrationId = largest;
  return largest + 1;
}

bool ZRIG_TEST_RECEIVER::SaveTest(STRING_ARRAY fields, int32_t &calibrationId) {
  Pad(fields, FIELD_COUNT);
  TIME64 testTime;
  // The record in hand was read a moment ago (its time costs several time zone look-ups).
  if (!ParsedDate.first.isEmpty() && fields[0] == ParsedDate.first)
    testTime = ParsedDate.second;
  else if (ParseDateTime(fields[0], &testTime) != DATE_PARSE_OK)
    return false;
  RUN run(*this);
  STATEMENTS &statements = Statements();
  if (calibrationId == 0) {
    calibrationId = TakeCalibrationId(statements);
    if (calibrationId <= 0) return false;
  }
  int16_t angleDirection = 0;
  std::array<double, 3> angleLimits{};
  if (!fields[4].isEmpty() && StartsNoCase(fields[18], u"A") &&
      !ReadAngleLimits(fields[4], angleDirection, angleLimits))
    return false;
  // Formatted only for a log that takes it (a line a record).
  if (const auto log = Services().Log)
    log(WFormat("Saving test data; id=%d, cal id=%ld, tool=%s", CRT::WToI(fields[1]), calibrationId, fields[3]));
  if (!statements.InsertTest.Run(
          TestRowValues(fields, testTime, TesterSerial, calibrationId, angleDirection, angleLimits)))
    return false;
  if (RunState.LargestCalibrationId >= 0)
    RunState.LargestCalibrationId = std::max(RunState.LargestCalibrationId, calibrationId);
  return true;
}

std::vector<SQL_VALUE> ZRIG_TEST_RECEIVER::TestRowValues(STRING_ARRAY fields, TIME64 testTime,
                                                         const QString &testerSerial, int32_t calibrationId,
                                                         int16_t angleDirection,
                                                         const std::array<double, 3> &angleLimits) {
  Pad(fields, FIELD_COUNT);
  const int32_t id = CRT::WToI(fields[1]);
  const QString &units = fields[5];
  const QString &mode = fields[7];
  const auto text = [](const QString &value) { return SQL_VALUE::TextOrNull(value); };
  const auto yesNo = [](bool yes) { return SQL_VALUE(yes ? QStringLiteral("Y") : QStringLiteral("N")); };
  const bool pulses = CRT::EqualsNoCase(mode, u"PULSE") || CRT::EqualsNoCase(mode, u"SCREWDRIVER");
  const bool setting = CRT::EqualsNoCase(mode, u"DIAL") || CRT::EqualsNoCase(mode, u"CLICK") ||
                       CRT::EqualsNoCase(mode, u"STALL");
  return {testTime,
          text(fields[3].left(TOOL_SERIAL_LENGTH)),
          text(fields[2].left(100)),
          text(fields[4].left(30)),
          // Test_Units may not be empty; values that came without units stay in N·m.
          text(units.isEmpty() ? QStringLiteral(u"N\u00B7m") : units.left(10)),
          text(fields[6].left(10)),
          text(mode.left(11)),
          yesNo(fields[8].startsWith(u'C')),
          Number(fields[9]),
          ConvertNmToUnit(Number(fields[10]), units),
          yesNo(fields[11] == u"CW"),
          Number(fields[12]),
          0,
          Number(fields[13]),
          Number(fields[16]),
          Number(fields[15]),
          ConvertNmToUnit(Number(fields[14]), units),
          text(testerSerial),
          calibrationId,
          text(fields[17].left(10)),
          text(fields[18].left(1).toUpper()),
          CRT::WToI(fields[19]),
          id,
          int(angleDirection),
          angleLimits[0],
          angleLimits[1],
          angleLimits[2],
          pulses ? SQL_VALUE(CRT::WToI(fields[20])) : SQL_VALUE(),
          setting ? SQL_VALUE(Number(fields[20])) : SQL_VALUE(),
          // Cut to its column, so that a long setting cannot make the row fail on every upload.
          text(fields.GetSize() > FIELD_COUNT ? fields[FIELD_COUNT].left(20) : QString())};
}
