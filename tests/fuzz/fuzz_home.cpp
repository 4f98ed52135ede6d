// Every fuzz target runs in a private home (support/private_home.h), whether libFuzzer drives it
// or replay_main.cpp replays its corpus: libFuzzer calls LLVMFuzzerInitialize before the first
// input, and replay_main does the same. The home lives until the process exits.
#include "support/private_home.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // libFuzzer's own threads (the memory watch) run to the end: no wait for them at exit.
  static const PRIVATE_HOME home(PRIVATE_HOME::FRESH, 0);
  return home.IsValid() ? 0 : 1;
}
