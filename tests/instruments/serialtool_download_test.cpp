// Tool registration and the stored-test download, from a simulated tool's memory ring on a
// pseudo-terminal into the database, read back by sqlite3 or psql.
#include "instruments/serialtool_download.h"

#include <gtest/gtest.h>

#include <limits>

#include "serialtool_manager_fixture.h"
#include "support/odbc_faults.h"
#include "support/sqlite_faults.h"

using namespace SERIALTOOL_TEST;

namespace {

class SerialToolDownload : public ManagerBench {
 protected:
  QJsonObject RingTool(const QString &serial, const QString &ring, const QString &model = "WT-200") {
    QJsonObject tool = Tool(serial, model);
    tool["ring"] = ring;
    return tool;
  }
  // Ids asked for with 'F', in order, and their first-request flags.
  static QStringList Fetched(const TOOL_PEER &peer) {
    QStringList ids;
    for (const QByteArray &f : peer.FromProgram('F'))
      ids << QStringLiteral("%1/%2").arg(int16_t(uint8_t(f[6]) | (uint8_t(f[7]) << 8))).arg(int(f[8]));
    return ids;
  }
  QString Time(int64_t seconds) const {
    return IsPostgres()
               ? Oracle(
                     QStringLiteral("select to_char(to_timestamp(%1),'YYYY-MM-DD HH24:MI:SS')").arg(seconds))
               : Oracle(QStringLiteral("select datetime(%1,'unixepoch','localtime')").arg(seconds));
  }
  static const QString &Columns() {
    static const QString columns = QStringLiteral(
        "select ZRig_Id,Tool_Serial_Number,Workpiece_Comment,Test_Units,Transducer_Serial_Number,Mode,"
        "Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,Lower_Percentage_Tolerance,"
        "Upper_Percentage_Tolerance,Target,Target_Angle_Target,Target_Angle_Upper,Target_Angle_Lower "
        "from tests order by id");
    return columns;
  }
};

void ExpectCells(const QStringList &rows, const std::vector<QStringList> &expected) {
  ASSERT_EQ(rows.size(), qsizetype(expected.size())) << qPrintable(rows.join(u'\n'));
  for (size_t r = 0; r < expected.size(); ++r) {
    const QStringList cells = rows[qsizetype(r)].split(u'|');
    ASSERT_EQ(cells.size(), expected[r].size()) << qPrintable(rows[qsizetype(r)]);
    for (qsizetype c = 0; c < cells.size(); ++c) {
      bool number = false;
      const double want = expected[r][c].toDouble(&number);
      if (number)
        EXPECT_NEAR(cells[c].toDouble(), want, 1e-4 * std::max(1.0, std::abs(want)))
            << "row " << r << " cell " << c;
      else
        EXPECT_EQ(cells[c], expected[r][c]) << "row " << r << " cell " << c;
    }
  }
}

}  // namespace

ZEP_BACKENDS(SerialToolDownload);

TEST_P(SerialToolDownload, NewToolsAreRegisteredOnceAndChangesUpdated) {
  Oracle("insert into departments (department) values ('Bench')");
  Oracle(
      "insert into tools (serial_number,tool_template_id,department_id) select 'E1',0,id from departments "
      "where department='Bench'");
  Oracle(
      "insert into tools (serial_number,tool_template_id,department_id,model_number,software_version) "
      "select 'M1',0,id,'OLD',9 from departments where department='Bench'");
  Plug(Peer({Tool("N1")}));
  Plug(Peer({Tool("N2", "WT-50")}));
  Plug(Peer({Tool("E1", "WT-80")}));
  Plug(Peer({Tool("M1", "WT-90")}));
  StartManager();
  ASSERT_TRUE(WaitFor([&] { return Notes(WM_TOOLS_CHANGED) == 4; }));
  EXPECT_EQ(Oracle("select count(*) from departments where department='Unknown'"), "1");
  EXPECT_EQ(Rows("select t.serial_number,t.tool_template_id,d.department,t.model_number,t.software_version "
                 "from tools t join departments d on d.id=t.department_id order by t.serial_number"),
            (QStringList{"E1|0|Bench|WT-80|12", "M1|0|Bench|WT-90|12", "N1|0|Unknown|WT-200|12",
                         "N2|0|Unknown|WT-50|12"}));
  // Identified again unchanged: nothing is written.
  Manager->ReidentifyAllTools();
  ASSERT_TRUE(WaitFor([&] { return LogCount("Found tool serial \"N1\"") == 2; }));
  ASSERT_TRUE(WaitFor([&] { return LogCount("Found tool serial \"M1\"") == 2; }));
  EXPECT_EQ(Notes(WM_TOOLS_CHANGED), 4);
  EXPECT_EQ(Oracle("select count(*) from tools"), "4");
}

