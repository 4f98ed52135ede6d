/*
 * Turns a finished run into certificate rows inside one transaction. Save opens the fault scope
 * and the transaction, and WriteRows then settles the number, inserts the main row as result 0 and
 * the extra results as 1, 2 and so on, and marks the tests they came from. The number reaches the
 * caller only after the commit; an earlier return leaves the transaction uncommitted. The column
 * list, the insert statement and the row values are built by three separate functions that must
 * agree in order and count.
 */
#include "certificates/cert_save.h"

#include <cmath>

#include "database/connection_pool.h"
#include "database/numbering.h"
#include "database/prepared_statement.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "database/system_parameters.h"
#include "database/transaction_scope.h"
#include "foundation/clock.h"

namespace {

const QString kCertTable = QStringLiteral("Certificate_Tests2");

// The order here is the contract for InsertCertificateStatement and CertificateRowValues: a column
// added or moved here must be added or moved there as well, or values land in the wrong columns.
// The list has 96 columns, and Tool_Type stays last because the statement appends the template's
// value after the parameters.
QString ColumnList() {
  QString columns = QStringLiteral(
      "Certificate_Number,Test_Time,Tool_Serial_Number,Tool_Model_Number,Torque,Test_Units,Inspector,"
      "Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Test_Percentage1");
  for (int i = 1; i <= CERT_SET_POINTS; ++i) columns += QStringLiteral(",Test_Percentage%1F").arg(i);
  columns += QStringLiteral(",Readings_Per_PC");
  for (int i = 1; i <= CERT_READINGS; ++i) columns += QStringLiteral(",Reading_%1").arg(i);
  columns += QStringLiteral(
      ",Quality_Manager,Tester_Model,Tester_Serial_Number,Transducer_Serial_Number,Transducer_Model_Number,"
      "Temperature,Transducer_Certificate_Number,Uncertainty,Setting_Units2");
  for (int i = 1; i <= CERT_SET_POINTS; ++i) columns += QStringLiteral(",Setting_Value_S%1").arg(i);
  columns += QStringLiteral(
      ",Tester_Certificate_Number,Direction,Calibration_Text,ExtraResultNo,HideSetMinMax,Tool_Type");
  return columns;
}

// Readings of a step sit in blocks of 5, or of 10 when a step takes more than 5.
int BlockWidth(int32_t readingsPerStep) { return readingsPerStep <= 5 ? 5 : 10; }

// The index of the run's step with this set point, or -1. The first 0 ends the list, so a percent
// of 0 never matches; negative set points (absolute torques) match like the others. The small
// tolerance absorbs rounding between the stored value and the run's. With steps 20, 60, 100, a
// percent of 60 gives 1.
int SetPointOf(const CERT_SAVE_DATA &data, double percent) {
  for (int j = 0; j < CERT_SET_POINTS && data.TargetPercent[j] != 0; ++j) {
    if (std::fabs(data.TargetPercent[j] - percent) < 1e-6) return j;
  }
  return -1;
}

}  // namespace

CERT_SAVE_RESULT CERT_SAVER::Save(const CERT_SAVE_DATA &data) {
  POOLED_CONNECTION db;
  return Save(*db, data);
}

CERT_SAVE_RESULT CERT_SAVER::Save(DATABASE &db, const CERT_SAVE_DATA &data) {
  CERT_SAVE_RESULT result;
  // Outlives the transaction, so that what its rollback reports after a fault goes to the log too.
  DB_FAULT_SCOPE faults(db);
  // The certificate table is locked first on a server: two savers then take turns over NextCert
  // and the free numbers; SQLite's immediate transaction locks the whole file.
  TRANSACTION_SCOPE scope(db, QStringLiteral("CALIBRATE-18"), {kCertTable});
  if (!scope.IsOpen()) return Failed(result, faults.Fault());
  int32_t number = 0;
  result.Status = WriteRows(db, data, number);
  // A fault of the database as a whole spoils every step of the save, also one whose failure
  // looked harmless (a read taken as "none"): nothing of it may be committed.
  if (faults.Failed()) return Failed(result, faults.Fault());
  // NUMBER_TAKEN, TOOL_MISSING and NO_TEMPLATE leave here without a commit and with certificate
  // number 0, so an advance of NextCert made on the way is not kept either.
  if (result.Status != CERT_SAVE_STATUS::SAVED) return result;
  if (!scope.Commit()) return Failed(result, faults.Fault());
  result.CertificateNumber = number;
  return result;
}

