#include "foundation/chunked_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "foundation/window_helpers.h"

namespace {

std::atomic<decltype(CHUNK_FILE_CALLS::Create)> CreateCall{nullptr};
std::atomic<decltype(CHUNK_FILE_CALLS::Write)> WriteCall{nullptr};
std::atomic<decltype(CHUNK_FILE_CALLS::Sync)> SyncCall{nullptr};
std::atomic<decltype(CHUNK_FILE_CALLS::Rename)> RenameCall{nullptr};

QByteArray Native(const QString &path) { return QFile::encodeName(path); }

int OpenNew(const QByteArray &path, int flags, mode_t mode) {
  const auto call = CreateCall.load();
  return call ? call(path.constData(), flags, mode) : ::open(path.constData(), flags, mode);
}

int Sync(int fd) {
  const auto call = SyncCall.load();
  return call ? call(fd) : ::fdatasync(fd);
}

int Rename(const QByteArray &from, const QByteArray &to) {
  const auto call = RenameCall.load();
  return call ? call(from.constData(), to.constData()) : ::rename(from.constData(), to.constData());
}

int WriteAll(int fd, const char *data, size_t size) {
  const auto write = WriteCall.load();
  for (size_t done = 0; done < size;) {
    const ssize_t put = write ? write(fd, data + done, size - done) : ::write(fd, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    done += size_t(put);
  }
  return 0;
}

QString FolderOf(const QString &path) { return path.left(path.lastIndexOf(u'/') + 1); }

// The name of a copy in the making beside `destination`.
QString PartName(const QString &destination) {
  const QString folder = FolderOf(destination);
  return folder + QStringLiteral(".%1.%2.part")
                      .arg(destination.mid(folder.size()))
                      .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// Such a name, or the name of a journal SQLite keeps beside one (captured).
const QRegularExpression &PartPattern() {
  static const QRegularExpression pattern(
      QStringLiteral("^\\..+\\.[0-9a-f]{16}\\.part(-journal|-wal|-shm)?$"));
  return pattern;
}

const char *const kSideSuffixes[] = {"-journal", "-wal", "-shm"};

bool IsSameInode(int fd, const QByteArray &path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// The parts this process holds: its own flock would not keep them from its own cleaning, and
// opening and closing one of them here would drop the POSIX locks SQLite holds on it.
std::mutex &HeldMutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<std::pair<dev_t, ino_t>> &HeldParts() {
  static std::set<std::pair<dev_t, ino_t>> parts;
  return parts;
}
bool IsHeldHere(const struct stat &st) {
  const std::lock_guard<std::mutex> lock(HeldMutex());
  return HeldParts().count({st.st_dev, st.st_ino}) != 0;
}

// A copy in the making: its file, open and held, until it is renamed into place or removed.
class PART_FILE {
 public:
  ~PART_FILE() { Close(); }
  // Creates a new file beside the destination, never through an existing name or link; 0 or
  // an errno.
  int Create(const QString &destination) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      Path = PartName(destination);
      const QByteArray name = Native(Path);
      Fd = OpenNew(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (Fd < 0) {
        if (errno == EEXIST) continue;
        return errno;
      }
      // Another process cleaning stale copies may have found the new file before it was locked:
      // it is ours only while its name still leads to it under our lock. Where the file system
      // has no locks it goes unlocked (and no cleaning takes it, as none can lock it either).
      const bool busy = ::flock(Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      struct stat st {};
      if (!busy && IsSameInode(Fd, name) && ::fstat(Fd, &st) == 0) {
        Inode = {st.st_dev, st.st_ino};
        const std::lock_guard<std::mutex> lock(HeldMutex());
        HeldParts().insert(Inode);
        return 0;
      }
      ::close(Fd);
      Fd = -1;
    }
    return EEXIST;
  }
  // Removes the file and whatever SQLite left beside it.
  void Remove() {
    const QByteArray name = Native(Path);
    ::unlink(name.constData());
    for (const char *suffix : kSideSuffixes) ::unlink((name + suffix).constData());
  }
  void Close() {
    if (Fd < 0) return;
    {
      const std::lock_guard<std::mutex> lock(HeldMutex());
      HeldParts().erase(Inode);
    }
    ::close(Fd);
    Fd = -1;
  }
  int Fd = -1;
  QString Path;

 private:
  std::pair<dev_t, ino_t> Inode{};
};

// A part or journal file this user made under its own single name, seen without following links.
bool IsOwnLoneFile(const QByteArray &path, struct stat &st) {
  return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
         st.st_nlink == 1;
}

bool RemoveIfStale(const QByteArray &path) {
  struct stat st {};
  if (!IsOwnLoneFile(path, st) || IsHeldHere(st)) return false;
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Held by nobody: the process that made it is gone. The name is checked again under the lock,
  // so a file renamed into place meanwhile is never touched.
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsSameInode(fd, path)) removed = ::unlink(path.constData()) == 0;
  ::close(fd);
  return removed;
}

int CopyChunks(int in, int out, int64_t total, const CHUNKED_COPY_OPTIONS &options,
               const CHUNK_PROGRESS &progress, bool &sourceFailed) {
  std::vector<char> buffer(size_t(qMax<int64_t>(4096, options.ChunkBytes)));
  int64_t done = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      sourceFailed = true;
      return errno;
    }
    if (got == 0) return 0;
    if (const int error = WriteAll(out, buffer.data(), size_t(got))) return error;
    done += got;
    if (progress && !progress(done, total)) return ECANCELED;
  }
}

void SyncFolderOf(const QString &path) {
  const QString folder = FolderOf(path);
  const int fd =
      ::open(folder.isEmpty() ? "." : Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Keeps the old destination under keepAs: a hard link renamed into place (so keepAs is never
// half there; while the link has both names no cleaning takes it), else a copy of its own.
int KeepOld(const QString &destination, const QString &keepAs) {
  const QByteArray from = Native(destination);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray link = Native(PartName(keepAs));
    if (::link(from.constData(), link.constData()) != 0) {
      if (errno == EEXIST) continue;
      return CopyFileInChunks(destination, keepAs, {});
    }
    if (Rename(link, Native(keepAs)) == 0) return 0;
    const int error = errno;
    ::unlink(link.constData());
    return error;
  }
  return EEXIST;
}

// 0 when the user may replace the existing file. Its write permission is read from its mode as
// well, as the platform's own file copy refuses a read-only destination (and access() lets root
// write anything).
int ReplaceableError(const QByteArray &path, const struct stat &st) {
  if (::access(path.constData(), W_OK) != 0) return errno;
  return (st.st_mode & 0222) != 0 ? 0 : EACCES;
}

}  // namespace

void SetChunkFileCalls(const CHUNK_FILE_CALLS &calls) {
  CreateCall.store(calls.Create);
  WriteCall.store(calls.Write);
  SyncCall.store(calls.Sync);
  RenameCall.store(calls.Rename);
}

QString CopyErrorText(int error, const QString &path) {
  const QString quoted = u'"' + path + u'"';
  switch (error) {
    case ENOSPC:
      return QStringLiteral("The disk is full: there is no room to write %1.").arg(quoted);
    case EDQUOT:
      return QStringLiteral("Your disk quota is used up: there is no room to write %1.").arg(quoted);
    case EFBIG:
      return QStringLiteral("%1 would grow larger than the disk or the system allows.").arg(quoted);
    case EROFS:
      return QStringLiteral("%1 is on a read-only disk.").arg(quoted);
    case EACCES:
    case EPERM:
      return QStringLiteral("%1 is read-only, or you may not write there.").arg(quoted);
    case EIO:
      return QStringLiteral("The disk reported an input/output error with %1.").arg(quoted);
    case ENOENT:
      return QStringLiteral("%1 or its folder was not found.").arg(quoted);
    case EINVAL:
      return QStringLiteral("%1 is no file that can be replaced.").arg(quoted);
    case EBUSY:
      return QStringLiteral("%1 is in use by another program.").arg(quoted);
    case ENOTRECOVERABLE:
      return QStringLiteral("%1 is not a whole database; it may be damaged.").arg(quoted);
    case ENOMEM:
      return QStringLiteral("There was not enough memory to copy %1.").arg(quoted);
    default:
      return QStringLiteral("Copying %1 failed: %2.").arg(quoted, GetSystemErrorText(error));
  }
}

bool IsSameFile(const QString &a, const QString &b) {
  struct stat sa {
  }, sb{};
  if (::stat(Native(a).constData(), &sa) != 0 || ::stat(Native(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int RemoveStaleCopies(const QString &folder) {
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  const QStringList names =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  int removed = 0;
  QList<QByteArray> sideFiles;
  for (const QString &name : names) {
    const QRegularExpressionMatch match = PartPattern().match(name);
    if (!match.hasMatch()) continue;
    const QByteArray path = Native(dir.filePath(name));
    if (match.capturedLength(1) > 0)
      sideFiles << path;
    else if (RemoveIfStale(path))
      ++removed;
  }
  // A journal beside a part is stale once its part is gone: SQLite makes it only while the
  // part exists and its copy runs.
  for (const QByteArray &path : sideFiles) {
    struct stat st {
    }, part{};
    const QByteArray partPath = path.left(path.lastIndexOf(".part") + 5);
    if (IsOwnLoneFile(path, st) && ::lstat(partPath.constData(), &part) != 0 && errno == ENOENT &&
        ::unlink(path.constData()) == 0)
      ++removed;
  }
  return removed;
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
  const QByteArray target = Native(destination);
  const bool exists = ::stat(target.constData(), &to) == 0;
  int error = 0;
  if (exists && (!S_ISREG(to.st_mode) || (to.st_dev == from.st_dev && to.st_ino == from.st_ino)))
    error = EINVAL;
  else if (exists)
    error = ReplaceableError(target, to);
  if (error) {
    ::close(in);
    return error;
  }
  RemoveStaleCopies(FolderOf(destination));
  PART_FILE part;
  if ((error = part.Create(destination)) != 0) {
    ::close(in);
    return error;
  }
  // The copy gets the permissions of the file it replaces, or those of a new file.
  if (exists) {
    ::fchmod(part.Fd, to.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(part.Fd, 0666 & ~mask);
  }
  bool sourceFailed = false;
  if (options.Writer) {
    ::close(in);
    error = options.Writer(source, part.Path, progress, sourceFailed);
  } else {
    error = CopyChunks(in, part.Fd, int64_t(from.st_size), options, progress, sourceFailed);
    ::close(in);
  }
  if (!error && Sync(part.Fd) != 0) error = errno;
  if (!error && options.Check && !options.Check(part.Path)) error = ENOTRECOVERABLE;
  if (!error && exists && !options.KeepOldAs.isEmpty()) {
    error = KeepOld(destination, options.KeepOldAs);
    if (error && failedPath) *failedPath = options.KeepOldAs;
  }
  if (!error && Rename(Native(part.Path), target) != 0) error = errno;
  if (error) {
    part.Remove();
    if (sourceFailed && failedPath) *failedPath = source;
    return error;
  }
  part.Close();
  SyncFolderOf(destination);
  return 0;
}
