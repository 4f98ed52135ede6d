// ZRIG_INTERFACE's link: the thread's start, steps and end, the presence scan, and what the
// exchange engine asks of the link (socket, receivers and writers, the tester's row, tests).
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/edition.h"
#include "foundation/log.h"
#include "instruments/serialtool_records.h"
#include "instruments/serialtool_services.h"
#include "instruments/zrig_list_interface.h"
#include "instruments/zrig_presence.h"

namespace {

constexpr uint64_t SCAN_INTERVAL_MS = 2000;

QString ModelText(bool xl) { return xl ? QStringLiteral("Z-RigXL") : QStringLiteral("Z-Rig"); }

// Why an upload stopped at a record the receiver would not go on from, for the user; empty when
// the stop is no fault of the record's id (the database's refusal is reported by the database).
// Such a record is asked for again at every synchronisation, so the user hears of it each time.
QString UploadStoppedText(ZRIG_RECORD_RESULT result, const ZRIG_TEST_RECEIVER &receiver,
                          const QString &instrument) {
  if (result != ZRIG_RECORD_RESULT::BAD_TEST_ID && result != ZRIG_RECORD_RESULT::BAD_DATE) return {};
  const int32_t stoppedAt = receiver.GetStoppedAtId();
  const QString answer = stoppedAt <= 0 ? QStringLiteral("test data without a valid test id")
                                        : QStringLiteral("test %1, which comes before it").arg(stoppedAt);
  // One pass: a serial number holding "%2" stays as it is.
  return QStringLiteral(
             "The upload from %1 stopped at test %2: the tester answered with %3. The next "
             "synchronisation continues from there.")
      .arg(instrument, QString::number(receiver.GetRequestedTestId()), answer);
}

}  // namespace

// ---- the thread ----

void ZRIG_INTERFACE::SetPresenceProbe(std::unique_ptr<ZRIG_PRESENCE_PROBE> probe) {
  Probe = std::move(probe);
}

bool ZRIG_INTERFACE::InitInstance() {
  DataLength = 0;
  ReceivedLength = 0;
  TesterSerial.clear();
  Exchange.SetState(ZRIG_EXCHANGE::STATE_NOT_PRESENT);
  LastScan = 0;
  ScanNow = true;
  PreviousState = 0;
  for (bool &busy : Busy) busy = false;
  Receiver.DropPendingGraph();
  Enabled.store(true);
  Listener.reset();
  ListeningPort.store(0);
  if (!EDITION::IsVexa()) return false;
  if (!Probe) Probe = std::make_unique<SYSFS_PRESENCE_PROBE>();
  // The tester's own network is served besides the loopback (unless a permitted network is set).
  Listener = std::make_unique<LISTENING_SOCKET>(
      Settings, [this](const QString &line) { CommsLine(line); },
      [this] { return Probe->NetworkInterfaces(); });
  if (!Listener->Listen()) {
    MainLogLine(
        QStringLiteral("RUN: Failed to listen on port %1 (%2)").arg(Settings.Port).arg(Listener->GetError()));
    Listener.reset();
    Exchange.SetState(ZRIG_EXCHANGE::STATE_PORT_ERROR);
    return false;
  }
  ListeningPort.store(Listener->GetPort());
  return true;
}

void ZRIG_INTERFACE::ExitInstance() {
  ReportNotSaved();
  TemplateProcessor.Stop(3000, false);
  if (Listener) {
    Listener->ForceDisconnect();
    Listener.reset();
  }
  ListeningPort.store(0);
}

void ZRIG_INTERFACE::Enable() { Enabled.store(true); }

