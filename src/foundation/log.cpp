/*
 * Turns entries into time-stamped UTF-16LE lines and appends them to a file that is opened only
 * when a line is due. The write methods lead into WriteEntry, which under the log's lock first
 * rotates a full file or moves on to the new day's file, then has WriteLine stamp, dump and write
 * the text. Periodic logs plug in through MakePeriodFileName, which Open and the change of day
 * call for the next name. One process-wide clock offset shifts line stamps and file names alike.
 * The free name makers apply the same stale-file rule as the periodic logs.
 */
#include "foundation/log.h"

#include "foundation/clock.h"
#include "foundation/dates.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

// Seconds to add to the machine's clock. Relaxed order is enough because no other data is
// published along with this one number.
std::atomic<int64_t> ClockOffset{0};

TIME64 StampTime() { return CLOCK::Now() + ClockOffset.load(std::memory_order_relaxed); }

constexpr const char16_t *WEEKDAY_NAMES[7] = {u"Sun", u"Mon", u"Tue", u"Wed",
                                               u"Thu", u"Fri", u"Sat"};
constexpr const char16_t *LONG_WEEKDAY_NAMES[7] = {u"Sunday",   u"Monday", u"Tuesday",
                                                    u"Wednesday", u"Thursday", u"Friday",
                                                    u"Saturday"};
constexpr const char16_t *LONG_MONTH_NAMES[12] = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};

bool Local(TIME64 t, std::tm &tm) { return LocalTime64(t, tm); }

void AppendHexUnit(QString &out, char16_t c) {
  static const char digits[] = "0123456789ABCDEF";
  const unsigned low = c & 0xFF;
  out += u'<';
  out += QChar(char16_t(digits[low >> 4]));
  out += QChar(char16_t(digits[low & 15]));
  out += u'>';
}

// Judges each character by its low byte: U+00E9 gives "<E9>" and U+20AC gives "<AC>", while U+0141
// has the low byte 0x41 and goes in unchanged. A line feed in the data becomes "<0A>", which keeps
// each entry on one line and lets CountLineFeeds count entries.
QString Dump(QStringView chars, bool hexOnly) {
  QString out;
  out.reserve(chars.size() * (hexOnly ? 4 : 1));
  for (QChar ch : chars) {
    const char16_t c = ch.unicode();
    const unsigned low = c & 0xFF;
    if (!hexOnly && low >= 32 && low <= 126)
      out += ch;  // the high byte is not looked at
    else
      AppendHexUnit(out, c);
  }
  return out;
}

// Later "%s" marks stay as they are. A pattern without any comes back unchanged, so every weekday
// would then share one file.
QString ReplaceFirst(const QString &pattern, const QString &text) {
  QString name = pattern;
  const qsizetype at = name.indexOf(QStringLiteral("%s"));
  if (at >= 0) name.replace(at, 2, text);
  return name;
}

// Deletes a file of this name that was last written on another local day than `now`: it was
// left from an earlier week or month.
void DropStaleFile(const QString &name, TIME64 now, bool yearModulo100) {
  struct stat st;
  if (::stat(QFile::encodeName(name).constData(), &st) != 0) return;
  std::tm file{};
  std::tm today{};
  if (!Local(TIME64(st.st_mtim.tv_sec), file) || !Local(now, today)) return;
  // tm_year counts from 1900, so with the modulo the values 26 and 126 count as the same year.
  const bool sameYear = yearModulo100 ? file.tm_year % 100 == today.tm_year % 100
                                      : file.tm_year == today.tm_year;
  // Weekday and day-of-month names come round again, so the name alone cannot tell an old file
  // from today's. A file last written today is kept, and a restart within the day appends to it.
  if (file.tm_mday != today.tm_mday || file.tm_mon != today.tm_mon || !sameYear)
    ::unlink(QFile::encodeName(name).constData());
}

bool SameLocalDate(TIME64 a, TIME64 b) {
  std::tm ta{};
  std::tm tb{};
  // Without a local date for both times, only identical times count as the same day.
  if (!Local(a, ta) || !Local(b, tb)) return a == b;
  return ta.tm_year == tb.tm_year && ta.tm_mon == tb.tm_mon && ta.tm_mday == tb.tm_mday;
}

