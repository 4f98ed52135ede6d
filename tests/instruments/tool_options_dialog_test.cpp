// The tool options dialog against a fake manager: the 11-byte record shown and sent back, the
// threshold and CRS arithmetic (inches included, with tools.torque_crs read back by sqlite3 or
// psql), the checks with their strings, the controls of tools without angle or wireless, and the
// 'C' answer that alone updates tools.torque_crs.
#include "instruments/widgets/tool_options_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "fake_tool_access.h"
#include "foundation/last_tool_serial.h"
#include "foundation/widgets/control_id.h"
#include "support/app_db_fixture.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/dlgfield.h"

namespace {

using D = TOOL_OPTIONS_DIALOG;

// Opens the dialog on a fake tool manager, plays the tool's answers and checks three outcomes: the
// text in the controls, the options handed back for sending, and the Torque_CRS column. Opening
// requests the options with 'G', the answer fills the controls, OnOK checks them and sends 'C',
// and the answer to that decides whether the database is written. Message boxes and field errors
// both end up in Boxes instead of on the screen. The remembered tool serial is global state, so it
// is set before each dialog is built.
const QByteArray kRecord("\x41\xE0\x5D\x03\x3C\x00\x32\x00\x03\x19\x00", 11);

class ToolOptions : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    DB_TEST::AppDbTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the inserts
    // would run without a database.
    if (IsSkipped()) return;
    // Forgets a tool remembered by an earlier test.
    SetLastToolSerial(QString());
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
      Boxes << text;
      return 1;
    });
    DLGFIELD::SetErrorCallback([this](QWidget *, uint32_t, const QString &text) {
      Boxes << text;
      return 0;
    });
    // IMP1 starts with NULL, the case of a tool whose CRS was never stored.
    Oracle(
        u"INSERT INTO Tools (Serial_Number, Tool_Template_Id, Department_Id, Torque_CRS) VALUES "
        "('T001', 1, 1, 7.5), ('IMP1', 1, 1, NULL);"_qs);
    // T001 is added first and so is entry 0 of the dialog's tool list, which a later test relies
    // on.
    Tools.AddTool(u"T001"_qs, u"WT-200"_qs, 0x03, 0);
    Tools.AddTool(u"IMP1"_qs, u"WT-150"_qs, 0x00, 7);  // lbf·ft, no angle, no wireless
  }
  void TearDown() override {
    // Both handlers capture this fixture, so they have to go before it does.
    APP_MESSAGE_BOX::InstallHandler({});
    DLGFIELD::SetErrorCallback({});
    DB_TEST::AppDbTest::TearDown();
  }
  // Gives back a dialog that has already received its options. The order is fixed: the serial
  // picks the tool at construction, UpdateData sends 'G', and only then is there a request for the
  // record to answer.
  std::unique_ptr<D> Open(const QByteArray &record = kRecord, const QString &serial = u"T001"_qs) {
    SetLastToolSerial(serial);
    auto dialog = std::make_unique<D>(nullptr, Tools, false);
    dialog->UpdateData(false);
    Tools.Reply('G', record);
    return dialog;
  }
  // The cast is used unchecked here and in the other helpers, so the id has to name a control of
  // the right type.
  QString Text(D &d, int id) { return qobject_cast<QLineEdit *>(FindControl(&d, id))->text(); }
  void Type(D &d, int id, const QString &text) {
    qobject_cast<QLineEdit *>(FindControl(&d, id))->setText(text);
  }
  bool Enabled(D &d, int id) { return FindControl(&d, id)->isEnabled(); }
  bool Checked(D &d, int id) { return qobject_cast<QCheckBox *>(FindControl(&d, id))->isChecked(); }

  FAKE_TOOL_ACCESS Tools;
  QStringList Boxes;
};

