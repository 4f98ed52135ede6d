// Tester lists against the database on both backends: receivers, merges and writers.
#include <QFile>
#include <QThread>

#include "instruments/zrig_list_interface.h"
#include "received_marks.h"
#include "support/app_db_fixture.h"
#include "support/tool_fixture.h"
#include "test_paths.h"

namespace {

using KIND = ZRIG_INTERFACE::LIST_KIND;

// Feeds list text to the interface as a tester or an import would, then checks the rows, merge
// reports and mark clears that come out of it. Text goes in through Receive in one or more blocks,
// and a null block ends the list and hands it to a merge on the processor's own thread. Import
// ends with a wait, so its result can be read at once. Tests that end a list with mode 0 must call
// WaitForMerge before they read the database or the report. Link holds the lists, processors and
// payload of one test, and Clears counts the calls the merges make.
class ListMergeTest : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    DB_TEST::AppDbTest::SetUp();
    if (IsSkipped()) return;
    Clears = 0;
    // Counting functions stand in for the real mark clears, so a test can tell from Clears whether
    // a merge reported a change, while the marks in the database stay as they were.
    const auto count = [this](DATABASE &) {
      ++Clears;
      return true;
    };
    SetListReceivedMarks({count, count, count, count});
  }
  // Link goes first, while the database and the counting functions its merges use still exist;
  // those functions hold this fixture's pointer, so they are removed before the fixture ends.
  void TearDown() override {
    Link.reset();
    SetListReceivedMarks({});
    DB_TEST::AppDbTest::TearDown();
  }

  // An import: the whole text, then the end with its wait.
  bool Import(KIND kind, const QByteArray &text) {
    bool done = false;
    bool ok = Receive(kind, text.constData(), int32_t(text.size()), done, ZRIG_INTERFACE::FIRST_BLOCK, {});
    // Receive stands left of the && so that the end is sent even when the text was refused;
    // otherwise done would stay false and the list would remain open.
    ok = Receive(kind, nullptr, 0, done, ZRIG_INTERFACE::END_AND_WAIT, {}) && ok;
    EXPECT_TRUE(done);
    return ok;
  }
  bool Receive(KIND kind, const char *data, int32_t length, bool &done, int32_t mode,
               const QByteArray &request) {
    if (kind == ZRIG_INTERFACE::TEMPLATES)
      return Link->OnTemplatesReceived(data, length, done, mode, request);
    if (kind == ZRIG_INTERFACE::TARGETS) return Link->OnTargetsReceived(data, length, done, mode, request);
    return Link->OnToolsReceived(data, length, done, mode, request);
  }
  void WaitForMerge(KIND kind) {
    // IsStarting covers the gap between the start request and the thread running; testing
    // IsRunning alone could end the wait before the merge has begun.
    DATA_PROCESSOR &p = Link->Processor(kind);
    while (p.IsRunning() || p.IsStarting()) QThread::msleep(5);
    // The busy mark comes off after the thread has ended; the other way round, the processor would
    // count as free while its merge still ran.
    Link->ClearMergeBusy(kind);
  }
  // ASSERT_TRUE here leaves this helper, not the test that called it, so a test goes on after a
  // failed statement. The reports are taken on failure alone, to show the database's own message.
  void Sql(const QString &sql) {
    const bool ok = GetAppDatabase().Execute(sql, u"TEST"_qs);
    QStringList reports;
    if (!ok)
      for (const QString &r : DB_TEST::TakeReports()) reports.append(r);
    ASSERT_TRUE(ok) << sql.toStdString() << "\n" << reports.join(u'\n').toStdString();
  }
  DATABASE &Db() { return GetAppDatabase(); }

  std::unique_ptr<ZRIG_INTERFACE> Link = std::make_unique<ZRIG_INTERFACE>();
  // Atomic because a merge on its own thread can add to it while the test's thread reads it.
  std::atomic<int> Clears{0};
};

