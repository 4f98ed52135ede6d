#pragma once
// CERT_TEST_DATA is one row of Certificate_Tests2 in memory (the main row of a certificate or one
// of its extra results) with the values the certificate derives from it: the used test points,
// the direction, whether the set torque, minimum and maximum columns show. Owned by the
// certificate form (the main record a member, the extra ones on the heap); one thread at a time.
#include <QString>
#include <array>
#include <cstdint>

#include "foundation/win_types.h"

class CERT_TEST_DATA {
 public:
  static constexpr int TEST_POINTS = 10;
  static constexpr int READINGS = 50;

  // What a load found. Only certificate number 0 (the options preview) gives the sample data; a
  // real number without its row is NOT_FOUND and a failed query FAILED, both with an empty record.
  enum LOAD_RESULT { LOADED, SAMPLE, NOT_FOUND, FAILED };

  CERT_TEST_DATA();

  // Fills the record from the database (extra result number 0: the main row). True when the row
  // is missing (the sample data, no row or a failed query; GetLoadResult tells which).
  bool Load(int32_t certificateNumber, int32_t extraResultNumber);
  LOAD_RESULT GetLoadResult() const { return LoadResult; }

  // The position (0-49) of a reading in the 50 stored ones: blocks of 5 per test point, or of 10
  // when the readings per test point are 6 or more; -1 when the indexes lead outside the 50.
  int ReadingPosition(int testPointIndex, int readingIndex) const;
  // The reading there; 0 for a position outside the 50.
  double GetReading(int testPointIndex, int readingIndex) const;

  // Flips the show set/min/max state and stores it for every row of the certificate. Nothing
  // happens without setting units; a failed statement (reported) puts the state back and answers
  // false.
  bool ToggleSetMinMax();

  TIME64 TestTime{0};
  TIME64 PrintTime{0};  // 0: never printed
  QString ToolSerialNumber;
  QString ToolModelNumber;
  double Torque = 0;
  QString Units;
  QString Inspector;
  double LowerTolerance = 0;
  double UpperTolerance = 0;
  std::array<double, TEST_POINTS> TestPercentages{};
  int32_t ReadingsPerTestPoint = 0;
  std::array<double, READINGS> Readings{};
  QString QualityManager;
  QString TesterModel;
  QString TesterSerialNumber;
  QString TransducerSerialNumber;
  QString TransducerModelNumber;
  double Temperature = 0;
  QString TransducerCertificateNumber;
  QString ToolType;
  double Uncertainty = 0;
  QString SettingUnits;
  std::array<QString, TEST_POINTS> SettingValues;
  QString TesterCertificateNumber;
  char16_t Direction = 0;
  QString CalibrationText;
  QString CustomerName;
  QString CustomerAddress;
  bool ShowSetMinMax = true;
  int32_t TestPointCount = 0;
  int32_t CertificateNumber = 0;
  int32_t ExtraResultNumber = 0;

 private:
  LOAD_RESULT ReadRow(int16_t &hideSetMinMax);
  void FillSampleData();
  void Complete(int16_t hideSetMinMax);

  LOAD_RESULT LoadResult = NOT_FOUND;
};
