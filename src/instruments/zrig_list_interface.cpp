/*
 * Takes in lists sent in chunks, hands each finished one to the merge processor of its kind, and
 * builds the program's own lists from the database for sending. Receiving and writing share Buffer
 * but keep separate lengths, ReceivedLength and DataLength, so a writer overwrites the bytes of a
 * list still being gathered. In link mode a list that starts no merge makes the program queue its
 * own list in return. The tester's model and the command in flight must be set beforehand, since
 * they choose the record form and the department.
 */
#include "instruments/zrig_list_interface.h"

#include <QCoreApplication>
#include <QThread>
#include <cstring>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/cp1252.h"
#include "foundation/cruntime.h"

namespace {

QString Exact(SQL_DIALECT d, const QString &column) { return DIALECT::ExactDouble(d, column); }
// Empty text gives 0, as there is no first character to index.
char16_t FirstChar(const QString &s) { return s.isEmpty() ? 0 : s[0].unicode(); }

}  // namespace

ZRIG_INTERFACE::ZRIG_INTERFACE() : ListCap(ZRIG_LIST::MAX_LIST_BYTES) {}

ZRIG_INTERFACE::~ZRIG_INTERFACE() {
  // The link thread goes first, because its receivers could otherwise start a merge on a processor
  // already stopped.
  Stop(5000, false);
  TemplateProcessor.Stop(5000, false);
  TargetProcessor.Stop(5000, false);
  ToolProcessor.Stop(5000, false);
}

void ZRIG_INTERFACE::SetTesterIdentity(const QByteArray &serial, const QString &model) {
  TesterSerial = serial;
  XL = model.compare(u"Z-RigXL", Qt::CaseInsensitive) == 0;
  // The processors keep their own copy of the setting, while the writers read XL directly at each
  // record.
  for (LIST_KIND kind : {TEMPLATES, TARGETS, TOOLS}) Processor(kind).SetExtendedForm(XL);
}

void ZRIG_INTERFACE::QueueCommand(const QByteArray &command) { Exchange.QueueCommand(command); }

QList<QByteArray> ZRIG_INTERFACE::TakeQueuedCommands() { return Exchange.TakeQueuedCommands(); }

DATA_PROCESSOR &ZRIG_INTERFACE::Processor(LIST_KIND kind) {
  if (kind == TEMPLATES) return TemplateProcessor;
  if (kind == TARGETS) return TargetProcessor;
  return ToolProcessor;
}

void ZRIG_INTERFACE::SetMergeFaultsToldByCaller(bool told) {
  for (LIST_KIND kind : {TEMPLATES, TARGETS, TOOLS}) Processor(kind).SetFaultsToldByCaller(told);
}

bool ZRIG_INTERFACE::OnTemplatesReceived(const char *data, int32_t length, bool &done, int32_t mode,
                                         const QByteArray &request) {
  return Receive(TEMPLATES, data, length, done, mode, request);
}

bool ZRIG_INTERFACE::OnTargetsReceived(const char *data, int32_t length, bool &done, int32_t mode,
                                       const QByteArray &request) {
  return Receive(TARGETS, data, length, done, mode, request);
}

bool ZRIG_INTERFACE::OnToolsReceived(const char *data, int32_t length, bool &done, int32_t mode,
                                     const QByteArray &request) {
  return Receive(TOOLS, data, length, done, mode, request);
}

// A chunk is only gathered and leaves done false; length 0 ends the list and sets done, whether or
// not a merge started.
bool ZRIG_INTERFACE::Receive(LIST_KIND kind, const char *data, int32_t length, bool &done, int32_t mode,
                             const QByteArray &request) {
  done = false;
  if (length > 0) {
    // An import resets here with its first block; link chunks always append, so ResetReceivedList
    // must have run before them.
    if (mode == FIRST_BLOCK) {
      ReceivedLength = 0;
      Refused = false;
    }
    return Gather(data, length);
  }
  // Clearing the refusal here lets the next list start fresh, while the local copy still blocks
  // this merge and makes the result false.
  const bool refused = std::exchange(Refused, false);
  DATA_PROCESSOR &processor = Processor(kind);
  Busy[kind] = false;
  if (ReceivedLength > 0 && !refused) {
    processor.Stop(3000, false);
    // A previous run that has not ended keeps its text: this list is then dropped.
    if (!processor.IsRunning()) {
      // The tool merge takes its department from the command in flight, so it must be told before
      // Start.
      if (kind == TOOLS) ToolProcessor.SetDepartmentRequest(CP1252::Decode(CurrentCommand));
      Busy[kind] = processor.Start(QByteArrayView(Buffer.constData(), ReceivedLength), request);
    }
    ReceivedLength = 0;
    if (mode == END_AND_WAIT && Busy[kind]) {
      // IsStarting covers the gap before the thread counts as running. Events are still processed
      // during the wait, but user input is held back so that no new action can begin in the middle
      // of it.
      while (processor.IsRunning() || processor.IsStarting()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(100);
      }
      Busy[kind] = false;
    }
  }
  // Busy is false here when the list was empty or refused, or its merge did not start; otherwise
  // the own list is not queued here.
  if (mode == LINK_MODE && !Busy[kind]) QueueOwnList(kind);
  done = true;
  return !refused;
}