// Carries on after a partial write and after a signal; any other error, or a write that takes
// nothing, gives false with part of the data possibly written.
bool WriteAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Each entry ends in one line feed, stored as the bytes 0A 00. The bytes are compared in pairs
// because 0A can also be the high byte of a character such as U+0A41. A file that cannot be opened
// counts as 0 entries.
int CountLineFeeds(const QString &fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  int count = 0;
  QByteArray carry;  // an odd byte left over from the previous chunk
  for (;;) {
    QByteArray chunk = f.read(16384);
    if (chunk.isEmpty()) break;
    chunk.prepend(carry);
    // Rounds down to an even size: a chunk of 16384 bytes after one carried byte makes 16385, of
    // which 16384 are compared and the last is carried on.
    const qsizetype whole = chunk.size() & ~qsizetype(1);
    for (qsizetype i = 0; i < whole; i += 2)
      if (chunk[i] == '\n' && chunk[i + 1] == '\0') ++count;
    carry = chunk.mid(whole);
  }
  return count;
}

}  // namespace

QString DumpChars(QStringView chars) { return Dump(chars, false); }
QString DumpCharsHex(QStringView chars) { return Dump(chars, true); }
QString DumpText(const char16_t *text) {
  return text ? Dump(QStringView(text), false) : QString();
}
QString DumpTextHex(const char16_t *text) {
  return text ? Dump(QStringView(text), true) : QString();
}

// Keeps the difference rather than the time, so stamps go on running: setting 1000 while the
// machine says 940 stores 60, and five seconds later the stamp is 1005.
void SetLogClock(TIME64 now) {
  ClockOffset.store(now - CLOCK::Now(), std::memory_order_relaxed);
}

LOG::LOG() = default;

LOG::~LOG() { Close(false); }

// A false result means the opening line could not be written; the log still counts as open, and
// later entries try the file again. In quiet mode the file is not created until the first entry.
bool LOG::Open(const QString &fileName, const QString &backupFileName, int entryLimit,
               int openingLineMode) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  Close(false);
  if (IsPeriodic()) {
    MakePeriodFileName();
  } else {
    FileName = fileName;
    BackupFileName = backupFileName;
  }
  EntryLimit = entryLimit;
  Opened = true;
  // The file is reopened by name after each close, so an absolute path keeps a change of the
  // current directory from sending later lines elsewhere.
  if (!FileName.isEmpty()) FileName = QFileInfo(FileName).absoluteFilePath();
  if (!BackupFileName.isEmpty()) BackupFileName = QFileInfo(BackupFileName).absoluteFilePath();
  EntryCount = 0;
  // The whole file is read only when a limit or the opening line needs the number; otherwise the
  // count covers just the lines written since opening. It is taken before the opening line, which
  // the reported number therefore leaves out.
  if (EntryLimit > 0 || openingLineMode == LOG_OPEN_COUNT) EntryCount = CountLineFeeds(FileName);
  // Must be set before the opening line, because WriteEntry compares this date with today's to
  // detect a change of day.
  LastWriteTime = CLOCK::Now();
  if (openingLineMode == LOG_OPEN_COUNT)
    return Printf("Log Opened: %ld existing entries", int32_t(EntryCount));
  if (openingLineMode == LOG_OPEN_LINE) return Write(u"Log Opened");
  return true;
}

bool LOG::Open(const QString &fileName, int openingLineMode) {
  return Open(fileName, QString(), 0, openingLineMode);
}

void LOG::Close(bool writeClosingLine) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  // Has to come before Opened is cleared, since WriteEntry refuses entries after that. On a log
  // that is not open the line is simply dropped.
  if (writeClosingLine) Write(u"Log Closed");
  CloseFile();
  Opened = false;
}

bool LOG::IsOpen() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return Opened;
}

int LOG::GetEntryCount() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return EntryCount;
}

QString LOG::GetFileName() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return FileName;
}

void LOG::SetFlushMode(int mode) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  FlushMode = mode;
}

// Lets go of the descriptor but leaves the log open for entries: the next WriteLine opens FileName
// again. Rotation relies on this to get a new file after the rename.
void LOG::CloseFile() {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
  LinesSinceClose = 0;
}

