/*
 * Writes logs through LOG and its day-named variants into a temporary folder, then reads the files
 * back and compares them line by line. The reading side goes through the external iconv tool, so
 * the encoding is not judged by the code that produced it. Tests that depend on the date set a
 * fake clock before they open a log, which fixes the stamps and lets a test step over midnight or
 * a whole week. A log is closed before its file is read.
 */
#include "foundation/log.h"

#include "foundation/clock.h"
#include "foundation/dates.h"
#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <thread>

namespace {

// The lines of a log file as iconv decodes it (the independent check of the encoding).
QStringList IconvLines(const QString &path, int *exitCode = nullptr) {
  const QByteArray utf8 = TEST_ENV::RunTool(
      QStringLiteral("iconv"),
      {QStringLiteral("-f"), QStringLiteral("UTF-16LE"), QStringLiteral("-t"), QStringLiteral("UTF-8"), path},
      exitCode);
  // Text that ends in a line end splits into one extra empty piece, so "a\r\nb\r\n" gives three.
  // Dropping it makes the list size equal the number of entries.
  QStringList lines = QString::fromUtf8(utf8).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The texts after the time stamp ("dd-Mon-yy hh:mm:ss ").
QStringList Texts(const QString &path) {
  QStringList out;
  // The stamp is 9 characters of date, a space, 8 of time and another space, 19 in all. A kind
  // prefix such as "<< " stays in the result.
  for (const QString &line : IconvLines(path)) out << line.mid(19);
  return out;
}

// Sets the access and modification times to the same whole second. The function returns void
// because ASSERT_EQ needs that, and a failure leaves only this helper, not the calling test.
void SetMtime(const QString &path, TIME64 t) {
  struct utimbuf times{time_t(t.Seconds), time_t(t.Seconds)};
  ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// The fake clock is shared by the whole process, so TearDown clears it; otherwise the next test
// would start on a frozen date.
class LogTest : public testing::Test {
 protected:
  void SetUp() override { Dir = TEST_ENV::MakeTempDir(QStringLiteral("logs")); }
  void TearDown() override { CLOCK::ClearFake(); }
  QString Dir;
};

}  // namespace

TEST(LogDump, PrintableAndHexForms) {
  // The literal is split after \x02 because a hex escape takes in all hex digits that follow, and
  // A and B are hex digits.
  EXPECT_EQ(DumpChars(u"\x02" u"AB\r"), QStringLiteral("<02>AB<0D>"));
  // U+0141 has the low byte 41, which is printable, so the character passes through unchanged.
  // U+00B7 has the low byte B7 and is written as hex.
  EXPECT_EQ(DumpChars(u"\u00b7x\u0141"), QStringLiteral("<B7>x\u0141"));  // low byte decides
  EXPECT_EQ(DumpChars(u"\u00b0~ "), QStringLiteral("<B0>~ "));
  // The hex form keeps just the low byte, so A and U+0141 become the same text.
  EXPECT_EQ(DumpCharsHex(u"A\u0141"), QStringLiteral("<41><41>"));
  EXPECT_EQ(DumpText(u"a\tb"), QStringLiteral("a<09>b"));
  EXPECT_EQ(DumpTextHex(u"ab"), QStringLiteral("<61><62>"));
  EXPECT_EQ(DumpText(nullptr), QString());
}

TEST_F(LogTest, ManyThreadsWriteWholeLinesAndReopenCounts) {
  const QString file = Dir + QStringLiteral("/threads.log");
  LOG log;
  ASSERT_TRUE(log.Open(file, LOG_OPEN_QUIET));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 2000; ++i)
        log.Printf("thread %d entry %d with some text to make lines long %s", t, i, QStringLiteral("\u00e9"));
    });
  }
  // The threads hold a reference to the log, and the count is final only once they have all ended.
  for (auto &t : threads) t.join();
  EXPECT_EQ(log.GetEntryCount(), 16000);
  // With false no "Log Closed" line is added, so the file holds exactly the 8 * 2000 entries.
  log.Close(false);

  int code = -1;
  const QStringList lines = IconvLines(file, &code);
  ASSERT_EQ(code, 0);  // the file is well-formed UTF-16LE
  ASSERT_EQ(lines.size(), 16000);
  const QRegularExpression pattern(QStringLiteral(
      "^\\d\\d-[A-Z][a-z]{2}-\\d\\d \\d\\d:\\d\\d:\\d\\d thread [0-7] entry \\d+ with some text to make lines long <E9>$"));
  for (const QString &line : lines) ASSERT_TRUE(pattern.match(line).hasMatch()) << qPrintable(line);
  ASSERT_GT(QFileInfo(file).size(), 16384 * 8);  // many read chunks

  // Lines straddle the 16,384-byte read chunks; each is counted once.
  ASSERT_TRUE(log.Open(file, LOG_OPEN_COUNT));
  // The 16,000 lines found plus the "Log Opened" line just written. Close(true) then adds the last
  // one, which makes 16,002.
  EXPECT_EQ(log.GetEntryCount(), 16001);
  log.Close(true);
  const QStringList after = Texts(file);
  ASSERT_EQ(after.size(), 16002);
  EXPECT_EQ(after[16000], QStringLiteral("Log Opened: 16000 existing entries"));
  EXPECT_EQ(after[16001], QStringLiteral("Log Closed"));
  EXPECT_FALSE(log.Write(u"after close"));
  EXPECT_EQ(Texts(file).size(), 16002);
}