TEST_P(SerialToolDownload, RingIsStoredOnceAndOnlyNewRecordsAreFetchedLater) {
  const QByteArray pairTest = TestRecord(2026, 3, 1, 10, 5, 0, -12.5f, 12.0f, -40, 45, 200);
  std::map<int, QByteArray> records{
      {4, WorkIdRecord("W12", 5, 3, 10, 2)},
      {5, TestRecord(2026, 3, 1, 10, 0, 0, 20.5f, 20.0f, 30, 25, 0)},
      {6, QByteArray(32, '\0')},
      {7, pairTest + WorkIdRecord("W12", 8, 4, 12, 6)},
      {8, TestRecord(2026, 3, 1, 10, 10, 0, 13.558179f, 13.558179f, 0, 0, 7)},
  };
  TOOL_PEER &peer = Plug(Peer({RingTool("SN", Ring(4, 500, records), "MODEL")}));
  StartManager();
  ASSERT_TRUE(WaitForTools(1));
  ASSERT_TRUE(WaitFor([&] { return Notes(WM_TOOLS_CHANGED) == 1; }));
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), 0);
  EXPECT_EQ(LastPath(), "Departments\\Unknown\\SN (MODEL)\\Work Id\\W12");
  EXPECT_EQ(Fetched(peer), (QStringList{"4/1", "5/0", "6/0", "7/0", "8/0", "9/0"}));
  ExpectCells(Rows(Columns()), {{"5", "SN", "W12", u"N\u00B7m"_qs, "NA", "MODE", "N", "30", "20.5", "Y", "0",
                                 "0", "3", "5", "20", "25", "10", "2"},
                                {"7", "SN", "W12", u"N\u00B7m"_qs, "NA", "MODE", "N", "-40", "-12.5", "N",
                                 "0", "0", "4", "8", "12", "45", "12", "6"},
                                {"8", "SN", "W12", u"lbf\u00B7ft"_qs, "NA", "MODE", "N", "0", "10", "Y", "0",
                                 "0", "4", "8", "10", "0", "12", "6"}});
  EXPECT_EQ(Rows("select test_time from tests order by id"),
            (QStringList{Time(LocalSeconds(2026, 3, 1, 10, 0, 0)), Time(LocalSeconds(2026, 3, 1, 10, 5, 0)),
                         Time(LocalSeconds(2026, 3, 1, 10, 10, 0))}));
  EXPECT_EQ(Oracle("select last_data_id from tools where serial_number='SN'"), "8");
  EXPECT_EQ(Notes(WM_STORED_TEST_TAKEN), 3);
  EXPECT_EQ(Notes(WM_DOWNLOAD_PROGRESS), 1);
  EXPECT_EQ(LogCount("Work id = W12"), 2);
  EXPECT_GE(LogCount("Node 1: Data for last data id = 5, time = "), 1);

  // New records: the one stored last is checked, then only the new ones are fetched.
  records[9] = TestRecord(2026, 3, 2, 9, 0, 0, 30.0f, 30.0f);
  records[10] = QByteArray("ZZ") + QByteArray(30, 'z');  // of no kind: skipped
  records[11] = TestRecord(2026, 3, 2, 9, 1, 0, 31.0f, 30.0f);
  Ring(4, 500, records);
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Fetched(peer).mid(6), (QStringList{"8/0", "9/1", "10/0", "11/0", "12/0"}));
  EXPECT_EQ(Rows("select zrig_id from tests order by id"), (QStringList{"5", "7", "8", "9", "11"}));
  EXPECT_EQ(Oracle("select count(*) from tests where workpiece_comment is null"), "2");
  EXPECT_EQ(LastPath(), "");
  EXPECT_EQ(LogCount("Node 1: Skipping unknown record, id = 10"), 1);

  // The tool's memory was cleared: the record stored last is gone, so the run starts again at
  // the oldest record; a test still there with its id is not stored twice.
  Ring(4, 500, {{4, records[4]}, {5, records[5]}, {6, TestRecord(2026, 3, 3, 8, 0, 0, 5.0f, 5.0f)}});
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Fetched(peer).mid(11), (QStringList{"11/0", "4/1", "5/0", "6/0", "7/0"}));
  EXPECT_EQ(Rows("select zrig_id from tests order by id"), (QStringList{"5", "7", "8", "9", "11", "6"}));
  EXPECT_EQ(LogCount("Ignoring duplicate test data; id=5, tool=SN"), 1);
  EXPECT_EQ(Oracle("select last_data_id from tools where serial_number='SN'"), "6");
}

