/*
 * Setting and advancing the fake time moves Now and TickMs together, 90 seconds being 90000 ticks,
 * until ClearFake restores real time.
 */
#include "foundation/clock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeTimeMovesOnlyWhenTold) {
  CLOCK::SetFakeNow(TIME64(1700000000));
  EXPECT_EQ(CLOCK::Now(), TIME64(1700000000));
  const uint64_t tick = CLOCK::TickMs();
  CLOCK::AdvanceFake(90);
  EXPECT_EQ(CLOCK::Now(), TIME64(1700000090));
  EXPECT_EQ(CLOCK::TickMs() - tick, 90000u);
  CLOCK::ClearFake();
  EXPECT_GT(CLOCK::Now().Seconds, 1700000000);
}
