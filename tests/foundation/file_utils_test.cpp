/*
 * Runs the path, temporary file, copy and purge functions against real files and checks both the
 * return values and what is left on disk. Most set-ups place a file with the content "keep" where
 * a wrong step would overwrite or delete it, and read it back afterwards. The helpers at the top
 * write, read and date files for the tests. Some tests change state of the whole process, such as
 * the fake clock, a signal handler or the file size limit, and put it back before they go on to
 * their later checks.
 */
#include "foundation/file_utils.h"

#include "foundation/clock.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace {

// Truncates an existing file, and follows a link to its target. The content reaches the disk when
// f is closed on return. A failed ASSERT leaves only this helper, not the test that called it.
void WriteFile(const QString &path, const QByteArray &content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  f.write(content);
}

// The marker text keeps a missing file apart from an empty one, so a comparison with an expected
// content fails clearly.
QByteArray ReadFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The time can be set only on an open file, and ReadWrite opens it without truncating, so the
// content stays.
void SetMtime(const QString &path, const QDateTime &when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

}  // namespace

// A trailing '/' does not make an empty name: "/data/" splits into "/" and "data". The root keeps
// its slash even when the slash is to be dropped, ".." is resolved by text, extensions come back
// in lower case, and a name with just a leading dot has no extension.
TEST(FileUtils, PathSplitTable) {
  struct ROW {
    const char *path;
    const char *folder;
    const char *folderDropped;
    const char *name;
    const char *base;
    const char *ext;
  };
  const ROW rows[] = {
      {"/data/Run 1.TXT", "/data/", "/data", "Run 1.TXT", "Run 1", "txt"},
      {"/data/", "/", "/", "data", "data", ""},
      {"/srv/www/report.HTM", "/srv/www/", "/srv/www", "report.HTM", "report", "htm"},
      {"/tmp/noext", "/tmp/", "/tmp", "noext", "noext", ""},
      {"/home/u/.profile", "/home/u/", "/home/u", ".profile", ".profile", ""},
      {"/a/b/../c/x.tar.GZ", "/a/c/", "/a/c", "x.tar.GZ", "x.tar", "gz"},
      {"/a\\b.c", "/", "/", "a\\b.c", "a\\b", "c"},  // '\' is an ordinary character here
      {"", "", "", "", "", ""},
  };
  for (const ROW &r : rows) {
    SCOPED_TRACE(r.path);
    const QString p = QString::fromUtf8(r.path);
    EXPECT_EQ(GetPathFolder(p), QString::fromUtf8(r.folder));
    EXPECT_EQ(GetPathFolder(p, true), QString::fromUtf8(r.folderDropped));
    EXPECT_EQ(GetPathFileName(p), QString::fromUtf8(r.name));
    EXPECT_EQ(GetPathBaseName(p), QString::fromUtf8(r.base));
    EXPECT_EQ(GetPathExtension(p), QString::fromUtf8(r.ext));
  }
  // A relative path is taken from the current folder.
  EXPECT_EQ(GetPathFolder(QStringLiteral("x.txt")), QDir::currentPath() + u'/');
}

TEST(FileUtils, UnicodeTextTest) {
  const QString dir = TEST_ENV::MakeTempDir(QStringLiteral("unicode"));
  struct ROW {
    const char *name;
    QByteArray bytes;
    bool unicode;
    bool mark;
  };
  // Lengths are given where the bytes contain zeros, which would otherwise end the array early. A
  // byte order mark alone proves nothing: neither the bare two bytes nor a mark followed by plain
  // ASCII counts as Unicode, and in both cases the mark is reported as absent.
  const ROW rows[] = {
      {"two", QByteArray("\xFF\xFE", 2), false, false},
      {"bom", QByteArray("\xFF\xFEh\0i\0!\0", 8), true, true},
      {"bom-cyrillic", QByteArray("\xFF\xFE\x1F\x04\x40\x04\x38\x04", 8), true, true},
      {"nobom", QByteArray("R\0E\0G\0E\0D\0I\0T\0", 14), true, false},
      {"ascii", QByteArray("REGEDIT4\r\n"), false, false},
      {"cp1252", QByteArray("caf\xE9 \x80 text"), false, false},
      {"bom-then-ascii", QByteArray("\xFF\xFEplain ascii text"), false, false},
  };
  for (const ROW &r : rows) {
    SCOPED_TRACE(r.name);
    const QString path = dir + u'/' + QString::fromLatin1(r.name);
    WriteFile(path, r.bytes);
    // Starts as the opposite of the expected value, so the check passes only if the function
    // really writes it.
    bool mark = !r.mark;
    EXPECT_EQ(IsUnicodeTextFile(path, &mark), r.unicode);
    EXPECT_EQ(mark, r.mark);
  }
  EXPECT_FALSE(IsUnicodeTextFile(dir + QStringLiteral("/missing")));
}

