#include "foundation/file_utils.h"

#include "foundation/clock.h"
#include "foundation/cruntime.h"
#include "foundation/edition.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

QString MakeTempFilePath(const QString &name, const QString &extension, bool unique) {
  const QString folder = GetTempFolder();
  if (folder.isEmpty()) return {};
  QString path;
  if (unique) {
    const uint32_t tick = uint32_t(CLOCK::TickMs());
    struct stat st;
    // The tick may not move between tries (or at all under a fixed clock): count on from it.
    for (uint32_t n = 0;; ++n) {
      path = folder + name + QString::number(tick + n) + u'.' + extension;
      if (::lstat(QFile::encodeName(path).constData(), &st) != 0) break;
    }
  } else {
    path = folder + name + u'.' + extension;
  }
  ::unlink(QFile::encodeName(path).constData());  // removes a link itself, never its target
  return path;
}

int CopyFileWithTimes(const QString &source, const QString &destination, int flags,
                      QString *pathConcerned) {
  if (pathConcerned) *pathConcerned = source;
  const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  if (pathConcerned) *pathConcerned = destination;
  const int mode = O_WRONLY | O_CREAT | O_CLOEXEC | ((flags & COPY_APPEND) ? O_APPEND : O_TRUNC);
  const int out = ::open(QFile::encodeName(destination).constData(), mode, 0666);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return e;
  }
  int error = 0;
  char buffer[1024];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    ssize_t done = 0;
    while (done < got) {
      const ssize_t put = ::write(out, buffer + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) break;
      done += put;
    }
    if (done < got) {
      error = errno ? errno : EIO;
      break;
    }
  }
  struct stat st;
  if (!error && (flags & COPY_WITH_TIMES) && ::fstat(in, &st) == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  ::close(in);
  if (::close(out) != 0 && !error) error = errno;
  return error;
}
