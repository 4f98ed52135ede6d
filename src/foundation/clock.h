#pragma once
// The clock seam: the current time and a millisecond tick that logs, parsers, the connection
// pool and timers read, and that tests can fix or move. Any thread.
#include "foundation/win_types.h"

namespace CLOCK {
// Seconds since 1970 UTC: the system clock, or the fake time when one is set.
TIME64 Now();
// Milliseconds since 1970 UTC (same source as Now).
int64_t NowMs();
// A millisecond tick that only moves forward (GetTickCount's role); follows the fake time too.
uint64_t TickMs();

void SetFakeNow(TIME64 now);
void AdvanceFake(int64_t seconds);
void ClearFake();
bool IsFake();
}  // namespace CLOCK
