#include "database/database_copy.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <thread>

#include "database/sqlite_api.h"

namespace {

// The file-system errors SQLite passes on as an I/O error, told apart for the user.
bool IsStorageErrno(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS || error == EACCES ||
         error == EPERM || error == EIO;
}

// An errno for an SQLite failure; `system` is the errno the failing call left, 0 when unknown.
int ErrnoOf(int rc, int system = 0) {
  switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return ENOTRECOVERABLE;
    case SQLITE_FULL:
      return system == EDQUOT || system == EFBIG ? system : ENOSPC;
    case SQLITE_NOMEM:
      return ENOMEM;
    case SQLITE_PERM:
    case SQLITE_READONLY:
      return system == EROFS ? EROFS : EACCES;
    case SQLITE_CANTOPEN:
      return IsStorageErrno(system) || system == ENOENT ? system : ENOENT;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return EBUSY;
    default:
      return IsStorageErrno(system) ? system : EIO;
  }
}

// Failures that come from reading the source rather than writing the copy.
bool IsReadFailure(int rc) {
  return rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ || (rc & 0xFF) == SQLITE_CORRUPT ||
         (rc & 0xFF) == SQLITE_NOTADB;
}

// Runs one statement through the seam; `answer` gets the first column of its first row.
int Exec(sqlite3 *db, const char *sql, QByteArray *answer = nullptr) {
  const SQLITE_CALLS &lite = SQLITE::Api();
  sqlite3_stmt *st = nullptr;
  int rc = lite.prepare_v2(db, sql, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = lite.step(st);
    if (rc == SQLITE_ROW && answer) {
      const unsigned char *text = lite.column_text(st, 0);
      *answer = text ? QByteArray(reinterpret_cast<const char *>(text)) : QByteArray();
    }
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (st) lite.finalize(st);
  return rc;
}

int64_t PageSize(sqlite3 *db) {
  QByteArray answer;
  const int64_t size = Exec(db, "pragma page_size", &answer) == SQLITE_OK ? answer.toLongLong() : 0;
  return size > 0 ? size : 4096;
}

// The source's pages into the destination, a batch at a time with the progress between
// batches; a batch that meets a writer's lock waits a moment and goes on. 0 or an errno.
int StepThrough(sqlite3 *from, sqlite3 *to, const CHUNK_PROGRESS &progress, bool &sourceFailed) {
  const SQLITE_CALLS &lite = SQLITE::Api();
  sqlite3_backup *backup = lite.backup_init(to, "main", from, "main");
  if (!backup) return ErrnoOf(lite.errcode(to));
  const int64_t pageSize = PageSize(from);
  int error = 0, system = 0, busyRounds = 0, rc = SQLITE_OK;
  while (!error) {
    errno = 0;
    rc = lite.backup_step(backup, 256);
    system = errno;
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      if (++busyRounds > 1000)
        error = EBUSY;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (rc != SQLITE_OK) {
      error = ErrnoOf(rc, system);
      sourceFailed = IsReadFailure(rc);
      break;
    }
    const int64_t total = lite.backup_pagecount(backup);
    if (progress && !progress((total - lite.backup_remaining(backup)) * pageSize, total * pageSize))
      error = ECANCELED;
  }
  errno = 0;
  rc = lite.backup_finish(backup);
  system = errno;
  if (!error && rc != SQLITE_OK) error = ErrnoOf(rc, system);
  return error;
}

// The copy says WAL in its header when the source did (the backup copies the header as it is):
// it goes back to a rollback journal, so the file alone is the whole database and opens
// read-only anywhere. In exclusive locking mode SQLite keeps the WAL index in memory, so no
// "-wal" or "-shm" file is made on the way.
int MakeSelfContained(sqlite3 *to) {
  QByteArray mode;
  errno = 0;
  const int rc = Exec(to, "pragma journal_mode=delete", &mode);
  if (rc != SQLITE_OK) return ErrnoOf(rc, errno);
  return mode.compare("delete", Qt::CaseInsensitive) == 0 ? 0 : EIO;
}

// Opens the source and starts the read transaction that the whole copy reads under. A database in
// WAL mode on a read-only medium (a backup made before backups left WAL mode) cannot be read the
// usual way, as SQLite cannot make its "-shm" there: such a file is read as immutable, which
// takes no lock and makes nothing beside it (nobody can change a file there either).
int OpenSource(const QString &source, sqlite3 *&from) {
  const SQLITE_CALLS &lite = SQLITE::Api();
  const QByteArray name = QFile::encodeName(source);
  const auto start = [&] {
    lite.busy_timeout(from, 10000);
    Exec(from, "begin");
    const int rc = Exec(from, "select count(*) from sqlite_master");
    // A writer's lock is waited for by the copy's own steps.
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? SQLITE_OK : rc;
  };
  int rc = lite.open_v2(name.constData(), &from, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    lite.close_v2(from);
    from = nullptr;
    rc = lite.open_v2(name.constData(), &from, SQLITE_OPEN_READONLY, nullptr);
  }
  if (rc == SQLITE_OK) rc = start();
  if ((rc & 0xFF) != SQLITE_CANTOPEN) return rc;
  lite.close_v2(from);
  from = nullptr;
  const QByteArray uri =
      QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()).toEncoded() + "?immutable=1";
  rc = lite.open_v2(uri.constData(), &from, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  return rc == SQLITE_OK ? start() : rc;
}

// The source's committed state into the new, empty file at `target`.
int WriteThroughSqlite(const QString &source, const QString &target, const CHUNK_PROGRESS &progress,
                       bool &sourceFailed) {
  const SQLITE_CALLS &lite = SQLITE::Api();
  sqlite3 *from = nullptr, *to = nullptr;
  int error = 0;
  int rc = OpenSource(source, from);
  if (rc != SQLITE_OK) {
    sourceFailed = true;
    error = ErrnoOf(rc);
  } else if ((rc = lite.open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE,
                                nullptr)) != SQLITE_OK) {
    error = ErrnoOf(rc);
  }
  // The copy is a new file that replaces nothing until it is whole: it needs no journal, and
  // nobody else opens it meanwhile.
  for (const char *pragma :
       {"pragma locking_mode=exclusive", "pragma journal_mode=off", "pragma synchronous=off"})
    if (!error && (rc = Exec(to, pragma)) != SQLITE_OK) error = ErrnoOf(rc);
  if (!error) error = StepThrough(from, to, progress, sourceFailed);
  if (!error) error = MakeSelfContained(to);
  if (to && lite.close_v2(to) != SQLITE_OK && !error) error = EIO;
  if (from) {
    Exec(from, "commit");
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

bool IsWholeDatabaseFile(const QString &file, const QStringList &tables) {
  const SQLITE_CALLS &lite = SQLITE::Api();
  sqlite3 *db = nullptr;
  bool whole =
      lite.open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  QByteArray answer;
  whole = whole && Exec(db, "pragma integrity_check", &answer) == SQLITE_OK && answer == "ok";
  if (whole && !tables.isEmpty()) {
    QStringList quoted;
    for (const QString &table : tables)
      quoted << u'\'' + table.toLower().replace(u'\'', QStringLiteral("''")) + u'\'';
    const QByteArray sql = QStringLiteral(
                               "select count(distinct lower(name)) from sqlite_master where type='table' "
                               "and lower(name) in (%1)")
                               .arg(quoted.join(u','))
                               .toUtf8();
    whole = Exec(db, sql.constData(), &answer) == SQLITE_OK && answer.toLongLong() == tables.size();
  }
  lite.close_v2(db);
  return whole;
}

int CopyDatabaseFile(const QString &source, const QString &destination, const CHUNK_PROGRESS &progress,
                     CHUNKED_COPY_OPTIONS options, QString *failedPath) {
  options.Writer = WriteThroughSqlite;
  if (!options.KeepOldAs.isEmpty() && QFileInfo(destination).isFile()) {
    if (failedPath) *failedPath = destination;
    if (const int error = CheckpointWholly(destination)) return error;
  }
  return CopyFileInChunks(source, destination, progress, options, failedPath);
}
