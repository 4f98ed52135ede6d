// Two PCs on one database at the same moment: two processes, each importing audit files of its
// own bench tester and saving certificates for calibrations of its own tool, on one PostgreSQL
// database (the private test server) or one SQLite file. psql or sqlite3 then find no calibration
// id given twice and no certificate number on two certificates.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "app/audit_import.h"
#include "certificates/cert_save.h"
#include "database/connection_pool.h"
#include "database/recordset.h"
#include "support/app_db_fixture.h"
#include "support/audit_record.h"
#include "support/stored_certificate.h"
#include "support/tool_fixture.h"

using namespace DB_TEST;

namespace {

constexpr int FILES = 12;             // audit files per process, each one transaction
constexpr int RECORDS_PER_FILE = 15;  // ordinary tests: each takes a calibration id of its own
constexpr int CALIBRATIONS = FILES;   // certificates per process, one after each file
// The seeded calibrations hold the lowest ids, which a server's sequence meets first.
constexpr int SEEDED = 2 * CALIBRATIONS;

const char *const SIDES[2][2] = {{"11111", "RACE-A"}, {"22222", "RACE-B"}};

// The seeded calibration's test ids.
QList<int32_t> CalibrationTests(int32_t calibration) {
  QList<int32_t> ids;
  POOLED_CONNECTION connection;
  RECORDSET rs(*connection, false);
  if (!rs.OpenForwardOnly(
          QStringLiteral("select id from tests where calibration_id=%1 order by id").arg(calibration),
          QStringLiteral("RACE-1")))
    return ids;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t id = 0;
    rs.GetFieldLong(0, id);
    ids << id;
  }
  return ids;
}

class NumberingRace : public AppDbTest {};
ZEP_BACKENDS(NumberingRace);

TEST_P(NumberingRace, TwoProcessesImportingAndCalibratingShareNoNumber) {
  {
    POOLED_CONNECTION db;
    const int32_t department = TOOL_FIXTURE::AddDepartment(*db, QStringLiteral("Lab"));
    const int32_t model = TOOL_FIXTURE::AddTemplate(*db, QStringLiteral("M-RACE"));
    for (int side = 0; side < 2; ++side) {
      const QString tool = QString::fromLatin1(SIDES[side][1]);
      TOOL_FIXTURE::AddTool(*db, tool, model, department);
      for (int i = 0; i < 3; ++i)
        TOOL_FIXTURE::AddTool(*db, tool + QStringLiteral("-%1").arg(i), model, department);
      // Calibrations of five tests each, waiting for their certificates.
      for (int c = 0; c < CALIBRATIONS; ++c) {
        for (int t = 0; t < 5; ++t)
          TOOL_FIXTURE::AddTest(*db, TOOL_FIXTURE::TEST_ROW(tool, QStringLiteral("2025-01-01 10:%1:%2")
                                                                      .arg(c, 2, 10, QLatin1Char('0'))
                                                                      .arg(t, 2, 10, QLatin1Char('0')))
                                         .Iso()
                                         .Calibration(1 + side * CALIBRATIONS + c));
      }
    }
  }
  const QString connect = IsPostgres() ? qEnvironmentVariable("ZEP_TEST_PG_CONNECT") +
                                             QStringLiteral("Database=") + Pg->DatabaseName()
                                       : Connect;
  const QString go = QDir(TEST_ENV::MakeTempDir(QStringLiteral("race"))).filePath(QStringLiteral("go"));
  std::vector<std::unique_ptr<QProcess>> children;
  for (int side = 0; side < 2; ++side) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZEP_RACE_CHILD_CONNECT"), connect);
    env.insert(QStringLiteral("ZEP_RACE_CHILD_SIDE"), QString::number(side));
    env.insert(QStringLiteral("ZEP_RACE_CHILD_GO"), go);
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=NumberingRaceChild.ImportsAndCalibrates")});
    ASSERT_TRUE(child->waitForStarted(30000));
    children.push_back(std::move(child));
  }
  // Both start their work at once.
  QFile(go).open(QIODevice::WriteOnly);
  for (auto &child : children) {
    ASSERT_TRUE(child->waitForFinished(240000));
    const QByteArray output = child->readAll();
    EXPECT_EQ(child->exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
  }

  const QString imported = QStringLiteral(" from tests where zrig_serial_number in ('11111','22222')");
  EXPECT_EQ(Oracle(QStringLiteral("select count(*)") + imported),
            QString::number(2 * FILES * RECORDS_PER_FILE));
  // Each imported test has a calibration id of its own, and none is a seeded calibration's.
  EXPECT_EQ(Oracle(QStringLiteral("select count(distinct calibration_id)") + imported),
            QString::number(2 * FILES * RECORDS_PER_FILE));
  EXPECT_EQ(Oracle(QStringLiteral("select count(*)") + imported + QStringLiteral(" and calibration_id<=") +
                   QString::number(SEEDED)),
            u"0"_qs);
  // Every calibration has a certificate, and every certificate number one tool and one row.
  const QString seeded = QStringLiteral(" from tests where calibration_id<=%1").arg(SEEDED);
  EXPECT_EQ(
      Oracle(QStringLiteral("select count(*)") + seeded + QStringLiteral(" and certificate_number is null")),
      u"0"_qs);
  EXPECT_EQ(Oracle(u"select count(*), count(distinct certificate_number) from certificate_tests2"_qs),
            QStringLiteral("%1|%1").arg(2 * CALIBRATIONS));
  EXPECT_EQ(
      Oracle(QStringLiteral("select count(*) from (select calibration_id") + seeded +
             QStringLiteral(" group by calibration_id having count(distinct certificate_number)<>1) x")),
      u"0"_qs);
}

