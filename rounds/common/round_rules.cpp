/*
 * Works out coin, result, streak and level rules from its arguments alone. Nothing is kept between
 * calls, so the caller has to store what comes back.
 */
#include "rounds/common/round_rules.h"

namespace quorvalle::rounds {

std::optional<int> spendCoins(int totalCoins, int cost) {
  // An equal balance is enough: 10 coins pay a cost of 10 and leave 0.
  if (cost > totalCoins) return std::nullopt;
  return totalCoins - cost;
}

RoundResult roundResult(int yourScore, int deviceScore) {
  if (deviceScore < yourScore) return RoundResult::win;
  if (deviceScore == yourScore) return RoundResult::draw;
  return RoundResult::loss;
}

StreakStep addCoins(int streak) {
  StreakStep step;
  step.streak = streak + 1;
  if (step.streak == kStreakNoticeAt) {
    step.event = StreakEvent::notice;
  } else if (step.streak == kStreakRewardAt) {
    // Starting from 0, the returned streak therefore runs from 0 to 4.
    step.streak = 0;
    step.event = StreakEvent::reward;
    step.coins = kStreakCoins;
  }
  return step;
}

int dailyReturnReward(int dayOfYear, int dateLastPlayed) {
  return dayOfYear == dateLastPlayed + 1 ? kReturningPlayerCoins : 0;
}

bool levelPassed(double percentage, int levelScore) {
  return percentage >= kLevelPercentage && levelScore >= kLevelScore;
}

}  // namespace quorvalle::rounds
