// The list-file imports (Templates.txt, Targets.txt, Tools.txt, and Load All Files' list step) when
// the database fails as a whole part way: a full disk, an I/O error, a read-only file, at a write
// of the merge or at its commit. The import keeps nothing of the file (nor of the testers' marks),
// shows one message that names the cause, never a raw "DATABASE ERROR" box, and says every word
// only once its progress window has gone; Load All Files stops there. Once for real: a child
// process whose file size limit is hit part way through a long Templates.txt. Read back with
// sqlite3.

#include <gtest/gtest.h>

#include <QFile>

#include "app/audit_import.h"
#include "app/text_imports.h"
#include "database/connection_pool.h"
#include "database/sqlite_api.h"
#include "file_size_limit_child.h"
#include "started_app_fixture.h"
#include "support/audit_record.h"
#include "support/sqlite_faults.h"
#include "ui/controls/msgbox_styles.h"

namespace {

const QByteArray kTemplates =
    "CW-50,Click wrench,Click,50,N.m,N,5,4,4,NYNNNNY,20,60,100\r\n"
    "DL-20,Dial gauge,Dial,20,N.m,Y,3,5,5,YNNNNNN,50,100\r\n";
const QByteArray kTargets =
    "TGT1,Wheel nut,25,N.m,4,4,CW,NO,0,0,0,0,OFF,0,1,\r\n"
    "TGT2,Hub,40,N.m,5,5,CCW,NO,0,0,0,0,OFF,0,3,\r\n";
// A new department "Unknown", new tools with settings, one of a model no template has.
const QByteArray kTools = "T-1,CW-50,5\r\nT-2,NOPE\r\nT-3,CW-50,1,2\r\n";

// Every box, and whether the import's progress window was still up when it showed.
class SHOWN_BOXES {
 public:
  explicit SHOWN_BOXES(MAINFRAME &frame) {
    APP::SetMessageBoxHook([this, &frame](const QString &text, const QString &, uint32_t) {
      Messages << text;
      if (frame.GetProgressWindow()) BehindProgress << text;
      return IDYES;
    });
    APP::SetDatabaseErrorBoxHook([this](const QString &text) { DatabaseErrors << text; });
  }
  ~SHOWN_BOXES() {
    APP::SetMessageBoxHook(nullptr);
    APP::SetDatabaseErrorBoxHook(nullptr);
  }
  QStringList Messages, BehindProgress, DatabaseErrors;
};

class TextImportFaultTest : public StartedAppTest {
 protected:
  void SetUp() override {
    StartedAppTest::SetUp();
    // Two testers that took every list before: a merge that changes a list clears their marks.
    Sql("insert into test_devices (serial_number,model,received_templates,received_targets,received_tools) "
        "values ('11111','Z-Rig','2024-01-01 00:00:00','2024-01-01 00:00:00','2024-01-01 00:00:00'),"
        "('22222','Z-RigXL','2024-01-01 00:00:00','2024-01-01 00:00:00','2024-01-01 00:00:00')");
    Sql("insert into tool_templates (model_number,description,tool_type,rated_torque,rated_torque_units,"
        "calibrate_across_range,repeat_count,upper_percentage,lower_percentage,allow_dial_measurement_mode,"
        "allow_clutch_measurement_mode,allow_screwdriver_measurement_mode,allow_click_measurement_mode,"
        "allow_stall_measurement_mode,allow_pulse_measurement_mode,allow_graph_measurement_mode) values "
        "('CW-50','old','Click',50,'N.m','N',5,4,4,'N','N','N','Y','N','N','N')");
  }
  QByteArray Dump() { return Sql(".dump"); }
};

struct CASE {
  ZRIG_INTERFACE::LIST_KIND Kind;
  const char *Name;
  SQLITE_FAULT_INJECTION::PLAN Plan;
  const char *Cause;
};

// The first write, a later one, the commit; SQLite rolling the transaction back itself or not; a
// disk that stays full: each time nothing is kept and one message names the cause.
TEST_F(TextImportFaultTest, AFaultAnywhereKeepsNothingAndIsToldOnce) {
  const CASE cases[] = {
      {ZRIG_INTERFACE::TEMPLATES, "Templates.txt", {SQLITE_FULL, 1, false, true, false}, "the disk is full"},
      {ZRIG_INTERFACE::TEMPLATES, "Templates.txt", {SQLITE_IOERR, 3, false, false, false}, "an I/O error"},
      {ZRIG_INTERFACE::TEMPLATES, "Templates.txt", {SQLITE_READONLY, 0, true, true, false}, "read-only"},
      {ZRIG_INTERFACE::TARGETS, "Targets.txt", {SQLITE_READONLY, 2, false, true, false}, "read-only"},
      {ZRIG_INTERFACE::TARGETS, "Targets.txt", {SQLITE_FULL, 0, true, false, false}, "the disk is full"},
      {ZRIG_INTERFACE::TOOLS, "Tools.txt", {SQLITE_FULL, 1, false, true, true}, "the disk is full"},
      {ZRIG_INTERFACE::TOOLS, "Tools.txt", {SQLITE_IOERR, 4, false, true, false}, "an I/O error"},
      {ZRIG_INTERFACE::TOOLS, "Tools.txt", {SQLITE_FULL, 6, false, false, false}, "the disk is full"},
      {ZRIG_INTERFACE::TOOLS, "Tools.txt", {SQLITE_IOERR, 0, true, true, false}, "an I/O error"},
  };
  const QByteArray before = Dump();
  for (const CASE &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1: code %2, write %3, commit %4")
                     .arg(QLatin1String(c.Name))
                     .arg(c.Plan.Code)
                     .arg(c.Plan.AtWrite)
                     .arg(c.Plan.AtCommit)
                     .toStdString());
    const QByteArray list = c.Kind == ZRIG_INTERFACE::TEMPLATES ? kTemplates
                            : c.Kind == ZRIG_INTERFACE::TARGETS ? kTargets
                                                                : kTools;
    const QString path = WriteFile(c.Name, list);
    SHOWN_BOXES boxes(Frame());
    IMPORT_OUTCOME outcome = IMPORT_OUTCOME::DONE;
    {
      SQLITE_FAULT_INJECTION fault(c.Plan);
      outcome = TEXT_IMPORT(Frame()).ImportListFile(c.Kind, path);
      EXPECT_EQ(SQLITE_FAULT_INJECTION::FailureCount(), 1);
    }
    EXPECT_EQ(outcome, IMPORT_OUTCOME::DATABASE_FAILED);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Sql("pragma integrity_check"), "ok");
    EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << qPrintable(boxes.DatabaseErrors.join(u'\n'));
    ASSERT_EQ(boxes.Messages.size(), 1) << qPrintable(boxes.Messages.join(u'\n'));
    EXPECT_TRUE(boxes.Messages[0].startsWith(u"The file "_qs + path + u" could not be loaded: "_qs))
        << qPrintable(boxes.Messages[0]);
    EXPECT_TRUE(boxes.Messages[0].contains(QLatin1String(c.Cause))) << qPrintable(boxes.Messages[0]);
    EXPECT_TRUE(boxes.Messages[0].contains(u"Nothing of the file was kept"_qs)) << qPrintable(boxes.Messages[0]);
    EXPECT_TRUE(boxes.BehindProgress.isEmpty());
    EXPECT_FALSE(Frame().IsInfoWindowOpen());
    if (HasFailure()) break;
  }
  // With room again the same files load whole: their rows, the testers' marks cleared.
  SHOWN_BOXES boxes(Frame());
  for (const auto &[kind, name, list] : {std::tuple{ZRIG_INTERFACE::TEMPLATES, "Templates.txt", kTemplates},
                                          std::tuple{ZRIG_INTERFACE::TARGETS, "Targets.txt", kTargets},
                                          std::tuple{ZRIG_INTERFACE::TOOLS, "Tools.txt", kTools}})
    EXPECT_EQ(TEXT_IMPORT(Frame()).ImportListFile(kind, WriteFile(name, list)), IMPORT_OUTCOME::DONE);
  EXPECT_EQ(Sql("select (select count(*) from tool_templates where model_number in ('CW-50','DL-20')), "
                "(select count(*) from targets), (select count(*) from tools where serial_number like 'T-%'), "
                "(select count(*) from test_devices where received_templates is null and received_targets is null "
                "and received_tools is null)"),
            "2|2|3|2");
  EXPECT_EQ(boxes.Messages.size(), 1) << qPrintable(boxes.Messages.join(u'\n'));  // the unknown model
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty());
}

