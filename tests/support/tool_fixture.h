/*
 * Builds one insert statement per call in the dialect of the database it is given and runs it as
 * part of the test. AddDepartment and AddTemplate return ids that AddTool takes; tests and
 * certificate rows name their tool by serial number instead. Columns a test does not choose get
 * fixed values.
 */
#pragma once
// Rows of the tool register for database tests on either backend: departments, tool templates,
// tools, tests and certificate rows with every column the schema requires filled in. Values go
// through the statement builder; times are "YYYY-MM-DD HH:MM:SS" texts.
#include <gtest/gtest.h>

#include <QString>

#include "database/database.h"
#include "database/query_ostrstream.h"
#include "database/sql_dialect.h"

namespace TOOL_FIXTURE {

// Has to follow the insert directly on the same database object, since another insert would change
// the answer.
inline int32_t LastId(DATABASE &db) {
  int32_t id = 0;
  EXPECT_TRUE(db.QueryLong(DIALECT::LastInsertId(db.Dialect()), id, QStringLiteral("FIXTURE-ID")));
  return id;
}

// A failed insert is recorded with its SQL text but does not stop the caller, so later failures in
// the same test may only follow from the first.
inline void Run(DATABASE &db, const QUERY_OSTRSTREAM &q) {
  EXPECT_TRUE(db.Execute(q, QStringLiteral("FIXTURE"))) << q.str().toStdString();
}

inline int32_t AddDepartment(DATABASE &db, const QString &name) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "insert into Departments (Department) values(" << name << ")";
  Run(db, q);
  return LastId(db);
}

// The fixed part is a click tool rated 50 N.m with 4 % tolerance both ways and five repeats, with
// only the click and graph modes allowed.
inline int32_t AddTemplate(DATABASE &db, const QString &model, const QString &description = QString()) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "insert into Tool_Templates (Model_Number,Description,Tool_Type,Rated_Torque,Rated_Torque_Units,"
       "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,"
       "Allow_Dial_Measurement_Mode,Allow_Clutch_Measurement_Mode,Allow_Screwdriver_Measurement_Mode,"
       "Allow_Click_Measurement_Mode,Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,"
       "Allow_Graph_Measurement_Mode) values("
    << model << "," << description << ",'Click',50,'N.m','N',5,4,4,'N','N','N','Y','N','N','Y')";
  Run(db, q);
  return LastId(db);
}

inline int32_t AddTool(DATABASE &db, const QString &serial, int32_t templateId, int32_t departmentId,
                       int32_t frequency = -1, bool scrapped = false, const QString &model = QString()) {
  QUERY_OSTRSTREAM q(db.Dialect());
  // A plain QString goes in as a value, quoted by the builder, while SqlText goes in as it stands;
  // that is why the flags bring their own quotes.
  q << "insert into Tools (Serial_Number,Tool_Template_Id,Department_Id,Recalibration_Frequency,Scrapped,"
       "Model_Number) values("
    << serial << "," << templateId << "," << departmentId << "," << frequency << ","
    << SqlText(scrapped ? QStringLiteral("'Y'") : QStringLiteral("'N'")) << "," << model << ")";
  Run(db, q);
  return LastId(db);
}

// A test row, set up by chained calls: TEST_ROW(serial, time).Iso().Calibration(7).
struct TEST_ROW {
  TEST_ROW(const QString &serial, const QString &time) : Serial(serial), Time(time) {}
  TEST_ROW &Iso() {
    IsIso = true;
    return *this;
  }
  TEST_ROW &Graph() {
    Mode = QStringLiteral("GRAPH");
    return *this;
  }
  TEST_ROW &Work(const QString &id) {
    WorkId = id;
    return *this;
  }
  // Wins over Work in AddTest, whichever of the two was called last.
  TEST_ROW &EmptyWork() {
    EmptyWorkId = true;
    return *this;
  }
  TEST_ROW &Calibration(int32_t id) {
    CalibrationId = id;
    return *this;
  }
  // Sets the number on the test row only; the certificate row itself comes from AddCertificate.
  TEST_ROW &Certified(int32_t number) {
    Certificate = number;
    return *this;
  }
  TEST_ROW &Deleted() {
    IsDeleted = true;
    return *this;
  }

  QString Serial;
  QString Time;
  QString Mode = QStringLiteral("CLICK");
  bool IsIso = false;
  QString WorkId;             // null text: NULL
  bool EmptyWorkId = false;   // an empty text rather than NULL
  int32_t CalibrationId = 0;  // 0: NULL
  int32_t Certificate = 0;    // 0: NULL
  bool IsDeleted = false;
};

inline void AddTest(DATABASE &db, const TEST_ROW &t) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "insert into Tests "
       "(Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,Transducer_Serial_Number,"
       "Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,Lower_Percentage_Tolerance,"
       "Upper_Percentage_Tolerance,Target,Calibration_Id,Certificate_Number,Is_Deleted) values("
    << t.Time << "," << t.Serial << ",";
  // The empty text is written as a literal, so it does not depend on how the builder treats an
  // empty QString.
  if (t.EmptyWorkId)
    q << "''";
  else
    q << t.WorkId;
  // Torque and target are both 10, which is the 20 % step of the 50 that AddTemplate rates its
  // tools at.
  q << ",'N.m','TR1'," << t.Mode << "," << SqlText(t.IsIso ? QStringLiteral("'Y'") : QStringLiteral("'N'"))
    << ",0,10,'Y',0,20,4,4,10,";
  // Calibration(7) stores 7, while a row without a calibration stores NULL. The kind is set again
  // before each number, so keep each pair of lines together when adding a column.
  q.ValueKind = QUERY_OSTRSTREAM::ZERO_AS_NULL;
  q << t.CalibrationId << ",";
  q.ValueKind = QUERY_OSTRSTREAM::ZERO_AS_NULL;
  // A row that is not deleted holds NULL here rather than 'N'.
  q << t.Certificate << "," << SqlText(t.IsDeleted ? QStringLiteral("'Y'") : QStringLiteral("null")) << ")";
  Run(db, q);
}

// One certificate row (the main row unless extra is above 0).
inline void AddCertificate(DATABASE &db, int32_t number, const QString &serial, const QString &time,
                           int extra = 0) {
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "insert into Certificate_Tests2 (Certificate_Number,Test_Time,Tool_Serial_Number,Tool_Model_Number,"
       "Tool_Type,Torque,Test_Units,Inspector,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,"
       "Test_Percentage1,Readings_Per_PC,ExtraResultNo";
  // Names Reading_1 to Reading_50; the loop after the fixed values must run equally often, or
  // columns and values no longer match. SqlText keeps the names from being quoted as values.
  for (int i = 1; i <= 50; ++i) q << SqlText(QStringLiteral(",Reading_%1").arg(i));
  q << ") values(" << number << "," << time << "," << serial << ",'M','Click',50,'N.m','I',4,4,20,5,"
    << extra;
  for (int i = 1; i <= 50; ++i) q << ",0";
  q << ")";
  Run(db, q);
}

}  // namespace TOOL_FIXTURE