// After the top of the ring comes id 4; a test met again (same id, time and work id) is stored once.
TEST_P(SerialToolDownload, RingWrapsAfterItsTop) {
  const QByteArray t = TestRecord(2026, 4, 1, 12, 0, 0, 1.0f, 1.0f);
  TOOL_PEER &peer = Plug(Peer({RingTool("W1", Ring(499, 500,
                                                   {{499, t},
                                                    {500, TestRecord(2026, 4, 1, 12, 0, 1, 2.f, 2.f)},
                                                    {4, TestRecord(2026, 4, 1, 12, 0, 2, 3.f, 3.f)}}))}));
  StartManager();
  ASSERT_TRUE(WaitForTools(1));
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Fetched(peer), (QStringList{"499/1", "500/0", "4/0", "5/0"}));
  EXPECT_EQ(Rows("select zrig_id from tests order by id"), (QStringList{"499", "500", "4"}));
  // Downloaded afresh (last_data_id cleared): the same tests are found and kept once.
  Oracle("update tools set last_data_id=null");
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Oracle("select count(*) from tests"), "3");
  EXPECT_EQ(LogCount("Ignoring duplicate test data; id=499, tool=W1"), 1);
  EXPECT_EQ(Oracle("select last_data_id from tools"), "4");
}

// A ring that never shows an empty slot is read once round and given up.
TEST_P(SerialToolDownload, FullRingEnds) {
  std::map<int, QByteArray> records;
  for (int id = 4; id <= 8; ++id) records[id] = QByteArray(32, '\0');
  TOOL_PEER &peer = Plug(Peer({RingTool("R1", Ring(4, 8, records))}));
  StartManager();
  ASSERT_TRUE(WaitForTools(1));
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), 1);
  EXPECT_EQ(Fetched(peer).size(), 8);
  EXPECT_EQ(LogCount("Ending data retrieval after"), 1);
}

// A test that cannot be stored keeps last_data_id where it was and ends the run; the next
// synchronisation stores it once.
TEST_P(SerialToolDownload, FailedInsertIsRetriedNextTime) {
  if (IsPostgres()) GTEST_SKIP() << "the refusing trigger is written for SQLite";
  Oracle(
      "create trigger refuse before insert on tests when new.zrig_id=6 begin select raise(abort,'refused'); "
      "end");
  std::map<int, QByteArray> records;
  for (int id = 4; id <= 7; ++id) records[id] = TestRecord(2026, 5, 1, 8, id, 0, float(id), 10.0f);
  TOOL_PEER &peer = Plug(Peer({RingTool("F1", Ring(4, 500, records))}));
  StartManager();
  ASSERT_TRUE(WaitForTools(1));
  ASSERT_TRUE(WaitFor([&] { return Notes(WM_TOOLS_CHANGED) == 1; }));
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), 1);
  EXPECT_EQ(Rows("select zrig_id from tests order by id"), (QStringList{"4", "5"}));
  EXPECT_EQ(Oracle("select last_data_id from tools"), "5");
  EXPECT_EQ(Fetched(peer), (QStringList{"4/1", "5/0", "6/0"}));
  EXPECT_FALSE(DB_TEST::TakeReports().empty());

  Oracle("drop trigger refuse");
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), 1);
  EXPECT_EQ(Rows("select zrig_id from tests order by id"), (QStringList{"4", "5", "6", "7"}));
  EXPECT_EQ(Oracle("select last_data_id from tools"), "7");
}

