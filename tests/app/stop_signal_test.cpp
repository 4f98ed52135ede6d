// A stop signal (SIGTERM) while an audit import runs, in a child process running the program's
// own event loop: the import stops as Cancel would, nothing of the file stays, and the program
// ends. A second signal ends it at once; the database rolls back what was not committed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <csignal>

#include "app/app_main.h"
#include "app/audit_import.h"
#include "instruments/zrig_test_receiver.h"
#include "started_app_fixture.h"
#include "support/audit_record.h"

namespace {

const QDateTime START(QDate(2025, 2, 1), QTime(0, 0), Qt::UTC);

// Starts the child, waits until it has stored 500 tests of its import, sends `signals` stop
// signals and answers whether it ended within 10 s; its exit code and output.
bool StopDuringImport(const QString &folder, int signals, int &exitCode, QByteArray &output) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(u"ZEP_STOP_CHILD_FOLDER"_qs, folder);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=StopSignalChild.ImportsUntilStopped"_qs});
  if (!child.waitForStarted(30000)) return false;
  const QString started = folder + u"/started"_qs;
  for (QDeadlineTimer deadline(240000); !QFile::exists(started) && !deadline.hasExpired();)
    child.waitForFinished(20);
  EXPECT_TRUE(QFile::exists(started));
  for (int i = 0; i < signals; ++i) ::kill(pid_t(child.processId()), SIGTERM);
  const bool ended = child.waitForFinished(10000);
  if (!ended) {
    child.kill();
    child.waitForFinished(10000);
  }
  exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  output = child.readAll();
  return ended;
}

TEST(StopSignal, DuringAnImportRollsItBackAndEndsTheProgram) {
  for (const int signals : {1, 2}) {
    SCOPED_TRACE(signals);
    const QString folder = TEST_ENV::MakeTempDir(u"stop"_qs);
    int exitCode = 0;
    QByteArray output;
    ASSERT_TRUE(StopDuringImport(folder, signals, exitCode, output)) << output.constData();
    // One signal: the program's ordinary end; two: at once, with the signal's code.
    if (signals == 1) {
      EXPECT_EQ(exitCode, 0) << output.constData();
      EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    } else {
      EXPECT_EQ(exitCode, 128 + SIGTERM) << output.constData();
    }
    const QString db = folder + u"/Vorn/ZEP.sqlite"_qs;
    EXPECT_EQ(Sqlite(db, u"pragma integrity_check"_qs), "ok");
    EXPECT_EQ(Sqlite(db, u"select count(*) from tests where zrig_serial_number='12345'"_qs), "0");
    EXPECT_EQ(Sqlite(db, u"select last_test_id from test_devices where serial_number='12345'"_qs), "100");
  }
}

TEST(StopSignalChild, ImportsUntilStopped) {
  const QString folder = qEnvironmentVariable("ZEP_STOP_CHILD_FOLDER");
  if (folder.isEmpty()) GTEST_SKIP();
  setenv("ZEP_DATA_DIR", QFile::encodeName(folder).constData(), 1);
  LINK_APP app;
  InstallStopSignals(&app);
  const QString path = folder + u"/12345Audit.txt"_qs;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int id = 1; id <= 30100; ++id) file.write(AuditTestRecord(id, u"T-1"_qs, START) + "\r\n");
  }
  int result = -1;
  QTimer::singleShot(0, &app, [&] {
    Sqlite(DefaultDatabaseFilePath(),
           u"insert into test_devices (serial_number,model,last_test_id) values ('12345','Z-Rig',100)"_qs);
    // The parent is told once the import has stored tests (in its transaction).
    int taken = 0;
    ZRIG_RECEIVER_SERVICES services;
    services.StoredTestTaken = [&](TIME64) {
      if (++taken == 500) QFile(folder + u"/started"_qs).open(QIODevice::WriteOnly);
    };
    SetZRigReceiverServices(services);
    result = AUDIT_IMPORT(*app.GetMainFrame()).ImportWithProgress(path, u"12345"_qs, false);
  });
  EXPECT_EQ(RunApp(app, {}), 0);
  EXPECT_EQ(result, AUDIT_IMPORT::CANCELLED);
  SetZRigReceiverServices(ZRIG_RECEIVER_SERVICES());
}

}  // namespace
