/*
 * Answers time queries from one of two sources: the chrono clocks, or a shared atomic millisecond
 * count while the fake flag is set. AdvanceFake moves only that count, so it does not show in the
 * answers while the flag is down.
 */
#include "foundation/clock.h"

#include <atomic>
#include <chrono>

namespace CLOCK {
namespace {
std::atomic<bool> FakeSet{false};
std::atomic<int64_t> FakeMs{0};
}  // namespace

int64_t NowMs() {
  if (FakeSet.load(std::memory_order_acquire)) return FakeMs.load(std::memory_order_acquire);
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TIME64 Now() {
  const int64_t ms = NowMs();
  // Rounds down before 1970 too: -1 ms gives second -1, where plain division would give 0.
  return TIME64(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
}

uint64_t TickMs() {
  if (FakeSet.load(std::memory_order_acquire)) return uint64_t(FakeMs.load(std::memory_order_acquire));
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetFakeNow(TIME64 now) {
  // The time is stored before the flag, so a thread that sees the flag also sees this time.
  FakeMs.store(now.Seconds * 1000, std::memory_order_release);
  FakeSet.store(true, std::memory_order_release);
}

void AdvanceFake(int64_t seconds) { FakeMs.fetch_add(seconds * 1000, std::memory_order_acq_rel); }
void ClearFake() { FakeSet.store(false, std::memory_order_release); }
bool IsFake() { return FakeSet.load(std::memory_order_acquire); }

}  // namespace CLOCK
