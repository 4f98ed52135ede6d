// The tool configuration dialog against a fake manager: ratings, the capacity limit, the radio
// choice, the five controls offered without service access, the ADC range and deadband entries
// asked again until in range, the identity sent with 'S', the factory reset's reload, and the
// calibration value dialog remembering its last value and unit.
#include "instruments/widgets/config_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "fake_tool_access.h"
#include "foundation/widgets/control_id.h"
#include "instruments/widgets/calibration_value_dialog.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/dlgfield.h"
#include "ui/controls/edit_with_overtype.h"
#include "ui/controls/msgbox_styles.h"

namespace {

using C = CONFIG_DIALOG;

// Each test calls the dialog's handlers directly and then reads three records: the boxes raised,
// the value prompts asked and the command lines kept by the fake manager. No box or prompt waits
// for a user, because the hooks set in SetUp answer at once.
class ConfigDialog : public testing::Test {
 protected:
  void SetUp() override {
    // Answer is read when the box is raised, so a test can change it between two calls, as the
    // factory reset test does with IDNO and IDYES.
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
      Boxes << text;
      return Answer;
    });
    DLGFIELD::SetErrorCallback([this](QWidget *, uint32_t, const QString &text) {
      Boxes << text;
      return 0;
    });
    // Stands in for the value prompt. Asked keeps the text offered before it is replaced, and an
    // empty Entries acts as Cancel, so a test queues exactly as many entries as it expects
    // prompts.
    C::SetValueEntry(
        [this](QWidget *, const QString &caption, const QString &label, int maxLength, QString &text) {
          Asked << caption + u'|' + label + u'|' + QString::number(maxLength) + u'|' + text;
          if (Entries.isEmpty()) return false;
          text = Entries.takeFirst();
          return true;
        });
    // 0x05 has bit 0 set and bit 1 clear, so the fake reports angle but no wireless. Unit 0 with
    // capacity 340 is what the identity line must send back unchanged.
    Tools.AddTool(u"T001"_qs, u"WT-200"_qs, 0x05, 0, 340);
    Tools.Tools[0].Details.MaximumTorque = 123.4567f;
  }
  // The hooks capture this fixture and are held outside it, so they must be emptied before it is
  // destroyed, or a later box would call into a dead object.
  void TearDown() override {
    APP_MESSAGE_BOX::InstallHandler({});
    DLGFIELD::SetErrorCallback({});
    C::SetValueEntry({});
  }
  std::unique_ptr<C> Open(bool service = true) {
    auto d = std::make_unique<C>(nullptr, Tools, service);
    d->UpdateData(false);
    return d;
  }
  void Type(C &d, int id, const QString &text) {
    qobject_cast<QLineEdit *>(FindControl(&d, id))->setText(text);
  }
  // The ids come back in the order of this list, not in the order asked for, so an expected list
  // must follow the same order to compare equal.
  QStringList EnabledOf(C &d) {
    QStringList on;
    for (int id : std::initializer_list<int>{C::IDC_SERIAL, C::IDC_PART, C::IDC_VERSION, C::IDC_CAPACITY,
                                             C::IDC_UNITS, C::IDC_868, C::IDC_915, C::IDC_CALIBRATE_MODE,
                                             C::IDC_SELF_TEST, C::IDC_ADC_RANGE, C::IDC_POT_MODE,
                                             C::IDC_DEADBAND, C::IDC_FACTORY_RESET, C::IDC_TRACK_MODE,
                                             C::IDC_DRIFT, C::IDC_SCALE, 1, 2, C::IDC_CHANGE_PASSWORD})
      if (FindControl(&d, id)->isEnabled()) on << QString::number(id);
    return on;
  }

  FAKE_TOOL_ACCESS Tools;
  QStringList Boxes, Asked, Entries;
  int Answer = IDOK;
};

TEST(ConfigRatings, BoundsAreExclusive) {
  const std::pair<double, int> cases[] = {{340, 340},     {339.9, 330},  {440, 440},    {439.9, 400},
                                          {6.9, 3},       {7, 10},       {135.58, 150}, {39999, 34000},
                                          {40000, 47500}, {60000, 47500}};
  for (const auto &[nm, rating] : cases) EXPECT_EQ(RatedCapacityForNm(nm), rating) << nm;
}

