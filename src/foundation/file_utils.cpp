#include "foundation/file_utils.h"

#include "foundation/clock.h"
#include "foundation/cruntime.h"
#include "foundation/edition.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace {

bool IsAsciiGraphic(uint8_t b) { return (b >= 0x20 && b <= 0x7E) || b == '\t' || b == '\r' || b == '\n'; }

// Our stand-in for the platform's UTF-16 judgement: no NUL units, no broken surrogate pairs,
// and either many units with a zero high byte (Latin text) or, after a byte-order mark, units
// that do not read as pairs of ASCII characters (so "\xFF\xFEabc" in code page 1252 stays 8-bit).
bool LooksLikeUtf16(QByteArrayView bytes, bool afterMark) {
  const qsizetype units = bytes.size() / 2;
  if (units == 0) return false;
  qsizetype zeroHigh = 0;
  qsizetype asciiPairs = 0;
  bool pendingHigh = false;
  for (qsizetype i = 0; i < units; ++i) {
    const uint8_t lo = uint8_t(bytes[2 * i]);
    const uint8_t hi = uint8_t(bytes[2 * i + 1]);
    const char16_t u = char16_t(lo | (hi << 8));
    if (u == 0) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (pendingHigh) return false;
      pendingHigh = true;
      continue;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) {
      if (!pendingHigh) return false;
      pendingHigh = false;
      continue;
    }
    if (pendingHigh) return false;
    if (hi == 0) ++zeroHigh;
    if (IsAsciiGraphic(lo) && IsAsciiGraphic(hi)) ++asciiPairs;
  }
  // A pair cut off by the 1,024-byte window is not a fault.
  if (zeroHigh * 2 >= units) return true;
  return afterMark && asciiPairs * 2 < units;
}

}  // namespace

bool IsUnicodeText(QByteArrayView bytes, bool *hasByteOrderMark) {
  if (hasByteOrderMark) *hasByteOrderMark = false;
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    if (!LooksLikeUtf16(bytes.sliced(2), true)) return false;
    if (hasByteOrderMark) *hasByteOrderMark = true;
    return true;
  }
  return LooksLikeUtf16(bytes, false);
}

bool IsUnicodeTextFile(const QString &path, bool *hasByteOrderMark) {
  if (hasByteOrderMark) *hasByteOrderMark = false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(1024);
  if (head.size() < 3) return false;
  return IsUnicodeText(head, hasByteOrderMark);
}

