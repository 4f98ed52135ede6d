// A stop signal (SIGTERM) while an audit import runs, in a child process running the program's
// own event loop: the import stops as Cancel would, nothing of the file stays, and the program
// ends. A second signal ends it at once; the database rolls back what was not committed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <csignal>

#include "app/app_main.h"
#include "app/audit_import.h"
#include "instruments/zrig_test_receiver.h"
#include "started_app_fixture.h"
#include "support/audit_record.h"

namespace {

const QDateTime START(QDate(2025, 2, 1), QTime(0, 0), Qt::UTC);

// Whether a SIGTERM sent to the process is still waiting to be delivered (its pending masks in
// /proc): a second one sent before the first was delivered would be merged with it.
bool StopPending(pid_t pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (!line.startsWith("SigPnd:") && !line.startsWith("ShdPnd:")) continue;
    if (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGTERM - 1))) return true;
  }
  return false;
}

// Starts the child, waits until it has stored 500 tests of its import, sends `stops` stop
// signals (the second once the first was delivered, while the child is stuck in its work) and
// answers whether it ended within 10 s; its exit code and output.
bool StopDuringImport(const QString &folder, int stops, int &exitCode, QByteArray &output) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(u"ZEP_STOP_CHILD_FOLDER"_qs, folder);
  if (stops > 1) env.insert(u"ZEP_STOP_CHILD_STUCK"_qs, u"1"_qs);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=StopSignalChild.ImportsUntilStopped"_qs});
  if (!child.waitForStarted(30000)) return false;
  const QString started = folder + u"/started"_qs;
  for (QDeadlineTimer deadline(240000);
       !QFile::exists(started) && !deadline.hasExpired() && child.state() == QProcess::Running;)
    child.waitForFinished(20);
  EXPECT_TRUE(QFile::exists(started));
  // Only a child still running is signalled (a pid of 0 would be this whole process group).
  const pid_t pid = pid_t(child.processId());
  if (child.state() != QProcess::Running || pid <= 0) {
    output = child.readAll();
    ADD_FAILURE() << "the child ended before it was stopped: " << output.constData();
    return false;
  }
  for (int i = 0; i < stops; ++i) {
    for (QDeadlineTimer deadline(10000); i > 0 && StopPending(pid) && !deadline.hasExpired();) QThread::msleep(5);
    ::kill(pid, SIGTERM);
  }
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
  for (const int stops : {1, 2}) {
    SCOPED_TRACE(stops);
    const QString folder = TEST_ENV::MakeTempDir(u"stop"_qs);
    int exitCode = 0;
    QByteArray output;
    ASSERT_TRUE(StopDuringImport(folder, stops, exitCode, output)) << output.constData();
    // One signal: the program's ordinary end; two: at once, with the signal's code.
    if (stops == 1) {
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
  const auto import = [&] {
    Sqlite(DefaultDatabaseFilePath(),
           u"insert into test_devices (serial_number,model,last_test_id) values ('12345','Z-Rig',100)"_qs);
    // The parent is told once the import has stored tests (in its transaction).
    int taken = 0;
    ZRIG_RECEIVER_SERVICES services;
    services.StoredTestTaken = [&](TIME64) {
      if (++taken != 500) return;
      QFile(folder + u"/started"_qs).open(QIODevice::WriteOnly);
      // A work stuck where it takes no events (a statement that does not end): the first stop
      // cannot be acted on, a second must end the program.
      if (qEnvironmentVariableIsSet("ZEP_STOP_CHILD_STUCK")) {
        for (;;) QThread::msleep(10);
      }
    };
    SetZRigReceiverServices(services);
    result = AUDIT_IMPORT(*app.GetMainFrame()).ImportWithProgress(path, u"12345"_qs, false);
  };
  // As RunApp: the start, the event loop (where the import runs, as a command would), the end.
  ASSERT_TRUE(app.InitInstance({}));
  // Queued once the start is done (it processes events of its own), run by the event loop.
  QTimer::singleShot(0, &app, import);
  const int code = app.Stopping ? 0 : QApplication::exec();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_EQ(result, AUDIT_IMPORT::CANCELLED);
  SetZRigReceiverServices(ZRIG_RECEIVER_SERVICES());
}

}  // namespace
