/*
 * Runs a failing query on a worker thread and follows its error to one box on the UI thread and to
 * the main log. The UI thread keeps processing events while the worker runs, so that work handed
 * over to it can be carried out. The log is read only after the application has been shut down.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>

#include "app/app.h"
#include "app_test_support.h"
#include "database/connection_pool.h"

namespace {

TEST(DatabaseError, WorkerThreadErrorReachesOneBoxOnTheUiThreadAndBothLogLines) {
  RECORDED_BOXES boxes;
  APP app;
  ASSERT_TRUE(app.InitInstance({}));
  // The UI thread polls done while the worker runs, so it is atomic; failed is read only after
  // wait(), so a plain bool is enough.
  std::atomic<bool> done{false};
  bool failed = false;
  QThread *worker = QThread::create([&] {
    POOLED_CONNECTION connection;
    failed =
        !connection->Execute(QStringLiteral("select Value from No_Such_Table"), QStringLiteral("WORKER-5"));
    done = true;
  });
  worker->start();
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  worker->wait();
  delete worker;
  EXPECT_TRUE(failed);
  ASSERT_EQ(boxes.DatabaseErrors.size(), 1);
  EXPECT_TRUE(boxes.DatabaseErrors[0].startsWith(QStringLiteral("(WORKER-5) SQL Error ")))
      << boxes.DatabaseErrors[0].toStdString();
  EXPECT_TRUE(boxes.DatabaseErrorsOnUiThread[0]);
  app.ExitInstance();

  const QStringList logs = MainLogFiles();
  ASSERT_EQ(logs.size(), 1);
  const QStringList lines = ReadLogWithPython(logs[0]);
  qsizetype report = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].contains(QStringLiteral(" (WORKER-5) SQL Error "))) report = i;
  }
  ASSERT_GE(report, 0) << lines.join(u'\n').toStdString();
  // The statement follows the report (the report's own lines may come between).
  bool statement = false;
  for (qsizetype i = report + 1; i < lines.size(); ++i) {
    if (lines[i].endsWith(QStringLiteral(" select Value from No_Such_Table"))) statement = true;
  }
  EXPECT_TRUE(statement) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.Messages.isEmpty());
}

}  // namespace
