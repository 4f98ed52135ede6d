// The receive results dialog against a simulated tool that streams live results, and with
// results handed to it directly; what it saves read back by sqlite3 or psql.
#include "instruments/widgets/receive_results_dialog.h"

#include <gtest/gtest.h>

#include <QTest>

#include "foundation/edition.h"
#include "serialtool_manager_fixture.h"
#include "ui/controls/app_message_box.h"
#include "ui/lists/test_row_format.h"

using namespace SERIALTOOL_TEST;

namespace {

// A live result: a test record and the four tolerance bytes.
QByteArray Live(const QByteArray &record, uint8_t upper = 5, uint8_t lower = 4, uint8_t angleUpper = 0,
                uint8_t angleLower = 0) {
  return record + QByteArray(1, char(upper)) + QByteArray(1, char(lower)) + QByteArray(1, char(angleUpper)) +
         QByteArray(1, char(angleLower));
}

QJsonArray Results(const std::vector<std::pair<QByteArray, int>> &results) {
  QJsonArray list;
  for (const auto &[bytes, seq] : results) list.append(QJsonArray{QString::fromLatin1(bytes.toHex()), seq});
  return list;
}

class ReceiveResults : public ManagerBench {
 protected:
  void SetUp() override {
    ManagerBench::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    EDITION::Set(EDITION::BRAND::VORN, EDITION::PRODUCT::WEV);
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
      Asked << text;
      return Answers.isEmpty() ? IDNO : Answers.takeFirst();
    });
  }
  void TearDown() override {
    Dialog.reset();
    APP_MESSAGE_BOX::InstallHandler({});
    EDITION::Set(EDITION::BuiltBrand, EDITION::BuiltProduct);
    ManagerBench::TearDown();
  }

  // A tool that streams these results once started, the manager, and the dialog shown.
  TOOL_PEER &OpenWith(const QString &serial, const QJsonArray &results) {
    QJsonObject tool = Tool(serial);
    tool["results"] = results;
    TOOL_PEER &peer = Plug(Peer({tool}));
    StartManager(true);
    EXPECT_TRUE(WaitForTools(1));
    EXPECT_TRUE(WaitFor([&] { return Notes(WM_TOOLS_CHANGED) == 1; }));
    Services.MainLog = App->MainLog();
    Services.MainWindow = &Notifier;
    Services.LastToolSerial = &LastSerial;
    Dialog = std::make_unique<RECEIVE_RESULTS_DIALOG>(nullptr, *Manager, Services);
    Dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Dialog.get()));
    return peer;
  }
  void Start() {
    Dialog->OnOK();
    ASSERT_EQ(Dialog->StatusText(), "Waiting for Results...");
  }
  void Feed(const QByteArray &payload) {
    SERIALTOOL_REPLY_EVENT e('R', SERIALTOOL_REPLY::Copy(payload));
    QCoreApplication::sendEvent(Dialog.get(), &e);
  }
  int RowCount() const { return Dialog->Results()->GetItemCount(); }
  QString Cell(int row, int column) const { return Dialog->Results()->GetItemText(row, column); }
  QStringList SavedPaths() {
    QStringList paths;
    for (const SERIALTOOL_NOTIFICATION &n : Notifier.All())
      if (n.Message == RECEIVE_RESULTS_DIALOG::WM_RESULTS_SAVED) paths << n.Path;
    return paths;
  }

  RECEIVE_RESULTS_SERVICES Services;
  QString LastSerial;
  std::unique_ptr<RECEIVE_RESULTS_DIALOG> Dialog;
  QStringList Asked;
  QList<int> Answers;
};

}  // namespace

ZEP_BACKENDS(ReceiveResults);