bool ZRIG_INTERFACE::Gather(const char *data, int32_t length) {
  if (Refused) return false;
  // The sum is made in 64 bits so that it cannot overflow. With a cap of 1000 and 900 bytes held,
  // a chunk of 200 drops all 900, and later chunks are refused until a reset or the list's end.
  if (int64_t(ReceivedLength) + length > ListCap) {
    Refused = true;
    ReceivedLength = 0;
    return false;
  }
  if (Buffer.size() < ReceivedLength + length + 1) Buffer.resize(ReceivedLength + length + 1);
  std::memcpy(Buffer.data() + ReceivedLength, data, size_t(length));
  ReceivedLength += length;
  return true;
}

void ZRIG_INTERFACE::QueueOwnList(LIST_KIND kind) {
  // Both tables are indexed by LIST_KIND, so their order must follow the enum.
  static const char *const queries[3] = {"select Model_Number from tool_templates",
                                         "select name from targets",
                                         "select serial_number from tools where serial_number<>'No Tool'"};
  static const char *const tags[3] = {"ZRIGINT-2", "ZRIGINT-2A", "ZRIGINT-17"};
  bool hasRow = false;
  {
    POOLED_CONNECTION db;
    RECORDSET rs(*db, true);
    // A query that fails counts as no row, and then no template or target command is queued.
    hasRow = rs.OpenForwardOnly(QString::fromLatin1(queries[kind]), QString::fromLatin1(tags[kind])) &&
             !rs.IsEOF();
  }
  QByteArray command = kind == TEMPLATES ? QByteArray("A") : QByteArray("B");
  if (kind == TOOLS) {
    command = CurrentCommand.isEmpty() ? QByteArray("C") : CurrentCommand;
    // Only the letter changes: "l12" becomes "C12" and keeps its department.
    command[0] = 'C';
    // The query looks at the tools of all departments, so a command that names one is queued
    // whatever it found.
    hasRow = hasRow || CurrentCommand.size() >= 2;
  }
  if (hasRow) QueueCommand(command);
}

// Adds a record whole or not at all; on false the writers stop and keep the records already added
// as the payload.
bool ZRIG_INTERFACE::AppendRecord(const QString &record) {
  const QByteArray bytes = ZRIG_LIST::EncodeRecord(record);
  if (int64_t(DataLength) + bytes.size() > ZRIG_LIST::MAX_LIST_BYTES) return false;
  // Grows in steps of 1024 bytes: a need of 1500 gives 2523 / 1024 = 2, thus 2048. DataLength, not
  // the buffer's size, marks where the payload ends.
  if (Buffer.size() < DataLength + bytes.size())
    Buffer.resize((DataLength + bytes.size() + 1023) / 1024 * 1024);
  std::memcpy(Buffer.data() + DataLength, bytes.constData(), size_t(bytes.size()));
  DataLength += int32_t(bytes.size());
  return true;
}