// A fault of the database as a whole (a full disk, a failing or read-only file) at any write or
// commit of a download ends it at once: every test stored is whole, last_data_id stands on the last of them,
// the user gets the one notice that names the fault and no database error box, and the next
// download stores the rest.
TEST_P(SerialToolDownload, AStorageFaultEndsTheDownloadWithWholeTestsAndOneNotice) {
  std::map<int, QByteArray> records;
  for (int id = 4; id <= 7; ++id) records[id] = TestRecord(2026, 5, 2, 8, id, 0, float(id), 10.0f);
  Plug(Peer({RingTool("S1", Ring(4, 500, records))}));
  static std::atomic<int> shown{0};
  GetAppDatabase().ErrorCallbackWithDatabase = [](const QString &text, VEXA_DATABASE *db) {
    if (!db->IsReportForLogOnly()) ++shown;
    DB_TEST::CollectReport(text);
  };
  struct RESET {
    ~RESET() { GetAppDatabase().ErrorCallbackWithDatabase = nullptr; }
  } reset;
  CloseAllPooledConnections();  // the pool takes the callback up with its next connection
  // The injection is in place before any port thread runs and only planned again later: a plan
  // without a fault counts writes only.
  std::unique_ptr<SQLITE_FAULT_INJECTION> local;
  std::unique_ptr<ODBC_FAULT_INJECTION> remote;
  if (IsPostgres())
    remote = std::make_unique<ODBC_FAULT_INJECTION>(ODBC_FAULT_INJECTION::PLAN{"53100", 0, false});
  else
    local = std::make_unique<SQLITE_FAULT_INJECTION>(
        SQLITE_FAULT_INJECTION::PLAN{SQLITE_OK, 0, false, false, false});
  // ...and taken away only once they have stopped.
  struct STOP {
    std::unique_ptr<SERIALTOOL_MANAGER> &Manager;
    ~STOP() {
      if (Manager) Manager->Stop(10000, false);
    }
  } stop{Manager};
  StartManager();
  ASSERT_TRUE(WaitForTools(1));
  ASSERT_TRUE(WaitFor([&] { return Notes(WM_TOOLS_CHANGED) == 1; }));
  const QString unread = Oracle(u"select coalesce(cast(last_data_id as text),'null') from tools"_qs);
  ASSERT_FALSE(unread.isEmpty());
  const auto lastFault = [&] {
    uint64_t fault = 0;
    for (const SERIALTOOL_NOTIFICATION &n : Notifier.All())
      if (n.Message == WM_DATA_RETRIEVAL_FAILED) fault = n.WParam;
    return DB_FAULT(fault);
  };
  const SQLITE_FAULT_INJECTION::PLAN sqlite[] = {{SQLITE_FULL, 0, false, true, false},
                                                 {SQLITE_IOERR, 0, false, false, false},
                                                 {SQLITE_READONLY, 0, false, true, false}};
  const char *const server[] = {"53100", "58030", "25006"};
  const DB_FAULT expected[] = {DB_FAULT::DISK_FULL, DB_FAULT::IO_ERROR, DB_FAULT::READ_ONLY};
  // Write 0 stands for the commit: every commit fails.
  for (int at = 0;; ++at) {
    SCOPED_TRACE(QStringLiteral("write %1").arg(at).toStdString());
    Oracle(u"delete from tests"_qs);
    Oracle(QStringLiteral("update tools set last_data_id=%1").arg(unread));
    shown = 0;
    const int failedBefore = Notes(WM_DATA_RETRIEVAL_FAILED);
    if (IsPostgres()) {
      ODBC_FAULT_INJECTION::Replan({server[at % 3], at, at == 0});
    } else {
      SQLITE_FAULT_INJECTION::PLAN plan = sqlite[at % 3];
      plan.AtWrite = at;
      plan.AtCommit = at == 0;
      SQLITE_FAULT_INJECTION::Replan(plan);
    }
    ASSERT_TRUE(SynchronizeAndWait());
    const int failures =
        IsPostgres() ? ODBC_FAULT_INJECTION::FailureCount() : SQLITE_FAULT_INJECTION::FailureCount();
    if (IsPostgres())
      ODBC_FAULT_INJECTION::Replan({"53100", 0, false});
    else
      SQLITE_FAULT_INJECTION::Replan({SQLITE_OK, 0, false, false, false});
    if (failures == 0) {
      // Past the last write the download is whole at once.
      EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), failedBefore);
      EXPECT_EQ(Rows(u"select zrig_id from tests order by zrig_id"_qs), (QStringList{"4", "5", "6", "7"}));
      EXPECT_GT(at, 4);
      break;
    }
    EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), failedBefore + 1);
    EXPECT_EQ(lastFault(), expected[at % 3]);
    const std::vector<QString> reports = DB_TEST::TakeReports();
    EXPECT_EQ(shown.load(), 0) << qPrintable(QStringList(reports.begin(), reports.end()).join(u'\n'));
    if (!IsPostgres()) {
      EXPECT_EQ(DB_TEST::Sqlite3(File, u"pragma integrity_check"_qs), u"ok"_qs);
    }
    // Whole tests up to last_data_id, and nothing past it.
    const QString last = Oracle(u"select coalesce(last_data_id,3) from tools"_qs);
    QStringList whole;
    for (int id = 4; id <= last.toInt(); ++id) whole << QString::number(id);
    EXPECT_EQ(Rows(u"select zrig_id from tests order by zrig_id"_qs), whole);
    // The next download goes on from there and completes the register.
    ASSERT_TRUE(SynchronizeAndWait());
    EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), failedBefore + 1);
    EXPECT_EQ(Rows(u"select zrig_id from tests order by zrig_id"_qs), (QStringList{"4", "5", "6", "7"}));
    EXPECT_EQ(Oracle(u"select last_data_id from tools"_qs), u"7"_qs);
    if (HasFailure()) break;
  }
}

