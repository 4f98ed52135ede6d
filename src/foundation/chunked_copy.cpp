#include "foundation/chunked_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <vector>

namespace {

std::atomic<CHUNK_WRITE_FUNCTION> WriteFunction{nullptr};

QByteArray Native(const QString &path) { return QFile::encodeName(path); }

int WriteAll(int fd, const char *data, size_t size) {
  const CHUNK_WRITE_FUNCTION write = WriteFunction.load();
  for (size_t done = 0; done < size;) {
    const ssize_t put = write ? write(fd, data + done, size - done) : ::write(fd, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    done += size_t(put);
  }
  return 0;
}

// A new file beside the destination, never through an existing name or link; fd or -errno.
int CreateBeside(const QString &destination, QString &path) {
  const QString folder = destination.left(destination.lastIndexOf(u'/') + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = folder + QStringLiteral(".%1.%2.part")
                        .arg(destination.mid(folder.size()))
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const int fd =
        ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

int CopyChunks(int in, int out, int64_t total, const CHUNKED_COPY_OPTIONS &options,
               const CHUNK_PROGRESS &progress) {
  std::vector<char> buffer(size_t(qMax<int64_t>(4096, options.ChunkBytes)));
  int64_t done = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (const int error = WriteAll(out, buffer.data(), size_t(got))) return error;
    done += got;
    if (progress && !progress(done, total)) return ECANCELED;
  }
}

int SyncFile(const QString &path) {
  const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fdatasync(fd) != 0 ? errno : 0;
  ::close(fd);
  return error;
}

void SyncFolderOf(const QString &path) {
  const QString folder = path.left(path.lastIndexOf(u'/') + 1);
  const int fd =
      ::open(folder.isEmpty() ? "." : Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Keeps the old destination under keepAs: a hard link (renamed into place, so keepAs is never
// half there), else a copy of its own.
int KeepOld(const QString &destination, const QString &keepAs) {
  QString temp;
  const int fd = CreateBeside(keepAs, temp);
  if (fd < 0) return -fd;
  ::close(fd);
  ::unlink(Native(temp).constData());
  if (::link(Native(destination).constData(), Native(temp).constData()) != 0) {
    return CopyFileInChunks(destination, keepAs, {});
  }
  if (::rename(Native(temp).constData(), Native(keepAs).constData()) != 0) {
    const int error = errno;
    ::unlink(Native(temp).constData());
    return error;
  }
  return 0;
}

}  // namespace

void SetChunkWriteFunction(CHUNK_WRITE_FUNCTION function) { WriteFunction.store(function); }

bool IsSameFile(const QString &a, const QString &b) {
  struct stat sa {
  }, sb{};
  if (::stat(Native(a).constData(), &sa) != 0 || ::stat(Native(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int CopyFileInChunks(const QString &source, const QString &destination, const CHUNK_PROGRESS &progress,
                     const CHUNKED_COPY_OPTIONS &options, QString *failedPath) {
  if (failedPath) *failedPath = source;
  const int in = ::open(Native(source).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat from {};
  if (::fstat(in, &from) != 0 || !S_ISREG(from.st_mode)) {
    const int error = S_ISREG(from.st_mode) ? errno : EINVAL;
    ::close(in);
    return error;
  }
  if (failedPath) *failedPath = destination;
  struct stat to {};
  const bool exists = ::stat(Native(destination).constData(), &to) == 0;
  if (exists && (!S_ISREG(to.st_mode) || (to.st_dev == from.st_dev && to.st_ino == from.st_ino))) {
    ::close(in);
    return EINVAL;
  }
  QString temp;
  const int out = CreateBeside(destination, temp);
  if (out < 0) {
    ::close(in);
    return -out;
  }
  // The copy gets the permissions of the file it replaces, or those of a new file.
  if (exists) {
    ::fchmod(out, to.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(out, 0666 & ~mask);
  }
  int error = 0;
  if (options.Writer) {
    ::close(in);
    if (::close(out) != 0) error = errno;
    if (!error) error = options.Writer(source, temp, progress);
    if (!error) error = SyncFile(temp);
  } else {
    error = CopyChunks(in, out, int64_t(from.st_size), options, progress);
    ::close(in);
    if (!error && ::fdatasync(out) != 0) error = errno;
    if (::close(out) != 0 && !error) error = errno;
  }
  if (!error && options.Check && !options.Check(temp)) error = ENOTRECOVERABLE;
  if (!error && exists && !options.KeepOldAs.isEmpty()) error = KeepOld(destination, options.KeepOldAs);
  if (!error && ::rename(Native(temp).constData(), Native(destination).constData()) != 0) error = errno;
  if (error) {
    ::unlink(Native(temp).constData());
    return error;
  }
  SyncFolderOf(destination);
  return 0;
}
