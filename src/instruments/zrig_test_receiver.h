#pragma once
// ZRIG_TEST_RECEIVER: the test records of one bench tester (uploaded over its link, or read from
// its audit file) stored in the Tests table: an ordinary test at once, calibration tests together
// as a calibration group, a torque curve as one row with its points in Graph_Data; and the
// tester's last test id, from which the next upload starts. It holds one source's context (tester
// serial, XL flag, open calibration group, pending curve): the link owns one, each import makes
// its own. One thread at a time; the statements run on a pooled connection of that thread.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "database/database.h"
#include "database/sql_dialect.h"
#include "foundation/arrays.h"
#include "foundation/win_types.h"

class DATABASE;
class VEXA_DATABASE;

// One point of a torque curve, 24 bytes in Graph_Data: torque (double, in the test's units),
// angle (double), T (int32, the tester's time stamp), 4 reserved bytes written as 0; all
// little-endian.
struct GRAPH_VALUE {
  double Torque = 0;
  double Angle = 0;
  int32_t T = 0;
  void Clear() { *this = GRAPH_VALUE(); }
};
constexpr int GRAPH_VALUE_SIZE = 24;
// The Graph_Data blob of the points, in order, without a header.
QByteArray EncodeGraphData(const std::vector<GRAPH_VALUE> &points);

// What the application provides (installed at start-up, before any receiver works; tests install
// their own): a line for the main log, the stored-test notice for the main window
// (WM_STORED_TEST_TAKEN with the test's time) and the reset of every tester's received tool list
// after a tool was added (APP::ClearZRigReceivedTools). Each may be empty; each may be called on
// any thread. ClearReceivedTools runs when the run that added the tool has ended, so that it never
// waits for that run's own transaction.
struct ZRIG_RECEIVER_SERVICES {
  std::function<void(const QString &line)> Log;
  std::function<void(TIME64 testTime)> StoredTestTaken;
  std::function<void()> ClearReceivedTools;
};
void SetZRigReceiverServices(const ZRIG_RECEIVER_SERVICES &services);

// What became of a record; anything but TAKEN and REFUSED ends the run (the link ends its upload,
// an import stops reading), and the tester's last test id has not moved past the record.
enum class ZRIG_RECORD_RESULT {
  TAKEN,           // handled (stored, grouped, skipped or a duplicate): the next record may follow
  REFUSED,         // cannot be stored as it stands (see TakeRefusals): logged with the record's text,
                   // the last test id moved past it; the next record may follow
  BAD_DATE,        // the date in field 0 could not be read and the id gives no place to go on from
  BAD_TEST_ID,     // the test id is 0 or below, or below the id asked for
  SAVE_FAILED,     // a test, calibration group or curve could not be stored: retried next time
  CURVE_TOO_LONG,  // a curve grew past MAX_GRAPH_POINTS; nothing of it was stored
};

// One record taken apart without the database: its fields (a tracked curve record already named
// GRAPH), whether it is a curve record, its test time and the tester's id.
struct ZRIG_PARSED_RECORD {
  STRING_ARRAY Fields;
  bool IsGraph = false;
  bool DateRead = false;
  TIME64 TestTime;
  int32_t Id = 0;
};

class ZRIG_TEST_RECEIVER {
 public:
  // The fields of one record (trimmed, padded to 21 where the steps say).
  using RECORD_LIST = std::vector<STRING_ARRAY>;

  // The curve being received: texts of its first record (fields 2 to 6), its points, the tester's
  // id of its first record (stored as ZRig_Id) and the highest id it covers (the last test id
  // once the curve is stored).
  struct PENDING_TEST {
    TIME64 TestTime;
    QString WorkpieceComment;
    QString ToolSerialNumber;
    QString TargetName;
    QString Units;
    QString TransducerSerialNumber;
    int32_t FirstId = 0;
    int32_t LastId = 0;
    std::vector<int32_t> RecordIds;
    std::vector<GRAPH_VALUE> Points;
    void Reset() { *this = PENDING_TEST(); }
  };

