/*
 * Runs one COM port on its own thread. Each step lets Protocol choose what to send, reads the port
 * and hands the gathered bytes back to Protocol. Protocol does no input or output here: it leaves
 * actions, which are taken under Lock and performed by Carry once the lock is released, so a slow
 * write or handler does not block callers such as QueueCommand. A failed read or write closes the
 * port and asks the thread to stop, and ExitInstance then delivers what is left.
 */
#include "instruments/serialtool_interface.h"

#include <QThread>

#include "foundation/clock.h"
#include "foundation/file_utils.h"
#include "foundation/wformat.h"

namespace {

constexpr unsigned QUEUE_SIZE = 1024;
constexpr unsigned IDLE_PAUSE_MS = 1000;
constexpr unsigned BUSY_PAUSE_MS = 10;
constexpr unsigned PAUSE_SLICE_MS = 50;
constexpr int READ_CHUNK = 4096;
constexpr unsigned STOP_TIMEOUT_MS = 5000;

SERIALTOOL_PROTOCOL::OPTIONS EngineOptions(const SERIALTOOL_SETTINGS &s) {
  SERIALTOOL_PROTOCOL::OPTIONS o;
  o.RegisterTools = s.RegisterTools;
  o.Identity = s.Identity;
  // The lambda asks the provider at each call, so a setting changed later takes effect; the
  // provider must outlive Protocol.
  if (SERIALTOOL_APP_PROVIDER *app = s.App) o.AutomaticSync = [app] { return app->AutomaticSync(); };
  return o;
}

}  // namespace

SERIALTOOL_INTERFACE::SERIALTOOL_INTERFACE(const SERIALTOOL_SETTINGS &settings)
    : Settings(settings), Protocol(EngineOptions(settings)) {}

SERIALTOOL_INTERFACE::SERIALTOOL_INTERFACE(const SERIALTOOL_SETTINGS &settings,
                                           std::unique_ptr<SERIAL_LINE> line)
    : Settings(settings), Protocol(EngineOptions(settings)), Port(std::move(line)) {}

// The thread uses the members, so it is stopped before they are destroyed.
SERIALTOOL_INTERFACE::~SERIALTOOL_INTERFACE() { Stop(STOP_TIMEOUT_MS, false); }

// Returns only when the port is open or has failed. While the thread runs, a call returns true and
// leaves the port number as it was.
bool SERIALTOOL_INTERFACE::Start(unsigned portNumber) {
  if (IsRunning()) return true;
  PortNumber = portNumber;
  {
    std::lock_guard<std::mutex> guard(StartLock);
    // 0 means undecided, 1 open and -1 failed. Without this reset, the result of an earlier run
    // would end the wait below at once.
    StartResult = 0;
  }
  if (!THREAD_FOR_MFC::Start()) return false;
  // The base answers as soon as the thread runs; the port's fate is known once InitInstance ends.
  std::unique_lock<std::mutex> guard(StartLock);
  // The condition also covers a result set before the wait begins, and spurious wake-ups.
  StartDone.wait(guard, [this] { return StartResult != 0; });
  return StartResult > 0;
}

void SERIALTOOL_INTERFACE::FinishStart(int result) {
  std::lock_guard<std::mutex> guard(StartLock);
  StartResult = result;
  StartDone.notify_all();
}

bool SERIALTOOL_INTERFACE::InitInstance() {
  const unsigned port = PortNumber.load();
  {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    Protocol.SetPortNumber(port);
    Protocol.BeginRun();
  }
  Pending.clear();
  // Without a private temporary folder there is no communications log (never one in the
  // current folder).
  if (const QString folder = GetTempFolder(); Settings.CommsLogging && !folder.isEmpty())
    CommsLog.Open(WFormat("%svexa-comms-COM%d-%%s.log", folder, port), LOG_OPEN_LINE);
  const QString settings = WFormat("\\\\.\\COM%d:38400,N,8,1", port);
  if (!Port.Open(settings, QUEUE_SIZE, QUEUE_SIZE)) {
    LogBoth(WFormat("Failed to open %s", settings));
    {
      std::lock_guard<std::recursive_mutex> guard(Lock);
      Protocol.PortFailed();
    }
    // Comes after PortFailed, so that when Start returns false Protocol already knows of the
    // failure.
    FinishStart(-1);
    return false;
  }
  LogBoth(WFormat("Opened %s ok", settings));
  Port.SetReadTimeout(0);
  {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    Protocol.PortOpened();
  }
  FinishStart(1);
  return true;
}

