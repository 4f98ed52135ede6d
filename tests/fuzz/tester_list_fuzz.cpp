// The bench tester's list texts (templates, targets, tools; separator 255 or commas, quoted
// fields): every line read as each kind of record.
#include <QByteArrayView>

#include "instruments/tester_list_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QStringList lines =
      ZRIG_LIST::SplitLines(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
  for (const QString &line : lines) {
    TEMPLATE_DATA t;
    bool extended = false;
    ZRIG_LIST::ReadTemplateLine(line, t, &extended);
    TARGET_DATA target;
    ZRIG_LIST::ReadTargetLine(line, target);
    TOOL_DATA tool;
    ZRIG_LIST::ReadToolLine(line, tool);
  }
  return 0;
}
