// The tests list's commands over tests written with the sqlite3 tool: the keys of the windows
// they open, the readings handed to a recording calibration dialog, deleting, and cutting,
// copying and pasting tests, with the database read back by the sqlite3 tool.
#include "views/tests_commands.h"

#include <algorithm>
#include <memory>

#include "foundation/app_services.h"
#include "tests_list_fixture.h"
#include "ui/lists/ui_command.h"
#include "views/data_view_windows.h"
#include "views/histogram_view.h"
#include "views/statistics_page.h"
#include "views/test_graph_view.h"
#include "views_test_support.h"

namespace TESTS_LIST_TEST {
namespace {

// One request to open a window, kept for checks after the command has returned. The key reaches
// the opener by const reference, so a clone is stored and not the reference itself.
struct OPENED {
  DATA_VIEW_WINDOW Which;
  std::shared_ptr<DOCUMENT_KEY> Key;
};

// Swaps the commands' outward routes (window opener, calibration dialog, certificate window,
// clipboard, refreshes) for lambdas that write to this fixture's members. A test runs a command
// and then reads those members or the database. The hooks are installed through static calls and
// capture this, so TearDown has to take them out again.
class TestsCommandsTest : public TestsListTest {
 protected:
  void SetUp() override {
    TestsListTest::SetUp();
    // Returning null means that no statistics, histogram or graph window is built; the recorded
    // kind and key are the whole result of such a command.
    DATA_VIEW_WINDOWS::SetOpener([this](DATA_VIEW_WINDOW which, const DOCUMENT_KEY &key, bool) {
      Opened.push_back({which, std::shared_ptr<DOCUMENT_KEY>(key.Clone())});
      return static_cast<UI_DOCUMENT *>(nullptr);
    });
    TESTS_COMMAND_SERVICES s;
    // Stands in for the dialog. With the default answer 0 it returns false, as a cancelled dialog
    // would, so a test sees what was handed over without a certificate number being given out.
    s.RunCalibration = [this](QWidget *, const TESTS_CERTIFICATE_SET &set, int32_t &number) {
      Sets.push_back(set);
      number = CertificateAnswer;
      return CertificateAnswer > 0;
    };
    s.OpenCertificate = [this](int32_t number) { Certificates << number; };
    s.Clipboard = [this] { return &Clipboard; };
    s.RefreshTree = [this] { ++TreeRefreshes; };
    s.RefreshTestsViews = [this] { RefreshAll(); };
    TESTS_COMMAND_SERVICES::Install(s);
    // The base fixture already has tools 1 and 2. T2 is tool 3 on the same template as T1 and
    // gives the paste tests a target with another serial number.
    Sql(
        QStringLiteral("insert into Tools (Id,Serial_Number,Tool_Template_Id,Department_Id,Scrapped) "
                       "values(3,'T2',1,1,'N')"));
  }
  // The lambdas hold this, so they are uninstalled while the fixture still exists. The product
  // override is cleared as well, or a test that switched to Wev would leave the next one running
  // in that edition.
  void TearDown() override {
    DATA_VIEW_WINDOWS::SetOpener({});
    TESTS_COMMAND_SERVICES::Install({});
    APP_SERVICES::ClearProductOverride();
    TestsListTest::TearDown();
  }

  // What the application does after a paste: every tests list reloads, the emptied ones close.
  void RefreshAll() {
    // Docs keeps guarded pointers and does not drop closed documents, so entries may have turned
    // null by the time a paste gets here.
    for (const auto &doc : Docs) {
      if (!doc) continue;
      for (UI_VIEW *view : doc->GetViews()) {
        view->Refresh();
        // The frame deletes itself on close and may be the one whose views are being walked, so
        // the close is queued until the event loop runs. A test that expects the window to be gone
        // must call Settle() first.
        if (view->GetList() && view->GetList()->GetItemCount() == 0)
          QMetaObject::invokeMethod(view->GetParentFrame(), &QWidget::close, Qt::QueuedConnection);
      }
    }
  }