  // The calibration tests of one run on one tool while they arrive. Open while FirstId > 0.
  struct CALIBRATION_GROUP {
    int32_t FirstId = -1;
    int32_t LastId = 0;
    QString ToolSerial;
    int32_t RepeatCount = 0;
    std::array<double, 10> Percentages{};
    std::array<int32_t, 10> StepCounts{};
    int32_t LastRepetition = 0;
    RECORD_LIST Records;
    bool IsOpen() const { return FirstId > 0; }
  };

  // One run (an upload, or one audit file): every statement of the receiver goes to one pooled
  // connection until the run ends. With oneTransaction the run is one transaction, committed by
  // End (each stored unit is then a savepoint within it; the tester's last test id moves once,
  // at the end, together with the rows); otherwise each stored unit is a transaction of its own.
  // Without a RUN each call makes a run of its own. On the receiver's thread; runs do not nest
  // (an inner one changes nothing).
  // A fault of the database as a whole (a full disk, a read-only file, an I/O error: DB_FAULT)
  // ends the run at once: the record that met it is not passed over, and a run transaction keeps
  // nothing. With faultsToldByCaller the fault's report goes to the log only: the caller tells
  // the user (Fault()).
  class RUN {
   public:
    explicit RUN(ZRIG_TEST_RECEIVER &receiver, bool oneTransaction = false, bool faultsToldByCaller = false);
    ~RUN();
    RUN(const RUN &) = delete;
    RUN &operator=(const RUN &) = delete;
    // Commits a run transaction, gives the connection back and then resets the testers' received
    // tool lists when a tool was added. False when the commit failed, or after a fault (a run
    // transaction is then rolled back). Called by the destructor.
    bool End();
    // Rolls a run transaction back and gives the connection back (an import the user cancelled);
    // the pending curve and calibration group are dropped. False when the run was no transaction.
    bool Rollback();
    // Whether the run's transaction began (a run asked to be one transaction that is not must
    // store nothing).
    bool IsTransaction() const;
    // The first fault of the database as a whole met by the run (NONE: none), kept after End.
    DB_FAULT Fault() const;

   private:
    // Gives the connection back, the fault noted first.
    void Release();
    ZRIG_TEST_RECEIVER &Receiver;
    VEXA_DATABASE *Connection = nullptr;
    bool Owner = false;
    bool WasToldByCaller = false;
    DB_FAULT EndFault = DB_FAULT::NONE;
  };

  // A record that was not stored although the run went on past it: refused for its contents
  // (an unreadable date, a value its column cannot hold), or, when failures are passed over, one
  // whose test, calibration or curve the database did not take.
  struct REFUSAL {
    int32_t Id = 0;
    QString Reason;
  };

  // Points a pending curve may hold; a peer that never ends a curve cannot grow memory further.
  static constexpr int32_t MAX_GRAPH_POINTS = 1000000;

  ZRIG_TEST_RECEIVER();
  ~ZRIG_TEST_RECEIVER();
  ZRIG_TEST_RECEIVER(const ZRIG_TEST_RECEIVER &) = delete;
  ZRIG_TEST_RECEIVER &operator=(const ZRIG_TEST_RECEIVER &) = delete;