TEST(FileUtils, PrivateTempFolderIsOursAndClosed) {
  const QString folder = GetTempFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(folder.startsWith(QDir::tempPath() + u'/'));
  EXPECT_TRUE(folder.endsWith(u'/'));
  struct stat st;
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // 0700 gives access to the owner alone; the mask removes the file type bits before the
  // comparison.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const QString dir = TEST_ENV::MakeTempDir(QStringLiteral("private"));
  // The folder starts at 0755, set by chmod so that the umask has no say. The same folder is then
  // offered first through a link and then directly, which shows that the link alone makes the
  // difference.
  const QString victim = dir + QStringLiteral("/victim");
  QDir().mkdir(victim);
  ::chmod(QFile::encodeName(victim).constData(), 0755);
  const QString link = dir + QStringLiteral("/link");
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
  EXPECT_FALSE(MakePrivateFolder(link));  // a planted link is refused and its target left alone
  ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_TRUE(MakePrivateFolder(victim));  // our own folder is narrowed
  ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FileUtils, TempFilesAreExclusiveAndUnique) {
  // The clock stands still until ClearFake, so the passing of time cannot be what makes the second
  // name differ from the first.
  CLOCK::SetFakeNow(TIME64(1765000000));
  const QString first = CreateTempFile(QStringLiteral("VEWXYZ"));
  ASSERT_FALSE(first.isEmpty());
  // Only the first three letters of the prefix are used; "XYZ" would otherwise get into the number
  // read from the name below.
  EXPECT_TRUE(GetPathFileName(first).startsWith(QStringLiteral("VEW")));
  EXPECT_TRUE(first.endsWith(QStringLiteral(".tmp")));
  EXPECT_EQ(QFileInfo(first).size(), 0);

  // Plant links at the next names; the next file must step past them, writing nothing through.
  const QString victim = TEST_ENV::MakeTempDir(QStringLiteral("victim")) + QStringLiteral("/secret");
  WriteFile(victim, "keep");
  // The name is the prefix followed by a hexadecimal number: "VEW01AF" gives 0x01AF, and the first
  // planted name is then "VEW01B0.tmp".
  const uint32_t n = GetPathBaseName(first).mid(3).toUInt(nullptr, 16);
  QSet<QString> planted;
  for (uint32_t i = 1; i <= 16; ++i) {
    // The mask wraps the number at four digits, so FFFF is followed by 0000, and the padding keeps
    // the leading zeros that real names have.
    const QString name = GetPathFolder(first) + QStringLiteral("VEW") +
                         QString::number((n + i) & 0xFFFF, 16).toUpper().rightJustified(4, u'0') +
                         QStringLiteral(".tmp");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(name).constData()), 0);
    planted.insert(name);
  }
  const QString second = CreateTempFile(QStringLiteral("VEW"));
  CLOCK::ClearFake();
  ASSERT_FALSE(second.isEmpty());
  // An open that followed links would have returned one of the planted names and reached the
  // victim through it. The checks cover the name, the kind of file and the victim's content.
  EXPECT_FALSE(planted.contains(second));
  EXPECT_FALSE(QFileInfo(second).isSymLink());
  EXPECT_EQ(ReadFile(victim), QByteArray("keep"));

  std::mutex lock;
  QSet<QString> names;
  std::vector<std::thread> threads;
  // Eight threads make 50 files each. The set drops duplicates, so a size of 400 means that no two
  // calls got the same name; a failed call would add an empty string, which the last check rules
  // out.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        // Called outside the lock, so that the calls can really overlap; the lock guards only the
        // set.
        const QString p = CreateTempFile(QStringLiteral("USL"));
        std::lock_guard<std::mutex> g(lock);
        names.insert(p);
      }
    });
  }
  for (auto &t : threads) t.join();
  EXPECT_EQ(names.size(), 400);
  EXPECT_FALSE(names.contains(QString()));
}

