/*
 * Fills one certificate record, either from its database row or with fixed sample values, and then
 * derives the values the row does not hold. Load clears the object, picks the source and ends with
 * Complete on every path, so the derived members are set even when no row was read. The select
 * list and the reading code are tied together by column position alone. Readings lie in one flat
 * array that GetReading addresses through ReadingPosition, and ToggleSetMinMax is the only method
 * here that writes to the database.
 */
#include "certificates/cert_test_data.h"

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/dates.h"

namespace {

// The certificate columns in the order they are read; doubles are read exactly.
QString SelectList(SQL_DIALECT dialect) {
  auto exact = [dialect](const QString &column) { return DIALECT::ExactDouble(dialect, u"ct."_qs + column); };
  QStringList columns{u"ct.Test_Time"_qs,
                      u"ct.Tool_Serial_Number"_qs,
                      u"ct.Tool_Model_Number"_qs,
                      exact(u"Torque"_qs),
                      u"ct.Test_Units"_qs,
                      u"ct.Inspector"_qs,
                      exact(u"Lower_Percentage_Tolerance"_qs),
                      exact(u"Upper_Percentage_Tolerance"_qs)};
  // Column numbers start at 1 and the arrays at 0, so Test_Percentage1F ends up in
  // TestPercentages[0].
  for (int i = 1; i <= CERT_TEST_DATA::TEST_POINTS; ++i)
    columns << exact(QStringLiteral("Test_Percentage%1F").arg(i));
  columns << u"ct.Readings_Per_PC"_qs;
  for (int i = 1; i <= CERT_TEST_DATA::READINGS; ++i) columns << exact(QStringLiteral("Reading_%1").arg(i));
  columns << u"ct.Quality_Manager"_qs << u"ct.Tester_Model"_qs << u"ct.Tester_Serial_Number"_qs
          << u"ct.Transducer_Serial_Number"_qs << u"ct.Transducer_Model_Number"_qs << exact(u"Temperature"_qs)
          << u"ct.Transducer_Certificate_Number"_qs << u"ct.Print_Time"_qs << u"ct.Tool_Type"_qs
          << exact(u"Uncertainty"_qs) << u"ct.Setting_Units2"_qs;
  for (int i = 1; i <= CERT_TEST_DATA::TEST_POINTS; ++i)
    columns << QStringLiteral("ct.Setting_Value_S%1").arg(i);
  columns << u"ct.Tester_Certificate_Number"_qs << u"ct.Direction"_qs << u"ct.Calibration_Text"_qs
          << u"d.Name"_qs << u"d.Address"_qs << u"ct.HideSetMinMax"_qs;
  // ReadRow fetches by position, so a column added, removed or moved here needs the same change
  // there.
  return columns.join(u',');
}

}  // namespace

CERT_TEST_DATA::CERT_TEST_DATA() = default;

bool CERT_TEST_DATA::Load(int32_t certificateNumber, int32_t extraResultNumber) {
  *this = CERT_TEST_DATA();
  // Both numbers are set after the reset, which would zero them, and before ReadRow, whose where
  // clause uses them.
  CertificateNumber = certificateNumber;
  ExtraResultNumber = extraResultNumber;
  // Stays 0 when no row is read, which makes Complete show the columns.
  int16_t hideSetMinMax = 0;
  if (certificateNumber == 0) {
    // Number 0 is no certificate: the options preview shows the sample.
    FillSampleData();
    LoadResult = SAMPLE;
  } else {
    LoadResult = ReadRow(hideSetMinMax);
  }
  Complete(hideSetMinMax);
  // The answer is inverted: false means a real row was loaded.
  return LoadResult != LOADED;
}