// Readings from the tool become rows; a repeated one, one that is not a result and one too short
// add none; every reading is acknowledged; saving stores the values received.
TEST_P(ReceiveResults, StreamedReadingsAreShownAndSavedAsReceived) {
  const QByteArray first = Live(TestRecord(2026, 7, 1, 9, 0, 0, 20.123456f, 20.0f, 0, 0, 0));
  const QByteArray notResult = Live(TestRecord(2026, 0, 1, 9, 0, 5, 1.0f, 1.0f));
  const QByteArray anticlockwise = Live(TestRecord(2026, 7, 1, 9, 0, 10, -12.5f, 12.0f, 0, 0, 99), 10, 10);
  const QByteArray third = Live(TestRecord(2026, 7, 1, 9, 0, 20, 19.5f, 20.0f, 45, 40, 0), 5, 4, 10, 10);
  TOOL_PEER &peer = OpenWith(
      "RR1",
      Results({{first, 1}, {first, 1}, {notResult, 2}, {first.left(35), 3}, {anticlockwise, 4}, {third, 5}}));
  Start();
  EXPECT_EQ(LastSerial, "RR1");
  EXPECT_EQ(Dialog->Results()->GetHeaderImage(0), -1);
  EXPECT_EQ(Dialog->Results()->GetColumnCount(), 14);
  ASSERT_TRUE(WaitFor([&] { return peer.FromProgram('R').size() == 6; }));
  ASSERT_TRUE(WaitFor([&] { return RowCount() == 3; }));
  QTest::qWait(200);
  EXPECT_EQ(RowCount(), 3);
  EXPECT_EQ(Cell(0, TEST_COL_TORQUE), "20.123");  // the shown text is rounded
  EXPECT_EQ(Cell(1, TEST_COL_UNITS), u"N\u00B7m"_qs);
  EXPECT_EQ(Cell(1, TEST_COL_DIRECTION), QString(QChar(0x21BA)));
  EXPECT_EQ(Cell(0, TEST_COL_DIRECTION), QString(QChar(0x21BB)));
  EXPECT_EQ(Cell(2, TEST_COL_ANGLE), "45");
  EXPECT_FALSE(Cell(2, TEST_COL_PASS_FAIL).isEmpty());
  EXPECT_EQ(LogCount("Data for result time = "), 3);

  // A work id set now applies to the rows received and to later ones.
  QTest::keyClicks(Dialog->findChild<QLineEdit *>(), "  W-7 ");
  Dialog->OnSetWorkId();
  EXPECT_EQ(Cell(0, TEST_COL_WORK_ID), "W-7");
  EXPECT_EQ(Cell(2, TEST_COL_WORK_ID), "W-7");
  EXPECT_TRUE(Dialog->IsWorkIdLabelShown());
  EXPECT_EQ(Dialog->WorkIdLabelText(), "Work Id : W-7");

  ASSERT_TRUE(Dialog->SaveResults());
  EXPECT_EQ(RowCount(), 0);
  ASSERT_TRUE(WaitFor([&] { return peer.FromProgram('K').size() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return Dialog->StatusText().isEmpty(); }));
  const QStringList rows = Rows(
      "select tool_serial_number,workpiece_comment,test_units,torque,is_clockwise,target,angle,"
      "target_angle_target,lower_percentage_tolerance,upper_percentage_tolerance,target_angle_upper,"
      "target_angle_lower,zrig_id,mode from tests order by id");
  ASSERT_EQ(rows.size(), 3);
  const QStringList a = rows[0].split(u'|'), b = rows[1].split(u'|'), c = rows[2].split(u'|');
  EXPECT_NEAR(a[3].toDouble(), 20.123456, 1e-5);
  EXPECT_EQ(a.mid(0, 3), (QStringList{"RR1", "W-7", u"N\u00B7m"_qs}));
  EXPECT_EQ(a[4], "Y");
  EXPECT_DOUBLE_EQ(b[3].toDouble(), -12.5);
  EXPECT_EQ(b[4], "N");
  const std::vector<double> want{20, 45, 40, 4, 5, 10, 10, 0};
  for (size_t k = 0; k < want.size(); ++k) EXPECT_DOUBLE_EQ(c[qsizetype(5 + k)].toDouble(), want[k]) << k;
  EXPECT_EQ(c[13], "MODE");
  EXPECT_EQ(SavedPaths(), QStringList{"Departments\\Unknown\\RR1 (WT-200)\\Work Id\\W-7"});
  EXPECT_TRUE(Asked.isEmpty());
}

