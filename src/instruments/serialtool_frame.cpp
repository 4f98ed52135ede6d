/*
 * Builds outgoing frames and reassembles incoming ones byte by byte. Feed gathers until the length
 * field is satisfied, and Frame then splits the header and checks the end of the frame. COMPLETE
 * says only that enough bytes came, so the caller must look at CrcOk and EtxOk before using the
 * payload.
 */
#include "instruments/serialtool_frame.h"

#include "foundation/crc16.h"

QByteArray BuildSerialToolFrame(char letter, uint8_t node, uint8_t sequence, const uint8_t *payload,
                                int length) {
  // A null payload is accepted only with length 0, which gives a bare 9-byte frame.
  if (length < 0 || length > 256 || (length > 0 && payload == nullptr)) return {};
  const int total = length + SERIALTOOL_FRAME_OVERHEAD;
  QByteArray frame(total, '\0');
  auto *b = reinterpret_cast<uint8_t *>(frame.data());
  b[0] = SERIALTOOL_STX;
  // The length counts the whole frame: 256 payload bytes give 265, or 0x0109, stored as 09 01.
  b[1] = uint8_t(total & 0xFF);
  b[2] = uint8_t(total >> 8);
  b[3] = sequence;
  b[4] = node;
  b[5] = uint8_t(letter);
  for (int i = 0; i < length; ++i) b[6 + i] = payload[i];
  const uint16_t crc = Crc16(b, unsigned(6 + length), 0xFFFF);
  b[6 + length] = uint8_t(crc & 0xFF);
  b[7 + length] = uint8_t(crc >> 8);
  b[8 + length] = SERIALTOOL_ETX;
  return frame;
}

QByteArray SERIALTOOL_FRAME::PayloadBytes() const {
  return QByteArray(reinterpret_cast<const char *>(Payload()), PayloadLength());
}

QByteArray SERIALTOOL_FRAME::Whole() const {
  return QByteArray(reinterpret_cast<const char *>(Bytes), Length);
}

SERIALTOOL_RECEIVER::RESULT SERIALTOOL_RECEIVER::Feed(uint8_t byte) {
  // A refused or complete frame is still readable until the next byte, which starts afresh
  // whether or not the caller reset.
  if (Received >= 3 &&
      (Expected < SERIALTOOL_MIN_FRAME || Expected > SERIALTOOL_MAX_FRAME || Received >= Expected))
    Received = 0;
  if (Received == 0 && byte != SERIALTOOL_STX) return MORE;
  Buffer[size_t(Received++)] = byte;
  if (Received < 3) return MORE;
  if (Received == 3) {
    // The length is known only from the third byte on, so Expected is stale before that.
    Expected = Buffer[1] | (Buffer[2] << 8);
    if (Expected < SERIALTOOL_MIN_FRAME || Expected > SERIALTOOL_MAX_FRAME) return BAD_LENGTH;
  }
  return Received == Expected ? COMPLETE : MORE;
}

SERIALTOOL_FRAME SERIALTOOL_RECEIVER::Frame() const {
  SERIALTOOL_FRAME f;
  f.Bytes = Buffer.data();
  f.Length = Received;
  // Below nine bytes the trailer offsets would be wrong, so both checks stay false.
  if (Received < SERIALTOOL_MIN_FRAME) return f;
  f.Sequence = Buffer[3];
  f.Node = Buffer[4];
  f.Letter = char(Buffer[5]);
  f.EtxOk = Buffer[size_t(Received - 1)] == SERIALTOOL_ETX;
  const uint16_t crc = Crc16(Buffer.data(), unsigned(Received - 3), 0xFFFF);
  f.CrcOk = Buffer[size_t(Received - 3)] == (crc & 0xFF) && Buffer[size_t(Received - 2)] == (crc >> 8);
  return f;
}
