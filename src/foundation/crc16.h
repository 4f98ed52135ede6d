#pragma once
// The 16-bit CRC that guards the frames of both instrument protocols (the bench tester's TCP
// link and the serial tools): reflected polynomial 0xA001, and with the start value 0xFFFF that
// every sender and receiver passes, CRC-16/MODBUS. Stateless and table-driven; any thread.
#include <QByteArray>
#include <cstdint>

// Entry i is the CRC of the single byte i (no start value): 0x0000, 0xC0C1, 0xC181, ... 0x4040.
extern const uint16_t Crc16Table[256];

// The CRC after the bytes, continuing from start (0xFFFF for a new frame). A message fed in
// pieces gives the same result when each piece starts from the result of the one before.
// No bytes give start back; no final inversion.
uint16_t Crc16(const uint8_t *bytes, unsigned length, uint16_t start);
uint16_t Crc16(const QByteArray &bytes, uint16_t start);