bool LOG::Write(QStringView text, int kind) { return WriteEntry(text, kind, DUMP_PRINTABLE); }

bool LOG::WriteTextHex(QStringView text, int kind) { return WriteEntry(text, kind, DUMP_HEX); }

// Each byte becomes one character of the same value, so the byte E9 shows as "<E9>". A negative
// count is taken as 0 and gives an entry without data.
bool LOG::WriteData(const void *bytes, int count, int kind) {
  const QString wide = QString::fromLatin1(static_cast<const char *>(bytes),
                                           qMin(qMax(count, 0), 4096));
  return WriteEntry(wide, kind, DUMP_PRINTABLE);
}

bool LOG::WriteDataHex(const void *bytes, int count, int kind) {
  const QString wide = QString::fromLatin1(static_cast<const char *>(bytes),
                                           qMin(qMax(count, 0), 4096));
  return WriteEntry(wide, kind, DUMP_HEX);
}

bool LOG::WriteEntry(QStringView data, int kind, DUMP_FORM form) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  if (!Opened) return false;
  if (EntryLimit > 0 && EntryCount >= EntryLimit) {
    CloseFile();
    // rename() replaces the backup in one step: there is never a moment without either file.
    const QByteArray from = QFile::encodeName(FileName);
    const bool rotated = BackupFileName.isEmpty()
                             ? ::unlink(from.constData()) == 0
                             : ::rename(from.constData(), QFile::encodeName(BackupFileName).constData()) == 0;
    // When the move fails the count stays at the limit, so this entry still goes to the old file
    // and the next one tries the rotation again.
    if (rotated) EntryCount = 0;
  }
  const TIME64 now = CLOCK::Now();
  // The whole local date, not the weekday alone, so a gap of a week still starts a new file.
  if (IsPeriodic() && !SameLocalDate(LastWriteTime, now)) {
    // Goes to the old file, as FileName has not changed yet. WriteLine is called directly because
    // WriteEntry would see the same change of day and call itself without end.
    WriteLine(u"Log Closed", LOG_PLAIN, DUMP_PRINTABLE);
    CloseFile();
    MakePeriodFileName();
    if (!FileName.isEmpty()) ::unlink(QFile::encodeName(FileName).constData());
    EntryCount = 0;
    // Must precede the nested WriteEntry, whose own date check then finds the same day and goes
    // straight on to writing.
    LastWriteTime = now;
    WriteEntry(u"Log Opened", LOG_PLAIN, DUMP_PRINTABLE);
  }
  const bool written = WriteLine(data, kind, form);
  LastWriteTime = CLOCK::Now();
  return written;
}

