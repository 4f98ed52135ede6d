// The tests list's runs, columns and row numbers, over tests written with the sqlite3 tool.
#include <QHeaderView>

#include "foundation/app_services.h"
#include "foundation/edition.h"
#include "foundation/regkey.h"
#include "tests_list_fixture.h"
#include "ui/controls/app_ui_services.h"
#include "ui/lists/header_ctrl.h"

namespace TESTS_LIST_TEST {
namespace {

// One case of the table. WorkTestIds are written in this order, so they also give the order of the
// row ids. BlankRows are positions in the finished list, separators included, and would have to be
// ascending if a case had more than one. Sortable states both that the header can be clicked and
// that the view does not report several sequences.
struct RUN_CASE {
  const char *WorkId;
  std::vector<int> WorkTestIds;  // a negative id is a deleted test with that id
  std::vector<int> BlankRows;    // where the separators stand
  bool Sortable;
};

// A separator stands where a new run starts. In "twice" the id falls from 3 back to 1, so the
// blank is row 3; in "zeros" the repeated 0 stays in one run; in "zero then one" the step from 0
// to 1 splits the list although the ids rise. In "deleted" the row with id 1 is not shown and
// leaves no blank, yet the header is still frozen, so Sortable cannot be derived from BlankRows.
TEST_F(TestsListTest, RunsAreSeparatedAndFreezeTheHeader) {
  const RUN_CASE cases[] = {
      {"twice", {1, 2, 3, 1, 2}, {3}, false}, {"rising", {1, 2, 3}, {}, true},
      {"zeros", {0, 0, 0}, {}, true},         {"zero then one", {0, 1}, {1}, false},
      {"deleted", {1, 2, -1, 3}, {}, false},
  };
  // The tests of all cases are written before the first list opens, so each list also has to pick
  // out its own work id among the others.
  for (const RUN_CASE &c : cases)
    for (const int id : c.WorkTestIds)
      Add({QString::fromLatin1(c.WorkId), std::abs(id), 10,
           id < 0 ? QStringLiteral(",Is_Deleted='Y'") : QString()});
  for (const RUN_CASE &c : cases) {
    SCOPED_TRACE(c.WorkId);
    TESTS_VIEW *view = Open(WorkIdKey(QString::fromLatin1(c.WorkId)));
    ASSERT_TRUE(view);
    // The ids come from the database in insertion order with deleted tests left out, which is the
    // order the list has to keep.
    std::vector<int64_t> expected =
        Ids(QStringLiteral("select Id from Tests where Workpiece_Comment='%1' and "
                           "Is_Deleted is null order by Id")
                .arg(QString::fromLatin1(c.WorkId)));
    // A separator carries item data 0, which sets it apart from the id of a real test. For "twice"
    // the five ids become id1, id2, id3, 0, id4, id5.
    for (const int blank : c.BlankRows) expected.insert(expected.begin() + blank, 0);
    EXPECT_EQ(ItemData(*view->GetTestsList()), expected);
    for (const int blank : c.BlankRows) EXPECT_TRUE(view->GetTestsList()->GetItemText(blank, 0).isEmpty());
    EXPECT_EQ(view->SeveralSequences, !c.Sortable);
    EXPECT_EQ(view->GetTestsList()->GetHeaderCtrl()->sectionsClickable(), c.Sortable);
  }
}

// The grouping has to be worked out again on each refresh and not just when the view opens. Tests
// 1 and 2 form one run with a clickable header; the added second test 1 starts another run while
// the same view stays open.
TEST_F(TestsListTest, ARefreshRegroupsWhenTheRunsChange) {
  Add({"W", 1});
  Add({"W", 2});
  TESTS_VIEW *view = Open(WorkIdKey("W"));
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->GetTestsList()->GetHeaderCtrl()->sectionsClickable());
  Add({"W", 1});
  view->Refresh();
  // Three tests and one separator make four rows, with the separator at index 2 between test 2 and
  // the new test 1.
  EXPECT_EQ(view->GetTestsList()->GetItemCount(), 4);
  EXPECT_EQ(view->GetTestsList()->GetItemData(2), 0);
  EXPECT_FALSE(view->GetTestsList()->GetHeaderCtrl()->sectionsClickable());
}

// Hiding a column means giving it width 0; it is not removed, so column indexes stay the same
// whatever the tests contain. Four lists with different contents show which columns each kind of
// value brings out.
TEST_F(TestsListTest, EmptyColumnsAreHiddenAndCalibrationColumnsShown) {
  Add({"plain", 1, 10});
  Add({"pulses", 1, 10, QStringLiteral(",Pulse_Count=7")});
  Add({"angles", 1, 10, QStringLiteral(",Test_Mode='A',Angle=30")});
  Add({QString(), 1, 39.9,
       QStringLiteral(",Is_ISO_Test='Y',Calibration_Id=7,ISO_Test_PercentageF=20,Target=200")});

  TESTS_VIEW *plain = Open(WorkIdKey("plain"));
  ASSERT_TRUE(plain);
  // The count includes the hidden columns, which is why the fixed indexes below can be used.
  EXPECT_EQ(plain->GetTestsList()->GetColumnCount(), TEST_COLUMN_COUNT);
  for (const int column : {7, 8, 9, 10, 11, 12, 13, 14, 18, 21, 22, 24})
    EXPECT_EQ(Width(plain, column), 0) << column;
  for (const int column : {0, 2, 4, 5, 15, 19, 20}) EXPECT_GT(Width(plain, column), 0) << column;

  // A single pulse count is enough to show its column, while the torque rate, which no test here
  // has, stays at width 0.
  TESTS_VIEW *pulses = Open(WorkIdKey("pulses"));
  EXPECT_GT(Width(pulses, TEST_COL_PULSE_COUNT), 0);
  EXPECT_EQ(Width(pulses, TEST_COL_TORQUE_RATE), 0);

  TESTS_VIEW *angles = Open(WorkIdKey("angles"));
  EXPECT_TRUE(angles->HasAngle);
  EXPECT_GT(Width(angles, TEST_COL_ANGLE), 0);
  // An angle without an angle target or other extra values must not bring these columns out along
  // with the angle column.
  for (const int column : {7, 9, 21, 22}) EXPECT_EQ(Width(angles, column), 0) << column;

  TESTS_VIEW *calibration = Open(CalibrationKey(7));
  ASSERT_TRUE(calibration);
  EXPECT_EQ(calibration->GetTestsList()->GetItemCount(), 1);
  EXPECT_GT(Width(calibration, TEST_COL_SET_POINT), 0);
  EXPECT_GT(Width(calibration, TEST_COL_CERTIFICATE), 0);
  // The target shown is the set point's share of the stored target: 20 percent of 200 is 40.
  EXPECT_EQ(calibration->GetTestsList()->GetItemText(0, TEST_COL_TARGET), u"40");
}

// A refresh may show columns that were hidden, but must not undo a width the user has set. The
// first test has neither angle nor torque rate, so both columns start hidden; the second test
// brings them in and they need a usable width at once.
TEST_F(TestsListTest, UserWidthsStayAndHiddenColumnsComeBackSized) {
  Add({"W", 1});
  TESTS_VIEW *view = Open(WorkIdKey("W"));
  ASSERT_TRUE(view);
  TESTS_LIST *list = view->GetTestsList();
  // The width is set before the refresh, and 333 has to come through it unchanged.
  list->SetColumnWidth(TEST_COL_TORQUE, 333);
  Add({"W", 2, 5, QStringLiteral(",Test_Mode='A',Angle=12345.5,Torque_Rate=0.5")});
  view->Refresh();
  EXPECT_EQ(list->GetColumnWidth(TEST_COL_TORQUE), 333);
  EXPECT_GT(Width(view, TEST_COL_ANGLE), 0);
  EXPECT_GT(Width(view, TEST_COL_TORQUE_RATE), 0);
  // "Reset Column Sizes" leaves the hidden columns hidden.
  list->ResetColumnSizes(true);
  // No test here has a speed, so this column stays at 0 after the reset, whereas the angle column
  // keeps a width because the second test fills it.
  EXPECT_EQ(Width(view, TEST_COL_SPEED), 0);
  EXPECT_GT(Width(view, TEST_COL_ANGLE), 0);
}

// The sign of the stored percentage selects the kind of set point: 40 is a percentage and -40 an
// absolute value, shown without its sign. The title loses its percent sign when an absolute value
// is met and does not get it back in that view, even after the data has turned to percentages.
TEST_F(TestsListTest, AnAbsoluteSetPointRenamesTheColumnForGood) {
  Add({QString(), 1, 39.9,
       QStringLiteral(",Is_ISO_Test='Y',Calibration_Id=7,ISO_Test_PercentageF=-40,Target=200")});
  Add({QString(), 2, 80,
       QStringLiteral(",Is_ISO_Test='Y',Calibration_Id=8,ISO_Test_PercentageF=40,Target=200")});
  // The percent list is opened first, so its title is checked before any absolute set point has
  // been loaded.
  TESTS_VIEW *percent = Open(CalibrationKey(8));
  ASSERT_TRUE(percent);
  EXPECT_TRUE(percent->SetPointsInPercent);
  EXPECT_EQ(percent->GetTestsList()->GetColumnTitle(TEST_COL_SET_POINT), u"Set Point %");

  TESTS_VIEW *view = Open(CalibrationKey(7));
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->SetPointsInPercent);
  EXPECT_EQ(view->GetTestsList()->GetColumnTitle(TEST_COL_SET_POINT), u"Set Point");
  // The list of titles has to change together with the header text, or the two would disagree
  // about the column's name.
  EXPECT_EQ(view->GetTestsList()->GetTitles()[TEST_COL_SET_POINT], u"Set Point");
  EXPECT_EQ(view->GetTestsList()->GetItemText(0, TEST_COL_SET_POINT), u"40");
  // The row is changed behind the open view, so only the refresh can notice it. Afterwards the
  // flag follows the data, but the title remains the one without the percent sign.
  Sql(QStringLiteral("update Tests set ISO_Test_PercentageF=40 where Calibration_Id=7"));
  view->Refresh();
  EXPECT_TRUE(view->SetPointsInPercent);
  EXPECT_EQ(view->GetTestsList()->GetColumnTitle(TEST_COL_SET_POINT), u"Set Point");
}