// Set points 7 and 8 are read to show where a long list ends: NEW-7 sends seven, so the seventh
// column is filled and the eighth stays empty. The order by makes the text comparable between
// runs.
const char kTemplateColumns[] =
    "select Model_Number,Description,Rated_Torque_Units,Calibrate_Across_Range,Repeat_Count,"
    "Target_Percentage1F,Target_Percentage2F,Target_Percentage3F,Target_Percentage7F,Target_Percentage8F,"
    "Allow_Click_Measurement_Mode,Allow_Graph_Measurement_Mode from tool_templates order by Model_Number";

TEST_P(ListMergeTest, TemplateMergeInsertsUpdatesAndSkipsBadLines) {
  TOOL_FIXTURE::AddTemplate(Db(), u"CW-50"_qs, u"old"_qs);
  TOOL_FIXTURE::AddTemplate(Db(), u"KEEP"_qs, u"kept"_qs);
  // One case per line: cw-50 finds CW-50 in spite of its case; NEW-7 and NEW-12 bring repeat
  // counts 7 and 12, stored as 5 and 10; NEW-12 has no set points and NEW-3 just an empty one, and
  // both get a single 100; BAD-1 has six flags instead of seven and BAD-2 has them in lower case.
  const QByteArray list =
      "cw-50,New description,Click,50,N.m,N,5,4,4,NYNNNNY,20,60,100\r\n"
      "NEW-7,Seven,Dial,100,N.m,Y,7,4,4,YNNNNNN,10,20,30,40,50,60,70\r\n"
      "NEW-12,Twelve,Dial,100,N.m,Y,12,4,4,YNNNNNN\r\n"
      "BAD-1,Six flags,Dial,100,N.m,Y,5,4,4,YNNNNN\r\n"
      "BAD-2,Lower case,Dial,100,N.m,Y,5,4,4,ynnnnnn\r\n"
      "NEW-3,Three,Dial,100,N.m,Y,3,4,4,YNNNNNN,\r\n";
  ASSERT_TRUE(Import(ZRIG_INTERFACE::TEMPLATES, list));
  const LIST_MERGE_REPORT r = Link->GetTemplateProcessor().GetReport();
  EXPECT_TRUE(r.Ok);
  // Lines count from 1, so these are BAD-1 and BAD-2. A skipped line does not fail the merge: Ok
  // stays true and the good lines around it are stored.
  EXPECT_EQ(r.SkippedLines, (QList<int>{4, 5}));
  EXPECT_TRUE(Link->GetTemplateProcessor().GetSendBack());  // KEEP was not in the list
  // One clear for the whole merge, not one for each row it changed.
  EXPECT_EQ(Clears.load(), 1);
  const QString first = Oracle(QString::fromLatin1(kTemplateColumns));
  QString expected =
      u"CW-50|New description|N.m|N|5|20.0|60.0|100.0|||Y|Y\n"
      "KEEP|kept|N.m|N|5||||||Y|Y\n"
      "NEW-12|Twelve|N.m|Y|10|100.0|||||N|N\n"
      "NEW-3|Three|N.m|Y|3|100.0|||||N|N\n"
      "NEW-7|Seven|N.m|Y|5|10.0|20.0|30.0|70.0||N|N"_qs;
  // SQLite prints a whole real number as 20.0 and PostgreSQL as 20. Matching the separator too
  // limits the change to the end of a column.
  if (IsPostgres()) expected.replace(u".0|"_qs, u"|"_qs);
  EXPECT_EQ(first.toStdString(), expected.toStdString());

  // Set points within 0.1 % are equal: nothing is written, and all seven of NEW-7 stay.
  const QByteArray again =
      "CW-50,New description,Click,50,N.m,N,5,4,4,NYNNNNY,20.01,59.95,100\r\n"
      "NEW-7,Seven,Dial,100,N.m,Y,5,4,4,YNNNNNN,10,20,30,40,50,60,70\r\n";
  // The first merge left the count at 1, so it starts again from zero. Received 20.01 is 0.01 away
  // from 20 where 0.02 is allowed, and 59.95 is 0.05 away from 60 where 0.06 is allowed.
  Clears = 0;
  ASSERT_TRUE(Import(ZRIG_INTERFACE::TEMPLATES, again));
  EXPECT_FALSE(Link->GetTemplateProcessor().GetReport().Changed);
  EXPECT_EQ(Clears.load(), 0);
  EXPECT_EQ(Oracle(QString::fromLatin1(kTemplateColumns)), first);
}

