// Saving a finished calibration, on SQLite and on the PostgreSQL test server: the rows as the run
// handed them over, the numbering, extra results laid out by set point, everything or nothing
// kept when a step fails, and two processes of two threads each saving at once. sqlite3 and psql
// are the oracles.
#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <thread>

#include "cert_save_fixture.h"
#include "database/connection_pool.h"
#include "foundation/clock.h"
#include "foundation/dates.h"

namespace {

class CertSave : public CERT_SAVE_TEST {};

TEST_P(CertSave, MainRowHoldsTheRunAsHandedOver) {
  // The tool's previous certificate hides set, min and max: the new one takes that over.
  Sql(u"insert into Certificate_Tests2 (Certificate_Number,Test_Time,Tool_Serial_Number,Tool_Model_Number,"
      "Tool_Type,Torque,Test_Units,Inspector,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,"
      "Test_Percentage1,Readings_Per_PC,"_qs +
      MinusOnes() +
      u",HideSetMinMax) values (7,'2025-01-02 10:00:00','T-1001','QX-50','X',50,'N·m','Ann',4,4,0,5,"_qs +
      MinusOneValues() + u",1)"_qs);
  // The run brings no time of its own, so Test_Time below has to be this fake now.
  CLOCK::SetFakeNow(MakeLocalTime(2026, 3, 14, 15, 9, 26));
  CERT_SAVE_DATA data = RunOf(3, 5);
  data.Main.Readings[4] = 10.4004;  // out of limits, shown as 10.400: stored as received
  const CERT_SAVE_RESULT result = CERT_SAVER::Save(GetAppDatabase(), data);
  CLOCK::ClearFake();
  ASSERT_TRUE(result.Saved());
  EXPECT_EQ(result.CertificateNumber, 1);
  EXPECT_EQ(Sql(u"select Value from System_Parameters where Name='NextCert'"_qs), u"2"_qs);
  EXPECT_EQ(
      Sql(u"select "_qs + ReadingList(1, 15) + u" from Certificate_Tests2 where Certificate_Number=1"_qs),
      u"10|10.1|10.2|10.3|10.4004|30|30.1|30.2|30.3|30.4|50|50.1|50.2|50.3|50.4"_qs);
  // 3 x 5 readings fill columns 1 to 15; the other 35 must hold -1, and a null there would fail
  // the comparison and give 0.
  EXPECT_EQ(Sql(u"select count(*) from Certificate_Tests2 where Certificate_Number=1 and "_qs +
                AllMinusOne(16, 50)),
            u"1"_qs);
  // 4EC2B76D is N·m in UTF-8, compared as hex so that no tool's output encoding matters. The model
  // and type are the template's; certificate 7 has type X, which must not be taken over. 60 is the
  // second target, 20 + 40 * 1.
  EXPECT_EQ(Sql(u"select "_qs + Hex(u"Test_Units"_qs) +
                u",Tool_Model_Number,Tool_Type,Inspector,HideSetMinMax,"
                u"ExtraResultNo,Direction,Readings_Per_PC,"_qs +
                Num(u"Test_Percentage2F"_qs) +
                u" from Certificate_Tests2 where "
                u"Certificate_Number=1"_qs),
            u"4EC2B76D|QX-50|ISO 6789 type II class A|Ann Smith|1|0|C|5|60"_qs);
  EXPECT_EQ(Sql(u"select "_qs + TimeText(u"Test_Time"_qs) +
                u" from Certificate_Tests2 where Certificate_Number=1"_qs),
            u"2026-03-14 15:09:26"_qs);
  EXPECT_TRUE(DB_TEST::TakeReports().empty());
}

// NextCert and the numbers in use, with what the save takes and leaves in NextCert.
struct NUMBERING_CASE {
  const char *Name;
  const char *NextCert;  // nullptr: no such parameter
  std::vector<int> Used;
  int32_t Typed;
  int32_t Expected;
  const char *NextCertAfter;
};

TEST_P(CertSave, TakesTheNextFreeNumberOrATypedOne) {
  // 100 and 101 are in use, so 102 is taken and 103 left. Below 1 the count starts at 1: with -5
  // stored and 1 in use the save takes 2. A typed 500 leaves NextCert at 40.
  const NUMBERING_CASE cases[] = {
      {"used numbers skipped", "100", {100, 101}, 0, 102, "103"},
      {"no NextCert", nullptr, {}, 0, 1, "2"},
      {"negative NextCert", "-5", {1}, 0, 2, "3"},
      {"typed free number", "40", {}, 500, 500, "40"},
  };
  for (const NUMBERING_CASE &c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one database: the certificate 1 saved by the second case would otherwise
    // still be there when the third adds its own number 1.
    Sql(u"delete from Certificate_Tests2; delete from System_Parameters where Name='NextCert'"_qs);
    if (c.NextCert)
      Sql(u"insert into System_Parameters values('NextCert','"_qs + QLatin1String(c.NextCert) + u"')"_qs);
    for (int used : c.Used) AddCertificate(used);
    CERT_SAVE_DATA data = RunOf(3, 5);
    data.TypedNumber = c.Typed;
    const CERT_SAVE_RESULT result = CERT_SAVER::Save(data);
    ASSERT_TRUE(result.Saved());
    EXPECT_EQ(result.CertificateNumber, c.Expected);
    EXPECT_EQ(Sql(u"select Value from System_Parameters where Name='NextCert'"_qs),
              QLatin1String(c.NextCertAfter));
    EXPECT_EQ(Sql(u"select count(*) from Certificate_Tests2 where Certificate_Number=%1"_qs.arg(c.Expected)),
              u"1"_qs);
  }
}

TEST_P(CertSave, RefusesATypedNumberTakenMeanwhileAndATemplatelessTool) {
  // 9 is there to show that a refused save uses up no number.
  Sql(u"insert into System_Parameters values('NextCert','9')"_qs);
  AddCertificate(500);  // another PC took it after this run's Start checked it
  CERT_SAVE_DATA data = RunOf(3, 5);
  data.TypedNumber = 500;
  EXPECT_EQ(CERT_SAVER::Save(data).Status, CERT_SAVE_STATUS::NUMBER_TAKEN);
  EXPECT_EQ(Sql(u"select count(*) from Certificate_Tests2"_qs), u"1"_qs);

  // A tool without a template, or one deleted or renamed since the run started, inserts no row:
  // no certificate, NextCert untouched, and the status says which.
  const struct {
    const char16_t *Serial;
    CERT_SAVE_STATUS Status;
  } cases[] = {{u"T-NOTPL", CERT_SAVE_STATUS::NO_TEMPLATE}, {u"T-GONE", CERT_SAVE_STATUS::TOOL_MISSING}};
  for (const auto &c : cases) {
    // Back to 0, or the taken 500 could be refused before the tool is looked at.
    data.TypedNumber = 0;
    data.ToolSerial = QString::fromUtf16(c.Serial);
    const CERT_SAVE_RESULT result = CERT_SAVER::Save(data);
    EXPECT_EQ(result.Status, c.Status) << data.ToolSerial.toStdString();
    EXPECT_EQ(result.CertificateNumber, 0);
    EXPECT_EQ(Sql(u"select count(*) from Certificate_Tests2"_qs), u"1"_qs);
    EXPECT_EQ(Sql(u"select Value from System_Parameters where Name='NextCert'"_qs), u"9"_qs);
  }
}

TEST_P(CertSave, ExtraResultsAreLaidOutBySetPointAndTheirTestsMarked) {
  // Set 11: one test per set point, the 60 % one first; set 12: a full run; set 13: two tests.
  AddTest(11, u"2026-02-01 09:00:00"_qs, 60, 30.5);
  AddTest(11, u"2026-02-01 09:01:00"_qs, 20, 10.5);
  // The one counterclockwise test, and the only one with a setting: the set's row must read A and
  // carry 12 Nm, though this test is the last of three.
  AddTest(11, u"2026-02-01 09:02:00"_qs, 100, 50.5, u"N"_qs, u"12 Nm"_qs);
  // Minutes 00 to 14 at 20, 60 and 100 %. Step 1, reading 3 is 1.3 and belongs at index 5 * 1 + 3,
  // column Reading_9.
  for (int step = 0; step < 3; ++step) {
    for (int k = 0; k < 5; ++k)
      AddTest(12, QString::asprintf("2026-02-02 09:%02d:00", step * 5 + k), (step * 2 + 1) * 20,
              step + k / 10.0);
  }
  AddTest(13, u"2026-02-03 09:00:00"_qs, 20, 9.9);
  AddTest(13, u"2026-02-03 09:01:00"_qs, 20, 9.8);
  CERT_SAVE_DATA data = RunOf(3, 5);
  // Position i here becomes ExtraResultNo i + 1, with its text at the same position; the null text
  // of set 12 is stored as null, shown below as a dash.
  data.ExtraCalibrationIds = {11, 12, 13};
  data.ExtraTexts = {u"As Found"_qs, QString(), u"Third"_qs};
  const CERT_SAVE_RESULT result = CERT_SAVER::Save(data);
  ASSERT_TRUE(result.Saved());
  EXPECT_EQ(
      Sql(u"select ExtraResultNo,coalesce(Calibration_Text,'-'),Direction from Certificate_Tests2 where "
          u"Certificate_Number=1 order by ExtraResultNo"_qs),
      u"0|Main text|C\n1|As Found|A\n2|-|C\n3|Third|C"_qs);
  // One reading per set point goes to columns 1, 6 and 11 by percentage, though the 60 % test was
  // added first and is the earliest; the rest of each group stays -1.
  EXPECT_EQ(Sql(u"select "_qs + ReadingList(1, 15) + u" from Certificate_Tests2 where ExtraResultNo=1"_qs),
            u"10.5|-1|-1|-1|-1|30.5|-1|-1|-1|-1|50.5|-1|-1|-1|-1"_qs);
  EXPECT_EQ(
      Sql(u"select count(*) from Certificate_Tests2 where ExtraResultNo=1 and "_qs + AllMinusOne(16, 50)),
      u"1"_qs);
  EXPECT_EQ(Sql(u"select "_qs + ReadingList(1, 15) + u" from Certificate_Tests2 where ExtraResultNo=2"_qs),
            u"0|0.1|0.2|0.3|0.4|1|1.1|1.2|1.3|1.4|2|2.1|2.2|2.3|2.4"_qs);
  EXPECT_EQ(Sql(u"select "_qs + ReadingList(1, 6) + u" from Certificate_Tests2 where ExtraResultNo=3"_qs),
            u"9.9|9.8|-1|-1|-1|-1"_qs);
  // The tool's settings, with the set's own setting values first.
  EXPECT_EQ(Sql(u"select Setting_Value_S1,Setting_Value_S2 from Certificate_Tests2 where ExtraResultNo=1"_qs),
            u"12 Nm|S2"_qs);
  // Grouping folds the fifteen tests of set 12 into one line; a test left unmarked or marked with
  // another row would add a line of its own.
  EXPECT_EQ(Sql(u"select Calibration_Id,ExtraResultNo,Certificate_Number from Tests group by Calibration_Id,"
                u"ExtraResultNo,Certificate_Number order by 1"_qs),
            u"11|1|1\n12|2|1\n13|3|1"_qs);
}

TEST_P(CertSave, AFailingExtraRowKeepsNothing) {
  Sql(u"insert into System_Parameters values('NextCert','5')"_qs);
  AddTest(11, u"2026-02-01 09:00:00"_qs, 20, 10);
  AddTest(12, u"2026-02-02 09:00:00"_qs, 20, 10);
  // Only row 2 is refused, so whatever the database accepted for the main row and row 1 has to be
  // taken back with it.
  RefuseExtraRow(2);
  CERT_SAVE_DATA data = RunOf(3, 5);
  data.ExtraCalibrationIds = {11, 12};
  data.ExtraTexts = {QString(), QString()};
  data.FromTests = true;
  data.TestTime = MakeLocalTime(2026, 2, 3, 8, 0, 0);
  AddTest(14, u"2026-02-03 08:00:00"_qs, 20, 10);
  data.StoredTestIds = {TestIdOf(14)};
  const CERT_SAVE_RESULT result = CERT_SAVER::Save(data);
  EXPECT_EQ(result.Status, CERT_SAVE_STATUS::FAILED);
  EXPECT_EQ(result.CertificateNumber, 0);
  EXPECT_EQ(Sql(u"select count(*) from Certificate_Tests2"_qs), u"0"_qs);
  EXPECT_EQ(
      Sql(u"select count(*) from Tests where Certificate_Number is not null or ExtraResultNo is not null"_qs),
      u"0"_qs);
  // The number is given back too: the repeated save below gets 5, with no gap.
  EXPECT_EQ(Sql(u"select Value from System_Parameters where Name='NextCert'"_qs), u"5"_qs);
  EXPECT_FALSE(DB_TEST::TakeReports().empty());  // the data-access layer told the user

  // Without the refusal the same save keeps everything, the stored tests marked as the main run.
  DropRefusal();
  const CERT_SAVE_RESULT again = CERT_SAVER::Save(data);
  ASSERT_TRUE(again.Saved());
  EXPECT_EQ(again.CertificateNumber, 5);
  EXPECT_EQ(
      Sql(u"select "_qs + TimeText(u"Test_Time"_qs) + u" from Certificate_Tests2 where ExtraResultNo=0"_qs),
      u"2026-02-03 08:00:00"_qs);
  EXPECT_EQ(Sql(u"select Calibration_Id,ExtraResultNo,Certificate_Number from Tests order by 1"_qs),
            u"11|1|5\n12|2|5\n14|0|5"_qs);
}

TEST_P(CertSave, OffersOnlyUncertifiedIsoSetsOfTheToolOnce) {
  AddTest(21, u"2026-02-01 23:59:00"_qs, 20, 1);
  AddTest(21, u"2026-02-02 00:01:00"_qs, 60, 1);  // the same set over midnight: offered once
  // Sets 22 to 26 each break one condition: graph mode, not an ISO test, deleted, already on a
  // certificate, another tool.
  AddTest(22, u"2026-02-03 09:00:00"_qs, 20, 1, u"Y"_qs, QString(), u"GRAPH"_qs);
  AddTest(23, u"2026-02-04 09:00:00"_qs, 20, 1, u"Y"_qs, QString(), u"CLICK"_qs, u"N"_qs);
  AddTest(24, u"2026-02-05 09:00:00"_qs, 20, 1);
  Sql(u"update Tests set Is_Deleted='Y' where Calibration_Id=24"_qs);
  AddTest(25, u"2026-02-06 09:00:00"_qs, 20, 1);
  Sql(u"update Tests set Certificate_Number=3 where Calibration_Id=25"_qs);
  AddTest(26, u"2026-02-07 09:00:00"_qs, 20, 1, u"Y"_qs, QString(), u"CLICK"_qs, u"Y"_qs, u"T-2002"_qs);
  AddTest(27, u"2026-02-08 09:00:00"_qs, 20, 1);  // the set being certified
  AddTest(28, u"2026-02-09 09:00:00"_qs, 20, 1);
  std::vector<EXTRA_CANDIDATE> candidates;
  // 27 is left out by its id alone; the later set 28 is still offered.
  ASSERT_TRUE(CERT_LOOKUPS::FindExtraCandidates(GetAppDatabase(), u"T-1001"_qs, 27, candidates));
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].CalibrationId, 21u);
  // The day is that of the set's first test, 23:59 on 1 February, held as noon.
  EXPECT_EQ(candidates[0].Day, MakeLocalTime(2026, 2, 1, 12, 0, 0));
  EXPECT_EQ(candidates[0].Text(),
            TimeToShortDateString(MakeLocalTime(2026, 2, 1, 12, 0, 0), false, false) + u"\t21"_qs);
  EXPECT_EQ(candidates[1].CalibrationId, 28u);
}