bool LOG::WriteLine(QStringView data, int kind, DUMP_FORM form) {
  if (Fd < 0 && !FileName.isEmpty())
    Fd = ::open(QFile::encodeName(FileName).constData(),
                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (Fd < 0) return false;
  const TIME64 t = StampTime();
  // Zeroed first, so the time of day reads 00:00:00 when the local time cannot be worked out.
  std::tm tm{};
  Local(t, tm);
  const char16_t *mark = kind == LOG_RECEIVED ? u"<< " : kind == LOG_SENT ? u">> " : u"";
  QString line = WFormat("%s %02hd:%02hd:%02hd %s", TimeToDayMonthYearText(t), int16_t(tm.tm_hour),
                         int16_t(tm.tm_min), int16_t(tm.tm_sec), mark);
  line += form == DUMP_HEX ? DumpCharsHex(data) : DumpChars(data);
  line += QStringLiteral("\r\n");
  // Two bytes for each UTF-16 unit, low byte first whatever the machine's own byte order.
  QByteArray bytes(line.size() * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < line.size(); ++i) {
    bytes[2 * i] = char(line[i].unicode() & 0xFF);
    bytes[2 * i + 1] = char(line[i].unicode() >> 8);
  }
  // One write per line: with O_APPEND a line never interleaves with another writer's.
  const bool ok = WriteAll(Fd, bytes.constData(), size_t(bytes.size()));
  // Runs after a failed write too, so in mode 0 the next line starts with a fresh open. CloseFile
  // resets the line counter that mode 2 uses.
  if (FlushMode == 0) {
    CloseFile();
  } else if (FlushMode == 1) {
    ::fdatasync(Fd);
  } else if (FlushMode == 2 && ++LinesSinceClose >= 5) {
    CloseFile();
  }
  // Only a line written in full counts towards the rotation limit.
  if (!ok) return false;
  ++EntryCount;
  return true;
}

// Without a pattern or a local time the previous FileName stays in force.
void LOG_DAY_OF_WEEK::MakePeriodFileName() {
  if (Pattern.isEmpty()) return;
  const TIME64 now = StampTime();
  std::tm tm{};
  if (!Local(now, tm)) return;
  FileName = ReplaceFirst(Pattern, QString::fromUtf16(WEEKDAY_NAMES[tm.tm_wday]));
  DropStaleFile(FileName, now, false);
}

bool LOG_DAY_OF_WEEK::Open(const QString &pattern, int openingLineMode) {
  // Must be stored first: the base Open calls MakePeriodFileName at once, and that builds the name
  // from Pattern.
  Pattern = pattern;
  return LOG::Open(QString(), QString(), 0, openingLineMode);
}

void LOG_DAY_OF_MONTH::MakePeriodFileName() {
  if (Pattern.isEmpty()) return;
  const TIME64 now = StampTime();
  std::tm tm{};
  if (!Local(now, tm)) return;
  // "%s" is replaced, not formatted, so a '%' elsewhere in the folder's path stays as it is.
  FileName = Pattern.contains(QStringLiteral("%s"))
                 ? ReplaceFirst(Pattern, WFormat("%02d", tm.tm_mday))
                 : WFormat(QStringView(Pattern), tm.tm_mday);
  DropStaleFile(FileName, now, false);
}

// The pattern's fields must take the month first and the day second, as a text and a number with
// "%s", otherwise as two numbers. The result is empty when there is no local time.
QString MakeCalendarDayFileName(const QString &pattern) {
  const TIME64 now = StampTime();
  std::tm tm{};
  if (!Local(now, tm)) return {};
  const QString name =
      pattern.contains(QStringLiteral("%s"))
          ? WFormat(QStringView(pattern), MonthName(tm.tm_mon + 1), tm.tm_mday)
          : WFormat(QStringView(pattern), tm.tm_mon + 1, tm.tm_mday);
  DropStaleFile(name, now, false);
  return name;
}

// Numbers are padded with zeros: tm_mon 2 gives "03" for %m, and tm_yday 64 gives "065" for %j. An
// unknown letter keeps its percent sign, so "%q" stays "%q", and a lone '%' at the end is copied
// too.
QString MakeTimeFormatFileName(const QString &pattern) {
  const TIME64 now = StampTime();
  std::tm tm{};
  if (!Local(now, tm)) return {};
  auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
  QString name;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%' || i + 1 == pattern.size()) {
      name += pattern[i];
      continue;
    }
    switch (pattern[++i].unicode()) {
      case 'Y': name += QString::number(tm.tm_year + 1900); break;
      case 'y': name += two((tm.tm_year + 1900) % 100); break;
      case 'm': name += two(tm.tm_mon + 1); break;
      case 'd': name += two(tm.tm_mday); break;
      case 'H': name += two(tm.tm_hour); break;
      case 'M': name += two(tm.tm_min); break;
      case 'S': name += two(tm.tm_sec); break;
      case 'j': name += QString::number(tm.tm_yday + 1).rightJustified(3, u'0'); break;
      case 'a': name += QString::fromUtf16(WEEKDAY_NAMES[tm.tm_wday]); break;
      case 'A': name += QString::fromUtf16(LONG_WEEKDAY_NAMES[tm.tm_wday]); break;
      case 'b': name += MonthName(tm.tm_mon + 1); break;
      case 'B': name += QString::fromUtf16(LONG_MONTH_NAMES[tm.tm_mon]); break;
      case '%': name += u'%'; break;
      default: name += u'%'; name += pattern[i]; break;
    }
  }
  DropStaleFile(name, now, true);
  return name;
}
