// Printing a certificate and stamping its print time, on SQLite and on the PostgreSQL test
// server: to PDF and to the CUPS test queue, in a time zone far from UTC; a cancelled dialog, a
// failed job and the printer "NONE" stamp nothing; a stamp the database fails as a whole is said
// once; missing and unreadable certificates print nothing and say so. The database tools
// (sqlite3, psql) and date(1) are the oracles.
#include <cups/cups.h>

#include <QDateTime>
#include <QFileInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QUuid>

#include "cert_fault_support.h"
#include "cert_test_fixture.h"
#include "certificates/widgets/cal_cert_printing.h"
#include "certificates/widgets/form_qt_printer_setup.h"
#include "form_pdf_support.h"
#include "foundation/regkey.h"
#include "support/cert_pdf.h"
#include "ui/controls/coloured_dialogs.h"

namespace {

class CertPrinting : public CERT_DB_TEST {
 protected:
  void SetUp() override {
    CERT_DB_TEST::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Load(u"extras_1_3.sql"_qs);
    Load(u"worst.sql"_qs);
    Load(u"main_only.sql"_qs);
  }
  void TearDown() override {
    FORM_QT_PRINTER_SETUP::SetDialogHook({});
    CERT_DB_TEST::TearDown();
  }

  QStringList PrintTimes(int32_t number) {
    const QString out = Oracle(QStringLiteral("select coalesce(cast(Print_Time as varchar(30)),'NULL') from "
                                              "Certificate_Tests2 where Certificate_Number=%1 order by Id")
                                   .arg(number));
    return out.split(u'\n');
  }
  // Every row of the certificate stamped with the local time of date(1), within a minute.
  void ExpectStampedNow(int32_t number, int rows) {
    const QString now =
        QString::fromUtf8(TEST_ENV::RunTool(u"date"_qs, {u"+%Y-%m-%d %H:%M:%S"_qs})).trimmed();
    const QDateTime local = QDateTime::fromString(now, u"yyyy-MM-dd HH:mm:ss"_qs);
    ASSERT_TRUE(local.isValid()) << now.toStdString();
    const QStringList times = PrintTimes(number);
    ASSERT_EQ(times.size(), rows);
    for (const QString &time : times) {
      const QDateTime stamped = QDateTime::fromString(time.left(19), u"yyyy-MM-dd HH:mm:ss"_qs);
      ASSERT_TRUE(stamped.isValid()) << time.toStdString();
      EXPECT_LE(std::abs(stamped.secsTo(local)), 60)
          << time.toStdString() << " against " << now.toStdString();
    }
  }
  void ExpectNotStamped(int32_t number) {
    for (const QString &time : PrintTimes(number)) EXPECT_EQ(time, u"NULL"_qs) << number;
  }

  QTemporaryDir Dir;
};

ZEP_BACKENDS(CertPrinting);

TEST_P(CertPrinting, PrintedToPdfStampsLocalTimeOnEveryRow) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
  // Fourteen hours ahead of UTC: a time written in UTC would be far off.
  TEST_ENV::TIME_ZONE_GUARD zone("Pacific/Kiritimati");
  CAL_CERT_FORM form;
  form.LoadCertificate(105);
  const QString pdf = Dir.filePath(u"105.pdf"_qs);
  ASSERT_TRUE(PrintCertificateToPdf(form, pdf)) << form.GetLastError().toStdString();
  EXPECT_EQ(PdfPages(pdf), 2);
  ExpectStampedNow(105, 5);
  ExpectNotStamped(102);
  // Later pages drawn from the same object show it printed.
  EXPECT_TRUE(DrawnTexts(form, 1).contains(u"Copy"_qs));
  EXPECT_FALSE(PdfText(pdf).contains(u"Copy"_qs));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

TEST_P(CertPrinting, NothingIsStampedWithoutAFinishedJob) {
  // A job whose file cannot be written fails: no file, no stamp, and the form says so.
  CAL_CERT_FORM failing;
  failing.LoadCertificate(102);
  EXPECT_FALSE(PrintCertificateToPdf(failing, Dir.filePath(u"no/such/folder/102.pdf"_qs)));
  EXPECT_EQ(failing.GetMainRecord().PrintTime, TIME64(0));
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(u"not printed"_qs)) << Messages[0].toStdString();
  // The printer "NONE" prints nothing and answers true.
  CAL_CERT_FORM none;
  none.LoadCertificate(102);
  QString printer = u"NONE"_qs;
  EXPECT_TRUE(none.Output(true, printer, nullptr));
  EXPECT_EQ(none.GetTotalPages(), -1);
  ExpectNotStamped(102);
  EXPECT_EQ(Messages.size(), 1);
}

