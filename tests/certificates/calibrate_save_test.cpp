// A live run from the simulated tester saved as a certificate through the calibration dialog's
// completion, on SQLite and PostgreSQL: the rows as sqlite3/psql read them, NextCert, the message
// of the number, "Save and Print" on the CUPS test queue with Print_Time stamped, a typed number
// taken meanwhile (asked again, nothing written) and the stored-tests mode, which ends with OK
// only after a save; and the database failing as a whole during a save: one message, nothing
// kept or printed, the readings kept for the next try. The question is answered by clicking its
// buttons.
#include <cups/cups.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QUuid>

#include "calibrate_dialog_fixture.h"
#include "cert_fault_support.h"
#include "certificates/widgets/calibrate_completion.h"
#include "certificates/widgets/extra_results_dialog.h"
#include "certificates/widgets/form_qt_printer_setup.h"
#include "certificates/widgets/recal_views.h"
#include "certificates/widgets/save_options_message.h"
#include "foundation/dates.h"
#include "ui/controls/coloured_dialogs.h"

namespace {

class CalibrateSave : public CALIBRATE_TEST {
 protected:
  void SetUp() override {
    CALIBRATE_TEST::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CALIBRATE_COMPLETION::Install();
    RECAL_VIEW_SERVICES services;
    services.RefreshViews = [this] { ++Reloads; };
    RECAL_VIEW_SERVICES::Install(services);
    // The question is answered with the next of Answers, by clicking its button.
    Answerer.setInterval(10);
    QObject::connect(&Answerer, &QTimer::timeout, [this] {
      for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<SAVE_OPTIONS_MESSAGE *>(w);
        if (!box || !box->isVisible() || Answers.isEmpty()) continue;
        Questions << box->MessageText();
        box->ButtonById(Answers.takeFirst())->click();
      }
      // The offer of extra results: the first set chosen, with the as-found text.
      for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *offer = qobject_cast<EXTRA_RESULTS_DIALOG *>(w);
        if (!offer || !offer->isVisible()) continue;
        ++Offers;
        offer->GetListControl()->SelectItem(0, true);
        offer->OnDblClk();
        offer->OnOK();
      }
    });
    EXTRA_RESULTS_DIALOG::SetDialogRunner([](QDialog *dialog) {
      auto *desc = static_cast<CERT_DESC_DIALOG *>(dialog);
      desc->show();
      desc->Combo()->setCurrentIndex(0);
      desc->OnOK();
      return desc->result();
    });
    Answerer.start();
  }
  void TearDown() override {
    Answerer.stop();
    CALIBRATE_DIALOG::SetExtraResultsHook({});
    EXTRA_RESULTS_DIALOG::SetDialogRunner({});
    RECAL_VIEW_SERVICES::Install({});
    FORM_QT_PRINTER_SETUP::SetDialogHook({});
    CALIBRATE_TEST::TearDown();
  }
  QString Q(const QString &sql) const { return Oracle(sql); }
  QString Num(const QString &column) const {
    return IsPostgres() ? column : u"printf('%.15g',"_qs + column + u')';
  }
  QString Readings(const QString &where) const {
    QStringList columns;
    for (int i = 1; i <= 16; ++i) columns << Num(u"Reading_%1"_qs.arg(i));
    return Q(u"select "_qs + columns.join(u',') + u" from Certificate_Tests2 where "_qs + where);
  }
  // A finished live run of the fixture's T-100: 3 steps of 5, values with more digits than shown.
  void Run(CALIBRATE_DIALOG &d, CAL_TESTER &tester) {
    FillSetUp(d);
    d.OnOK();
    ASSERT_TRUE(d.IsRunning()) << Messages.join(u'\n').toStdString();
    for (const QString &value : Sent) ASSERT_TRUE(tester.Send(u"line "_qs + value + u" N\u00B7m"_qs));
  }
  void AddPreviousCertificate(int number, int hide) {
    QStringList readings;
    for (int i = 1; i <= 50; ++i) readings << u"Reading_%1"_qs.arg(i);
    Q(u"insert into Certificate_Tests2 (Certificate_Number,Test_Time,Tool_Serial_Number,Tool_Model_Number,"
      "Tool_Type,Torque,Test_Units,Inspector,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,"
      "Test_Percentage1,Readings_Per_PC,ExtraResultNo,HideSetMinMax,"_qs +
      readings.join(u',') +
      u") values (%1,'2025-01-02 10:00:00','T-100','CAL-100','Other',100,'N·m','Ann',"
      "50,25,0,5,0,%2,"_qs.arg(number)
          .arg(hide) +
      QStringList(50, u"-1"_qs).join(u',') + u')');
  }

  // Three tests of set 4 (the set certified) and an earlier set 8 of the tool, offered as an
  // extra result; the ids of set 4.
  QList<int32_t> AddStoredSets() {
    QList<int32_t> ids;
    POOLED_CONNECTION db;
    for (int i = 0; i < 3; ++i) {
      TOOL_FIXTURE::AddTest(
          *db, TOOL_FIXTURE::TEST_ROW(u"T-100"_qs, u"2026-02-03 08:0%1:00"_qs.arg(i)).Iso().Calibration(4));
      ids << TOOL_FIXTURE::LastId(*db);
    }
    TOOL_FIXTURE::AddTest(
        *db, TOOL_FIXTURE::TEST_ROW(u"T-100"_qs, u"2026-02-01 08:00:00"_qs).Iso().Calibration(8));
    return ids;
  }
  // The dialog of set 4 in stored-tests mode, loaded with the inspector filled in; readings
  // 20.0-20.4, 60.0-60.4 and 100.0-100.4.
  static void LoadStoredRun(CALIBRATE_DIALOG &d, const QList<int32_t> &ids) {
    d.ToolSerial = u"T-100"_qs;
    d.RatedTorque = 100;
    d.Units = u"N\u00B7m"_qs;
    d.TesterModel = u"Z-Rig"_qs;
    d.TesterSerial = u"ZR-5"_qs;
    d.Direction = CALIBRATE_DIALOG::IDC_COUNTER_CLOCKWISE;
    d.UpperPercent = 25;
    d.LowerPercent = 50;
    d.ExcludeCalibrationId = 4;
    d.TestTime = MakeLocalTime(2026, 2, 3, 8, 0, 0);
    d.StoredTestIds = ids;
    for (int i = 0; i < 15; ++i) d.Readings[size_t(i)] = 20 + 40 * (i / 5) + i % 5 / 10.0;
    ASSERT_TRUE(Load(d));
    SetText(d, CALIBRATE_DIALOG::IDC_INSPECTOR, u"Ann Smith"_qs);
  }
  // What a save leaves behind: certificate rows, printed rows, marked tests, NextCert.
  QString Left() const {
    return Q(
        u"select (select count(*) from Certificate_Tests2)||'|'||(select count(*) from Certificate_Tests2 "
        "where Print_Time is not null)||'|'||(select count(*) from Tests where Certificate_Number is not "
        "null or ExtraResultNo is not null)||'|'||(select Value from System_Parameters where "
        "Name='NextCert')"_qs);
  }
  // The print dialog is never reached after a failed save: counted, and cancelled.
  void CountPrintDialogs() {
    FORM_QT_PRINTER_SETUP::Install();
    FORM_QT_PRINTER_SETUP::SetDialogHook([this](COLOURED_PRINT_DIALOG &dialog) {
      ++PrintDialogs;
      QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
    });
  }
  // The one message of a save the database failed as a whole.
  static void ExpectFaultMessage(const QStringList &messages, const char *cause) {
    ASSERT_FALSE(messages.isEmpty());
    const QString &text = messages[0];
    EXPECT_TRUE(text.startsWith(u"The certificate was not saved: "_qs)) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String(cause))) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"the readings are kept"_qs)) << qPrintable(text);
  }

  const QStringList Sent = {u"20.123456"_qs, u"10.4004"_qs, u"24.5"_qs,   u"19.75"_qs, u"21"_qs,
                            u"60.000001"_qs, u"61.5"_qs,    u"59"_qs,     u"74.99"_qs, u"30.25"_qs,
                            u"100.5"_qs,     u"101"_qs,     u"99.125"_qs, u"124"_qs,   u"126.0625"_qs};
  QTimer Answerer;
  QList<int> Answers;
  QStringList Questions;
  int Reloads = 0;
  int Offers = 0;
  int PrintDialogs = 0;
};

