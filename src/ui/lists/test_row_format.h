#pragma once
// FormatTestRow: the stored values of one torque test turned into the cells of one tests-list row
// (derived mode, set point, target, torque and angle verdicts, power, turns, every number in the
// trimmed user format). The tests lists and the receive-results dialog share it. Pure logic, no
// widget, no database; any thread (the texts come from the string table, the separators from the
// process-wide settings).
#include <QString>
#include <QStringList>
#include <cstdint>

#include "foundation/win_types.h"

// The columns of the 25-column row (string 272); the commands address cells by them.
enum TEST_COLUMN : int {
  TEST_COL_TIME = 0,
  TEST_COL_WORK_ID = 1,
  TEST_COL_TARGET = 2,
  TEST_COL_DIRECTION = 3,
  TEST_COL_TORQUE = 4,
  TEST_COL_UNITS = 5,
  TEST_COL_PASS_FAIL = 6,
  TEST_COL_ANGLE_TARGET = 7,
  TEST_COL_ANGLE = 8,
  TEST_COL_ANGLE_PASS_FAIL = 9,
  TEST_COL_SPEED = 10,
  TEST_COL_POWER = 11,
  TEST_COL_TURNS = 12,
  TEST_COL_PULSE_COUNT = 13,
  TEST_COL_TORQUE_RATE = 14,
  TEST_COL_TRANSDUCER = 15,
  TEST_COL_TRANSDUCER_MODEL = 16,
  TEST_COL_MODE = 17,
  TEST_COL_SET_POINT = 18,
  TEST_COL_LOWER_LIMIT = 19,
  TEST_COL_UPPER_LIMIT = 20,
  TEST_COL_ANGLE_LOWER_LIMIT = 21,
  TEST_COL_ANGLE_UPPER_LIMIT = 22,
  TEST_COL_ZRIG_SERIAL = 23,
  TEST_COL_CERTIFICATE = 24,
  TEST_COLUMN_COUNT = 25,
};

// The Wev edition's 14-column row (string 405): 0-9 as above, then these four.
enum WEV_TEST_COLUMN : int {
  WEV_TEST_COL_LOWER_LIMIT = 10,
  WEV_TEST_COL_UPPER_LIMIT = 11,
  WEV_TEST_COL_ANGLE_LOWER_LIMIT = 12,
  WEV_TEST_COL_ANGLE_UPPER_LIMIT = 13,
  WEV_TEST_COLUMN_COUNT = 14,
};

// String ids of the column titles and the verdicts.
constexpr int IDS_TEST_COLUMN_TITLES = 272;
constexpr int IDS_WEV_TEST_COLUMN_TITLES = 405;
constexpr int IDS_VERDICT_OK = 313;
constexpr int IDS_VERDICT_HIGH = 366;
constexpr int IDS_VERDICT_LOW = 367;

// One test's stored values, as the tests list reads them from table Tests. Mode, Angle and
// TargetName are normalised in place by FormatTestRow.
struct TEST_ROW_VALUES {
  QString TargetName;             // Target_Name
  QChar Mode;                     // test_mode: 'T','A','S','P','U'; 'R' or 0 none
  double Angle = 0;               // Angle (degrees)
  double AngleTarget = 0;         // Target_Angle_Target
  QChar IsIsoTest;                // Is_ISO_Test 'Y' / 'N'
  double SetPointPercentage = 0;  // ISO_Test_PercentageF (negative: an absolute set point)
  double Target = 0;              // Target
  double AngleUpper = 0;          // Target_Angle_Upper
  double AngleLower = 0;          // Target_Angle_Lower
  double Speed = 0;               // Speed (rpm)
  QString Units;                  // Test_Units
  double Torque = 0;              // Torque
  double LowerTolerance = 0;      // Lower_Percentage_Tolerance
  double UpperTolerance = 0;      // Upper_Percentage_Tolerance
  int32_t PulseCount = 0;         // Pulse_Count
  double TorqueRate = 0;          // Torque_Rate
  TIME64 TestTime{0};             // Test_Time
  QString WorkId;                 // Workpiece_Comment
  QChar IsClockwise;              // Is_Clockwise 'Y' / 'N'
  QString TransducerSerial;       // Transducer_Serial_Number
  QString TransducerModel;        // Transducer_Model_Number
  QString ModeText;               // Mode as stored ("GRAPH", ...)
  QString ZRigSerial;             // ZRig_Serial_Number
  int32_t CertificateNumber = 0;  // Certificate_Number
  QString ToolType;               // the tool template's Tool_Type; "Other" without one
};

// What the rows formatted so far hold; FormatTestRow only ever sets them.
struct TEST_ROW_FLAGS {
  bool HasAngle = false;
  bool HasSpeed = false;
  bool HasPower = false;
  bool HasTurns = false;
  bool HasAngleTarget = false;
};

// The number texts of the rows one fill has formatted so far: a number equal to the one the same
// cell showed last takes that text again (one shared string, no formatting). Made for one fill;
// the number settings and the locale must not change while it lives.
class TEST_ROW_TEXTS {
 public:
  const QString &Number(int column, double value, bool showZero);

 private:
  struct LAST {
    uint64_t Bits = 0;  // the value's bits: -0 and 0 stay apart
    bool ShowZero = false;
    bool Set = false;
    QString Text;
  };
  LAST m_Last[TEST_COLUMN_COUNT];
};

// The row's cells: 25, or 14 in the Wev edition (EDITION::IsWev). calibrationId is the list's
// calibration id, 0 outside a calibration list. Normalises values.Mode (a missing or 'R' mode
// becomes 'A' or 'T'; 'T' in a calibration list), values.Angle (0 in a calibration list) and
// values.TargetName ("no target" in any case becomes empty), and raises the flags of what the row
// holds. With texts, equal numbers of successive rows share their texts.
QStringList FormatTestRowCells(TEST_ROW_VALUES &values, int32_t calibrationId, TEST_ROW_FLAGS &flags,
                               TEST_ROW_TEXTS *texts = nullptr);

// A TAB inside a cell turned into a blank: a stored text never pushes the cells after it into
// the wrong columns.
void BlankTabs(QStringList &cells);
// The cells joined by TAB after BlankTabs: the text a row is added with.
QString JoinTestRowCells(QStringList cells);
// FormatTestRowCells joined: the row text.
QString FormatTestRow(TEST_ROW_VALUES &values, int32_t calibrationId, TEST_ROW_FLAGS &flags);
// The verdict text of a reading against its limits (empty, "OK", "HIGH" or "LOW"); a limit takes
// part only when its tolerance is non-zero, and "OK" needs both.
QString TestVerdict(double reading, double lower, double upper, bool hasLower, bool hasUpper);
