// Loading and Start of the calibration dialog: refusals that write nothing (sqlite3 counts the
// rows), the ISO uncertainty warning, loads that end the dialog, the last-used values, the
// stored-tests mode and the setting-value dialogs.
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "calibrate_dialog_fixture.h"
#include "certificates/widgets/setting_value_dialog.h"
#include "foundation/widgets/control_id.h"

namespace {

using CalibrateStart = CALIBRATE_TEST;

QAbstractButton *Button(QWidget *d, int id) { return qobject_cast<QAbstractButton *>(FindControl(d, id)); }

// Reads a combo, edit or label alike. An id that finds no such control gives the same empty string
// as an empty field.
QString Text(QWidget *d, int id) {
  QWidget *w = FindControl(d, id);
  if (auto *combo = qobject_cast<QComboBox *>(w)) return combo->currentText();
  if (auto *edit = qobject_cast<QLineEdit *>(w)) return edit->text();
  if (auto *label = qobject_cast<QLabel *>(w)) return label->text();
  return {};
}

// A stored calibration of the fixture's tool: 5 readings at each of 20, 60 and 100 N·m.
CALIBRATE_STORED_TESTS StoredSet() {
  CALIBRATE_STORED_TESTS set;
  set.ToolSerial = u"T-100"_qs;
  set.RatedTorque = 100;
  set.TesterModel = u"Z-Rig"_qs;
  set.TesterSerial = u"ZR-5"_qs;
  set.CalibrationId = 4;
  set.Direction = CALIBRATE_DIALOG::IDC_CLOCKWISE;
  set.Units = u"N\u00B7m"_qs;
  set.LowerPercent = 50;
  set.UpperPercent = 25;
  // The fixture's limits are 50 % below and 25 % above each target, so step 1 (target 20) allows
  // 10 to 25. Its readings are one inside (20), one on the upper limit (25), one above (26), one
  // below (9) and one on the lower limit (10). Step 3 allows 50 to 125, so 130 is too high.
  const double readings[] = {20, 25, 26, 9, 10, 60, 61, 62, 63, 64, 100, 101, 102, 103, 130};
  for (int i = 0; i < 15; ++i) set.Readings[size_t(i)] = readings[i];
  return set;
}

// Hands a stored set to the dialog through its public members. Call it before Load: the cells,
// colours and locked fields are expected to be right as soon as the dialog is shown.
void Fill(CALIBRATE_DIALOG &d, const CALIBRATE_STORED_TESTS &set) {
  d.RatedTorque = set.RatedTorque;
  d.Readings = set.Readings;
  d.ReadingSettings = set.Settings;
  d.ToolSerial = set.ToolSerial;
  d.Units = set.Units;
  d.TesterSerial = set.TesterSerial;
  d.TesterModel = set.TesterModel;
  d.Direction = set.Direction;
  d.UpperPercent = set.UpperPercent;
  d.LowerPercent = set.LowerPercent;
  d.ExcludeCalibrationId = set.CalibrationId;
}

// Each refused Start must show its one message, leave the dialog not running and add no row. The
// device and inspector names used are not in the database, so a Start that got as far as storing
// them would change the counts.
TEST_P(CalibrateStart, RefusalsWriteNothing) {
  {
    POOLED_CONNECTION db;
    TOOL_FIXTURE::AddCertificate(*db, 77, u"T-100"_qs, u"2026-01-05 10:00:00"_qs);
  }
  const QString counts = u"select (select count(*) from test_devices),(select count(*) from inspectors);"_qs;
  const QString before = Oracle(counts);
  // Each case changes the template or one control of a set-up that would otherwise start.
  struct CASE {
    const char *Name;
    // Assignments for the update of the template row; empty keeps the values set at the top of the
    // loop.
    QString Template;
    // Zero means that no control is changed and the case rests on its template alone.
    int Control;
    QString Text;
    QString Message;
  } cases[] = {
      {"used number",
       {},
       CALIBRATE_DIALOG::IDC_CERT_NUMBER,
       u"77"_qs,
       u"That certificate number already exists."_qs},
      {"no model", {}, CALIBRATE_DIALOG::IDC_MODEL, QString(), u"Please enter a value."_qs},
      {"no inspector", {}, CALIBRATE_DIALOG::IDC_INSPECTOR, u"  "_qs, u"Please enter the Inspector Name."_qs},
      {"tolerance 100",
       u"Tool_Type='Type II Class A',Upper_Percentage=100"_qs,
       0,
       {},
       u"The tolerance of this tool template cannot be used: an ISO 6789 tool needs a tolerance below 100%."_qs},
      {"repeat 12", u"Repeat_Count=12"_qs, 0, {}, u"The Number of Readings may be 1-5 or 10 only."_qs},
  };
  CAL_TESTER tester;
  UseTester(tester);
  for (const CASE &c : cases) {
    // All cases share one template row, so what the previous case changed is put back first. A new
    // case that changes another column needs that column reset here too.
    SetTemplate(u"Tool_Type='Other',Repeat_Count=5,Upper_Percentage=25"_qs);
    if (!c.Template.isEmpty()) SetTemplate(c.Template);
    Messages.clear();
    CALIBRATE_DIALOG d(nullptr, false);
    ASSERT_TRUE(Load(d));
    FillSetUp(d, u"New Inspector"_qs);
    // Comes after FillSetUp so that the case's text replaces the valid one.
    if (c.Control) SetText(d, c.Control, c.Text);
    d.OnOK();
    EXPECT_FALSE(d.IsRunning()) << c.Name;
    // Comparing the whole list also fails when a second message follows the expected one.
    EXPECT_EQ(Messages, QStringList{c.Message}) << c.Name;
    EXPECT_EQ(Oracle(counts), before) << c.Name;
    d.OnCancel();
  }
  // The capacity and the units can only be missing when their fields are locked: stored tests.
  for (const bool noCapacity : {true, false}) {
    Messages.clear();
    CALIBRATE_STORED_TESTS set = StoredSet();
    if (noCapacity) set.RatedTorque = 0;
    if (!noCapacity) set.Units.clear();
    CALIBRATE_DIALOG d(nullptr, true);
    Fill(d, set);
    ASSERT_TRUE(Load(d));
    // The stored set already brings the tester's model and serial, so the inspector is the only
    // field left to fill.
    SetText(d, CALIBRATE_DIALOG::IDC_INSPECTOR, u"New Inspector"_qs);
    d.OnOK();
    EXPECT_EQ(Messages, QStringList{noCapacity ? u"Please enter a capacity value."_qs
                                               : u"Please select the units."_qs});
    EXPECT_EQ(Oracle(counts), before);
    d.OnCancel();
  }
}

TEST_P(CalibrateStart, IsoUncertaintyWarning) {
  // Both percentages stay at 4 for all cases, since the loop rewrites only Tool_Type. An
  // uncertainty of 1.00, a quarter of that tolerance, passes, and 1.01 warns. The type "Other"
  // starts without a warning even at 1.01.
  SetTemplate(u"Tool_Type='Type II Class A',Upper_Percentage=4,Lower_Percentage=4"_qs);
  CAL_TESTER tester;
  UseTester(tester);
  struct CASE {
    const char *Type;
    const char *TransducerUncertainty;
    bool Warns;
  } cases[] = {
      {"Type II Class A", "1.00", false}, {"Type II Class A", "1.01", true}, {"Other", "1.01", false}};
  for (const CASE &c : cases) {
    SetTemplate(u"Tool_Type='"_qs + QString::fromLatin1(c.Type) + u'\'');
    Messages.clear();
    // No to the warning must keep the run from starting. The cases that expect no warning never
    // use this answer.
    Answer = IDNO;
    CALIBRATE_DIALOG d(nullptr, false);
    ASSERT_TRUE(Load(d));
    FillSetUp(d);
    // With the device's own accuracy and uncertainty at zero, the transducer's figure is the one
    // the message reports: 1.01 comes back as 1.01%.
    SetText(d, CALIBRATE_DIALOG::IDC_DEVICE_ACCURACY, u"0"_qs);
    SetText(d, CALIBRATE_DIALOG::IDC_DEVICE_UNCERTAINTY, u"0"_qs);
    SetText(d, CALIBRATE_DIALOG::IDC_TRANSDUCER_UNCERTAINTY, QString::fromLatin1(c.TransducerUncertainty));
    d.OnOK();
    if (c.Warns) {
      ASSERT_EQ(Messages.size(), 1);
      EXPECT_TRUE(Messages[0].contains(u"For this calibration device the uncertainty is 1.01%."_qs))
          << Messages[0].toStdString();
      EXPECT_FALSE(d.IsRunning());
    } else {
      EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
      EXPECT_TRUE(d.IsRunning()) << c.Type;
      // The run is ended first and the dialog closed after it, the same two steps a user takes
      // with Esc.
      d.CancelRun();
    }
    d.OnCancel();
  }
}

TEST_P(CalibrateStart, LoadsThatEndTheDialog) {
  ASSERT_TRUE(SetSystemParameter(u"Port"_qs, u"/nonexistent/ttyCAL"_qs));
  {
    CALIBRATE_DIALOG d(nullptr, false);
    // DoModal returns here without anyone answering the dialog, because the failed load ends it.
    EXPECT_EQ(d.DoModal(), int(QDialog::Rejected));
    EXPECT_EQ(Messages, QStringList{u"Unable to open serial port /nonexistent/ttyCAL."_qs});
  }
  CAL_TESTER tester;
  UseTester(tester);
  {
    POOLED_CONNECTION db;
    // With every tool scrapped there is none left to offer, although the port itself opens.
    ASSERT_TRUE(db->Execute(u"update tools set Scrapped='Y'"_qs, u"TEST"_qs));
  }
  Messages.clear();
  CALIBRATE_DIALOG d(nullptr, false);
  EXPECT_EQ(d.DoModal(), int(QDialog::Rejected));
  EXPECT_EQ(Messages, QStringList{u"No Tools have been defined."_qs});
  // The port was given back: it opens again.
  SERIAL again;
  // The dialog is still in scope, so the port must have been released when the load ended and not
  // by the destructor. An open port is held exclusively, which would make this fail.
  EXPECT_TRUE(again.Open(tester.Port + u":9600,N,8,1"_qs, 1024, 1024));
}

TEST_P(CalibrateStart, LastUsedValuesComeBack) {
  {
    POOLED_CONNECTION db;
    // The last argument is the department's id, here that of the one department SetUp adds. A
    // second tool is needed so that the restored choice differs from the T-100 a first load shows.
    TOOL_FIXTURE::AddTool(*db, u"T-200"_qs, TemplateId, 1);
  }
  CAL_TESTER tester;
  UseTester(tester);
  const std::pair<int, QString> values[] = {{CALIBRATE_DIALOG::IDC_TOOL, u"T-200"_qs},
                                            {CALIBRATE_DIALOG::IDC_TEMPERATURE, u"23.5"_qs},
                                            {CALIBRATE_DIALOG::IDC_TRANSDUCER_SERIAL, u"TR-9"_qs},
                                            {CALIBRATE_DIALOG::IDC_TRANSDUCER_MODEL, u"TM-1"_qs},
                                            {CALIBRATE_DIALOG::IDC_TRANSDUCER_CERT, u"TC-1"_qs},
                                            {CALIBRATE_DIALOG::IDC_TESTER_CERT, u"DC-7"_qs}};
  {
    CALIBRATE_DIALOG d(nullptr, false);
    ASSERT_TRUE(Load(d));
    // SetUp removed the last-used values from the registry, so these are the defaults of a first
    // load.
    EXPECT_EQ(Text(&d, CALIBRATE_DIALOG::IDC_TOOL), u"T-100"_qs);
    EXPECT_EQ(Text(&d, CALIBRATE_DIALOG::IDC_TEMPERATURE), u"20"_qs);
    FillSetUp(d);
    for (const auto &[id, text] : values) SetText(d, id, text);
    d.OnOK();
    ASSERT_TRUE(d.IsRunning()) << Messages.join(u'\n').toStdString();
    // No reading was taken, so the values checked below are kept without a finished calibration.
    d.CancelRun();
    d.OnCancel();
  }
  // One row is expected from each table: columns are joined by '|' and the two results by a line
  // break.
  EXPECT_EQ(Oracle(u"select serial_number,model from test_devices; select inspector from inspectors;"_qs),
            u"TD-1|Bench 9\nAnn Smith"_qs);
  // A new dialog has nothing left from the first one's controls, so what it shows must come from
  // what was stored.
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  for (const auto &[id, text] : values) EXPECT_EQ(Text(&d, id), text) << id;
  EXPECT_EQ(Text(&d, CALIBRATE_DIALOG::IDC_INSPECTOR), u"Ann Smith"_qs);
  EXPECT_EQ(Text(&d, CALIBRATE_DIALOG::IDC_TESTER_SERIAL), u"TD-1"_qs);
  EXPECT_EQ(Text(&d, CALIBRATE_DIALOG::IDC_MODEL), u"Bench 9"_qs);
}

TEST_P(CalibrateStart, StoredTestsMode) {
  SetTemplate(u"Add_Setting_During_Calibrate='Y',Setting_Units='turns'"_qs);
  {
    POOLED_CONNECTION db;
    ASSERT_TRUE(db->Execute(u"update tools set Setting_Value2='7'"_qs, u"TEST"_qs));
  }
  CALIBRATE_STORED_TESTS set = StoredSet();
  set.Settings[1] = u"5"_qs;  // step 1, its second reading; step 2 has the tool's; step 3 none
  int completions = 0;
  // Takes the place of saving: it marks the calibration saved and hands out number 501, which must
  // still be readable after the dialog has closed. The 9 typed for step 3 must already be in place
  // when it is called.
  CALIBRATE_DIALOG::SetCompletionHook([&](CALIBRATE_DIALOG &d) {
    ++completions;
    EXPECT_TRUE(d.FromTests);
    EXPECT_EQ(d.Step, d.Steps());
    EXPECT_EQ(d.SettingText(2), u"9"_qs);
    d.Saved = true;
    d.SavedCertificateNumber = 501;
    return int(CALIBRATE_DIALOG::COMPLETE_SAVED);
  });
  int refreshes = 0;
  CALIBRATE_DIALOG::SetTreeRefreshHook([&] { ++refreshes; });
  QStringList shownValues;
  // Answers the values dialog without an event loop. It is shown first because isVisible is false
  // for the children of a hidden dialog, and the visible edits are noted before the third is
  // changed.
  Runner = [&](QDialog *dialog) {
    dialog->show();
    for (int id : MULT_SETTING_VALUE_DIALOG::EditIds)
      if (FindControl(dialog, id)->isVisible())
        shownValues << qobject_cast<QLineEdit *>(FindControl(dialog, id))->text();
    qobject_cast<QLineEdit *>(FindControl(dialog, MULT_SETTING_VALUE_DIALOG::EditIds[2]))->setText(u"9"_qs);
    Button(dialog, 1)->click();
    return dialog->result();
  };
  CALIBRATE_DIALOG d(nullptr, true);
  Fill(d, set);
  ASSERT_TRUE(Load(d));
  // The handed readings, coloured against their steps' limits.
  EXPECT_EQ(CellText(d, 0), u"20 "_qs);
  EXPECT_EQ(d.CellAt(1)->BackgroundColour(), QColor(Qt::green));  // 25: on the upper limit
  // 26 is above step 1's limit of 25 and turns red; 9 is below 10 and turns yellow. Cell 14 is the
  // last reading of step 3, where 130 exceeds 125.
  EXPECT_EQ(d.CellAt(2)->BackgroundColour(), QColor(Qt::red));
  EXPECT_EQ(d.CellAt(3)->BackgroundColour(), QColor(Qt::yellow));
  EXPECT_EQ(d.CellAt(4)->BackgroundColour(), QColor(Qt::green));  // 10: on the lower limit
  EXPECT_EQ(d.CellAt(14)->BackgroundColour(), QColor(Qt::red));
  // Three steps of five readings use cells 0 to 14.
  EXPECT_FALSE(d.CellAt(15)->isVisibleTo(&d));
  EXPECT_FALSE(Button(&d, CALIBRATE_DIALOG::IDC_CANCEL_RUN)->isVisibleTo(&d));
  EXPECT_FALSE(Button(&d, CALIBRATE_DIALOG::IDC_DELETE_LAST)->isVisibleTo(&d));
  EXPECT_TRUE(Button(&d, CALIBRATE_DIALOG::IDC_SET_VALUES)->isVisibleTo(&d));
  EXPECT_EQ(Button(&d, CALIBRATE_DIALOG::IDC_START)->text(), u"&Save"_qs);
  EXPECT_EQ(Button(&d, CALIBRATE_DIALOG::IDC_DONE)->text(), u"Cancel"_qs);
  EXPECT_FALSE(FindControl(&d, CALIBRATE_DIALOG::IDC_TOOL)->isEnabled());
  EXPECT_FALSE(FindControl(&d, CALIBRATE_DIALOG::IDC_TESTER_SERIAL)->isEnabled());
  EXPECT_FALSE(FindControl(&d, CALIBRATE_DIALOG::IDC_MODEL)->isEnabled());
  // Step 1 shows the 5 stored with its second reading, as its first has none. Step 2 has no stored
  // setting and falls back to the tool's Setting_Value2.
  EXPECT_EQ(d.SettingText(0), u"5"_qs);
  EXPECT_EQ(d.SettingText(1), u"7"_qs);
  EXPECT_EQ(d.SettingText(2), QString());

  // Step 3 has no setting: the values are asked first (3 steps: values 1-3 only).
  SetText(d, CALIBRATE_DIALOG::IDC_INSPECTOR, u"Ann Smith"_qs);
  // There is no run in this mode: this one call asks for the values, completes, closes the dialog
  // accepted and refreshes the tree once.
  d.OnOK();
  EXPECT_EQ(shownValues, (QStringList{u"5"_qs, u"7"_qs, QString()}));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  EXPECT_EQ(d.SavedCertificateNumber, 501);
  EXPECT_EQ(refreshes, 1);
  // TearDown does not clear this hook, and its lambda refers to a local of this test.
  CALIBRATE_DIALOG::SetTreeRefreshHook({});
}

TEST(SettingValueDialog, OnlyOkEndsIt) {
  SETTING_VALUE_DIALOG d;
  d.SettingUnits = u"turns"_qs;
  d.TargetText = u"12.5"_qs;
  d.Units = u"N\u00B7m"_qs;
  d.show();
  QApplication::setActiveWindow(&d);
  EXPECT_EQ(Text(&d, SETTING_VALUE_DIALOG::IDC_PROMPT), u"Enter the value in turns for 12.5 N\u00B7m"_qs);
  // Neither Esc nor closing the window may end the dialog, so the caller gets an answer through OK
  // alone.
  QTest::keyClick(&d, Qt::Key_Escape);
  d.close();
  EXPECT_TRUE(d.isVisible());
  // An empty value is accepted.
  Button(&d, 1)->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  // An empty edit reads as zero.
  EXPECT_EQ(d.Value, 0);
}

TEST(SettingValueDialog, MultipleShowsOnlyTheSteps) {
  MULT_SETTING_VALUE_DIALOG d;
  d.Steps = 3;
  d.SettingUnits = u"turns"_qs;
  d.Values[0] = u"1 "_qs;
  d.show();
  EXPECT_EQ(Text(&d, MULT_SETTING_VALUE_DIALOG::IDC_PROMPT), u"Enter the turns values -"_qs);
  for (int i = 0; i < MULT_SETTING_VALUE_DIALOG::VALUE_COUNT; ++i) {
    EXPECT_EQ(FindControl(&d, MULT_SETTING_VALUE_DIALOG::EditIds[i])->isVisible(), i < 3) << i;
    EXPECT_EQ(FindControl(&d, MULT_SETTING_VALUE_DIALOG::LabelIds[i])->isVisible(), i < 3) << i;
  }
  // Blanks around a value are dropped on OK, for a value handed in ("1 " becomes "1") as well as
  // for one typed.
  qobject_cast<QLineEdit *>(FindControl(&d, MULT_SETTING_VALUE_DIALOG::EditIds[1]))->setText(u"  2.5 "_qs);
  Button(&d, 1)->click();
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  EXPECT_EQ(d.Values[0], u"1"_qs);
  EXPECT_EQ(d.Values[1], u"2.5"_qs);
  EXPECT_EQ(d.Values[2], QString());
}

// The TEST_P cases above run only through this instantiation; the two SettingValueDialog tests are
// plain TESTs and do not depend on it.
ZEP_BACKENDS(CalibrateStart);

}  // namespace
