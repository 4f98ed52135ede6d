// Live runs of the calibration dialog against the simulated tester on a socat pair: readings in
// whole, split and merged writes, their colours, refused low readings, wrong units, stepping
// back, the end of a run and the port held exclusively.
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "calibrate_dialog_fixture.h"
#include "foundation/serial.h"
#include "foundation/widgets/control_id.h"

namespace {

const QColor kWhite(Qt::white), kBlack(Qt::black), kRed(Qt::red), kGreen(Qt::green), kYellow(Qt::yellow),
    kBlue(Qt::blue);

using CalibrateRun = CALIBRATE_TEST;

void ExpectColours(const CALIBRATE_DIALOG &d, int cell, const QColor &text, const QColor &background) {
  EXPECT_EQ(d.CellAt(cell)->TextColour(), text) << "cell " << cell;
  EXPECT_EQ(d.CellAt(cell)->BackgroundColour(), background) << "cell " << cell;
  EXPECT_FALSE(d.CellAt(cell)->IsBlinking()) << "cell " << cell;
}

QPushButton *Button(CALIBRATE_DIALOG &d, int id) { return qobject_cast<QPushButton *>(FindControl(&d, id)); }

TEST_P(CalibrateRun, ThreeStepsOfFiveFromTheTester) {
  CAL_TESTER tester;
  UseTester(tester);
  int completions = 0;
  std::vector<double> received;
  CALIBRATE_DIALOG::SetCompletionHook([&](CALIBRATE_DIALOG &d) {
    ++completions;
    EXPECT_EQ(d.Step, d.Steps());
    for (int cell = 0; cell < CAL_CELL_COUNT; ++cell) received.push_back(d.ReadingAt(cell));
    return int(CALIBRATE_DIALOG::COMPLETE_NOT_SAVED);
  });
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  EXPECT_EQ(d.windowTitle(), u"Calibrate ("_qs + tester.Port + u')');
  FillSetUp(d);
  d.OnOK();
  ASSERT_TRUE(d.IsRunning()) << Messages.join(u'\n').toStdString();
  EXPECT_EQ(d.Units, u"N\u00B7m"_qs);
  EXPECT_TRUE(d.CellAt(0)->IsBlinking());
  EXPECT_FALSE(d.CellAt(5)->IsBlinking());

  // Step 1 (target 20, limits 10 and 25): on each limit, above, accepted low, and full precision.
  ASSERT_TRUE(tester.Send(u"line 25 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 1; }));
  ASSERT_TRUE(tester.Send(u"split 3 10 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 2; }));
  // Units the user did not choose: the message names them and nothing advances.
  ASSERT_TRUE(tester.Send(u"line 12.5 N.m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return !Messages.isEmpty(); }));
  EXPECT_EQ(Messages.takeFirst(),
            u"Wrong Units - you have said they are N\u00B7m but the data is returning \"N.m\"."_qs);
  EXPECT_EQ(d.Cell, 2);
  ASSERT_TRUE(tester.Send(u"merged 25.5 N\u00B7m|9.5 N\u00B7m"_qs));
  ASSERT_TRUE(tester.Send(u"raw b'-20,12'"_qs));
  ASSERT_TRUE(tester.Send(u"raw b'3456 N\\xb7m\\r\\n'"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 5; }));
  EXPECT_TRUE(d.CellAt(5)->IsBlinking());
  // Step 2 (60: 30-75) and step 3 (100: 50-125), the last in a single write.
  ASSERT_TRUE(tester.Send(u"merged 60 N\u00B7m|61 N\u00B7m|59 N\u00B7m|75 N\u00B7m|30 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 10; }));
  ASSERT_TRUE(tester.Send(u"merged 100 N\u00B7m|101 N\u00B7m|99 N\u00B7m|124 N\u00B7m|126 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return completions == 1; }));

  const char *texts[] = {"25.00 ", "10.00 ", "25.50 ",  "9.50 ",   "20.12 ", "60.00 ",  "61.00 ", "59.00 ",
                         "75.00 ", "30.00 ", "100.00 ", "101.00 ", "99.00 ", "124.00 ", "126.00 "};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(CellText(d, i), QString::fromLatin1(texts[i])) << i;
  ExpectColours(d, 0, kBlack, kGreen);
  ExpectColours(d, 1, kBlack, kGreen);
  ExpectColours(d, 2, kWhite, kRed);
  ExpectColours(d, 3, kBlack, kYellow);
  for (int cell : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) ExpectColours(d, cell, kBlack, kGreen);
  ExpectColours(d, 14, kWhite, kRed);
  for (int cell = 15; cell < CAL_CELL_COUNT; ++cell) EXPECT_FALSE(d.CellAt(cell)->isVisibleTo(&d)) << cell;

  // The completion got the readings as received; cells the run does not use read -1.
  ASSERT_EQ(received.size(), size_t(CAL_CELL_COUNT));
  EXPECT_DOUBLE_EQ(received[4], 20.123456);
  EXPECT_DOUBLE_EQ(received[9], 30);
  EXPECT_DOUBLE_EQ(received[15], -1);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
  // For people: the dialog as the run left it (ZEP_SCREENSHOT_DIR set by hand).
  if (const QString dir = qEnvironmentVariable("ZEP_SCREENSHOT_DIR"); !dir.isEmpty())
    d.grab().save(dir + u"/calibrate_dialog.png"_qs);
  // "Don't Save": back to the set-up, ready for the next tool.
  EXPECT_FALSE(d.IsRunning());
  EXPECT_TRUE(Button(d, CALIBRATE_DIALOG::IDC_START)->isEnabled());
  EXPECT_FALSE(Button(d, CALIBRATE_DIALOG::IDC_DELETE_LAST)->isEnabled());
}

TEST_P(CalibrateRun, RefusedLowReadingKeepsItsCell) {
  ASSERT_TRUE(SetSystemParameterShort(u"AcceptLow"_qs, 0));
  CAL_TESTER tester;
  UseTester(tester);
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  FillSetUp(d);
  d.OnOK();
  ASSERT_TRUE(d.IsRunning());
  ASSERT_TRUE(tester.Send(u"line 9.99 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return Beeps == 1; }));
  EXPECT_EQ(d.Cell, 0);
  READING_CELL *cell = d.CellAt(0);
  EXPECT_TRUE(cell->IsBlinking());
  EXPECT_EQ(cell->BlinkText(0), kYellow);
  EXPECT_EQ(cell->BlinkText(1), kRed);
  EXPECT_EQ(cell->BlinkBackground(0), kRed);
  EXPECT_EQ(cell->BlinkBackground(1), kYellow);
  // A bad value beeps too and changes nothing; the next good reading takes the cell.
  ASSERT_TRUE(tester.Send(u"line 1.2,3 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return Beeps == 2; }));
  EXPECT_EQ(CellText(d, 0), u"9.99 "_qs);
  ASSERT_TRUE(tester.Send(u"line 20 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 1; }));
  ExpectColours(d, 0, kBlack, kGreen);
  EXPECT_EQ(CellText(d, 0), u"20.00 "_qs);
}

TEST_P(CalibrateRun, DeleteStepsBackAcrossSteps) {
  CAL_TESTER tester;
  UseTester(tester);
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  FillSetUp(d);
  d.OnOK();
  ASSERT_TRUE(d.IsRunning());
  d.activateWindow();
  QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Delete);
  EXPECT_EQ(Beeps, 1);
  EXPECT_EQ(d.Cell, 0);
  ASSERT_TRUE(tester.Send(u"merged 20 N\u00B7m|21 N\u00B7m|22 N\u00B7m|23 N\u00B7m|24 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 5; }));
  d.DeleteLastReading();
  EXPECT_EQ(d.Step, 0);
  EXPECT_EQ(d.StepCount, 4);
  EXPECT_EQ(d.Cell, 4);
  EXPECT_EQ(CellText(d, 4), QString());
  EXPECT_TRUE(d.CellAt(4)->IsBlinking());
  EXPECT_EQ(d.CellAt(4)->TextColour(), kWhite);
  EXPECT_EQ(d.CellAt(4)->BackgroundColour(), kBlue);
  EXPECT_FALSE(d.CellAt(5)->IsBlinking());
  // The next reading goes into the emptied cell.
  ASSERT_TRUE(tester.Send(u"line 19 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 5; }));
  EXPECT_EQ(CellText(d, 4), u"19.00 "_qs);
  // Esc during a run is Cancel: the run ends without asking anything and the dialog stays; the
  // next Esc is Done.
  int completions = 0;
  CALIBRATE_DIALOG::SetCompletionHook([&](CALIBRATE_DIALOG &) { return ++completions, 0; });
  QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
  EXPECT_FALSE(d.IsRunning());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(completions, 0);
  QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
}

TEST_P(CalibrateRun, PortHeldUntilDone) {
  CAL_TESTER tester;
  UseTester(tester);
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  SERIAL other;
  EXPECT_FALSE(other.Open(tester.Port + u":9600,N,8,1"_qs, 1024, 1024));
  Button(d, CALIBRATE_DIALOG::IDC_DONE)->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), int(QDialog::Rejected));
  EXPECT_TRUE(other.Open(tester.Port + u":9600,N,8,1"_qs, 1024, 1024)) << other.GetLastError();
}

TEST_P(CalibrateRun, SettingAskedAtEachStep) {
  SetTemplate(u"Add_Setting_During_Calibrate='Y',Setting_Units='turns',Repeat_Count=1"_qs);
  CAL_TESTER tester;
  UseTester(tester);
  QStringList prompts;
  double value = 1.5;
  Runner = [&](QDialog *dialog) {
    dialog->show();
    prompts << qobject_cast<QLabel *>(FindControl(dialog, 7043))->text();
    auto *edit = qobject_cast<QLineEdit *>(FindControl(dialog, 8401));
    edit->setText(QString::number(value));
    value += 1;
    qobject_cast<QPushButton *>(FindControl(dialog, 1))->click();
    return dialog->result();
  };
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  FillSetUp(d);
  d.OnOK();
  ASSERT_TRUE(d.IsRunning());
  // Two steps' readings in one write: the second waits until its step's setting was asked.
  ASSERT_TRUE(tester.Send(u"merged 20 N\u00B7m|60 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 10; }));
  ASSERT_EQ(prompts.size(), 2);
  EXPECT_EQ(prompts[0], u"Enter the value in turns for 20 N\u00B7m"_qs);
  EXPECT_EQ(prompts[1], u"Enter the value in turns for 60 N\u00B7m"_qs);
  EXPECT_EQ(d.SettingText(0), u"1.5 "_qs);
  EXPECT_EQ(d.SettingText(1), u"2.5 "_qs);
  if (const QString dir = qEnvironmentVariable("ZEP_SCREENSHOT_DIR"); !dir.isEmpty())
    d.grab().save(dir + u"/calibrate_dialog_settings.png"_qs);
  EXPECT_EQ(d.GetSettingTexts(), (QStringList{u"1.5 "_qs, u"2.5 "_qs, u""_qs, {}, {}, {}, {}, {}, {}, {}}));
}

// A port named by a path such as the stable links of /dev/serial/by-path and by-id, which hold
// ':' and ',', opens as it is.
TEST_P(CalibrateRun, APortPathWithColonsAndCommasOpens) {
  CAL_TESTER tester;
  ASSERT_FALSE(tester.Port.isEmpty());
  const QString link = TEST_ENV::MakeTempDir(u"by-path"_qs) + u"/pci-0000:00:14.0-usb-0:1.2:1.0-port0,if00"_qs;
  ASSERT_TRUE(QFile::link(tester.Port, link));
  ASSERT_TRUE(SetSystemParameter(u"Port"_qs, link));
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d)) << Messages.join(u'\n').toStdString();
  EXPECT_EQ(d.windowTitle(), u"Calibrate ("_qs + link + u')');
  FillSetUp(d);
  d.OnOK();
  ASSERT_TRUE(d.IsRunning()) << Messages.join(u'\n').toStdString();
  ASSERT_TRUE(tester.Send(u"line 20 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 1; }));
  d.CancelRun();
  d.OnCancel();
}

// The tester unplugged in the middle of a run: the user is told once, the caption says so while
// it is away, and the run goes on where it stood once the tester is back.
TEST_P(CalibrateRun, AnUnpluggedTesterIsToldAndTheRunGoesOnWhenItIsBack) {
  CAL_TESTER tester;
  UseTester(tester);
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  const QString caption = d.windowTitle();
  FillSetUp(d);
  d.OnOK();
  ASSERT_TRUE(d.IsRunning()) << Messages.join(u'\n').toStdString();
  ASSERT_TRUE(tester.Send(u"line 20 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 1; }));
  // Half a reading may be held when the tester goes: what comes after the failure never
  // completes it.
  ASSERT_TRUE(tester.Send(u"raw b'21'"_qs));
  int ticks = 0;
  ASSERT_TRUE(TickUntil(d, [&] { return ++ticks > 10; }));
  ASSERT_TRUE(tester.Send(u"unplug"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return !Messages.isEmpty(); }));
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_EQ(Messages[0], u"The serial port "_qs + tester.Port +
                             u" failed: the calibration tester was unplugged or switched off.\n\n"
                             "The calibration goes on when the tester is back."_qs);
  EXPECT_EQ(d.windowTitle(), caption + u" - port failed, waiting for the tester"_qs);
  for (int i = 0; i < 5; ++i) d.OnTimer(1);
  EXPECT_EQ(Messages.size(), 1);
  EXPECT_TRUE(d.IsRunning());
  EXPECT_EQ(d.Cell, 1);

  ASSERT_TRUE(tester.Send(u"replug"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.windowTitle() == caption; }));
  ASSERT_TRUE(tester.Send(u"line 22.5 N\u00B7m"_qs));
  ASSERT_TRUE(TickUntil(d, [&] { return d.Cell == 2; }));
  EXPECT_EQ(CellText(d, 1), u"22.50 "_qs);
  EXPECT_EQ(Messages.size(), 1);
  d.CancelRun();
  d.OnCancel();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CalibrateRun, ::testing::Values("sqlite"));

}  // namespace
