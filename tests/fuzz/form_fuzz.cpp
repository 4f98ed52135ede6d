// A certificate form template run on the recording device to its end, with its page cap and
// statement budget: loops are fed three passes, then left.
#include <QDir>
#include <QFile>

#include "certificates/form.h"
#include "certificates/form_recording_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const QString path = QDir::temp().filePath(QStringLiteral("zep-fuzz-form-%1.txt").arg(getpid()));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  FORM_RECORDING_DEVICE device;
  FORM form;
  if (form.StartOnDC(&device, path)) {
    int passes = 0;
    while (!form.IsDone()) {
      if (form.InLoop() && form.LoopEnded() && ++passes >= 3) {
        form.FinishLoop();
        passes = 0;
      }
      form.Run();
    }
  }
  return 0;
}