TEST_F(LogTest, LineLayoutKindsAndData) {
  // With the clock standing still, whole lines can be compared, stamp included.
  CLOCK::SetFakeNow(MakeLocalTime(2026, 12, 5, 2, 47, 7));
  const QString file = Dir + QStringLiteral("/layout.log");
  LOG log;
  ASSERT_TRUE(log.Open(file, LOG_OPEN_LINE));
  const uint8_t frame[] = {0x02, 'A', 'B', 0x0D, 0xB0};
  EXPECT_TRUE(log.WriteData(frame, 5, LOG_RECEIVED));
  // Only the first two bytes are passed. The hex form writes the printable A as <41> too, where
  // the line before shows it as a letter.
  EXPECT_TRUE(log.WriteDataHex(frame, 2, LOG_SENT));
  EXPECT_TRUE(log.WriteTextHex(u"Z", LOG_PLAIN));
  QByteArray big(5000, 'x');
  EXPECT_TRUE(log.WriteData(big.constData(), int(big.size()), LOG_SENT));
  log.Close(false);
  const QStringList lines = IconvLines(file);
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("05-Dec-26 02:47:07 Log Opened"));
  EXPECT_EQ(lines[1], QStringLiteral("05-Dec-26 02:47:07 << <02>AB<0D><B0>"));
  EXPECT_EQ(lines[2], QStringLiteral("05-Dec-26 02:47:07 >> <02><41>"));
  EXPECT_EQ(lines[3], QStringLiteral("05-Dec-26 02:47:07 <5A>"));
  // The 5000 bytes are cut to 4096 characters, and the prefix is not counted in that limit.
  EXPECT_EQ(lines[4], QStringLiteral("05-Dec-26 02:47:07 >> ") + QString(4096, u'x'));
  // No byte-order mark: the file starts with the first digit of the date.
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The digit 0 is the bytes 30 00 in UTF-16LE. The length is given because the literal contains a
  // zero byte, at which a plain conversion would stop.
  EXPECT_EQ(f.read(2), QByteArray("0\0", 2));
}

TEST_F(LogTest, RotationMovesTheFullFileToTheBackup) {
  const QString file = Dir + QStringLiteral("/rot.log");
  const QString backup = Dir + QStringLiteral("/rot.bak");
  // A backup is already there, so the test also shows that rotation replaces it instead of failing
  // or appending.
  QFile old(backup);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("older backup");
  old.close();
  LOG log;
  ASSERT_TRUE(log.Open(file, backup, 1000, LOG_OPEN_QUIET));
  // The limit is 1000, and the quiet open adds no line of its own. Entry 1001 is therefore the
  // first that finds the file full and begins a new one.
  for (int i = 1; i <= 1001; ++i) ASSERT_TRUE(log.Printf("entry %d", i));
  log.Close(false);
  const QStringList saved = Texts(backup);
  ASSERT_EQ(saved.size(), 1000);
  EXPECT_EQ(saved.first(), QStringLiteral("entry 1"));
  EXPECT_EQ(saved.last(), QStringLiteral("entry 1000"));
  EXPECT_EQ(Texts(file), QStringList{QStringLiteral("entry 1001")});

  // Without a backup the full file is simply started again.
  const QString plain = Dir + QStringLiteral("/plain.log");
  // The same object is opened again after Close. With a limit of 3, p1 to p3 are lost when p4
  // arrives.
  ASSERT_TRUE(log.Open(plain, QString(), 3, LOG_OPEN_QUIET));
  for (int i = 1; i <= 4; ++i) log.Printf("p%d", i);
  log.Close(false);
  EXPECT_EQ(Texts(plain), QStringList{QStringLiteral("p4")});
}

