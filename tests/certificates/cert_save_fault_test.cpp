// Saving a certificate while the database fails as a whole, on SQLite and on the PostgreSQL test
// server: a full disk, an I/O error or a read-only database at every write of a clean save (the
// NextCert update, the main row, two extra rows and their tests' marks, the stored tests' mark)
// and at the commit, with and without SQLite rolling the transaction back itself, for a number
// taken from NextCert and for a typed one. Each time the save answers FAILED with the fault,
// nothing of the certificate is stored, no test is marked, NextCert stands, the file is sound,
// and no report reaches a box (the caller tells the user). Read back with sqlite3 or psql.
#include "cert_fault_support.h"
#include "cert_save_fixture.h"
#include "foundation/dates.h"

namespace {

class CertSaveFault : public CERT_SAVE_TEST {
 protected:
  void SetUp() override {
    CERT_SAVE_TEST::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Sql(u"insert into System_Parameters values('NextCert','5')"_qs);
    AddTest(11, u"2026-02-01 09:00:00"_qs, 20, 10);
    AddTest(12, u"2026-02-02 09:00:00"_qs, 60, 30);
    AddTest(14, u"2026-02-03 08:00:00"_qs, 20, 10);
  }
  // A stored-tests run with two extra results: every kind of write the saver makes.
  CERT_SAVE_DATA Run(int32_t typed) const {
    CERT_SAVE_DATA data = RunOf(3, 5);
    data.FromTests = true;
    data.TestTime = MakeLocalTime(2026, 2, 3, 8, 0, 0);
    data.ExtraCalibrationIds = {11, 12};
    data.ExtraTexts = {u"As Found"_qs, QString()};
    data.StoredTestIds = {TestIdOf(14)};
    data.TypedNumber = typed;
    return data;
  }
  // What a save leaves behind: certificate rows, marked tests, NextCert.
  QString Left() const {
    return Sql(
        u"select (select count(*) from Certificate_Tests2)||'|'||(select count(*) from Tests where "
        "Certificate_Number is not null or ExtraResultNo is not null)||'|'||(select Value from "
        "System_Parameters where Name='NextCert')"_qs);
  }
};

TEST_P(CertSaveFault, AFaultAtAnyWriteOrAtTheCommitKeepsNothing) {
  SORTED_REPORTS reports;
  // A number taken from NextCert, and a typed one (re-checked, NextCert left alone).
  for (const int32_t typed : {0, 500}) {
    SCOPED_TRACE(typed ? "typed number" : "next number");
    const CERT_SAVE_DATA data = Run(typed);
    int writes = 0;
    {
      WRITE_COUNT count(IsPostgres());
      const CERT_SAVE_RESULT clean = CERT_SAVER::Save(data);
      ASSERT_TRUE(clean.Saved());
      writes = count.Writes();
    }
    // The main row, two extras and their marks, the stored tests' mark (and NextCert).
    ASSERT_GE(writes, typed ? 6 : 7);
    Sql(u"delete from Certificate_Tests2; update Tests set Certificate_Number=null, ExtraResultNo=null; "
        "update System_Parameters set Value='5' where Name='NextCert'"_qs);
    // Every write, then the commit; the three faults in turn, each with and without SQLite's own
    // rollback over six points in a row (the server always fails the transaction).
    for (int at = 1; at <= writes + 1; ++at) {
      const bool commit = at > writes;
      const STORAGE_FAULT &f = STORAGE_FAULTS[at % 3];
      const bool rollsBack = at % 2 == 0;
      SCOPED_TRACE(QStringLiteral("%1 at %2, %3")
                       .arg(QLatin1String(f.Name), commit ? u"the commit"_qs : QString::number(at),
                            rollsBack ? u"rolled back"_qs : u"left open"_qs)
                       .toStdString());
      SORTED_REPORTS::Clear();
      CERT_SAVE_RESULT result;
      {
        INJECTED_FAULT fault(IsPostgres(), f, commit ? 0 : at, commit, rollsBack);
        result = CERT_SAVER::Save(data);
        EXPECT_EQ(fault.Failures(), 1);
      }
      EXPECT_EQ(result.Status, CERT_SAVE_STATUS::FAILED);
      EXPECT_EQ(result.Fault, f.Fault);
      EXPECT_EQ(result.CertificateNumber, 0);
      EXPECT_EQ(Left(), u"0|0|5"_qs);
      if (!IsPostgres()) EXPECT_EQ(DB_TEST::Sqlite3(File, u"pragma integrity_check"_qs), u"ok"_qs);
      // The fault went to the log; nothing of it, nor of what followed from it, to a box.
      EXPECT_TRUE(SORTED_REPORTS::Shown().isEmpty()) << qPrintable(SORTED_REPORTS::Shown().join(u'\n'));
      EXPECT_FALSE(SORTED_REPORTS::Logged().isEmpty());
      if (HasFailure()) return;
    }
  }
  // With the disk sound again the same save keeps the whole certificate.
  DB_TEST::TakeReports();
  const CERT_SAVE_RESULT saved = CERT_SAVER::Save(Run(0));
  ASSERT_TRUE(saved.Saved());
  EXPECT_EQ(saved.CertificateNumber, 5);
  EXPECT_EQ(saved.Fault, DB_FAULT::NONE);
  EXPECT_EQ(Sql(u"select ExtraResultNo from Certificate_Tests2 order by ExtraResultNo"_qs), u"0\n1\n2"_qs);
  EXPECT_EQ(Sql(u"select Calibration_Id,ExtraResultNo,Certificate_Number from Tests order by 1"_qs),
            u"11|1|5\n12|2|5\n14|0|5"_qs);
  EXPECT_EQ(Sql(u"select Value from System_Parameters where Name='NextCert'"_qs), u"6"_qs);
  EXPECT_TRUE(DB_TEST::TakeReports().empty());
}

ZEP_BACKENDS(CertSaveFault);

}  // namespace