TEST_P(CalibrateSave, LiveRunSavedPrintedAndStamped) {
  const QByteArray cups = qgetenv("ZEP_TEST_CUPS_SERVER");
  const bool print = !cups.isEmpty();
  if (print) qputenv("CUPS_SERVER", cups);
  FORM_QT_PRINTER_SETUP::Install();
  FORM_QT_PRINTER_SETUP::SetDialogHook([](COLOURED_PRINT_DIALOG &dialog) {
    dialog.Printer()->setPrinterName(qEnvironmentVariable("ZEP_TEST_CUPS_QUEUE"));
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
  });
  // A number of this test's own, so parallel runs on the shared queue never mix.
  const int32_t number = 30000 + int32_t(QUuid::createUuid().data1 % 60000);
  ASSERT_TRUE(SetSystemParameterLong(u"NextCert"_qs, number));
  AddPreviousCertificate(number - 1, 1);
  CAL_TESTER tester;
  UseTester(tester);
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  Answers = {print ? int(SAVE_OPTIONS_MESSAGE::ID_SAVE_AND_PRINT) : int(SAVE_OPTIONS_MESSAGE::ID_SAVE)};
  Run(d, tester);
  ASSERT_TRUE(TickUntil(d, [&] { return !d.IsRunning(); }));
  const QString before = QString::fromUtf8(TEST_ENV::RunTool(u"date"_qs, {u"+%Y-%m-%d %H:%M"_qs})).trimmed();

  EXPECT_EQ(Questions, QStringList{u"Test is complete, what do you want to do with the results?"_qs});
  EXPECT_EQ(Messages, QStringList{u"Certificate %1 has been created."_qs.arg(number)});
  EXPECT_TRUE(d.Saved);
  EXPECT_EQ(d.SavedCertificateNumber, number);
  EXPECT_EQ(Reloads, 1);
  const QString row = u"Certificate_Number=%1"_qs.arg(number);
  EXPECT_EQ(Readings(row), Sent.join(u'|') + u"|-1"_qs);
  EXPECT_EQ(Q(u"select count(*) from Certificate_Tests2 where "_qs + row + u" and Reading_50=-1"_qs),
            u"1"_qs);
  const QString hex =
      IsPostgres() ? u"upper(encode(convert_to(Test_Units,'UTF8'),'hex'))"_qs : u"hex(Test_Units)"_qs;
  EXPECT_EQ(Q(u"select "_qs + hex +
              u",HideSetMinMax,Inspector,Tool_Type,Tester_Serial_Number from "
              "Certificate_Tests2 where "_qs +
              row),
            u"4EC2B76D|1|Ann Smith|Other|TD-1"_qs);
  EXPECT_EQ(Q(u"select Value from System_Parameters where Name='NextCert'"_qs), QString::number(number + 1));
  // Test_Time is the local time of the save (the minute date(1) gives, or the one before).
  const QString time = Q(
      IsPostgres() ? u"select to_char(Test_Time,'YYYY-MM-DD HH24:MI') from Certificate_Tests2 where "_qs + row
                   : u"select substr(Test_Time,1,16) from Certificate_Tests2 where "_qs + row);
  const QDateTime saved = QDateTime::fromString(time, u"yyyy-MM-dd HH:mm"_qs);
  const QDateTime now = QDateTime::fromString(before, u"yyyy-MM-dd HH:mm"_qs);
  ASSERT_TRUE(saved.isValid()) << time.toStdString();
  EXPECT_LE(std::abs(saved.secsTo(now)), 120) << time.toStdString() << " against " << before.toStdString();
  if (!print) GTEST_SKIP() << "no CUPS test scheduler: saved, not printed";
  EXPECT_EQ(Q(u"select count(*) from Certificate_Tests2 where Print_Time is not null and "_qs + row),
            u"1"_qs);
  cups_job_t *jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, qgetenv("ZEP_TEST_CUPS_QUEUE").constData(), 0,
                                 CUPS_WHICHJOBS_ALL);
  int mine = 0;
  for (int i = 0; i < count; ++i)
    mine += QString::fromUtf8(jobs[i].title) == u"Certificate %1"_qs.arg(number);
  cupsFreeJobs(count, jobs);
  EXPECT_EQ(mine, 1);
}