TEST_F(ConfigDialog, LoadsTheToolAndSendsItsIdentity) {
  auto d = Open();
  EXPECT_EQ(qobject_cast<QLineEdit *>(FindControl(d.get(), C::IDC_SERIAL))->text(), u"T001"_qs);
  EXPECT_TRUE(qobject_cast<QRadioButton *>(FindControl(d.get(), C::IDC_915))->isChecked());
  EXPECT_EQ(qobject_cast<QLabel *>(FindControl(d.get(), C::IDC_HIGHEST))->text(),
            QLocale::system().toString(123.457, 'f', 3));
  EXPECT_EQ(d->UnitsList()->count(), 3);
  Type(*d, C::IDC_SERIAL, u"NEW12"_qs);
  d->OnOK();
  // The line reads node, serial, model, version, rating, 915 radio, unit, capacity. The rating 340
  // is worked out from the capacity, since the fake's own RatedCapacity is 200.
  EXPECT_EQ(Tools.Calls.last(), u"S 1 NEW12 WT-200 1.20 340 1 0 340"_qs);
  Tools.ReplyOk('S', true);
  EXPECT_EQ(Boxes.last(), u"The tool has accepted the configuration."_qs);
  EXPECT_EQ(d->SerialNumber(), u"NEW12"_qs);

  // 100 lbf·ft is about 135.6 N·m: rating 150.
  d->UnitsList()->SetCurSel(d->UnitsList()->FindStringExact(-1, u"lbf·ft"_qs));
  Type(*d, C::IDC_CAPACITY, u"100"_qs);
  d->OnOK();
  // The rating is chosen in N·m (150), while the capacity goes out as typed, 100, with unit code
  // 7. The list has three rows, so that code cannot be the row number.
  EXPECT_EQ(Tools.Calls.last(), u"S 1 NEW12 WT-200 1.20 150 1 7 100"_qs);
  Tools.ReplyOk('S', false);
  EXPECT_EQ(Boxes.last(), u"Configuration Send Failed. Is the tool still connected?"_qs);

  d->UnitsList()->SetCurSel(0);
  // The limit itself is accepted and 60001 is not. Both fit the uint16_t capacity, so the refusal
  // does not come from overflow.
  Type(*d, C::IDC_CAPACITY, u"60000"_qs);
  d->OnOK();
  EXPECT_EQ(Tools.Calls.last(), u"S 1 NEW12 WT-200 1.20 47500 1 0 60000"_qs);
  Tools.ReplyOk('S', true);
  Boxes.clear();
  const qsizetype calls = Tools.Calls.size();
  Type(*d, C::IDC_CAPACITY, u"60001"_qs);
  d->OnOK();
  EXPECT_EQ(Boxes, QStringList{u"Capacity is too large - it may not exceed 60000 N·m."_qs});
  EXPECT_EQ(Tools.Calls.size(), calls) << Tools.Calls.last().toStdString();
}

TEST_F(ConfigDialog, WithoutServiceAccessOnlyFiveControls) {
  auto d = Open(false);
  const QStringList five = {QString::number(C::IDC_CALIBRATE_MODE), QString::number(C::IDC_DRIFT),
                            QString::number(C::IDC_SCALE), u"2"_qs, QString::number(C::IDC_CHANGE_PASSWORD)};
  EXPECT_EQ(EnabledOf(*d), five);
  // Until the reply comes everything listed is disabled, control 2 included, so no second command
  // can start. The reply must then bring back the five controls, not the full set.
  d->OnDrift();
  EXPECT_EQ(Tools.Calls.last(), u"D8 T001"_qs);
  EXPECT_TRUE(EnabledOf(*d).isEmpty());
  Tools.ReplyOk('D', true);
  EXPECT_EQ(Boxes.last(), u"Command has been accepted."_qs);
  EXPECT_EQ(EnabledOf(*d), five);
  d->OnScale();
  // No data stands for a tool that did not answer, which gets a different box from an answer but
  // frees the controls in the same way.
  Tools.Reply('D', std::nullopt);
  EXPECT_EQ(Boxes.last(), u"Request Failed. Is the tool still connected?"_qs);
  EXPECT_EQ(EnabledOf(*d), five);
  // A command that could not be queued will get no reply, so the controls must be usable again as
  // soon as the handler returns.
  Tools.QueueResult = false;
  d->OnDrift();
  EXPECT_EQ(EnabledOf(*d), five);
}