bool SERIALTOOL_INTERFACE::Run() {
  SERIALTOOL_ACTIONS actions;
  bool busy = false;
  {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    Protocol.Choose(CLOCK::TickMs());
    actions = Protocol.TakeActions();
  }
  Carry(std::move(actions));
  // A failed write in Carry has closed the port and requested the stop, so nothing may be read
  // after it.
  if (IsStopRequested()) return true;
  {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    busy = Protocol.IsBusy();
  }
  if (!busy) {
    // QueueCommand does not cut this pause short, so a command queued meanwhile may wait about a
    // second.
    Pause(IDLE_PAUSE_MS);
    return true;
  }
  ReadPort();
  if (IsStopRequested()) return true;
  {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    // Service returns how many bytes it used, and only those are removed: with 20 pending and 11
    // taken, 9 stay at the front for the next step.
    const int taken = Protocol.Service(reinterpret_cast<const uint8_t *>(Pending.constData()),
                                       int(Pending.size()), CLOCK::TickMs());
    Pending.remove(0, taken);
    actions = Protocol.TakeActions();
  }
  Carry(std::move(actions));
  Pause(BUSY_PAUSE_MS);
  return true;
}

// Reads what has arrived without waiting. Bytes left after a bad frame wait in Pending for the
// next step; while that much is pending the rest stays in the port.
void SERIALTOOL_INTERFACE::ReadPort() {
  if (Pending.size() >= READ_CHUNK) return;
  char buffer[READ_CHUNK];
  // Limits Pending to 4096 bytes: with 1000 waiting, at most 3096 are read. A result of 0 without
  // an error just means silence on the line.
  const int n = Port.Read(buffer, READ_CHUNK - int(Pending.size()));
  if (n > 0) {
    Pending.append(buffer, n);
  } else if (Port.GetLastError() != 0) {
    // The line hung up or failed: the same as a failed write.
    CommsLog.Write(u"Read failed");
    LineFailed();
  }
}

void SERIALTOOL_INTERFACE::ExitInstance() {
  Port.Close();
  CommsLog.Close(true);
  if (LOG *log = MainLog()) log->Printf("Closed COM%d", PortNumber.load());
  SERIALTOOL_ACTIONS actions;
  {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    // The final actions are carried after the port is closed, so replies and notices still go out
    // although nothing more can be sent.
    Protocol.EndRun();
    actions = Protocol.TakeActions();
  }
  Carry(std::move(actions));
  // Told once the queues are empty, so that the main window finds no download left here.
  NotifyMain({WM_DEVICE_STATE_CHANGED, 0, 0, {}});
  Pending.clear();
}