// A record whose torque or target is no number has no row to become: it is logged and reported
// once, last_data_id moves past it and the newer tests are stored, in this run and the next; a
// run that starts at such a record (the one taken last) goes on after it.
TEST_P(SerialToolDownload, RecordWithoutANumberIsPassedOverAndReportedOnce) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::map<int, QByteArray> records{{4, TestRecord(2026, 7, 1, 8, 4, 0, 4.0f, 10.0f)},
                                    {5, TestRecord(2026, 7, 1, 8, 5, 0, nan, 10.0f)},
                                    {6, TestRecord(2026, 7, 1, 8, 6, 0, 6.0f, -inf)},
                                    {7, TestRecord(2026, 7, 1, 8, 7, 0, 7.0f, 10.0f)}};
  TOOL_PEER &peer = Plug(Peer({RingTool("N1", Ring(4, 500, records))}));
  StartManager();
  ASSERT_TRUE(WaitForTools(1));
  ASSERT_TRUE(WaitFor([&] { return Notes(WM_TOOLS_CHANGED) == 1; }));
  const auto reports = [&] {
    QStringList texts;
    for (const SERIALTOOL_NOTIFICATION &n : Notifier.All())
      if (n.Message == WM_TESTS_NOT_SAVED) texts << n.Path;
    return texts;
  };
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), 0);
  EXPECT_EQ(Fetched(peer), (QStringList{"4/1", "5/0", "6/0", "7/0", "8/0"}));
  EXPECT_EQ(Rows("select zrig_id from tests order by id"), (QStringList{"4", "7"}));
  EXPECT_EQ(Oracle("select last_data_id from tools where serial_number='N1'"), "7");
  ASSERT_EQ(reports().size(), 1);
  EXPECT_TRUE(reports()[0].startsWith(u"These tests from the tool N1 could not be saved"_qs));
  EXPECT_TRUE(reports()[0].contains(u"Test 5 of "_qs) &&
              reports()[0].contains(u"its torque is not a finite number"_qs))
      << reports()[0].toStdString();
  EXPECT_TRUE(reports()[0].contains(u"Test 6 of "_qs) &&
              reports()[0].contains(u"its target is not a finite number"_qs));
  EXPECT_EQ(LogCount("Test data not saved; id=5, tool=N1"), 1);
  EXPECT_EQ(LogCount("Test data not saved; id=6, tool=N1"), 1);

  records[8] = TestRecord(2026, 7, 1, 8, 8, 0, 8.0f, 10.0f);
  records[9] = TestRecord(2026, 7, 1, 8, 9, 0, nan, nan);
  Ring(4, 500, records);
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Fetched(peer).mid(5), (QStringList{"7/0", "8/1", "9/0", "10/0"}));
  EXPECT_EQ(Rows("select zrig_id from tests order by id"), (QStringList{"4", "7", "8"}));
  EXPECT_EQ(reports().size(), 2);
  EXPECT_EQ(Oracle("select last_data_id from tools where serial_number='N1'"), "9");

  // Nothing new: the record passed over last is still there, and nothing is reported again.
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Fetched(peer).mid(9), (QStringList{"9/0", "10/1"}));
  EXPECT_EQ(reports().size(), 2);
  EXPECT_EQ(Notes(WM_DATA_RETRIEVAL_FAILED), 0);
  EXPECT_TRUE(DB_TEST::TakeReports().empty());
}

