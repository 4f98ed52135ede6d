#pragma once
// Database tests of the bench-tester test receiver, on both backends: the application schema with
// a small tool register, services that collect the receiver's log lines, notices and received-tool
// resets, records fed one by one (from tests/fixtures/tests or built here), and what was stored
// read back by sqlite3 or psql (and Graph_Data decoded by python3's struct).
#include <QFile>
#include <QStringList>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "database/connection_pool.h"
#include "foundation/cp1252.h"
#include "instruments/zrig_test_receiver.h"
#include "support/app_db_fixture.h"
#include "support/tool_fixture.h"

namespace ZRIG_TEST {

inline const QString TESTER = QStringLiteral("12345");

// A record of these fields in code page 1252, separated by byte 255 (or the given byte).
inline QByteArray Record(const QStringList &fields, char separator = '\xff') {
  return CP1252::Encode(fields.join(QChar(uchar(separator))));
}

class ReceiverTest : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    AppDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ZRIG_RECEIVER_SERVICES services;
    services.Log = [this](const QString &line) {
      std::lock_guard<std::mutex> lock(Mutex);
      LogLines.push_back(line);
    };
    services.StoredTestTaken = [this](TIME64 time) {
      std::lock_guard<std::mutex> lock(Mutex);
      Notices.push_back(time);
    };
    // What the application does: every bench tester is to take the tool list again.
    services.ClearReceivedTools = [this] {
      ++ClearCalls;
      POOLED_CONNECTION connection;
      EXPECT_TRUE(connection->Execute(
          QStringLiteral(
              "update test_devices set received_tools=null where model='Z-Rig' or model='Z-RigXL'"),
          QStringLiteral("APP-26")));
    };
    SetZRigReceiverServices(services);
    Receiver.SetTesterSerial(TESTER);
  }
  void TearDown() override {
    SetZRigReceiverServices(ZRIG_RECEIVER_SERVICES());
    AppDbTest::TearDown();
  }

  DATABASE &Db() { return GetAppDatabase(); }
  // The database error reports delivered since the last call.
  static std::vector<QString> TakeReports() { return DB_TEST::TakeReports(); }

  // A template of repeat count 5 at 20, 60 and 100 % and the tools T-100 and T-200 on it, in
  // department "Bench"; target TGT1 with angle limits (direction 1, 90 degrees, +10/-10).
  void AddRegister() {
    const int32_t department = TOOL_FIXTURE::AddDepartment(Db(), QStringLiteral("Bench"));
    const int32_t model = TOOL_FIXTURE::AddTemplate(Db(), QStringLiteral("M-5"));
    TOOL_FIXTURE::Run(Db(), Sql(QStringLiteral("update tool_templates set calibrate_across_range='Y',"
                                               "target_percentage1f=20,target_percentage2f=60,"
                                               "target_percentage3f=100 where id=%1")
                                    .arg(model)));
    TOOL_FIXTURE::AddTool(Db(), QStringLiteral("T-100"), model, department);
    TOOL_FIXTURE::AddTool(Db(), QStringLiteral("T-200"), model, department);
    TOOL_FIXTURE::Run(
        Db(),
        Sql(QStringLiteral(
            "insert into targets (Name,Target,Rated_Torque_Units,Upper_Percentage,Lower_Percentage,"
            "Direction,Results_Per_Test,Tool_Stop,Internal_Snug_Torque_Trigger,Snug_Torque,Angle_Limits,"
            "Angle_Direction,Angle_TargetF,Angle_UpperF,Angle_LowerF) values('TGT1',25,'N.m',4,4,0,1,0,"
            "'N',0,'Y',1,90,100,80)")));
  }
  // The tester's row, as a synchronisation would have left it.
  void AddTester(const QString &model, int32_t lastTestId) {
    TOOL_FIXTURE::Run(Db(), Sql(QStringLiteral("insert into test_devices (serial_number,model,last_test_id,"
                                               "received_tools) values('%1','%2',%3,'2024-01-01 00:00:00')")
                                    .arg(TESTER, model)
                                    .arg(lastTestId)));
  }
  QUERY_OSTRSTREAM &Sql(const QString &text) {
    Statement = std::make_unique<QUERY_OSTRSTREAM>(Db().Dialect());
    *Statement << SqlText(text);
    return *Statement;
  }

  ZRIG_RECORD_RESULT Feed(const QByteArray &record) {
    return Receiver.OnTestRecordReceived(record.constData(), int32_t(record.size()));
  }
  // One run as the audit-file import makes it: records until one is neither taken nor refused,
  // then the end of the run. The first such result (or TAKEN); the refused records' ids and
  // reasons go to Refused.
  ZRIG_RECORD_RESULT FeedRun(const QList<QByteArray> &records, int32_t requestedId = 0,
                             bool oneTransaction = false) {
    Receiver.SetRequestedTestId(requestedId);
    ZRIG_TEST_RECEIVER::RUN run(Receiver, oneTransaction);
    ZRIG_RECORD_RESULT result = ZRIG_RECORD_RESULT::TAKEN;
    for (const QByteArray &record : records) {
      result = Feed(record);
      if (result != ZRIG_RECORD_RESULT::TAKEN && result != ZRIG_RECORD_RESULT::REFUSED) break;
      result = ZRIG_RECORD_RESULT::TAKEN;
    }
    const ZRIG_RECORD_RESULT end = Receiver.OnTestRecordReceived(nullptr, 0);
    const bool curveSaved = Receiver.SaveGraphTest();
    for (const ZRIG_TEST_RECEIVER::REFUSAL &r : Receiver.TakeRefusals())
      Refused << QStringLiteral("%1: %2").arg(r.Id).arg(r.Reason);
    if (!curveSaved && result == ZRIG_RECORD_RESULT::TAKEN) return ZRIG_RECORD_RESULT::SAVE_FAILED;
    EXPECT_TRUE(run.End());
    return result == ZRIG_RECORD_RESULT::TAKEN ? end : result;
  }

  // The lines of a fixture file (CR LF removed), as bytes.
  static QList<QByteArray> FixtureLines(const QString &name) {
    QFile file(TEST_ENV::FixturesDir() + QStringLiteral("/tests/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    QList<QByteArray> lines;
    for (QByteArray line : file.readAll().split('\n')) {
      if (line.endsWith('\r')) line.chop(1);
      if (!line.isEmpty()) lines.append(line);
    }
    return lines;
  }

  QString LastTestId(const QString &model = QStringLiteral("Z-Rig")) const {
    return Oracle(
        QStringLiteral("select last_test_id from test_devices where serial_number='%1' and model='%2'")
            .arg(TESTER, model));
  }
  // One line per row, '|' between the cells, NULL as an empty cell.
  QStringList Rows(const QString &sql) const {
    const QString out = Oracle(sql);
    return out.isEmpty() ? QStringList() : out.split(u'\n');
  }
  int CountLogLines(const QString &prefix) {
    std::lock_guard<std::mutex> lock(Mutex);
    int n = 0;
    for (const QString &line : LogLines) n += line.startsWith(prefix);
    return n;
  }

  ZRIG_TEST_RECEIVER Receiver;
  std::mutex Mutex;
  std::vector<QString> LogLines;
  std::vector<TIME64> Notices;
  int ClearCalls = 0;
  QStringList Refused;
  std::unique_ptr<QUERY_OSTRSTREAM> Statement;
};

// Compares oracle rows with expected ones cell by cell; an expected cell that reads as a number is
// compared as one (the tools print doubles with different digits).
inline void ExpectRows(const QStringList &actual, const std::vector<QStringList> &expected) {
  ASSERT_EQ(actual.size(), qsizetype(expected.size())) << qPrintable(actual.join(u'\n'));
  for (size_t r = 0; r < expected.size(); ++r) {
    const QStringList cells = actual[qsizetype(r)].split(u'|');
    ASSERT_EQ(cells.size(), expected[r].size()) << qPrintable(actual[qsizetype(r)]);
    for (qsizetype c = 0; c < cells.size(); ++c) {
      bool isNumber = false;
      const double want = expected[r][c].toDouble(&isNumber);
      if (isNumber) {
        EXPECT_NEAR(cells[c].toDouble(), want, 1e-9 * std::max(1.0, std::abs(want)))
            << "row " << r << " cell " << c << ": " << qPrintable(actual[qsizetype(r)]);
      } else {
        EXPECT_EQ(cells[c], expected[r][c]) << "row " << r << " cell " << c;
      }
    }
  }
}

}  // namespace ZRIG_TEST
