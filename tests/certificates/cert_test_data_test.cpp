// CERT_TEST_DATA: one stored certificate row read back, the sample data of number 0, missing and
// unreadable rows, reading positions and the set/min/max toggle, with sqlite3 as the oracle.
#include "certificates/cert_test_data.h"

#include <cstring>

#include "cert_test_fixture.h"
#include "foundation/dates.h"

namespace {

class CertRecord : public CERT_DB_TEST {
 protected:
  void SetUp() override {
    CERT_DB_TEST::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Load(u"main_only.sql"_qs);
    Load(u"values.sql"_qs);
    DB_TEST::TakeReports();
  }
  static bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

INSTANTIATE_TEST_SUITE_P(Sqlite, CertRecord, ::testing::Values("sqlite"));

TEST_P(CertRecord, AStoredRowAndItsCustomer) {
  CERT_TEST_DATA record;
  EXPECT_FALSE(record.Load(101, 0));
  EXPECT_EQ(record.GetLoadResult(), CERT_TEST_DATA::LOADED);
  EXPECT_EQ(record.ToolSerialNumber, u"T-1001"_qs);
  EXPECT_EQ(record.CustomerName, u"Acme Tools Ltd"_qs);
  EXPECT_EQ(record.CustomerAddress, u"1 Mill Lane, Springfield"_qs);
  EXPECT_EQ(record.TestPointCount, 3);
  EXPECT_EQ(record.Direction, u'C');
  EXPECT_EQ(record.PrintTime, TIME64(0));
  EXPECT_EQ(record.CertificateNumber, 101);
  // Doubles come back exactly as the database holds them.
  EXPECT_TRUE(SameBits(record.Readings[8], 9.009));
  EXPECT_TRUE(SameBits(record.GetReading(1, 3), 9.009));
  EXPECT_EQ(CTimeToShortDateString(record.TestTime, true, true),
            CTimeToShortDateString(MakeLocalTime(2024, 3, 5, 10, 15, 0), true, true));
  // HideSetMinMax NULL, and no setting units: shown.
  EXPECT_TRUE(record.ShowSetMinMax);

  // An extra row of a certificate that has none.
  CERT_TEST_DATA extra;
  EXPECT_TRUE(extra.Load(101, 1));
  EXPECT_EQ(extra.GetLoadResult(), CERT_TEST_DATA::NOT_FOUND);

  // The tool's department has neither name nor address: empty texts, the row still loads.
  CERT_TEST_DATA bare;
  EXPECT_FALSE(bare.Load(204, 0));
  EXPECT_EQ(bare.CustomerName, u""_qs);
  EXPECT_EQ(bare.CustomerAddress, u""_qs);
  EXPECT_TRUE(DB_TEST::TakeReports().empty());
}

TEST_P(CertRecord, TestPointsAndReadingPositions) {
  CERT_TEST_DATA record;
  ASSERT_FALSE(record.Load(205, 0));
  // 20, 0, 50: every non-zero percentage counts.
  EXPECT_EQ(record.TestPointCount, 2);
  EXPECT_EQ(record.ReadingPosition(1, 0), 5);  // Reading_6
  EXPECT_EQ(record.ReadingPosition(9, 4), 49);
  EXPECT_EQ(record.ReadingPosition(9, 5), -1);
  EXPECT_EQ(record.ReadingPosition(-1, 4), -1);
  EXPECT_EQ(record.GetReading(20, 0), 0.0);
  ASSERT_FALSE(record.Load(203, 0));
  EXPECT_EQ(record.ReadingPosition(1, 0), 10);  // Reading_11
  EXPECT_EQ(record.ReadingPosition(4, 9), 49);
  EXPECT_EQ(record.ReadingPosition(5, 0), -1);
  EXPECT_EQ(record.GetReading(1, 3), 14.014);
  // No direction stored reads 'N'; no test point at all.
  ASSERT_FALSE(record.Load(206, 0));
  EXPECT_EQ(record.Direction, u'N');
  EXPECT_EQ(record.TestPointCount, 0);
}

TEST_P(CertRecord, OnlyNumberZeroGivesTheSample) {
  CERT_TEST_DATA sample;
  EXPECT_TRUE(sample.Load(0, 0));
  EXPECT_EQ(sample.GetLoadResult(), CERT_TEST_DATA::SAMPLE);
  EXPECT_EQ(sample.ToolSerialNumber, u"123456"_qs);
  EXPECT_EQ(sample.ToolModelNumber, u"111-111"_qs);
  EXPECT_EQ(sample.Units, u"AA"_qs);
  EXPECT_EQ(sample.TesterModel, u"PXP"_qs);
  EXPECT_EQ(sample.TestPointCount, 3);
  EXPECT_EQ(sample.GetReading(2, 4), 10.0);
  EXPECT_EQ(sample.GetReading(3, 0), 0.0);
  EXPECT_EQ(sample.Direction, u'N');
  EXPECT_TRUE(sample.ShowSetMinMax);

  // A real number without its row is missing, not a made-up certificate.
  CERT_TEST_DATA missing;
  EXPECT_TRUE(missing.Load(999, 0));
  EXPECT_EQ(missing.GetLoadResult(), CERT_TEST_DATA::NOT_FOUND);
  EXPECT_EQ(missing.ToolSerialNumber, u""_qs);
  EXPECT_EQ(missing.TestPointCount, 0);

  // A failed query is reported under its tag and gives no sample either.
  Oracle(u"alter table Certificate_Tests2 rename to Certificate_Tests2_Gone"_qs);
  CERT_TEST_DATA failed;
  EXPECT_TRUE(failed.Load(101, 0));
  EXPECT_EQ(failed.GetLoadResult(), CERT_TEST_DATA::FAILED);
  EXPECT_EQ(failed.ToolSerialNumber, u""_qs);
  const std::vector<QString> reports = DB_TEST::TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].contains(u"(CALIBRATE-21)"_qs)) << reports[0].toStdString();
}

