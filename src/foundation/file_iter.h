#pragma once
// FILEITER walks the files of a directory that match a wildcard pattern, optionally through its
// subdirectories (depth first), handing them out one by one. Symbolic links are given out like
// the files or directories they name but never descended into, so a link loop cannot trap the
// walk. One owner, one thread.
//
//   for (FILEITER it(fontDir, "*.ttf", 0); !it.IsEnd(); it.Next()) Register(it.GetFullPath());
#include "foundation/simple_linked_list.h"

#include <QString>

#include <cstdint>

constexpr uint32_t FILEITER_DIRECTORIES = 1;  // directories whose names match are matches too
constexpr uint32_t FILEITER_RECURSE = 2;      // descend into subdirectories

// Windows wildcard matching as the walker uses it: '*' any run, '?' any one character, ASCII
// case ignored; "*.*" matches every name, with or without a dot.
bool MatchesFilePattern(QStringView name, QStringView pattern);

class FILEITER {
 public:
  // An empty directory means the current one.
  FILEITER(const QString &directory, const QString &pattern, uint32_t flags);
  ~FILEITER();
  FILEITER(const FILEITER &) = delete;
  FILEITER &operator=(const FILEITER &) = delete;

  void Next();
  bool IsEnd() const { return End; }

  // The current match; null texts at the end. Directories end with '/'. Short (8.3) names are
  // the long names on Linux.
  QString GetFullPath() const;
  QString GetFileName() const;
  QString GetDirectory() const;
  QString GetShortName() const { return GetFileName(); }
  QString GetShortFullPath() const { return GetFullPath(); }
  QString GetShortDirectory() const { return GetDirectory(); }
  bool IsDirectory() const;
  // True for a symbolic link (the nearest thing to a reparse point).
  bool IsReparsePoint() const;

  struct INFO;

 private:
  bool Search();
  void PopLevel();

  bool End = true;
  uint32_t Flags;
  QString Pattern;
  SIMPLE_LINKED_LIST<INFO *> Levels;
  INFO *Current = nullptr;
};