  // A calibration test of calibration 7 at a set point (percent), its setting text "S<torque>".
  void AddIso(double setPoint, double torque, const QString &extra = QString()) {
    // Add() cuts off the first character of Extra, hence the leading comma. The caller's text
    // comes last because SQLite keeps the rightmost assignment when a column is named twice:
    // ",Target=300" replaces the 200 set here. The setting text has six significant digits, enough
    // for 12.3456.
    Add({QString(), 0, torque,
         QStringLiteral(",Is_ISO_Test='Y',Calibration_Id=7,ISO_Test_PercentageF=%1,Target=200,Test_Mode='T',"
                        "Setting_Value='S%2'")
                 .arg(setPoint)
                 .arg(torque) +
             extra});
  }
  // Changes template 1, which T1 and T2 share. The percentages are raw "column=value" text, and
  // columns left out keep their old values, so a test that runs several cases has to reset them
  // itself.
  void SetTemplate(int repeat, const QString &percentages, double rated = 200) {
    Sql(QStringLiteral("update Tool_Templates set Repeat_Count=%1,Rated_Torque=%2,%3 where Id=1")
            .arg(repeat)
            .arg(rated)
            .arg(percentages));
  }

  // Checks two things apart: the view must answer for the command at all, and the result tells
  // whether it is enabled for the current selection and list.
  static bool Enabled(TESTS_VIEW *view, int id) {
    COMMAND_UI ui(id);
    EXPECT_TRUE(view->OnUpdateCommand(ui));
    return ui.Enabled;
  }
  // Selects the rows in the order given, as a user's clicks would.
  static void Select(TESTS_VIEW *view, std::initializer_list<int> rows) {
    view->GetTestsList()->ClearSelection();
    for (int row : rows) view->GetTestsList()->SelectItem(row, true);
  }
  // The cast is unchecked, so T must be the record type of the window recorded at i. at() throws
  // when nothing was recorded there, which is why callers assert the size of Opened first.
  template <typename T>
  const T &KeyOf(size_t i) const {
    return static_cast<const KEY_RECORD<T> &>(*Opened.at(i).Key).Value;
  }