TEST_P(ListMergeTest, SetPointTolerance) {
  struct CASE {
    double Received, Stored;
    bool Equal;
  };
  // The margin follows the size of the stored value: at 100 it is 0.1, so 100.05 passes and 100.2
  // does not. At 0 a relative margin would be nothing, so a small fixed one applies, between
  // 0.0005 and 0.002. The negative pairs show that the sign does not upset it: -30.1 is 0.1 away
  // where 0.03 is allowed.
  for (const CASE &c : {CASE{100.05, 100, true},
                        {100.2, 100, false},
                        {0.0005, 0, true},
                        {0.002, 0, false},
                        {-30, -30, true},
                        {-30.1, -30, false}})
    EXPECT_EQ(TEMPLATE_PROCESSOR::SetPointsEqual(c.Received, c.Stored), c.Equal)
        << c.Received << " " << c.Stored;
}

TEST_P(ListMergeTest, ChunksCutAnywhereGiveTheSameDatabase) {
  // The tester needs a row of its own, or there would be nothing to stamp when its list has been
  // merged.
  Sql(u"insert into test_devices (serial_number,model) values('ZR1','Z-RigXL')"_qs);
  Link->SetTesterIdentity("ZR1", u"Z-RigXL"_qs);
  // The literal is cut after each \xff because a hex escape takes in every hex digit that follows:
  // "\xffDesc" would be read as \xffDe. The bytes \x80 and \xb7 are the euro sign and the middle
  // dot in Windows-1252, and -1 takes the length up to the terminating NUL.
  const QByteArray list = QByteArray(
      "A1\xff"
      "Desc \x80\xff"
      "Click\xff"
      "50.000000\xff"
      "N\xb7m\xff"
      "YYturns\xff"
      "5\xff"
      "4\xff"
      "4\xff"
      "NYNNNNY\xff"
      "HasPoints\xff"
      "20\xff"
      "100\xff"
      "HasSettings\xff"
      "1\xff"
      "2\r\n"
      "B2\xff"
      "Other\xff"
      "Dial\xff"
      "10\xff"
      "N.m\xff"
      "NN\xff"
      "3\xff"
      "1\xff"
      "1\xff"
      "YNNNNNN\r\n",
      -1);
  const QString columns =
      u"select Model_Number,Description,Rated_Torque_Units,Setting_Units,"
      "Add_Setting_During_Calibrate,Default_Setting_Value2,Target_Percentage2F "
      "from tool_templates where Model_Number<>'SAMPLE' order by Model_Number"_qs;
  // Each call starts from an empty table and an empty receive buffer, so its result depends on
  // nothing but the place of the cut.
  auto receive = [&](qsizetype cut) {
    Sql(u"delete from tool_templates"_qs);
    Link->ResetReceivedList();
    bool done = false;
    // At cut 0 the first part is empty and is not sent, because a block of length 0 is the form in
    // which the end of a list is told.
    for (QByteArrayView chunk : {QByteArrayView(list).first(cut), QByteArrayView(list).sliced(cut)})
      if (!chunk.isEmpty())
        EXPECT_TRUE(Link->OnTemplatesReceived(chunk.data(), int32_t(chunk.size()), done, 0, "ZR1"));
    EXPECT_FALSE(done);
    EXPECT_TRUE(Link->OnTemplatesReceived(nullptr, 0, done, 0, "ZR1"));
    EXPECT_TRUE(done);
    // With mode 0 the end starts the merge and returns; the busy mark stays until WaitForMerge
    // takes it off, and the rows are read after that.
    EXPECT_TRUE(Link->IsMergeBusy(ZRIG_INTERFACE::TEMPLATES));
    WaitForMerge(ZRIG_INTERFACE::TEMPLATES);
    return Oracle(columns);
  };
  // Cut 0 sends the list in one block, which gives the result all other cuts are compared with.
  const QString whole = receive(0);
  EXPECT_TRUE(whole.startsWith(u"A1|Desc \u20ac|N\u00b7m|turns|Y|2|100"_qs)) << whole.toStdString();
  EXPECT_FALSE(Oracle(u"select received_templates from test_devices where model='Z-RigXL'"_qs).isEmpty());
  // The cuts fall at every inner byte, so also between \r and \n, within HasPoints and right
  // before a separator. The ASSERT stops at the first cut that differs.
  for (qsizetype cut = 1; cut < list.size(); ++cut) ASSERT_EQ(receive(cut), whole) << "cut at " << cut;
  EXPECT_TRUE(Link->TakeQueuedCommands().isEmpty());

  // A list past the cap is dropped whole; the end then counts as nothing received.
  Link->ResetReceivedList();
  bool done = false;
  // Ten bytes below the cap is still accepted; the list that follows is longer than ten bytes and
  // takes the total over it.
  const QByteArray big(ZRIG_LIST::MAX_LIST_BYTES - 10, 'x');
  EXPECT_TRUE(Link->OnTemplatesReceived(big.constData(), int32_t(big.size()), done, 0, "ZR1"));
  EXPECT_FALSE(Link->OnTemplatesReceived(list.constData(), int32_t(list.size()), done, 0, "ZR1"));
  EXPECT_FALSE(Link->OnTemplatesReceived(nullptr, 0, done, 0, "ZR1"));
  // The end reports done although it returns false: the transfer is over, but no merge was
  // started, so the rows of the last cut are still in the table.
  EXPECT_TRUE(done);
  EXPECT_FALSE(Link->IsMergeBusy(ZRIG_INTERFACE::TEMPLATES));
  EXPECT_EQ(Link->TakeQueuedCommands(), QList<QByteArray>{"A"});  // the table holds rows
}