TEST_P(ToolOptions, TheRecordRoundTripsThroughTheDialog) {
  auto d = Open();
  EXPECT_EQ(Tools.Calls, QStringList{u"G T001"_qs});
  // Each unit is one bit of byte 0: 0x41 has bits 0 and 6 set, so the first and the seventh box
  // are ticked.
  EXPECT_TRUE(Checked(*d, D::IDC_UNIT_FIRST) && Checked(*d, D::IDC_UNIT_FIRST + 6));
  EXPECT_FALSE(Checked(*d, D::IDC_UNIT_FIRST + 1));
  EXPECT_EQ(d->DateFormatList()->GetCurSel(), 1);
  EXPECT_EQ(Text(*d, D::IDC_THRESHOLD), u"5.0"_qs);
  // CRS is held in tenths of a millimetre: 0x19 is 25, shown as 2.5.
  EXPECT_EQ(Text(*d, D::IDC_CRS), u"2.5"_qs);
  EXPECT_EQ(Text(*d, D::IDC_SLEEP), u"60"_qs);
  EXPECT_TRUE(Enabled(*d, D::IDC_HOLD));  // auto-reset is on
  d->OnOK();
  ASSERT_EQ(Tools.Calls.last(), u"C T001"_qs);
  // Compares the whole payload, so a field the dialog failed to carry over would show up here.
  EXPECT_EQ(SERIALTOOL_COMMANDS::Options(Tools.LastOptions).Payload(), kRecord);
  // The controls stay locked until 'C' is answered, and a refusal unlocks them too.
  EXPECT_FALSE(Enabled(*d, D::IDC_UNIT_FIRST));  // waiting for the answer

  // A refused 'C' leaves torque_crs; an accepted one stores the CRS as typed.
  Tools.ReplyOk('C', false);
  EXPECT_EQ(Boxes.last(), u"Configuration Send Failed. Is the tool still connected?"_qs);
  EXPECT_EQ(Oracle(u"SELECT Torque_CRS FROM Tools WHERE Serial_Number='T001';"_qs), u"7.5"_qs);
  EXPECT_TRUE(Enabled(*d, D::IDC_UNIT_FIRST));
  Type(*d, D::IDC_CRS, u"12.35"_qs);
  d->OnOK();
  // The tool takes whole tenths, so 12.35 goes out as 123, while the column below keeps both
  // decimals.
  EXPECT_EQ(Tools.LastOptions.TorqueCrsX10, 123);
  Tools.ReplyOk('C', true);
  EXPECT_EQ(Boxes.last(), u"The tool has accepted the configuration."_qs);
  EXPECT_EQ(Oracle(u"SELECT Torque_CRS FROM Tools WHERE Serial_Number='T001';"_qs), u"12.35"_qs);

  // 0xC0 in byte 2 is no date format of its own: DD/MM/YY.
  QByteArray both = kRecord;
  both[2] = char(0xC0);
  auto e = Open(both);
  EXPECT_EQ(e->DateFormatList()->GetCurSel(), 0);
}

TEST_P(ToolOptions, ChecksAndTheirStrings) {
  auto d = Open();
  struct CASE {
    int Id;
    const char16_t *Typed;
    const char16_t *Message;  // null: sent
    // -1 means the threshold is not compared in this case.
    int ThresholdX10 = -1;
  };
  const CASE cases[] = {
      {D::IDC_THRESHOLD, u"1.8", nullptr, 18},
      {D::IDC_THRESHOLD, u"1.79", u"The Active from Threshold must be between 1.8 and 100."},
      {D::IDC_THRESHOLD, u"100", nullptr, 1000},
      {D::IDC_HOLD, u"11", u"Hold time may not be greater than 10."},
      {D::IDC_SLEEP, u"19", u"The sleep after time must be at least 20 seconds."},
      {D::IDC_SLEEP, u"301", u"Sleep time may not be greater than 300 (5 minutes)"},
      {D::IDC_SLEEP, u"0", nullptr},
      {D::IDC_SLEEP, u"20", nullptr},
      {D::IDC_SLEEP, u"300", nullptr},
      // Not negative (0 disables): a negative number of seconds would reach the tool as a huge one.
      {D::IDC_SLEEP, u"-5", u"This field must not be negative!"},
      {D::IDC_HOLD, u"-1", u"This field must not be negative!"},
      {D::IDC_NODE, u"-3", u"This field must not be negative!"},
      {D::IDC_NODE, u"0", nullptr},
      {D::IDC_HOLD, u"0", nullptr},
      {D::IDC_NODE, u"255",
       u"The Wireless Node Number must be between zero and 254 inclusive. Note that zero will disable "
       u"wireless "
       u"operation."},
  };
  for (const CASE &c : cases) {
    // A new dialog for each case, so a value typed earlier cannot cause the message.
    auto f = Open();
    Boxes.clear();
    // Taken after Open, whose own 'G' must not count as something sent.
    const qsizetype calls = Tools.Calls.size();
    Type(*f, c.Id, QString::fromUtf16(c.Typed));
    f->OnOK();
    if (c.Message) {
      EXPECT_EQ(Boxes, QStringList{QString::fromUtf16(c.Message)})
          << QString::fromUtf16(c.Typed).toStdString();
      // A failed check sends nothing, and just one message appears.
      EXPECT_EQ(Tools.Calls.size(), calls);
    } else {
      EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(u'|').toStdString();
      EXPECT_EQ(Tools.Calls.last(), u"C T001"_qs);
      if (c.ThresholdX10 >= 0) EXPECT_EQ(Tools.LastOptions.ThresholdX10, c.ThresholdX10);
    }
  }
  // No unit ticked.
  QByteArray none = kRecord;
  none[0] = 0;
  auto g = Open(none);
  Boxes.clear();
  g->OnOK();
  EXPECT_EQ(Boxes, QStringList{u"Please select at least one unit."_qs});
  // Node 0 (wireless off) goes out as node 1.
  QByteArray zero = kRecord;
  zero[8] = 0;
  auto h = Open(zero);
  // Node 0 in the record is shown as an empty field, not as "0".
  EXPECT_TRUE(Text(*h, D::IDC_NODE).isEmpty());
  h->OnOK();
  EXPECT_EQ(Tools.LastOptions.NodeNumber, 1);
}