TEST_P(CalibrateSave, ATypedNumberTakenMeanwhileIsAskedAgainWithTheReadingsKept) {
  CAL_TESTER tester;
  UseTester(tester);
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  SetText(d, CALIBRATE_DIALOG::IDC_CERT_NUMBER, u"500"_qs);
  // Another PC takes 500 after Start checked it; then the user saves again under it... and then
  // gives up with "Don't Save".
  Answers = {int(SAVE_OPTIONS_MESSAGE::ID_SAVE), int(SAVE_OPTIONS_MESSAGE::ID_DONT_SAVE)};
  Run(d, tester);
  AddPreviousCertificate(500, 0);
  ASSERT_TRUE(TickUntil(d, [&] { return !d.IsRunning(); }));
  EXPECT_EQ(Questions.size(), 2);
  EXPECT_EQ(Messages, QStringList{u"That certificate number already exists."_qs});
  EXPECT_EQ(Q(u"select count(*) from Certificate_Tests2"_qs), u"1"_qs);
  EXPECT_FALSE(d.Saved);
  EXPECT_EQ(Reloads, 0);
}

// The tool goes (another PC deletes it) while its run is under way: the save writes no row, says
// why, keeps nothing, and asks again with the readings kept.
TEST_P(CalibrateSave, AToolDeletedDuringTheRunIsSaidAndNothingIsKept) {
  CAL_TESTER tester;
  UseTester(tester);
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  Answers = {int(SAVE_OPTIONS_MESSAGE::ID_SAVE), int(SAVE_OPTIONS_MESSAGE::ID_DONT_SAVE)};
  Run(d, tester);
  Q(u"delete from Tools where Serial_Number='T-100'"_qs);
  ASSERT_TRUE(TickUntil(d, [&] { return !d.IsRunning(); }));
  EXPECT_EQ(Questions.size(), 2);
  EXPECT_EQ(Messages, QStringList{u"Tool T-100 no longer exists: it was deleted or renamed since the calibration "
                                  "started. The certificate was not saved."_qs});
  EXPECT_EQ(Q(u"select count(*) from Certificate_Tests2"_qs), u"0"_qs);
  EXPECT_EQ(Q(u"select count(*) from System_Parameters where Name='NextCert'"_qs), u"0"_qs);
  EXPECT_FALSE(d.Saved);
  EXPECT_EQ(Reloads, 0);
}

