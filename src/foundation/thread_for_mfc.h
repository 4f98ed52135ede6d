#pragma once
// THREAD_FOR_MFC: the base of every background thread (instrument links, list processors, the
// picture animation). A subclass supplies InitInstance, Run (one step, called until it returns
// false or a stop is asked) and ExitInstance; the base runs them on its own QThread and processes
// that thread's events between steps, so sockets and timers made in InitInstance work there.
// Start, Stop and the flag readers may be called from any thread; the object belongs to its owner,
// which stops it (in its own destructor at the latest) before it is destroyed.
#include <QMutex>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

class QObject;

class THREAD_FOR_MFC {
 public:
  THREAD_FOR_MFC();
  // Stops the thread (5,000 ms, no pumping). A thread still running after that is waited for,
  // never abandoned: the wait is logged once and lasts until the thread ends. By then the
  // subclass part is gone, so owners must stop their threads in their own destructors.
  virtual ~THREAD_FOR_MFC();
  THREAD_FOR_MFC(const THREAD_FOR_MFC &) = delete;
  THREAD_FOR_MFC &operator=(const THREAD_FOR_MFC &) = delete;

  // Called once on the new thread; false ends the thread at once and sets the failed flag.
  virtual bool InitInstance() { return true; }
  // One step of work; false ends the loop. Should return within a short time: a stop is only
  // seen between steps.
  virtual bool Run() { return true; }
  // Called once on the thread after the loop, also after a failed InitInstance.
  virtual void ExitInstance() {}
  // Called by Stop on the stopping thread while InitInstance is still running, to break a
  // blocking start (close the socket it waits on, and so on).
  virtual void AbortStart() {}
  // A message posted with PostMessage, handled on the thread between steps.
  virtual void OnThreadMessage(unsigned message, uintptr_t wParam, intptr_t lParam);

  // Starts the thread unless it runs; true when it runs (or a stop came meanwhile, or it already
  // went through its whole loop), false when its InitInstance failed.
  bool Start();
  // Asks the thread to stop and waits up to timeoutMs; with pump the calling thread's events are
  // processed every 50 ms while it waits. True when the thread no longer runs; on false the stop
  // flag stays set and the thread ends at its next check.
  bool Stop(unsigned timeoutMs, bool pump);

  bool IsRunning() const { return Running.load(); }
  bool IsStarting() const { return Starting.load(); }
  bool IsFailed() const { return Failed.load(); }
  bool IsStopRequested() const { return StopRequested.load(); }

  // Priority of the running thread; false when not running.
  bool SetPriority(QThread::Priority priority);
  // Posts a message to the running thread (handled by OnThreadMessage); false when not running.
  bool PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam);

 protected:
  // The body of the thread: InitInstance, steps with events processed between them,
  // ExitInstance, and the running flag cleared last.
  void ThreadLoop();

  std::atomic<bool> StopRequested{false};
  std::atomic<bool> Running{false};
  std::atomic<bool> Starting{false};
  std::atomic<bool> Failed{false};

 private:
  class WORKER;
  class RECEIVER;
  std::unique_ptr<WORKER> Thread;
  QMutex ReceiverLock;
  QObject *Receiver = nullptr;  // lives on the worker thread while the loop runs
};