// Lists by work id and calibration lists store their widths under different registry keys, so a
// column hidden in one kind does not become hidden in the other.
TEST_F(TestsListTest, LayoutsAreKeptPerListKind) {
  Add({"W", 1});
  Add({QString(), 1, 39.9,
       QStringLiteral(",Is_ISO_Test='Y',Calibration_Id=7,ISO_Test_PercentageF=20,Target=200")});
  EXPECT_EQ(Open(WorkIdKey("W"))->GetViewName(), u"TestsView4");
  EXPECT_EQ(Open(CalibrationKey(7))->GetViewName(), u"TestsViewC4");
  // The stored widths are read only after the windows have closed and the pending events have run.
  Area.closeAllSubWindows();
  Settle();
  for (const char *kind : {"TestsView4", "TestsViewC4"}) {
    REGKEY key(HKEY_CURRENT_USER,
               APP_SERVICES::ApplicationRegistryKey() + QLatin1Char('\\') + QString::fromLatin1(kind));
    QString widths;
    ASSERT_TRUE(key.ReadString(QStringLiteral("Column Widths"), widths)) << kind;
    const QStringList fields = widths.split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), TEST_COLUMN_COUNT) << kind;
    // Both sides are truth values: the set point width must be 0 for the work id list and must
    // differ from 0 for the calibration list.
    EXPECT_EQ(fields[TEST_COL_SET_POINT] == u"0", QString::fromLatin1(kind) == u"TestsView4") << kind;
  }
}