TEST_P(CalibrateSave, TypedFreeNumberIsFollowedByTheNext) {
  ASSERT_TRUE(SetSystemParameterLong(u"NextCert"_qs, 40));
  CAL_TESTER tester;
  UseTester(tester);
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  SetText(d, CALIBRATE_DIALOG::IDC_CERT_NUMBER, u"500"_qs);
  Answers = {int(SAVE_OPTIONS_MESSAGE::ID_SAVE)};
  Run(d, tester);
  ASSERT_TRUE(TickUntil(d, [&] { return !d.IsRunning(); }));
  EXPECT_EQ(d.SavedCertificateNumber, 500);
  EXPECT_EQ(qobject_cast<QLineEdit *>(FindControl(&d, CALIBRATE_DIALOG::IDC_CERT_NUMBER))->text(), u"501"_qs);
  EXPECT_EQ(Q(u"select Value from System_Parameters where Name='NextCert'"_qs), u"40"_qs);
}

TEST_P(CalibrateSave, StoredTestsEndWithOkOnlyAfterASave) {
  ASSERT_TRUE(SetSystemParameterLong(u"NextCert"_qs, 5));
  const QList<int32_t> ids = AddStoredSets();
  // The extra row fails to insert: nothing of the certificate may stay.
  if (IsPostgres())
    Q(u"create function zep_refuse() returns trigger language plpgsql as $$ begin raise exception 'refused'; "
      "end $$; create trigger zep_refuse before insert on Certificate_Tests2 for each row when "
      "(new.ExtraResultNo = 1) execute function zep_refuse()"_qs);
  else
    Q(u"create trigger zep_refuse before insert on Certificate_Tests2 when new.ExtraResultNo = 1 begin "
      "select raise(abort, 'refused'); end"_qs);
  CALIBRATE_DIALOG d(nullptr, true);
  ASSERT_NO_FATAL_FAILURE(LoadStoredRun(d, ids));
  Answers = {int(SAVE_OPTIONS_MESSAGE::ID_SAVE), int(SAVE_OPTIONS_MESSAGE::ID_DONT_SAVE)};
  d.OnOK();
  EXPECT_EQ(Offers, 1);
  EXPECT_EQ(Questions,
            QStringList(2, u"The Calibration is complete. What do you want to do with the results?"_qs));
  EXPECT_TRUE(d.isVisible());
  EXPECT_NE(d.result(), int(QDialog::Accepted));
  EXPECT_FALSE(d.Saved);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
  EXPECT_EQ(Q(u"select count(*) from Certificate_Tests2"_qs), u"0"_qs);
  EXPECT_EQ(
      Q(u"select count(*) from Tests where Certificate_Number is not null or ExtraResultNo is not null"_qs),
      u"0"_qs);
  EXPECT_EQ(Q(u"select Value from System_Parameters where Name='NextCert'"_qs), u"5"_qs);

  // Without the refusal the next Start saves it all and ends the dialog with OK.
  Q(IsPostgres() ? u"drop trigger zep_refuse on Certificate_Tests2"_qs : u"drop trigger zep_refuse"_qs);
  Answers = {int(SAVE_OPTIONS_MESSAGE::ID_SAVE)};
  d.OnOK();
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  EXPECT_EQ(d.SavedCertificateNumber, 5);
  EXPECT_EQ(Messages, QStringList{u"Certificate 5 has been created."_qs});
  EXPECT_EQ(
      Q(u"select ExtraResultNo,coalesce(Calibration_Text,'-'),Direction from Certificate_Tests2 order by 1"_qs),
      u"0|-|A\n1|As Found|C"_qs);
  EXPECT_EQ(
      Q(u"select Calibration_Id,ExtraResultNo,Certificate_Number,count(*) from Tests group by 1,2,3 order by 1"_qs),
      u"4|0|5|3\n8|1|5|1"_qs);
}

