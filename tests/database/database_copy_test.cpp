// Copies of a database in use (database_copy.h), as backup and restore make them: a copy taken
// while another connection writes is a whole database of whole transactions, and the file a
// restore replaces is kept with every commit, also those that stood only in its write-ahead log;
// the copy of a database in WAL mode is one file in rollback-journal mode, and its check reads it
// without making or changing anything; a backup in WAL mode on a read-only medium is read all the
// same. Checked with the sqlite3 tool.
#include "database/database_copy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <thread>

#include "database/database.h"
#include "database/recordset.h"
#include "database/sqlite_api.h"
#include "database/transaction_scope.h"
#include "support/db_fixture.h"

using namespace DB_TEST;

namespace {

constexpr int BATCH = 20;

TEST_F(SqliteTest, CopyTakenWhileAnotherConnectionWritesIsWhole) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer primary key, Batch integer, Note text)"_qs, u"C-0"_qs));
  // About 10 MB, so a copy takes many steps while the writer commits.
  ASSERT_TRUE(
      Db.Execute(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
                 u"insert into T (Batch, Note) select 0, printf('%.500c', 'x') from n"_qs,
                 u"C-0"_qs));
  std::atomic<bool> stop{false};
  std::atomic<int> batches{0};
  std::thread writer([&] {
    DATABASE db;
    db.SetErrorCallback(CollectReport);
    ASSERT_TRUE(db.OpenConnection(SqliteConnectString(File)));
    for (int b = 1; !stop; ++b) {
      TRANSACTION_SCOPE scope(db, u"C-1"_qs);
      for (int i = 0; i < BATCH; ++i)
        db.Execute(u"insert into T (Batch, Note) values (%1, printf('%.500c', 'y'))"_qs.arg(b), u"C-2"_qs);
      if (scope.Commit()) ++batches;
    }
  });
  while (batches < 3) std::this_thread::yield();
  const QString folder = TEST_ENV::MakeTempDir(u"copies"_qs);
  for (int k = 0; k < 3; ++k) {
    const QString copy = folder + u"/copy%1.backup"_qs.arg(k);
    int steps = 0;
    EXPECT_EQ(CopyDatabaseFile(File, copy, [&steps](int64_t, int64_t) { return ++steps > 0; }), 0);
    EXPECT_GT(steps, 5);
    EXPECT_EQ(Sqlite3(copy, u"pragma integrity_check"_qs), u"ok"_qs);
    // Every batch the copy holds is whole.
    EXPECT_EQ(Sqlite3(copy,
                      u"select count(*) from (select Batch from T where Batch > 0 group by Batch "
                      u"having count(*) <> %1)"_qs.arg(BATCH)),
              u"0"_qs);
    EXPECT_EQ(Sqlite3(copy, u"select count(*) from T where Batch = 0"_qs), u"20000"_qs);
  }
  stop = true;
  writer.join();
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SqliteTest, KeptFileHoldsWhatStoodInTheWriteAheadLog) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer primary key, Name text)"_qs, u"C-0"_qs));
  ASSERT_TRUE(Db.Execute(u"insert into T (Name) values ('live one'), ('live two')"_qs, u"C-1"_qs));
  // The rows stand in the log while the connection stays open.
  ASSERT_GT(QFileInfo(File + u"-wal"_qs).size(), 0);
  const QString backup = TEST_ENV::MakeTempDir(u"backup"_qs) + u"/good.backup"_qs;
  Sqlite3(
      backup,
      u"create table T (Id integer primary key, Name text); insert into T (Name) values ('backed up')"_qs);
  const QString kept = File + u".pre-restore"_qs;
  CHUNKED_COPY_OPTIONS options;
  options.KeepOldAs = kept;
  // As the restore does: the old file's stale journals go once the copy is checked.
  options.Check = [this](const QString &) {
    for (const char *suffix : {"-wal", "-shm"}) QFile::remove(File + QLatin1String(suffix));
    return true;
  };
  ASSERT_EQ(CopyDatabaseFile(backup, File, {}, options), 0);
  Db.Disconnect();
  EXPECT_EQ(Sqlite3(kept, u"select group_concat(Name) from T"_qs), u"live one,live two"_qs);
  EXPECT_EQ(Sqlite3(File, u"select group_concat(Name) from T"_qs), u"backed up"_qs);
  EXPECT_EQ(Sqlite3(File, u"pragma integrity_check"_qs), u"ok"_qs);

  // A reader that keeps an older state open holds the restore off; nothing changes.
  ASSERT_TRUE(Db.OpenConnection(SqliteConnectString(File)));
  DATABASE other;
  ASSERT_TRUE(other.OpenConnection(SqliteConnectString(File)));
  ASSERT_TRUE(other.Execute(u"insert into T (Name) values ('in the log')"_qs, u"C-2"_qs));
  RECORDSET reading(Db, false);
  ASSERT_TRUE(reading.OpenForwardOnly(u"select Name from T"_qs, u"C-3"_qs));
  ASSERT_TRUE(other.Execute(u"insert into T (Name) values ('later')"_qs, u"C-4"_qs));
  EXPECT_EQ(CopyDatabaseFile(backup, File, {}, options), EBUSY);
  reading.Close();
  EXPECT_EQ(Sqlite3(File, u"select group_concat(Name) from T"_qs), u"backed up,in the log,later"_qs);
  EXPECT_EQ(Sqlite3(kept, u"select group_concat(Name) from T"_qs), u"live one,live two"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SqliteTest, CopyOfWhatIsNoDatabaseIsRefused) {
  const QString text = TEST_ENV::MakeTempDir(u"text"_qs) + u"/notes.backup"_qs;
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(8192, 'n'));
  f.close();
  const QString target = TEST_ENV::MakeTempDir(u"target"_qs) + u"/copy.backup"_qs;
  EXPECT_EQ(CopyDatabaseFile(text, target, {}), ENOTRECOVERABLE);
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_TRUE(QDir(TEST_ENV::HomeDir() + u"/tmp-target"_qs).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SqliteTest, CopyOfAWalDatabaseIsOneSelfContainedFile) {
  ASSERT_TRUE(Db.Execute(u"create table T (Id integer primary key, Name text)"_qs, u"C-0"_qs));
  ASSERT_TRUE(Db.Execute(u"insert into T (Name) values ('in the log')"_qs, u"C-1"_qs));
  ASSERT_EQ(Sqlite3(File, u"pragma journal_mode"_qs), u"wal"_qs);
  const QString folder = TEST_ENV::MakeTempDir(u"copy"_qs);
  const QString copy = folder + u"/copy.backup"_qs;
  ASSERT_EQ(CopyDatabaseFile(File, copy, {}), 0);
  const QStringList alone{u"copy.backup"_qs};
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), alone);
  QFile header(copy);
  ASSERT_TRUE(header.open(QIODevice::ReadOnly));
  // The file format's read and write versions: 1, rollback journal (2 is WAL).
  EXPECT_EQ(header.read(20).mid(18), QByteArray("\x01\x01", 2));
  header.close();
  const QByteArray before = [&] {
    QFile f(copy);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  EXPECT_TRUE(IsWholeDatabaseFile(copy, {u"t"_qs}));
  EXPECT_FALSE(IsWholeDatabaseFile(copy, {u"T"_qs, u"Missing"_qs}));
  QFile after(copy);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), alone);
  EXPECT_EQ(Sqlite3(copy, u"select Name from T"_qs), u"in the log"_qs);
  EXPECT_EQ(Sqlite3(copy, u"pragma journal_mode"_qs), u"delete"_qs);
  // A file cut short is no whole database.
  const QString cut = folder + u"/cut.backup"_qs;
  QFile out(cut);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(before.left(before.size() / 2));
  out.close();
  EXPECT_FALSE(IsWholeDatabaseFile(cut, {u"T"_qs}));
  EXPECT_FALSE(IsWholeDatabaseFile(folder + u"/none.backup"_qs, {}));
  EXPECT_TRUE(TakeReports().empty());
}

