#pragma once
// SERIALTOOL_DOWNLOAD: what happens with identified serial tools: each is entered in the tools
// table, and a synchronisation sets its clock, finds the records new since the last download,
// fetches them one by one with 'F' and stores each test in Tests. Owned by the serial-tool
// manager and shared by all its port interfaces; every call comes from a port thread (or the UI
// thread for SynchronizeTools) with the interface lock released: the tool's fields are copied
// under the lock, SQL runs outside it on a pooled connection, and the outcome is applied under
// the lock again.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <mutex>

#include "database/db_fault.h"
#include "foundation/win_types.h"
#include "instruments/serialtool_services.h"

class DATABASE;
class SERIALTOOL_INTERFACE;

// The stored-test records of a tool's ring, as the 'F' reply carries them.
namespace SERIAL_RECORD {
constexpr int SIZE = 32;
enum KIND { TEST, WORK_ID, END_OF_DATA, ERASED, OTHER };
// What a 32-byte record is: "BB" with a month (a test), "BC", 0xFF 0xFF, 0x00 0x00, or other.
KIND Kind(const QByteArray &record);
// The fields of a test record (and of a live result, which begins with one).
struct TEST_FIELDS {
  TIME64 Time;                   // local time of the record's date
  float Torque = 0, Target = 0;  // N·m; the torque negative when anticlockwise
  int16_t Angle = 0, AngleTarget = 0;
  uint8_t UnitIndex = 0;
};
// False when the record is shorter than 32 bytes or its date names no real moment.
bool ReadTest(const QByteArray &record, TEST_FIELDS &fields);
// The name of the unit at that index of the torque-unit table; N·m past the table.
QString UnitName(uint8_t index);
}  // namespace SERIAL_RECORD

class SERIALTOOL_DOWNLOAD : public SERIALTOOL_IDENTITY_HANDLER {
 public:
  // The settings must outlive this object (the manager owns both).
  explicit SERIALTOOL_DOWNLOAD(const SERIALTOOL_SETTINGS &settings) : Settings(settings) {}

  void RegisterTool(SERIALTOOL_INTERFACE &port, const QString &serialNumber, const QString &modelNumber,
                    uint8_t softwareVersion) override;
  void StartDownload(SERIALTOOL_INTERFACE &port, const QString &serialNumber) override {
    SynchronizeTools(port, serialNumber);
  }
  void OnLastDataIdReply(SERIALTOOL_INTERFACE &port, uint8_t node, const QByteArray &payload) override;
  void OnStoredDataReply(SERIALTOOL_INTERFACE &port, uint8_t node, const QByteArray &payload,
                         int frameLength) override;

  // Starts a download run of the tool with that serial number (ASCII case ignored), or of every
  // identified tool of the port when it is empty: 'Y', 'X' with the PC's time, then 'f'.
  static void SynchronizeTools(SERIALTOOL_INTERFACE &port, const QString &serialNumber);

 private:
  struct STEP;
  // Each answers false when the step could not be taken; a fault of the database as a whole
  // (a full disk, a read-only file...) is put in fault, told by the caller in one message.
  bool StoreTest(STEP &step, DB_FAULT &fault);
  bool VerifyTest(STEP &step, DB_FAULT &fault);
  bool PassOver(STEP &step, DB_FAULT &fault);
  bool StoreTestOn(DATABASE &db, STEP &step);
  static bool MoveLastDataId(DATABASE &db, const STEP &step);
  // Tells the main window about the tool's tests this run passed over, if any.
  void ReportNotSaved(const QString &serialNumber);
  QString TreePath(const QString &serialNumber, const QString &workId);
  void Notify(unsigned message, uint64_t wParam = 0, int64_t lParam = 0, const QString &path = {});
  void Log(const QString &text);

  const SERIALTOOL_SETTINGS &Settings;
  // Tools identified on two ports at once must not both add the unassigned department.
  std::mutex RegisterLock;
  // Per tool serial, the tests of its current run that were passed over.
  std::mutex NotSavedLock;
  QHash<QString, QStringList> NotSaved;
};