// The database fails as a whole while a stored-tests certificate is saved: a full disk, an I/O
// error, a read-only database, at a write or at the commit, on "Save" and on "Save and Print".
// The user reads one message that says what happened and that the readings are kept, no raw
// database box; nothing is stored, marked or printed; the question comes again. Once the fault
// is gone the same dialog saves the certificate whole.
TEST_P(CalibrateSave, AStorageFaultIsToldOnceAndNothingIsKeptOrPrinted) {
  ASSERT_TRUE(SetSystemParameterLong(u"NextCert"_qs, 5));
  const QList<int32_t> ids = AddStoredSets();
  // The test device and the inspector are known already: the save's are the only writes.
  Q(u"insert into test_devices(serial_number,model) values('ZR-5','Z-Rig'); insert into "
    "inspectors(inspector) values('Ann Smith')"_qs);
  CountPrintDialogs();
  SORTED_REPORTS reports;
  const int SAVE = SAVE_OPTIONS_MESSAGE::ID_SAVE, SAVE_AND_PRINT = SAVE_OPTIONS_MESSAGE::ID_SAVE_AND_PRINT;
  const struct {
    const STORAGE_FAULT &Fault;
    int AtWrite;  // 0: at the commit
    bool RollsBack;
    int Answer;
  } cases[] = {
      {STORAGE_FAULTS[0], 1, true, SAVE_AND_PRINT}, {STORAGE_FAULTS[1], 2, false, SAVE_AND_PRINT},
      {STORAGE_FAULTS[2], 4, true, SAVE},           {STORAGE_FAULTS[0], 0, false, SAVE_AND_PRINT},
      {STORAGE_FAULTS[1], 0, true, SAVE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(c.Fault.Name)).arg(c.AtWrite).toStdString());
    Questions.clear();
    Messages.clear();
    SORTED_REPORTS::Clear();
    PrintDialogs = 0;
    CALIBRATE_DIALOG d(nullptr, true);
    ASSERT_NO_FATAL_FAILURE(LoadStoredRun(d, ids));
    Answers = {c.Answer, int(SAVE_OPTIONS_MESSAGE::ID_DONT_SAVE)};
    {
      INJECTED_FAULT fault(IsPostgres(), c.Fault, c.AtWrite, c.AtWrite == 0, c.RollsBack);
      d.OnOK();
      EXPECT_EQ(fault.Failures(), 1);
    }
    EXPECT_EQ(Questions.size(), 2);
    EXPECT_EQ(Messages.size(), 1) << Messages.join(u"\n---\n"_qs).toStdString();
    ExpectFaultMessage(Messages, c.Fault.Cause);
    EXPECT_TRUE(SORTED_REPORTS::Shown().isEmpty()) << qPrintable(SORTED_REPORTS::Shown().join(u'\n'));
    EXPECT_EQ(PrintDialogs, 0);
    EXPECT_FALSE(d.Saved);
    EXPECT_NE(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(Left(), u"0|0|0|5"_qs);
    if (!IsPostgres()) EXPECT_EQ(DB_TEST::Sqlite3(File, u"pragma integrity_check"_qs), u"ok"_qs);
    if (HasFailure()) return;
  }
  // The disk has room again: the same run is saved whole, and nothing but its number is said.
  Messages.clear();
  SORTED_REPORTS::Clear();
  CALIBRATE_DIALOG d(nullptr, true);
  ASSERT_NO_FATAL_FAILURE(LoadStoredRun(d, ids));
  Answers = {SAVE};
  d.OnOK();
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  EXPECT_EQ(Messages, QStringList{u"Certificate 5 has been created."_qs});
  EXPECT_TRUE(SORTED_REPORTS::Shown().isEmpty());
  EXPECT_EQ(Left(), u"2|0|4|6"_qs);
  EXPECT_EQ(Readings(u"ExtraResultNo=0"_qs),
            u"20|20.1|20.2|20.3|20.4|60|60.1|60.2|60.3|60.4|100|100.1|100.2|100.3|100.4|-1"_qs);
}

