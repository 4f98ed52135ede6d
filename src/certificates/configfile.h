#pragma once
// CONFIGFILE reads a text file (code page 1252 or UTF-16 with or without a byte-order mark) as
// key=value statements, one a line, skipping comments ('#', ';'), [sections] and other lines
// without '='. It reads straight from the file or from TEXT_FILE_CACHE, and can jump back to a
// statement it read before. Owned by its caller (FORM derives from it); one thread at a time.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A statement's text is cut at this many characters; the rest of the line is dropped.
constexpr qsizetype CONFIGFILE_MAX_STATEMENT = 4095;

struct CONFIG_STATEMENT {
  QString Key;
  QString Value;
};

// One file in the cache: its path exactly as asked for, its kept lines (right-trimmed, neither
// empty nor starting with '#'), and the statements made of them once, on first use.
struct XCACHE_DATA {
  QString Path;
  QStringList Lines;
  bool Converted = false;
  std::vector<CONFIG_STATEMENT> Statements;
};

// The process-wide cache of whole text files, made on first use and kept until the program
// ends; entries are never refreshed, so a file changed on disk is read as first loaded. Any
// thread: loading and the one-time conversion run under the cache's lock, and an entry once
// converted is only read.
class TEXT_FILE_CACHE {
 public:
  static TEXT_FILE_CACHE &Instance();

  // The entry of a path (exact, case-sensitive), loaded when new; null when the file cannot be
  // read or gives no kept line (nothing is kept then, so a later call tries the disk again).
  const XCACHE_DATA *GetLines(const QString &path);
  // Turns the entry's lines into statements unless that was done already.
  void Convert(const XCACHE_DATA *entry, bool semicolonComments);
  int GetEntryCount(const QString &path);

 private:
  TEXT_FILE_CACHE() = default;
  std::mutex Lock;
  std::vector<std::unique_ptr<XCACHE_DATA>> Entries;
};

bool GetCachedFileLines(const QString &path, const XCACHE_DATA **lines);

// Splits one line into a statement as the reader does in both modes: trimmed, cut at
// CONFIGFILE_MAX_STATEMENT, comments and lines without a key before '=' skipped; a value is
// everything after the first '=' up to a comment character, trimmed. A line ending in '=' gives
// an empty value when keepEmptyValue, else no statement.
bool SplitConfigLine(QStringView line, bool semicolonComments, bool keepEmptyValue,
                     CONFIG_STATEMENT &statement);

class CONFIGFILE {
 public:
  CONFIGFILE();
  virtual ~CONFIGFILE();
  CONFIGFILE(const CONFIGFILE &) = delete;
  CONFIGFILE &operator=(const CONFIGFILE &) = delete;

  // Opens a file (closing any open one) and reads its first statement; true when there was one.
  bool Open(const QString &path, bool useCache);
  // Back to the first statement (after the byte-order mark) and reads it.
  void Rewind();
  void ReadNext();
  // Moves back to a position taken from GetPosition; the next ReadNext reads that statement.
  void Seek(int64_t position);
  bool IsEnd() const { return End; }
  void Close();

  const QString &GetKey() const { return Key; }
  const QString &GetValue() const { return Value; }
  // Where the current statement starts: a byte offset in the file, or a cached statement index.
  int64_t GetPosition() const { return StatementPosition; }
  int32_t GetLineNumber() const { return LineNumber; }

 private:
  void ReadNextFromFile();
  void ReadNextFromCache();

  int32_t LineNumber = 0;
  QString Key;
  QString Value;
  int64_t StatementPosition = 0;
  QByteArray FileData;  // the whole file while it is open
  qsizetype FileOffset = 0;
  bool FileOpen = false;
  bool End = true;
  bool Utf16 = false;
  bool ByteOrderMark = false;
  bool SemicolonComments = true;
  const XCACHE_DATA *CachedLines = nullptr;
};