  std::vector<OPENED> Opened;
  // One entry for each time the calibration dialog was reached; empty after the command means that
  // it was refused beforehand.
  std::vector<TESTS_CERTIFICATE_SET> Sets;
  QList<int32_t> Certificates;
  // The certificate number the dialog reports; zero or less counts as cancelled.
  int32_t CertificateAnswer = 0;
  // Shared by the views of a test through its address, so what one list cuts or copies is what
  // another pastes.
  TESTS_CLIPBOARD Clipboard;
  int TreeRefreshes = 0;
};

constexpr int STATS = ID_TESTS_VIEW_STATISTICS;

// Separates refusal from warning. Mixed targets or units give a message and no window; mixed
// tolerances give a message, and the window opens with the doubtful limits zeroed in its key.
TEST_F(TestsCommandsTest, StatisticsRefuseMixedTargetsAndUnitsAndClearMixedLimits) {
  struct CASE {
    const char *WorkId;
    std::vector<QString> Extras;  // one test each
    QString Message;
    bool Opens;
  } cases[] = {
      {"targets",
       {",Target=50", ",Target=50", ",Target=60"},
       "Multiple torque targets exist in the selected data; the target must be the same for all values.",
       false},
      {"limits",
       {",Target=50,Upper_Percentage_Tolerance=4,Lower_Percentage_Tolerance=4",
        ",Target=50,Upper_Percentage_Tolerance=4,Lower_Percentage_Tolerance=4",
        ",Target=50,Upper_Percentage_Tolerance=5,Lower_Percentage_Tolerance=4"},
       "Multiple tolerances exist in the selected data; full statistics will not be available.",
       true},
      {"units",
       {"", "", ",Test_Units='lbf.ft'"},
       "Statistics can only be run on tests which have the same units.",
       false},
      // Angle limits are counted apart: the torque target stays.
      {"angle limits",
       {",Target=50,Angle=30,Target_Angle_Target=90,Target_Angle_Upper=5,Target_Angle_Lower=5",
        ",Target=50,Angle=31,Target_Angle_Target=90,Target_Angle_Upper=6,Target_Angle_Lower=5",
        ",Target=50,Angle=32,Target_Angle_Target=90,Target_Angle_Upper=5,Target_Angle_Lower=5"},
       "Multiple tolerances exist in the selected data; full statistics will not be available.",
       true},
  };
  // The cases have work ids of their own, so the rows can be written in one go and each list still
  // shows just its three tests.
  for (const CASE &c : cases)
    for (const QString &extra : c.Extras) Add({QString::fromLatin1(c.WorkId), 0, 10, extra});
  for (const CASE &c : cases) {
    SCOPED_TRACE(c.WorkId);
    TESTS_VIEW *view = Open(WorkIdKey(QString::fromLatin1(c.WorkId)));
    ASSERT_TRUE(view);
    Select(view, {0, 1, 2});
    ASSERT_TRUE(Enabled(view, STATS));
    VIEWS_TEST::MESSAGE_SPY spy;
    // Cleared for each case, so that index 0 below is the window of this case and not of an
    // earlier one.
    Opened.clear();
    view->OnCommand(STATS);
    EXPECT_EQ(spy.Texts, QStringList{c.Message});
    ASSERT_EQ(Opened.size(), c.Opens ? 1u : 0u);
    if (!c.Opens) continue;
    const STATS_KEY &key = KeyOf<STATS_KEY>(0);
    EXPECT_EQ(Opened[0].Which, DATA_VIEW_WINDOW::STATISTICS);
    EXPECT_EQ(key.AngleTarget, 0);
    EXPECT_EQ(key.AngleUpperLimit, 0);
    // The upper angle limits 5, 6 and 5 clash, which clears the angle target and limits but leaves
    // the torque target at 50 and the angle readings complete.
    if (QString::fromLatin1(c.WorkId) == u"angle limits") {
      EXPECT_EQ(key.Target, 50);
      EXPECT_EQ(std::vector<double>(key.Angles.begin(), key.Angles.end()), (std::vector<double>{30, 31, 32}));
      continue;
    }
    // One differing upper limit (4, 4, 5) clears the whole torque group: the target goes to 0
    // although it is 50 in all three rows, and so does the lower limit, which is 4 throughout.
    EXPECT_EQ(key.Target, 0);
    EXPECT_EQ(key.UpperLimit, 0);
    EXPECT_EQ(key.LowerLimit, 0);
    EXPECT_EQ(key.Torques.GetCount(), 3);
    EXPECT_EQ(key.ToolSerial, u"T1");
    EXPECT_EQ(key.WorkId, u"limits");
  }
  // The graph has its own message for mixed units.
  TESTS_VIEW *units = Open(WorkIdKey("units"));
  // Row 0 is in N.m and row 2 in lbf.ft, the smallest selection that mixes units.
  Select(units, {0, 2});
  VIEWS_TEST::MESSAGE_SPY spy;
  Opened.clear();
  units->OnCommand(ID_TESTS_VIEW_GRAPH);
  EXPECT_EQ(spy.Texts, QStringList{"Graphs can only be run on tests which have the same units."});
  EXPECT_TRUE(Opened.empty());
}

TEST_F(TestsCommandsTest, KeysTakeTheSelectedRowsInRowOrderDatedFromTheFirst) {
  Add({"W", 0, 12.3456, ",Test_Time='2024-03-05 08:00:00',Angle=30,Target=12,Upper_Percentage_Tolerance=6"});
  Add({"W", 0, 11, ",Test_Time='2024-03-05 09:00:00',Angle=40,Target=12,Upper_Percentage_Tolerance=6"});
  Add({"W", 0, 13, ",Test_Time='2024-03-05 10:00:00',Angle=50,Target=12,Upper_Percentage_Tolerance=6"});
  TESTS_VIEW *view = Open(WorkIdKey("W"));
  ASSERT_TRUE(view);
  Select(view, {2, 0});
  const std::vector<int64_t> ids = Ids(QStringLiteral("select Id from Tests order by Id"));
  // The expected date comes from the stored text of the first test as seconds since 1970. SQLite
  // reads that text as UTC, so the machine's time zone has no part in it.
  const QString firstTime =
      Sql(QStringLiteral("select strftime('%s',Test_Time) from Tests where Id=%1").arg(ids[0]));
  for (int id :
       {STATS, int(ID_TESTS_TORQUE_HISTOGRAM), int(ID_TESTS_ANGLE_HISTOGRAM), int(ID_TESTS_VIEW_GRAPH)}) {
    ASSERT_TRUE(Enabled(view, id));
    view->OnCommand(id);
  }
  ASSERT_EQ(Opened.size(), 4u);
  const STATS_KEY &stats = KeyOf<STATS_KEY>(0);
  // Statistics and histograms read the cells as shown.
  EXPECT_EQ(std::vector<double>(stats.Torques.begin(), stats.Torques.end()),
            (std::vector<double>{12.346, 13}));
  EXPECT_EQ(std::vector<double>(stats.Angles.begin(), stats.Angles.end()), (std::vector<double>{30, 50}));
  EXPECT_EQ(stats.Date.Seconds, firstTime.toLongLong());
  EXPECT_EQ(stats.Target, 12);
  EXPECT_EQ(stats.UpperLimit, 6);
  EXPECT_EQ(stats.Units, u"N.m");
  EXPECT_EQ(Opened[1].Which, DATA_VIEW_WINDOW::TORQUE_HISTOGRAM);
  EXPECT_EQ(KeyOf<STATS_KEY>(1).Torques.GetCount(), 2);
  EXPECT_EQ(KeyOf<STATS_KEY>(1).Date.Seconds, firstTime.toLongLong());
  EXPECT_EQ(Opened[2].Which, DATA_VIEW_WINDOW::ANGLE_HISTOGRAM);
  EXPECT_EQ(KeyOf<STATS_KEY>(2).Angles.GetAt(1), 50);
  EXPECT_EQ(KeyOf<STATS_KEY>(2).Date.Seconds, firstTime.toLongLong());
  const TEST_GRAPH_KEY &graph = KeyOf<TEST_GRAPH_KEY>(3);
  // With several tests selected the graph key names them in TestIds and leaves the single TestId
  // at 0.
  EXPECT_EQ(graph.TestId, 0);
  EXPECT_EQ(std::vector<int32_t>(graph.TestIds.begin(), graph.TestIds.end()),
            (std::vector<int32_t>{int32_t(ids[0]), int32_t(ids[2])}));
}

// The work test ids run 1, 2, 1. The step back to 1 begins a new run, and the list puts a blank
// row before it, at row 2, with item data 0.
TEST_F(TestsCommandsTest, ABlankRowIsNoDataRow) {
  for (int id : {1, 2, 1}) Add({"W", id, 10, QString()});
  TESTS_VIEW *view = Open(WorkIdKey("W"));
  ASSERT_TRUE(view);
  ASSERT_EQ(view->GetTestsList()->GetItemData(2), 0);
  const int four[] = {STATS, ID_TESTS_TORQUE_HISTOGRAM, ID_TESTS_ANGLE_HISTOGRAM, ID_TESTS_VIEW_GRAPH};
  // Rows 1 and 2 are one test and one blank. The four data windows stay disabled, as a single test
  // is not enough; adding row 0 makes two tests and enables them.
  Select(view, {1, 2});
  for (int id : four) EXPECT_FALSE(Enabled(view, id)) << id;
  // A blank row in the selection blocks deleting but not copying.
  EXPECT_FALSE(Enabled(view, ID_TESTS_DELETE));
  EXPECT_TRUE(Enabled(view, ID_TESTS_COPY));
  Select(view, {0, 1, 2});
  for (int id : four) EXPECT_TRUE(Enabled(view, id)) << id;
  // The copy takes the blank row's id 0, which matches no test.
  view->OnCommand(ID_TESTS_COPY);
  EXPECT_EQ(Clipboard.TestIds.size(), 3);
  EXPECT_EQ(Clipboard.TestIds[2], 0);
  // Mode 2 marks a copy; a cut sets 1.
  EXPECT_EQ(Clipboard.Mode, 2);
  EXPECT_EQ(Clipboard.SourceToolSerial, u"T1");
}

// ---- the certificate ----

TEST_F(TestsCommandsTest, TheCertificateTakesEachSetPointsStoredTorquesInItsSlots) {
  SetTemplate(5, QStringLiteral("Target_Percentage1F=20,Target_Percentage2F=60,Target_Percentage3F=100"));
  // Interleaved, so that the slots follow the set points and not the list order.
  for (int k = 0; k < 5; ++k)
    for (double p : {20.0, 60.0, 100.0}) AddIso(p, k == 0 && p == 20 ? 12.3456 : p + k);
  // Without a where clause this reaches all fifteen rows. The target of 150 replaces the 200 from
  // AddIso, so the target and the rated torque can be told apart in the set.
  Sql(QStringLiteral(
      "update Tests set Is_Clockwise='N',Target=150,ZRig_Serial_Number='Z7',"
      "Transducer_Model_Number='TM',Lower_Percentage_Tolerance=3,Upper_Percentage_Tolerance=4"));
  TESTS_VIEW *view = Open(CalibrationKey(7));
  ASSERT_TRUE(view);
  TESTS_LIST &list = *view->GetTestsList();
  ASSERT_EQ(list.GetItemCount(), 15);
  EXPECT_EQ(list.GetItemText(0, TEST_COL_TORQUE), u"12.346");
  ASSERT_TRUE(Enabled(view, ID_TESTS_CREATE_CERTIFICATE));
  VIEWS_TEST::MESSAGE_SPY spy;
  // No row has been selected; the command takes the whole list, as the fifteen test ids show.
  view->OnCommand(ID_TESTS_CREATE_CERTIFICATE);
  EXPECT_TRUE(spy.Texts.isEmpty()) << spy.Texts.join(u'|').toStdString();
  ASSERT_EQ(Sets.size(), 1u);
  const TESTS_CERTIFICATE_SET &set = Sets[0];
  for (int j = 0; j < 3; ++j) {
    const double p = j == 0 ? 20 : j == 1 ? 60 : 100;
    for (int k = 0; k < 5; ++k) {
      const double torque = k == 0 && j == 0 ? 12.3456 : p + k;
      EXPECT_EQ(set.Readings[size_t(5 * j + k)], torque) << j << ' ' << k;
      EXPECT_EQ(set.Settings[size_t(5 * j + k)], QStringLiteral("S%1").arg(torque));
    }
  }
  // Three set points times five readings fill slots 0 to 14; the remaining slots up to 49 must
  // stay 0.
  for (size_t slot = 15; slot < 50; ++slot) EXPECT_EQ(set.Readings[slot], 0);
  EXPECT_EQ(set.ToolSerial, u"T1");
  EXPECT_EQ(set.TesterModel, u"Z-Rig");
  EXPECT_EQ(set.CalibrationId, 7);
  EXPECT_EQ(set.RatedTorque, 200);
  EXPECT_EQ(set.Target, 150);
  EXPECT_EQ(set.Direction, TESTS_CERTIFICATE_SET::COUNTER_CLOCKWISE);
  EXPECT_EQ(set.Units, u"N.m");
  EXPECT_EQ(set.TesterSerial, u"Z7");
  EXPECT_EQ(set.TransducerSerial, u"TR1");
  EXPECT_EQ(set.TransducerModel, u"TM");
  EXPECT_EQ(set.LowerPercent, 3);
  EXPECT_EQ(set.UpperPercent, 4);
  EXPECT_EQ(set.TestIds.size(), 15);
  EXPECT_EQ(set.TestTime.Seconds,
            Sql(QStringLiteral("select strftime('%s',min(Test_Time)) from Tests")).toLongLong());
  // The command itself writes nothing: a cancelled dialog leaves every test as it was.
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from Tests where Certificate_Number is not null or "
                               "ExtraResultNo is not null")),
            u"0");
}

