#include "engine/random.h"

namespace quorvalle::engine {

// Our own mapping instead of std::uniform_int_distribution, whose output differs between standard
// libraries: a seeded game must draw the same letters everywhere.
int Random::range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const uint64_t span = uint64_t(int64_t(maxExclusive) - minInclusive);
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t draw;
  do draw = generator_();
  while (draw >= limit);
  return int(int64_t(minInclusive) + int64_t(draw % span));
}

double Random::value() { return double(generator_() >> 11) * (1.0 / 9007199254740992.0); }

}  // namespace quorvalle::engine
