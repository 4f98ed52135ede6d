#include "foundation/thread_for_mfc.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>

namespace {

// A worker whose steps are given by each test; it counts what the base called and where.
class PROBE_THREAD : public THREAD_FOR_MFC {
 public:
  std::function<bool()> Init = [] { return true; };
  std::function<bool()> Step = [] {
    QThread::msleep(1);
    return true;
  };
  std::function<void()> Exit = [] {};
  std::atomic<int> Inits{0}, Steps{0}, Exits{0}, Aborts{0}, Messages{0};
  std::atomic<bool> ExitSawRunning{false};
  std::atomic<bool> MessageOnWorker{false};
  std::atomic<QThread *> WorkerThread{nullptr};

  ~PROBE_THREAD() override { Stop(5000, false); }

  bool InitInstance() override {
    WorkerThread = QThread::currentThread();
    ++Inits;
    return Init();
  }
  bool Run() override {
    ++Steps;
    return Step();
  }
  void ExitInstance() override {
    ExitSawRunning = IsRunning();
    ++Exits;
    Exit();
  }
  void AbortStart() override { ++Aborts; }
  void OnThreadMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override {
    MessageOnWorker = QThread::currentThread() == WorkerThread.load();
    Messages += int(message + wParam + uintptr_t(lParam));
  }
};

// Bounded wait for a condition another thread makes true; only a guard against hanging.
bool WaitFor(const std::function<bool()> &done) {
  QDeadlineTimer limit(20000);
  while (!done()) {
    if (limit.hasExpired()) return false;
    QThread::msleep(2);
  }
  return true;
}

}  // namespace

TEST(ThreadForMfc, IdleObjectStopsAtOnceAndTakesNoMessages) {
  PROBE_THREAD t;
  EXPECT_FALSE(t.IsRunning());
  EXPECT_FALSE(t.PostMessage(1, 2, 3));
  EXPECT_FALSE(t.SetPriority(QThread::LowPriority));
  EXPECT_TRUE(t.Stop(0, false));
  EXPECT_TRUE(t.IsStopRequested());
  EXPECT_TRUE(t.Stop(100, true));
  EXPECT_EQ(t.Inits, 0);
}

TEST(ThreadForMfc, DoubleStartRunsOneThreadAndStopEndsIt) {
  PROBE_THREAD t;
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.Start());
  ASSERT_TRUE(WaitFor([&] { return t.Steps > 2; }));
  EXPECT_EQ(t.Inits, 1);
  EXPECT_TRUE(t.IsRunning());
  EXPECT_TRUE(t.SetPriority(QThread::LowPriority));

  EXPECT_TRUE(t.PostMessage(10, 20, 30));
  ASSERT_TRUE(WaitFor([&] { return t.Messages.load() == 60; }));
  EXPECT_TRUE(t.MessageOnWorker);

  EXPECT_TRUE(t.Stop(10000, false));
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(t.Exits, 1);
  EXPECT_TRUE(t.ExitSawRunning);  // running is cleared only after the exit step

  // A stopped object starts again.
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.Stop(10000, true));
  EXPECT_EQ(t.Inits, 2);
  EXPECT_EQ(t.Exits, 2);
}

TEST(ThreadForMfc, FailedInitStillRunsTheExitStep) {
  PROBE_THREAD t;
  t.Init = [] { return false; };
  t.Start();  // may answer before or after the failure is seen
  ASSERT_TRUE(WaitFor([&] { return !t.IsRunning() && t.Exits == 1; }));
  EXPECT_TRUE(t.IsFailed());
  EXPECT_EQ(t.Steps, 0);
  EXPECT_FALSE(t.IsStarting());

  // Start clears the failed flag of the last run.
  t.Init = [] { return true; };
  ASSERT_TRUE(t.Start());
  EXPECT_FALSE(t.IsFailed());
}

TEST(ThreadForMfc, StepReturningFalseEndsTheLoopAfterOneStep) {
  PROBE_THREAD t;
  t.Step = [] { return false; };
  EXPECT_TRUE(t.Start());
  ASSERT_TRUE(WaitFor([&] { return !t.IsRunning() && t.Exits == 1; }));
  EXPECT_EQ(t.Steps, 1);
  EXPECT_TRUE(t.IsStopRequested());
  EXPECT_FALSE(t.IsFailed());
}

TEST(ThreadForMfc, StopDuringBlockingInitCallsAbortStart) {
  PROBE_THREAD t;
  QSemaphore entered, release;
  t.Init = [&] {
    entered.release();
    release.acquire();  // blocks as a connect would, until AbortStart breaks it
    return false;
  };
  struct ABORTING : PROBE_THREAD {
    QSemaphore *Release = nullptr;
    void AbortStart() override {
      PROBE_THREAD::AbortStart();
      Release->release();
    }
  };
  ABORTING a;
  a.Init = t.Init;
  a.Release = &release;
  a.Start();
  ASSERT_TRUE(entered.tryAcquire(1, 20000));
  EXPECT_TRUE(a.IsStarting());
  EXPECT_TRUE(a.Stop(10000, false));
  EXPECT_EQ(a.Aborts, 1);
  EXPECT_EQ(a.Exits, 1);
  EXPECT_FALSE(a.IsRunning());
}

TEST(ThreadForMfc, TimersMadeInInitFireOnTheWorkerBetweenSteps) {
  PROBE_THREAD t;
  std::atomic<bool> fired{false};
  QTimer *timer = nullptr;
  t.Init = [&] {
    timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [&] { fired = true; });
    timer->start(0);
    return true;
  };
  t.Step = [&] {
    QThread::msleep(1);
    return !fired.load();
  };
  t.Exit = [&] { delete timer; };
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(WaitFor([&] { return !t.IsRunning(); }));
  EXPECT_TRUE(fired);
  EXPECT_EQ(t.Exits, 1);
}

TEST(ThreadForMfc, StopWithPumpingDeliversWorkerEventsToTheMainThread) {
  // The worker's exit step reports to a window on the main thread and waits for it to be seen:
  // only a Stop that keeps processing the caller's events lets it finish.
  QObject window;
  std::atomic<bool> delivered{false};
  std::atomic<bool> onMainThread{false};
  // The call is queued under this lock and its body takes it before anything else, so that
  // ThreadSanitizer sees the call handed over: Qt's own posted-event lock is out of its sight.
  static std::mutex handOver;
  PROBE_THREAD t;
  t.Exit = [&] {
    {
      std::lock_guard<std::mutex> lock(handOver);
      QMetaObject::invokeMethod(
          &window,
          [&] {
            { std::lock_guard<std::mutex> taken(handOver); }
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            delivered = true;
          },
          Qt::QueuedConnection);
    }
    WaitFor([&] { return delivered.load(); });
  };
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.Stop(30000, true));
  EXPECT_TRUE(delivered);
  EXPECT_TRUE(onMainThread);
}

TEST(ThreadForMfc, DestructorStopsAndJoinsARunningThread) {
  // Owners stop their threads in their own destructors; the base's destructor is the last line:
  // it stops and joins, so the thread never outlives the object.
  auto plain = std::make_unique<THREAD_FOR_MFC>();
  ASSERT_TRUE(plain->Start());
  EXPECT_TRUE(plain->IsRunning());
  plain.reset();

  PROBE_THREAD owner;
  ASSERT_TRUE(owner.Start());
}