CERT_SAVE_RESULT &CERT_SAVER::Failed(CERT_SAVE_RESULT &result, DB_FAULT fault) {
  result.Status = CERT_SAVE_STATUS::FAILED;
  result.CertificateNumber = 0;
  result.Fault = fault;
  return result;
}

CERT_SAVE_STATUS CERT_SAVER::WriteRows(DATABASE &db, const CERT_SAVE_DATA &data, int32_t &number) {
  // A typed number is checked inside the transaction, so that it is still free when the row is
  // inserted. It does not move NextCert; GetNextCertificateNumber steps over it later because it
  // looks at the numbers in use.
  if (data.TypedNumber > 0) {
    bool taken = true;
    if (!CertificateExists(db, data.TypedNumber, taken)) return CERT_SAVE_STATUS::FAILED;
    if (taken) return CERT_SAVE_STATUS::NUMBER_TAKEN;
    number = data.TypedNumber;
  } else {
    number = GetNextCertificateNumber(db);
    if (number <= 0) return CERT_SAVE_STATUS::FAILED;
  }
  QString qualityManager;
  GetSystemParameter(db, QStringLiteral("QualityManager"), qualityManager);
  // Must be read before the main row is inserted, or the query could find the certificate being
  // saved instead of the previous one.
  const int16_t hide = GetPreviousHideSetMinMax(db, data.ToolSerial) ? 1 : 0;
  PREPARED_STATEMENT insert(db, InsertCertificateStatement(), QStringLiteral("CALIBRATE-19"));
  if (const CERT_SAVE_STATUS main = InsertRow(db, insert, data, data.Main, qualityManager, number, 0, hide);
      main != CERT_SAVE_STATUS::SAVED)
    return main;
  // Prepared at the first extra result and then reused for the others, so a run without extras
  // never prepares it.
  PREPARED_STATEMENT insertExtra(db);
  for (int i = 0; i < data.ExtraCalibrationIds.size(); ++i) {
    const uint32_t id = data.ExtraCalibrationIds[i];
    CERT_ROW_VALUES extra;
    // value() gives an empty text when there are fewer texts than extra results.
    extra.CalibrationText = data.ExtraTexts.value(i);
    if (!ReadExtraResult(db, id, data, extra)) return CERT_SAVE_STATUS::FAILED;
    // Extra results count from 1, because 0 marks the main row.
    const int16_t extraNo = int16_t(i + 1);
    if (i == 0) insertExtra.Prepare(InsertCertificateStatement(), QStringLiteral("CALIBRATE-20"));
    // Extra rows keep the column's default for HideSetMinMax (the view's toggle sets them all).
    if (const CERT_SAVE_STATUS saved =
            InsertRow(db, insertExtra, data, extra, qualityManager, number, extraNo, -1);
        saved != CERT_SAVE_STATUS::SAVED)
      return saved;
    if (!MarkTestsCertified(db, id, number, extraNo)) return CERT_SAVE_STATUS::FAILED;
  }
  // The caller's own tests get result number 0, which ties them to the main row.
  if (!MarkStoredTests(db, data.StoredTestIds, number)) return CERT_SAVE_STATUS::FAILED;
  return CERT_SAVE_STATUS::SAVED;
}