// The tools file's unknown models and every failure are told after the progress window (and its
// Cancel button) has gone, not behind it.
TEST_F(TextImportFaultTest, EveryReportComesAfterTheProgressWindowHasGone) {
  SHOWN_BOXES boxes(Frame());
  EXPECT_EQ(TEXT_IMPORT(Frame()).ImportListFile(ZRIG_INTERFACE::TOOLS, WriteFile("Tools.txt", kTools)),
            IMPORT_OUTCOME::DONE);
  Sql("create trigger refuse_t9 before insert on tools when new.serial_number='T-9' "
      "begin select raise(abort,'refused'); end;");
  EXPECT_EQ(TEXT_IMPORT(Frame()).ImportListFile(ZRIG_INTERFACE::TOOLS, WriteFile("b/Tools.txt", "T-9,CW-50\r\n")),
            IMPORT_OUTCOME::FAILED);
  {
    SQLITE_FAULT_INJECTION fault({SQLITE_FULL, 1, false, true, false});
    EXPECT_EQ(TEXT_IMPORT(Frame()).ImportListFile(ZRIG_INTERFACE::TARGETS, WriteFile("Targets.txt", kTargets)),
              IMPORT_OUTCOME::DATABASE_FAILED);
  }
  ASSERT_EQ(boxes.Messages.size(), 3) << qPrintable(boxes.Messages.join(u'\n'));
  EXPECT_TRUE(boxes.Messages[0].contains(u"name a model that is no tool template"_qs));
  EXPECT_TRUE(boxes.Messages[1].contains(u"line 1 could not be stored"_qs));
  EXPECT_TRUE(boxes.Messages[2].contains(u"the disk is full"_qs));
  EXPECT_TRUE(boxes.BehindProgress.isEmpty()) << qPrintable(boxes.BehindProgress.join(u'\n'));
}