TEST_P(ToolOptions, ImperialToolsAndMissingOptions) {
  QByteArray record = kRecord;
  // 254 tenths of a millimetre are exactly one inch, so the expected text is a plain "1".
  record[9] = char(254), record[10] = 0;  // 25.4 mm
  struct CASE {
    const char16_t *Stored;
    const char16_t *Shown;
  };
  // The stored figure is shown only while it agrees with the tool. 1.004 inches is 25.50 mm, about
  // 0.1 mm from the tool's 25.4, so the finer stored value is kept. 1.02 inches is 25.91 mm, half
  // a millimetre away, so the tool's own value wins, as it does for NULL.
  for (const CASE &c : {CASE{u"NULL", u"1"}, CASE{u"1.004", u"1.004"}, CASE{u"1.02", u"1"}}) {
    Oracle(u"UPDATE Tools SET Torque_CRS="_qs + QString::fromUtf16(c.Stored) +
           u" WHERE Serial_Number='IMP1';"_qs);
    auto d = Open(record, u"IMP1"_qs);
    EXPECT_EQ(Text(*d, D::IDC_CRS), QString::fromUtf16(c.Shown));
    EXPECT_EQ(qobject_cast<QLabel *>(FindControl(d.get(), D::IDC_CRS_UNITS))->text(), u"inches"_qs);
  }
  auto d = Open(record, u"IMP1"_qs);
  // No angle and no wireless option: unticked, disabled, and the note says why.
  EXPECT_FALSE(Checked(*d, D::IDC_ANGLE) || Enabled(*d, D::IDC_ANGLE));
  EXPECT_FALSE(Checked(*d, D::IDC_WIRELESS) || Enabled(*d, D::IDC_WIRELESS) || Enabled(*d, D::IDC_NODE));
  // The node number is still shown, though it cannot be edited.
  EXPECT_EQ(Text(*d, D::IDC_NODE), u"3"_qs);
  EXPECT_EQ(qobject_cast<QLabel *>(FindControl(d.get(), D::IDC_WIRELESS_NOTE))->text(),
            u"The Wireless option is not fitted to this tool"_qs);
  Type(*d, D::IDC_CRS, u"2"_qs);
  d->OnOK();
  // Inches are turned back into tenths of a millimetre: 2 x 25.4 x 10 = 508.
  EXPECT_EQ(Tools.LastOptions.TorqueCrsX10, 508);

  // Back to a metric tool: millimetres again.
  d->SendTo()->SetCurSel(0);
  // Called by hand after the selection is set; it requests the options of the newly chosen tool.
  d->OnToolSelected();
  EXPECT_EQ(Tools.Calls.last(), u"G T001"_qs);
  Tools.Reply('G', kRecord);
  EXPECT_EQ(qobject_cast<QLabel *>(FindControl(d.get(), D::IDC_CRS_UNITS))->text(), u"mm"_qs);
  EXPECT_EQ(Text(*d, D::IDC_CRS), u"2.5"_qs);
}

// Ten bytes are one short of a record. This is treated like no answer at all: one message, then
// the dialog closes.
TEST_P(ToolOptions, ShortOrMissingOptionsCloseTheDialog) {
  for (const std::optional<QByteArray> &answer :
       {std::optional<QByteArray>(kRecord.left(10)), std::optional<QByteArray>()}) {
    Boxes.clear();
    D d(nullptr, Tools, false);
    // A new QDialog already has result 0, which equals Rejected, so another value is needed to see
    // the change.
    d.setResult(-1);
    d.UpdateData(false);
    Tools.Reply('G', answer);
    EXPECT_EQ(Boxes, QStringList{u"Config get failed."_qs});
    // Waits, because the dialog may close only once events are processed.
    QTRY_COMPARE(d.result(), int(QDialog::Rejected));
  }
}

// Tests written with TEST_P run only when their suite is instantiated, here for the database
// backends.
ZEP_BACKENDS(ToolOptions);

}  // namespace
