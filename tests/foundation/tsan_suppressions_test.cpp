// The ThreadSanitizer build's suppressions (tests/tsan.supp) name only Qt's own orderings: a race
// in our code that runs from Qt's event loop is still reported. Each child below races on
// purpose, in a second process checked with the suppressions file; the parent expects the race
// to be reported. Outside the ThreadSanitizer build there is nothing to check.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <thread>

#include "test_paths.h"

namespace {

// Relaxed atomics carry no order a thread checker could see: the children use them to put two
// accesses in a known order while leaving them unordered to the checker.
void WaitForFlag(const std::atomic<bool> &flag) {
  while (!flag.load(std::memory_order_relaxed)) std::this_thread::yield();
}

struct CARRIED {
  int Value = 0;
};

int Seen = 0;
int Shared = 0;

[[gnu::noinline]] int ReadCarried(const CARRIED &carried) { return carried.Value; }
[[gnu::noinline]] void TouchShared() { Shared = Shared + 1; }

// A posted event whose destructor, run by Qt after delivery, touches shared data.
class RACING_EVENT : public QEvent {
 public:
  RACING_EVENT() : QEvent(QEvent::User) {}
  ~RACING_EVENT() override { TouchShared(); }
};

bool UnderThreadSanitizer() {
#if defined(__SANITIZE_THREAD__)
  return true;
#else
  return false;
#endif
}

// A value that travels in a queued call from another thread, read in the call on the main thread
// with nothing the checker sees in between. The events are sent directly rather than through the
// event loop, whose wake-up (a write and a read of an eventfd) the checker would take as an order.
TEST(TsanSuppressionsChild, ValueCarriedInAQueuedCall) {
  if (!UnderThreadSanitizer()) GTEST_SKIP();
  QObject receiver;
  std::atomic<bool> posted{false};
  std::thread poster([&receiver, &posted] {
    CARRIED carried;
    carried.Value = 42;
    QMetaObject::invokeMethod(
        &receiver, [carried] { Seen = ReadCarried(carried); }, Qt::QueuedConnection);
    posted.store(true, std::memory_order_relaxed);
  });
  WaitForFlag(posted);
  QCoreApplication::sendPostedEvents(&receiver, 0);
  poster.join();
  EXPECT_EQ(Seen, 42);
}

// A posted event's destructor, run by Qt's delivery of posted events, and another thread touch
// the same data.
TEST(TsanSuppressionsChild, PostedEventDestroyedByQt) {
  if (!UnderThreadSanitizer()) GTEST_SKIP();
  QObject receiver;
  std::atomic<bool> destroyed{false};
  std::thread other([&destroyed] {
    WaitForFlag(destroyed);
    TouchShared();
  });
  QCoreApplication::postEvent(&receiver, new RACING_EVENT);
  QCoreApplication::sendPostedEvents(&receiver, 0);
  destroyed.store(true, std::memory_order_relaxed);
  other.join();
  EXPECT_EQ(Shared, 2);
}

TEST(TsanSuppressions, RacesInCodeRunFromTheEventLoopAreReported) {
  if (!UnderThreadSanitizer()) GTEST_SKIP() << "only the ThreadSanitizer build checks its suppressions";
  struct CASE {
    const char *Child;
    const char *Frame;  // a function of ours on the racing access's stack
  };
  const CASE cases[] = {
      {"ValueCarriedInAQueuedCall", "ReadCarried"},
      {"PostedEventDestroyedByQt", "RACING_EVENT"},
  };
  for (const CASE &c : cases) {
    SCOPED_TRACE(c.Child);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TSAN_OPTIONS"),
               QStringLiteral("suppressions=" ZEP_SOURCE_DIR "/tests/tsan.supp:exitcode=66:halt_on_error=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TsanSuppressionsChild.") + QLatin1String(c.Child)});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 66) << qPrintable(output);
    bool reported = false;
    for (const QString &report : output.split(QStringLiteral("WARNING: ThreadSanitizer: ")))
      reported = reported ||
                 (report.startsWith(QStringLiteral("data race")) && report.contains(QLatin1String(c.Frame)));
    EXPECT_TRUE(reported) << qPrintable(output);
  }
}

}  // namespace
