// Sending targets to a serial tool against a fake tool link: the chain collected from the
// targets table (self-loop, loop of three, twelve), the capacity limit, units the tool does not
// offer, the replies taken only while awaited, and tools.last_work_id and LAST_WORK_ID read
// back with sqlite3 or psql.
#include "views/target_send_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "foundation/last_tool_serial.h"
#include "support/app_db_fixture.h"
#include "target_test_support.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/lists/ui_command.h"

namespace {

// Stands in for the tool link. Each request is noted as a line of text in Calls and its sink is
// kept, so nothing is answered until the test calls Reply. That lets a test stop between any two
// steps and look at the dialog.
class FAKE_SEND_TOOLS : public TARGET_SEND_TOOLS {
 public:
  QStringList Serials{u"T001"_qs};
  uint8_t Units = 0;
  uint16_t Capacity = 200;
  bool Angle = true;
  bool Queue = true;
  QStringList Calls;
  std::vector<TARGET_SEND_DIALOG::TARGET_DATA> Sent;
  // Shared by both kinds of request; a newer request replaces the sink of the one before.
  REPLY_SINK Sink;

  int GetToolCount() override { return int(Serials.size()); }
  void GetTools(STRING_ARRAY &s, STRING_ARRAY &m) override {
    for (const QString &serial : Serials) {
      s.Add(serial);
      m.Add(u"WT-200"_qs);
    }
  }
  // An unknown serial returns false and leaves the two outputs untouched.
  bool GetToolDetails(const QString &serial, uint8_t &units, uint16_t &capacity) override {
    if (!Serials.contains(serial)) return false;
    units = Units, capacity = Capacity;
    return true;
  }
  bool ToolHasAngle(const QString &) override { return Angle; }
  bool RequestToolOptions(const QString &serial, QObject *, REPLY_SINK sink) override {
    Calls << u"G "_qs + serial;
    Sink = std::move(sink);
    return Queue;
  }
  bool SendTarget(const QString &serial, const QString &workId, const TARGET_SEND_DIALOG::TARGET_DATA &t,
                  int position, int count, QObject *, REPLY_SINK sink) override {
    Calls << QStringLiteral("T %1 %2 %3 %4/%5").arg(serial, workId, t.Name).arg(position).arg(count);
    // Keeps the target as it was handed to the link, after the dialog's unit conversion, which
    // Calls does not show.
    Sent.push_back(t);
    Sink = std::move(sink);
    return Queue;
  }
  // A null optional stands for a reply that never came, an empty array for one that came without
  // data. The dialog has to treat both as a failure.
  void Reply(char letter, std::optional<QByteArray> data) {
    if (Sink) Sink(letter, data);
  }
  void ReplyOk(char letter, bool ok) { Reply(letter, QByteArray(1, ok ? '\1' : '\0')); }
};

// Unit mask with N·m (bit 0) and lbf·ft (bit 6).
const QByteArray kNmAndLbfFt("\x41\x00", 2);

class TargetSend : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    DB_TEST::AppDbTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this test the rest
    // would run without its database.
    if (IsSkipped()) return;
    // The link is a pointer to a member of this fixture and the handler below captures this, so
    // TearDown clears both before the fixture is destroyed.
    SetTargetSendTools(&Tools);
    // Forgets the tool used by an earlier test, so that the choice of tool does not depend on the
    // order of tests.
    SetLastToolSerial(QString());
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
      Boxes << text;
      return Answer;
    });
    // OLD is a marker: as long as it can be read back, no send has updated the tool.
    Oracle(
        u"INSERT INTO Tools (Serial_Number, Tool_Template_Id, Department_Id, Last_Work_Id) VALUES "
        "('T001', 1, 1, 'OLD');"_qs);
  }
  void TearDown() override {
    SetTargetSendTools(nullptr);
    APP_MESSAGE_BOX::InstallHandler({});
    DB_TEST::AppDbTest::TearDown();
  }
  // The next target is made into a quoted name or a bare NULL beforehand, which is why %4 has no
  // quotes in the statement. The angle values are written even for angle N, so a test can see that
  // they are ignored.
  void AddTarget(const QString &name, double target, const QString &units, const QString &next,
                 const QString &angle = u"N"_qs) {
    Oracle(QStringLiteral(
               "INSERT INTO Targets (Name, Description, Target, Rated_Torque_Units, Upper_Percentage, "
               "Lower_Percentage, Direction, Results_Per_Test, Tool_Stop, Internal_Snug_Torque_Trigger, "
               "Snug_Torque, Angle_Limits, Angle_Direction, Angle_TargetF, Angle_UpperF, Angle_LowerF, "
               "Next_Target) VALUES ('%1', 'About %1', %2, '%3', 5, 5, 0, 1, 0, 'N', 1, '%5', 0, 30, 35, "
               "25, %4);")
               .arg(name)
               .arg(target)
               .arg(units, next.isEmpty() ? u"NULL"_qs : u"'"_qs + next + u"'"_qs, angle));
  }
  int32_t IdOf(const QString &name) {
    return Oracle(u"SELECT Id FROM Targets WHERE Name='"_qs + name + u"';"_qs).toInt();
  }
  std::unique_ptr<TARGET_SEND_DIALOG> Open(const std::vector<int32_t> &ids) {
    LONG_ARRAY list;
    for (int32_t id : ids) list.Add(id);
    auto d = std::make_unique<TARGET_SEND_DIALOG>(nullptr, list);
    // The dialog is not shown here, so its fields are loaded by hand before a test reads them or
    // presses OK.
    d->UpdateData(false);
    return d;
  }
  QString LastWorkId() { return Oracle(u"SELECT Last_Work_Id FROM Tools WHERE Serial_Number='T001';"_qs); }

  FAKE_SEND_TOOLS Tools;
  QStringList Boxes;
  int Answer = IDOK;
};

