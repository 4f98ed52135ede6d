// The bench tester's upload (each stored unit a transaction of its own) when the database fails
// as a whole part way: a full disk, an I/O error, a read-only file, at every write of an upload
// that holds ordinary tests, a new tool, a calibration group and a curve. After the fault the
// upload ends; what is stored is whole units only, the last test id stands exactly after them,
// and the next upload stores the rest, so that nothing is lost. Read back with sqlite3.
#include <QFile>
#include <atomic>

#include "instruments/zrig_receiver_fixture.h"
#include "support/odbc_faults.h"
#include "support/sqlite_faults.h"

using namespace ZRIG_TEST;

namespace {

QString Time(int id) { return QStringLiteral("06/03/2024 08:%1:00").arg(id % 60, 2, 10, QLatin1Char('0')); }

QByteArray Ordinary(int id, const QString &tool = u"T-100"_qs) {
  return Record({Time(id), QString::number(id), u"W"_qs, tool, u"TGT1"_qs, u"N\u00B7m"_qs, u"TR100"_qs, u"CLICK"_qs,
                 u"N"_qs, u"0"_qs, u"20"_qs, u"CW"_qs, u"0"_qs, u"100"_qs, u"20"_qs, u"4"_qs, u"4"_qs, u"M10"_qs,
                 u"T"_qs, u"1"_qs, u"0"_qs});
}

// A calibration test of T-100 (repeat count 5 at 20, 60 and 100 % of 50 N·m).
QByteArray Calibration(int id, int setPoint, int repetition) {
  return Record({Time(id), QString::number(id), u"C"_qs, u"T-100"_qs, QString(), u"N\u00B7m"_qs, u"TR100"_qs,
                 u"CLICK"_qs, u"C"_qs, u"0"_qs, QString::number(setPoint / 2.0), u"CW"_qs, u"0"_qs,
                 QString::number(setPoint), u"50"_qs, u"4"_qs, u"4"_qs, u"M10"_qs, u"T"_qs,
                 QString::number(repetition), u"0"_qs});
}

QByteArray Curve(int id, const QStringList &points) {
  return Record(QStringList{Time(id), QString::number(id), u"WG"_qs, u"T-200"_qs, u"TGT1"_qs, u"N\u00B7m"_qs,
                            u"TR100"_qs, u"GRAPH"_qs} +
                points);
}

// Ordinary tests, one of a tool the register does not know, a calibration of 15 tests, a curve in
// three records, and more ordinary tests: ids 1 to 26.
QList<QByteArray> Upload() {
  QList<QByteArray> records{Ordinary(1), Ordinary(2), Ordinary(3, u"NEW-TOOL"_qs)};
  int id = 4;
  for (int setPoint : {20, 60, 100}) {
    for (int r = 1; r <= 5; ++r) records << Calibration(id++, setPoint, r);
  }
  records << Curve(id, {u"GT0=1"_qs, u"GA0=1"_qs, u"T0=1"_qs}) << Curve(id + 1, {u"GT1=2"_qs, u"T1=2"_qs})
          << Curve(id + 2, {u"GT2=3"_qs, u"T2=3"_qs});
  id += 3;
  for (; id <= 26; ++id) records << Ordinary(id);
  return records;
}

class ZRigReceiverFaultTest : public ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    AddRegister();
    AddTester(u"Z-Rig"_qs, 0);
    // The application's reset of the testers' tool lists after a tool was added: a write of its
    // own after the run, whose failure is told but loses no test.
    ZRIG_RECEIVER_SERVICES services;
    services.ClearReceivedTools = [this] {
      POOLED_CONNECTION connection;
      if (!connection->Execute(u"update test_devices set received_tools=null where model='Z-Rig'"_qs,
                               u"APP-26"_qs))
        ResetFailed = true;
    };
    SetZRigReceiverServices(services);
    GetAppDatabase().ErrorCallbackWithDatabase = &CollectShown;
  }
  // The register as SetUp left it: what an upload adds is taken away again.
  void Restore() {
    CloseAllPooledConnections();
    for (const char *sql : {"delete from tests", "delete from tools where serial_number='NEW-TOOL'",
                            "delete from departments where department='Unknown'",
                            "update test_devices set last_test_id=0, received_tools='2024-01-01 00:00:00'"})
      ASSERT_TRUE(GetAppDatabase().Execute(QString::fromLatin1(sql), u"T-0"_qs));
    Receiver.SetTesterSerial(TESTER);
    Shown = 0;
  }
  // The reports the error display would show in a box (the others go to the log only).
  static inline std::atomic<int> Shown{0};
  static void CollectShown(const QString &text, VEXA_DATABASE *db) {
    if (!db->IsReportForLogOnly()) ++Shown;
    DB_TEST::CollectReport(text);
  }
  // One upload as the link makes it: records until one is neither taken nor refused, then the
  // end of the upload when none failed. The first failing result, or TAKEN.
  ZRIG_RECORD_RESULT Sync(const QList<QByteArray> &records, int32_t from) {
    Receiver.SetRequestedTestId(from);
    for (const QByteArray &record : records) {
      if (ZIdOf(record) < from) continue;
      const ZRIG_RECORD_RESULT result = Feed(record);
      if (result != ZRIG_RECORD_RESULT::TAKEN && result != ZRIG_RECORD_RESULT::REFUSED) return result;
    }
    const ZRIG_RECORD_RESULT end = Receiver.OnTestRecordReceived(nullptr, 0);
    if (end != ZRIG_RECORD_RESULT::TAKEN) return end;
    return Receiver.SaveGraphTest() ? ZRIG_RECORD_RESULT::TAKEN : ZRIG_RECORD_RESULT::SAVE_FAILED;
  }
  static int32_t ZIdOf(const QByteArray &record) {
    const qsizetype a = record.indexOf('\xff');
    return record.mid(a + 1, record.indexOf('\xff', a + 1) - a - 1).toInt();
  }
  // Every stored test, one line each, in a fixed order.
  QString Stored() const {
    return Oracle(
        u"select zrig_id, tool_serial_number, calibration_id is not null, number_of_graph_points from tests "
        "order by zrig_id, test_time"_qs);
  }
  bool ResetFailed = false;
};
ZEP_BACKENDS(ZRigReceiverFaultTest);