// The tool's line closes in the middle of a download: nothing stored is lost or stored twice
// when the tool comes back and is synchronised again.
TEST_P(SerialToolDownload, LineClosedMidDownloadLosesNothing) {
  std::map<int, QByteArray> records;
  for (int id = 4; id <= 9; ++id) records[id] = TestRecord(2026, 6, 1, 8, id, 0, float(id), 10.0f);
  const QString ring = Ring(4, 500, records);
  QJsonObject config = Peer({RingTool("C1", ring)}, {QJsonObject{{"reply", 9}, {"kind", "close"}}});
  TOOL_PEER &first = Plug(config);
  StartManager();
  ASSERT_TRUE(WaitForTools(1));
  ASSERT_TRUE(WaitFor([&] { return Notes(WM_TOOLS_CHANGED) == 1; }));
  Manager->SynchronizeAllTools();
  ASSERT_TRUE(WaitFor([&] { return Manager->GetToolCount() == 0 || !Manager->IsDownloading(); }));
  ASSERT_TRUE(WaitFor([&] { return !Manager->IsDownloading(); }));
  const QStringList before = Rows("select zrig_id from tests order by id");
  EXPECT_LT(before.size(), 6);
  Unplug(first);
  Plug(Peer({RingTool("C1", ring)}));
  ScanAfter(3);
  ASSERT_TRUE(WaitForTools(1));
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Rows("select zrig_id from tests order by id"), (QStringList{"4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(Oracle("select count(distinct test_time) from tests"), "6");
}

// A tool clock more than 12 hours off is reported; the synchronisation sets it to the PC's.
TEST_P(SerialToolDownload, ToolClockIsReportedAndSet) {
  QJsonObject tool = Tool("K1");
  tool["clock_offset"] = 43201 + 5;
  Plug(Peer({tool}));
  StartManager(false);
  ASSERT_TRUE(WaitForTools(1));
  const int64_t pc = CLOCK::Now().Seconds;
  ASSERT_TRUE(SynchronizeAndWait());
  ASSERT_EQ(Notes(WM_TOOL_CLOCK_DIFFERS), 1);
  for (const SERIALTOOL_NOTIFICATION &n : Notifier.All()) {
    if (n.Message != WM_TOOL_CLOCK_DIFFERS) continue;
    const int64_t toolTime = int64_t(n.WParam);
    EXPECT_GE(toolTime, pc + 43201);
    EXPECT_LE(toolTime, pc + 43201 + 5 + 60);
  }
  ASSERT_TRUE(SynchronizeAndWait());
  EXPECT_EQ(Notes(WM_TOOL_CLOCK_DIFFERS), 1);
}
