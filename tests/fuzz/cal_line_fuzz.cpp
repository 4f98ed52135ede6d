// The calibration tester's bytes: cut into reads at the input's own byte values, assembled into
// lines, each line read as a value with units.
#include <QByteArrayView>

#include "certificates/cal_line_assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CAL_LINE_ASSEMBLER assembler;
  size_t at = 0;
  while (at < size) {
    const size_t chunk = 1 + (data[at] % 64);
    const size_t n = chunk < size - at ? chunk : size - at;
    assembler.Append(QByteArrayView(reinterpret_cast<const char *>(data + at), qsizetype(n)));
    at += n;
    while (assembler.HasLine()) ParseCalibrationLine(assembler.TakeLine(), u"N·m");
  }
  return 0;
}
