// The chunked copy: a whole copy compared with cmp, a cancel and injected failures at each step
// (create, write, sync, rename) that leave the older destination byte-identical and no temporary
// file, a read-only destination and the same file refused, the old destination kept aside, a
// refusing check, and the removal of stale copies (only those nobody holds, never through a link).
#include "foundation/chunked_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <cerrno>

#include "support/test_env.h"

namespace {

// A failed open is a fatal assertion, which leaves only this helper and not the calling test, so
// that test runs on but is marked as failed. The destructor of QFile closes the file on return, so
// the bytes are written out before the next step reads them.
void WriteFile(const QString &path, const QByteArray &content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  f.write(content);
}

// Random content makes a lost, repeated or misplaced chunk show up in cmp, which a uniform filling
// would hide.
QByteArray RandomBytes(int size) {
  QByteArray bytes(size, '\0');
  for (char &c : bytes) c = char(QRandomGenerator::global()->bounded(256));
  return bytes;
}

// cmp's verdict on two files: 0 identical, 1 different.
int Cmp(const QString &a, const QString &b) {
  // Starts at -1, which is neither of cmp's verdicts, so a run that sets no exit code cannot pass
  // for identical files.
  int rc = -1;
  TEST_ENV::RunTool(QStringLiteral("cmp"), {QStringLiteral("-s"), a, b}, &rc);
  return rc;
}

// Hidden is needed because the temporary copies begin with a dot. Folders are left out, and
// sorting by name lets the result be compared with a literal list.
QStringList FolderEntries(const QString &folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Fails every write once this many bytes went out.
int64_t BytesBeforeFailure = 0;
// The write that crosses the limit is a short one, and only the next call fails. With 150000 bytes
// allowed and writes of 65536, two go out whole, the third writes 18928, and the call for the rest
// gets ENOSPC. The budget is used up as it goes, so it must be set again before each copy.
ssize_t FailingWrite(int fd, const void *data, size_t size) {
  if (BytesBeforeFailure <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const size_t n = size_t(qMin<int64_t>(int64_t(size), BytesBeforeFailure));
  BytesBeforeFailure -= int64_t(n);
  return ::write(fd, data, n);
}

// Fails the call of one place with an errno.
int FailWith = 0;
int FailingCreate(const char *, int, mode_t) {
  errno = FailWith;
  return -1;
}
int FailingSync(int) {
  errno = FailWith;
  return -1;
}
int FailingRename(const char *, const char *) {
  errno = FailWith;
  return -1;
}

// Another process (python3) that holds an flock on a file until its standard input closes.
class LOCK_HOLDER {
 public:
  // Returns once the script has printed its line, so the lock is already taken when the test goes
  // on. The flush in the script matters: Python buffers output to a pipe, and the line would
  // otherwise stay there while the script waits on its input.
  explicit LOCK_HOLDER(const QString &file) {
    Python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fcntl, sys\nf = open(sys.argv[1])\nfcntl.flock(f, fcntl.LOCK_EX)\n"
                                 "print('held', flush=True)\nsys.stdin.read()\n"),
                  file});
    Python.waitForReadyRead(30000);
    Held = Python.readLine().trimmed() == "held";
  }
  // Closing the channel gives the script's read an end of file. The script then exits, and its
  // lock goes with the process.
  ~LOCK_HOLDER() {
    Python.closeWriteChannel();
    Python.waitForFinished(30000);
  }
  // Stays false if python3 did not start or did not get the lock in time, so a test must assert it
  // before relying on the lock.
  bool Held = false;

 private:
  QProcess Python;
};

// Gives each test a folder with three files. The older.copy file has the same bytes as the target
// and is never copied over, so comparing the two shows whether the target was left alone. The
// source's 300000 bytes are no multiple of 65536, so a copy in such chunks ends with a partial
// one.
class ChunkedCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TEST_ENV::MakeTempDir(QStringLiteral("chunks")) + u'/';
    Source = Folder + QStringLiteral("source.bin");
    Target = Folder + QStringLiteral("target.backup");
    WriteFile(Source, RandomBytes(300000));
    WriteFile(Target, QByteArray("older backup"));
    WriteFile(Folder + QStringLiteral("older.copy"), QByteArray("older backup"));
  }
  // The replaced calls are not tied to a fixture object, so without this reset an injected failure
  // would reach the tests that follow.
  void TearDown() override { SetChunkFileCalls({}); }
  QString Write(const QString &name, const QByteArray &content = QByteArray(4096, 'p')) {
    WriteFile(Folder + name, content);
    return Folder + name;
  }
  QString Folder, Source, Target;
};

