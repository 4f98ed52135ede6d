// The audit-file import on a started program: serial numbers from file names, what a second
// import and one from the start offer, a long record read whole, a cancel half-way that leaves
// neither tests nor a moved last test id, and Load All Files' choice of files. Read back with
// sqlite3.
#include "app/audit_import.h"

#include <gtest/gtest.h>

#include <QFile>

#include "started_app_fixture.h"
#include "support/app_db_fixture.h"
#include "ui/controls/msgbox_styles.h"

namespace {

// A click test record in the comma form.
QByteArray Record(int id, const QByteArray &comment = "W") {
  return "08/03/2024 10:00:" + QByteArray::number(10 + id % 50) + "," + QByteArray::number(id) + "," +
         comment + ",T-100,TGT1,N.m,TR100,CLICK,N,0,20,CW,0,100,20,4,4,M10,T,1,0";
}

QByteArray Records(int first, int last) {
  QByteArray text;
  for (int id = first; id <= last; ++id) text += Record(id) + "\r\n";
  return text;
}

class AuditImport : public StartedAppTest {
 protected:
  void TearDown() override {
    AUDIT_IMPORT::SetSerialDialogHook(nullptr);
    StartedAppTest::TearDown();
  }
  // Imports with a progress that counts the records offered.
  int Import(const QString &path, const QString &serial, bool fromStart, int *offered) {
    *offered = 0;
    return AUDIT_IMPORT::ImportAuditFile(path, serial, fromStart, [offered](int32_t, TIME64) {
      ++*offered;
      return true;
    });
  }
};

// The import's own work on both back ends, without the program around it.
class AuditImportBackends : public DB_TEST::AppDbTest {
 protected:
  QString WriteFile(const QByteArray &bytes) {
    const QString path = TEST_ENV::MakeTempDir(u"audit"_qs) + u"/12345Audit.txt"_qs;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static QStringList Lines(const QList<AUDIT_IMPORT::REFUSAL> &refused) {
    QStringList lines;
    for (const AUDIT_IMPORT::REFUSAL &r : refused)
      lines << u"%1 %2 %3"_qs.arg(r.Line).arg(r.Id).arg(r.Reason);
    return lines;
  }
};
ZEP_BACKENDS(AuditImportBackends);

// A record neither back end can store (no mode, a work test id past 16 bits) is refused with its
// line, the same on both; the import goes on with the next record, and the next import does not
// meet it again. A tester serial longer than the database keeps reads nothing.
TEST_P(AuditImportBackends, RecordsTheDatabaseCannotTakeAreReportedOnceWithTheirLines) {
  QByteArray noMode = Record(102);
  noMode.replace(",CLICK,", ",,");
  QByteArray bigWorkId = Record(103);
  bigWorkId.replace(",T,1,0", ",T,40000,0");
  const QString path =
      WriteFile(Record(101) + "\r\n" + noMode + "\r\n" + bigWorkId + "\r\n" + Record(104) + "\r\n");
  QList<AUDIT_IMPORT::REFUSAL> refused;
  EXPECT_EQ(AUDIT_IMPORT::ImportAuditFile(path, u"12345"_qs, false, {}, &refused),
            AUDIT_IMPORT::TAKEN | AUDIT_IMPORT::READ_TO_END | AUDIT_IMPORT::REFUSED);
  EXPECT_EQ(Lines(refused), (QStringList{u"2 102 it has no mode"_qs,
                                         u"3 103 its work test id 40000 is outside -32768 to 32767"_qs}));
  EXPECT_EQ(Oracle(u"select zrig_id from tests order by zrig_id"_qs), u"101\n104"_qs);
  EXPECT_EQ(Oracle(u"select last_test_id from test_devices where serial_number='12345'"_qs), u"104"_qs);
  EXPECT_TRUE(DB_TEST::TakeReports().empty());
  const QString text = AUDIT_IMPORT::RefusedText(path, refused);
  EXPECT_TRUE(text.contains(u"line 3 (test 103): its work test id 40000"_qs)) << text.toStdString();

  refused.clear();
  const int again = AUDIT_IMPORT::ImportAuditFile(path, u"12345"_qs, false, {}, &refused);
  EXPECT_EQ(again & (AUDIT_IMPORT::READ_TO_END | AUDIT_IMPORT::REFUSED), AUDIT_IMPORT::READ_TO_END);
  EXPECT_TRUE(refused.isEmpty());
  EXPECT_EQ(Oracle(u"select count(*) from tests"_qs), u"2"_qs);

  const QString longSerial(21, u'7');
  EXPECT_EQ(AUDIT_IMPORT::ImportAuditFile(path, longSerial, false, {}, &refused), AUDIT_IMPORT::BAD_SERIAL);
  EXPECT_EQ(Oracle(u"select count(*) from test_devices"_qs), u"1"_qs);
  EXPECT_EQ(Oracle(u"select count(*) from tests"_qs), u"2"_qs);
  EXPECT_TRUE(DB_TEST::TakeReports().empty());
}

TEST(AuditImportNames, SerialNumbersFromFileNames) {
  struct CASE {
    const char *Name;
    const char *Single;
    const char *LoadAll;
  } cases[] = {
      {"123456Audit.txt", "123456", "123456"},
      {"12345Audit.txt", "12345", "12345"},
      {"12345audit.TXT", "12345", "12345"},
      {"MyAudit.txt", "My", ""},
      {"1234Audit.txt", "1234", ""},
      {"1234567Audit.txt", "1234567", "123456"},
      {"Audit.txt", "", ""},
      {"12345.txt", "", "12345"},
  };
  for (const CASE &c : cases) {
    EXPECT_EQ(AUDIT_IMPORT::SerialFromFileName(QStringLiteral("/data/") + QLatin1String(c.Name)),
              QLatin1String(c.Single))
        << c.Name;
    EXPECT_EQ(AUDIT_IMPORT::LoadAllSerial(QLatin1String(c.Name)), QLatin1String(c.LoadAll)) << c.Name;
  }
}

TEST_F(AuditImport, ASecondImportOffersOnlyTheLastLineAndDuplicatesNothing) {
  RECORDED_BOXES boxes(IDYES);
  const QString path = WriteFile("12345Audit.txt", Records(101, 103));
  int offered = 0;
  EXPECT_EQ(Import(path, "12345", false, &offered), AUDIT_IMPORT::TAKEN | AUDIT_IMPORT::READ_TO_END);
  EXPECT_EQ(offered, 3);
  EXPECT_EQ(Sql("select zrig_id, tool_serial_number, torque, zrig_serial_number from tests order by zrig_id"),
            QByteArray("101|T-100|20.0|12345\n102|T-100|20.0|12345\n103|T-100|20.0|12345"));
  EXPECT_EQ(Sql("select last_test_id from test_devices where serial_number='12345' and model='Z-Rig'"),
            QByteArray("103"));

  EXPECT_EQ(Import(path, "12345", false, &offered) & AUDIT_IMPORT::READ_TO_END, AUDIT_IMPORT::READ_TO_END);
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(Import(path, "12345", true, &offered) & AUDIT_IMPORT::READ_TO_END, AUDIT_IMPORT::READ_TO_END);
  EXPECT_EQ(offered, 3);
  EXPECT_EQ(Sql("select count(*) from tests"), QByteArray("3"));
  EXPECT_EQ(Sql("select last_test_id from test_devices where serial_number='12345'"), QByteArray("103"));

  // The file grows: only the new line is stored.
  WriteFile("12345Audit.txt", Records(101, 104));
  EXPECT_EQ(Import(path, "12345", false, &offered), AUDIT_IMPORT::TAKEN | AUDIT_IMPORT::READ_TO_END);
  EXPECT_EQ(offered, 2);
  EXPECT_EQ(Sql("select count(*), max(zrig_id) from tests"), QByteArray("4|104"));
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}

TEST_F(AuditImport, LongRecordIsReadWholeAndShortOrUndatedLinesAreSkipped) {
  RECORDED_BOXES boxes(IDYES);
  const QByteArray comment(2900, 'c');
  const QByteArray longRecord = Record(201, comment);
  ASSERT_GT(longRecord.size(), 2950);
  const QString path = WriteFile("54321Audit.txt", "just,three,fields\r\nnot a date,200,x,y\r\n" +
                                                       longRecord + "\r\n" + Record(202) + "\r\n");
  int offered = 0;
  EXPECT_EQ(Import(path, "54321", false, &offered), AUDIT_IMPORT::TAKEN | AUDIT_IMPORT::READ_TO_END);
  EXPECT_EQ(offered, 2);
  EXPECT_EQ(
      Sql("select zrig_id, tool_serial_number, transducer_serial_number, torque, length(workpiece_comment) "
          "from tests order by zrig_id"),
      QByteArray("201|T-100|TR100|20.0|100\n202|T-100|TR100|20.0|1"));
}

TEST_F(AuditImport, CancelHalfWayLeavesNoRowAndTheOldLastTestId) {
  RECORDED_BOXES boxes(IDYES);
  Sql("insert into test_devices(serial_number,model,last_test_id) values('12345','Z-Rig',50)");
  const QByteArray before = Sql(".dump");
  const QString path = WriteFile("12345Audit.txt", Records(101, 110));
  const int result = AUDIT_IMPORT::ImportAuditFile(path, "12345", false,
                                                   [](int32_t offered, TIME64) { return offered < 5; });
  EXPECT_EQ(result, AUDIT_IMPORT::CANCELLED);
  EXPECT_EQ(Sql(".dump"), before);
  // A tester seen for the first time has no row after a cancel either.
  EXPECT_EQ(AUDIT_IMPORT::ImportAuditFile(path, "99999", false, [](int32_t, TIME64) { return false; }),
            AUDIT_IMPORT::CANCELLED);
  EXPECT_EQ(Sql(".dump"), before);
  // An empty file makes the tester's row and takes nothing.
  EXPECT_EQ(AUDIT_IMPORT::ImportAuditFile(WriteFile("77777Audit.txt", ""), "77777", false),
            AUDIT_IMPORT::READ_TO_END);
  EXPECT_EQ(Sql("select count(*) from test_devices where serial_number='77777'"), QByteArray("1"));
  EXPECT_EQ(AUDIT_IMPORT::ImportAuditFile(Folder + "none/77777Audit.txt", "77777", false), 0);
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}

TEST_F(AuditImport, LoadAllFilesTakesTheFilesThatBeginWithFiveDigits) {
  RECORDED_BOXES boxes(IDYES);
  WriteFile("all/12345Audit.txt", Records(1, 2));
  WriteFile("all/123456AUDIT.txt", Records(5, 7));
  WriteFile("all/MyAudit.txt", Records(9, 9));
  WriteFile("all/Tools.txt", "");
  QString shown;
  bool wasFixed = false;
  AUDIT_IMPORT::SetSerialDialogHook([&](QString &serial, bool fixed, bool &fromStart) {
    shown = serial;
    wasFixed = fixed;
    fromStart = false;
    return true;
  });
  const int disables = Frame().Disables;
  AUDIT_IMPORT(Frame()).ImportFolder(Folder + "all/");
  EXPECT_EQ(shown, QStringLiteral("123456 12345"));
  EXPECT_TRUE(wasFixed);
  EXPECT_EQ(Sql("select zrig_serial_number, count(*) from tests group by zrig_serial_number order by 1"),
            QByteArray("12345|2\n123456|3"));
  EXPECT_EQ(Sql("select count(*) from test_devices where serial_number='My'"), QByteArray("0"));
  EXPECT_EQ(Frame().Disables, disables + 1);
  EXPECT_EQ(Frame().Enables, Frame().Disables);
  EXPECT_FALSE(Frame().IsInfoWindowOpen());
  // The tree shows the tool the tests brought.
  EXPECT_EQ(TreeLabels().filter(QStringLiteral("T-100")).size(), 1) << TreeLabels().join(u',').toStdString();

  // Cancelling the dialog imports nothing.
  AUDIT_IMPORT::SetSerialDialogHook([](QString &, bool, bool &) { return false; });
  WriteFile("all/12345Audit.txt", Records(1, 4));
  AUDIT_IMPORT(Frame()).ImportFolder(Folder + "all/");
  EXPECT_EQ(Sql("select count(*) from tests"), QByteArray("5"));
}

// Load All Files meets a record the database cannot take: the user is told once, with the file's
// line, the main log holds it, and the records after it and the next file are still loaded. A
// second run finds nothing new to tell.
TEST_F(AuditImport, LoadAllFilesReportsARecordItPassesOverAndGoesOn) {
  RECORDED_BOXES boxes(IDOK);
  QByteArray noMode = Record(2);
  noMode.replace(",CLICK,", ",,");
  const QString first =
      WriteFile("skip/11111Audit.txt", Record(1) + "\r\n" + noMode + "\r\n" + Record(3) + "\r\n");
  WriteFile("skip/22222Audit.txt", Records(5, 6));
  AUDIT_IMPORT::SetSerialDialogHook([](QString &, bool, bool &fromStart) {
    fromStart = false;
    return true;
  });
  AUDIT_IMPORT(Frame()).ImportFolder(Folder + "skip/");
  EXPECT_EQ(Sql("select zrig_serial_number, zrig_id from tests order by 1, 2"),
            QByteArray("11111|1\n11111|3\n22222|5\n22222|6"));
  const QStringList told = boxes.Messages.filter(u"could not be stored"_qs);
  ASSERT_EQ(told.size(), 1) << boxes.Messages.join(u'\n').toStdString();
  EXPECT_TRUE(told[0].contains(first + u" could not be stored"_qs) &&
              told[0].contains(u"line 2 (test 2): it has no mode"_qs))
      << told[0].toStdString();
  QStringList log;
  for (const QString &file : MainLogFiles()) log += ReadLogWithPython(file);
  EXPECT_EQ(log.filter(first + u": line 2 (test 2) not saved: it has no mode"_qs).size(), 1)
      << log.join(u'\n').toStdString();

  AUDIT_IMPORT(Frame()).ImportFolder(Folder + "skip/");
  EXPECT_EQ(boxes.Messages.filter(u"could not be stored"_qs).size(), 1);
  EXPECT_EQ(Sql("select count(*) from tests"), QByteArray("4"));
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}

}  // namespace
