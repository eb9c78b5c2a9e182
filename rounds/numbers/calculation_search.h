// The device's calculation search of a numbers round (`deviceSolver`). findCalculations is the
// search itself, on the caller's thread. CalculationSearch owns the round's search thread: the
// numbers scene starts it when the six numbers and the target are fixed and stops and joins it at
// the submission, before play again and when the scene goes away; the best found is published
// whole after every improvement.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <stop_token>

#include "rounds/common/search_thread.h"
#include "rounds/numbers/number_pools.h"

namespace quorvalle::numbers {

// The marks of a numbers result: 10 for the target, 7 within 5, 5 within 10, else 0.
int numbersMark(long long target, long long value);

inline constexpr int kNoBestDistance = 11;  // `bestNumberSoFar` before any result near the target
inline constexpr int kShortestTracked = 3;  // lengths with their own best
inline constexpr int kLongestCalculationLength = 6;

// The best calculation at one length: `best3Result`/`best3Total`/`best3Score` and so on.
struct LengthBest {
  std::string result;  // "" when none
  int total = 0;
  int score = 0;  // 10, 7 or 5; 0 when none
  bool operator==(const LengthBest&) const = default;
};

struct CalculationSearchResult {
  std::string bestResult;  // "" before any result within 10 of the target
  int bestTotal = 0;
  int bestNumberSoFar = kNoBestDistance;  // distance of bestTotal; not lowered by an exact hit
  std::array<LengthBest, 4> lengths;      // lengths 3, 4, 5, 6
  bool finished = false;                  // the search is over (an exact hit, the end, a stop)

  // Requires: 3 <= length <= 6.
  const LengthBest& length(int n) const { return lengths[size_t(n - kShortestTracked)]; }
  bool operator==(const CalculationSearchResult&) const = default;
};

// The search over the six numbers as drawn, nearest to `target` within 10 either side:
//  - length 2: for each tile i, each other tile j in tile order, each sign of "*", "/", "+", "-":
//    the candidate "a op b" (120 candidates; it does not look at the stop request);
//  - lengths 3 to 6: for each tile n, each sign, each whole positive calculation e of the previous
//    length in the order found: "n op (e)", unless the decimal text of n occurs anywhere in the
//    text of e (so 2 never joins (25*9), and equal numbers are used once);
//  - a candidate whose exact value is whole and above 0 (the player's rule, calculation.h) is kept
//    for the next length (up to length 5);
//    within 10 of the target it becomes the best when strictly nearer than the best so far (and
//    that length's best, with its mark); the target itself ends the search at once;
//  - a stop request is honoured before each tile, sign and previous calculation of lengths 3 to 6.
// `onImproved`, when given, receives the whole result after every new best (on this thread).
// Numbers that are not tile numbers (isTileNumber) give no search: an empty, finished result.
CalculationSearchResult findCalculations(
    const PickedNumbers& pickedNumbers, int target, std::stop_token stop = {},
    const std::function<void(const CalculationSearchResult&)>& onImproved = {});

// The round's search thread (`MyThreadedBehaviour` / `ThreadedWork`). One per numbers scene; its
// methods are called on the main thread only. Not copyable.
class CalculationSearch {
 public:
  CalculationSearch() = default;
  ~CalculationSearch();  // stops and joins a running search

  CalculationSearch(const CalculationSearch&) = delete;
  CalculationSearch& operator=(const CalculationSearch&) = delete;

  // Stops and joins any search still running, clears the results and starts searching on a new
  // thread. The stop request belongs to this object, so a stop() that comes before the thread
  // has even begun still ends it.
  void start(const PickedNumbers& pickedNumbers, int target);

  // The submission: asks the search to end and waits until it has (within the candidate in hand,
  // or the rest of length 2). Afterwards results() is final until the next start(). Harmless when
  // no search runs.
  void stop() { thread_.stop(); }

  // Waits until the search ends by itself. Harmless when none runs.
  void join() { thread_.join(); }

  // The results as last published: a whole value, safe to read at any time.
  CalculationSearchResult results() const { return thread_.results(); }

 private:
  rounds::SearchThread<CalculationSearchResult> thread_;
};

}  // namespace quorvalle::numbers
