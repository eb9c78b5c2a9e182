#include "engine/timers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvalle::engine {
namespace {

// The tile reveal: first step 0.001 s after the start, then every 0.5 s, cancelled after nine.
TEST(Timers, RevealScheduleAtSixtyFramesASecond) {
  TimerSet timers;
  double now = 0;
  std::vector<double> at;
  TimerHandle reveal;
  reveal = timers.repeat(0.001, 0.5, [&] {
    at.push_back(now);
    if (at.size() == 9) reveal.cancel();
  });
  const double dt = 1.0 / 60;
  for (int f = 0; f < 600; ++f) {
    now += dt;
    timers.advance(dt);
  }
  ASSERT_EQ(at.size(), 9u);
  EXPECT_NEAR(at[0], dt, 1e-9);  // the first frame after starting
  for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i], 0.001 + 0.5 * double(i), dt) << i;
  EXPECT_FALSE(reveal.active());
  EXPECT_EQ(timers.running(), 0u);
}

TEST(Timers, LongFrameRunsEveryDueStepInOrder) {
  TimerSet timers;
  int steps = 0;
  auto h = timers.repeat(0.001, 0.5, [&] { ++steps; });
  timers.advance(1.2);  // due at 0.001, 0.501, 1.001
  EXPECT_EQ(steps, 3);
}

TEST(Timers, DroppingOrReassigningTheHandleCancels) {
  TimerSet timers;
  int a = 0, b = 0;
  {
    auto h = timers.repeat(0, 0.1, [&] { ++a; });
    timers.advance(0.05);
  }
  timers.advance(1);
  EXPECT_EQ(a, 1);

  TimerHandle h = timers.repeat(0, 0.1, [&] { ++a; });
  h = timers.repeat(0, 0.1, [&] { ++b; });  // the first timer stops
  timers.advance(0.05);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

TEST(Timers, CancelAllStopsEveryTimerAndLeavesHandlesHarmless) {
  TimerSet timers;
  int n = 0;
  auto h = timers.repeat(0, 0.1, [&] { ++n; });
  timers.cancelAll();
  timers.advance(1);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(h.active());
  h.cancel();  // cancelling after the set stopped it does nothing
}

}  // namespace
}  // namespace quorvalle::engine
