#pragma once
// The serial tools' frame: 0x02, total length (16-bit), sequence number, node, letter, payload,
// CRC-16/MODBUS over everything before it, 0x03 (numbers least significant byte first).
// SERIALTOOL_RECEIVER gathers frames from a byte stream; both are plain values used by one
// thread at a time.
#include <QByteArray>
#include <array>
#include <cstdint>

constexpr uint8_t SERIALTOOL_STX = 0x02;
constexpr uint8_t SERIALTOOL_ETX = 0x03;
constexpr int SERIALTOOL_FRAME_OVERHEAD = 9;
constexpr int SERIALTOOL_MIN_FRAME = SERIALTOOL_FRAME_OVERHEAD;
constexpr int SERIALTOOL_MAX_FRAME = 32768;  // the receive buffer

// The whole frame; an empty array for a payload longer than 256 bytes or a negative length.
QByteArray BuildSerialToolFrame(char letter, uint8_t node, uint8_t sequence, const uint8_t *payload,
                                int length);

// A complete frame as received, with the checks of its integrity already made.
struct SERIALTOOL_FRAME {
  const uint8_t *Bytes = nullptr;
  int Length = 0;
  uint8_t Sequence = 0;
  uint8_t Node = 0;
  char Letter = 0;
  bool EtxOk = false;
  bool CrcOk = false;

  const uint8_t *Payload() const { return Bytes + 6; }
  int PayloadLength() const { return Length - SERIALTOOL_FRAME_OVERHEAD; }
  QByteArray PayloadBytes() const;
  QByteArray Whole() const;
  // The two CRC bytes as they stand in the frame.
  uint8_t CrcLow() const { return Bytes[Length - 3]; }
  uint8_t CrcHigh() const { return Bytes[Length - 2]; }
};

// Gathers one frame at a time. Bytes before a 0x02 are dropped. A length field outside
// 9..32768 is refused as soon as the third byte is in, so a frame never runs past the buffer.
class SERIALTOOL_RECEIVER {
 public:
  enum RESULT { MORE, COMPLETE, BAD_LENGTH };

  RESULT Feed(uint8_t byte);
  // The frame after COMPLETE; valid until the next Feed or Reset.
  SERIALTOOL_FRAME Frame() const;
  // The bytes gathered so far (for the log).
  const uint8_t *Gathered() const { return Buffer.data(); }
  int Count() const { return Received; }
  void Reset() { Received = 0; }

 private:
  std::array<uint8_t, SERIALTOOL_MAX_FRAME> Buffer{};
  int Received = 0;
  int Expected = 0;
};
