/*
 * Checks which round kind wins when flags are combined, and the moment the numbers clock stops.
 * Both rules are pure functions, so no scene is needed.
 */
#include "rounds/numbers/numbers_flow.h"

#include <gtest/gtest.h>

namespace quorvalle::numbers {
namespace {

TEST(NumbersRoundKind, TheStrongestFlagDecides) {
  using K = NumbersRoundKind;
  struct Case {
    NumbersModeFlags flags;
    K kind;
  };
  // Cases with two flags set pin the precedence: a posted game beats a daily challenge, for
  // instance, and a daily challenge beats free play.
  const Case cases[] = {
      {{}, K::againstDevice},
      {{.freePlay = true}, K::freePlay},
      {{.playingMultiplayer = true, .playingPostedNumberGames = true}, K::liveMatch},
      {{.playingPostedNumberGames = true, .playingChallengeNumberGames = true}, K::postedGame},
      {{.playingSupremeNumberChallenge = true, .freePlay = true}, K::supremeNumbersChallenge},
      {{.playingAdvancedSupremeNumberChallenge = true}, K::advancedSupremeNumbersChallenge},
      {{.playingChallengeNumberGames = true, .playingChallengeComboGames = true}, K::numbersChallenge},
      {{.playingAdvancedChallengeComboGames = true}, K::advancedComboChallenge},
  };
  for (const Case& c : cases) EXPECT_EQ(numbersRoundKind(c.flags), c.kind);
}

TEST(NumbersClock, SubmitsAtZeroNotAtOne) {
  EXPECT_TRUE(numbersClockRunning(1.0));
  EXPECT_TRUE(numbersClockRunning(0.01));
  EXPECT_FALSE(numbersClockRunning(0.0));
  // A frame step can carry the counter past zero without landing on it, so a negative value must
  // also count as stopped.
  EXPECT_FALSE(numbersClockRunning(-0.016));
}

}  // namespace
}  // namespace quorvalle::numbers