bool ZRIG_INTERFACE::WriteTemplateList() {
  // Reset before the query, so that a failure leaves an empty payload instead of the previous
  // list.
  DataLength = 0;
  POOLED_CONNECTION db;
  const SQL_DIALECT d = db->Dialect();
  QUERY_OSTRSTREAM q(d);
  q << "select Model_Number,Description,Tool_Type," << SqlText(Exact(d, u"Rated_Torque"_qs))
    << ",Rated_Torque_Units,Calibrate_Across_Range,Repeat_Count," << SqlText(Exact(d, u"Upper_Percentage"_qs))
    << "," << SqlText(Exact(d, u"Lower_Percentage"_qs));
  // Names run from Target_Percentage1F to Target_Percentage10F.
  for (int i = 1; i <= 10; ++i) q << "," << SqlText(Exact(d, QStringLiteral("Target_Percentage%1F").arg(i)));
  for (int i = 1; i <= 10; ++i) q << "," << SqlText(QStringLiteral("Default_Setting_Value%1").arg(i));
  q << ",Add_Setting_During_Calibrate,Allow_Dial_Measurement_Mode,Allow_Clutch_Measurement_Mode,"
       "Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,Allow_Stall_Measurement_Mode,"
       "Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode,Setting_Units from tool_templates "
       "order by Model_Number";
  RECORDSET rs(*db, true);
  if (!rs.OpenForwardOnly(q, u"ZRIGINT-7"_qs)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TEMPLATE_DATA t;
    QString calibrate, add, modes[7];
    rs.ReadRow(9, &t.ModelNumber, &t.Description, &t.ToolType, &t.RatedTorque, &t.RatedTorqueUnits,
               &calibrate, &t.RepeatCount, &t.UpperPercentage, &t.LowerPercentage);
    // Columns are read by position: set points from 9, default settings from 19, the add flag at
    // 29, modes from 30 and units at 37. A column added to the select shifts all those after it.
    for (int i = 0; i < 10; ++i) rs.ReadRowFrom(9 + i, 1, &t.SetPoints[i]);
    for (int i = 0; i < 10; ++i) rs.ReadRowFrom(19 + i, 1, &t.DefaultSettings[i]);
    rs.ReadRowFrom(29, 1, &add);
    for (int i = 0; i < 7; ++i) rs.ReadRowFrom(30 + i, 1, &modes[i]);
    rs.ReadRowFrom(37, 1, &t.SettingUnits);
    t.CalibrateAcrossRange = FirstChar(calibrate);
    t.AddSetting = FirstChar(add);
    for (int i = 0; i < 7; ++i) t.AllowedModes[i] = FirstChar(modes[i]);
    if (!AppendRecord(ZRIG_LIST::BuildTemplateRecord(t, XL))) break;
  }
  return true;
}

bool ZRIG_INTERFACE::WriteTargetList() {
  DataLength = 0;
  POOLED_CONNECTION db;
  const SQL_DIALECT d = db->Dialect();
  QUERY_OSTRSTREAM q(d);
  q << "select Name,Description," << SqlText(Exact(d, u"Target"_qs)) << ",Rated_Torque_Units,"
    << SqlText(Exact(d, u"Upper_Percentage"_qs)) << "," << SqlText(Exact(d, u"Lower_Percentage"_qs))
    << ",Direction,Results_Per_Test," << SqlText(Exact(d, u"Tool_Stop"_qs))
    << ",Internal_Snug_Torque_Trigger," << SqlText(Exact(d, u"Snug_Torque"_qs))
    << ",Angle_Direction,Angle_Limits," << SqlText(Exact(d, u"Angle_Targetf"_qs)) << ","
    << SqlText(Exact(d, u"Angle_Upperf"_qs)) << "," << SqlText(Exact(d, u"Angle_Lowerf"_qs))
    << ",Next_Target from targets order by Name";
  RECORDSET rs(*db, true);
  if (!rs.OpenForwardOnly(q, u"ZRIGINT-9"_qs)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TARGET_DATA t;
    QString trigger, limits;
    // The 17 fields must stay in the order of the select list.
    rs.ReadRow(17, &t.Name, &t.Description, &t.Target, &t.Units, &t.UpperPercentage, &t.LowerPercentage,
               &t.Direction, &t.ResultsPerTest, &t.ToolStop, &trigger, &t.SnugTorque, &t.AngleDirection,
               &limits, &t.AngleTarget, &t.AngleUpper, &t.AngleLower, &t.NextTarget);
    t.InternalSnugTorqueTrigger = FirstChar(trigger);
    t.AngleLimits = FirstChar(limits);
    if (!AppendRecord(ZRIG_LIST::BuildTargetRecord(t))) break;
  }
  return true;
}

bool ZRIG_INTERFACE::WriteToolList() {
  DataLength = 0;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select t.serial_number,tt.model_number";
  for (int i = 1; i <= 10; ++i) q << SqlText(QStringLiteral(",t.Setting_Value%1").arg(i));
  // The outer join keeps tools that have no template.
  q << " from Tools t left outer join Tool_Templates tt on t.Tool_Template_Id=tt.Id"
       " where t.serial_number<>'No Tool'";
  // "C3" limits the list to department 3, while a bare "C" takes every department. The text after
  // the letter enters the query only as a number.
  if (CurrentCommand.size() > 1)
    q << " and t.department_id=" << CRT::WToI(CP1252::Decode(CurrentCommand.mid(1)));
  q << " order by t.Serial_Number";
  RECORDSET rs(*db, true);
  if (!rs.OpenForwardOnly(q, u"ZRIGINT-25"_qs)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TOOL_DATA t;
    rs.ReadRow(2, &t.SerialNumber, &t.ModelNumber);
    for (int i = 0; i < 10; ++i) rs.ReadRowFrom(2 + i, 1, &t.Settings[i]);
    if (!AppendRecord(ZRIG_LIST::BuildToolRecord(t, XL))) break;
  }
  return true;
}
