#pragma once
// TEXT_IMPORT: the main frame's text-file imports of the bench tester's lists (Templates.txt,
// Targets.txt, Tools.txt) and Load All Files. Each file goes whole to the list receiver of a link
// object of the import's own, whose processor merges it as one transaction on its thread while
// the import waits with the progress window up (Cancel stops the merge between lines and rolls
// the file back). Made on the stack by a command handler; UI thread only.
#include <QString>

#include "instruments/zrig_list_interface.h"

class MAINFRAME;

// "Text (*.txt)|*.txt|All (*.*)|*.*||" as a Qt file-dialog filter.
QString MfcFilterToQt(const QString &filter);
// The file dialog of every import command: starts at the path last chosen for the command
// (registry value under the edition root), stores the chosen one. 1 OK (path set), 2 cancelled.
int GetImportFileName(QWidget *owner, int titleId, const QString &valueName, QString &path);
// Keeps the bench-tester link from talking (true) while an import feeds its receivers, through the
// main frame's entry point (nothing when no link is installed).
void DisableDeviceLink(bool disabled);
// The file of that name in the folder, its name matched ignoring ASCII case; empty when none.
QString FindFileInFolder(const QString &folder, const QString &name);

enum class IMPORT_OUTCOME {
  DONE,        // merged (or the merge found nothing to change)
  NOT_OPENED,  // the file could not be opened (message shown)
  DECLINED,    // the user declined a file with an unexpected name
  EMPTY,       // nothing in the file (message shown)
  FAILED,      // the merge failed and was rolled back (message names file and line)
  CANCELLED,   // the user cancelled; the merge was rolled back
  // The database failed as a whole (a full disk, a read-only file, an I/O error): nothing of the
  // file was kept; one message said why and what to do.
  DATABASE_FAILED,
};

class TEXT_IMPORT {
 public:
  explicit TEXT_IMPORT(MAINFRAME &frame);

  // Commands 34021, 34040, 34022 and 34072.
  void OnLoadTemplatesFile();
  void OnLoadTargetsFile();
  void OnLoadToolsFile();
  void OnLoadAllFiles();

  // One list file: name check, progress, merge, refresh of what shows the list.
  IMPORT_OUTCOME ImportListFile(ZRIG_INTERFACE::LIST_KIND kind, const QString &path);
  // The targets command's look at the first line (string 142 / 143 shown on refusal).
  bool LooksLikeTargets(const QString &path);
  // Load All Files after its dialog: the folder's Targets.txt, Templates.txt, Tools.txt, then its
  // audit files.
  void LoadAllFiles(const QString &chosenPath);

  static QString ExpectedName(ZRIG_INTERFACE::LIST_KIND kind);
  // The user's text for a file of which nothing was kept because the database failed as a whole.
  static QString FaultText(const QString &path, DB_FAULT fault);

 private:
  void ImportAndReport(ZRIG_INTERFACE::LIST_KIND kind, int titleId, const QString &valueName);
  // Waits for the merge, the progress window's Cancel stopping it; false when it did not start.
  bool WaitForMerge(ZRIG_INTERFACE::LIST_KIND kind, LIST_MERGE_REPORT &report);
  // What became of the file, told to the user (the progress window closed first).
  IMPORT_OUTCOME Tell(ZRIG_INTERFACE::LIST_KIND kind, const QString &path, bool started,
                      const LIST_MERGE_REPORT &report);
  void Refresh(ZRIG_INTERFACE::LIST_KIND kind);
  // Logs and shows the lines of a tools file whose model is no tool template.
  void ReportUnknownModels(const QString &path);
  int Message(const QString &text, unsigned style) const;

  MAINFRAME &Frame;
  ZRIG_INTERFACE Link;
};