TEST_P(ListMergeTest, StandardTemplatesLoadOverTheSample) {
  ASSERT_TRUE(RunSqlScriptResource(GetAppDatabase(), IDR_SQL_SEED, false));
  QFile file(QStringLiteral(ZEP_FIXTURES_DIR "/lists/standard_templates_1037.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray text = file.readAll();
  // The NUL must not be taken for one more line or become part of the last field.
  text.append('\0');  // the resource is handed over with its NUL
  ASSERT_TRUE(Import(ZRIG_INTERFACE::TEMPLATES, text));
  EXPECT_TRUE(Link->GetTemplateProcessor().GetReport().Ok);
  EXPECT_EQ(Oracle(u"select count(*) from tool_templates"_qs), u"13"_qs);
  EXPECT_EQ(
      Oracle(
          u"select Description||'|'||Rated_Torque_Units from tool_templates where Model_Number='SD-300'"_qs),
      u"Screwdriver, adjustable 60-300 cN\u00b7m|cN\u00b7m"_qs);
  // The import names no tester, neither by an identity nor in the request, so no row may be
  // stamped.
  EXPECT_EQ(Oracle(u"select count(*) from test_devices where received_templates is not null"_qs), u"0"_qs);
}

// Each merge reads its lines afresh: a plain list merged after an extended one (whose text ends
// without a line end) takes its set points from field 11 on, not one field later.
TEST_P(ListMergeTest, APlainListAfterAnExtendedOneKeepsItsSetPoints) {
  // HasPoints takes the eleventh field here, so the set points begin at the twelfth. The plain
  // list below has its first set point in the eleventh.
  const QByteArray extended = QByteArrayList{"EXT-1", "Extended", "Click",   "50",        "N.m", "YN", "5",
                                             "4",     "4",        "NYNNNNY", "HasPoints", "20",  "100"}
                                  .join('\xff');
  const QByteArray plain = QByteArrayList{"PLN-1", "Plain", "Click",   "50", "N.m", "Y",      "5",
                                          "4",     "4",     "NYNNNNY", "20", "60",  "100\r\n"}
                               .join('\xff');
  ASSERT_TRUE(Import(ZRIG_INTERFACE::TEMPLATES, extended));
  // Both lists pass through the same processor. If the shift of the first merge stayed, PLN-1
  // would lose its 20 and be stored as 60 and 100.
  ASSERT_TRUE(Import(ZRIG_INTERFACE::TEMPLATES, plain));
  QString points = Oracle(
      u"select Target_Percentage1F,Target_Percentage2F,Target_Percentage3F from tool_templates where "
      "Model_Number in ('EXT-1','PLN-1') order by Model_Number"_qs);
  EXPECT_EQ(points.remove(u".0"_qs), u"20|100|\n20|60|100"_qs);
}

// A merge that changed its table makes every tester take the list again, except the one that sent
// it: the marks are cleared first, then the sender is stamped.
TEST_P(ListMergeTest, TheSenderIsStampedAfterTheMarksAreCleared) {
  // Replaces the counting functions of SetUp with the real clears, since this test looks at the
  // marks themselves.
  InstallReceivedMarkClears();
  Sql(u"insert into test_devices (serial_number,model,received_templates,received_targets,received_tools) "
      "values ('ZR1','Z-Rig','2024-01-01 00:00:00','2024-01-01 00:00:00','2024-01-01 00:00:00'),"
      "('ZR2','Z-Rig','2024-01-01 00:00:00','2024-01-01 00:00:00','2024-01-01 00:00:00')"_qs);
  Link->SetTesterIdentity("ZR1", u"Z-Rig"_qs);
  // Each list brings one row that is not in its table yet, so each merge changes something and has
  // a reason to clear the marks.
  const struct {
    KIND Kind;
    const char *Column;
    QByteArray List;
  } cases[] = {
      {ZRIG_INTERFACE::TEMPLATES, "received_templates", "NEW-T,New,Click,50,N.m,Y,5,4,4,NYNNNNY,20,100\r\n"},
      {ZRIG_INTERFACE::TARGETS, "received_targets", "TG1,New,25,N.m,4,4,CW,NO,0,0,0,0,OFF,0,1,\r\n"},
      {ZRIG_INTERFACE::TOOLS, "received_tools", "TL1\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Column);
    Link->SetCurrentCommand("L");
    Link->ResetReceivedList();
    bool done = false;
    Receive(c.Kind, c.List.constData(), int32_t(c.List.size()), done, 0, "ZR1");
    Receive(c.Kind, nullptr, 0, done, 0, "ZR1");
    WaitForMerge(c.Kind);
    EXPECT_TRUE(Link->Processor(c.Kind).GetReport().Changed);
    // Both testers began with a mark. Without the clear, ZR2 would be listed too; with the stamp
    // before the clear, nobody would be.
    EXPECT_EQ(Oracle(u"select serial_number from test_devices where %1 is not null"_qs.arg(
                  QLatin1String(c.Column))),
              u"ZR1"_qs);
  }
}

TEST_P(ListMergeTest, FailedToolInsertRollsTheWholeListBack) {
  const int32_t dept = TOOL_FIXTURE::AddDepartment(Db(), u"Line"_qs);
  const int32_t tpl = TOOL_FIXTURE::AddTemplate(Db(), u"CW-50"_qs);
  TOOL_FIXTURE::AddTool(Db(), u"T1"_qs, tpl, dept);
  Sql(u"insert into test_devices (serial_number,model) values('ZR1','Z-Rig')"_qs);
  // The third insert is made to fail inside the database, after T1 has been updated and T2
  // inserted, so there is earlier work to undo.
  if (IsPostgres()) {
    Oracle(
        u"create function zep_refuse() returns trigger as $$ begin if new.serial_number = 'T3' then "
        "raise exception 'refused'; end if; return new; end $$ language plpgsql; "
        "create trigger zep_refuse before insert on tools for each row execute function zep_refuse();"_qs);
  } else {
    // In SQLite raise(abort) undoes just the failing statement and leaves the transaction open, so
    // T1 and T2 go back only if the merge itself rolls back.
    Oracle(
        u"create trigger zep_refuse before insert on tools when new.serial_number='T3' "
        "begin select raise(abort,'refused'); end;"_qs);
  }
  // Departments and testers are part of the snapshot because a merge of tools can also add a
  // department and stamp its sender.
  const QString before = Oracle(u"select * from tools order by id"_qs) +
                         Oracle(u"select * from departments"_qs) + Oracle(u"select * from test_devices"_qs);
  Link->SetCurrentCommand("L");
  Link->SetTesterIdentity("ZR1", u"Z-Rig"_qs);
  const QByteArray list =
      "T1\xff"
      "CW-50\xff"
      "5\r\nT2\xff"
      "CW-50\r\nT3\xff"
      "CW-50\r\n";
  bool done = false;
  Link->OnToolsReceived(list.constData(), int32_t(list.size()), done, 0, "ZR1");
  Link->OnToolsReceived(nullptr, 0, done, 0, "ZR1");
  WaitForMerge(ZRIG_INTERFACE::TOOLS);
  const LIST_MERGE_REPORT r = Link->GetToolProcessor().GetReport();
  EXPECT_FALSE(r.Ok);
  // Counted from 1: T1 and T2 went through, and T3 on the third line was refused.
  EXPECT_EQ(r.FailedLine, 3);
  EXPECT_EQ(r.FailedTag, u"ZRIGINT-65"_qs);
  EXPECT_EQ(Clears.load(), 0);
  EXPECT_EQ(Oracle(u"select * from tools order by id"_qs) + Oracle(u"select * from departments"_qs) +
                Oracle(u"select * from test_devices"_qs),
            before);
  DB_TEST::TakeReports();
}

TEST_P(ListMergeTest, NewToolsGoToTheFetchedDepartmentOrUnknown) {
  const int32_t dept = TOOL_FIXTURE::AddDepartment(Db(), u"Line"_qs);
  TOOL_FIXTURE::AddTemplate(Db(), u"CW-50"_qs);
  // The number behind the L in the command is the department that was fetched, and new tools of
  // the list are put there.
  auto receive = [&](const QByteArray &command, const QByteArray &list) {
    Link->SetCurrentCommand(command);
    bool done = false;
    Link->OnToolsReceived(list.constData(), int32_t(list.size()), done, 0, "ZR1");
    Link->OnToolsReceived(nullptr, 0, done, 0, "ZR1");
    WaitForMerge(ZRIG_INTERFACE::TOOLS);
    EXPECT_TRUE(Link->GetToolProcessor().GetReport().Ok);
  };
  // The two separators in a row make the second setting empty, so the third value keeps its place:
  // 1, nothing, 3.
  receive("L" + QByteArray::number(dept),
          "A1\xff"
          "CW-50\xff"
          "1\xff\xff"
          "3\r\n");
  // No department has the id 7, so B1 goes to Unknown. Its model NOPE matches no template, so the
  // tool is stored without one and reported with its line number. The line with "no tool" adds no
  // row and does not fail the merge.
  receive("L7",
          "B1\xff"
          "NOPE\r\nno tool\xff"
          "CW-50\r\n");
  EXPECT_EQ(Link->GetToolProcessor().GetUnknownModels(),
            (QList<TOOL_PROCESSOR::UNKNOWN_MODEL>{{1, u"NOPE"_qs}}));
  receive("L7",
          "A1\xff\xff"
          "1\xff"
          "2\r\n");  // no model: the template stays, settings change
  // A1 ends with 1, 2 and 3: the last list filled the second setting and had no third field, which
  // leaves the stored 3 alone. A1 also stays in Line although that list came with L7. The coalesce
  // calls are needed because joining a null would make the whole row null.
  EXPECT_EQ(Oracle(u"select t.Serial_Number||'|'||d.Department||'|'||coalesce(tt.Model_Number,'-')||'|'||"
                   "coalesce(t.Setting_Value1,'')||'|'||coalesce(t.Setting_Value2,'')||'|'||"
                   "coalesce(t.Setting_Value3,'') from tools t join departments d on d.id=t.department_id "
                   "left join tool_templates tt on tt.id=t.tool_template_id order by t.Serial_Number"_qs),
            u"A1|Line|CW-50|1|2|3\nB1|Unknown|-|||"_qs);
  EXPECT_EQ(Clears.load(), 3);

  // Written back: settings by position, only the fetched department.
  Link->SetCurrentCommand("C" + QByteArray::number(dept));
  Link->SetTesterIdentity("ZR1", u"Z-RigXL"_qs);
  ASSERT_TRUE(Link->WriteToolList());
  // B1 is left out because it is in Unknown, not in the department named by the C command.
  EXPECT_EQ(Link->GetPayload(), QByteArray("A1\xff"
                                           "CW-50\xff"
                                           "1\xff"
                                           "2\xff"
                                           "3\r\n"));
}

TEST_P(ListMergeTest, WrittenListsMergeBackUnchanged) {
  TOOL_FIXTURE::AddTemplate(Db(), u"CW-50"_qs, u"Wrench \u20ac"_qs);
  // The second default setting is left unset between two that are set, so a writer that closed the
  // gap would bring 'c' back in the wrong column. The negative set point has to survive as well.
  Sql(u"update tool_templates set Target_Percentage1F=20,Target_Percentage2F=-30.5,Target_Percentage3F=100,"
      "Add_Setting_During_Calibrate='Y',Setting_Units='turns',Default_Setting_Value1='a',"
      "Default_Setting_Value3='c'"_qs);
  Sql(u"insert into targets (Name,Description,Target,Rated_Torque_Units,Upper_Percentage,Lower_Percentage,"
      "Direction,Results_Per_Test,Tool_Stop,Internal_Snug_Torque_Trigger,Snug_Torque,Angle_Limits,"
      "Angle_Direction,Angle_TargetF,Angle_UpperF,Angle_LowerF,Next_Target) values "
      "('T1','Nut \u20ac',12.5,'N\u00b7m',5,3,1,3,11,'N',2,'Y',0,90,100,80,'T2'),"
      "('T2',NULL,20,'N.m',5,5,2,1,0,'Y',1,'Y',1,0,0,0,NULL)"_qs);
  // The columns are named without the id, since rows that are deleted and merged again can get new
  // ids.
  const QString templates = u"select * from tool_templates order by id"_qs.replace(
      u"*"_qs,
      u"Model_Number,Description,Target_Percentage1F,Target_Percentage2F,Target_Percentage3F,"
      "Default_Setting_Value1,Default_Setting_Value2,Default_Setting_Value3,Setting_Units,"
      "Add_Setting_During_Calibrate"_qs);
  const QString targets =
      u"select Name,Description,Target,Rated_Torque_Units,Direction,Results_Per_Test,"
      "Internal_Snug_Torque_Trigger,Angle_Limits,Angle_Direction,Angle_UpperF,Next_Target "
      "from targets order by Name"_qs;
  const QString t0 = Oracle(templates), g0 = Oracle(targets);
  Link->SetTesterIdentity("ZR1", u"Z-RigXL"_qs);
  ASSERT_TRUE(Link->WriteTemplateList());
  // Taken before WriteTargetList runs, because both writers leave their text in the same payload.
  const QByteArray xl = Link->GetPayload();
  EXPECT_TRUE(xl.contains("HasPoints")) << xl.toStdString();
  ASSERT_TRUE(Link->WriteTargetList());
  const QByteArray tg = Link->GetPayload();
  // With both tables emptied, whatever is compared below can have come from the written text
  // alone.
  Sql(u"delete from tool_templates"_qs);
  Sql(u"delete from targets"_qs);
  ASSERT_TRUE(Import(ZRIG_INTERFACE::TEMPLATES, xl));
  ASSERT_TRUE(Import(ZRIG_INTERFACE::TARGETS, tg));
  EXPECT_EQ(Oracle(templates), t0);
  EXPECT_EQ(Oracle(targets), g0);
  Clears = 0;
  ASSERT_TRUE(Import(ZRIG_INTERFACE::TARGETS, tg));  // the same list again changes nothing
  EXPECT_EQ(Clears.load(), 0);

  // A writer whose query fails gives no payload.
  Sql(u"alter table targets rename to targets_away"_qs);
  EXPECT_FALSE(Link->WriteTargetList());
  // The target list written earlier must not remain as the payload, or it could be sent as if this
  // write had worked.
  EXPECT_EQ(Link->GetDataLength(), 0);
  DB_TEST::TakeReports();
}

TEST_P(ListMergeTest, AStoppedMergeLeavesNothingHalfWritten) {
  QByteArray list;
  // Two thousand lines give the stop a chance to arrive while the merge is still under way; the
  // checks below allow for either outcome.
  for (int i = 0; i < 2000; ++i)
    list += "M" + QByteArray::number(i) + ",D,Dial,10,N.m,Y,5,4,4,YNNNNNN,20,100\r\n";
  TEMPLATE_PROCESSOR &p = Link->GetTemplateProcessor();
  ASSERT_TRUE(p.Start(list, {}));
  EXPECT_FALSE(p.Start(list, {}));  // the running merge keeps its text
  p.Stop(60000, false);
  const LIST_MERGE_REPORT r = p.GetReport();
  // Stopped between lines: all rolled back; or it ended first: all committed. Never a part.
  EXPECT_EQ(Oracle(u"select count(*) from tool_templates"_qs), r.Cancelled ? u"0"_qs : u"2000"_qs);
  EXPECT_EQ(r.Ok, !r.Cancelled);
}

// A template merge whose thread stays in its set-up until a stop has been asked: the stop comes
// before the merge's first step.
class HELD_TEMPLATE_PROCESSOR : public TEMPLATE_PROCESSOR {
 public:
  // The stop belongs in this destructor: the thread may still be inside InitInstance of this
  // class, which must not outlive the object, and its loop ends only when a stop is requested.
  ~HELD_TEMPLATE_PROCESSOR() override { Stop(5000, false); }

 protected:
  // Returning true lets the thread go on to the merge with the stop already requested, which fixes
  // an order that would otherwise depend on timing.
  bool InitInstance() override {
    while (!IsStopRequested()) QThread::msleep(1);
    return true;
  }
};

TEST_P(ListMergeTest, AMergeStoppedBeforeItsFirstStepIsReportedStoppedNotCommitted) {
  const QString before = Oracle(u"select count(*) from tool_templates"_qs);
  HELD_TEMPLATE_PROCESSOR p;
  // The line is a valid new template, so a merge that ignored the stop would add a row and change
  // the count.
  ASSERT_TRUE(p.Start("M1,D,Dial,10,N.m,Y,5,4,4,YNNNNNN,20,100\r\n", {}));
  // The stop must have succeeded before the report is read, as a thread still running could go on
  // writing to it.
  ASSERT_TRUE(p.Stop(60000, false));
  const LIST_MERGE_REPORT r = p.GetReport();
  EXPECT_TRUE(r.Cancelled);
  EXPECT_FALSE(r.Ok);
  EXPECT_FALSE(r.Changed);
  EXPECT_EQ(Oracle(u"select count(*) from tool_templates"_qs), before);
}

ZEP_BACKENDS(ListMergeTest);

}  // namespace