// The fill shares a text or number with the row before when they are equal and reads the
// one-letter columns into buffers of its own: every row of a list shows what the same test shows
// alone in a list of its own, whether its texts repeat, change, come back, are empty or missing.
TEST_F(TestsListTest, EveryRowShowsWhatItsTestShowsAlone) {
  // Neighbouring rows are chosen to differ in particular ways. Rows 0 and 1 share their texts but
  // not the direction, row 2 changes the units and has NULL texts, row 3 returns to the earlier
  // units, row 4 has empty texts, and rows 5 and 6 repeat a serial number under different modes.
  const QString rows[] = {
      ",Test_Units='N.m',Transducer_Serial_Number='TR1',Is_Clockwise='Y',Target=50,"
      "Lower_Percentage_Tolerance=4",
      ",Test_Units='N.m',Transducer_Serial_Number='TR1',Is_Clockwise='N',Target=50,"
      "Lower_Percentage_Tolerance=4",
      ",Test_Units='lbf.in',Transducer_Serial_Number='TR9',ZRig_Serial_Number=NULL,Target_Name=NULL,"
      "Is_Clockwise='N',Target=60,Torque=12.5",
      ",Test_Units='N.m',Transducer_Serial_Number='TR1',Test_Mode='A',Angle=30,Is_ISO_Test='N'",
      ",Test_Units='',Transducer_Serial_Number='',Test_Mode=NULL,Angle=0,ZRig_Serial_Number='Z1',"
      "Mode='Stall'",
      ",Test_Units='N.m',Transducer_Serial_Number='TR2',Test_Mode='',Is_Clockwise='Y',Pulse_Count=3",
      ",Test_Units='N.m',Transducer_Serial_Number='TR2',Test_Mode='S',Speed=120,Target=50"};
  const int count = int(std::size(rows));
  // The rows are written twice: together under W with rising ids, so that no separator shifts the
  // row numbers, and then one by one under S0 to S6 as the reference.
  for (int i = 0; i < count; ++i) Add({"W", i + 1, 10, rows[i]});
  for (int i = 0; i < count; ++i) Add({QStringLiteral("S%1").arg(i), 1, 10, rows[i]});
  TESTS_VIEW *view = Open(WorkIdKey("W"));
  ASSERT_TRUE(view);
  const TESTS_LIST *list = view->GetTestsList();
  ASSERT_EQ(list->GetItemCount(), count);
  EXPECT_EQ(list->GetItemText(0, TEST_COL_DIRECTION), QString(QChar(0x21BB)));
  EXPECT_EQ(list->GetItemText(1, TEST_COL_DIRECTION), QString(QChar(0x21BA)));
  EXPECT_EQ(list->GetItemText(2, TEST_COL_UNITS), u"lbf.in");
  EXPECT_EQ(list->GetItemText(3, TEST_COL_UNITS), u"N.m");
  EXPECT_TRUE(list->GetItemText(4, TEST_COL_UNITS).isEmpty());
  // These flags describe the whole list: the angle comes from row 3 and the speed from row 6.
  EXPECT_TRUE(view->HasAngle && view->HasSpeed);
  for (int i = 0; i < count; ++i) {
    TESTS_VIEW *alone = Open(WorkIdKey(QStringLiteral("S%1").arg(i)));
    ASSERT_TRUE(alone);
    ASSERT_EQ(alone->GetTestsList()->GetItemCount(), 1);
    // The work id column is left out because it must differ, W against S0 and so on.
    for (int column = 0; column < list->GetColumnCount(); ++column)
      if (column != list->GetListColumn(TEST_COL_WORK_ID))
        EXPECT_EQ(list->GetItemText(i, column), alone->GetTestsList()->GetItemText(0, column))
            << "row " << i << " column " << column;
  }
}