// The insert selects from the tool joined to its template, so the row count tells whether both
// were found. More than one row means that several tools share the serial number; this counts as a
// failure, and the rows written go with the transaction.
CERT_SAVE_STATUS CERT_SAVER::InsertRow(DATABASE &db, PREPARED_STATEMENT &insert, const CERT_SAVE_DATA &data,
                                       const CERT_ROW_VALUES &row, const QString &qualityManager,
                                       int32_t number, int16_t extraResultNo, int16_t hide) {
  int32_t rows = 0;
  if (!insert.Run(CertificateRowValues(data, row, qualityManager, number, extraResultNo, hide), &rows))
    return CERT_SAVE_STATUS::FAILED;
  if (rows == 1) return CERT_SAVE_STATUS::SAVED;
  // No row means the tool or its template is gone: that is no certificate.
  return rows == 0 ? WhyNoRow(db, data.ToolSerial) : CERT_SAVE_STATUS::FAILED;
}

// The insert needs a tool and a template. If the tool is still there, the join to its template
// must be what found nothing.
CERT_SAVE_STATUS CERT_SAVER::WhyNoRow(DATABASE &db, const QString &serial) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "select count(*) from tools where serial_number=" << serial;
  int32_t tools = 0;
  if (!db.QueryLong(q, tools, QStringLiteral("CALIBRATE-19c"))) return CERT_SAVE_STATUS::FAILED;
  return tools == 0 ? CERT_SAVE_STATUS::TOOL_MISSING : CERT_SAVE_STATUS::NO_TEMPLATE;
}

bool CERT_SAVER::CertificateExists(DATABASE &db, int32_t number, bool &exists) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "select count(*) from Certificate_Tests2 where Certificate_Number=" << number;
  int32_t count = 0;
  if (!db.QueryLong(q, count, QStringLiteral("CALIBRATE-15"))) return false;
  exists = count > 0;
  return true;
}

// Must run inside the save's transaction: the number is not reserved by a row until the caller
// inserts one. With NextCert at 5 and the numbers 5, 6 and 8 in use, the loop stops at 8, returns
// 7 and stores 8; the next call starts at 8, finds it used and returns 9.
int32_t CERT_SAVER::GetNextCertificateNumber(DATABASE &db) {
  // NextCert's row stays locked until the certificate is stored: PCs saving at once take turns.
  if (!LockSystemParameterRow(db, QStringLiteral("NextCert"))) return 0;
  int32_t n = 0;
  if (!GetSystemParameterLong(db, QStringLiteral("NextCert"), n) || n <= 0) n = 1;
  // The used numbers from n upwards, in order: the first gap is the number.
  QUERY_OSTRSTREAM q(db.Dialect());
  // "distinct" is needed because the extra rows of a certificate repeat its number. With 5, 5, 6
  // the second 5 would look like a gap at 6, and a number in use would be handed out.
  q << "select distinct Certificate_Number from Certificate_Tests2 where Certificate_Number>=" << n
    << " order by Certificate_Number";
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(q, QStringLiteral("CALIBRATE-15"))) return 0;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t used = 0;
    rs.GetFieldLong(0, used);
    if (used != n) break;
    ++n;
  }
  rs.Close();
  if (!WriteNextCert(db, n + 1)) return 0;
  return n;
}

bool CERT_SAVER::WriteNextCert(DATABASE &db, int32_t next) {
  // The row is made only when the update found none: an update that failed (a full disk that
  // undid only the statement) ends the save here, where an insert after it would be refused as a
  // duplicate and reported as a second, misleading error of the one fault.
  QUERY_OSTRSTREAM update(db.Dialect());
  update << "update system_parameters set value=" << Quote << QString::number(next) << " where name=" << Quote
         << QStringLiteral("NextCert");
  int32_t rows = 0;
  if (!db.ExecuteRowCount(update, rows, QStringLiteral("SYSPARAM-2"))) return false;
  return rows > 0 || SetSystemParameterLong(db, QStringLiteral("NextCert"), next);
}

