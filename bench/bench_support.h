#pragma once
// What the benchmark programs share: the private home every main makes first (PRIVATE_HOME,
// tests/support/private_home.h: its own HOME, XDG folders, TMPDIR, data folder and data sources,
// so that a benchmark never touches the user's "VornZEP2" data source or files), the smoke switch
// CTest sets (ZEP_BENCH_SMOKE=1: each case once at a tiny size) and the best iteration of each
// case, kept for the ratio tables printed at the end (the machine may be shared; the shortest run
// is the least disturbed one).
#include <benchmark/benchmark.h>

#include "support/private_home.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace BENCH {

inline bool Smoke() {
  const char *s = std::getenv("ZEP_BENCH_SMOKE");
  return s && *s && std::strcmp(s, "0") != 0;
}

using CLOCK_TYPE = std::chrono::steady_clock;

// The shortest time seen of each named case, in seconds.
inline std::map<std::string, double> Seconds;

// Reports the iteration's time to the benchmark (manual time) and keeps the best per name.
inline void Record(benchmark::State &state, const char *name, CLOCK_TYPE::time_point start) {
  const double s = std::chrono::duration<double>(CLOCK_TYPE::now() - start).count();
  state.SetIterationTime(s);
  const auto found = Seconds.find(name);
  if (found == Seconds.end() || s < found->second) Seconds[name] = s;
}

// Prints every recorded case against the baseline case: its best time, the baseline's and the
// ratio. Nothing when the baseline did not run.
inline void PrintRatiosTo(const std::string &base, const char *baseColumn, int rows, const char *what) {
  if (!Seconds.count(base)) return;
  std::printf("\n%-42s %9s %9s %6s  (%d %s, best of each)\n", "case", "ms", baseColumn, "ratio", rows, what);
  for (const auto &[name, seconds] : Seconds) {
    if (name == base) continue;
    std::printf("%-42s %9.1f %9.1f %6.2f\n", name.c_str(), seconds * 1e3, Seconds[base] * 1e3,
                seconds / Seconds[base]);
  }
}

}  // namespace BENCH
