/*
 * Ties the serial-tool manager to the application. FRAME_SERIAL_TOOLS starts and stops the manager
 * and answers from APP's settings and log, while the installed entry points let the frame's
 * commands reach it. Those callbacks keep no pointer to the manager but find it through APP and
 * the main frame at each call, so without a frame the tool count is 0 and a synchronisation does
 * nothing.
 */
#include "app/frame_serial_tools.h"

#include "app/app.h"
#include "app/frame_entry_points.h"
#include "app/frame_notifications.h"
#include "app/mainframe.h"
#include "app/serialtool_dialogs.h"
#include "foundation/last_tool_serial.h"
#include "foundation/string_table.h"
#include "instruments/widgets/receive_results_dialog.h"

namespace {

constexpr int IDS_ONE_TOOL = 395;
constexpr int IDS_MANY_TOOLS = 396;
constexpr int IDS_UNKNOWN = 268;
constexpr int IDS_WORK_ID = 316;
constexpr unsigned STOP_TIMEOUT_MS = 5000;

SERIALTOOL_MANAGER *FrameManager() {
  APP *app = APP::Get();
  MAINFRAME *frame = app ? app->GetMainFrame() : nullptr;
  return frame ? frame->SerialToolManager() : nullptr;
}

}  // namespace

// Start handed the manager a pointer to this object, so the manager is stopped before the members
// are destroyed.
FRAME_SERIAL_TOOLS::~FRAME_SERIAL_TOOLS() { Stop(); }

bool FRAME_SERIAL_TOOLS::Start(MAINFRAME &frame) {
  const APP *app = APP::Get();
  return ToolManager.Start(this, true, app && app->CommunicationsLog, LoadString(IDS_ONE_TOOL),
                           LoadString(IDS_MANY_TOOLS), LoadString(IDS_UNKNOWN), LoadString(IDS_WORK_ID),
                           frame.Notifier());
}

void FRAME_SERIAL_TOOLS::Stop() { ToolManager.Stop(STOP_TIMEOUT_MS, true); }

LOG *FRAME_SERIAL_TOOLS::MainLog() {
  APP *app = APP::Get();
  return app ? &app->MainLog : nullptr;
}

bool FRAME_SERIAL_TOOLS::AutomaticSync() const {
  const APP *app = APP::Get();
  return app && app->AutomaticSync;
}

void InstallSerialToolEntryPoints() {
  // In the other products the entry points stay as they were.
  if (!APP::IsWev()) return;
  FRAME_ENTRY_POINTS &entry = FrameEntryPoints();
  entry.SerialToolCount = [] {
    SERIALTOOL_MANAGER *manager = FrameManager();
    return manager ? manager->GetToolCount() : 0;
  };
  entry.SynchronizeNow = [] {
    if (SERIALTOOL_MANAGER *manager = FrameManager()) manager->SynchronizeAllTools();
  };
  // The tool options, configuration and live torque commands come with their own dialogs.
  entry.SerialToolCommand = [](int commandId, QWidget *parent) {
    // The dialogs get the command first, and a true result ends it; the manager is looked up only
    // for what they did not take.
    if (RunSerialToolDialog(commandId, parent)) return;
    SERIALTOOL_MANAGER *manager = FrameManager();
    if (manager && commandId == FRAME_SERIAL_TOOLS::ID_RECEIVE_RESULTS) OpenReceiveResults(*manager, parent);
  };
}

void OpenReceiveResults(SERIALTOOL_MANAGER &manager, QWidget *parent) {
  APP *app = APP::Get();
  MAINFRAME *frame = app ? app->GetMainFrame() : nullptr;
  RECEIVE_RESULTS_SERVICES services;
  services.MainLog = app ? &app->MainLog : nullptr;
  services.MainWindow = frame ? frame->Notifier() : nullptr;
  services.LastToolSerial = LastToolSerialStore();
  RECEIVE_RESULTS_DIALOG dialog(parent, manager, services);
  // exec returns only when the dialog has closed, so the manager passed in must stay alive until
  // then.
  dialog.exec();
}