TEST_P(CertPrinting, MissingAndUnreadableCertificatesPrintNothing) {
  // A number without rows: said once, nothing printed or stamped, no sample under its number.
  CAL_CERT_FORM missing;
  EXPECT_TRUE(missing.LoadCertificate(4711));
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_EQ(Messages[0], u"Certificate 4711 was not found."_qs);
  const QString pdf = Dir.filePath(u"4711.pdf"_qs);
  EXPECT_FALSE(PrintCertificateToPdf(missing, pdf));
  EXPECT_FALSE(QFile::exists(pdf));
  FORM_RECORDING_DEVICE device;
  QString printer;
  EXPECT_FALSE(missing.Output(false, printer, &device));
  EXPECT_TRUE(device.Filter({u"text"_qs, u"drawtext"_qs}).isEmpty());

  // Number 0 is the sample certificate.
  if (HavePoppler()) {
    const QString sample = Dir.filePath(u"0.pdf"_qs);
    ASSERT_TRUE(RenderCertificateToPdf(0, sample));
    const QString text = PdfText(sample);
    EXPECT_TRUE(text.contains(u"123456"_qs));
    EXPECT_TRUE(text.contains(u"PXP"_qs));
  }

  // A failed query is reported (by the database and by the form), not sampled.
  DB_TEST::TakeReports();
  Oracle(u"alter table Certificate_Tests2 rename to Certificate_Tests2_Gone"_qs);
  CAL_CERT_FORM unreadable;
  EXPECT_TRUE(unreadable.LoadCertificate(101));
  EXPECT_EQ(Messages.value(1), u"Certificate 101 could not be read."_qs);
  EXPECT_FALSE(DB_TEST::TakeReports().empty());
  EXPECT_FALSE(PrintCertificateToPdf(unreadable, Dir.filePath(u"101.pdf"_qs)));
  EXPECT_FALSE(QFile::exists(Dir.filePath(u"101.pdf"_qs)));
  Oracle(u"alter table Certificate_Tests2_Gone rename to Certificate_Tests2"_qs);
  ExpectNotStamped(101);
  ExpectNotStamped(105);
}

// The print time cannot be stored because the database fails as a whole (a full disk, an I/O
// error, a read-only database): the paper is out, so the output stands, but the certificate is
// not shown printed, and the user reads one message that says both, never a raw database box.
TEST_P(CertPrinting, AStampTheDatabaseFailsIsToldOnceAndNothingIsStamped) {
  SORTED_REPORTS reports;
  for (const STORAGE_FAULT &f : STORAGE_FAULTS) {
    SCOPED_TRACE(f.Name);
    Messages.clear();
    SORTED_REPORTS::Clear();
    CAL_CERT_FORM form;
    form.LoadCertificate(105);
    const QString pdf = Dir.filePath(QStringLiteral("105-%1.pdf").arg(int(f.Fault)));
    {
      // The stamp is the print's one write.
      INJECTED_FAULT fault(IsPostgres(), f, 1, false, true);
      EXPECT_TRUE(PrintCertificateToPdf(form, pdf)) << form.GetLastError().toStdString();
      EXPECT_EQ(fault.Failures(), 1);
    }
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    ASSERT_EQ(Messages.size(), 1) << Messages.join(u"\n---\n"_qs).toStdString();
    EXPECT_TRUE(
        Messages[0].startsWith(u"Certificate 105 was printed, but its print time could not be stored: "_qs))
        << Messages[0].toStdString();
    EXPECT_TRUE(Messages[0].contains(QLatin1String(f.Cause))) << Messages[0].toStdString();
    EXPECT_TRUE(Messages[0].contains(DatabaseFaultAdvice(f.Fault))) << Messages[0].toStdString();
    EXPECT_TRUE(SORTED_REPORTS::Shown().isEmpty()) << qPrintable(SORTED_REPORTS::Shown().join(u'\n'));
    EXPECT_EQ(form.GetMainRecord().PrintTime, TIME64(0));
    ExpectNotStamped(105);
    if (!IsPostgres()) EXPECT_EQ(DB_TEST::Sqlite3(File, u"pragma integrity_check"_qs), u"ok"_qs);
  }
  // Stamped as ever once the database takes writes again.
  Messages.clear();
  CAL_CERT_FORM form;
  form.LoadCertificate(105);
  ASSERT_TRUE(PrintCertificateToPdf(form, Dir.filePath(u"105.pdf"_qs)));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
  ExpectStampedNow(105, 5);
}