CERT_TEST_DATA::LOAD_RESULT CERT_TEST_DATA::ReadRow(int16_t &hideSetMinMax) {
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  // The left joins keep the certificate row when its tool or department is gone.
  q << "select " << SqlText(SelectList(db->Dialect()))
    << " from Certificate_Tests2 ct left join Tools t on ct.Tool_Serial_Number=t.Serial_Number left join "
       "Departments d on t.Department_Id=d.Id ";
  // A main row may hold either 0 or null as its extra result number, so both are accepted.
  if (ExtraResultNumber == 0)
    q << "where (ct.ExtraResultNo=0 or ct.ExtraResultNo is null) and ct.certificate_Number="
      << CertificateNumber;
  else
    q << "where ct.ExtraResultNo=" << ExtraResultNumber << " and ct.certificate_Number=" << CertificateNumber;
  RECORDSET rs(*db, true);
  if (!rs.OpenForwardOnly(q, u"CALIBRATE-21"_qs)) return FAILED;
  if (rs.IsEOF()) {
    rs.Close();
    return NOT_FOUND;
  }
  // c counts through the columns of SelectList. Torque is column 3, the ten percentages are 8 to
  // 17, the readings per test point 18 and the fifty readings 19 to 68; one fetch too many or too
  // few shifts everything after it.
  int c = 0;
  rs.GetFieldTime(c++, TestTime);
  rs.GetFieldText(c++, ToolSerialNumber);
  rs.GetFieldText(c++, ToolModelNumber);
  rs.GetFieldDouble(c++, Torque);
  rs.GetFieldText(c++, Units);
  rs.GetFieldText(c++, Inspector);
  rs.GetFieldDouble(c++, LowerTolerance);
  rs.GetFieldDouble(c++, UpperTolerance);
  for (double &percentage : TestPercentages) rs.GetFieldDouble(c++, percentage);
  int16_t perTestPoint = 0;
  rs.GetFieldShort(c++, perTestPoint);
  ReadingsPerTestPoint = perTestPoint;
  for (double &reading : Readings) rs.GetFieldDouble(c++, reading);
  rs.GetFieldText(c++, QualityManager);
  rs.GetFieldText(c++, TesterModel);
  rs.GetFieldText(c++, TesterSerialNumber);
  rs.GetFieldText(c++, TransducerSerialNumber);
  rs.GetFieldText(c++, TransducerModelNumber);
  rs.GetFieldDouble(c++, Temperature);
  rs.GetFieldText(c++, TransducerCertificateNumber);
  rs.GetFieldTime(c++, PrintTime);
  rs.GetFieldText(c++, ToolType);
  rs.GetFieldDouble(c++, Uncertainty);
  rs.GetFieldText(c++, SettingUnits);
  for (QString &setting : SettingValues) rs.GetFieldText(c++, setting);
  rs.GetFieldText(c++, TesterCertificateNumber);
  rs.GetFieldChar(c++, Direction);
  rs.GetFieldText(c++, CalibrationText);
  rs.GetFieldText(c++, CustomerName);
  rs.GetFieldText(c++, CustomerAddress);
  // Not kept in the record; it goes back through Load to Complete, which turns it into
  // ShowSetMinMax.
  rs.GetFieldShort(c++, hideSetMinMax);
  rs.Close();
  return LOADED;
}

void CERT_TEST_DATA::FillSampleData() {
  TestTime = Time64Now();
  ToolSerialNumber = u"123456"_qs;
  ToolModelNumber = u"111-111"_qs;
  Torque = 10;
  Units = u"AA"_qs;
  Inspector = u"XX"_qs;
  LowerTolerance = UpperTolerance = 1;
  // The other seven entries become 0, so Complete counts three test points.
  TestPercentages = {20, 50, 100};
  ReadingsPerTestPoint = 5;
  // Five readings for each test point, matching the block of 5 that ReadingPosition uses here: 20,
  // 50 and 100 percent of torque 10 are 2, 5 and 10.
  for (int i = 0; i < 15; ++i) Readings[size_t(i)] = i < 5 ? 2 : i < 10 ? 5 : 10;
  QualityManager = u"QQ"_qs;
  TesterModel = u"PXP"_qs;
  TesterSerialNumber = u"123456"_qs;
  Temperature = 20;
  Uncertainty = 1;
}

void CERT_TEST_DATA::Complete(int16_t hideSetMinMax) {
  TestPointCount = 0;
  for (double percentage : TestPercentages)
    if (percentage != 0) ++TestPointCount;
  if (Direction == 0) Direction = u'N';
  // A certificate without settings always reports its columns shown.
  ShowSetMinMax = hideSetMinMax == 0 || SettingUnits.isEmpty();
}

int CERT_TEST_DATA::ReadingPosition(int testPointIndex, int readingIndex) const {
  // With 5 readings per test point, test point 2 and reading 3 give 5 * 2 + 3 = 13; with 6
  // readings the block is 10 and the same indexes give 23. The 64-bit product keeps a huge index
  // from overflowing before the range check.
  const int64_t block = ReadingsPerTestPoint < 6 ? 5 : 10;
  const int64_t position = block * testPointIndex + readingIndex;
  return position >= 0 && position < READINGS ? int(position) : -1;
}

double CERT_TEST_DATA::GetReading(int testPointIndex, int readingIndex) const {
  const int position = ReadingPosition(testPointIndex, readingIndex);
  return position < 0 ? 0.0 : Readings[size_t(position)];
}

bool CERT_TEST_DATA::ToggleSetMinMax() {
  // Without setting units Complete always shows the columns, so there is no state to flip and this
  // counts as success.
  if (SettingUnits.isEmpty()) return true;
  // Flipped first because the statement stores the new state. The column holds the opposite sense:
  // shown is stored as 0, hidden as 1.
  ShowSetMinMax = !ShowSetMinMax;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "update Certificate_Tests2 set HideSetMinMax=" << (ShowSetMinMax ? 0 : 1)
    << " where certificate_Number=" << CertificateNumber;
  if (db->Execute(q, u"CCertTest1"_qs)) return true;
  ShowSetMinMax = !ShowSetMinMax;
  return false;
}