  // One record of `length` bytes (code page 1252; fields split at byte 255, or at commas when it
  // has none). Length 0: no more records follow, the open calibration group is stored. The bytes
  // are copied; nothing is written to the caller's buffer.
  ZRIG_RECORD_RESULT OnTestRecordReceived(const char *record, int32_t length);
  // A record split by ParseRecord already (an import that looked at its id and date); the same
  // handling as OnTestRecordReceived. Its fields may be taken over.
  ZRIG_RECORD_RESULT OnParsedRecord(ZRIG_PARSED_RECORD &parsed);
  // Splits one record as OnTestRecordReceived does; false when it holds no field. knownDate: a
  // date text with its time, read already, taken when the record's date is that text.
  static bool ParseRecord(const char *record, int32_t length, ZRIG_PARSED_RECORD &parsed,
                          const std::pair<QString, TIME64> *knownDate = nullptr);
  // The values of the Tests row SaveTest writes for the fields (padded to 21), in its column
  // order, for its prepared insert. The angle limits are the record's target's, when it has some.
  static std::vector<SQL_VALUE> TestRowValues(STRING_ARRAY fields, TIME64 testTime, const QString &testerSerial,
                                              int32_t calibrationId, int16_t angleDirection,
                                              const std::array<double, 3> &angleLimits);
  // Stores one Tests row; a calibration id of 0 becomes a new one (1 + the largest), which the
  // caller then sees. The tester's last test id is not touched.
  bool SaveTest(STRING_ARRAY fields, int32_t &calibrationId);
  // Moves the tester's last_test_id forward to testId (never back), adding the tester's row when
  // it has none. False when the tester serial is empty or a statement failed. Inside a run's
  // transaction the highest id is held and written when the run ends (before its commit).
  bool StoreLastTestId(int32_t testId);
  // The serial number under which the following records are stored (at most 63 bytes as UTF-8).
  // Drops a pending curve and sets the calibration group to none without storing either.
  void SetTesterSerial(const QString &serial);
  void SetXl(bool xl) { Xl = xl; }
  // The effective torques of both set points (a value v >= 0 is v % of targetTorque, v < 0 the
  // torque -v) within 0.1 % of each other.
  static bool IsAtSetPoint(double recordSetPoint, double templatePercentage, double targetTorque);
  // Stores the records as one calibration (they carry the units of the first record that has
  // units). For the open group's own records the group ends and the last test id moves to the
  // last record's; a split-off of earlier records leaves the group open and the id where it is.
  // Only while a group is open. On failure nothing of it stays stored and the group is dropped.
  bool StoreCalibrationGroup(const RECORD_LIST &records, bool splitOff = false);
  // Stores the pending curve when it has points, with the last test id moved past it; the curve is
  // emptied in every case. False when storing failed.
  bool SaveGraphTest();
  // Drops a pending curve without storing it (the link, when it sends another command).
  void DropPendingGraph();
  // Sets the calibration group to none without storing it (a tester connects).
  void ResetCalibrationGroup();

  // The test id the caller asked for (an upload's F, an import's start id); a record with a lower
  // id ends the run. 0: none.
  void SetRequestedTestId(int32_t id) { RequestedId = id; }
  int32_t GetRequestedTestId() const { return RequestedId; }
  // The id of the last record that ended a run as BAD_TEST_ID or BAD_DATE (0 or below: it had
  // none; otherwise it came before the id asked for).
  int32_t GetStoppedAtId() const { return StoppedAtId; }
  // Whether a test, calibration or curve that the database does not take ends the run (the link:
  // it is asked for again next time) or is reported as refused while the run goes on past it
  // (an import, where it would fail again at every retry).
  void SetPassOverFailures(bool pass) { PassOverFailures = pass; }
  // The records refused since the last call, oldest first.
  std::vector<REFUSAL> TakeRefusals() { return std::exchange(Refusals, {}); }
  // A smaller cap than MAX_GRAPH_POINTS (tests).
  void SetGraphPointLimit(int32_t points) { GraphPointLimit = points; }

  const QString &GetTesterSerial() const { return TesterSerial; }
  bool IsXl() const { return Xl; }
  bool IsGraphPending() const { return GraphPending; }
  const PENDING_TEST &GetPendingTest() const { return Pending; }
  const CALIBRATION_GROUP &GetCalibrationGroup() const { return Group; }

 private:
  struct TOOL_INFO;
  class UNIT;
  struct STATEMENTS;
  // The per-record statements, prepared once on the run's connection and dropped with the run.
  STATEMENTS &Statements();

