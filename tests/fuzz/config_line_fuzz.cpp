// The key=value reader's line splitting, in both comment modes, over every line of the input.
#include <QString>

#include "certificates/configfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
  for (QStringView line : QStringView(text).split(u'\n')) {
    CONFIG_STATEMENT statement;
    SplitConfigLine(line, true, true, statement);
    SplitConfigLine(line, false, false, statement);
  }
  return 0;
}
