// Folder maintenance of file_utils.h: purging and archiving files by age, volume tests.
#include "foundation/clock.h"
#include "foundation/file_utils.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace {

// First applies to the folder being listed, Rest is handed down to its subfolders.
struct PATTERNS {
  QString First;
  QString Rest;
};

// Patterns are separated by tabs, one per depth: "a*\tb*" uses "a*" at the top and "b*" below. The
// last pattern serves all deeper levels, since a list without a tab is returned as its own Rest.
PATTERNS SplitPatterns(const QString &list) {
  const qsizetype tab = list.indexOf(u'\t');
  if (tab < 0) return {list, list};
  return {list.left(tab), list.mid(tab + 1)};
}

// The listing of one level: entries matching the pattern, in name order; "*.*" is every name.
QFileInfoList List(const QString &folder, const QString &pattern) {
  QDir dir(folder);
  // QDir would take "*.*" literally and leave out names without a dot.
  const QString p = pattern == u"*.*" ? QStringLiteral("*") : pattern;
  return dir.entryInfoList({p}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDir::Name);
}

bool IsFolderToEnter(const QFileInfo &info) {
  return info.isDir() && !info.isSymLink() && !info.fileName().startsWith(u'.');
}

QDate LocalDate(const QDateTime &t) { return t.toLocalTime().date(); }

// Counts local calendar days, not spans of 24 hours: a file changed at 23:59 is one day old two
// minutes later. An age of 0 or less accepts any file, even one dated in the future.
bool OldEnough(const QFileInfo &info, int ageDays) {
  if (ageDays <= 0) return true;
  const QDate today =
      LocalDate(QDateTime::fromSecsSinceEpoch(CLOCK::Now().Seconds));
  return LocalDate(info.lastModified()).daysTo(today) >= ageDays;
}

// The month is padded to two digits, so March 2024 gives "2024-03" and the folder names sort by
// time.
QString YearMonth(const QFileInfo &info) {
  const QDate d = LocalDate(info.lastModified());
  return QString::number(d.year()) + u'-' + QString::number(d.month()).rightJustified(2, u'0');
}

}  // namespace

// Returns how many files, links and folders were really removed. With doDelete false nothing is
// touched: the callback still gets each file that qualifies, with false, and the count stays 0.
int PurgeFiles(const QString &folder, const QString &patterns, int ageDays, bool recurse,
               const PURGE_CALLBACK &callback, bool doDelete) {
  const PATTERNS p = SplitPatterns(patterns);
  int count = 0;
  for (const QFileInfo &info : List(folder, p.First)) {
    const QString path = folder + u'/' + info.fileName();
    bool goOn = true;
    if (!info.isDir() || info.isSymLink()) {
      if (!OldEnough(info, ageDays)) continue;
      // A link is removed itself; its target is never touched.
      const bool done = doDelete && QFile::remove(path);
      if (callback) goOn = callback(path, done);
      if (done) ++count;
    } else if (recurse && IsFolderToEnter(info)) {
      count += PurgeFiles(path, p.Rest, ageDays, recurse, callback, doDelete);
      // rmdir takes only an empty folder, so one that still holds younger or unmatched files
      // stays, without a callback.
      if (doDelete && QDir().rmdir(path)) {
        if (callback) goOn = callback(path, true);
        ++count;
      }
    }
    // Tested after counting, so the entry at which the callback asked to stop is included.
    if (!goOn) break;
  }
  return count;
}

int PurgeAllFiles(const QString &folder, bool recurse, const PURGE_CALLBACK &callback,
                  bool doDelete) {
  return PurgeFiles(folder, QStringLiteral("*.*"), 0, recurse, callback, doDelete);
}

int PurgeMatchingFiles(const QString &folder, const QString &patterns, bool recurse,
                       const PURGE_CALLBACK &callback, bool doDelete) {
  return PurgeFiles(folder, patterns, 0, recurse, callback, doDelete);
}

int PurgeOldFiles(const QString &folder, int ageDays, bool recurse, const PURGE_CALLBACK &callback,
                  bool doDelete) {
  return PurgeFiles(folder, QStringLiteral("*.*"), ageDays, recurse, callback, doDelete);
}

int MoveFilesByAge(const QString &source, const QString &destination, const QString &patterns,
                   int ageDays, bool recurse, bool byYearMonth, const MOVE_CALLBACK &callback,
                   bool doMove) {
  // True only when mkdir really made the folder, so the rmdir at the end never takes away one that
  // was there before. The folder is made in a trial run too and, being empty, goes again.
  const bool createdHere = QDir().mkdir(destination);
  const PATTERNS p = SplitPatterns(patterns);
  int count = 0;
  for (const QFileInfo &info : List(source, p.First)) {
    const QString from = source + u'/' + info.fileName();
    bool goOn = true;
    if (!info.isDir() || info.isSymLink()) {
      if (!OldEnough(info, ageDays)) continue;
      QString to = destination + u'/' + info.fileName();
      if (byYearMonth) {
        const QString month = destination + u'/' + YearMonth(info);
        if (doMove) QDir().mkdir(month);
        to = month + u'/' + info.fileName();
      }
      // QFile::rename does not overwrite: when the target name exists, the file stays in the
      // source and is reported as not done.
      const bool done = doMove && QFile::rename(from, to);
      if (callback) goOn = callback(from, to, done);
      if (done) ++count;
    } else if (recurse && IsFolderToEnter(info)) {
      // A subfolder goes under the year-month of its own last change.
      const QString month = byYearMonth ? destination + u'/' + YearMonth(info) : QString();
      // The nested call sorts by month again below this folder: a subfolder "sub" changed in March
      // 2024 can give "2024-03/sub/2024-02/file".
      const QString to = (byYearMonth ? month : destination) + u'/' + info.fileName();
      if (doMove) {
        if (byYearMonth) QDir().mkdir(month);
        // Made before the nested call, whose own mkdir then fails, so clearing away an unused
        // target is left to this level.
        QDir().mkdir(to);
      }
      const int moved =
          MoveFilesByAge(from, to, p.Rest, ageDays, recurse, byYearMonth, callback, doMove);
      count += moved;
      if (doMove) {
        // Nothing moved: the new folders go again, though rmdir spares a month folder that already
        // holds something. Otherwise the source folder goes, if it is now empty.
        if (moved == 0) {
          QDir().rmdir(to);
          if (byYearMonth) QDir().rmdir(month);
        } else {
          QDir().rmdir(from);
        }
      }
    }
    if (!goOn) break;
  }
  if (createdHere) QDir().rmdir(destination);
  return count;
}

int MoveAllFilesByAge(const QString &source, const QString &destination, int ageDays,
                      bool recurse, bool byYearMonth, const MOVE_CALLBACK &callback, bool doMove) {
  return MoveFilesByAge(source, destination, QStringLiteral("*.*"), ageDays, recurse, byYearMonth,
                        callback, doMove);
}

bool SupportsLongFileNames(const QString &path) {
  struct statvfs vfs;
  const QString abs = QDir::current().absoluteFilePath(path.isEmpty() ? QStringLiteral(".") : path);
  // A path that statvfs cannot query counts as not supporting long names. A name limit of 255
  // gives true, one of exactly 12 gives false.
  if (::statvfs(QFile::encodeName(abs).constData(), &vfs) != 0) return false;
  return vfs.f_namemax > 12;
}

char16_t FindNthCdDrive(int) { return 0; }