  DATABASE &Db();
  void Log(const QString &line) const;
  QString Model() const;
  // The record's handling from the id check on (zrig_test_receiver.cpp).
  ZRIG_RECORD_RESULT HandleRecord(STRING_ARRAY &fields, bool isGraph, TIME64 testTime, int32_t id);
  ZRIG_RECORD_RESULT EndOfRun();
  bool IsDuplicate(const STRING_ARRAY &fields, TIME64 testTime, int32_t id, bool &duplicate);
  ZRIG_RECORD_RESULT OnDuplicate(const STRING_ARRAY &fields, bool isGraph, int32_t id);
  bool ReadTool(const QString &serial, TOOL_INFO &tool);
  bool RegisterTool(const QString &serial);
  // Moves the last test id past a record that stores nothing: at once, or with the pending curve.
  bool PassRecord(int32_t id);
  // Writes the tester's last test id (forward only, adding its row when it has none).
  bool WriteLastTestId(const QString &serial, const QString &model, int32_t testId);
  // Writes a last test id held for the run's end; false when that failed (nothing is held after).
  bool WriteHeldLastTestId();
  bool SaveTestWithId(STRING_ARRAY &fields, int32_t id);
  // A calibration id as ::TakeCalibrationId gives it, through the prepared statement on SQLite.
  int32_t TakeCalibrationId(STATEMENTS &statements);
  bool ReadAngleLimits(const QString &target, int16_t &direction, std::array<double, 3> &limits);
  // Why the record's values cannot be stored as a Tests row (empty when they can).
  static QString ValueProblem(const STRING_ARRAY &fields);
  // Logs and notes a refused record, then moves the last test id past it.
  ZRIG_RECORD_RESULT Refuse(int32_t id, const QString &reason, const STRING_ARRAY &fields);
  // A test, calibration or curve the database did not take: false (the run ends) unless failures
  // are passed over; then its records are refused and the id moves to passId (none when 0).
  bool NotStored(const std::vector<int32_t> &ids, int32_t passId);
  // Calibration groups (zrig_calibration_group.cpp).
  bool StoreOpenGroup();
  bool HandleCalibrationRecord(STRING_ARRAY &fields, int32_t id, const TOOL_INFO &tool);
  int MatchingSetPoint(double setPoint, double targetTorque) const;
  void OpenGroup(const STRING_ARRAY &fields, int32_t id, const TOOL_INFO &tool);
  // Curves (zrig_graph_test.cpp).
  ZRIG_RECORD_RESULT HandleGraphRecord(const STRING_ARRAY &fields, TIME64 testTime, int32_t id);
  bool InsertGraphTest();

  QString TesterSerial;
  bool Xl = false;
  int32_t RequestedId = 0;
  int32_t StoppedAtId = 0;
  bool PassOverFailures = false;
  std::vector<REFUSAL> Refusals;
  int32_t GraphPointLimit = MAX_GRAPH_POINTS;
  bool GraphPending = false;
  PENDING_TEST Pending;
  // A stored curve is being sent again: its further records are duplicates too.
  bool DuplicateCurve = false;
  CALIBRATION_GROUP Group;
  // Field 13 of the last calibration record handled; outlives the group.
  double LastSetPoint = 0;

  // The current run's connection and whether it is one transaction.
  VEXA_DATABASE *RunConnection = nullptr;
  bool RunTransaction = false;
  bool ToolAdded = false;
  int UnitDepth = 0;
  std::unique_ptr<STATEMENTS> Prepared;
  // What a run's transaction keeps instead of asking the database again for every record; a
  // unit that is rolled back restores it as it was when the unit began.
  struct RUN_STATE {
    // The tester's last test id to write at the run's end, under the serial and model it was
    // asked for; held while HeldSerial is not empty.
    QString HeldSerial, HeldModel;
    int32_t HeldLastId = 0;
    // SQLite's largest calibration id stored (the run's transaction holds the write lock);
    // -1 when not read yet.
    int32_t LargestCalibrationId = -1;
  };
  RUN_STATE RunState;
  // The tools looked up in the run's transaction (an added tool is looked up again).
  QHash<QString, TOOL_INFO> KnownTools;
  // The date text of the record being handled and its time.
  std::pair<QString, TIME64> ParsedDate;
};
