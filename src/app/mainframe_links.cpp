// The main frame's bench-tester link: made with the frame, started and stopped around its life
// and around backup and restore, its state in the status pane, and the entry points through which
// the frame's commands and the imports reach it. UI thread.
#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "app/app.h"
#include "app/frame_entry_points.h"
#include "app/frame_notifications.h"
#include "app/frame_serial_tools.h"
#include "app/mainframe.h"
#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "instruments/zrig_list_interface.h"

namespace {

// The link of the application's main frame, or none.
ZRIG_INTERFACE *Link() {
  MAINFRAME *frame = APP::Get() ? APP::Get()->GetMainFrame() : nullptr;
  return frame ? frame->GetZRigInterface() : nullptr;
}

// Where the server listens and whom it serves: every local address, the loopback and the
// tester's USB network, unless the settings say otherwise.
ZRIG_LINK_SETTINGS ReadLinkSettings() {
  ZRIG_LINK_SETTINGS s;
  REGKEY key(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey() + QStringLiteral("\\Settings\\ZRig"));
  key.ReadString(QStringLiteral("Listen Address"), s.ListenAddress);
  key.ReadString(QStringLiteral("Permitted Network"), s.PermittedNetwork);
  int port = s.Port;
  if (key.ReadInt(QStringLiteral("Port"), port) && port > 0 && port < 65536) s.Port = uint16_t(port);
  return s;
}

}  // namespace

void MAINFRAME::StartDeviceLinks() {
  // A link that did not stop in time (a backup then refused) still ends at its next step: it is
  // started again once it has.
  if (IsDeviceLinkEnding()) {
    if (!LinkRestartPending) {
      LinkRestartPending = true;
      QTimer::singleShot(LINK_RESTART_POLL_MS, this, [this] {
        LinkRestartPending = false;
        if (!Destroyed) StartDeviceLinks();
      });
    }
    return;
  }
  // The serial tools run in the Wev product only.
  if (APP::IsWev()) {
    if (!SerialTools) SerialTools = std::make_unique<FRAME_SERIAL_TOOLS>();
    IsSerialToolDownloading = [this] { return SerialTools && SerialTools->Manager().IsDownloading(); };
    SerialTools->Start(*this);
  }
  if (!ZRigLink) {
    ZRigLink = std::make_unique<ZRIG_INTERFACE>();
    ZRigLink->SetNotifier(Notifier());
    if (APP *app = APP::Get()) {
      ZRigLink->SetMainLog(&app->MainLog);
      if (app->CommsLog.IsOpen()) ZRigLink->SetCommsLog(&app->CommsLog);
    }
    ZRigLink->SetAutomaticSyncSource([] { return APP::Get() && APP::Get()->AutomaticSync.load(); });
    ZRigLink->SetBeep([] {
      QMetaObject::invokeMethod(
          qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
    });
  }
  ZRigLink->SetLinkSettings(ReadLinkSettings());
  // Outside the Vexa product the thread ends at once.
  ZRigLink->Start();
}

void MAINFRAME::StopDeviceLinks() {
  // The serial-tool manager (its port threads end with it), the bench-tester link, then the
  // link's merges, which hold a connection of their own while they run; each is waited for,
  // with events pumped so that a worker reporting to this thread can finish.
  if (SerialTools) SerialTools->Stop();
  if (!ZRigLink) return;
  ZRigLink->Stop(LinkStopTimeoutMs, true);
  for (const auto kind : {ZRIG_INTERFACE::TEMPLATES, ZRIG_INTERFACE::TARGETS, ZRIG_INTERFACE::TOOLS})
    ZRigLink->Processor(kind).Stop(LinkStopTimeoutMs, true);
}

bool MAINFRAME::AreDeviceLinksStopped() const {
  if (SerialTools && SerialTools->Manager().IsRunning()) return false;
  if (!ZRigLink) return true;
  if (ZRigLink->IsRunning()) return false;
  for (const auto kind : {ZRIG_INTERFACE::TEMPLATES, ZRIG_INTERFACE::TARGETS, ZRIG_INTERFACE::TOOLS}) {
    const DATA_PROCESSOR &merge = ZRigLink->Processor(kind);
    if (merge.IsRunning() || merge.IsStarting()) return false;
  }
  return true;
}

bool MAINFRAME::IsDeviceLinkEnding() const {
  const auto ending = [](const THREAD_FOR_MFC *thread) {
    return thread && thread->IsRunning() && thread->IsStopRequested();
  };
  return ending(SerialTools ? &SerialTools->Manager() : nullptr) || ending(ZRigLink.get());
}

SERIALTOOL_MANAGER *MAINFRAME::SerialToolManager() const {
  return SerialTools ? &SerialTools->Manager() : nullptr;
}

int MAINFRAME::LinkState() const { return ZRigLink ? ZRigLink->GetState() : -1; }

void MAINFRAME::InstallLinkEntryPoints() {
  FRAME_ENTRY_POINTS &entry = FrameEntryPoints();
  entry.LinkState = [] {
    ZRIG_INTERFACE *link = Link();
    return link ? link->GetState() : -1;
  };
  entry.ClearDeviceQueue = [] {
    if (ZRIG_INTERFACE *link = Link()) link->ClearQueue();
  };
  entry.SynchronizeNow = [] {
    if (ZRIG_INTERFACE *link = Link()) {
      link->ClearQueue();
      link->QueueSynchronize();
    }
  };
  entry.SendUpdates = [] {
    if (ZRIG_INTERFACE *link = Link()) link->QueueSendUpdates(-1);
  };
  entry.SynchronizeDepartment = [](int32_t departmentId) {
    if (ZRIG_INTERFACE *link = Link()) link->QueueSynchronizeDepartment(departmentId);
  };
  entry.SendDepartmentUpdates = [](int32_t departmentId) {
    if (ZRIG_INTERFACE *link = Link()) link->QueueSendUpdates(departmentId);
  };
  // Returns once the link's step in progress has ended.
  entry.DisableLink = [](bool disabled) {
    if (ZRIG_INTERFACE *link = Link()) disabled ? link->Disable() : link->Enable();
  };
}
