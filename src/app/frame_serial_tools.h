#pragma once
// FRAME_SERIAL_TOOLS: the Wev product's serial tools as the main frame runs them: the one
// serial-tool manager, started with the frame's strings and notifier and stopped (5000 ms, with
// events pumped) before the frame goes, and the application's main log and AUTOMATIC_SYNC flag
// that the port threads read. Owned by the main frame; UI thread, except the provider calls.
#include <memory>

#include "instruments/serialtool_manager.h"
#include "instruments/serialtool_services.h"

class MAINFRAME;
class QWidget;

class FRAME_SERIAL_TOOLS : public SERIALTOOL_APP_PROVIDER {
 public:
  static constexpr int ID_RECEIVE_RESULTS = 34052;

  FRAME_SERIAL_TOOLS() = default;
  ~FRAME_SERIAL_TOOLS() override;

  bool Start(MAINFRAME &frame);
  void Stop();
  SERIALTOOL_MANAGER &Manager() { return ToolManager; }

  LOG *MainLog() override;
  bool AutomaticSync() const override;

 private:
  SERIALTOOL_MANAGER ToolManager;
};

// The frame's serial-tool entry points (tool count, Synchronize Now, Receive Results); installed
// at start-up in the Wev product.
void InstallSerialToolEntryPoints();
// Receive Results (34052), modal over the parent.
void OpenReceiveResults(SERIALTOOL_MANAGER &manager, QWidget *parent);