// Take-back, unit 99, Se&t emptied, work ids A / a / empty, and a row that cannot be stored.
TEST_P(ReceiveResults, RowsFollowTheToolAndOnlyStoredRowsLeave) {
  OpenWith("RR2", QJsonArray());
  Start();
  const QByteArray at9 = Live(TestRecord(2026, 7, 2, 9, 0, 0, 10.0f, 10.0f));
  Feed(at9);
  Feed(Live(TestRecord(2026, 7, 2, 9, 5, 0, 11.0f, 10.0f)));
  Feed(Live(TestRecord(2026, 7, 2, 9, 5, 0, 12.0f, 10.0f)));
  Feed(Live(TestRecord(2026, 7, 2, 8, 0, 0, 13.0f, 10.0f, 0, 0, 99)));
  Feed(QByteArray("\xFF\xFF", 2) + QByteArray(34, '\0'));  // takes back the later of the two at 9:05
  ASSERT_EQ(RowCount(), 3);
  EXPECT_EQ(Cell(1, TEST_COL_TORQUE), "11");
  EXPECT_EQ(Cell(2, TEST_COL_UNITS), u"N\u00B7m"_qs);
  Feed(QByteArray("\xFF\xFF", 2));  // too short: nothing
  EXPECT_EQ(RowCount(), 3);

  // Work ids: A for the first row, a for the second, none for the third.
  auto *edit = Dialog->findChild<QLineEdit *>();
  edit->setText("A");
  Dialog->OnSetWorkId();
  edit->setText("");
  Dialog->OnSetWorkId();
  EXPECT_FALSE(Dialog->IsWorkIdLabelShown());
  EXPECT_TRUE(Cell(0, TEST_COL_WORK_ID).isEmpty());
  Dialog->Results()->SetItemText(0, TEST_COL_WORK_ID, "A");
  Dialog->Results()->SetItemText(1, TEST_COL_WORK_ID, "a");

  // The question about the missing work id: Cancel saves nothing, No goes on.
  Answers = {IDCANCEL};
  EXPECT_FALSE(Dialog->SaveResults());
  EXPECT_EQ(Asked, QStringList{"You have not set a Work Id, should there be one?"});
  EXPECT_EQ(Oracle("select count(*) from tests"), "0");
  if (!IsPostgres())
    Oracle(
        "create trigger refuse before insert on tests when new.torque>12.5 begin select raise(abort,'no'); "
        "end");
  Answers = {IDNO};
  const bool completed = Dialog->SaveResults();
  if (IsPostgres()) {
    EXPECT_TRUE(completed);
    return;
  }
  EXPECT_FALSE(completed);
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Cell(0, TEST_COL_TORQUE), "13");
  EXPECT_EQ(Oracle("select count(*) from tests"), "2");
  EXPECT_EQ(SavedPaths(), QStringList{"Departments\\Unknown\\RR2 (WT-200)\\Work Id\\A"});
  EXPECT_FALSE(DB_TEST::TakeReports().empty());
}

// The tool's adapter is pulled while it streams: the rows stay, the dialog says so and starts
// the tool again once it is back, and new readings follow the old ones.
TEST_P(ReceiveResults, ConnectionLostAndFound) {
  TOOL_PEER &peer = OpenWith("RR3", Results({{Live(TestRecord(2026, 7, 3, 9, 0, 0, 5.0f, 5.0f)), 1}}));
  Start();
  ASSERT_TRUE(WaitFor([&] { return RowCount() == 1; }));
  Unplug(peer);
  ASSERT_TRUE(WaitFor([&] { return Dialog->StatusText() == "Tool connection lost..."; }));
  QJsonObject tool = Tool("RR3");
  tool["results"] = Results({{Live(TestRecord(2026, 7, 3, 9, 1, 0, 6.0f, 5.0f)), 1}});
  Plug(Peer({tool}));
  ScanAfter(3);
  ASSERT_TRUE(WaitFor([&] { return Dialog->StatusText() == "Waiting for Results..."; }));
  ASSERT_TRUE(WaitFor([&] { return RowCount() == 2; }));
  EXPECT_EQ(Cell(1, TEST_COL_TORQUE), "6");

  // Done with unsaved rows: Cancel keeps the dialog (the streaming is already stopped).
  Answers = {IDCANCEL};
  Dialog->OnCancel();
  EXPECT_TRUE(Dialog->isVisible());
  EXPECT_EQ(Asked, QStringList{"You have not saved the results, do you want to save them now?"});
  Answers = {IDNO};
  Dialog->OnCancel();
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_EQ(Oracle("select count(*) from tests"), "0");
}

// "&Delete" removes exactly the selected rows; a tool that does not take the start is reported
// and the dialog closes.
TEST_P(ReceiveResults, DeleteAndFailedStart) {
  if (IsPostgres()) GTEST_SKIP() << "nothing here reaches the database";
  OpenWith("RR4", QJsonArray());
  Start();
  for (int k = 0; k < 5; ++k) Feed(Live(TestRecord(2026, 7, 4, 9, k, 0, float(10 + k), 10.0f)));
  RECEIVE_RESULTS_LIST *list = Dialog->Results();
  list->ClearSelection();
  Dialog->OnDelete();
  EXPECT_EQ(Asked, QStringList{"Please select one or more values to delete."});
  EXPECT_EQ(RowCount(), 5);
  for (int row : {0, 2, 3}) list->SelectItem(row, true);
  Dialog->OnDelete();
  ASSERT_EQ(RowCount(), 2);
  EXPECT_EQ(Cell(0, TEST_COL_TORQUE), "11");
  EXPECT_EQ(Cell(1, TEST_COL_TORQUE), "14");

  Asked.clear();
  Answers = {IDNO};
  SERIALTOOL_REPLY_EVENT failed('J', std::nullopt);
  QCoreApplication::sendEvent(Dialog.get(), &failed);
  EXPECT_EQ(Asked, (QStringList{"Failed to initialize the tool, please disconnect and reconnect it.",
                                "You have not saved the results, do you want to save them now?"}));
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_EQ(RowCount(), 0);
}
