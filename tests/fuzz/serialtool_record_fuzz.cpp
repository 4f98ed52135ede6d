// The serial tool's stored-test and live records: the input cut into 32-byte records (and one
// short tail), each classified and read as the test it would store.
#include <QByteArray>

#include "instruments/serialtool_download.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  for (qsizetype at = 0; at < bytes.size(); at += SERIAL_RECORD::SIZE) {
    const QByteArray record = bytes.mid(at, SERIAL_RECORD::SIZE);
    (void)SERIAL_RECORD::Kind(record);
    SERIAL_RECORD::TEST_FIELDS fields;
    if (SERIAL_RECORD::ReadTest(record, fields)) (void)SERIAL_RECORD::UnitName(fields.UnitIndex);
  }
  return 0;
}