void ZRIG_INTERFACE::Disable() {
  Enabled.store(false);
  // The step in progress ends first; the next one sees the flag. A thread with events keeps
  // handling them meanwhile (the step may be waiting for a message box on it).
  const bool pump = QThread::currentThread()->eventDispatcher() != nullptr;
  while (!StepLock.tryLock(pump ? 20 : 1000)) {
    if (pump) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  StepLock.unlock();
}

bool ZRIG_INTERFACE::Run() {
  if (!Enabled.load()) {
    QThread::msleep(100);
    return true;
  }
  {
    QMutexLocker step(&StepLock);
    if (!Enabled.load()) return true;
    if (Listener->TakeAccepted()) {
      Exchange.SetState(ZRIG_EXCHANGE::STATE_NOT_PRESENT);
      ScanNow = true;
      Exchange.ResetErrorCount();
    } else if (Exchange.GetErrorCount() > 5) {
      Listener->ForceDisconnect();
      Exchange.ResetErrorCount();
    }
    if (ScanNow || CLOCK::TickMs() - LastScan >= SCAN_INTERVAL_MS) Scan();
    if (Exchange.GetState() == ZRIG_EXCHANGE::STATE_CONNECTED) Exchange.Step();
    // A peer that takes nothing is cut rather than waited for.
    if (Listener->CutStalledClient()) ScanNow = true;
  }
  QThread::msleep(10);
  return true;
}

void ZRIG_INTERFACE::Scan() {
  ScanNow = false;
  LastScan = CLOCK::TickMs();
  PreviousState = Exchange.GetState();
  int32_t state = ZRIG_EXCHANGE::STATE_NOT_PRESENT;
  if (Probe && Probe->IsPresent())
    state = Listener->IsConnected() ? ZRIG_EXCHANGE::STATE_CONNECTED : ZRIG_EXCHANGE::STATE_DETECTED;
  Exchange.SetState(state);
  // An upload cut short still tells what it passed over.
  if (state != ZRIG_EXCHANGE::STATE_CONNECTED) ReportNotSaved();
  if (state == ZRIG_EXCHANGE::STATE_CONNECTED &&
      (PreviousState == ZRIG_EXCHANGE::STATE_NOT_PRESENT || PreviousState == ZRIG_EXCHANGE::STATE_DETECTED)) {
    NotifyStateChanged();
    Exchange.OnConnected();
    Receiver.ResetCalibrationGroup();
    return;
  }
  // Told on a change, not at every scan.
  if (state != PreviousState && state != ZRIG_EXCHANGE::STATE_CONNECTED) NotifyStateChanged();
}

// ---- the connection ----

int32_t ZRIG_INTERFACE::ReadBytes(char *buffer, int32_t count) {
  return Listener ? Listener->Read(buffer, count) : 0;
}

void ZRIG_INTERFACE::ClearReceived() {
  if (Listener) Listener->ClearReceived();
}

void ZRIG_INTERFACE::SendFrame(const QByteArray &frame) {
  if (Listener) Listener->Send(frame);
}

// ---- lists ----

bool ZRIG_INTERFACE::ReceiveList(const QByteArray &command, const char *data, int32_t length, bool &done) {
  CurrentCommand = command;
  switch (command.isEmpty() ? 0 : command[0] & ~0x20) {
    case 'T':
      return OnTemplatesReceived(data, length, done, LINK_MODE, TesterSerial);
    case 'R':
      return OnTargetsReceived(data, length, done, LINK_MODE, TesterSerial);
    case 'L':
      return OnToolsReceived(data, length, done, LINK_MODE, TesterSerial);
    case 'D':
      return OnTransducersReceived(data, length, done);
    default:
      done = true;
      return true;
  }
}

bool ZRIG_INTERFACE::WriteList(const QByteArray &command, QByteArray &list) {
  CurrentCommand = command;
  bool ok = false;
  switch (command.isEmpty() ? 0 : command[0]) {
    case 'A':
      ok = WriteTemplateList();
      break;
    case 'B':
      ok = WriteTargetList();
      break;
    case 'C':
      ok = WriteToolList();
      break;
    case 'E':
      ok = WriteTransducerList();
      break;
    default:
      break;
  }
  list = ok ? GetPayload() : QByteArray();
  return ok;
}

bool ZRIG_INTERFACE::IsMergeRunning(int kind) {
  DATA_PROCESSOR &p = Processor(LIST_KIND(kind));
  return p.IsRunning() || p.IsStarting();
}

bool ZRIG_INTERFACE::MergeSendBack(int kind) { return Processor(LIST_KIND(kind)).GetSendBack(); }

QByteArray ZRIG_INTERFACE::ToolFetchCommand() { return CP1252::Encode(ToolProcessor.GetDepartmentRequest()); }

// ---- the tester ----

void ZRIG_INTERFACE::OnIdentified(const QByteArray &serial, bool xl) {
  SetTesterIdentity(serial, ModelText(xl));
  const QString text = CP1252::Decode(serial);
  // Another tester's open group or curve is not this one's.
  if (Receiver.GetTesterSerial() != text || Receiver.IsXl() != xl) {
    Receiver.SetTesterSerial(text);
    Receiver.SetXl(xl);
  }
}

void ZRIG_INTERFACE::RegisterTester(const QByteArray &serial, bool xl, bool never[4]) {
  const QString text = CP1252::Decode(serial);
  POOLED_CONNECTION db;
  int32_t count = 0;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << " select count(*) from test_devices where model=" << Quote << ModelText(xl)
    << " and Serial_Number=" << Quote << text;
  if (db->QueryLong(q, count, QStringLiteral("ZRIGINT-1AA")) && count == 0) {
    QUERY_OSTRSTREAM insert(db->Dialect());
    insert << "insert into test_devices(serial_number,Model) values(" << Quote << text << "," << Quote
           << ModelText(xl) << ")";
    db->Execute(insert, QStringLiteral("ZRIGINT-1AB"));
  }
  QUERY_OSTRSTREAM read(db->Dialect());
  read << "select Received_Templates,Received_Targets,Received_Transducers,Received_Tools from test_devices "
          "where serial_number="
       << Quote << text << " and model=" << Quote << ModelText(xl);
  RECORDSET rs(*db, true);
  for (int i = 0; i < 4; ++i) never[i] = true;
  if (rs.OpenForwardOnly(read, QStringLiteral("ZRIGINT-1C")) && !rs.IsEOF()) {
    QString dates[4];
    rs.ReadRow(4, &dates[0], &dates[1], &dates[2], &dates[3]);
    for (int i = 0; i < 4; ++i) never[i] = dates[i].trimmed().isEmpty();
  }
}

int32_t ZRIG_INTERFACE::NextTestId(const QByteArray &serial, bool xl) {
  int32_t id = 0;
  if (Receiver.GetCalibrationGroup().IsOpen()) {
    id = Receiver.GetCalibrationGroup().LastId + 1;
  } else {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select last_test_id from test_devices where serial_number=" << Quote << CP1252::Decode(serial)
      << " and model=" << Quote << ModelText(xl);
    int32_t last = 0;
    if (!db->QueryLong(q, last, QStringLiteral("ZRIGINT-1E"))) last = 0;
    id = last + 1;
    // A pending curve moves the last test id only once it is stored whole: its next record is
    // the one after the last it has.
    if (Receiver.IsGraphPending()) id = std::max(id, Receiver.GetPendingTest().LastId + 1);
  }
  Receiver.SetRequestedTestId(id);
  return id;
}

bool ZRIG_INTERFACE::OnTestRecord(const char *data, int32_t length) {
  const ZRIG_RECORD_RESULT result = Receiver.OnTestRecordReceived(data, length);
  for (const ZRIG_TEST_RECEIVER::REFUSAL &r : Receiver.TakeRefusals())
    NotSaved << QStringLiteral("Test %1: %2").arg(r.Id).arg(r.Reason);
  const bool goOn = result == ZRIG_RECORD_RESULT::TAKEN || result == ZRIG_RECORD_RESULT::REFUSED;
  if (!goOn) ReportNotSaved(UploadStoppedText(result, Receiver, TesterText()));
  return goOn;
}

void ZRIG_INTERFACE::EndOfUpload() {
  if (Receiver.IsGraphPending())
    Receiver.SaveGraphTest();
  else
    Receiver.OnTestRecordReceived(nullptr, 0);
  ReportNotSaved();
}

QString ZRIG_INTERFACE::TesterText() const {
  return QStringLiteral("the bench tester %1").arg(Receiver.GetTesterSerial());
}

void ZRIG_INTERFACE::ReportNotSaved(const QString &stopped) {
  if (NotSaved.isEmpty() && stopped.isEmpty()) return;
  // One message for the upload: what it passed over, then why it stopped.
  QString text = NotSaved.isEmpty() ? QString() : TestsNotSavedText(TesterText(), NotSaved);
  if (!stopped.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + stopped;
  if (Notifier) Notifier->Notify({WM_TESTS_NOT_SAVED, 0, 0, text});
  NotSaved.clear();
}

void ZRIG_INTERFACE::StampReceived(char letter, const QByteArray &serial, bool xl) {
  const char *column = letter == 'A'   ? "templates"
                       : letter == 'B' ? "targets"
                       : letter == 'C' ? "tools"
                                       : "transducers";
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "update test_devices set received_" << SqlText(QString::fromLatin1(column)) << "="
    << SqlText(DIALECT::CurrentTime(db->Dialect())) << " where serial_number=" << Quote
    << CP1252::Decode(serial) << " and model=" << Quote << ModelText(xl);
  db->Execute(q, QStringLiteral("ZRIGINT-1D"));
}

// ---- what the main window and the logs hear ----

void ZRIG_INTERFACE::NotifyStateChanged() {
  if (Notifier) Notifier->Notify({WM_DEVICE_STATE_CHANGED, 0, 0, {}});
}

void ZRIG_INTERFACE::NotifyCommandSent(char letter) {
  if (Notifier) Notifier->Notify({WM_DEVICE_COMMAND_SENT, uint8_t(letter), 0, {}});
}

void ZRIG_INTERFACE::CommsData(const QByteArray &bytes, bool sent) {
  if (CommsLog) CommsLog->WriteData(bytes.constData(), int(bytes.size()), sent ? LOG_SENT : LOG_RECEIVED);
}

void ZRIG_INTERFACE::CommsLine(const QString &line) {
  if (CommsLog) CommsLog->Write(line, LOG_PLAIN);
}

void ZRIG_INTERFACE::MainLogLine(const QString &line) {
  if (MainLog) MainLog->Write(line, LOG_PLAIN);
}