// SQLite's answer for a database in WAL mode on a read-only medium, where it cannot make the
// "-shm": the plain opens of the file fail (its URI form is the immutable one).
QByteArray ReadOnlyMedium;
int OpenOnReadOnlyMedium(const char *name, sqlite3 **db, int flags, const char *vfs) {
  if (ReadOnlyMedium == name) {
    *db = nullptr;
    return SQLITE_CANTOPEN;
  }
  return SQLITE::RealApi().open_v2(name, db, flags, vfs);
}

TEST_F(SqliteTest, WalBackupOnAReadOnlyMediumIsReadAsImmutable) {
  const QString medium = TEST_ENV::MakeTempDir(u"medium"_qs);
  const QString old = medium + u"/old backup #1?.backup"_qs;
  Sqlite3(old, u"pragma journal_mode=wal; create table T (Name text); insert into T values ('kept')"_qs);
  ASSERT_EQ(Sqlite3(old, u"pragma journal_mode"_qs), u"wal"_qs);
  const QStringList files = QDir(medium).entryList(QDir::Files | QDir::Hidden);
  ReadOnlyMedium = QFile::encodeName(old);
  SQLITE_CALLS lite = SQLITE::RealApi();
  lite.open_v2 = OpenOnReadOnlyMedium;
  SQLITE::SetApi(lite);
  const QString copy = TEST_ENV::MakeTempDir(u"copy"_qs) + u"/copy.sqlite"_qs;
  QString failed;
  const int result = CopyDatabaseFile(old, copy, {}, {}, &failed);
  SQLITE::SetApi(SQLITE::RealApi());
  ASSERT_EQ(result, 0) << qPrintable(failed);
  EXPECT_EQ(Sqlite3(copy, u"select Name from T"_qs), u"kept"_qs);
  EXPECT_EQ(Sqlite3(copy, u"pragma journal_mode"_qs), u"delete"_qs);
  EXPECT_EQ(QDir(medium).entryList(QDir::Files | QDir::Hidden), files);
}

}  // namespace
