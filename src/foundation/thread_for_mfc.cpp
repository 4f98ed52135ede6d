#include "foundation/thread_for_mfc.h"

#include "foundation/window_helpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QMutexLocker>
#include <QObject>
#include <QtGlobal>

namespace {

constexpr unsigned DESTRUCTOR_TIMEOUT_MS = 5000;
constexpr int START_POLL_MS = 10;
constexpr unsigned STOP_SLICE_MS = 50;
constexpr int ABORT_START_GRACE_MS = 500;

const QEvent::Type THREAD_MESSAGE_EVENT = QEvent::Type(QEvent::registerEventType());

class THREAD_MESSAGE : public QEvent {
 public:
  THREAD_MESSAGE(unsigned message, uintptr_t wParam, intptr_t lParam)
      : QEvent(THREAD_MESSAGE_EVENT), Message(message), WParam(wParam), LParam(lParam) {}
  unsigned Message;
  uintptr_t WParam;
  intptr_t LParam;
};

}  // namespace

class THREAD_FOR_MFC::WORKER : public QThread {
 public:
  explicit WORKER(THREAD_FOR_MFC *owner) : Owner(owner) {}

 protected:
  void run() override { Owner->ThreadLoop(); }

 private:
  THREAD_FOR_MFC *Owner;
};

class THREAD_FOR_MFC::RECEIVER : public QObject {
 public:
  explicit RECEIVER(THREAD_FOR_MFC *owner) : Owner(owner) {}
  bool event(QEvent *e) override {
    // The message was made and posted under this lock (PostMessage). Taking it before the first
    // look at the event hands the message over in our own code, where a thread checker sees it,
    // and not only under the lock of Qt's posted-event list, which it cannot see.
    { QMutexLocker lock(&Owner->ReceiverLock); }
    if (e->type() != THREAD_MESSAGE_EVENT) return QObject::event(e);
    const auto *m = static_cast<THREAD_MESSAGE *>(e);
    Owner->OnThreadMessage(m->Message, m->WParam, m->LParam);
    return true;
  }

 private:
  THREAD_FOR_MFC *Owner;
};

THREAD_FOR_MFC::THREAD_FOR_MFC() = default;

THREAD_FOR_MFC::~THREAD_FOR_MFC() {
  Stop(DESTRUCTOR_TIMEOUT_MS, false);
  if (Thread && !Thread->wait(QDeadlineTimer(0))) {
    qWarning("THREAD_FOR_MFC: thread did not stop within %u ms; waiting for it to end", DESTRUCTOR_TIMEOUT_MS);
    Thread->wait();
  }
}

void THREAD_FOR_MFC::OnThreadMessage(unsigned, uintptr_t, intptr_t) {}

bool THREAD_FOR_MFC::Start() {
  if (Running.load()) return true;
  StopRequested.store(false);
  Failed.store(false);
  if (!Thread) {
    Thread = std::make_unique<WORKER>(this);
  } else {
    // The last run cleared its running flag; let its QThread finish before starting it again.
    Thread->wait();
  }
  Thread->start();
  for (;;) {
    if (Running.load()) return true;
    if (Failed.load()) return false;
    if (StopRequested.load()) return true;
    // A thread that went through its whole loop between two looks has finished.
    if (Thread->wait(QDeadlineTimer(START_POLL_MS))) return !Failed.load();
  }
}

bool THREAD_FOR_MFC::Stop(unsigned timeoutMs, bool pump) {
  StopRequested.store(true);
  if (!Running.load()) return true;
  // A step that stops its own thread cannot wait for itself: the loop ends after this step.
  if (Thread && QThread::currentThread() == Thread.get()) return false;
  if (Starting.load()) {
    AbortStart();
    QThread::msleep(ABORT_START_GRACE_MS);
  }
  if (pump) {
    unsigned elapsed = 0;
    do {
      PumpMessages();
      Thread->wait(QDeadlineTimer(STOP_SLICE_MS));
      elapsed += STOP_SLICE_MS;
    } while (Running.load() && elapsed < timeoutMs);
  } else {
    Thread->wait(QDeadlineTimer(qint64(timeoutMs)));
  }
  return !Running.load();
}

bool THREAD_FOR_MFC::SetPriority(QThread::Priority priority) {
  if (!Running.load() || !Thread) return false;
  Thread->setPriority(priority);
  return true;
}

bool THREAD_FOR_MFC::PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
  QMutexLocker lock(&ReceiverLock);
  if (!Running.load() || Receiver == nullptr) return false;
  QCoreApplication::postEvent(Receiver, new THREAD_MESSAGE(message, wParam, lParam));
  return true;
}

void THREAD_FOR_MFC::ThreadLoop() {
  RECEIVER receiver(this);
  {
    QMutexLocker lock(&ReceiverLock);
    Receiver = &receiver;
  }
  Running.store(true);
  Starting.store(true);
  const bool initialised = InitInstance();
  Starting.store(false);
  if (initialised) {
    while (!StopRequested.load()) {
      PumpMessages();
      if (!Run()) StopRequested.store(true);
    }
  } else {
    Failed.store(true);
  }
  ExitInstance();
  {
    // Messages still queued die with the receiver.
    QMutexLocker lock(&ReceiverLock);
    Receiver = nullptr;
  }
  Running.store(false);
}