// Runs the refusals one by one, with one case that passes. A negative template percentage is an
// absolute torque: -40 at a rated torque of 200 is 40 / 200 = 20%, which matches the tests' set
// point. At a rated torque of 0 no percentage can be formed, so the same tests are turned away.
TEST_F(TestsCommandsTest, TheCertificateIsRefusedBeforeTheDialog) {
  struct CASE {
    const char *Name;
    int Repeat;
    QString Percentages;
    double Rated;
    std::vector<double> SetPoints;  // one test each
    QString Extra;                  // on the first test
    QString Message;
    bool Dialog;
  } cases[] = {
      {"four at 60",
       5,
       "Target_Percentage1F=20,Target_Percentage2F=60,Target_Percentage3F=100",
       200,
       {20, 20, 20, 20, 20, 60, 60, 60, 60, 100, 100, 100, 100, 100},
       "",
       "There are the wrong number of results for 60.00%; there should be 5.",
       false},
      {"eleven at 20, block 10", 10, "Target_Percentage1F=20", 200, std::vector<double>(11, 20), "",
       "There are the wrong number of results for 20.00%; there should be 10.", false},
      {"absolute -40 at rated 200", 5, "Target_Percentage1F=-40", 200, std::vector<double>(5, 20), "", "",
       true},
      {"absolute -40 at rated 0", 5, "Target_Percentage1F=-40", 0, std::vector<double>(5, 20), "",
       "The test with calibration percentage 20.00% cannot be included in the certificate as that percentage "
       "is "
       "not specified on the tool template.",
       false},
      {"certified", 5, "Target_Percentage1F=20", 200, std::vector<double>(5, 20), ",Certificate_Number=12",
       "This data already has a certificate.", false},
      {"two targets", 5, "Target_Percentage1F=20", 200, std::vector<double>(5, 20), ",Target=300",
       "Multiple targets are specified for this data set; the target must be the same for all values.",
       false},
  };
  for (const CASE &c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share calibration 7 and template 1. Old tests would spoil the counts, and a
    // percentage left by an earlier case would still be expected, since SetTemplate writes just
    // the columns it is given.
    Sql(
        QStringLiteral("delete from Tests; update Tool_Templates set Target_Percentage1F=NULL,"
                       "Target_Percentage2F=NULL,Target_Percentage3F=NULL"));
    SetTemplate(c.Repeat, c.Percentages, c.Rated);
    // Extra goes on the first test alone: a single certified test or a single differing target is
    // enough to refuse the set. Torques count up from 10.
    for (size_t i = 0; i < c.SetPoints.size(); ++i)
      AddIso(c.SetPoints[i], 10 + double(i), i == 0 ? c.Extra : "");
    // The key is the same in each case, so from the second case on this reloads the window already
    // open.
    TESTS_VIEW *view = Open(CalibrationKey(7));
    ASSERT_TRUE(view);
    Sets.clear();
    VIEWS_TEST::MESSAGE_SPY spy;
    view->OnCommand(ID_TESTS_CREATE_CERTIFICATE);
    EXPECT_EQ(spy.Texts, c.Message.isEmpty() ? QStringList() : QStringList{c.Message});
    EXPECT_EQ(Sets.size(), c.Dialog ? 1u : 0u);
    if (c.Dialog) {
      // The fifth test has torque 10 + 4 = 14 and lands in the last slot of the first block.
      EXPECT_EQ(Sets[0].Readings[4], 14);
    }
  }
}