TEST_F(ChunkedCopy, CopiesWholeWithProgressAndLeavesNoTemporaryFile) {
  QList<int64_t> seen;
  CHUNKED_COPY_OPTIONS options;
  options.ChunkBytes = 65536;
  EXPECT_EQ(CopyFileInChunks(
                Source, Target,
                [&](int64_t done, int64_t total) {
                  EXPECT_EQ(total, 300000);
                  seen << done;
                  return true;
                },
                options),
            0);
  EXPECT_EQ(Cmp(Source, Target), 0);
  // The progress counts are running totals, reported after each chunk: four full chunks make
  // 262144, and the last one adds the remaining 37856 bytes.
  EXPECT_EQ(seen, (QList<int64_t>{65536, 131072, 196608, 262144, 300000}));
  EXPECT_EQ(FolderEntries(Folder), (QStringList{"older.copy", "source.bin", "target.backup"}));
  // A new destination too.
  EXPECT_EQ(CopyFileInChunks(Source, Folder + QStringLiteral("new.backup"), {}), 0);
  EXPECT_EQ(Cmp(Source, Folder + QStringLiteral("new.backup")), 0);
}

TEST_F(ChunkedCopy, CancelAndWriteFailureLeaveTheOlderFileByteIdentical) {
  CHUNKED_COPY_OPTIONS options;
  options.ChunkBytes = 65536;
  int calls = 0;
  // The callback returns true on call 1 and false on call 2, so the copy stops partway. The count
  // staying at 2 shows that progress is not reported again after a refusal.
  EXPECT_EQ(CopyFileInChunks(
                Source, Target, [&](int64_t, int64_t) { return ++calls < 2; }, options),
            ECANCELED);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Cmp(Target, Folder + QStringLiteral("older.copy")), 0);

  BytesBeforeFailure = 150000;  // mid-copy, inside the third chunk
  CHUNK_FILE_CALLS failing;
  // Only the write is replaced; the members left empty stand for the real calls.
  failing.Write = FailingWrite;
  SetChunkFileCalls(failing);
  QString failed;
  EXPECT_EQ(CopyFileInChunks(Source, Target, {}, options, &failed), ENOSPC);
  // The path reported is the destination the caller named, not the temporary file on which the
  // write failed.
  EXPECT_EQ(failed, Target);
  EXPECT_EQ(Cmp(Target, Folder + QStringLiteral("older.copy")), 0);
  EXPECT_EQ(FolderEntries(Folder), (QStringList{"older.copy", "source.bin", "target.backup"}));
}

TEST_F(ChunkedCopy, RefusesOneFileUnderTwoNamesAndAMissingSource) {
  // One symbolic and one hard link to the source. Their paths differ from the source's, so
  // comparing names would not notice that they lead to the same file.
  ASSERT_TRUE(QFile::link(Source, Folder + QStringLiteral("link.bin")));
  ASSERT_EQ(::link(QFile::encodeName(Source).constData(), QFile::encodeName(Folder + "hard.bin").constData()),
            0);
  EXPECT_EQ(CopyFileInChunks(Source, Source, {}), EINVAL);
  EXPECT_EQ(CopyFileInChunks(Source, Folder + QStringLiteral("link.bin"), {}), EINVAL);
  EXPECT_EQ(CopyFileInChunks(Folder + QStringLiteral("hard.bin"), Source, {}), EINVAL);
  EXPECT_TRUE(IsSameFile(Source, Folder + QStringLiteral("link.bin")));
  EXPECT_FALSE(IsSameFile(Source, Target));
  // The refusal must come before anything is written: opening the destination for writing with
  // truncation would have emptied the source as well.
  EXPECT_EQ(QFileInfo(Source).size(), 300000);
  QString failed;
  EXPECT_EQ(CopyFileInChunks(Folder + QStringLiteral("none"), Target, {}, {}, &failed), ENOENT);
  // Here the source is at fault, so its path is reported; the write failure above reports the
  // destination.
  EXPECT_EQ(failed, Folder + QStringLiteral("none"));
  EXPECT_EQ(CopyFileInChunks(Source, Folder, {}), EINVAL);  // a folder is no file to replace
}