// The half of TwoProcessesImportingAndCalibratingShareNoNumber that runs in each of the two
// processes: after each audit file it imports, a certificate for one of its tool's calibrations.
TEST(NumberingRaceChild, ImportsAndCalibrates) {
  const QString connect = qEnvironmentVariable("ZEP_RACE_CHILD_CONNECT");
  if (connect.isEmpty()) GTEST_SKIP();
  const int side = qEnvironmentVariableIntValue("ZEP_RACE_CHILD_SIDE");
  const QString tester = QString::fromLatin1(SIDES[side][0]);
  const QString tool = QString::fromLatin1(SIDES[side][1]);
  VEXA_DATABASE &app = GetAppDatabase();
  app.SetUtf8(true);
  app.SetErrorCallback(CollectReport);
  ASSERT_TRUE(app.OpenConnection(connect));
  const QString audit =
      QDir(TEST_ENV::MakeTempDir(QStringLiteral("audit"))).filePath(tester + u"Audit.txt"_qs);
  for (QDeadlineTimer deadline(60000); !QFile::exists(qEnvironmentVariable("ZEP_RACE_CHILD_GO"));) {
    ASSERT_FALSE(deadline.hasExpired());
    QThread::msleep(2);
  }
  const QDateTime start(QDate(2025, 2, 1), QTime(0, 0), Qt::UTC);
  for (int f = 0; f < FILES; ++f) {
    {
      QFile file(audit);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      for (int r = 1; r <= RECORDS_PER_FILE; ++r)
        file.write(AuditTestRecord(f * RECORDS_PER_FILE + r, tool + QStringLiteral("-%1").arg(r % 3), start) +
                   "\r\n");
    }
    const int result = AUDIT_IMPORT::ImportAuditFile(audit, tester, false);
    ASSERT_TRUE((result & AUDIT_IMPORT::READ_TO_END) && !(result & AUDIT_IMPORT::FAILED))
        << f << ": " << result;

    const int32_t calibration = 1 + side * CALIBRATIONS + f;
    const QList<int32_t> tests = CalibrationTests(calibration);
    ASSERT_EQ(tests.size(), 5);
    const CERT_SAVE_DATA data =
        StoredTestsCertificate(tool, tests, TIME64{1735725600 + calibration}, QStringLiteral("Race"));
    const CERT_SAVE_RESULT saved = CERT_SAVER::Save(data);
    ASSERT_TRUE(saved.Saved()) << f;
  }
  CloseAllPooledConnections();
  app.Disconnect();
  const std::vector<QString> reports = TakeReports();
  EXPECT_TRUE(reports.empty()) << qPrintable(reports.empty() ? QString() : reports.front());
}

}  // namespace
