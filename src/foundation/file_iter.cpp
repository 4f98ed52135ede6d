/*
 * Walks a directory tree with an explicit stack of levels, the last of which is Current. When
 * recursing, each directory is read twice: pass 1 hands out the matching names, pass 2 looks for
 * subdirectories, so a directory's own matches come before those below it. Search reads entries
 * until it has a match, a subdirectory or the end, and Next pushes a level for each subdirectory
 * and searches on. The accessors read the entry last stored in Current, so their answers change
 * with each Next.
 */
#include "foundation/file_iter.h"

#include "foundation/cruntime.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// One directory being listed.
struct FILEITER::INFO {
  // True until the listing for the current pass is opened; setting it again makes Search read the
  // directory from its beginning.
  bool Start = true;
  int16_t Pass = 1;  // 1 the pattern, 2 every name (to find subdirectories)
  QString Directory;  // absolute, ending with '/'
  DIR *Listing = nullptr;
  QString Name;  // the entry found last
  bool IsDir = false;
  bool IsLink = false;
};

bool MatchesFilePattern(QStringView name, QStringView pattern) {
  if (pattern == u"*.*" || pattern == u"*") return true;
  // Iterative wildcard match with one backtrack point for the last '*'.
  qsizetype n = 0;
  qsizetype p = 0;
  // Where the last '*' stood and how far it reaches. With "*.ttf" and "a.b.ttf" the first dot
  // matches, 'b' fails against 't', and the star then takes one character more until the second
  // dot fits.
  qsizetype starP = -1;
  qsizetype starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' ||
                CRT::FoldAscii(pattern[p].unicode()) == CRT::FoldAscii(name[n].unicode()))) {
      ++p;
      ++n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

FILEITER::FILEITER(const QString &directory, const QString &pattern, uint32_t flags)
    : Flags(flags), Pattern(pattern) {
  // Made absolute once, so a later change of the current directory does not move the walk. The
  // cleaned path ends with '/' only for the root.
  QString dir = QDir::cleanPath(
      QDir::current().absoluteFilePath(directory.isEmpty() ? QStringLiteral(".") : directory));
  if (!dir.endsWith(u'/')) dir += u'/';
  Current = new INFO;
  Current->Directory = dir;
  Levels.Insert(Current);
  // Must come before Next, which returns at once while End is set.
  End = false;
  Next();
}

FILEITER::~FILEITER() {
  while (Levels.GetCount() > 0) PopLevel();
}

// Frees the deepest level and returns to its parent, whose listing is still open in pass 2 and
// goes on after the subdirectory just finished. Current becomes null when no level is left.
void FILEITER::PopLevel() {
  const int last = Levels.GetCount() - 1;
  INFO *level = *Levels.GetAt(last);
  if (level->Listing) closedir(level->Listing);
  delete level;
  Levels.RemoveAt(last);
  Current = Levels.GetCount() > 0 ? *Levels.GetAt(Levels.GetCount() - 1) : nullptr;
}

void FILEITER::Next() {
  if (End) return;
  for (;;) {
    // Descend into the subdirectory that pass 2 stopped at (never through a link).
    if (!Current->Start && Current->Pass == 2 && Current->IsDir && !Current->IsLink &&
        (Flags & FILEITER_RECURSE)) {
      INFO *level = new INFO;
      level->Directory = Current->Directory + Current->Name + u'/';
      Levels.Insert(level);
      Current = level;
    }
    if (!Search()) return;  // a match, or the end
  }
}

// Searches the next entry. False when it stopped at a match (or at the end); true when it
// stopped at a subdirectory to descend into.
bool FILEITER::Search() {
  for (;;) {
    INFO *level = Current;
    if (level->Start) {
      level->Start = false;
      // A directory that cannot be opened leaves a null listing and is treated as an empty one.
      level->Listing = opendir(QFile::encodeName(level->Directory).constData());
    }
    struct dirent *entry = level->Listing ? readdir(level->Listing) : nullptr;
    if (entry) {
      const QString name = QFile::decodeName(entry->d_name);
      if (name == u"." || name == u"..") continue;
      struct stat st;
      const int dirFd = dirfd(level->Listing);
      bool isLink = entry->d_type == DT_LNK;
      bool isDir = entry->d_type == DT_DIR;
      // Some file systems do not report the entry type, and a link needs a second look that
      // follows it to learn whether it names a directory. A dangling link counts as no directory.
      if (entry->d_type == DT_UNKNOWN || isLink) {
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
          isLink = S_ISLNK(st.st_mode);
        isDir = fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      }
      level->Name = name;
      level->IsDir = isDir;
      level->IsLink = isLink;
      if (level->Pass == 1) {
        if (!MatchesFilePattern(name, Pattern)) continue;
        if (isDir && !(Flags & FILEITER_DIRECTORIES)) continue;
        End = false;
        return false;
      }
      if (isDir && !isLink) return true;
      continue;
    }
    // This level's listing is exhausted.
    if (level->Listing) closedir(level->Listing);
    level->Listing = nullptr;
    // Pass 2 needs a fresh listing because the pattern may have skipped subdirectories in pass 1.
    if (level->Pass == 1 && (Flags & FILEITER_RECURSE)) {
      level->Pass = 2;
      level->Start = true;
      continue;
    }
    PopLevel();
    if (!Current) {
      End = true;
      return false;
    }
  }
}

QString FILEITER::GetFullPath() const {
  return End ? QString() : Current->Directory + Current->Name;
}

QString FILEITER::GetFileName() const { return End ? QString() : Current->Name; }

QString FILEITER::GetDirectory() const { return End ? QString() : Current->Directory; }

bool FILEITER::IsDirectory() const { return !End && Current->IsDir; }

bool FILEITER::IsReparsePoint() const { return !End && Current->IsLink; }
