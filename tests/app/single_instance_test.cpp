#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "app_test_support.h"
#include "test_paths.h"

namespace {

// The real program, started as users start it, on the offscreen platform of the test and with
// the test's own HOME, data, settings and data-source files.
class ZEP_PROCESS {
 public:
  explicit ZEP_PROCESS(const QStringList &arguments) {
    Process.setProgram(QStringLiteral(ZEP_BUILD_DIR "/zep"));
    Process.setArguments(arguments);
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start();
    Process.waitForStarted(30000);
  }
  ~ZEP_PROCESS() {
    if (Process.state() != QProcess::NotRunning) {
      Process.kill();
      Process.waitForFinished(30000);
    }
  }
  bool Running() { return Process.state() == QProcess::Running; }
  // Asks the program to stop as the session would (SIGTERM) and answers its exit code.
  int Stop() {
    Process.terminate();
    if (!Process.waitForFinished(60000)) return -1;
    return Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
  }
  int WaitForExit() {
    if (!Process.waitForFinished(60000)) return -1;
    return Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
  }
  void KillHard() {
    Process.kill();
    Process.waitForFinished(30000);
  }
  qint64 Pid() const { return Process.processId(); }

 private:
  QProcess Process;
};

// The main log's text as written so far (for waiting; the checks read it through python3).
QString LogSoFar() {
  QString text;
  for (const QString &path : MainLogFiles()) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      text += QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    }
  }
  return text;
}

// Waits until the log holds `count` lines with the text (a started program writes its version).
bool WaitForLogLines(const QString &text, int count) {
  const QDeadlineTimer deadline(120000);
  while (!deadline.hasExpired()) {
    if (LogSoFar().count(text) >= count) return true;
    QThread::msleep(50);
  }
  return false;
}

const QString kStarted = QStringLiteral("Program version = ");

TEST(SingleInstance, SecondStartRaisesTheFirstUnlessAllowed) {
  ZEP_PROCESS first({});
  ASSERT_TRUE(WaitForLogLines(kStarted, 1));

  ZEP_PROCESS second({});
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(LogSoFar().count(kStarted), 1) << LogSoFar().toStdString();
  EXPECT_TRUE(
      LogSoFar().contains(QStringLiteral("Another instance is running: it was brought to the front.")));

  ZEP_PROCESS allowed({QStringLiteral("/W")});
  ASSERT_TRUE(WaitForLogLines(kStarted, 2));
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(allowed.Running());
  EXPECT_EQ(allowed.Stop(), 0);

  // A program killed outright leaves its lock behind; the next start takes it over.
  first.KillHard();
  ZEP_PROCESS next({});
  ASSERT_TRUE(WaitForLogLines(kStarted, 3));
  EXPECT_TRUE(next.Running());
  EXPECT_EQ(next.Stop(), 0);

  const QStringList logs = MainLogFiles();
  ASSERT_EQ(logs.size(), 1);
  const QStringList lines = ReadLogWithPython(logs[0]);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" Log Closed"))) << lines.last().toStdString();
  EXPECT_EQ(lines.filter(QStringLiteral(" Another instance is running")).size(), 1);
}

}  // namespace
