// A bench tester's audit file read a line at a time, as the audit import reads it: each line split
// into its record and, when its date reads, the values of the Tests row it would be stored as.
#include <array>

#include "instruments/zrig_test_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
  qsizetype start = 0;
  while (start < file.size()) {
    qsizetype end = file.indexOf('\n', start);
    if (end < 0) end = file.size();
    QByteArray line = file.mid(start, end - start);
    start = end + 1;
    while (line.endsWith('\r')) line.chop(1);
    ZRIG_PARSED_RECORD parsed;
    if (!ZRIG_TEST_RECEIVER::ParseRecord(line.constData(), int32_t(line.size()), parsed) || !parsed.DateRead)
      continue;
    const std::array<double, 3> limits{1.5, 2.5, 0.5};
    (void)ZRIG_TEST_RECEIVER::TestRowValues(parsed.Fields, parsed.TestTime, QStringLiteral("12345"), parsed.Id, 1,
                                            limits);
    (void)ZRIG_TEST_RECEIVER::TestRowValues(parsed.Fields, parsed.TestTime, QStringLiteral("12345"), 0, 0, limits);
  }
  return 0;
}