// An insert from a select, so that the model number and tool type come from the tool's template at
// the time of saving and not from the run. The final parameter is the serial number in the where
// clause.
QString CERT_SAVER::InsertCertificateStatement() {
  // Every column a parameter but Test_Percentage1 (0) and the template's two.
  QString values = QStringLiteral("?,?,?,tt.model_number,?,?,?,?,?,0");
  // Set points, readings per step, readings, the nine columns from Quality_Manager to
  // Setting_Units2, setting values, and the five from Tester_Certificate_Number to HideSetMinMax:
  // 10 + 1 + 50 + 9 + 10 + 5 = 85. With the eight written out above and the serial number of the
  // where clause, a row binds 94 values.
  const int parameters = CERT_SET_POINTS + 1 + CERT_READINGS + 9 + CERT_SET_POINTS + 5;
  for (int i = 0; i < parameters; ++i) values += QStringLiteral(",?");
  return QStringLiteral("insert into Certificate_Tests2 (") + ColumnList() + QStringLiteral(") select ") + values +
         QStringLiteral(",tt.tool_type from tools t join tool_templates tt on t.Tool_Template_Id=tt.id where "
                        "t.serial_number=?");
}

// Values are bound by position, in the order of ColumnList without the columns the statement fills
// itself: model number, Test_Percentage1 and tool type. Unused set points go in as 0 and missing
// readings as -1, so the count is the same for every row.
std::vector<SQL_VALUE> CERT_SAVER::CertificateRowValues(const CERT_SAVE_DATA &data, const CERT_ROW_VALUES &row,
                                                        const QString &qualityManager, int32_t number,
                                                        int16_t extraResultNo, int16_t hideSetMinMax) {
  const auto text = [](const QString &value) { return SQL_VALUE::TextOrNull(value); };
  const TIME64 testTime = data.FromTests ? data.TestTime : CLOCK::Now();
  std::vector<SQL_VALUE> v{number,
                           testTime,
                           text(data.ToolSerial),
                           data.RatedTorque,
                           text(data.Units),
                           text(data.Inspector),
                           data.LowerPercent,
                           data.UpperPercent};
  v.reserve(100);
  for (double percent : data.TargetPercent) v.emplace_back(percent);
  v.emplace_back(data.ReadingsPerStep);
  for (double reading : row.Readings) v.emplace_back(reading);
  for (const QString *t : {&qualityManager, &data.TesterModel, &data.TesterSerial, &data.TransducerSerial,
                           &data.TransducerModel})
    v.push_back(text(*t));
  v.emplace_back(data.Temperature);
  v.push_back(text(data.TransducerCertificate));
  v.emplace_back(data.Uncertainty);
  v.push_back(text(data.SettingUnits));
  for (const QString &setting : row.SettingTexts) v.push_back(text(setting));
  // Anything but 'C' or 'A' is stored as 'N', so the column holds one of three letters.
  const char direction = row.Direction == 'C' || row.Direction == 'A' ? row.Direction : 'N';
  v.push_back(text(data.TesterCertificate));
  v.emplace_back(QString(QLatin1Char(direction)));
  v.push_back(text(row.CalibrationText));
  v.emplace_back(int(extraResultNo));
  v.push_back(hideSetMinMax < 0 ? SQL_VALUE() : SQL_VALUE(int(hideSetMinMax)));
  // Not a column: this second copy of the serial number feeds the where clause and must stay last.
  v.push_back(text(data.ToolSerial));
  return v;
}

bool CERT_SAVER::GetPreviousHideSetMinMax(DATABASE &db, const QString &serial) {
  // The main row of the latest certificate: its extra rows may still hold the column's default.
  QUERY_OSTRSTREAM q(db.Dialect());
  // Id breaks the tie between certificates with the same test time. Without an earlier
  // certificate, or when the query fails, the answer is false.
  q << "select coalesce(HideSetMinMax,0) from Certificate_Tests2 where Tool_Serial_Number=" << serial
    << " and (ExtraResultNo=0 or ExtraResultNo is null) order by Test_Time desc,Id desc limit 1";
  int32_t hide = 0;
  return db.QueryLong(q, hide, QStringLiteral("CALIBRATE-19b")) && hide != 0;
}

