#pragma once
// A file copy for large files the user waits on (database backup and restore): written in
// chunks into a new file beside the destination, with progress and a cancel between chunks,
// synced to disk and only then renamed over the destination, so the destination is always
// either the old file or the whole copy. Stateless apart from the write seam; any thread.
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
  // byte copy (a database copied through its own engine) and returns 0 or an errno.
  std::function<int(const QString &source, const QString &tempPath, const CHUNK_PROGRESS &progress)> Writer;
};

// What became of a copy: 0, ECANCELED (the progress said stop), ENOTRECOVERABLE (the check
// refused the copy), EINVAL (source and destination are one file, or the destination is no
// regular file), or the errno of the failure. On anything but 0 the destination is untouched
// and no temporary file is left. failedPath receives the source or destination concerned.
int CopyFileInChunks(const QString &source, const QString &destination, const CHUNK_PROGRESS &progress,
                     const CHUNKED_COPY_OPTIONS &options = {}, QString *failedPath = nullptr);

// Whether two paths name the same file (same device and inode, links followed); false when
// either does not exist.
bool IsSameFile(const QString &a, const QString &b);

// Test seam: the write call of the copy (null restores ::write).
using CHUNK_WRITE_FUNCTION = ssize_t (*)(int fd, const void *data, size_t size);
void SetChunkWriteFunction(CHUNK_WRITE_FUNCTION function);