TEST_P(CertPrinting, TheExtraPrinterMarginsMoveThePrintedPage) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
  auto wordAt = [this](const QString &name) {
    CAL_CERT_FORM form;
    form.LoadCertificate(101);
    const QString pdf = Dir.filePath(name);
    EXPECT_TRUE(PrintCertificateToPdf(form, pdf));
    return FindWord(PdfWords(pdf), u"CALIBRATION"_qs);
  };
  const PDF_WORD plain = wordAt(u"plain.pdf"_qs);
  // The printing engine's margins, installed as at start-up: 12 mm left, 7 mm top.
  CAL_CERT_PRINTING::Install([] { return u"ENG"_qs; });
  CAL_CERT_FORM::SetMessageHandler([this](const QString &text) { Messages << text; });
  REGKEY key(HKEY_CURRENT_USER, u"Software\\Pemberlyx\\Winprint"_qs);
  key.WriteInt(u"Extra X Left"_qs, 12);
  key.WriteInt(u"Extra Y Top"_qs, 7);
  const PDF_WORD moved = wordAt(u"moved.pdf"_qs);
  CAL_CERT_FORM::SetMarginsSource({});
  ASSERT_FALSE(plain.Text.isEmpty());
  EXPECT_NEAR(moved.Left - plain.Left, 120, 2);
  EXPECT_NEAR(moved.Top - plain.Top, 70, 2);
  EXPECT_TRUE(Messages.isEmpty());
}

// ---- The CUPS test queue of tests/support/services.sh ----

class CertCups : public CertPrinting {
 protected:
  void SetUp() override {
    const QByteArray server = qgetenv("ZEP_TEST_CUPS_SERVER");
    if (server.isEmpty()) GTEST_SKIP() << "no CUPS test scheduler (tests/support/services.sh starts one)";
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    qputenv("CUPS_SERVER", server);
    Queue = QString::fromLocal8Bit(qgetenv("ZEP_TEST_CUPS_QUEUE"));
    Spool = QString::fromLocal8Bit(qgetenv("ZEP_TEST_CUPS_SPOOL"));
    CertPrinting::SetUp();
  }
  // The documents of the jobs titled "Certificate <number>" on a queue.
  QStringList Jobs(const QString &queue, int32_t number) const {
    cups_job_t *jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QStringList found;
    for (int i = 0; i < count; ++i)
      if (QString::fromUtf8(jobs[i].title) == QStringLiteral("Certificate %1").arg(number))
        found << Spool + QStringLiteral("/d%1-001").arg(jobs[i].id, 5, 10, QChar(u'0'));
    cupsFreeJobs(count, jobs);
    return found;
  }
  static int Admin(const QStringList &arguments) {
    int code = -1;
    TEST_ENV::RunTool(arguments[0], arguments.mid(1), &code);
    return code;
  }

  QString Queue;
  QString Spool;
};

ZEP_BACKENDS(CertCups);

TEST_P(CertCups, PrintedOnTheQueueAndStamped) {
  TEST_ENV::TIME_ZONE_GUARD zone("Pacific/Kiritimati");
  // Certificate numbers of this test's own, so parallel runs on the queue never mix.
  const int32_t number = 30000 + int32_t(QUuid::createUuid().data1 % 60000);
  Oracle(QStringLiteral("update Certificate_Tests2 set Certificate_Number=%1 where Certificate_Number=102")
             .arg(number));
  CAL_CERT_FORM form;
  form.SetPrinterSetup(std::make_unique<FORM_QT_PRINTER_SETUP>());
  form.LoadCertificate(number);
  QString printer = Queue;
  ASSERT_TRUE(form.Output(false, printer, nullptr)) << form.GetLastError().toStdString();
  EXPECT_EQ(printer, Queue);
  const QStringList jobs = Jobs(Queue, number);
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(PdfPages(jobs[0]), 2);
  const QString text = PdfText(jobs[0]);
  EXPECT_TRUE(text.contains(u"Run E3"_qs));
  EXPECT_TRUE(text.contains(QStringLiteral("Certificate No. %1").arg(number)));
  ExpectStampedNow(number, 3);
}

