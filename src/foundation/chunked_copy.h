#pragma once
// A file copy for large files the user waits on (database backup and restore): written in
// chunks into a new file beside the destination, with progress and a cancel between chunks,
// synced to disk and only then renamed over the destination, so the destination is always
// either the old file or the whole copy. The file in the making (".<name>.<16 hex>.part") is
// held under an flock while it exists, so stale ones that a killed process left can be told
// from running ones and removed. Stateless apart from the file-call seam; any thread.
#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <functional>

// Called after each chunk with the bytes written and the source's size; false cancels the copy.
using CHUNK_PROGRESS = std::function<bool(int64_t done, int64_t total)>;

struct CHUNKED_COPY_OPTIONS {
  int64_t ChunkBytes = 1 << 20;
  // When not empty and the destination exists, the old destination is kept under this path
  // (replacing what was there) before the copy takes its place.
  QString KeepOldAs;
  // Called on the finished, synced copy (its temporary path) before it is renamed into place;
  // false leaves the destination as it was (the copy is removed).
  std::function<bool(const QString &tempPath)> Check;
  // When set, writes the copy of `source` into the new, empty temporary file in place of the
  // byte copy (a database copied through its own engine) and returns 0 or an errno; it sets
  // sourceFailed when the errno concerns reading the source rather than writing the copy. It
  // must close whatever it opened on the temporary file before it returns.
  std::function<int(const QString &source, const QString &tempPath, const CHUNK_PROGRESS &progress,
                    bool &sourceFailed)>
      Writer;
};

// What became of a copy: 0, ECANCELED (the progress said stop), ENOTRECOVERABLE (the check
// refused the copy), EINVAL (source and destination are one file, or the destination is no
// regular file), EACCES (the destination exists and is read-only), or the errno of the failure
// (ENOSPC, EIO, EROFS, ...). On anything but 0 the destination is untouched and nothing of the
// copy is left. failedPath receives the source or destination concerned. Stale copies in the
// destination's folder are removed first (RemoveStaleCopies).
int CopyFileInChunks(const QString &source, const QString &destination, const CHUNK_PROGRESS &progress,
                     const CHUNKED_COPY_OPTIONS &options = {}, QString *failedPath = nullptr);

// Removes from `folder` the copies in the making that no process holds any more (a killed copy's
// ".<name>.<16 hex>.part" and the "-journal", "-wal" or "-shm" files beside it): only regular
// files of this user under exactly that name, never through a link, never one that a running
// copy holds (its flock), never one that still has another name (a link kept of a live file).
// Answers the number of files removed.
int RemoveStaleCopies(const QString &folder);

// The user's words for an errno that a copy answered about `path` (its failedPath): what
// happened and where ("The disk is full: there is no room to write "/media/x/zep.backup".").
QString CopyErrorText(int error, const QString &path);

// Whether two paths name the same file (same device and inode, links followed); false when
// either does not exist.
bool IsSameFile(const QString &a, const QString &b);

// Test seam: the file-system calls through which the copy creates, writes, syncs and renames its
// files (a null entry is the system's own call). Set while no copy runs.
struct CHUNK_FILE_CALLS {
  int (*Create)(const char *path, int flags, mode_t mode) = nullptr;
  ssize_t (*Write)(int fd, const void *data, size_t size) = nullptr;
  int (*Sync)(int fd) = nullptr;
  int (*Rename)(const char *from, const char *to) = nullptr;
};
void SetChunkFileCalls(const CHUNK_FILE_CALLS &calls);