namespace {

// The absolute, cleaned form of a path after one final '/' is removed.
QString AbsoluteForSplit(const QString &path) {
  if (path.isEmpty()) return {};
  QString p = path;
  if (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  return QDir::cleanPath(QDir::current().absoluteFilePath(p));
}

}  // namespace

QString GetPathFolder(const QString &path, bool dropFinalSlash) {
  const QString abs = AbsoluteForSplit(path);
  if (abs.isEmpty()) return {};
  QString folder = abs.left(abs.lastIndexOf(u'/') + 1);
  if (dropFinalSlash && folder.size() > 1) folder.chop(1);
  return folder;
}

QString GetPathFileName(const QString &path) {
  const QString abs = AbsoluteForSplit(path);
  return abs.mid(abs.lastIndexOf(u'/') + 1);
}

QString GetPathBaseName(const QString &path) {
  const QString name = GetPathFileName(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.left(dot) : name;
}

QString GetPathExtension(const QString &path) {
  const QString name = GetPathFileName(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? CRT::FoldCase(QStringView(name).mid(dot + 1)) : QString();
}

bool MakePrivateFolder(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  // Checked on an open descriptor, so a link swapped in after the check cannot be what we vet.
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

QString GetTempFolder() {
  static std::mutex lock;
  static QString folder;
  std::lock_guard<std::mutex> guard(lock);
  if (!folder.isEmpty()) return folder;
  const QString base = QDir::tempPath() + u'/' + QString::fromLatin1(EDITION::Brand).toLower() +
                       u'-' + QString::fromLatin1(EDITION::Product).toLower() + u'-' +
                       QString::number(::geteuid());
  if (MakePrivateFolder(base)) {
    folder = base + u'/';
    return folder;
  }
  // Someone else holds the usual name (or planted a link there): take a fresh folder of our own.
  QByteArray pattern = QFile::encodeName(base + QStringLiteral("-XXXXXX"));
  if (::mkdtemp(pattern.data())) folder = QFile::decodeName(pattern) + u'/';
  return folder;
}

QString CreateTempFile(const QString &prefix) {
  static std::atomic<uint32_t> sequence{0};
  const QString folder = GetTempFolder();
  if (folder.isEmpty()) return {};
  const QString head = folder + prefix.left(3);
  // Names start at the tick (as the system's temporary names do) and count up past any name
  // that exists, whatever it is.
  const uint32_t start = uint32_t(CLOCK::TickMs()) + sequence.fetch_add(1);
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const uint32_t n = (start + i) & 0xFFFF;
    if (n == 0) continue;
    const QString path = head + QString::number(n, 16).toUpper().rightJustified(4, u'0') +
                         QStringLiteral(".tmp");
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

namespace {

// One name inside a folder: no '/', no NUL, and not "." or "..".
bool IsOneComponent(const QString &name) {
  return !name.contains(u'/') && !name.contains(QChar(0)) && name != QLatin1String(".") &&
         name != QLatin1String("..");
}

}  // namespace

QString MakeTempFilePath(const QString &name, const QString &extension, bool unique) {
  // The name may come from data (an export takes a window title) and whatever is at the path is
  // removed: it must name something inside the private folder and nothing else.
  if (!IsOneComponent(name) || !IsOneComponent(extension + u'x')) return {};
  const QString folder = GetTempFolder();
  if (folder.isEmpty()) return {};
  QString file;
  if (unique) {
    const uint32_t tick = uint32_t(CLOCK::TickMs());
    struct stat st;
    // The tick may not move between tries (or at all under a fixed clock): count on from it.
    for (uint32_t n = 0;; ++n) {
      file = name + QString::number(tick + n) + u'.' + extension;
      if (::lstat(QFile::encodeName(folder + file).constData(), &st) != 0) break;
    }
  } else {
    file = name + u'.' + extension;
  }
  if (!IsOneComponent(file)) return {};
  const QString path = folder + file;
  ::unlink(QFile::encodeName(path).constData());  // removes a link itself, never its target
  return path;
}

namespace {

// Copies what is left of one open file onto another in blocks of 1,024 bytes; 0 or the errno.
int CopyRest(int in, int out) {
  char buffer[1024];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      if (put == 0) return EIO;
      done += put;
    }
  }
}

// The file a copy replaces: the destination, or the file its link names. exists tells whether
// there is one (st then describes it); 0 or the errno.
int FindTarget(const QString &destination, QString &target, struct stat &st, bool &exists) {
  target = destination;
  exists = false;
  const QByteArray native = QFile::encodeName(destination);
  if (::lstat(native.constData(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISLNK(st.st_mode)) {
    char *real = ::realpath(native.constData(), nullptr);
    if (!real) return errno;
    target = QFile::decodeName(real);
    ::free(real);
    if (::stat(QFile::encodeName(target).constData(), &st) != 0) return errno;
  }
  exists = true;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // A device or pipe is no file to replace.
  if (!S_ISREG(st.st_mode)) return EINVAL;
  // Replacing goes through the folder; the file's own permission still decides, as for a write.
  return ::access(QFile::encodeName(target).constData(), W_OK) == 0 ? 0 : errno;
}

// A new, empty file beside the target with the permissions a new file gets; its descriptor, or
// the negated errno.
int CreateBeside(const QString &folder, QString &path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = folder + QStringLiteral(".copy-%1.tmp")
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

// Fills the new file: the target's old bytes first when appending, then the source; it takes the
// target's owner and permissions, the source's times when asked, and is on disk before it counts.
int FillReplacement(int in, const struct stat &source, int out, const QString &target, bool exists,
                    const struct stat &old, int flags) {
  if (exists) {
    // Only the administrator gives files away; otherwise the copy is the caller's own.
    [[maybe_unused]] const int owned = ::fchown(out, old.st_uid, old.st_gid);
    if (::fchmod(out, old.st_mode & 07777) != 0) return errno;
  }
  if (exists && (flags & COPY_APPEND)) {
    const int previous = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
    if (previous < 0) return errno;
    const int error = CopyRest(previous, out);
    ::close(previous);
    if (error) return error;
  }
  if (const int error = CopyRest(in, out)) return error;
  if (flags & COPY_WITH_TIMES) {
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(out, times);
  }
  return ::fsync(out) == 0 ? 0 : errno;
}

void SyncFolder(const QString &folder) {
  const int fd = ::open(folder.isEmpty() ? "." : QFile::encodeName(folder).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes a whole new file beside the target and renames it over the target, so the target is
// either the old file or the finished copy, never part of one.
int ReplaceWithCopy(int in, const QString &destination, int flags) {
  struct stat source {};
  if (::fstat(in, &source) != 0) return errno;
  QString target;
  struct stat old {};
  bool exists = false;
  const int found = FindTarget(destination, target, old, exists);
  // The same file under another name (a link, a hard link) would be emptied by its own copy.
  if (exists && old.st_dev == source.st_dev && old.st_ino == source.st_ino) return EINVAL;
  if (found) return found;
  const QString folder = target.left(target.lastIndexOf(u'/') + 1);
  QString temp;
  const int out = CreateBeside(folder, temp);
  if (out < 0) return -out;
  int error = FillReplacement(in, source, out, target, exists, old, flags);
  if (::close(out) != 0 && !error) error = errno;
  if (!error && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    error = errno;
  }
  if (error) {
    ::unlink(QFile::encodeName(temp).constData());
    return error;
  }
  SyncFolder(folder);
  return 0;
}

}  // namespace

int CopyFileWithTimes(const QString &source, const QString &destination, int flags, QString *pathConcerned) {
  if (pathConcerned) *pathConcerned = source;
  const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  if (pathConcerned) *pathConcerned = destination;
  const int error = ReplaceWithCopy(in, destination, flags);
  ::close(in);
  return error;
}