TEST_F(ChunkedCopy, KeepsTheOldFileAsideAndHonoursTheCheck) {
  CHUNKED_COPY_OPTIONS options;
  options.KeepOldAs = Folder + QStringLiteral("target.pre");
  QString checked;
  // The check sees the finished temporary file before it replaces the target. Its fixed size
  // accepts source.bin and refuses the five bytes of other.bin further down.
  options.Check = [&](const QString &temp) {
    checked = temp;
    return QFileInfo(temp).size() == 300000;
  };
  EXPECT_EQ(CopyFileInChunks(Source, Target, {}, options), 0);
  // The temporary file lies in the destination's own folder, hence on the same file system, which
  // rename needs in order to replace the target in one step.
  EXPECT_TRUE(checked.startsWith(Folder + QStringLiteral(".target.backup."))) << qPrintable(checked);
  EXPECT_EQ(Cmp(Source, Target), 0);
  EXPECT_EQ(Cmp(options.KeepOldAs, Folder + QStringLiteral("older.copy")), 0);

  // A refusing check changes nothing.
  WriteFile(Folder + QStringLiteral("other.bin"), QByteArray("short"));
  EXPECT_EQ(CopyFileInChunks(Folder + QStringLiteral("other.bin"), Target, {}, options), ENOTRECOVERABLE);
  // The target still holds the source from the first copy, and the file kept aside still holds the
  // older backup. Had the refused copy moved the target aside first, the older backup would be
  // lost.
  EXPECT_EQ(Cmp(Source, Target), 0);
  EXPECT_EQ(Cmp(options.KeepOldAs, Folder + QStringLiteral("older.copy")), 0);
  // The five are the three files of the fixture, target.pre and other.bin; a leftover temporary
  // file would make six.
  EXPECT_EQ(FolderEntries(Folder).size(), 5);
}

TEST_F(ChunkedCopy, FailureAtEachStepLeavesTheOlderFileAndNoCopy) {
  // The calls are listed in the order create, write, sync, rename, and a null entry keeps the real
  // call. FailingWrite sets ENOSPC itself and ignores FailWith, so a case that uses it must expect
  // ENOSPC.
  struct CASE {
    const char *Name;
    CHUNK_FILE_CALLS Calls;
    int Error;
  } cases[] = {
      {"create on a read-only disk", {FailingCreate, nullptr, nullptr, nullptr}, EROFS},
      {"create without permission", {FailingCreate, nullptr, nullptr, nullptr}, EACCES},
      {"write on a full disk", {nullptr, FailingWrite, nullptr, nullptr}, ENOSPC},
      {"sync with an I/O error", {nullptr, nullptr, FailingSync, nullptr}, EIO},
      {"rename on a full disk", {nullptr, nullptr, nullptr, FailingRename}, ENOSPC},
  };
  CHUNKED_COPY_OPTIONS options;
  options.ChunkBytes = 65536;
  for (const CASE &c : cases) {
    SCOPED_TRACE(c.Name);
    FailWith = c.Error;
    // Set anew for each case because FailingWrite counts it down; a value left at zero would fail
    // the first write instead of one in mid-copy.
    BytesBeforeFailure = 150000;
    SetChunkFileCalls(c.Calls);
    QString failed;
    EXPECT_EQ(CopyFileInChunks(Source, Target, {}, options, &failed), c.Error);
    SetChunkFileCalls({});
    EXPECT_EQ(failed, Target);
    EXPECT_EQ(Cmp(Target, Folder + QStringLiteral("older.copy")), 0);
    EXPECT_EQ(FolderEntries(Folder), (QStringList{"older.copy", "source.bin", "target.backup"}));
  }
}

// As the platform's own file copy does, a read-only file is not replaced.
TEST_F(ChunkedCopy, ReadOnlyDestinationIsNotReplaced) {
  // A rename needs write permission on the folder, not on the file it replaces, so the copy has to
  // look at the target's own permissions to refuse this.
  ASSERT_EQ(::chmod(QFile::encodeName(Target).constData(), 0444), 0);
  QString failed;
  EXPECT_EQ(CopyFileInChunks(Source, Target, {}, {}, &failed), EACCES);
  EXPECT_EQ(failed, Target);
  EXPECT_EQ(Cmp(Target, Folder + QStringLiteral("older.copy")), 0);
  EXPECT_EQ(CopyErrorText(EACCES, Target),
            u'"' + Target + QStringLiteral("\" is read-only, or you may not write there."));
}

