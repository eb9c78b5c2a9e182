/*
 * Checks findCalculations on hand-made draws, one rule to a test, and on seeded random rounds.
 * Some tests expect a fixed string and total; others compare the whole result with
 * testing::literalCalculationSearch, so a difference in any compared field fails. Where only
 * length two matters, both searches get a token that is already stopped.
 */
#include "rounds/numbers/calculation_search.h"

#include <gtest/gtest.h>

#include "engine/random.h"
#include "rounds/numbers/calculation.h"
#include "rounds/numbers/testing/literal_calculation_search.h"

namespace quorvalle::numbers {
namespace {

// The source is gone on return, but a stop already requested stays visible through the token, so a
// search sees it from its first check.
std::stop_token stoppedToken() {
  std::stop_source source;
  source.request_stop();
  return source.get_token();
}

TEST(NumbersSearch, ExactHitAtLengthTwoEndsTheSearch) {
  const CalculationSearchResult r = findCalculations({100, 75, 50, 25, 3, 6}, 300);
  EXPECT_EQ(r.bestResult, "100*3");
  EXPECT_EQ(r.bestTotal, 300);
  EXPECT_TRUE(r.finished);
  for (const LengthBest& b : r.lengths) EXPECT_EQ(b, LengthBest{});
}

TEST(NumbersSearch, NothingWithinTenLeavesNoBest) {
  // These tiles reach at most (1+2)*(1+2)*3*3 = 81, far below 989, the lowest total within ten of
  // 999.
  const CalculationSearchResult r = findCalculations({1, 1, 2, 2, 3, 3}, 999);
  EXPECT_EQ(r.bestResult, "");
  EXPECT_EQ(r.bestTotal, 0);
  EXPECT_EQ(r.bestNumberSoFar, kNoBestDistance);
  EXPECT_TRUE(r.finished);
}

TEST(NumbersSearch, TheFirstOfTwoEqualDistancesStays) {
  // Length 2 finds 100+3 (103) before 100-3 (97): the later one, as near, does not replace it.
  const PickedNumbers tiles{100, 3, 9, 9, 8, 8};
  // Without the stop, a longer calculation such as 100+9-9 could hit 100 exactly and hide the tie.
  const CalculationSearchResult r = findCalculations(tiles, 100, stoppedToken());
  EXPECT_EQ(r.bestResult, "100+3");
  EXPECT_EQ(r.bestNumberSoFar, 3);
  EXPECT_EQ(r, testing::literalCalculationSearch(tiles, 100, stoppedToken()));
}

TEST(NumbersSearch, AStopStillLeavesLengthTwo) {
  const PickedNumbers tiles{25, 9, 1, 1, 2, 3};
  // 25*9 = 225 lies 5 from 230. A stopped search reports finished too, so the flag does not prove
  // that every length was tried.
  const CalculationSearchResult r = findCalculations(tiles, 230, stoppedToken());
  EXPECT_EQ(r.bestResult, "25*9");
  EXPECT_EQ(r.bestTotal, 225);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r, testing::literalCalculationSearch(tiles, 230, stoppedToken()));
}

TEST(NumbersSearch, ATileInsideAnotherNumberIsNeverJoinedToIt) {
  // 5 occurs in "25" and 1 in "10": entries holding them are never joined by 5 or 1.
  const CalculationSearchResult r = findCalculations({25, 5, 10, 1, 1, 7}, 630);
  EXPECT_EQ(r, testing::literalCalculationSearch({25, 5, 10, 1, 1, 7}, 630));
}

TEST(NumbersSearch, EveryBestEvaluatesToItsTotal) {
  const CalculationSearchResult r = findCalculations({75, 50, 2, 3, 8, 7}, 812);
  ASSERT_FALSE(r.bestResult.empty());
  EXPECT_EQ(calculationResult(r.bestResult), r.bestTotal);
  for (const LengthBest& b : r.lengths) {
    if (!b.result.empty()) {
      EXPECT_EQ(calculationResult(b.result), b.total);
    }
  }
}

TEST(NumbersSearch, NumbersOffThePoolsAreNotSearched) {
  const CalculationSearchResult r = findCalculations({0, -5, 1000000, 1, 2, 3}, 100);
  EXPECT_EQ(r.bestResult, "");
  EXPECT_TRUE(r.finished);
}

// The rows sit on the band edges on both sides of 500: 5 away still gives 7, 6 and 10 away give 5,
// 11 away gives nothing.
TEST(NumbersSearch, MarksTable) {
  const struct { int value, mark; } cases[] = {{500, 10}, {505, 7}, {495, 7}, {506, 5},
                                               {490, 5}, {489, 0}, {511, 0}};
  for (const auto& c : cases) EXPECT_EQ(numbersMark(500, c.value), c.mark) << c.value;
}

// The fast search against the literal loops on seeded random rounds: the same best, the same
// length bests, whatever the draw and target.
TEST(NumbersSearch, MatchesTheLiteralSearchOnRandomRounds) {
  engine::Random random(2024);
  const rounds::RangeDraw draw = [&](int a, int b) { return random.range(a, b); };
  for (int round = 0; round < 40; ++round) {
    // The upper bound is exclusive: 0 to 4 are the five presets in enum order.
    const auto preset = NumberPreset(draw(0, 5));
    const NumberDraw d = drawNumbers(preset, draw);
    // Every eighth round, from round 0, takes a target from 1 to 1999, so targets outside the
    // usual 99 to 999 are compared too.
    const int target = round % 8 == 0 ? draw(1, 2000) : roundTarget(std::nullopt, 1, 0, draw);
    ASSERT_EQ(findCalculations(d.pickedNumbers, target),
              testing::literalCalculationSearch(d.pickedNumbers, target))
        << "round " << round << " target " << target;
  }
}

}  // namespace
}  // namespace quorvalle::numbers