ZEP_BACKENDS(CertSave);

// ---- two processes, each saving from two threads at once ----

constexpr int SAVES = 50;

// The parent only starts the children and counts what they left: 2 x 50 saves into one database
// must give the numbers 1 to 100, each once.
TEST_P(CertSave, TwoProcessesNeverShareANumber) {
  const QString connect = IsPostgres() ? PgConnect() : Connect;
  // QProcess can be neither copied nor moved, hence the pointers; destroying one ends a child
  // still running when an ASSERT leaves early.
  std::vector<std::unique_ptr<QProcess>> children;
  for (int i = 0; i < 2; ++i) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The connection variable turns CertSaveChild.Saves from a skipped test into a worker; the
    // inspector's name tells the rows of the two children apart.
    env.insert(u"ZEP_CERT_SAVE_CHILD_CONNECT"_qs, connect);
    env.insert(u"ZEP_CERT_SAVE_CHILD_INSPECTOR"_qs, u"Inspector %1"_qs.arg(i));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CertSaveChild.Saves"_qs});
    children.push_back(std::move(child));
  }
  // Waited for in a second loop, once both are started; waiting in the first would run them one
  // after the other, with no competition for numbers.
  for (auto &child : children) {
    ASSERT_TRUE(child->waitForFinished(240000));
    const QByteArray output = child->readAll();
    EXPECT_EQ(child->exitCode(), 0) << output.constData();
    // Exit code 0 is not enough: a child whose test was skipped ends with 0 as well.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
  }
  // Count, distinct count and highest number all 100 with lowest 1 leave room for neither a
  // duplicate nor a gap.
  EXPECT_EQ(Sql(u"select count(*),count(distinct Certificate_Number),min(Certificate_Number),"
                u"max(Certificate_Number) from Certificate_Tests2"_qs),
            u"%1|%1|1|%1"_qs.arg(2 * SAVES));
  EXPECT_EQ(Sql(u"select Inspector,count(*) from Certificate_Tests2 group by Inspector order by 1"_qs),
            u"Inspector 0|%1\nInspector 1|%1"_qs.arg(SAVES));
  EXPECT_EQ(Sql(u"select Value from System_Parameters where Name='NextCert'"_qs),
            QString::number(2 * SAVES + 1));
}