TEST_P(ZRigReceiverFaultTest, AFaultAtAnyWriteKeepsWholeUnitsAndTheNextUploadLosesNothing) {
  const QList<QByteArray> upload = Upload();
  Restore();
  ASSERT_EQ(Sync(upload, 1), ZRIG_RECORD_RESULT::TAKEN);
  const QString complete = Stored();
  ASSERT_EQ(LastTestId(), u"26"_qs);
  // Every write of the upload in turn: SQLite's codes with and without its own rollback, or the
  // server's states (the server always fails the transaction).
  const SQLITE_FAULT_INJECTION::PLAN sqlite[] = {
      {SQLITE_FULL, 0, false, true, false}, {SQLITE_IOERR, 0, false, false, false}, {SQLITE_READONLY, 0, false, true, false}};
  const char *const server[] = {"53100", "58030", "25006"};
  for (int at = 1;; ++at) {
    SCOPED_TRACE(QStringLiteral("write %1").arg(at).toStdString());
    Restore();
    TakeReports();
    ResetFailed = false;
    ZRIG_RECORD_RESULT result = ZRIG_RECORD_RESULT::TAKEN;
    int failures = 0;
    if (IsPostgres()) {
      ODBC_FAULT_INJECTION fault({server[at % 3], at, false});
      result = Sync(upload, 1);
      failures = ODBC_FAULT_INJECTION::FailureCount();
    } else {
      SQLITE_FAULT_INJECTION::PLAN plan = sqlite[at % 3];
      plan.AtWrite = at;
      SQLITE_FAULT_INJECTION fault(plan);
      result = Sync(upload, 1);
      failures = SQLITE_FAULT_INJECTION::FailureCount();
    }
    // Past the last write the upload is whole at once.
    if (failures == 0) {
      EXPECT_EQ(result, ZRIG_RECORD_RESULT::TAKEN);
      EXPECT_GT(at, 20);
      break;
    }
    EXPECT_EQ(result, ResetFailed ? ZRIG_RECORD_RESULT::TAKEN : ZRIG_RECORD_RESULT::SAVE_FAILED);
    EXPECT_EQ(failures, 1);
    // The fault is shown once; what only follows from it goes to the log.
    const std::vector<QString> reports = TakeReports();
    EXPECT_EQ(Shown.load(), 1) << qPrintable(QStringList(reports.begin(), reports.end()).join(u'\n'));
    if (!IsPostgres()) EXPECT_EQ(DB_TEST::Sqlite3(File, u"pragma integrity_check"_qs), u"ok"_qs);
    // Whole units up to the last test id, and nothing past it.
    const int32_t last = LastTestId().toInt();
    EXPECT_EQ(Oracle(QStringLiteral("select count(*) from tests where zrig_id>%1").arg(last)), u"0"_qs);
    // The next upload asks from there and completes the register.
    Receiver.SetTesterSerial(TESTER);
    EXPECT_EQ(Sync(upload, last + 1), ZRIG_RECORD_RESULT::TAKEN);
    EXPECT_EQ(Stored(), complete);
    EXPECT_EQ(LastTestId(), u"26"_qs);
    if (HasFailure()) break;
  }
}

}  // namespace
