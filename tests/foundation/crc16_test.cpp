/*
 * Checks the table-driven CRC against a bitwise one. The last argument is the running value and
 * nothing is applied at the end, so the result of one piece is the start value for the next, and
 * empty input returns the start value unchanged.
 */
#include "foundation/crc16.h"

#include <gtest/gtest.h>

namespace {

// Bit-at-a-time reflected CRC, written from the polynomial alone: the oracle for the table.
uint16_t BitwiseCrc(const uint8_t *p, size_t n, uint16_t crc) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}

TEST(Crc16, CheckValueAndEmptyInput) {
  const QByteArray check("123456789");
  EXPECT_EQ(Crc16(check, 0xFFFF), 0x4B37);
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t *>(check.constData()), 9, 0xFFFF), 0x4B37);
  EXPECT_EQ(Crc16(QByteArray(), 0xFFFF), 0xFFFF);
  EXPECT_EQ(Crc16(nullptr, 0, 0x1234), 0x1234);
}

TEST(Crc16, TableMatchesBitwiseComputation) {
  EXPECT_EQ(Crc16Table[0], 0x0000);
  EXPECT_EQ(Crc16Table[1], 0xC0C1);
  EXPECT_EQ(Crc16Table[2], 0xC181);
  EXPECT_EQ(Crc16Table[255], 0x4040);
  for (int i = 0; i < 256; ++i) {
    const uint8_t b = uint8_t(i);
    // A table entry is the CRC of its own index as a single byte, started from 0.
    EXPECT_EQ(Crc16Table[i], BitwiseCrc(&b, 1, 0)) << i;
  }
}

TEST(Crc16, PiecesGiveTheWholeResult) {
  QByteArray frame;
  for (int i = 0; i < 300; ++i) frame.append(char((i * 37 + 11) & 0xFF));
  const uint16_t whole = Crc16(frame, 0xFFFF);
  EXPECT_EQ(whole,
            BitwiseCrc(reinterpret_cast<const uint8_t *>(frame.constData()), size_t(frame.size()), 0xFFFF));
  // Cuts at 0 and 300 make one of the pieces empty.
  for (int cut : {0, 1, 2, 150, 299, 300}) {
    const uint16_t first = Crc16(frame.left(cut), 0xFFFF);
    EXPECT_EQ(Crc16(frame.mid(cut), first), whole) << cut;
  }
}

}  // namespace