// Performs the actions in order and without Lock, because handlers may call back into this
// interface or take long over SQL.
void SERIALTOOL_INTERFACE::Carry(SERIALTOOL_ACTIONS actions) {
  bool writeFailed = false;
  for (SERIALTOOL_ACTION &a : actions) {
    switch (a.Kind) {
      case SERIALTOOL_ACTION::WRITE: {
        // After one failed write the later writes are skipped, but replies, notices and log texts
        // in the same batch are still delivered.
        if (writeFailed) break;
        const int size = int(a.Bytes.size());
        // A partial write counts as a failure, since the tool would be left with a truncated
        // frame.
        if (size > 0 && Port.Write(a.Bytes.constData(), size) == size) {
          if (a.ExpectReply && (a.Letter == 'F' || a.Letter == 'f'))
            NotifyMain({WM_DEVICE_COMMAND_SENT, uint8_t(a.Letter), 0, {}});
          CommsLog.WriteData(a.Bytes.constData(), size, LOG_SENT);
        } else {
          CommsLog.Write(u"Write failed");
          writeFailed = true;
        }
        break;
      }
      case SERIALTOOL_ACTION::REPLY:
        PostSerialToolReply(a.Window, a.Letter, std::move(a.Reply));
        break;
      case SERIALTOOL_ACTION::NOTIFY:
        NotifyMain(a.Notification);
        break;
      case SERIALTOOL_ACTION::COMMS_RECEIVED:
        CommsLog.WriteData(a.Bytes.constData(), int(a.Bytes.size()), LOG_RECEIVED);
        break;
      case SERIALTOOL_ACTION::COMMS_TEXT:
        CommsLog.Write(a.Text);
        break;
      case SERIALTOOL_ACTION::MAIN_TEXT:
        if (LOG *log = MainLog()) log->Write(a.Text);
        break;
      case SERIALTOOL_ACTION::REGISTER:
        if (Settings.Identity != nullptr) Settings.Identity->RegisterTool(*this, a.Text, a.Model, a.Version);
        break;
      case SERIALTOOL_ACTION::DOWNLOAD:
        if (Settings.Identity != nullptr) Settings.Identity->StartDownload(*this, a.Text);
        break;
      case SERIALTOOL_ACTION::STORED_DATA: {
        // The reply counts as a download until it is handled; what the handler tells the main
        // window (the end of the run, say) goes out only after that.
        SERIALTOOL_NOTICE_RELAY::HOLD hold;
        if (Settings.Identity != nullptr) {
          // For stored data, Version carries the node number, not a software version.
          if (a.Letter == 'f')
            Settings.Identity->OnLastDataIdReply(*this, a.Version, a.Bytes);
          else
            Settings.Identity->OnStoredDataReply(*this, a.Version, a.Bytes, a.FrameLength);
        }
        // Called even when there is no Identity handler; otherwise the reply would go on counting
        // as a download.
        WithProtocol([](SERIALTOOL_PROTOCOL &p) { p.StoredDataHandled(); });
        hold.Release();
        break;
      }
    }
  }
  // Left until the loop ends, so the actions already in this batch go out before those that
  // WriteFailed produces.
  if (writeFailed) LineFailed();
}

// The port is closed and the thread ends; ExitInstance answers whoever still waits.
void SERIALTOOL_INTERFACE::LineFailed() {
  Port.Close();
  SERIALTOOL_ACTIONS actions;
  {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    Protocol.WriteFailed();
    actions = Protocol.TakeActions();
  }
  StopRequested = true;
  // Carry and LineFailed call each other; this comes back here only if the actions left by
  // WriteFailed include another write.
  Carry(std::move(actions));
}

// Sleeps in slices so that a stop request is noticed within about 50 ms: 1000 ms is 20 slices,
// while 10 ms is a single sleep of 10.
void SERIALTOOL_INTERFACE::Pause(unsigned milliseconds) {
  for (unsigned slept = 0; slept < milliseconds && !IsStopRequested(); slept += PAUSE_SLICE_MS)
    QThread::msleep(std::min(PAUSE_SLICE_MS, milliseconds - slept));
}

void SERIALTOOL_INTERFACE::NotifyMain(const SERIALTOOL_NOTIFICATION &notification) {
  if (Settings.MainWindow != nullptr) Settings.MainWindow->Notify(notification);
}

LOG *SERIALTOOL_INTERFACE::MainLog() { return Settings.App != nullptr ? Settings.App->MainLog() : nullptr; }

void SERIALTOOL_INTERFACE::LogBoth(const QString &text) {
  CommsLog.Write(text);
  if (LOG *log = MainLog()) log->Write(text);
}

// Only queues the command; the port thread writes it in a later step, so true does not mean that
// it was sent.
bool SERIALTOOL_INTERFACE::QueueCommand(const QString &serialNumber, COMMAND_DATA command) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return Protocol.QueueCommand(serialNumber, std::move(command));
}

bool SERIALTOOL_INTERFACE::IsDownloading() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return Protocol.IsDownloading();
}

bool SERIALTOOL_INTERFACE::HasTool(const QString &serialNumber) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  // The tool pointer is tested under the lock and not handed out, as it could go stale once the
  // lock is released.
  return Protocol.FindTool(serialNumber) != nullptr;
}
