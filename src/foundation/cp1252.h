#pragma once
// Windows code page 1252 of our own: every byte decodes as Windows does (0x80-0x9F included,
// the five unassigned bytes to the C1 control of the same number); a character with no byte
// encodes as '?'. Stateless; any thread.
#include <QByteArray>
#include <QString>

namespace CP1252 {
char16_t DecodeByte(unsigned char byte);
// The byte for a character, or '?' when code page 1252 has none.
char EncodeChar(char16_t ch);
QString Decode(QByteArrayView bytes);
QByteArray Encode(QStringView text);
}  // namespace CP1252
