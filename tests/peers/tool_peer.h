#pragma once
// The simulated serial tool (tests/peers/serial_tool.py) on a pseudo-terminal of its own, for the
// suites that run the serial-tool link against it; the process is killed when the object goes.
#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

// The memory of a simulated tool: its 32-byte records and the ring file the peer reads.
namespace TOOL_MEMORY {
// A test record ("BB"), local time; torque and target in N·m.
QByteArray TestRecord(int year, int month, int day, int hour, int minute, int second, float torque,
                      float target, int16_t angle = 0, int16_t angleTarget = 0, uint8_t unit = 0);
// A work-id record ("BC"): the work id in UTF-16LE and the four tolerances.
QByteArray WorkIdRecord(const QString &workId, uint8_t upper, uint8_t lower, uint8_t angleUpper,
                        uint8_t angleLower);
// Writes the ring (oldest and highest record id, the records by id) as the peer's "ring" file.
bool WriteRing(const QString &file, int first, int top, const std::map<int, QByteArray> &records);
}  // namespace TOOL_MEMORY

class TOOL_PEER {
 public:
  explicit TOOL_PEER(QJsonObject config);
  ~TOOL_PEER();
  TOOL_PEER(const TOOL_PEER &) = delete;
  TOOL_PEER &operator=(const TOOL_PEER &) = delete;
  bool Ready() const { return !Path.isEmpty(); }
  // The frames the program sent, in order ("<<" lines of the transcript), optionally only one letter.
  std::vector<QByteArray> FromProgram(char letter = 0) const;
  // What the peer did with the last frame the program sent, when that frame has this letter and
  // sequence number: ANSWERED once its whole answer is written, STALLED when no usable answer will
  // come in time; PENDING while it is not yet dealt with, or when the last frame is another.
  enum OUTCOME { PENDING, ANSWERED, STALLED };
  OUTCOME LastFrameOutcome(char letter, uint8_t sequence) const;
  QString Path;

 private:
  QString Transcript;
  QProcess Process;
};
