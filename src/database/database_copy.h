#pragma once
// A consistent copy of an SQLite database file, also while other connections use it: SQLite's
// backup interface reads the database page by page under its own locks, write-ahead log
// included, so the copy is one committed state of the database, never the bare file (which in
// WAL mode may lack the latest commits). Backup and restore copy through it. Any thread.
#include <QString>
#include <QStringList>

#include "foundation/chunked_copy.h"

// CopyFileInChunks (the same results, options and guarantees: a new file beside the destination,
// checked, synced and renamed into place) with the copy made through SQLite. The copy is one
// self-contained file in rollback-journal mode, whatever the source's mode: it opens read-only
// anywhere, with nothing beside it. Before an old destination is kept under options.KeepOldAs,
// the commits still in its write-ahead log are moved into it, so the kept file is the whole old
// database (EBUSY, nothing changed, when another connection keeps that from finishing).
// ENOTRECOVERABLE when the source is no SQLite database; the errno of the file system where
// SQLite tells it (ENOSPC, EFBIG, EIO, EROFS, ...).
int CopyDatabaseFile(const QString &source, const QString &destination, const CHUNK_PROGRESS &progress,
                     CHUNKED_COPY_OPTIONS options = {}, QString *failedPath = nullptr);

// Whether a file is a whole SQLite database holding every one of the tables (names compared
// without case): "pragma integrity_check" answers ok. Read-only: nothing in or beside the file
// is made or changed.
bool IsWholeDatabaseFile(const QString &file, const QStringList &tables);
