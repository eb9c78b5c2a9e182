// RangeDraw: how round logic asks for a random integer without knowing the generator. The scene
// passes a callable over the device's seedable generator (engine::Random::range), so a seeded
// device replays the same draws; tests pass scripted draws. Called on the caller's thread only.
#pragma once

#include <functional>

namespace quorvalle::rounds {

// Returns an integer in [minInclusive, maxExclusive), or minInclusive when the range is empty.
// The scene wires it as: [&random](int a, int b) { return random.range(a, b); }
using RangeDraw = std::function<int(int minInclusive, int maxExclusive)>;

}  // namespace quorvalle::rounds
