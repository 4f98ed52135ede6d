/*
 * Runs a Python script as a simulated tool and reports what passed between it and the program
 * under test. The constructor hands the script a JSON config and takes the terminal path from its
 * first output line. After that the transcript file is the only source: the queries read it from
 * the start on each call and keep no position, so they can be repeated while the peer is still
 * writing. The TOOL_MEMORY functions are separate from the process; they build 32-byte records and
 * store them as JSON.
 */
#include "peers/tool_peer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <atomic>
#include <cstring>

#include "support/test_env.h"
#include "test_paths.h"

TOOL_PEER::TOOL_PEER(QJsonObject config) {
  // A folder of its own: several peers may run at once.
  static std::atomic<int> count{0};
  const QString dir = TEST_ENV::MakeTempDir(QStringLiteral("peer%1").arg(++count));
  Transcript = dir + QStringLiteral("/transcript.txt");
  config[QStringLiteral("transcript")] = Transcript;
  const QString configFile = dir + QStringLiteral("/config.json");
  QFile f(configFile);
  // A failure here or further down leaves Path empty, which makes Ready() false; the constructor
  // reports nothing else.
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QJsonDocument(config).toJson());
  f.close();
  Process.start(QStringLiteral("python3"), {QStringLiteral(ZEP_PEERS_DIR "/serial_tool.py"), configFile});
  QDeadlineTimer limit(20000);
  QByteArray out;
  // Waiting in slices of 100 ms lets the loop notice an exited process early instead of sitting
  // out the 20 seconds.
  while (!out.contains('\n') && !limit.hasExpired() && Process.state() != QProcess::NotRunning) {
    Process.waitForReadyRead(100);
    out += Process.readAllStandardOutput();
  }
  // "PTY /dev/pts/5\n" gives "/dev/pts/5".
  if (out.startsWith("PTY ")) Path = QString::fromLocal8Bit(out.mid(4).trimmed());
}

TOOL_PEER::~TOOL_PEER() {
  Process.kill();
  Process.waitForFinished(5000);
}

std::vector<QByteArray> TOOL_PEER::FromProgram(char letter) const {
  std::vector<QByteArray> frames;
  QFile f(Transcript);
  if (!f.open(QIODevice::ReadOnly)) return frames;
  for (const QByteArray &line : f.readAll().split('\n')) {
    if (!line.startsWith("<< ")) continue;
    const QByteArray frame = QByteArray::fromHex(line.mid(3));
    // The size check comes first, so that reading byte 5 stays inside the frame.
    if (frame.size() >= 9 && (letter == 0 || frame[5] == letter)) frames.push_back(frame);
  }
  return frames;
}

TOOL_PEER::OUTCOME TOOL_PEER::LastFrameOutcome(char letter, uint8_t sequence) const {
  QFile f(Transcript);
  if (!f.open(QIODevice::ReadOnly)) return PENDING;
  QList<QByteArray> lines = f.readAll().split('\n');
  lines.removeLast();  // empty, or a line still being written
  QByteArray last;
  OUTCOME outcome = PENDING;
  for (const QByteArray &line : lines) {
    if (line.startsWith("<< ")) {
      last = QByteArray::fromHex(line.mid(3));
      // A newer frame cancels the outcome of the one before it, so an earlier "# sent" is not
      // credited to it.
      outcome = PENDING;
    } else if (line == "# sent") {
      outcome = ANSWERED;
    } else if (line.startsWith("# stall")) {
      outcome = STALLED;
    }
  }
  // The cast matters where char is signed: sequence 200 would otherwise compare as -56.
  if (last.size() < 9 || last[5] != letter || uint8_t(last[3]) != sequence) return PENDING;
  return outcome;
}

QByteArray TOOL_MEMORY::TestRecord(int year, int month, int day, int hour, int minute, int second,
                                   float torque, float target, int16_t angle, int16_t angleTarget,
                                   uint8_t unit) {
  QByteArray r(32, '\0');
  r[0] = 'B';
  r[1] = 'B';
  r[2] = char(second);
  r[3] = char(minute);
  r[4] = char(hour);
  r[5] = char(day);
  r[6] = char(month);
  // One byte holds the years since 2000: 2024 is stored as 24.
  r[7] = char(year - 2000);
  std::memcpy(r.data() + 8, &torque, 4);
  std::memcpy(r.data() + 12, &target, 4);
  std::memcpy(r.data() + 20, &angle, 2);
  std::memcpy(r.data() + 22, &angleTarget, 2);
  r[24] = char(unit);
  return r;
}

QByteArray TOOL_MEMORY::WorkIdRecord(const QString &workId, uint8_t upper, uint8_t lower, uint8_t angleUpper,
                                     uint8_t angleLower) {
  QByteArray r(32, '\0');
  r[0] = 'B';
  r[1] = 'C';
  // Takes at most 8 UTF-16 units, low byte first, into bytes 8 to 23; "A1" becomes 41 00 31 00 and
  // the rest stays zero.
  for (int k = 0; k < workId.size() && k < 8; ++k) {
    r[8 + 2 * k] = char(workId[k].unicode() & 0xFF);
    r[9 + 2 * k] = char(workId[k].unicode() >> 8);
  }
  r[28] = char(upper);
  r[29] = char(lower);
  r[30] = char(angleUpper);
  r[31] = char(angleLower);
  return r;
}

bool TOOL_MEMORY::WriteRing(const QString &file, int first, int top,
                            const std::map<int, QByteArray> &records) {
  QJsonObject list;
  for (const auto &[id, bytes] : records) list[QString::number(id)] = QString::fromLatin1(bytes.toHex());
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(QJsonDocument(QJsonObject{{"first", first}, {"top", top}, {"records", list}}).toJson());
  return true;
}
