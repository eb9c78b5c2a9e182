/*
 * Checks the payment, result, streak, daily reward and level rules at their boundaries. The streak
 * test feeds each returned streak into the next call, as RoundRewards does with the shared state;
 * the other tests use independent cases.
 */
#include "rounds/common/round_rules.h"

#include <gtest/gtest.h>

namespace quorvalle::rounds {
namespace {

TEST(SpendCoins, RefusesOnlyWhatCostsMoreThanTheBalance) {
  struct Case {
    int balance, cost;
    std::optional<int> after;
  };
  const Case cases[] = {
      {9, kHintCost, std::nullopt}, {10, kShuffleCost, 0},  {11, kHintCost, 1},
      {0, kHintCost, std::nullopt}, {19, kNumberSwapCost, std::nullopt},
      {20, kNumberSwapCost, 0},     {50, kDictionaryChallengeCost, 40},
  };
  // Every row has a different balance, so printing it is enough to name the failing row.
  for (const Case& c : cases) EXPECT_EQ(spendCoins(c.balance, c.cost), c.after) << c.balance;
}

TEST(RoundResult, DeviceBelowThePlayerIsAWin) {
  EXPECT_EQ(roundResult(5, 4), RoundResult::win);
  EXPECT_EQ(roundResult(0, 0), RoundResult::draw);
  EXPECT_EQ(roundResult(18, 18), RoundResult::draw);
  EXPECT_EQ(roundResult(4, 5), RoundResult::loss);
}

// Five wins in a row: the third shows the notice, the fifth pays 20 and starts the count again.
TEST(AddCoins, NoticeAtThreeAndTwentyCoinsAtFive) {
  int streak = 0;
  std::vector<StreakStep> steps;
  // Ten wins make two full cycles, so the second half proves that the 0 returned at win 5 really
  // restarts the count.
  for (int win = 1; win <= 10; ++win) {
    steps.push_back(addCoins(streak));
    streak = steps.back().streak;
  }
  const int expectedStreak[] = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0};
  const StreakEvent n = StreakEvent::none, notice = StreakEvent::notice, pay = StreakEvent::reward;
  const StreakEvent expectedEvent[] = {n, n, notice, n, pay, n, n, notice, n, pay};
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].streak, expectedStreak[i]) << "win " << i + 1;
    EXPECT_EQ(steps[i].event, expectedEvent[i]) << "win " << i + 1;
    // The 20 is written out instead of using kStreakCoins, so changing the constant makes this
    // test fail.
    EXPECT_EQ(steps[i].coins, expectedEvent[i] == pay ? 20 : 0) << "win " << i + 1;
  }
}

TEST(DailyReturnReward, OnlyTheDayAfterTheLastDayPlayed) {
  EXPECT_EQ(dailyReturnReward(101, 100), 50);
  EXPECT_EQ(dailyReturnReward(100, 100), 0);  // a second visit on the same day
  EXPECT_EQ(dailyReturnReward(102, 100), 0);
}

TEST(LevelPassed, ExactlyAtOneHundredPercentAndTwoHundredPoints) {
  EXPECT_TRUE(levelPassed(100.0, 200));
  // This case and the next each miss one threshold by a little while meeting the other, which
  // shows that both are required.
  EXPECT_FALSE(levelPassed(99.999, 200));
  EXPECT_FALSE(levelPassed(100.0, 199));
  EXPECT_TRUE(levelPassed(250.0, 318));
}

}  // namespace
}  // namespace quorvalle::rounds