// The numbers behind a row must be the stored doubles and not values read back from rounded cell
// text. 0.1 + 0.2 is not the double nearest 0.3, and 1.0000000000000002 is the next double above
// 1, so losing the last bit in either would fail the exact comparison.
TEST_F(TestsListTest, RowsKeepTheirExactNumbersAndArrowsTakeTheSymbolFace) {
  Add({"W", 1, 0.1 + 0.2, QStringLiteral(",Test_Mode='A',Angle=1.0000000000000002,Is_Clockwise='N'")});
  TESTS_VIEW *view = Open(WorkIdKey("W"));
  ASSERT_TRUE(view);
  TESTS_LIST *list = view->GetTestsList();
  TEST_ROW_NUMBERS numbers;
  ASSERT_TRUE(list->GetRowNumbers(0, numbers));
  EXPECT_EQ(numbers.Torque, 0.1 + 0.2);
  EXPECT_EQ(numbers.Angle, 1.0000000000000002);
  EXPECT_EQ(list->GetTestId(0), Ids(QStringLiteral("select Id from Tests")).front());
  EXPECT_EQ(list->GetItemText(0, TEST_COL_DIRECTION), QString(QChar(0x21BA)));
  // The direction cell takes its family from the symbol font but its size from the list, so arrows
  // keep to the size of the text around them; other cells keep the list's own family.
  const QFont arrows = list->CellStyle(0, TEST_COL_DIRECTION).Font;
  EXPECT_EQ(arrows.family(), APP_UI::SymbolFont().family());
  EXPECT_EQ(arrows.pointSizeF(), list->font().pointSizeF());
  EXPECT_EQ(list->CellStyle(0, TEST_COL_TORQUE).Font.family(), list->font().family());
}

}  // namespace
}  // namespace TESTS_LIST_TEST