// Goes from a target linked to itself, through a loop of three, to a chain of twelve. The walk
// must end at a target it has already met: A, B, C and back to A lists three names.
TEST_P(TargetSend, ChainsAreCollectedAndAskedAbout) {
  AddTarget(u"Self"_qs, 10, u"N·m"_qs, u"Self"_qs);
  LONG_ARRAY ids;
  EXPECT_TRUE(TARGET_SEND_DIALOG::CollectChain(IdOf(u"Self"_qs), ids));
  EXPECT_EQ(ids.GetSize(), 1);
  EXPECT_TRUE(Boxes.isEmpty());

  AddTarget(u"A"_qs, 10, u"N·m"_qs, u"B"_qs);
  AddTarget(u"B"_qs, 10, u"N·m"_qs, u"C"_qs);
  AddTarget(u"C"_qs, 10, u"N·m"_qs, u"A"_qs);
  // Yes takes the whole loop, No only the first target, and Cancel gives up. The list is reused
  // between the calls, so the count 1 after 3 shows that it is started afresh. After Cancel its
  // size is not checked.
  for (const auto &[answer, count] : {std::pair{IDYES, 3}, std::pair{IDNO, 1}, std::pair{IDCANCEL, 0}}) {
    Answer = answer;
    Boxes.clear();
    EXPECT_EQ(TARGET_SEND_DIALOG::CollectChain(IdOf(u"A"_qs), ids), count > 0);
    if (count) EXPECT_EQ(ids.GetSize(), count);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(u"This target has following linked targets, do you want to send"_qs));
    EXPECT_TRUE(Boxes[0].contains(u"(The target list is - A, B, C)"_qs)) << Boxes[0].toStdString();
  }

  // L1 to L12, each linked to the next and the last to none. The question names just the first
  // ten.
  for (int i = 1; i <= 12; ++i)
    AddTarget(QStringLiteral("L%1").arg(i), 10, u"N·m"_qs,
              i < 12 ? QStringLiteral("L%1").arg(i + 1) : QString());
  // For a chain this long Yes means something else: only the first target is sent, and No cancels
  // the send.
  Answer = IDYES;
  Boxes.clear();
  EXPECT_TRUE(TARGET_SEND_DIALOG::CollectChain(IdOf(u"L1"_qs), ids));
  EXPECT_EQ(ids.GetSize(), 1);
  EXPECT_EQ(ids[0], IdOf(u"L1"_qs));
  ASSERT_EQ(Boxes.size(), 1);
  EXPECT_TRUE(Boxes[0].contains(u"(The target list is - L1, L2, L3, L4, L5, L6, L7, L8, L9, L10)"_qs));
  EXPECT_TRUE(Boxes[0].contains(u"more then 5 targets"_qs));
  Answer = IDNO;
  EXPECT_FALSE(TARGET_SEND_DIALOG::CollectChain(IdOf(u"L1"_qs), ids));
  // An id that is not in the table gives false as well.
  EXPECT_FALSE(TARGET_SEND_DIALOG::CollectChain(999999, ids));
}