TEST_P(CertCups, ACancelledDialogAndARejectedJobStampNothing) {
  const int32_t number = 30000 + int32_t(QUuid::createUuid().data1 % 60000);
  Oracle(QStringLiteral("update Certificate_Tests2 set Certificate_Number=%1 where Certificate_Number=102")
             .arg(number));
  // The user cancels the print dialog: nothing printed, nothing said.
  FORM_QT_PRINTER_SETUP::SetDialogHook(
      [](COLOURED_PRINT_DIALOG &dialog) { QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); }); });
  CAL_CERT_FORM cancelled;
  cancelled.SetPrinterSetup(std::make_unique<FORM_QT_PRINTER_SETUP>());
  cancelled.LoadCertificate(number);
  QString printer;
  EXPECT_FALSE(cancelled.Output(true, printer, nullptr));
  EXPECT_TRUE(Messages.isEmpty());
  ExpectNotStamped(number);

  // A queue that refuses jobs: the counting pass works, the job is not handed over.
  const QString rejecting = QStringLiteral("zepreject%1").arg(number);
  ASSERT_EQ(Admin({u"lpadmin"_qs, u"-p"_qs, rejecting, u"-E"_qs, u"-v"_qs, u"file:///dev/null"_qs, u"-m"_qs,
                   u"raw"_qs}),
            0);
  ASSERT_EQ(Admin({u"cupsreject"_qs, rejecting}), 0);
  CAL_CERT_FORM refused;
  refused.SetPrinterSetup(std::make_unique<FORM_QT_PRINTER_SETUP>());
  refused.LoadCertificate(number);
  printer = rejecting;
  EXPECT_FALSE(refused.Output(false, printer, nullptr));
  Admin({u"lpadmin"_qs, u"-x"_qs, rejecting});
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(u"not printed"_qs)) << Messages[0].toStdString();
  ExpectNotStamped(number);
  EXPECT_TRUE(Jobs(Queue, number).isEmpty());
}

// The user picks a page range in which the certificate has no page: no job, no stamp, and the
// form says why.
TEST_P(CertCups, APageRangeWithoutAPageOfTheCertificatePrintsAndStampsNothing) {
  const int32_t number = 30000 + int32_t(QUuid::createUuid().data1 % 60000);
  Oracle(QStringLiteral("update Certificate_Tests2 set Certificate_Number=%1 where Certificate_Number=102")
             .arg(number));
  UseTemplate(u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,12\npos=100,100\n"
              "text=Certificate No. %certificate~\n"_qs);
  const QString queue = Queue;
  FORM_QT_PRINTER_SETUP::SetDialogHook([queue](COLOURED_PRINT_DIALOG &dialog) {
    dialog.Printer()->setPrinterName(queue);
    QTimer::singleShot(0, &dialog, [&dialog] {
      dialog.findChild<QRadioButton *>(u"printRange"_qs)->setChecked(true);
      dialog.findChild<QSpinBox *>(u"from"_qs)->setValue(2);
      dialog.findChild<QSpinBox *>(u"to"_qs)->setValue(2);
      dialog.accept();
    });
  });
  CAL_CERT_FORM form;
  form.SetPrinterSetup(std::make_unique<FORM_QT_PRINTER_SETUP>());
  form.LoadCertificate(number);
  QString printer;
  EXPECT_FALSE(form.Output(true, printer, nullptr));
  EXPECT_EQ(form.GetTotalPages(), 1);
  EXPECT_EQ(Messages,
            QStringList{QStringLiteral("Certificate %1 has no page in the range chosen: nothing was printed.")
                            .arg(number)});
  ExpectNotStamped(number);
  EXPECT_TRUE(Jobs(Queue, number).isEmpty());
}

}  // namespace
