/*
 * Pins the clock's edge: it runs at 0.01 and stops at 0, or below when a frame oversteps.
 */
#include "rounds/numbers/numbers_flow.h"

#include <gtest/gtest.h>

namespace quorvalle::numbers {
namespace {

TEST(NumbersClock, SubmitsAtZeroNotAtOne) {
  EXPECT_TRUE(numbersClockRunning(1.0));
  EXPECT_TRUE(numbersClockRunning(0.01));
  EXPECT_FALSE(numbersClockRunning(0.0));
  EXPECT_FALSE(numbersClockRunning(-0.016));
}

}  // namespace
}  // namespace quorvalle::numbers