// Load All Files on a disk that stays full: the first list tells it once, and nothing after it
// (the other lists, the audit files) is tried.
TEST_F(TextImportFaultTest, LoadAllFilesStopsAtTheFirstFaultWithOneMessage) {
  WriteFile("all/Targets.txt", kTargets);
  WriteFile("all/Templates.txt", kTemplates);
  const QString tools = WriteFile("all/Tools.txt", kTools);
  WriteFile("all/12345Audit.txt",
            AuditTestRecord(1, u"T-1"_qs, QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC)) + "\r\n");
  int serialAsked = 0;
  AUDIT_IMPORT::SetSerialDialogHook([&](QString &, bool, bool &) {
    ++serialAsked;
    return true;
  });
  const QByteArray before = Dump();
  SHOWN_BOXES boxes(Frame());
  {
    SQLITE_FAULT_INJECTION fault({SQLITE_FULL, 1, false, true, true});
    TEXT_IMPORT(Frame()).LoadAllFiles(tools);
  }
  AUDIT_IMPORT::SetSerialDialogHook(nullptr);
  EXPECT_EQ(serialAsked, 0);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << qPrintable(boxes.DatabaseErrors.join(u'\n'));
  ASSERT_EQ(boxes.Messages.size(), 1) << qPrintable(boxes.Messages.join(u'\n'));
  EXPECT_TRUE(boxes.Messages[0].contains(u"Targets.txt could not be loaded: the disk is full"_qs))
      << qPrintable(boxes.Messages[0]);
}