TEST_F(LogTest, MidnightStartsTheNextDayFile) {
  CLOCK::SetFakeNow(MakeLocalTime(2026, 6, 15, 23, 59, 50));
  LOG_DAY_OF_MONTH log;
  const QString pattern = Dir + QStringLiteral("/main%s.log");
  ASSERT_TRUE(log.Open(pattern, LOG_OPEN_LINE));
  EXPECT_EQ(log.GetFileName(), Dir + QStringLiteral("/main15.log"));
  log.Write(u"before midnight");
  // 23:59:50 plus 20 seconds is 00:00:10 on the 16th. The next Write notices the new day, ends the
  // old file with "Log Closed" and opens the new one before it adds its text.
  CLOCK::AdvanceFake(20);
  log.Write(u"after midnight");
  log.Close(true);
  EXPECT_EQ(Texts(Dir + QStringLiteral("/main15.log")),
            QStringList({QStringLiteral("Log Opened"), QStringLiteral("before midnight"),
                         QStringLiteral("Log Closed")}));
  const QStringList next = IconvLines(Dir + QStringLiteral("/main16.log"));
  ASSERT_EQ(next.size(), 3);
  EXPECT_EQ(next[0], QStringLiteral("16-Jun-26 00:00:10 Log Opened"));
  EXPECT_EQ(next[1], QStringLiteral("16-Jun-26 00:00:10 after midnight"));
  EXPECT_EQ(next[2].mid(19), QStringLiteral("Log Closed"));
}

TEST_F(LogTest, WeekGapStartsAFreshFile) {
  CLOCK::SetFakeNow(MakeLocalTime(2026, 6, 15, 10, 0, 0));  // a Monday
  LOG_DAY_OF_WEEK log;
  ASSERT_TRUE(log.Open(Dir + QStringLiteral("/week-%s.log"), LOG_OPEN_LINE));
  EXPECT_EQ(log.GetFileName(), Dir + QStringLiteral("/week-Mon.log"));
  log.Write(u"a week ago");
  // Seven days later the weekday is Monday again and the file name is the same, so a changed name
  // cannot reveal the gap. The old content must go all the same.
  CLOCK::AdvanceFake(7 * 86400);
  log.Write(u"today");
  log.Close(false);
  EXPECT_EQ(Texts(Dir + QStringLiteral("/week-Mon.log")),
            QStringList({QStringLiteral("Log Opened"), QStringLiteral("today")}));
}

TEST_F(LogTest, OldDayFileIsDeletedAndTodaysAppended) {
  const TIME64 now = MakeLocalTime(2026, 6, 15, 9, 0, 0);
  CLOCK::SetFakeNow(now);
  const QString file = Dir + QStringLiteral("/day15.log");
  const QString pattern = Dir + QStringLiteral("/day%s.log");
  {
    LOG_DAY_OF_MONTH log;
    ASSERT_TRUE(log.Open(pattern, LOG_OPEN_LINE));
    log.Write(u"last month");
    log.Close(false);
  }
  // 31 days before 15 June is 15 May, which gives the same day number and so the same file name.
  SetMtime(file, now - 31 * 86400);
  {
    LOG_DAY_OF_MONTH log;
    ASSERT_TRUE(log.Open(pattern, LOG_OPEN_COUNT));
    log.Close(false);
  }
  // A count of 0 shows that the old file was removed before the entries were counted.
  EXPECT_EQ(Texts(file), QStringList{QStringLiteral("Log Opened: 0 existing entries")});
  SetMtime(file, now - 3600);  // written earlier today: kept and appended to
  {
    LOG_DAY_OF_MONTH log;
    ASSERT_TRUE(log.Open(pattern, LOG_OPEN_COUNT));
    log.Close(false);
  }
  EXPECT_EQ(Texts(file), QStringList({QStringLiteral("Log Opened: 0 existing entries"),
                                      QStringLiteral("Log Opened: 1 existing entries")}));
  // A pattern without "%s" takes the day as a number.
  LOG_DAY_OF_MONTH numbered;
  ASSERT_TRUE(numbered.Open(Dir + QStringLiteral("/n%d.log"), LOG_OPEN_QUIET));
  EXPECT_EQ(numbered.GetFileName(), Dir + QStringLiteral("/n15.log"));
  // Here the pattern takes strftime-style fields, while the calendar-day form below takes the
  // month name first and then the day number.
  EXPECT_EQ(MakeTimeFormatFileName(Dir + QStringLiteral("/t%Y%m%d-%a.log")),
            Dir + QStringLiteral("/t20260615-Mon.log"));
  EXPECT_EQ(MakeCalendarDayFileName(Dir + QStringLiteral("/c%s%02d.log")),
            Dir + QStringLiteral("/cJun15.log"));
}

TEST_F(LogTest, UnwritableFileAndClosedLog) {
  LOG log;
  EXPECT_FALSE(log.Write(u"never opened"));
  EXPECT_FALSE(log.Printf("%d", 1));
  // Open does not create missing folders. After it fails, the log refuses writes just as one that
  // was never opened does.
  EXPECT_FALSE(log.Open(Dir + QStringLiteral("/no/such/folder/x.log"), LOG_OPEN_LINE));
  EXPECT_FALSE(log.Write(u"still nothing"));
}
