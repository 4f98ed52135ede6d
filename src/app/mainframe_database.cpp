// Backup, restore and the text-file imports as the main frame's entry points, and the timer pause
// around backup and restore.
#include <QLabel>

#include "app/audit_import.h"
#include "app/backup_restore.h"
#include "app/frame_entry_points.h"
#include "app/mainframe.h"
#include "app/text_imports.h"

namespace {

constexpr int ID_LOAD_TEMPLATES_FILE = 34021;
constexpr int ID_LOAD_TOOLS_FILE = 34022;
constexpr int ID_LOAD_AUDIT_FILE = 34023;
constexpr int ID_LOAD_TARGETS_FILE = 34040;
constexpr int ID_LOAD_ALL_FILES = 34072;

}  // namespace

// Filling these entry points is also what lets the menu commands be enabled, since their update
// rules test them. Each one casts the parent it is given and does nothing if that is not a
// MAINFRAME. The backup and import objects are temporaries that live just as long as the call made
// on them.
void InstallDatabaseFileCommands() {
  FRAME_ENTRY_POINTS &entry = FrameEntryPoints();
  entry.Backup = [](QWidget *parent) {
    if (auto *frame = qobject_cast<MAINFRAME *>(parent)) DATABASE_BACKUP(*frame).OnDatabaseBackup();
  };
  entry.Restore = [](QWidget *parent) {
    if (auto *frame = qobject_cast<MAINFRAME *>(parent)) DATABASE_BACKUP(*frame).OnDatabaseRestore();
  };
  entry.Import = [](int commandId, QWidget *parent) {
    auto *frame = qobject_cast<MAINFRAME *>(parent);
    if (!frame) return;
    switch (commandId) {
      case ID_LOAD_TEMPLATES_FILE:
        return TEXT_IMPORT(*frame).OnLoadTemplatesFile();
      case ID_LOAD_TARGETS_FILE:
        return TEXT_IMPORT(*frame).OnLoadTargetsFile();
      case ID_LOAD_TOOLS_FILE:
        return TEXT_IMPORT(*frame).OnLoadToolsFile();
      case ID_LOAD_ALL_FILES:
        return TEXT_IMPORT(*frame).OnLoadAllFiles();
      case ID_LOAD_AUDIT_FILE:
        return AUDIT_IMPORT(*frame).OnLoadAuditFile();
      default:
        return;
    }
  };
}

void MAINFRAME::StopFrameTimers() {
  Timer1.stop();
  Timer2.stop();
}

// The pane is emptied and the remembered states are reset with it, so that they do not stand for
// text no longer shown. The intervals are in milliseconds: one minute and one second.
void MAINFRAME::RestartFrameTimers() {
  if (StatusPane) StatusPane->clear();
  LastSerialStatus.clear();
  LastLinkStateShown = -1;
  Timer1.start(60000, this);
  Timer2.start(1000, this);
}

void MAINFRAME::SetStatusPaneText(const QString &text) {
  if (StatusPane) {
    StatusPane->setText(text);
    // repaint() draws at once, so the text appears even while long work keeps the event loop from
    // running.
    StatusPane->repaint();
  }
}
