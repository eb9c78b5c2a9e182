// The numbers round's flow rules that the scene script applies: when the clock ends the round,
// and the tile reveal's timing. Pure functions; any thread.
#pragma once

#include "rounds/numbers/number_pools.h"

namespace quorvalle::numbers {

// The numbers clock runs until the counter reaches 0 and then submits (the letters clock stops at
// 1 s).
inline bool numbersClockRunning(double timeCounter) { return timeCounter > 0; }

// The tile reveal: the first tile this long after the draw, then one every kRevealEvery.
inline constexpr double kRevealFirst = 0.001;
inline constexpr double kRevealEvery = 0.5;

}  // namespace quorvalle::numbers