TEST_F(ChunkedCopy, RemovesOnlyTheStaleCopiesNobodyHolds) {
  // Names that must go: a dot, the destination's name, 16 lower-case hex digits and .part,
  // optionally followed by -journal, -wal or -shm.
  const QStringList stale{".target.backup.0123456789abcdef.part",
                          ".target.backup.0123456789abcdef.part-journal",
                          ".target.backup.0123456789abcdef.part-wal", ".old.db.fedcba9876543210.part-shm",
                          ".old.db.00112233445566ff.part"};
  for (const QString &name : stale) Write(name);
  // The names added next each break one part of the pattern: no hex digits, no leading dot,
  // upper-case digits, too few digits, or an unknown ending.
  QStringList kept{"older.copy", "source.bin", "target.backup"};
  // Names of another pattern.
  for (const QString &name :
       {".notes.part", "target.backup.0123456789abcdef.part", ".target.backup.0123456789ABCDEF.part",
        ".target.backup.12345.part", ".target.backup.0123456789abcdef.part.bak"})
    kept << QFileInfo(Write(name)).fileName();
  // A copy that another process is making, with its journal.
  const QString running = Write(QStringLiteral(".target.backup.00000000000000aa.part"));
  // Nobody locks the -wal file itself; it has to stay because the .part file it belongs to is
  // held.
  kept << ".target.backup.00000000000000aa.part"
       << QFileInfo(Write(QStringLiteral(".target.backup.00000000000000aa.part-wal"))).fileName();
  // Declared in the test's own scope so that the lock lasts through both cleanings below.
  LOCK_HOLDER holder(running);
  ASSERT_TRUE(holder.Held);
  // A link under the pattern (to a file elsewhere), a second name of a file, a folder.
  const QString elsewhere = TEST_ENV::MakeTempDir(QStringLiteral("elsewhere"));
  WriteFile(elsewhere + QStringLiteral("/own"), QByteArray("own"));
  ASSERT_TRUE(
      QFile::link(elsewhere + QStringLiteral("/own"), Folder + QStringLiteral(".own.1111111111111111.part")));
  // A hard link works only within one file system, so both temporary folders must be on the same
  // one.
  ASSERT_EQ(::link(QFile::encodeName(elsewhere + QStringLiteral("/own")).constData(),
                   QFile::encodeName(Folder + QStringLiteral(".own.2222222222222222.part")).constData()),
            0);
  ASSERT_TRUE(QDir(Folder).mkdir(QStringLiteral(".dir.3333333333333333.part")));
  kept << ".own.1111111111111111.part"
       << ".own.2222222222222222.part"
       << ".dir.3333333333333333.part";
  // Another user's (only root can make one).
  if (::geteuid() == 0) {
    const QString foreign = Write(QStringLiteral(".foreign.4444444444444444.part"));
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    kept << ".foreign.4444444444444444.part";
  }
  kept.sort();

  EXPECT_EQ(RemoveStaleCopies(Folder), stale.size());
  QStringList left = FolderEntries(Folder);
  // FolderEntries lists files only, so the folder that matches the pattern has to be added here.
  left << QDir(Folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  left.sort();
  EXPECT_EQ(left, kept);
  // Three bytes are still there, so the cleaning neither removed nor emptied the file behind the
  // links.
  EXPECT_EQ(QFileInfo(elsewhere + QStringLiteral("/own")).size(), 3);
  EXPECT_EQ(RemoveStaleCopies(Folder), 0);
  EXPECT_EQ(RemoveStaleCopies(Folder + QStringLiteral("missing")), 0);
}

// A cleaning while a copy runs (here from its own progress, as another copy or a start would)
// leaves the copy's file alone, and the copy ends whole.
TEST_F(ChunkedCopy, ACleaningWhileTheCopyRunsLeavesItsFile) {
  CHUNKED_COPY_OPTIONS options;
  options.ChunkBytes = 65536;
  int parts = 0;
  EXPECT_EQ(CopyFileInChunks(
                Source, Target,
                [&](int64_t, int64_t) {
                  // Cleans at every progress report, while the temporary file is still being
                  // filled. If that file vanished, the count would be 0, the callback would return
                  // false and the copy would end with ECANCELED instead of 0.
                  RemoveStaleCopies(Folder);
                  parts = FolderEntries(Folder).filter(QStringLiteral(".part")).size();
                  return parts == 1;
                },
                options),
            0);
  EXPECT_EQ(parts, 1);
  EXPECT_EQ(Cmp(Source, Target), 0);
}

// The last case has no wording of its own and shows the fallback, which ends with the system's
// text for the error. That text is expected in English.
TEST(CopyErrorText, SaysWhatHappenedAndWhere) {
  const QString path = QStringLiteral("/media/stick/zep.backup");
  const struct {
    int Error;
    const char *Text;
  } cases[] = {
      {ENOSPC, "The disk is full: there is no room to write \"/media/stick/zep.backup\"."},
      {EDQUOT, "Your disk quota is used up: there is no room to write \"/media/stick/zep.backup\"."},
      {EFBIG, "\"/media/stick/zep.backup\" would grow larger than the disk or the system allows."},
      {EROFS, "\"/media/stick/zep.backup\" is on a read-only disk."},
      {EIO, "The disk reported an input/output error with \"/media/stick/zep.backup\"."},
      {ENOENT, "\"/media/stick/zep.backup\" or its folder was not found."},
      {ENAMETOOLONG, "Copying \"/media/stick/zep.backup\" failed: File name too long."},
  };
  for (const auto &c : cases) EXPECT_EQ(CopyErrorText(c.Error, path), QString::fromUtf8(c.Text)) << c.Error;
}

}  // namespace