// The half of TwoProcessesNeverShareANumber that runs in each second process.
TEST(CertSaveChild, Saves) {
  const QString connect = qEnvironmentVariable("ZEP_CERT_SAVE_CHILD_CONNECT");
  // In an ordinary run of the suite the variable is not set, and there is nothing to do.
  if (connect.isEmpty()) GTEST_SKIP();
  VEXA_DATABASE &db = GetAppDatabase();
  // Set before the first save: pooled connections copy the callback when they open, and a later
  // one would miss their reports.
  db.SetErrorCallback(DB_TEST::CollectReport);
  db.SetUtf8(true);
  ASSERT_TRUE(db.OpenConnection(connect));
  CERT_SAVE_DATA data = CERT_SAVE_TEST::RunOf(3, 5);
  data.Inspector = qEnvironmentVariable("ZEP_CERT_SAVE_CHILD_INSPECTOR");
  // Two threads save at once, each through its own pooled connection: with the other process,
  // four connections take numbers together.
  std::atomic<int> saved = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    // Both threads only read data, and the joins below keep it and saved alive for them. 25 saves
    // each make 50, so SAVES has to be even.
    threads.emplace_back([&data, &saved] {
      for (int i = 0; i < SAVES / 2; ++i) saved += CERT_SAVER::Save(data).Saved() ? 1 : 0;
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(saved.load(), SAVES);
  // Competing for numbers must stay silent: an error reported by any save fails the child even if
  // all 50 were kept.
  const std::vector<QString> reports = DB_TEST::TakeReports();
  EXPECT_TRUE(reports.empty()) << qPrintable(reports.empty() ? QString() : reports.front());
  // The pooled connections go first, after the threads that used them and before the database they
  // are copies of.
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
}

}  // namespace
