#pragma once
// Saving a finished calibration as a numbered certificate. CERT_SAVE_DATA is what a run hands
// over (plain values; readings as received, at full precision); CERT_SAVER takes the next free
// number (or re-checks a typed one), writes the main row and one row per extra result, marks the
// tests of the extra results (and, from stored tests, the caller's tests) and advances NextCert,
// all in one transaction that keeps nothing when any step fails. The database failing as a whole
// (a full disk, a read-only file, an I/O error) ends the save at once and is the caller's to tell.
// Any thread, on the caller's connection or a pooled one of its own.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "database/database.h"
#include "database/db_fault.h"
#include "foundation/win_types.h"

class PREPARED_STATEMENT;

constexpr int CERT_READINGS = 50;
constexpr int CERT_SET_POINTS = 10;

// The values that differ between the rows of one certificate.
struct CERT_ROW_VALUES {
  std::array<double, CERT_READINGS> Readings;  // -1 where the row has no reading
  std::array<QString, CERT_SET_POINTS> SettingTexts;
  char Direction = 'N';  // 'C' clockwise, 'A' counter-clockwise, 'N' not specified
  QString CalibrationText;
  CERT_ROW_VALUES() { Readings.fill(-1); }
};

// One finished run, as the calibration dialog hands it to the saver.
struct CERT_SAVE_DATA {
  bool FromTests = false;  // stored-tests mode: Test_Time is TestTime, else the clock's now
  TIME64 TestTime{0};
  QString ToolSerial;
  QString Inspector;
  double RatedTorque = 0;
  QString Units;  // with the middle-dot spelling
  double LowerPercent = 0;
  double UpperPercent = 0;
  std::array<double, CERT_SET_POINTS> TargetPercent{};  // 0 after the last step
  int32_t ReadingsPerStep = 0;
  CERT_ROW_VALUES Main;
  QString TesterModel;
  QString TesterSerial;
  QString TesterCertificate;
  QString TransducerSerial;
  QString TransducerModel;
  QString TransducerCertificate;
  double Temperature = 20;
  double Uncertainty = 0;
  QString SettingUnits;
  int32_t TypedNumber = 0;  // a number the user typed (above 0), else the next free one is taken
  QList<uint32_t> ExtraCalibrationIds;
  QStringList ExtraTexts;        // one per extra result (empty: none)
  QList<int32_t> StoredTestIds;  // stored-tests mode: the caller's tests, marked with the number
};

// TOOL_MISSING and NO_TEMPLATE: the run's tool is gone, or has no tool template any more (deleted
// or renamed since the run started), so no row could be written.
enum class CERT_SAVE_STATUS { SAVED, FAILED, NUMBER_TAKEN, TOOL_MISSING, NO_TEMPLATE };

struct CERT_SAVE_RESULT {
  CERT_SAVE_STATUS Status = CERT_SAVE_STATUS::FAILED;
  int32_t CertificateNumber = 0;  // above 0 only when saved
  // FAILED because the database failed as a whole: which way (its report went to the log only).
  // NONE: a statement's own failure, reported by the data-access layer as usual.
  DB_FAULT Fault = DB_FAULT::NONE;
  bool Saved() const { return Status == CERT_SAVE_STATUS::SAVED; }
};

class CERT_SAVER {
 public:
  // Saves the certificate on a pooled connection (or on `db`). Nothing of a failed save stays in
  // the database. A statement's own failure is reported by the data-access layer; a fault of the
  // database as a whole goes to the log only and comes back in the result's Fault, for the
  // caller to tell the user once.
  static CERT_SAVE_RESULT Save(const CERT_SAVE_DATA &data);
  static CERT_SAVE_RESULT Save(DATABASE &db, const CERT_SAVE_DATA &data);

  // Inside the caller's transaction: the first number from NextCert (1 when missing or not
  // above 0) that no certificate row holds; NextCert becomes that number + 1. 0 on failure.
  static int32_t GetNextCertificateNumber(DATABASE &db);
  // Whether any row holds the number; false (and `exists` untouched) when the query failed.
  static bool CertificateExists(DATABASE &db, int32_t number, bool &exists);
  // The prepared statement that inserts one row of the certificate (its template supplies two
  // columns), and the values of one row for it.
  static QString InsertCertificateStatement();
  static std::vector<SQL_VALUE> CertificateRowValues(const CERT_SAVE_DATA &data, const CERT_ROW_VALUES &row,
                                                     const QString &qualityManager, int32_t number,
                                                     int16_t extraResultNo, int16_t hideSetMinMax);
  // The HideSetMinMax of the tool's latest certificate; false when it has none.
  static bool GetPreviousHideSetMinMax(DATABASE &db, const QString &serial);
  // An extra result's readings, laid out by set point as the main run's are (width 5, or 10
  // above 5 readings per step; tests beyond the step's count or on no set point of the run are
  // left out), its setting texts and its direction. False when a query failed.
  static bool ReadExtraResult(DATABASE &db, uint32_t calibrationId, const CERT_SAVE_DATA &data,
                              CERT_ROW_VALUES &row);
  static bool MarkTestsCertified(DATABASE &db, uint32_t calibrationId, int32_t number, int16_t extraResultNo);

 private:
  // The result of a save that kept nothing, with the database's fault (NONE: none).
  static CERT_SAVE_RESULT &Failed(CERT_SAVE_RESULT &result, DB_FAULT fault);
  static CERT_SAVE_STATUS WriteRows(DATABASE &db, const CERT_SAVE_DATA &data, int32_t &number);
  static CERT_SAVE_STATUS InsertRow(DATABASE &db, PREPARED_STATEMENT &insert, const CERT_SAVE_DATA &data,
                                    const CERT_ROW_VALUES &row, const QString &qualityManager, int32_t number,
                                    int16_t extraResultNo, int16_t hide);
  // Why an insert found no tool row to take its template columns from.
  static CERT_SAVE_STATUS WhyNoRow(DATABASE &db, const QString &serial);
  // NextCert's new value, inside the save's transaction.
  static bool WriteNextCert(DATABASE &db, int32_t next);
  static bool MarkStoredTests(DATABASE &db, const QList<int32_t> &ids, int32_t number);
};
