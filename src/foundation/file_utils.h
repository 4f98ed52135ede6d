#pragma once
// Free functions over file paths and files: splitting POSIX paths, the user's private temporary
// folder and files in it, the UTF-16 text test, copying with times, clearing out or archiving
// files by age. Stateless apart from the private temporary folder, which is made once; any
// thread. Paths are POSIX paths: there are no drive letters (the drive part of a path is empty)
// and a file's short (8.3) name is its long name.
#include <QByteArray>
#include <QString>

#include <functional>

// Folder of the absolute path, ending in '/' unless dropFinalSlash (the root folder stays "/").
// One '/' ending the path is removed first, so a folder path names the folder itself as the file.
// All four give an empty text for an empty path.
QString GetPathFolder(const QString &path, bool dropFinalSlash = false);
QString GetPathFileName(const QString &path);
// The file name without its extension. A leading dot belongs to the name (".profile" has no
// extension), as Linux tools read it.
QString GetPathBaseName(const QString &path);
// The extension without its dot, in lower case (ASCII).
QString GetPathExtension(const QString &path);

// The user's private temporary folder under QDir::tempPath(), created 0700 and owned by the
// user; ends in '/'. Empty when no such folder can be had.
QString GetTempFolder();
// Makes or checks one private folder: true when `path` is (now) a real folder, not a link,
// owned by this user, mode 0700 (a wider mode of our own folder is narrowed).
bool MakePrivateFolder(const QString &path);

// Creates a new empty file "<prefix><4 hex digits>.tmp" (prefix cut to 3 characters) in the
// private temporary folder, exclusively (never through an existing name or link); its full path,
// or empty on failure.
QString CreateTempFile(const QString &prefix);
// A path in the private temporary folder: unique, "<name><tick>.<extension>" formed again until
// nothing has that path; otherwise "<name>.<extension>". Whatever was at the returned path is
// removed first (a link is removed itself, never followed). Empty, with nothing removed, when the
// name is not one file name (it holds '/' or NUL, or is "." or "..") or the extension holds '/'.
QString MakeTempFilePath(const QString &name, const QString &extension, bool unique);

// True when the bytes (the first 1,024 of a file, or fewer) are UTF-16 little-endian text;
// hasByteOrderMark is set when they start with FF FE and the text after the mark is UTF-16.
bool IsUnicodeText(QByteArrayView bytes, bool *hasByteOrderMark = nullptr);
// The same over the first 1,024 bytes of a file; false when it cannot be read or holds fewer
// than 3 bytes.
bool IsUnicodeTextFile(const QString &path, bool *hasByteOrderMark = nullptr);

constexpr int COPY_APPEND = 2;      // append to the destination instead of replacing it
constexpr int COPY_WITH_TIMES = 4;  // give the destination the source's access and write times
// Copies source to destination; 0 on success, else the errno of the failure. pathConcerned
// receives the source path when the source cannot be opened, otherwise the destination path.
// The copy is written to a new file beside the destination (or beside the file a link there
// names), flushed to disk and renamed over it, keeping the old file's permissions: on any failure
// the destination is as it was. Appending copies the old bytes first. Source and destination
// being one file (by path, hard link or symbolic link) is refused with EINVAL; a destination that
// is a folder gives EISDIR, one that is a device or pipe EINVAL.
int CopyFileWithTimes(const QString &source, const QString &destination, int flags,
                      QString *pathConcerned = nullptr);

// Folder maintenance. A pattern list is one or more wildcard patterns separated by TAB: the first
// applies in the folder, the rest one level down each (a single pattern applies at every level);
// "*.*" matches every name. Age 0 takes every matching file; otherwise a file whose last-write
// date is at least that many days before today. Recursion skips folders whose name starts with
// '.' and never follows a link to a folder. Each returns the number of files and folders handled.
using PURGE_CALLBACK = std::function<bool(const QString &path, bool done)>;
using MOVE_CALLBACK =
    std::function<bool(const QString &source, const QString &destination, bool done)>;
int PurgeFiles(const QString &folder, const QString &patterns, int ageDays, bool recurse,
               const PURGE_CALLBACK &callback, bool doDelete);
int PurgeAllFiles(const QString &folder, bool recurse, const PURGE_CALLBACK &callback,
                  bool doDelete);
int PurgeMatchingFiles(const QString &folder, const QString &patterns, bool recurse,
                       const PURGE_CALLBACK &callback, bool doDelete);
int PurgeOldFiles(const QString &folder, int ageDays, bool recurse, const PURGE_CALLBACK &callback,
                  bool doDelete);
int MoveFilesByAge(const QString &source, const QString &destination, const QString &patterns,
                   int ageDays, bool recurse, bool byYearMonth, const MOVE_CALLBACK &callback,
                   bool doMove);
int MoveAllFilesByAge(const QString &source, const QString &destination, int ageDays,
                      bool recurse, bool byYearMonth, const MOVE_CALLBACK &callback, bool doMove);

// True when the file system of the path allows names longer than 12 characters.
bool SupportsLongFileNames(const QString &path);
// Linux has no drive letters: always 0 ("no such drive").
char16_t FindNthCdDrive(int n);