// Tool 2 has template id 0, so there are no set points to sort the readings by and the command
// stops with its own message.
TEST_F(TestsCommandsTest, NoTemplateNoCertificate) {
  Add({QString(), 0, 10,
       ",Tool_Serial_Number='No Tool',Is_ISO_Test='Y',Calibration_Id=8,ISO_Test_PercentageF=20,Target=50"});
  // CalibrationKey() is tied to tool 1, so the key is spelled out: tool 2, calibration 8, no work
  // id, no template.
  TESTS_VIEW *view = Open({2, 8, QString(), true});
  ASSERT_TRUE(view);
  ASSERT_EQ(view->GetTestsList()->GetItemCount(), 1);
  VIEWS_TEST::MESSAGE_SPY spy;
  view->OnCommand(ID_TESTS_CREATE_CERTIFICATE);
  EXPECT_EQ(spy.Texts,
            QStringList{
                "A certificate cannot be created because the tool does not have a tool template assigned."});
  EXPECT_TRUE(Sets.empty());
}

// Enabling looks at units and set points, not at the number of readings: two tests are enough here
// although the template asks for five. The count is checked when the command runs.
TEST_F(TestsCommandsTest, CreateCertificateNeedsEveryRowOnASetPointInOneUnit) {
  SetTemplate(5, QStringLiteral("Target_Percentage1F=20"));
  AddIso(20, 10);
  AddIso(20, 11);
  TESTS_VIEW *view = Open(CalibrationKey(7));
  ASSERT_TRUE(view);
  EXPECT_TRUE(Enabled(view, ID_TESTS_CREATE_CERTIFICATE));
  // Changes the second test alone, leaving one row in N.m and one in lbf.ft. The view sees such
  // outside changes after Refresh().
  Sql(QStringLiteral("update Tests set Test_Units='lbf.ft' where Id=(select max(Id) from Tests)"));
  view->Refresh();
  EXPECT_FALSE(Enabled(view, ID_TESTS_CREATE_CERTIFICATE));
  // Puts the unit back so that the set point is the sole cause this time; 0 counts as having none.
  Sql(QStringLiteral("update Tests set Test_Units='N.m',ISO_Test_PercentageF=0"));
  view->Refresh();
  EXPECT_FALSE(Enabled(view, ID_TESTS_CREATE_CERTIFICATE));
  // The Wev list has no set-point column.
  Sql(QStringLiteral("update Tests set ISO_Test_PercentageF=20"));
  APP_SERVICES::OverrideProductForTest(APP_SERVICES::PRODUCT::WEV);
  view->Refresh();
  EXPECT_FALSE(Enabled(view, ID_TESTS_CREATE_CERTIFICATE));
}

