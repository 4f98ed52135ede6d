// Kill -9 at seeded random moments: the driver (crash_driver.cpp) works in a child process and is
// killed while it writes; after each kill the database must be whole (integrity check), hold every
// record the driver reported stored exactly once, and take the restarted work to its end.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <random>

#include "support/app_db_fixture.h"

namespace {

using namespace DB_TEST;

const QString TESTER = QStringLiteral("54321");

class CrashImport : public AppDbTest {
 protected:
  // Starts the driver; kills it after delayMs unless it ended first. True when it was killed.
  bool RunAndKill(const QStringList &args, int delayMs, int &exitCode) {
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(ZEP_CRASH_DRIVER), args);
    EXPECT_TRUE(driver.waitForStarted(10000));
    if (delayMs >= 0 && !driver.waitForFinished(delayMs)) {
      ::kill(pid_t(driver.processId()), SIGKILL);
      driver.waitForFinished(30000);
      return true;
    }
    if (delayMs < 0) driver.waitForFinished(300000);
    exitCode = driver.exitCode();
    return false;
  }
  int32_t Reported() const {
    QFile file(Progress);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return file.readAll().trimmed().toInt();
  }
  // The checks after a kill: a whole database, every reported record once, the last test id
  // with its tests.
  void CheckAfterKill(int point) {
    SCOPED_TRACE(point);
    if (!IsPostgres()) {
      ASSERT_EQ(Oracle(u"pragma integrity_check"_qs), u"ok"_qs);
    }
    const int32_t reported = Reported();
    const QString where = u" from tests where zrig_serial_number='"_qs + TESTER + u"'"_qs;
    const QStringList counts =
        Oracle(u"select count(*),count(distinct zrig_id),coalesce(max(zrig_id),0)"_qs + where).split(u'|');
    ASSERT_EQ(counts.size(), 3);
    EXPECT_EQ(counts[0], counts[1]) << "a record stored twice";
    EXPECT_GE(counts[2].toInt(), reported);
    EXPECT_EQ(Oracle(u"select count(*)"_qs + where + u" and zrig_id<="_qs + QString::number(reported)),
              QString::number(reported));
    const QString lastId =
        Oracle(u"select coalesce(max(last_test_id),0) from test_devices where serial_number='"_qs + TESTER +
               u"'"_qs);
    EXPECT_EQ(lastId, counts[2]) << "the last test id and the stored tests differ";
    EXPECT_EQ(Oracle(u"select count(*) from (select serial_number from tools group by serial_number "
                     "having count(*)>1) d"_qs),
              u"0"_qs);
  }

  QString Progress;
};

// An audit import of 20,000 records in files of 500, killed at least 20 times, then run to its end.
// PostgreSQL takes a round trip per statement: 5,000 records in files of 125 keep its run short.
TEST_P(CrashImport, KilledImportKeepsEveryReportedRecordOnce) {
  constexpr int KILLS = 20;
  const int RECORDS = IsPostgres() ? 5000 : 20000;
  Progress = QDir(TEST_ENV::MakeTempDir(u"crash"_qs)).filePath(u"progress.txt"_qs);
  // The receiver reads the largest calibration id for every test it stores; without an index
  // that read grows with the table and the import with the square of its records.
  ASSERT_TRUE(GetAppDatabase().Execute(u"create index Crash_Calibration_Id on Tests (Calibration_Id)"_qs,
                                       u"CRASH-2"_qs));
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  const QStringList args{u"import"_qs, Connect, Progress, QString::number(RECORDS),
                         IsPostgres() ? u"125"_qs : u"500"_qs};
  std::mt19937 random(4801);
  std::uniform_int_distribution<int> delay(30, 350);
  int kills = 0, exitCode = -1;
  for (int point = 0; point < 60 && kills < KILLS; ++point) {
    if (RunAndKill(args, delay(random), exitCode))
      ++kills;
    else
      ASSERT_EQ(exitCode, 0);
    CheckAfterKill(point);
    if (HasFatalFailure()) return;
  }
  EXPECT_GE(kills, KILLS);
  ASSERT_FALSE(RunAndKill(args, -1, exitCode));
  ASSERT_EQ(exitCode, 0);
  CheckAfterKill(-1);
  EXPECT_EQ(Reported(), RECORDS);
  EXPECT_EQ(Oracle(u"select count(*) from tests where zrig_serial_number='"_qs + TESTER + u"'"_qs),
            QString::number(RECORDS));
}

ZEP_BACKENDS(CrashImport);

}  // namespace
