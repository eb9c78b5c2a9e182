/*
 * Pins draws, targets, swap offers and text checks to exact values. Most random draws are replaced
 * by lambdas or scripted(), which return chosen indices, so a test can name the tiles that must
 * come out; daily draws need only a day and a round. Many expected lists follow from the stored
 * order of the pools, so a change to that order shows up here as a change to the day's numbers.
 */
#include "rounds/numbers/number_pools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/random.h"

namespace quorvalle::numbers {
namespace {

// Hands out the values one per call, then the lower bound once they run out. The lambda is mutable
// because its position i advances between calls.
rounds::RangeDraw scripted(std::vector<int> values) {
  return [values, i = size_t(0)](int a, int) mutable { return i < values.size() ? values[i++] : a; };
}

TEST(NumberPools, DailyDrawOfDayEight) {
  const Challenge k = Challenge::numbers;
  EXPECT_EQ(dailyPreset(k, 8, 0), NumberPreset::oneFive);
  const NumberDraw d = drawDailyNumbers(NumberPreset::oneFive, k, 8, 0);
  // 8 mod 4 = 0 takes 25. The small picks use 8 mod 20, 19, 18, 17 and 16, index 8 each time, and
  // each erase moves the next number there: 9, 1, 1, 2, 3.
  EXPECT_EQ(d.pickedNumbers, (PickedNumbers{25, 9, 1, 1, 2, 3}));
  EXPECT_EQ(d.bigNumbersToSwap, (std::vector<int>{50, 75, 100}));
  EXPECT_EQ(d.smallNumbersToSwap.size(), 15u);
}

TEST(NumberPools, DailyPresetTable) {
  // Day 9 in round 2 sums to 11 and so matches day 11 in round 0. By the day rule the supreme rows
  // would be oneFive and fourTwo; their kind overrides it.
  const struct { Challenge kind; int day, round; NumberPreset preset; } cases[] = {
      {Challenge::numbers, 8, 0, NumberPreset::oneFive},
      {Challenge::numbers, 9, 0, NumberPreset::twoFour},
      {Challenge::advancedNumbers, 10, 0, NumberPreset::threeThree},
      {Challenge::combo, 11, 0, NumberPreset::fourTwo},
      {Challenge::combo, 9, 2, NumberPreset::fourTwo},
      {Challenge::supremeNumbers, 8, 0, NumberPreset::zeroSix},
      {Challenge::advancedSupremeNumbers, 11, 0, NumberPreset::zeroSix},
  };
  for (const auto& c : cases) EXPECT_EQ(dailyPreset(c.kind, c.day, c.round), c.preset) << c.day;
}

TEST(NumberPools, FourTwoIsAlwaysTheFourLargeNumbers) {
  engine::Random random(5);
  const rounds::RangeDraw draw = [&](int a, int b) { return random.range(a, b); };
  // Ten days, from 1 to 334.
  for (int day = 1; day <= 366; day += 37) {
    for (const NumberDraw& d : {drawNumbers(NumberPreset::fourTwo, draw),
                                drawDailyNumbers(NumberPreset::fourTwo, Challenge::advancedCombo, day, 6)}) {
      EXPECT_EQ((std::vector<int>(d.pickedNumbers.begin(), d.pickedNumbers.begin() + 4)),
                (std::vector<int>{100, 75, 50, 25}));
      EXPECT_TRUE(d.bigNumbersToSwap.empty());
      EXPECT_EQ(d.smallNumbersToSwap.size(), 18u);
    }
  }
}

TEST(NumberPools, LargeNumbersDescendThenSmallInDrawOrder) {
  // "33": large picks at 0, 0, 0 take 25, 50, 75; small picks at 19, 0, 0 take 4, 10, 5.
  const NumberDraw d = drawNumbers(NumberPreset::threeThree, scripted({0, 0, 0, 19, 0, 0}));
  EXPECT_EQ(d.pickedNumbers, (PickedNumbers{75, 50, 25, 4, 10, 5}));
  EXPECT_EQ(d.bigNumbersToSwap, (std::vector<int>{100}));
  // "06" leaves every large number over; the small pool may give a value twice.
  const NumberDraw six = drawNumbers(NumberPreset::zeroSix, scripted({9, 9, 0, 0, 0, 0}));
  // The small pool holds 1 at indices 9 and 10; taking the first moves the second to index 9.
  EXPECT_EQ(six.pickedNumbers, (PickedNumbers{1, 1, 10, 5, 3, 4}));
  EXPECT_EQ(six.bigNumbersToSwap, (std::vector<int>{25, 50, 75, 100}));
}

TEST(NumberPools, SameDaySameNumbers) {
  for (auto kind : {Challenge::numbers, Challenge::advancedCombo}) {
    const NumberPreset p = dailyPreset(kind, 123, 2);
    // Equality covers the left-over pools as well as the tiles, so the swap offers must repeat
    // too.
    EXPECT_EQ(drawDailyNumbers(p, kind, 123, 2), drawDailyNumbers(p, kind, 123, 2));
  }
}

TEST(NumberPools, Targets) {
  // A daily target must leave the generator alone, so any call counts as a failure.
  const rounds::RangeDraw never = [](int, int) -> int { ADD_FAILURE() << "no draw in a daily kind"; return 0; };
  EXPECT_EQ(roundTarget(Challenge::combo, 366, 9, never), 63);
  // 879 - 8 = 871, 999 - 2 * 8 = 983 and 986 - 8 = 978.
  EXPECT_EQ(roundTarget(Challenge::numbers, 8, 0, never), 871);
  EXPECT_EQ(roundTarget(Challenge::advancedNumbers, 8, 0, never), 983);
  EXPECT_EQ(roundTarget(Challenge::advancedSupremeNumbers, 8, 0, never), 978);
  int lo = 0, hi = 0;
  // Records the bounds asked for and returns the lower one; day 8 plays no part without a
  // challenge.
  const rounds::RangeDraw bounds = [&](int a, int b) { lo = a, hi = b; return a; };
  EXPECT_EQ(roundTarget(std::nullopt, 8, 0, bounds), 99);
  EXPECT_EQ(lo, 99);
  EXPECT_EQ(hi, 1000);
}

TEST(NumberPools, PresetTags) {
  EXPECT_EQ(presetFromTag("24"), NumberPreset::twoFour);
  EXPECT_EQ(presetFromTag("pickMyOwn"), std::nullopt);
}

TEST(NumberPools, PickMyOwnLimits) {
  PickMyOwnNumbers pick;
  const rounds::RangeDraw first = [](int a, int) { return a; };
  // Index 0 each time empties the large pool in stored order.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pick.pickLarge(first));
  EXPECT_FALSE(pick.largeAvailable());
  // The refused fifth pick uses up no tile, so two small numbers still fit.
  EXPECT_FALSE(pick.pickLarge(first));
  EXPECT_TRUE(pick.pickSmall(first));
  EXPECT_TRUE(pick.pickSmall(first));
  EXPECT_TRUE(pick.done());
  // Only two small numbers are taken, well under their limit; the button goes because all six
  // tiles are filled.
  EXPECT_FALSE(pick.smallAvailable());
  EXPECT_EQ(pick.draw().pickedNumbers, (PickedNumbers{25, 50, 75, 100, 10, 5}));
  EXPECT_TRUE(pick.draw().bigNumbersToSwap.empty());
}

// What a posted game or player one's selection carries is another device's text: only six whole
// numbers in range and a target in range make a round.
TEST(NumberPools, GivenNumbersAreSixWholeNumbersAndATargetInRange) {
  using Texts = std::vector<std::string>;
  // 1000 and 9999 are the highest values allowed, and the eighth text is not read.
  const auto given = givenNumbers({"100", "1", "2", "3", "4", "1000", "9999", "ignored"});
  ASSERT_TRUE(given);
  EXPECT_EQ(given->first.pickedNumbers, (PickedNumbers{100, 1, 2, 3, 4, 1000}));
  EXPECT_EQ(given->second, 9999);
  // Each row breaks one rule: a missing target, a value just outside its range, a space, a letter,
  // an empty text, a minus sign or a number too large for int.
  for (const Texts& refused : {Texts{"1", "2", "3", "4", "5", "6"}, Texts{"0", "2", "3", "4", "5", "6", "100"},
                               Texts{"1", "2", "3", "4", "5", "1001", "100"}, Texts{"1", "2", "3", "4", "5", "6", "10000"},
                               Texts{"1", "2", "3", "4", "5", "6", "0"}, Texts{"1", "2", "3", "4", "5", " 6", "100"},
                               Texts{"1", "2", "3", "4", "5", "6a", "100"}, Texts{"1", "2", "3", "4", "5", "", "100"},
                               Texts{"1", "2", "3", "4", "5", "-6", "100"}, Texts{"1", "2", "3", "4", "5", "6", "99999999999"}}) {
    EXPECT_FALSE(givenNumbers(refused)) << refused[5] << " " << refused.back();
  }
}

TEST(NumberPools, SwapOffers) {
  // Index 0 twice takes 10 and 5, so the left-over small numbers begin at 3.
  NumberDraw d = drawNumbers(NumberPreset::fourTwo, [](int a, int) { return a; });
  EXPECT_TRUE(swapOffer(100, d).empty());  // "No more large numbers"
  EXPECT_EQ(swapOffer(3, d), (std::vector<int>{3, 4, 2, 8, 7, 8}));
  // With fewer than six left, the offer is whatever remains.
  d.smallNumbersToSwap = {1, 2};
  EXPECT_EQ(swapOffer(3, d), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace quorvalle::numbers
