// The main frame's commands on the database file and the text-file imports: Backup, Restore,
// Load All Files and the single list and audit files; and the timer pause around backup and
// restore.
#include <QLabel>

#include "app/audit_import.h"
#include "app/backup_restore.h"
#include "app/mainframe.h"
#include "app/text_imports.h"

namespace {

constexpr int ID_DATABASE_BACKUP = 34002;
constexpr int ID_DATABASE_RESTORE = 34003;
constexpr int ID_LOAD_TEMPLATES_FILE = 34021;
constexpr int ID_LOAD_TOOLS_FILE = 34022;
constexpr int ID_LOAD_AUDIT_FILE = 34023;
constexpr int ID_LOAD_TARGETS_FILE = 34040;
constexpr int ID_LOAD_ALL_FILES = 34072;

}  // namespace

void MAINFRAME::BuildDatabaseCommands() {
  COMMAND_MAP &map = FrameCommands;
  map.On(ID_DATABASE_BACKUP, [this] { DATABASE_BACKUP(*this).OnDatabaseBackup(); });
  map.On(ID_DATABASE_RESTORE, [this] { DATABASE_BACKUP(*this).OnDatabaseRestore(); });
  map.On(ID_LOAD_TEMPLATES_FILE, [this] { TEXT_IMPORT(*this).OnLoadTemplatesFile(); });
  map.On(ID_LOAD_TARGETS_FILE, [this] { TEXT_IMPORT(*this).OnLoadTargetsFile(); });
  map.On(ID_LOAD_TOOLS_FILE, [this] { TEXT_IMPORT(*this).OnLoadToolsFile(); });
  map.On(ID_LOAD_ALL_FILES, [this] { TEXT_IMPORT(*this).OnLoadAllFiles(); });
  map.On(ID_LOAD_AUDIT_FILE, [this] { AUDIT_IMPORT(*this).OnLoadAuditFile(); });
  for (int id : {ID_DATABASE_BACKUP, ID_DATABASE_RESTORE, ID_LOAD_TEMPLATES_FILE, ID_LOAD_TARGETS_FILE,
                 ID_LOAD_TOOLS_FILE, ID_LOAD_ALL_FILES, ID_LOAD_AUDIT_FILE})
    map.OnUpdate(id, [this](COMMAND_UI &ui) { OnUpdateNotWhileInfoWindowOpen(ui); });
}

void MAINFRAME::StopFrameTimers() {
  Timer1.stop();
  Timer2.stop();
}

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
    StatusPane->repaint();
  }
}