TEST(FileUtils, MakeTempFilePathRemovesWhatWasThere) {
  const QString fixed = MakeTempFilePath(QStringLiteral("page"), QStringLiteral("htm"), false);
  EXPECT_EQ(fixed, GetTempFolder() + QStringLiteral("page.htm"));
  WriteFile(fixed, "old");
  EXPECT_EQ(MakeTempFilePath(QStringLiteral("page"), QStringLiteral("htm"), false), fixed);
  // The call clears the path but creates nothing there, unlike CreateTempFile, which leaves an
  // empty file behind.
  EXPECT_FALSE(QFileInfo::exists(fixed));

  // A link at the path is removed itself; its target stays.
  const QString victim = TEST_ENV::MakeTempDir(QStringLiteral("victim2")) + QStringLiteral("/data");
  WriteFile(victim, "keep");
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(fixed).constData()), 0);
  EXPECT_EQ(MakeTempFilePath(QStringLiteral("page"), QStringLiteral("htm"), false), fixed);
  EXPECT_FALSE(QFileInfo(fixed).isSymLink());
  EXPECT_EQ(ReadFile(victim), QByteArray("keep"));

  // Unique names under a clock that does not move still differ.
  CLOCK::SetFakeNow(TIME64(1765000000));
  const QString a = MakeTempFilePath(QStringLiteral("list"), QStringLiteral("csv"), true);
  // The first name must be taken on disk before the second is asked for; the last check then shows
  // that the second call left that file alone.
  WriteFile(a, "x");
  const QString b = MakeTempFilePath(QStringLiteral("list"), QStringLiteral("csv"), true);
  CLOCK::ClearFake();
  EXPECT_NE(a, b);
  EXPECT_TRUE(QFileInfo::exists(a));
}

TEST(FileUtils, CopyFileWithTimes) {
  const QString dir = TEST_ENV::MakeTempDir(QStringLiteral("copy"));
  const QString src = dir + QStringLiteral("/src.bin");
  const QString dst = dir + QStringLiteral("/dst.bin");
  QByteArray data;
  // The bytes repeat only after 256, since 31 is odd, so a lost or shifted block would show in the
  // comparison.
  for (int i = 0; i < 5000; ++i) data.append(char(i * 31));
  WriteFile(src, data);
  // A whole number of seconds far in the past: it survives coarse file times and cannot be
  // mistaken for the time of the copy.
  const QDateTime old = QDateTime::fromSecsSinceEpoch(1600000000);
  SetMtime(src, old);

  QString concerned;
  EXPECT_EQ(CopyFileWithTimes(src, dst, COPY_WITH_TIMES, &concerned), 0);
  // The path is reported on success too, and is then the target.
  EXPECT_EQ(concerned, dst);
  EXPECT_EQ(ReadFile(dst), data);
  EXPECT_EQ(QFileInfo(dst).lastModified(), old);
  // Appending doubles the file to 10000 bytes, and the copy without flags brings it back to 5000.
  EXPECT_EQ(CopyFileWithTimes(src, dst, COPY_APPEND), 0);
  EXPECT_EQ(ReadFile(dst), data + data);
  EXPECT_EQ(CopyFileWithTimes(src, dst, 0), 0);  // replaces
  EXPECT_EQ(ReadFile(dst).size(), data.size());

  // Failures come back as errno values. Both cases give ENOENT, so the reported path is what tells
  // a missing source from a target whose folder does not exist.
  EXPECT_EQ(CopyFileWithTimes(dir + QStringLiteral("/none"), dst, 0, &concerned), ENOENT);
  EXPECT_EQ(concerned, dir + QStringLiteral("/none"));
  EXPECT_EQ(CopyFileWithTimes(src, dir + QStringLiteral("/no/such/dir"), 0, &concerned), ENOENT);
  EXPECT_EQ(concerned, dir + QStringLiteral("/no/such/dir"));
}

