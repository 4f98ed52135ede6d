// The tester's transducer list lines: each decoded into a record and read as the row it would
// write; the row is written back into a record as the program's own list would.
#include <QByteArrayView>

#include "instruments/tester_list_records.h"
#include "instruments/transducer_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QStringList lines =
      ZRIG_LIST::SplitLines(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
  for (const QString &line : lines) {
    const TRANSDUCER_EDATA record(line);
    const TRANSDUCER_DATA row = TRANSDUCER_DATA::FromRecord(record);
    TRANSDUCER_EDATA back;
    row.ToRecord(back);
    (void)back.GetHexText();
    for (int i = 0; i < 6; ++i) (void)record.GetValue(i);
    (void)record.GetFirstDate();
  }
  return 0;
}