// The number comes from the first row of the list and not from the selection: row 1 with
// certificate 42 is selected, yet 41 is opened.
TEST_F(TestsCommandsTest, ViewCertificateOpensTheFirstRowsNumber) {
  AddIso(20, 10, QStringLiteral(",Certificate_Number=41"));
  AddIso(20, 11, QStringLiteral(",Certificate_Number=42"));
  TESTS_VIEW *view = Open(CalibrationKey(7));
  ASSERT_TRUE(view);
  Select(view, {1});
  ASSERT_TRUE(Enabled(view, ID_TESTS_VIEW_CERTIFICATE));
  view->OnCommand(ID_TESTS_VIEW_CERTIFICATE);
  EXPECT_EQ(Certificates, QList<int32_t>{41});
  // Certificate 42 is still on the second test, but the first row now has no number, so the
  // command is disabled.
  Sql(QStringLiteral("update Tests set Certificate_Number=NULL where Certificate_Number=41"));
  view->Refresh();
  EXPECT_FALSE(Enabled(view, ID_TESTS_VIEW_CERTIFICATE));
}

// ---- delete ----

TEST_F(TestsCommandsTest, DeleteAsksAndRemovesOrMarksTheSelectedTests) {
  for (int i = 0; i < 3; ++i) Add({"W", 0, 10.0 + i, QString()});
  TESTS_VIEW *view = Open(WorkIdKey("W"));
  ASSERT_TRUE(view);
  // These are the tests with torques 10 and 12, so 11 must be the survivor.
  Select(view, {0, 2});
  ASSERT_TRUE(Enabled(view, ID_TESTS_DELETE));
  {
    VIEWS_TEST::MESSAGE_SPY no(IDNO);
    view->OnCommand(ID_TESTS_DELETE);
    EXPECT_EQ(no.Texts.size(), 1);
  }
  // Answering no leaves all three tests in the database.
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from Tests")), u"3");
  {
    VIEWS_TEST::MESSAGE_SPY yes(IDYES);
    view->OnCommand(ID_TESTS_DELETE);
    EXPECT_EQ(
        yes.Texts,
        QStringList{"Are you sure you want to delete these tests? Data cannot be recovered once deleted."});
  }
  EXPECT_EQ(Sql(QStringLiteral("select group_concat(Torque) from Tests")), u"11.0");
  EXPECT_EQ(view->GetTestsList()->GetItemCount(), 1);

  // The Wev edition keeps the row, marked, and lists it no more.
  APP_SERVICES::OverrideProductForTest(APP_SERVICES::PRODUCT::WEV);
  Select(view, {0});
  VIEWS_TEST::MESSAGE_SPY yes(IDYES);
  view->OnCommand(ID_TESTS_DELETE);
  EXPECT_EQ(Sql(QStringLiteral("select Is_Deleted from Tests")), u"Y");
  EXPECT_EQ(view->GetTestsList()->GetItemCount(), 0);

  // Never in a calibration list.
  AddIso(20, 10);
  TESTS_VIEW *calibration = Open(CalibrationKey(7));
  // The Wev override is still on, so this checks the calibration list in that edition.
  Select(calibration, {0});
  EXPECT_FALSE(Enabled(calibration, ID_TESTS_DELETE));
}