// A live run whose "Save and Print" meets a full disk: one message, nothing printed, the question
// again with "Re-enter Last" still offered, and the readings the tester sent saved by the next
// "Save".
TEST_P(CalibrateSave, ALiveRunKeepsItsReadingsThroughAFullDisk) {
  ASSERT_TRUE(SetSystemParameterLong(u"NextCert"_qs, 70));
  Q(u"insert into test_devices(serial_number,model) values('TD-1','Bench 9'); insert into "
    "inspectors(inspector) values('Ann Smith')"_qs);
  CountPrintDialogs();
  SORTED_REPORTS reports;
  CAL_TESTER tester;
  UseTester(tester);
  CALIBRATE_DIALOG d(nullptr, false);
  ASSERT_TRUE(Load(d));
  Answers = {int(SAVE_OPTIONS_MESSAGE::ID_SAVE_AND_PRINT), int(SAVE_OPTIONS_MESSAGE::ID_SAVE)};
  {
    // The second write of the first save fails; the second save comes after the disk has room.
    INJECTED_FAULT fault(IsPostgres(), STORAGE_FAULTS[0], 2, false, true);
    Run(d, tester);
    ASSERT_TRUE(TickUntil(d, [&] { return !d.IsRunning(); }));
    EXPECT_EQ(fault.Failures(), 1);
  }
  EXPECT_EQ(Questions, QStringList(2, u"Test is complete, what do you want to do with the results?"_qs));
  ASSERT_EQ(Messages.size(), 2) << Messages.join(u"\n---\n"_qs).toStdString();
  ExpectFaultMessage(Messages, "the disk is full");
  EXPECT_EQ(Messages[1], u"Certificate 70 has been created."_qs);
  EXPECT_TRUE(SORTED_REPORTS::Shown().isEmpty()) << qPrintable(SORTED_REPORTS::Shown().join(u'\n'));
  EXPECT_EQ(PrintDialogs, 0);
  EXPECT_TRUE(d.Saved);
  EXPECT_EQ(Readings(u"Certificate_Number=70"_qs), Sent.join(u'|') + u"|-1"_qs);
  EXPECT_EQ(Q(u"select Value from System_Parameters where Name='NextCert'"_qs), u"71"_qs);
}

ZEP_BACKENDS(CalibrateSave);

}  // namespace
