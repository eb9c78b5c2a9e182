/*
 * Finds the device's calculation by building candidate texts and evaluating each one. The first
 * pass joins ordered pairs of tiles; each later pass puts one more tile in front of a bracketed
 * text kept from the pass before, up to six tiles. `weigh` updates the running result, keeps the
 * text for the next pass and ends the loops on an exact hit.
 */
#include "rounds/numbers/testing/literal_calculation_search.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "rounds/numbers/calculation.h"

namespace quorvalle::numbers {

// Sits in the result type's namespace so that GoogleTest finds it by argument-dependent lookup.
void PrintTo(const CalculationSearchResult& r, std::ostream* out) {
  *out << "{best \"" << r.bestResult << "\" = " << r.bestTotal << " (distance "
       << r.bestNumberSoFar << ")";
  for (int n = kShortestTracked; n <= kLongestCalculationLength; ++n)
    *out << ", length " << n << " \"" << r.length(n).result << "\" " << r.length(n).total << "/"
         << r.length(n).score;
  *out << (r.finished ? ", finished}" : ", running}");
}

}  // namespace quorvalle::numbers

namespace quorvalle::numbers::testing {

namespace {

const std::array<std::string, 4> kSigns{"*", "/", "+", "-"};

struct Literal {
  const PickedNumbers& tiles;
  int target;
  std::stop_token stop;
  CalculationSearchResult r;
  std::array<std::vector<std::string>, 6> lists;

  // true on an exact hit
  bool weigh(const std::string& candidate, int length) {
    const std::optional<int64_t> value = calculationResult(candidate);
    // A text without a value is not kept, so nothing longer is built on it.
    if (!value) return false;
    if (int64_t(target) - 10 <= *value && *value <= int64_t(target) + 10) {
      const int v = int(*value);
      if (v == target) {
        r.bestResult = candidate;
        r.bestTotal = v;
        r.finished = true;
        if (length >= 3) r.lengths[size_t(length - 3)] = {candidate, v, 10};
        return true;
      }
      const int d = std::abs(target - v);
      // Strictly nearer, so the first of equally near candidates stays and the order of tiles and
      // signs matters. A length's entry changes only when its candidate beats the whole search so
      // far: for target 500, 505 is filed with 7 and 506 with 5.
      if (d < r.bestNumberSoFar) {
        r.bestResult = candidate;
        r.bestTotal = v;
        r.bestNumberSoFar = d;
        if (length >= 3) r.lengths[size_t(length - 3)] = {candidate, v, d <= 5 ? 7 : 5};
      }
    }
    // The brackets make the next sign act on the whole text: 3*(5+2) is 21, not 17. Six-tile texts
    // are not extended, so they are not kept.
    if (length <= 5) lists[size_t(length)].push_back("(" + candidate + ")");
    return false;
  }
};

}  // namespace

CalculationSearchResult literalCalculationSearch(const PickedNumbers& tiles, int target,
                                                 std::stop_token stop) {
  Literal s{tiles, target, std::move(stop), {}, {}};
  bool done = false;
  for (int i = 0; i < 6 && !done; ++i)
    for (int j = 0; j < 6 && !done; ++j) {
      if (j == i) continue;
      for (const std::string& sign : kSigns)
        if (s.weigh(std::to_string(tiles[size_t(i)]) + sign + std::to_string(tiles[size_t(j)]), 2)) {
          done = true;
          break;
        }
    }
  for (int length = 3; length <= 6 && !done; ++length) {
    for (int i = 0; i < 6 && !done; ++i) {
      if (s.stop.stop_requested()) { done = true; break; }
      const std::string n = std::to_string(tiles[size_t(i)]);
      for (const std::string& sign : kSigns) {
        if (done || s.stop.stop_requested()) { done = true; break; }
        for (const std::string& e : s.lists[size_t(length - 1)]) {
          if (s.stop.stop_requested()) { done = true; break; }
          // Compares digits, not tiles: 5 is also skipped against "(50+3)", and an equal second
          // tile is skipped too.
          if (e.find(n) != std::string::npos) continue;
          if (s.weigh(n + sign + e, length)) { done = true; break; }
        }
      }
    }
  }
  // Set after a stop as well, so it does not mean that every candidate was tried.
  s.r.finished = true;
  return s.r;
}

}  // namespace quorvalle::numbers::testing
