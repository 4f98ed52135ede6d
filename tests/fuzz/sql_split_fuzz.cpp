// The schema script splitter over arbitrary text.
#include <QString>

#include "database/sql_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SQL_SCRIPT::SplitStatements(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
  return 0;
}
