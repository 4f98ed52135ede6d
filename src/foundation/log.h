#pragma once
// Time-stamped UTF-16LE log files (no byte-order mark, CR LF lines) with rotation at an entry
// limit, and periodic logs that start a new file each day. The owner opens a log before the
// threads that write to it start and closes it after they stop; any thread may write, each entry
// under the log's own lock, and each line goes out in one append so lines never tear.
#include "foundation/wformat.h"
#include "foundation/win_types.h"

#include <QString>

#include <mutex>

// The kind of a line: received data ("<< "), sent data (">> "), or a plain line.
constexpr int LOG_RECEIVED = 0;
constexpr int LOG_SENT = 1;
constexpr int LOG_PLAIN = 2;

// Opening-line modes of LOG::Open.
constexpr int LOG_OPEN_COUNT = 0;  // "Log Opened: %ld existing entries"
constexpr int LOG_OPEN_LINE = 1;   // "Log Opened"
constexpr int LOG_OPEN_QUIET = 2;  // no line

// The byte dump: characters whose low 8 bits are 32-126 as they are, every other one as "<XX>"
// (its low 8 bits in upper-case hexadecimal); the Hex forms show every character that way.
QString DumpChars(QStringView chars);
QString DumpCharsHex(QStringView chars);
QString DumpText(const char16_t *text);
QString DumpTextHex(const char16_t *text);

// Sets the process-wide clock offset so that line stamps and period names follow `now` (for
// example a server's clock): offset = now - the machine's time.
void SetLogClock(TIME64 now);

class LOG {
 public:
  LOG();
  virtual ~LOG();
  LOG(const LOG &) = delete;
  LOG &operator=(const LOG &) = delete;

  virtual bool IsPeriodic() const { return false; }
  // Sets the file name for the current period (periodic logs); does nothing here.
  virtual void MakePeriodFileName() {}

  // Opens the log (closing it first without a closing line); the result of writing the opening
  // line, or true when none is written. A limit of 0 or less means no rotation.
  bool Open(const QString &fileName, const QString &backupFileName, int entryLimit,
            int openingLineMode);
  bool Open(const QString &fileName, int openingLineMode);
  void Close(bool writeClosingLine);

  bool Write(QStringView text, int kind = LOG_PLAIN);
  bool WriteText(QStringView text, int kind) { return Write(text, kind); }
  bool WriteTextHex(QStringView text, int kind);
  // At most the first 4,096 bytes are shown.
  bool WriteData(const void *bytes, int count, int kind);
  bool WriteDataHex(const void *bytes, int count, int kind);
  template <typename... A>
  bool Printf(const char *format, const A &...args) {
    return PrintfKind(LOG_PLAIN, format, args...);
  }
  template <typename... A>
  bool PrintfKind(int kind, const char *format, const A &...args) {
    if (!IsOpen()) return false;
    return Write(WFormat(format, args...), kind);
  }

  bool IsOpen();
  int GetEntryCount();
  QString GetFileName();
  // 0 close the file after each line (default); 1 commit it to disk and keep it open; 2 keep it
  // open and close it after every fifth line.
  void SetFlushMode(int mode);

 protected:
  QString FileName;
  QString BackupFileName;

 private:
  enum DUMP_FORM { DUMP_PRINTABLE, DUMP_HEX };
  bool WriteEntry(QStringView data, int kind, DUMP_FORM form);
  bool WriteLine(QStringView data, int kind, DUMP_FORM form);
  void CloseFile();

  int EntryCount = 0;
  int EntryLimit = 0;
  int FlushMode = 0;
  bool Opened = false;
  int Fd = -1;
  int16_t LinesSinceClose = 0;
  TIME64 LastWriteTime;
  std::recursive_mutex Lock;  // the change of day writes its "Log Opened" entry under it again
};

// The base of the periodic logs; adds nothing.
class LOG_WITH_NO_END : public LOG {};

// One file per weekday: the pattern's "%s" becomes "Sun" .. "Sat".
class LOG_DAY_OF_WEEK : public LOG_WITH_NO_END {
 public:
  bool IsPeriodic() const override { return true; }
  void MakePeriodFileName() override;
  // Stores the pattern and opens with no backup and no limit.
  bool Open(const QString &pattern, int openingLineMode);

 protected:
  QString Pattern;
};

// One file per day of the month: the pattern's "%s" becomes "01" .. "31" (a pattern without "%s"
// is formatted with the day as a number).
class LOG_DAY_OF_MONTH : public LOG_DAY_OF_WEEK {
 public:
  void MakePeriodFileName() override;
};

// Two further naming rules no log class uses: the month's name and the day ("%s" present) or
// the month number and the day; and the pattern as a time format (%Y %y %m %d %H %M %S %j %a %A
// %b %B %%, English names). Both give the file name for now (with the clock offset) and, like the
// log classes, delete a file of that name last written on another day.
QString MakeCalendarDayFileName(const QString &pattern);
QString MakeTimeFormatFileName(const QString &pattern);
