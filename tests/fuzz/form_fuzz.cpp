// A certificate form template run on the recording device to its end, with its page cap and
// statement budget: loops are fed three passes, then left. A document past the page cap aborts
// (the replay of a template that never ends fails without the cap). The budget is a fifth of the
// program's so that one input stays well under a second in the instrumented build.
#include <QDir>
#include <QFile>
#include <cstdlib>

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
  form.SetStatementBudget(FORM::DEFAULT_STATEMENT_BUDGET / 5);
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
  if (device.Lines.count(QStringLiteral("startpage")) > FORM::MAX_PAGES) std::abort();
  return 0;
}
