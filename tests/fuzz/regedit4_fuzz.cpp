// REGEDIT4 text (UTF-16 or code page 1252) read into a sink that keeps nothing.
#include <QByteArray>

#include "foundation/regedit4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  size_t values = 0;
  const REG_IMPORT_SINK sink = [&values](const REG_IMPORT_VALUE &) { ++values; };
  ImportRegBytes(bytes, HKEY_CURRENT_USER, nullptr, sink);
  const QString base = QStringLiteral("Software\\Fuzz");
  ImportRegBytes(bytes, HKEY_CURRENT_USER, &base, sink);
  return 0;
}
