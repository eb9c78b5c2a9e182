// Random: the device's one seedable general generator. Main thread only; a search thread that
// needs randomness takes a seed from here and makes its own generator.
#pragma once

#include <cstdint>
#include <random>

namespace quorvalle::engine {

class Random {
 public:
  explicit Random(uint64_t seed) : generator_(seed) {}

  // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty,
  // as the engine's integer range does.
  int range(int minInclusive, int maxExclusive);
  // Real number in [0, 1).
  double value();
  // A fair true or false.
  bool coin() { return range(0, 2) == 1; }
  uint64_t nextSeed() { return generator_(); }
  void reseed(uint64_t seed) { generator_.seed(seed); }

  std::mt19937_64& generator() { return generator_; }

 private:
  std::mt19937_64 generator_;
};

}  // namespace quorvalle::engine
