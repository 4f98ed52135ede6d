#pragma once
// What the benchmark programs share: the smoke switch CTest sets (ZEP_BENCH_SMOKE=1: each case
// once at a tiny size) and the best iteration of each case, kept for the ratio tables printed at
// the end (the machine may be shared; the shortest run is the least disturbed one).
#include <benchmark/benchmark.h>

#include <chrono>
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

}  // namespace BENCH