TEST(FileUtils, MakeTempFilePathTakesOneNameInTheFolder) {
  // Something of the user's beside the private folder, where "../" would lead.
  const QString outside = QFileInfo(GetTempFolder() + QStringLiteral("..")).canonicalFilePath();
  const QString victim = outside + QStringLiteral("/victim.htm");
  WriteFile(victim, "keep");
  const QString sub = TEST_ENV::MakeTempDir(QStringLiteral("sub"));
  WriteFile(sub + QStringLiteral("/data.htm"), "keep");
  // Leads from the private folder up to its parent and down again into sub, so it names an
  // existing file if the ".." is honoured.
  const QString relSub = QStringLiteral("../") + QDir(outside).relativeFilePath(sub);
  // A slash in either part, the names "." and "..", and a zero character are refused. The zero
  // matters because a C path would end there, while the QString goes on.
  struct CASE {
    QString name, extension;
  } refused[] = {
      {QStringLiteral("../victim"), QStringLiteral("htm")},
      {relSub + QStringLiteral("/data"), QStringLiteral("htm")},
      {QStringLiteral("page"), QStringLiteral("htm/../../victim.htm")},
      {QStringLiteral("a/b"), QStringLiteral("htm")},
      {QStringLiteral("."), QString()},
      {QStringLiteral(".."), QStringLiteral("htm")},
      {QStringLiteral("."), QStringLiteral("htm")},
      {QStringLiteral("page") + QChar(0) + QStringLiteral("/../victim"), QStringLiteral("htm")},
  };
  for (const CASE &c : refused) {
    // Both ways of building the name must refuse, since either could lead out of the folder.
    for (const bool unique : {false, true}) {
      EXPECT_TRUE(MakeTempFilePath(c.name, c.extension, unique).isEmpty())
          << qPrintable(c.name) << " unique " << unique;
    }
  }
  // MakeTempFilePath deletes what it finds at its path, so a case that got through would have
  // removed one of these files.
  EXPECT_EQ(ReadFile(victim), QByteArray("keep"));
  EXPECT_EQ(ReadFile(sub + QStringLiteral("/data.htm")), QByteArray("keep"));
  // Names that only look odd are one component and stay usable.
  for (const char *name : {"..page", "a b:c\\d", "-"}) {
    const QString path = MakeTempFilePath(QString::fromLatin1(name), QStringLiteral("csv"), false);
    EXPECT_EQ(path, GetTempFolder() + QString::fromLatin1(name) + QStringLiteral(".csv"));
  }
}

namespace {

// Files in a folder other than the ones named: what a failed copy may have left behind.
QStringList Leftovers(const QString &dir, const QStringList &expected) {
  // Hidden and System are asked for so that names with a leading dot and broken links are listed
  // as well.
  QStringList found =
      QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString &name : expected) found.removeAll(name);
  return found;
}

}  // namespace