TEST_P(TargetSend, CapacityAndUnits) {
  AddTarget(u"Big"_qs, 100, u"N·m"_qs, QString());
  // The limit is 1.2 times the capacity, 1.2 x 83.3 = 99.96, so this target sits exactly on it and
  // must pass, while 100 is refused.
  AddTarget(u"Edge"_qs, 99.96, u"N·m"_qs, QString());
  AddTarget(u"Lbs"_qs, 10, u"lbf·ft"_qs, QString());
  AddTarget(u"Inch"_qs, 10, u"lbf·in"_qs, QString());
  Tools.Units = 1;  // 833 dN·m = 83.3 N·m: limit 99.96 N·m
  Tools.Capacity = 833;
  auto big = Open({IdOf(u"Big"_qs)});
  EXPECT_EQ(big->windowTitle(), u"Send Target(s) Big"_qs);
  big->OnOK();
  EXPECT_EQ(Boxes, QStringList{u"Target exceeds the capacity of the tool."_qs});
  // The capacity is checked before the tool is asked anything.
  EXPECT_TRUE(Tools.Calls.isEmpty());
  auto edge = Open({IdOf(u"Edge"_qs)});
  edge->OnOK();
  EXPECT_EQ(Tools.Calls, QStringList{u"G T001"_qs});

  Boxes.clear();
  Tools.Calls.clear();
  auto units = Open({IdOf(u"Lbs"_qs), IdOf(u"Inch"_qs)});
  // The units can only be checked once the tool has answered G. The first answer lacks lbf·ft, so
  // the first target is named; the second offers it, and the check moves on to lbf·in. The same
  // dialog is used twice, so a refusal has to leave it ready for another try.
  units->OnOK();
  Tools.Reply('G', QByteArray("\x01\x00", 2));  // N·m alone
  EXPECT_EQ(Boxes, QStringList{u"The units for the target (lbf·ft) are not enabled for this tool."_qs});
  Boxes.clear();
  units->OnOK();
  Tools.Reply('G', kNmAndLbfFt);
  EXPECT_EQ(Boxes, QStringList{u"The units for the target (lbf·in) are not enabled for this tool."_qs});
  // Two questions and no T: one unsuitable target holds back the entire list, including the target
  // whose units are offered.
  EXPECT_EQ(Tools.Calls, (QStringList{u"G T001"_qs, u"G T001"_qs}));
  EXPECT_TRUE(units->ToolList()->isEnabled());
  EXPECT_EQ(LastWorkId(), u"OLD"_qs);
}

// Sends three targets twice, first with a refusal in the middle and then with every one accepted.
TEST_P(TargetSend, AllAcceptedSetsTheWorkIdAndARefusalLeavesIt) {
  AddTarget(u"A"_qs, 10, u"N·m"_qs, QString());
  AddTarget(u"B"_qs, 20, u"lbf·ft"_qs, QString(), u"Y"_qs);
  AddTarget(u"C"_qs, 30, u"N·m"_qs, QString());
  const std::vector<int32_t> ids = {IdOf(u"A"_qs), IdOf(u"B"_qs), IdOf(u"C"_qs)};
  {
    auto d = Open(ids);
    // The blanks around the id have to be gone from the calls and from the stored value.
    d->WorkIdEdit()->setText(u"  W-42 "_qs);
    d->OnOK();
    // The tool list is locked while an answer is awaited and released again after the failure.
    EXPECT_FALSE(d->ToolList()->isEnabled());
    Tools.Reply('G', kNmAndLbfFt);
    Tools.ReplyOk('T', true);
    Tools.ReplyOk('T', false);  // the second is refused
    EXPECT_EQ(Boxes, QStringList{u"Target Send Failed."_qs});
    EXPECT_EQ(LastWorkId(), u"OLD"_qs);
    EXPECT_TRUE(d->ToolList()->isEnabled());
    // A stray answer afterwards changes nothing.
    Tools.ReplyOk('T', true);
    Tools.ReplyOk('T', true);
    Tools.Reply('G', kNmAndLbfFt);
    EXPECT_EQ(Boxes.size(), 1);
    // The third target is not sent after the refusal, and the stray answers caused no further
    // call.
    EXPECT_EQ(Tools.Calls, (QStringList{u"G T001"_qs, u"T T001 W-42 A 1/3"_qs, u"T T001 W-42 B 2/3"_qs}));
    EXPECT_EQ(LastWorkId(), u"OLD"_qs);
    EXPECT_NE(d->result(), int(QDialog::Accepted));
  }
  Boxes.clear();
  Tools.Calls.clear();
  Tools.Sent.clear();
  auto d = Open(ids);
  // The id typed before is offered again although that send failed. The tool's row still holds
  // OLD, so it cannot come from there.
  EXPECT_EQ(d->WorkIdEdit()->text(), u"W-42"_qs);
  d->OnOK();
  Tools.Reply('G', kNmAndLbfFt);
  // Each accepted target triggers the next one, and only the third answer closes the dialog.
  for (int i = 0; i < 3; ++i) Tools.ReplyOk('T', true);
  EXPECT_EQ(Boxes, QStringList{u"The Target has been set on the tool."_qs});
  EXPECT_EQ(d->result(), int(QDialog::Accepted));
  EXPECT_EQ(LastWorkId(), u"W-42"_qs);
  EXPECT_EQ(Oracle(u"SELECT Value FROM System_Parameters WHERE Name='LAST_WORK_ID';"_qs), u"W-42"_qs);
  ASSERT_EQ(Tools.Sent.size(), 3u);
  // 20 lbf·ft is about 27.116 N·m; the link gets the converted torque whatever unit the table
  // holds.
  EXPECT_NEAR(Tools.Sent[1].Target, 20 / 0.737562149, 1e-3);  // lbf·ft to N·m
  EXPECT_EQ(Tools.Sent[1].AngleTarget, 30);
  EXPECT_EQ(Tools.Sent[0].AngleTarget, 0);  // no angle limits: no angle values
}