TEST_P(CertRecord, ToggleTheSetMinMaxColumns) {
  const QString stored =
      u"select group_concat(coalesce(HideSetMinMax,'-')) from Certificate_Tests2 "
      "where Certificate_Number=205 order by Id"_qs;
  CERT_TEST_DATA record;
  ASSERT_FALSE(record.Load(205, 0));
  EXPECT_FALSE(record.ShowSetMinMax);
  EXPECT_TRUE(record.ToggleSetMinMax());
  EXPECT_TRUE(record.ShowSetMinMax);
  EXPECT_EQ(Oracle(stored), u"0,0,0"_qs);
  EXPECT_TRUE(record.ToggleSetMinMax());
  EXPECT_EQ(Oracle(stored), u"1,1,1"_qs);

  // Without setting units nothing changes, whatever is stored.
  Oracle(u"update Certificate_Tests2 set HideSetMinMax=1 where Certificate_Number=101"_qs);
  CERT_TEST_DATA plain;
  ASSERT_FALSE(plain.Load(101, 0));
  EXPECT_TRUE(plain.ShowSetMinMax);
  EXPECT_TRUE(plain.ToggleSetMinMax());
  EXPECT_TRUE(plain.ShowSetMinMax);
  EXPECT_EQ(Oracle(u"select HideSetMinMax from Certificate_Tests2 where Certificate_Number=101"_qs), u"1"_qs);

  // A failed statement is reported and the shown state goes back to what is stored.
  Oracle(u"alter table Certificate_Tests2 rename to Certificate_Tests2_Gone"_qs);
  EXPECT_FALSE(record.ToggleSetMinMax());
  EXPECT_FALSE(record.ShowSetMinMax);
  const std::vector<QString> reports = DB_TEST::TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].contains(u"(CCertTest1)"_qs)) << reports[0].toStdString();
}

}  // namespace