// Tests are taken in time order and each goes to the next free cell of its step's block. With
// steps 20, 60, 100 and 3 readings per step, the width is 5, so the second test at 60 % goes to
// cell 5 x 1 + 1 = 6. Cells left unfilled keep the -1 of the constructor. On failure the row may
// be partly filled and must not be used.
bool CERT_SAVER::ReadExtraResult(DATABASE &db, uint32_t calibrationId, const CERT_SAVE_DATA &data,
                                 CERT_ROW_VALUES &row) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "select " << SqlText(DIALECT::ExactDouble(db.Dialect(), QStringLiteral("Torque")))
    << ",Tool_Serial_Number,Is_Clockwise,Setting_Value,"
    << SqlText(DIALECT::ExactDouble(db.Dialect(),
                                    QStringLiteral("coalesce(ISO_Test_PercentageF,ISO_Test_Percentage)")))
    << " from Tests where Calibration_id=" << calibrationId << " order by Test_Time,Id";
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(q, QStringLiteral("CALIBRATE-29"))) return false;
  const int width = BlockWidth(data.ReadingsPerStep);
  std::array<int, CERT_SET_POINTS> taken{};
  QStringList settings;
  QString serial;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    double torque = 0, percent = 0;
    QString clockwise, setting;
    rs.ReadRow(0, &torque, &serial, &clockwise, &setting, &percent);
    // The last test that states a direction decides for the whole row; if none does, the row keeps
    // 'N'.
    if (!clockwise.isEmpty()) row.Direction = clockwise == u"Y" ? 'C' : 'A';
    if (!setting.isEmpty() && !settings.contains(setting)) settings << setting;
    const int step = SetPointOf(data, percent);
    // The last condition guards the array: at width 10 a sixth step would start at cell 50, one
    // past the end.
    if (step < 0 || taken[step] >= data.ReadingsPerStep || width * step + taken[step] >= CERT_READINGS)
      continue;
    row.Readings[width * step + taken[step]] = torque;
    ++taken[step];
  }
  rs.Close();
  QUERY_OSTRSTREAM tool(db.Dialect());
  tool << "select Setting_Value1,Setting_Value2,Setting_Value3,Setting_Value4,Setting_Value5,Setting_Value6,"
          "Setting_Value7,Setting_Value8,Setting_Value9,Setting_Value10 from tools where Serial_Number="
       << serial;
  RECORDSET toolRow(db, true);
  if (!toolRow.OpenForwardOnly(tool, QStringLiteral("CALIBRATE-30"))) return false;
  for (int i = 0; i < CERT_SET_POINTS; ++i) {
    // If the tool is not found, the texts stay empty and the save goes on.
    if (!toolRow.IsEOF()) toolRow.GetFieldText(i, row.SettingTexts[i]);
  }
  toolRow.Close();
  // Settings recorded with the tests replace the tool's from the first position on: with A, B, C
  // from the tool and X, Y from the tests, the row gets X, Y, C.
  for (int i = 0; i < settings.size() && i < CERT_SET_POINTS; ++i) row.SettingTexts[i] = settings[i];
  return true;
}

// Marks every test of the set, including those that found no cell in the grid. Once numbered, the
// set is no longer offered by FindExtraCandidates.
bool CERT_SAVER::MarkTestsCertified(DATABASE &db, uint32_t calibrationId, int32_t number,
                                    int16_t extraResultNo) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "update tests set ExtraResultNo=" << extraResultNo << ", certificate_number=" << number
    << " where Calibration_id=" << calibrationId;
  return db.Execute(q, QStringLiteral("CALIBRATE-31"));
}

// Works in groups of 200 to keep each statement's id list short: 450 ids take three updates of
// 200, 200 and 50. An empty list runs no statement and succeeds. A failed group ends the loop, and
// the caller's transaction undoes the groups before it.
bool CERT_SAVER::MarkStoredTests(DATABASE &db, const QList<int32_t> &ids, int32_t number) {
  for (qsizetype first = 0; first < ids.size(); first += 200) {
    QString list;
    for (qsizetype i = first; i < ids.size() && i < first + 200; ++i) {
      if (!list.isEmpty()) list += u',';
      list += QString::number(ids[i]);
    }
    QUERY_OSTRSTREAM q(db.Dialect());
    q << "update tests set ExtraResultNo=0, certificate_number=" << number << " where id in ("
      << SqlText(list) << ")";
    if (!db.Execute(q, QStringLiteral("TESTS-13"))) return false;
  }
  return true;
}
