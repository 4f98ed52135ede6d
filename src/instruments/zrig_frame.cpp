/*
 * Builds and checks the tester's frames and gathers received bytes into one. A frame goes out
 * through Build; what comes back passes byte by byte through Feed, then Check compares it with the
 * expected sequence number and letter. After COMPLETE or FRAMING_ERROR the reader must be Reset
 * before the next byte.
 */
#include "instruments/zrig_frame.h"

#include "foundation/crc16.h"

namespace ZRIG_FRAME {

uint8_t NextSequence(uint8_t seq) { return seq >= 63 ? 1 : uint8_t(seq + 1); }

QByteArray Build(uint8_t seq, char letter, QByteArrayView payload) {
  // A 36-byte payload gives 44, counting both end marks and the CRC.
  const int length = int(payload.size()) + OVERHEAD;
  QByteArray frame;
  frame.reserve(length);
  frame.append(char(STX));
  frame.append(char(length & 0xFF));
  frame.append(char((length >> 8) & 0xFF));
  frame.append(char(seq));
  frame.append(letter);
  frame.append(payload.data(), payload.size());
  const uint16_t crc =
      Crc16(reinterpret_cast<const uint8_t *>(frame.constData()), unsigned(frame.size()), 0xFFFF);
  frame.append(char(crc & 0xFF));
  frame.append(char(crc >> 8));
  frame.append(char(ETX));
  return frame;
}

CHECK Check(QByteArrayView frame, uint8_t seq, char letter) {
  const auto *b = reinterpret_cast<const uint8_t *>(frame.data());
  const qsizetype n = frame.size();
  // Short frames must be ruled out first, since bytes 3, 4 and n - 3 are read below.
  if (n < MIN_LENGTH) return CHECK::BAD_END;
  if (b[3] != seq) return CHECK::BAD_SEQUENCE;
  if (b[n - 1] != ETX) return CHECK::BAD_END;
  if (char(b[4]) != letter) return CHECK::BAD_LETTER;
  const uint16_t crc = Crc16(b, unsigned(n - 3), 0xFFFF);
  if (crc != uint16_t(b[n - 3] | (b[n - 2] << 8))) return CHECK::BAD_CRC;
  return CHECK::GOOD;
}

}  // namespace ZRIG_FRAME

ZRIG_FRAME_READER::RESULT ZRIG_FRAME_READER::Feed(uint8_t byte) {
  if (Count == 0 && byte != ZRIG_FRAME::STX) return RESULT::MORE;
  Buffer[Count++] = char(byte);
  if (Count == 3) {
    Length = uint8_t(Buffer[1]) | (uint8_t(Buffer[2]) << 8);
    // The upper bound keeps Count inside Buffer, which holds MAX_LENGTH bytes.
    if (Length < ZRIG_FRAME::MIN_LENGTH || Length > ZRIG_FRAME::MAX_LENGTH) return RESULT::FRAMING_ERROR;
  }
  if (Count >= 3 && Count == Length) return RESULT::COMPLETE;
  return RESULT::MORE;
}
