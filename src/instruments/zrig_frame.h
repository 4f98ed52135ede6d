#pragma once
// The bench tester's frame: 0x02, length (uint16, whole frame), sequence number (1..63), command
// letter, payload, CRC-16/MODBUS over everything before it (uint16), 0x03; little-endian. Build
// makes one; ZRIG_FRAME_READER gathers one from bytes as they come. Stateless helpers and a
// reader owned by the exchange engine; no threads of their own.
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace ZRIG_FRAME {
constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;
constexpr int OVERHEAD = 8;
// The most the program puts in one frame, and the bounds of a frame it accepts.
constexpr int MAX_SENT_PAYLOAD = 247;
constexpr int MIN_LENGTH = 8;
constexpr int MAX_LENGTH = 32768;

// The number after seq: 1 to 63, then 1 again.
uint8_t NextSequence(uint8_t seq);
QByteArray Build(uint8_t seq, char letter, QByteArrayView payload);

// What is wrong with a complete frame, tested in this order.
enum class CHECK { GOOD, BAD_SEQUENCE, BAD_END, BAD_LETTER, BAD_CRC };
CHECK Check(QByteArrayView frame, uint8_t seq, char letter);
inline QByteArrayView Payload(QByteArrayView frame) { return frame.sliced(5, frame.size() - OVERHEAD); }
}  // namespace ZRIG_FRAME

class ZRIG_FRAME_READER {
 public:
  enum class RESULT { MORE, COMPLETE, FRAMING_ERROR };
  // Bytes before a 0x02 are dropped; a length outside MIN_LENGTH..MAX_LENGTH is a framing error.
  RESULT Feed(uint8_t byte);
  void Reset() { Count = 0; }
  int32_t GetCount() const { return Count; }
  QByteArrayView Frame() const { return QByteArrayView(Buffer.constData(), Count); }

 private:
  QByteArray Buffer = QByteArray(ZRIG_FRAME::MAX_LENGTH, '\0');
  int32_t Count = 0;
  int32_t Length = 0;
};