TEST_P(TargetSend, AMissingReplyAtAnyStepFails) {
  AddTarget(u"A"_qs, 10, u"N·m"_qs, QString());
  AddTarget(u"B"_qs, 10, u"N·m"_qs, QString());
  // Step 0 loses the answer to G, step 1 the answer to the first target, and step 2 gets an empty
  // answer for the second after the first was accepted. The result must be the same each time.
  for (int step = 0; step < 3; ++step) {
    Boxes.clear();
    auto d = Open({IdOf(u"A"_qs), IdOf(u"B"_qs)});
    d->OnOK();
    if (step == 0)
      Tools.Reply('G', std::nullopt);
    else
      Tools.Reply('G', kNmAndLbfFt);
    if (step == 1) Tools.Reply('T', std::nullopt);
    if (step == 2) {
      Tools.ReplyOk('T', true);
      Tools.Reply('T', QByteArray());
    }
    EXPECT_EQ(Boxes, QStringList{u"Target Send Failed."_qs}) << step;
    EXPECT_TRUE(d->ToolList()->isEnabled() && d->WorkIdEdit()->isEnabled());
    EXPECT_EQ(LastWorkId(), u"OLD"_qs);
  }
}

// The targets window's Send command (34047): offered with a selected row and a tool present; it
// collects the chain from the first selected row and opens the dialog with it.
class TargetsViewSend : public TARGET_TEST::TargetsTest {};

TEST_P(TargetsViewSend, SendCollectsTheChainAndOpensTheDialog) {
  AddTarget(u"A"_qs, u"Next_Target='B'"_qs);
  AddTarget(u"B"_qs);
  TARGETS_VIEW *view = OpenWindow();
  GENERAL_LIST &list = *view->GetList();
  // Row 0 is A, the start of the chain A, B.
  list.SelectItem(0, true);
  COMMAND_UI send{TARGETS_VIEW::ID_TARGET_SEND};
  view->OnUpdateCommand(send);
  EXPECT_FALSE(send.Enabled);  // no tool link installed
  FAKE_SEND_TOOLS tools;
  SetTargetSendTools(&tools);
  view->OnUpdateCommand(send);
  EXPECT_TRUE(send.Enabled);
  Answer = IDYES;
  QString title;
  // Queued before the command because OnCommand does not return until the dialog is closed. The
  // timer fires inside the dialog's event loop, notes the title and rejects it. If no such dialog
  // comes up, the title stays empty and the check below fails.
  QTimer::singleShot(0, [&] {
    if (auto *d = qobject_cast<TARGET_SEND_DIALOG *>(QApplication::activeModalWidget())) {
      title = d->windowTitle();
      d->reject();
    }
  });
  view->OnCommand(TARGETS_VIEW::ID_TARGET_SEND);
  EXPECT_EQ(title, u"Send Target(s) A, B"_qs);
  ASSERT_FALSE(Shown.empty());
  EXPECT_TRUE(Shown.front().Text.contains(u"(The target list is - A, B)"_qs));
  // The fake is a local variable, so the global pointer must be cleared before it goes out of
  // scope.
  SetTargetSendTools(nullptr);
}

ZEP_BACKENDS(TargetSend);
ZEP_BACKENDS(TargetsViewSend);

}  // namespace