TEST(FileUtils, CopyFileWithTimesLeavesTheTargetWholeOnFailure) {
  const QString dir = TEST_ENV::MakeTempDir(QStringLiteral("copyfail"));
  const QString src = dir + QStringLiteral("/src.bin");
  const QString dst = dir + QStringLiteral("/dst.bin");
  const QByteArray data(5000, 'd');
  WriteFile(src, data);
  WriteFile(dst, "keep");
  // A mode unlike the usual defaults, so the check near the end can tell that the replaced file
  // kept it.
  ASSERT_EQ(::chmod(QFile::encodeName(dst).constData(), 0640), 0);
  const QStringList files = {QStringLiteral("src.bin"), QStringLiteral("dst.bin")};

  // A source that opens but cannot be read (a folder).
  QString concerned;
  // A folder can be opened for reading, and only the read fails, with EISDIR. The target must
  // therefore not be touched before the source has given its data.
  for (const int flags : {0, COPY_APPEND, COPY_WITH_TIMES}) {
    EXPECT_EQ(CopyFileWithTimes(dir, dst, flags, &concerned), EISDIR) << flags;
    EXPECT_EQ(ReadFile(dst), QByteArray("keep")) << flags;
  }

  // The same file under its own path, a hard link or a symbolic link, either way round.
  const QString hard = dir + QStringLiteral("/hard.bin");
  const QString soft = dir + QStringLiteral("/soft.bin");
  ASSERT_EQ(::link(QFile::encodeName(dst).constData(), QFile::encodeName(hard).constData()), 0);
  // The link text is relative and is resolved from the link's own folder, so it names dst.
  ASSERT_EQ(::symlink("dst.bin", QFile::encodeName(soft).constData()), 0);
  // The paths differ in most pairs although the file is the same, so comparing text is not enough.
  // Copying a file onto itself could empty it, or make it grow while it is being read.
  const std::pair<QString, QString> same[] = {{dst, dst}, {hard, dst}, {dst, hard}, {soft, dst}, {dst, soft}};
  for (const auto &[from, to] : same) {
    for (const int flags : {0, COPY_APPEND}) {
      EXPECT_EQ(CopyFileWithTimes(from, to, flags, &concerned), EINVAL) << qPrintable(from + " " + to);
      EXPECT_EQ(concerned, to);
      EXPECT_EQ(ReadFile(dst), QByteArray("keep"));
    }
  }
  ::unlink(QFile::encodeName(hard).constData());
  ::unlink(QFile::encodeName(soft).constData());

  // A write that fails part way (the file size limit stands in for a full disk).
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
  // limit fails with EFBIG instead.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Less than the 5000 bytes of the source, so some of the data can be written before the failure.
  // Only the soft limit is lowered, which lets the process raise it again without privileges.
  small.rlim_cur = 2048;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The results are kept and checked only after the limit is restored, as it holds for every file
  // the process writes, including any that the test output goes to.
  const int full = CopyFileWithTimes(src, dst, 0, &concerned);
  const int fullAppend = CopyFileWithTimes(src, dst, COPY_APPEND, &concerned);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(full, EFBIG);
  EXPECT_EQ(fullAppend, EFBIG);
  EXPECT_EQ(concerned, dst);
  EXPECT_EQ(ReadFile(dst), QByteArray("keep"));
  // Whatever partial file the copy was writing must be gone as well.
  EXPECT_EQ(Leftovers(dir, files), QStringList());

  // A good copy replaces the file whole and keeps its permissions; through a link it replaces the
  // file the link names and leaves the link.
  EXPECT_EQ(CopyFileWithTimes(src, dst, COPY_APPEND), 0);
  EXPECT_EQ(ReadFile(dst), QByteArray("keep") + data);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(dst).constData(), &st), 0);
  // The wider mask also compares the set-user, set-group and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::symlink("dst.bin", QFile::encodeName(soft).constData()), 0);
  WriteFile(src, "new");
  EXPECT_EQ(CopyFileWithTimes(src, soft, 0), 0);
  EXPECT_TRUE(QFileInfo(soft).isSymLink());
  EXPECT_EQ(ReadFile(dst), QByteArray("new"));
  EXPECT_EQ(Leftovers(dir, files + QStringList{QStringLiteral("soft.bin")}), QStringList());
}

