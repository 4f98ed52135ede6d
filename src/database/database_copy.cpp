#include "database/database_copy.h"

#include "database/sqlite_api.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

int ErrnoOf(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return ENOTRECOVERABLE;
    case SQLITE_FULL: return ENOSPC;
    case SQLITE_NOMEM: return ENOMEM;
    case SQLITE_PERM:
    case SQLITE_READONLY: return EACCES;
    case SQLITE_CANTOPEN: return ENOENT;
    default: return EIO;
  }
}

int64_t PageSize(sqlite3 *db) {
  const SQLITE_CALLS &lite = SQLITE::Api();
  sqlite3_stmt *st = nullptr;
  int64_t size = 4096;
  if (lite.prepare_v2(db, "pragma page_size", -1, &st, nullptr) == SQLITE_OK && lite.step(st) == SQLITE_ROW)
    size = lite.column_int64(st, 0);
  if (st) lite.finalize(st);
  return size > 0 ? size : 4096;
}

// The source's pages into the new, empty file at `target`, a batch at a time with the progress
// between batches; a batch that meets a writer's lock waits a moment and goes on.
int WriteThroughSqlite(const QString &source, const QString &target, const CHUNK_PROGRESS &progress) {
  const SQLITE_CALLS &lite = SQLITE::Api();
  sqlite3 *from = nullptr, *to = nullptr;
  const QByteArray sourceName = QFile::encodeName(source), targetName = QFile::encodeName(target);
  int rc = lite.open_v2(sourceName.constData(), &from, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    lite.close_v2(from);
    from = nullptr;
    rc = lite.open_v2(sourceName.constData(), &from, SQLITE_OPEN_READONLY, nullptr);
  }
  if (rc == SQLITE_OK) rc = lite.open_v2(targetName.constData(), &to, SQLITE_OPEN_READWRITE, nullptr);
  int error = rc == SQLITE_OK ? 0 : ErrnoOf(rc);
  sqlite3_backup *backup = nullptr;
  if (!error) {
    lite.busy_timeout(from, 10000);
    // The copy is a new file that replaces nothing until it is whole: it needs no journal.
    sqlite3_exec(to, "pragma journal_mode=off; pragma synchronous=off", nullptr, nullptr, nullptr);
    // One read transaction over the whole copy: every batch reads the same committed state while
    // other connections go on writing, so the copy never starts over.
    sqlite3_exec(from, "begin; select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    backup = lite.backup_init(to, "main", from, "main");
    if (!backup) error = ErrnoOf(lite.errcode(to));
  }
  const int64_t pageSize = error ? 0 : PageSize(from);
  int busyRounds = 0;
  while (!error) {
    rc = lite.backup_step(backup, 256);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      if (++busyRounds > 1000) error = EBUSY;
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (rc != SQLITE_OK) {
      error = ErrnoOf(rc);
      break;
    }
    const int64_t total = lite.backup_pagecount(backup);
    if (progress && !progress((total - lite.backup_remaining(backup)) * pageSize, total * pageSize)) error = ECANCELED;
  }
  if (backup) {
    rc = lite.backup_finish(backup);
    if (!error && rc != SQLITE_OK) error = ErrnoOf(rc);
  }
  if (to && lite.close_v2(to) != SQLITE_OK && !error) error = EIO;
  if (from) {
    sqlite3_exec(from, "commit", nullptr, nullptr, nullptr);
    lite.close_v2(from);
  }
  return error;
}

// Moves every commit that stands in the database's write-ahead log into the file itself and
// empties the log, so that the file alone is the whole database; EBUSY when another connection
// keeps reading an older state for longer than a few seconds.
int CheckpointWholly(const QString &file) {
  const SQLITE_CALLS &lite = SQLITE::Api();
  sqlite3 *db = nullptr;
  int rc = lite.open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    lite.busy_timeout(db, 3000);
    sqlite3_stmt *st = nullptr;
    rc = lite.prepare_v2(db, "pragma wal_checkpoint(truncate)", -1, &st, nullptr);
    // The answer's first column is 1 when the checkpoint could not finish.
    if (rc == SQLITE_OK) rc = lite.step(st);
    if (rc == SQLITE_ROW) rc = lite.column_int64(st, 0) == 0 ? SQLITE_OK : SQLITE_BUSY;
    if (st) lite.finalize(st);
  }
  lite.close_v2(db);
  if (rc == SQLITE_OK || (rc & 0xFF) == SQLITE_NOTADB) return 0;
  return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED ? EBUSY : ErrnoOf(rc);
}

}  // namespace

int CopyDatabaseFile(const QString &source, const QString &destination, const CHUNK_PROGRESS &progress,
                     CHUNKED_COPY_OPTIONS options, QString *failedPath) {
  options.Writer = WriteThroughSqlite;
  if (!options.KeepOldAs.isEmpty() && QFileInfo(destination).isFile()) {
    if (failedPath) *failedPath = destination;
    if (const int error = CheckpointWholly(destination)) return error;
  }
  return CopyFileInChunks(source, destination, progress, options, failedPath);
}