// ---- cut, copy, paste ----

TEST_F(TestsCommandsTest, ACutMovesTheTestsOnceAndClosesTheEmptiedList) {
  Add({"A", 0, 10, QString()});
  Add({"A", 0, 11, QString()});
  TESTS_VIEW *source = Open(WorkIdKey("A"));
  TESTS_VIEW *target = Open(WorkIdKey("B", 3));
  ASSERT_TRUE(source && target);
  EXPECT_FALSE(Enabled(target, ID_TESTS_PASTE));
  Select(source, {0, 1});
  source->OnCommand(ID_TESTS_CUT);
  EXPECT_EQ(source->GetTestsList()->GetItemCount(), 0);
  EXPECT_EQ(Clipboard.Mode, 1);
  ASSERT_TRUE(Enabled(target, ID_TESTS_PASTE));
  // Read after the cut and before the paste. Ids "1,2" must become "1:T2:B,2:T2:B", which holds
  // only if the same rows were changed and not inserted anew.
  const QString before = Sql(QStringLiteral("select group_concat(Id) from Tests"));
  // A guarded pointer, because the frame is expected to be destroyed and a plain one would dangle.
  QPointer<QWidget> sourceFrame = source->GetParentFrame();
  target->OnCommand(ID_TESTS_PASTE);
  // Runs the queued close of the emptied source window and its deferred deletion; without it the
  // frame would still exist below.
  Settle();
  EXPECT_EQ(Sql(QStringLiteral("select group_concat(Id||':'||Tool_Serial_Number||':'||Workpiece_Comment) "
                               "from Tests")),
            before.split(u',').join(QStringLiteral(":T2:B,")) + QStringLiteral(":T2:B"));
  EXPECT_EQ(target->GetTestsList()->GetItemCount(), 2);
  EXPECT_TRUE(sourceFrame.isNull());
  EXPECT_EQ(TreeRefreshes, 1);
  EXPECT_TRUE(Clipboard.TestIds.isEmpty());
  EXPECT_FALSE(Enabled(target, ID_TESTS_PASTE));
  // Calls the handler directly, past the disabled command, to show that an empty clipboard adds
  // and moves nothing.
  target->OnPasteTests();
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from Tests")), u"2");
}

