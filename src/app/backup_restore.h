#pragma once
// DATABASE_BACKUP: the main frame's Database Backup (34002) and Database Restore (34003). Both
// work on the SQLite file of the program's data source only: they stop the device links and the
// frame's timers, close every database connection, copy in chunks (progress, Cancel) into a new
// file beside the target that is synced and renamed into place, then reopen the database as the
// start-up does. A failed copy leaves nothing of itself and is one message that says what
// happened and to which file. A restore checks the candidate copy first and keeps the replaced
// file as "<database>.pre-restore". Made on the stack by a command handler; UI thread only.
#include <QString>

class MAINFRAME;

// Installs backup, restore and the text-file imports as the main frame's entry points (start-up).
void InstallDatabaseFileCommands();

class DATABASE_BACKUP {
 public:
  explicit DATABASE_BACKUP(MAINFRAME &frame);

  // The commands: the file dialog (starting in "Backup Dir"), then Backup or Restore.
  void OnDatabaseBackup();
  void OnDatabaseRestore();

  // The work after the dialog; true when the database was backed up / restored (every outcome
  // has had its message).
  bool Backup(const QString &target);
  bool Restore(const QString &source);

  // Whether a file is a database of this program: the SQLite header, "pragma integrity_check"
  // answering "ok" and the program's tables present. Read only: the file is left as it was.
  static bool IsProgramDatabase(const QString &file);
  // The path beside the database under which a restore keeps the file it replaced.
  static QString PreRestorePath(const QString &databaseFile);
  // Removes what killed backups and restores left of their copies (CopyFileInChunks's stale
  // ".part" files) beside the data source's database file and in "Backup Dir" (start-up).
  static void RemoveStaleCopies(const QString &dsn);

 private:
  // The database file of the program's data source; empty (message shown) for a server.
  QString DatabaseFileOrRefuse() const;
  // Stops the device links and the timers and closes every connection; false (message shown,
  // everything started again) when a link did not stop.
  bool Suspend();
  void Reopen(bool restored);
  void Resume(bool refillTree);
  void CloseChildWindows();
  int CopyWithProgress(const QString &source, const QString &target, const QString &title,
                       const struct CHUNKED_COPY_OPTIONS &options, QString &failedPath);
  int Message(const QString &text, unsigned style) const;

  MAINFRAME &Frame;
  QString Dsn;
};
