// A certificate form template run on the recording device to its end, with its page cap and
// statement budget: loops are fed three passes, then left. A document past the page cap aborts
// (the replay of a template that never ends fails without the cap). The budget is a hundredth of
// the program's (a certificate needs a few thousand statements), and so is the budget of expanded
// variable references, so that one input stays under a second in the instrumented build.
#include <QDir>
#include <QFile>
#include <cstdlib>

#include "certificates/form.h"
#include "certificates/form_recording_device.h"

namespace {

// Counts the pages the template starts (each page break restarts it from the top).
class COUNTING_FORM : public FORM {
 public:
  int Restarts = 0;
  void Restart(bool run) override {
    ++Restarts;
    FORM::Restart(run);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const QString path = QDir::temp().filePath(QStringLiteral("zep-fuzz-form-%1.txt").arg(getpid()));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  FORM_RECORDING_DEVICE device;
  COUNTING_FORM form;
  form.SetStatementBudget(FORM::DEFAULT_STATEMENT_BUDGET / 100);
  form.SetExpansionBudget(FORM::DEFAULT_EXPANSION_BUDGET / 100);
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
  // The cap refuses the restart after MAX_PAGES pages; one more call is that refusal.
  if (form.Restarts > FORM::MAX_PAGES + 1) std::abort();
  return 0;
}