// A copy stays on the clipboard, so two pastes of two tests add four rows to the two originals.
// The copies lose their calibration, certificate number and extra result number, which tie the
// originals to a calibration.
TEST_F(TestsCommandsTest, ACopyPastesNewRowsThatJoinNoCalibration) {
  Add({"A", 3, 10.5,
       ",Calibration_Id=4,Certificate_Number=9,ExtraResultNo=1,Setting_Value='S',Pulse_Count=7,Angle=12"});
  Add({"A", 4, 11.5, ",Calibration_Id=4,Certificate_Number=9,ExtraResultNo=1,Torque_Rate=0.5"});
  TESTS_VIEW *source = Open(WorkIdKey("A"));
  // The empty work id is stored as NULL, so the pasted rows must have no Workpiece_Comment.
  TESTS_VIEW *target = Open(WorkIdKey(QString(), 3));
  ASSERT_TRUE(source && target);
  Select(source, {1, 0});
  source->OnCommand(ID_TESTS_COPY);
  target->OnCommand(ID_TESTS_PASTE);
  target->OnCommand(ID_TESTS_PASTE);
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from Tests")), u"6");
  // Two runs of the copied Work_Test_Ids, a blank row between them.
  const std::vector<int64_t> listed = ItemData(*target->GetTestsList());
  // The listed work test ids run 3, 4, 3, 4, and the blank row between the runs has item data 0,
  // so the four tests are counted by their non-zero ids.
  EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](int64_t id) { return id != 0; }), 4);
  EXPECT_EQ(source->GetTestsList()->GetItemCount(), 2);
  // Every column but the id, the tool, the work id and the three cleared ones is the original's.
  QStringList same;
  // The column names come from the live schema, so a column added later is compared without a
  // change here. The comparison uses "is" because "=" between two NULLs is not true in SQL and
  // would drop matching rows.
  for (const QString &c : Sql(QStringLiteral("select name from pragma_table_info('Tests')")).split(u'\n'))
    if (!QStringList{"Id", "Tool_Serial_Number", "Workpiece_Comment", "Calibration_Id", "Certificate_Number",
                     "ExtraResultNo"}
             .contains(c))
      same << QStringLiteral("n.%1 is o.%1").arg(c);
  // Joins each original to its copies with higher ids. The torques 10.5 and 11.5 keep the two
  // apart, so each must find exactly two. The expected text imitates the sqlite3 output, such as
  // "1|2" on a line of its own.
  EXPECT_EQ(Sql(QStringLiteral("select o.Id, count(*) from Tests o join Tests n on n.Id>o.Id and %1 "
                               "where o.Tool_Serial_Number='T1' and n.Tool_Serial_Number='T2' and "
                               "n.Workpiece_Comment is null and n.Calibration_Id is null and "
                               "n.Certificate_Number is null and n.ExtraResultNo is null group by o.Id")
                    .arg(same.join(u" and "))),
            Sql(QStringLiteral(
                "select group_concat(Id||'|2', char(10)) from Tests where Tool_Serial_Number='T1'")));
}

}  // namespace
}  // namespace TESTS_LIST_TEST