namespace TESTS_LIST_TEST {
namespace {

// The product is chosen before the view opens because the column set depends on it. The two tests
// differ in torque: 0 gives an empty cell and 12 gives its number.
TEST_F(TestsListTest, TheWevListHasFourteenColumnsAndLeavesAZeroTorqueEmpty) {
  EDITION::SetProduct(EDITION::PRODUCT::WEV);
  Add({"W", 1, 0,
       QStringLiteral(",Target_Angle_Target=90,Target_Angle_Lower=5,Lower_Percentage_Tolerance=4")});
  Add({"W", 2, 12});
  TESTS_VIEW *view = Open(WorkIdKey("W"));
  ASSERT_TRUE(view);
  TESTS_LIST *list = view->GetTestsList();
  EXPECT_EQ(list->GetColumnCount(), WEV_TEST_COLUMN_COUNT);
  EXPECT_EQ(list->GetColumnTitle(WEV_TEST_COL_UPPER_LIMIT), u"Upper Limit %");
  EXPECT_TRUE(list->GetItemText(0, TEST_COL_TORQUE).isEmpty());
  EXPECT_EQ(list->GetItemText(1, TEST_COL_TORQUE), u"12");
  EXPECT_EQ(list->GetItemText(0, WEV_TEST_COL_LOWER_LIMIT), u"4");
  // An angle target alone makes an angle test in this edition.
  EXPECT_TRUE(view->HasAngle && view->HasAngleTarget);
  for (const int column : {7, 8, 9, 12, 13}) EXPECT_GT(Width(view, column), 0) << column;
  // The windows close and their events finish while this product is still set, and only then is
  // the edition reset, so no list outlives the edition it was built for.
  Area.closeAllSubWindows();
  Settle();
  EDITION::Reset();
}

}  // namespace
}  // namespace TESTS_LIST_TEST