TEST(FileUtils, PurgeAndMoveByAge) {
  const QString dir = TEST_ENV::MakeTempDir(QStringLiteral("purge"));
  // Taken once, so that all ages below are measured from the same moment.
  const QDateTime now = QDateTime::currentDateTime();
  QDir().mkpath(dir + QStringLiteral("/sub"));
  // Its file is the oldest of all, yet it stays to the end: hidden folders are not entered.
  QDir().mkpath(dir + QStringLiteral("/.hidden"));
  WriteFile(dir + QStringLiteral("/yesterday.log"), "y");
  SetMtime(dir + QStringLiteral("/yesterday.log"), now.addDays(-1));
  WriteFile(dir + QStringLiteral("/old.log"), "o");
  SetMtime(dir + QStringLiteral("/old.log"), now.addDays(-30));
  WriteFile(dir + QStringLiteral("/old.txt"), "t");
  SetMtime(dir + QStringLiteral("/old.txt"), now.addDays(-40));
  WriteFile(dir + QStringLiteral("/sub/deep.log"), "d");
  SetMtime(dir + QStringLiteral("/sub/deep.log"), now.addDays(-31));
  WriteFile(dir + QStringLiteral("/.hidden/x.log"), "h");
  SetMtime(dir + QStringLiteral("/.hidden/x.log"), now.addDays(-99));

  QStringList reported;
  // Notes the bare name with '+' for a file that was dealt with and '-' for one that was only
  // reported.
  auto report = [&](const QString &p, bool done) {
    reported << QFileInfo(p).fileName() + (done ? u'+' : u'-');
    return true;
  };
  // Reporting only: nothing goes.
  EXPECT_EQ(PurgeOldFiles(dir, 30, true, report, false), 0);
  // The order across folders is not part of the promise. old.log shows that an age of 30 days
  // already counts as old for a limit of 30.
  reported.sort();
  EXPECT_EQ(reported, QStringList({QStringLiteral("deep.log-"), QStringLiteral("old.log-"),
                                   QStringLiteral("old.txt-")}));
  // "*.log" at the top, every name below.
  EXPECT_EQ(PurgeFiles(dir, QStringLiteral("*.log\t*.*"), 30, true, nullptr, true), 1);
  // This is the one file counted: yesterday.log is too young, and old.txt does not match the
  // pattern of the top level.
  EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/old.log")));
  EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/yesterday.log")));
  EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/sub/deep.log")));  // "sub" is not *.log
  EXPECT_EQ(PurgeOldFiles(dir, 30, true, nullptr, true), 3);  // old.txt, deep.log, then sub
  // The folder was made moments ago, so it goes because it has been emptied and not because of its
  // age.
  EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/sub")));
  EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/.hidden/x.log")));

  const QString src = TEST_ENV::MakeTempDir(QStringLiteral("move-src"));
  // "archive" does not exist yet; the move has to create it.
  const QString dst = TEST_ENV::MakeTempDir(QStringLiteral("move-dst")) + QStringLiteral("/archive");
  WriteFile(src + QStringLiteral("/march.csv"), "m");
  // Noon in local time in the middle of a month, so no time zone shift can change the month that
  // names the target folder.
  SetMtime(src + QStringLiteral("/march.csv"), QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
  WriteFile(src + QStringLiteral("/new.csv"), "n");
  // new.csv has just been written and is younger than seven days, so one file moves.
  EXPECT_EQ(MoveAllFilesByAge(src, dst, 7, true, true, nullptr, true), 1);
  EXPECT_EQ(ReadFile(dst + QStringLiteral("/2024-03/march.csv")), QByteArray("m"));
  EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("/new.csv")));
  // Nothing to move: a destination made by the call is removed again.
  const QString empty = dst + QStringLiteral("-none");
  EXPECT_EQ(MoveAllFilesByAge(src, empty, 7, true, false, nullptr, true), 0);
  EXPECT_FALSE(QFileInfo::exists(empty));
}

TEST(FileUtils, VolumesHaveLongNamesAndNoDriveLetters) {
  EXPECT_TRUE(SupportsLongFileNames(QDir::tempPath()));
  // Zero is the answer when there is no such drive.
  EXPECT_EQ(FindNthCdDrive(1), 0);
}
