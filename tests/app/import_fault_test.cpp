// The audit import when the database fails as a whole part way: a full disk, an I/O error, a
// read-only file. The import ends at the first such failure with nothing of the file kept, no
// last test id moved, and one message that says what happened; the user never sees a raw
// "DATABASE ERROR" box per record or a success. Once for real: a child process whose file size
// limit is hit part way through a 30,000-record file. Read back with sqlite3.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/audit_import.h"
#include "database/connection_pool.h"
#include "database/sqlite_api.h"
#include "file_size_limit_child.h"
#include "started_app_fixture.h"
#include "support/audit_record.h"
#include "support/sqlite_faults.h"
#include "ui/controls/msgbox_styles.h"

namespace {

const QDateTime START(QDate(2025, 2, 1), QTime(0, 0), Qt::UTC);

QByteArray Records(int first, int last) {
  QByteArray text;
  for (int id = first; id <= last; ++id)
    text += AuditTestRecord(id, QStringLiteral("T-%1").arg(id % 4), START) + "\r\n";
  return text;
}

class ImportFaultTest : public StartedAppTest {
 protected:
  void SetUp() override {
    StartedAppTest::SetUp();
    // The tester took tests up to 100 before: the import offers the lines after it.
    Sql("insert or replace into test_devices (serial_number,model,last_test_id) values ('12345','Z-Rig',100)");
    Sql("delete from tests where zrig_serial_number in ('12345','12346')");
  }
  int Import(const QString &path) { return AUDIT_IMPORT(Frame()).ImportWithProgress(path, u"12345"_qs, false); }
  QByteArray Kept() { return Sql("select count(*) from tests where zrig_serial_number='12345'"); }
  QByteArray LastId() { return Sql("select last_test_id from test_devices where serial_number='12345'"); }
};

// At the first write, in the middle, at the commit; SQLite rolling the transaction back itself or
// not: each time nothing is kept and one message names the cause.
TEST_F(ImportFaultTest, AFaultAnywhereKeepsNothingAndIsToldOnce) {
  const QString path = WriteFile("12345Audit.txt", Records(1, 400));
  struct CASE {
    SQLITE_FAULT_INJECTION::PLAN Plan;
    const char *Cause;
  } cases[] = {
      {{SQLITE_FULL, 1, false, true, false}, "the disk is full"},
      {{SQLITE_FULL, 150, false, true, true}, "the disk is full"},
      {{SQLITE_IOERR, 200, false, false, false}, "an I/O error"},
      {{SQLITE_READONLY, 300, false, true, false}, "the database is read-only"},
      {{SQLITE_FULL, 0, true, false, false}, "the disk is full"},
      {{SQLITE_IOERR, 0, true, true, false}, "an I/O error"},
  };
  for (const CASE &c : cases) {
    SCOPED_TRACE(c.Cause);
    RECORDED_BOXES boxes;
    int result = 0;
    {
      SQLITE_FAULT_INJECTION fault(c.Plan);
      result = Import(path);
      EXPECT_GE(SQLITE_FAULT_INJECTION::FailureCount(), 1);
    }
    EXPECT_EQ(result, AUDIT_IMPORT::FAILED);
    EXPECT_EQ(Kept(), "0");
    EXPECT_EQ(LastId(), "100");
    EXPECT_EQ(Sql("pragma integrity_check"), "ok");
    EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << qPrintable(boxes.DatabaseErrors.join(u'\n'));
    ASSERT_EQ(boxes.Messages.size(), 1) << qPrintable(boxes.Messages.join(u'\n'));
    EXPECT_TRUE(boxes.Messages[0].contains(QLatin1String(c.Cause))) << qPrintable(boxes.Messages[0]);
    EXPECT_TRUE(boxes.Messages[0].contains(u"Nothing of the file was kept"_qs)) << qPrintable(boxes.Messages[0]);
  }
  // Once the disk has room again the same file is stored whole.
  RECORDED_BOXES boxes;
  EXPECT_EQ(Import(path), AUDIT_IMPORT::TAKEN | AUDIT_IMPORT::READ_TO_END);
  // The lines from the stored last id on: 100 to 400.
  EXPECT_EQ(Kept(), "301");
  EXPECT_EQ(LastId(), "400");
  EXPECT_TRUE(boxes.Messages.isEmpty() && boxes.DatabaseErrors.isEmpty());
}

// A read-only database (as SQLite opens a file it may not write): one message, however many
// records the file holds, and Load All Files stops at the first file that failed.
SQLITE_CALLS ReadOnlyApi() {
  SQLITE_CALLS api = SQLITE::RealApi();
  api.open_v2 = [](const char *file, sqlite3 **db, int flags, const char *vfs) {
    return sqlite3_open_v2(file, db, (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY,
                           vfs);
  };
  return api;
}

TEST_F(ImportFaultTest, AReadOnlyDatabaseGivesOneMessageForTheWholeFolder) {
  WriteFile("12345Audit.txt", Records(101, 3000));
  WriteFile("12346Audit.txt", Records(101, 200));
  AUDIT_IMPORT::SetSerialDialogHook([](QString &, bool, bool &fromStart) {
    fromStart = false;
    return true;
  });
  RECORDED_BOXES boxes;
  CloseAllPooledConnections();
  SQLITE::SetApi(ReadOnlyApi());
  AUDIT_IMPORT(Frame()).ImportFolder(Folder);
  CloseAllPooledConnections();
  SQLITE::SetApi(SQLITE::RealApi());
  AUDIT_IMPORT::SetSerialDialogHook(nullptr);
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << qPrintable(boxes.DatabaseErrors.join(u'\n'));
  ASSERT_EQ(boxes.Messages.size(), 1) << qPrintable(boxes.Messages.join(u'\n'));
  EXPECT_TRUE(boxes.Messages[0].contains(u"the database is read-only"_qs)) << qPrintable(boxes.Messages[0]);
  EXPECT_TRUE(boxes.Messages[0].contains(u"writable"_qs)) << qPrintable(boxes.Messages[0]);
  EXPECT_EQ(Sql("select count(*) from tests"), "0");
}

// The real thing: the file size limit is hit part way through a 30,000-record import (the
// tests' pages reach the write-ahead log long before the commit). The child imports through the
// program's own command path and writes down the boxes it was shown.
TEST(ImportFaultReal, AFileSizeLimitPartWayKeepsNothingAndIsToldOnce) {
  QString folder;
  ASSERT_NO_FATAL_FAILURE(FILE_SIZE_LIMIT::RunChild(u"ImportFaultRealChild.ImportsUnderAFileSizeLimit"_qs, folder));

  const QString db = folder + u"/Vorn/ZEP.sqlite"_qs;
  EXPECT_EQ(Sqlite(db, u"select count(*) from tests where zrig_serial_number='12345'"_qs), "0");
  EXPECT_EQ(Sqlite(db, u"select last_test_id from test_devices where serial_number='12345'"_qs), "100");
  FILE_SIZE_LIMIT::ExpectOneNothingKeptBox(folder);
}

TEST(ImportFaultRealChild, ImportsUnderAFileSizeLimit) {
  const QString folder = FILE_SIZE_LIMIT::ChildFolder();
  if (folder.isEmpty()) GTEST_SKIP();
  LINK_APP app;
  ASSERT_TRUE(app.InitInstance({}));
  const QString db = DefaultDatabaseFilePath();
  ASSERT_EQ(db, folder + u"/Vorn/ZEP.sqlite"_qs);
  Sqlite(db, u"insert into test_devices (serial_number,model,last_test_id) values ('12345','Z-Rig',100)"_qs);
  const QString path = folder + u"/12345Audit.txt"_qs;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Records(1, 30100));
  }
  FILE_SIZE_LIMIT::BOX_RECORDER boxes(folder, IDOK);
  int result = 0;
  {
    // Writes past 4 MB fail.
    FILE_SIZE_LIMIT::LIMIT limit(4 << 20);
    ASSERT_TRUE(limit.IsSet());
    result = AUDIT_IMPORT(*app.GetMainFrame()).ImportWithProgress(path, u"12345"_qs, false);
  }
  EXPECT_EQ(result, AUDIT_IMPORT::FAILED);
  app.ExitInstance();
}

}  // namespace