TEST_F(ConfigDialog, AdcRangeAndDeadbandAreAskedAgainUntilInRange) {
  auto d = Open();
  // One below the range, one above it, then its upper end: three prompts and two boxes, and only
  // the last value is sent.
  Entries = {u"4999"_qs, u"32768"_qs, u"32767"_qs};
  d->OnAdcRange();
  EXPECT_EQ(Asked.size(), 3);
  EXPECT_EQ(Asked[0], u"Set ADC Range|Value :|5|"_qs);
  EXPECT_EQ(Asked[1], u"Set ADC Range|Value :|5|4999"_qs);  // the text typed stays
  EXPECT_EQ(Boxes.count(u"Please enter a value between 5000 and 32767."_qs), 2);
  EXPECT_EQ(Tools.Calls.last(), u"D5 T001 32767"_qs);
  Tools.ReplyOk('D', true);

  // Both neighbours of the range 1 to 50 and a text that is no number are refused, giving three
  // boxes before 50 is sent.
  Entries = {u"0"_qs, u"51"_qs, u"abc"_qs, u"50"_qs};
  Asked.clear();
  Boxes.clear();
  d->OnDeadband();
  EXPECT_EQ(Asked.size(), 4);
  EXPECT_TRUE(Asked[0].startsWith(u"Set Deadband|Value :|2|"_qs));
  EXPECT_EQ(Boxes.count(u"The Deadband value must be between 1 and 50."_qs), 3);
  EXPECT_EQ(Tools.Calls.last(), u"D6 T001 50"_qs);
  // Cancelling sends nothing.
  Tools.ReplyOk('D', true);
  // Entries is used up by now, so the next prompt is cancelled and the count of calls must stay
  // the same.
  const qsizetype calls = Tools.Calls.size();
  d->OnAdcRange();
  EXPECT_EQ(Tools.Calls.size(), calls);
}

TEST_F(ConfigDialog, FactoryResetReidentifiesAndReloads) {
  auto d = Open();
  Answer = IDNO;
  d->OnFactoryReset();
  EXPECT_TRUE(Tools.Calls.isEmpty());
  Answer = IDYES;
  d->OnFactoryReset();
  EXPECT_EQ(Tools.Calls.last(), u"D4 T001"_qs);
  // Changed before the reply, so the new model can reach the edit only if the dialog reads the
  // details again once the reset is accepted.
  Tools.Tools[0].Details.ModelNumber = u"WT-9"_qs;
  Tools.ReplyOk('D', true);
  EXPECT_EQ(Tools.Reidentified, 1);
  EXPECT_EQ(qobject_cast<QLineEdit *>(FindControl(d.get(), C::IDC_PART))->text(), u"WT-9"_qs);
  // Still three after the reload: the units are not added a second time.
  EXPECT_EQ(d->UnitsList()->count(), 3);
  // Two tools at a command with a tool check: the box, nothing sent.
  Tools.AddTool(u"T002"_qs, u"WT-200"_qs);
  const qsizetype calls = Tools.Calls.size();
  d->OnSelfTest();
  EXPECT_EQ(Boxes.last(),
            u"Multiple tools have been detected. Only one must be present to use this function."_qs);
  EXPECT_EQ(Tools.Calls.size(), calls);
}

TEST_F(ConfigDialog, CalibrationValueComesBackNextTime) {
  {
    // This dialog is destroyed at the end of the block, so what it remembers must live outside the
    // object.
    CALIBRATION_VALUE_DIALOG v(nullptr);
    v.Value = 340;
    v.UnitIndex = 0;
    v.UpdateData(false);
    EXPECT_EQ(v.ValueEdit()->GetDouble(), 340.0);
    // Zero counts as no value: the box appears and the dialog is not accepted.
    v.ValueEdit()->setText(u"0"_qs);
    v.OnOK();
    EXPECT_EQ(Boxes.last(), u"Please enter a value."_qs);
    EXPECT_NE(v.result(), int(QDialog::Accepted));
    v.ValueEdit()->setText(u"55"_qs);
    v.UnitsList()->SetCurSel(7);
    v.CwOnly()->setChecked(true);
    v.OnOK();
    EXPECT_EQ(v.result(), int(QDialog::Accepted));
    EXPECT_EQ(v.ClockwiseOnly, 1);
  }
  // The configuration dialog offers its capacity, but the value dialog the last one used.
  auto d = Open();
  // OnCalibrateMode blocks in the value dialog's own event loop, so the timer must be set before
  // the call; it fires inside that loop and closes the dialog from there.
  QTimer::singleShot(0, [] {
    auto *v = qobject_cast<CALIBRATION_VALUE_DIALOG *>(QApplication::activeModalWidget());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ValueEdit()->GetDouble(), 55.0);
    EXPECT_EQ(v->UnitsList()->GetCurSel(), 7);
    v->CwOnly()->setChecked(false);
    v->OnOK();
  });
  d->OnCalibrateMode();
  // The value is sent in N·m: 55 lbf·ft / 0.737562149 is 74.570. D1 rather than D0 shows that the
  // cleared clockwise box was used.
  EXPECT_EQ(Tools.Calls.last(), u"D1 T001 %1"_qs.arg(55 / 0.737562149, 0, 'f', 3));
}

}  // namespace
