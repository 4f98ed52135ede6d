#pragma once
// The main frame's commands whose windows, dialogs or links are made elsewhere reach them through
// these entry points; each is empty until its owner installs it at start-up, and a command whose
// entry point is empty stays disabled. Tests install their own. UI thread only.
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

struct FRAME_ENTRY_POINTS {
  // Find by work id (34027): the search window for a work id, exact or contained.
  std::function<void(const QString &workId, bool exact)> OpenWorkIdSearch;
  // Calibration options (33997), modal; true when it ended with OK and changed something.
  std::function<bool(QWidget *parent)> CalibrationOptions;
  // Backup (34002) and restore (34003) of the database.
  std::function<void(QWidget *parent)> Backup, Restore;
  // The text-file imports (34021, 34040, 34022, 34023, 34072) by command id.
  std::function<void(int commandId, QWidget *parent)> Import;
  // The bench-tester link: its state (3 connected and idle; -1 none), emptying its command queue,
  // queueing a synchronisation (33982) and the program's whole lists (33995).
  std::function<int()> LinkState;
  std::function<void()> ClearDeviceQueue, SynchronizeNow, SendUpdates;
  // The tree's department commands (33993, 33996) for a department id.
  std::function<void(int32_t departmentId)> SynchronizeDepartment, SendDepartmentUpdates;
  // Keeps the link from talking (true) around an import or the standard-template reload.
  std::function<void(bool disabled)> DisableLink;
  // The serial tools: how many are present, and their commands 34048, 34050, 34052, 34067.
  std::function<int()> SerialToolCount;
  std::function<void(int commandId, QWidget *parent)> SerialToolCommand;
};

FRAME_ENTRY_POINTS &FrameEntryPoints();
void ResetFrameEntryPoints();