// A database SQLite opens read-only (a file the user may not write): one message that says so
// and what to do, however long the list.
TEST_F(TextImportFaultTest, AReadOnlyDatabaseGivesOneMessage) {
  QByteArray list;
  for (int i = 0; i < 500; ++i) list += "RO-" + QByteArray::number(i) + ",CW-50,1\r\n";
  const QString path = WriteFile("Tools.txt", list);
  const QByteArray before = Dump();
  SHOWN_BOXES boxes(Frame());
  CloseAllPooledConnections();
  SQLITE_CALLS api = SQLITE::RealApi();
  api.open_v2 = [](const char *file, sqlite3 **db, int flags, const char *vfs) {
    return sqlite3_open_v2(file, db, (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY,
                           vfs);
  };
  SQLITE::SetApi(api);
  const IMPORT_OUTCOME outcome = TEXT_IMPORT(Frame()).ImportListFile(ZRIG_INTERFACE::TOOLS, path);
  CloseAllPooledConnections();
  SQLITE::SetApi(SQLITE::RealApi());
  EXPECT_EQ(outcome, IMPORT_OUTCOME::DATABASE_FAILED);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << qPrintable(boxes.DatabaseErrors.join(u'\n'));
  ASSERT_EQ(boxes.Messages.size(), 1) << qPrintable(boxes.Messages.join(u'\n'));
  EXPECT_TRUE(boxes.Messages[0].contains(u"the database is read-only"_qs)) << qPrintable(boxes.Messages[0]);
  EXPECT_TRUE(boxes.Messages[0].contains(u"writable"_qs)) << qPrintable(boxes.Messages[0]);
}

// The real thing: a file size limit that the merge's pages reach part way through a long
// Templates.txt. The child imports through the program's own import and writes down its boxes.
TEST(TextImportFaultReal, AFileSizeLimitPartWayKeepsNothingAndIsToldOnce) {
  QString folder;
  ASSERT_NO_FATAL_FAILURE(
      FILE_SIZE_LIMIT::RunChild(u"TextImportFaultRealChild.ImportsUnderAFileSizeLimit"_qs, folder));

  const QString db = folder + u"/Vorn/ZEP.sqlite"_qs;
  EXPECT_EQ(Sqlite(db, u"select count(*) from tool_templates where model_number like 'BIG-%'"_qs), "0");
  EXPECT_EQ(Sqlite(db, u"select count(*) from test_devices where received_templates is null"_qs), "0");
  FILE_SIZE_LIMIT::ExpectOneNothingKeptBox(folder);
}

TEST(TextImportFaultRealChild, ImportsUnderAFileSizeLimit) {
  const QString folder = FILE_SIZE_LIMIT::ChildFolder();
  if (folder.isEmpty()) GTEST_SKIP();
  LINK_APP app;
  ASSERT_TRUE(app.InitInstance({}));
  const QString db = DefaultDatabaseFilePath();
  ASSERT_EQ(db, folder + u"/Vorn/ZEP.sqlite"_qs);
  Sqlite(db, u"insert into test_devices (serial_number,model,received_templates) values "
             "('11111','Z-Rig','2024-01-01 00:00:00')"_qs);
  const QString path = folder + u"/Templates.txt"_qs;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 6000; ++i)
      file.write("BIG-" + QByteArray::number(i) + ",A template of a long list,Click,50,N.m,N,5,4,4,NYNNNNY,20,60,100\r\n");
  }
  FILE_SIZE_LIMIT::BOX_RECORDER boxes(folder, IDYES);
  // Every file may grow by a little more than the database holds now: the list's pages pass it.
  qint64 largest = 0;
  for (const QString &suffix : {u""_qs, u"-wal"_qs}) largest = std::max(largest, QFileInfo(db + suffix).size());
  IMPORT_OUTCOME outcome = IMPORT_OUTCOME::DONE;
  {
    FILE_SIZE_LIMIT::LIMIT limit(rlim_t(largest + (256 << 10)));
    ASSERT_TRUE(limit.IsSet());
    outcome = TEXT_IMPORT(*app.GetMainFrame()).ImportListFile(ZRIG_INTERFACE::TEMPLATES, path);
  }
  EXPECT_EQ(outcome, IMPORT_OUTCOME::DATABASE_FAILED);
  app.ExitInstance();
}

}  // namespace
