// The chunked copy: a whole copy compared with cmp, a cancel and an injected write failure that
// leave the older destination byte-identical and no temporary file, the same file refused, the
// old destination kept aside, and a refusing check.
#include "foundation/chunked_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

#include "support/test_env.h"

namespace {

void WriteFile(const QString &path, const QByteArray &content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  f.write(content);
}

QByteArray RandomBytes(int size) {
  QByteArray bytes(size, '\0');
  for (char &c : bytes) c = char(QRandomGenerator::global()->bounded(256));
  return bytes;
}

// cmp's verdict on two files: 0 identical, 1 different.
int Cmp(const QString &a, const QString &b) {
  int rc = -1;
  TEST_ENV::RunTool(QStringLiteral("cmp"), {QStringLiteral("-s"), a, b}, &rc);
  return rc;
}

QStringList FolderEntries(const QString &folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Fails every write once this many bytes went out.
int64_t BytesBeforeFailure = 0;
ssize_t FailingWrite(int fd, const void *data, size_t size) {
  if (BytesBeforeFailure <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const size_t n = size_t(qMin<int64_t>(int64_t(size), BytesBeforeFailure));
  BytesBeforeFailure -= int64_t(n);
  return ::write(fd, data, n);
}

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
  void TearDown() override { SetChunkFileCalls({}); }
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
  EXPECT_EQ(CopyFileInChunks(
                Source, Target, [&](int64_t, int64_t) { return ++calls < 2; }, options),
            ECANCELED);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Cmp(Target, Folder + QStringLiteral("older.copy")), 0);

  BytesBeforeFailure = 150000;  // mid-copy, inside the third chunk
  CHUNK_FILE_CALLS failing;
  failing.Write = FailingWrite;
  SetChunkFileCalls(failing);
  QString failed;
  EXPECT_EQ(CopyFileInChunks(Source, Target, {}, options, &failed), ENOSPC);
  EXPECT_EQ(failed, Target);
  EXPECT_EQ(Cmp(Target, Folder + QStringLiteral("older.copy")), 0);
  EXPECT_EQ(FolderEntries(Folder), (QStringList{"older.copy", "source.bin", "target.backup"}));
}

TEST_F(ChunkedCopy, RefusesOneFileUnderTwoNamesAndAMissingSource) {
  ASSERT_TRUE(QFile::link(Source, Folder + QStringLiteral("link.bin")));
  ASSERT_EQ(::link(QFile::encodeName(Source).constData(), QFile::encodeName(Folder + "hard.bin").constData()),
            0);
  EXPECT_EQ(CopyFileInChunks(Source, Source, {}), EINVAL);
  EXPECT_EQ(CopyFileInChunks(Source, Folder + QStringLiteral("link.bin"), {}), EINVAL);
  EXPECT_EQ(CopyFileInChunks(Folder + QStringLiteral("hard.bin"), Source, {}), EINVAL);
  EXPECT_TRUE(IsSameFile(Source, Folder + QStringLiteral("link.bin")));
  EXPECT_FALSE(IsSameFile(Source, Target));
  EXPECT_EQ(QFileInfo(Source).size(), 300000);
  QString failed;
  EXPECT_EQ(CopyFileInChunks(Folder + QStringLiteral("none"), Target, {}, {}, &failed), ENOENT);
  EXPECT_EQ(failed, Folder + QStringLiteral("none"));
  EXPECT_EQ(CopyFileInChunks(Source, Folder, {}), EINVAL);  // a folder is no file to replace
}

TEST_F(ChunkedCopy, KeepsTheOldFileAsideAndHonoursTheCheck) {
  CHUNKED_COPY_OPTIONS options;
  options.KeepOldAs = Folder + QStringLiteral("target.pre");
  QString checked;
  options.Check = [&](const QString &temp) {
    checked = temp;
    return QFileInfo(temp).size() == 300000;
  };
  EXPECT_EQ(CopyFileInChunks(Source, Target, {}, options), 0);
  EXPECT_TRUE(checked.startsWith(Folder + QStringLiteral(".target.backup."))) << qPrintable(checked);
  EXPECT_EQ(Cmp(Source, Target), 0);
  EXPECT_EQ(Cmp(options.KeepOldAs, Folder + QStringLiteral("older.copy")), 0);

  // A refusing check changes nothing.
  WriteFile(Folder + QStringLiteral("other.bin"), QByteArray("short"));
  EXPECT_EQ(CopyFileInChunks(Folder + QStringLiteral("other.bin"), Target, {}, options), ENOTRECOVERABLE);
  EXPECT_EQ(Cmp(Source, Target), 0);
  EXPECT_EQ(Cmp(options.KeepOldAs, Folder + QStringLiteral("older.copy")), 0);
  EXPECT_EQ(FolderEntries(Folder).size(), 5);
}

}  // namespace
