#include "rounds/numbers/numbers_flow.h"

#include <gtest/gtest.h>

namespace quorvalle::numbers {
namespace {

TEST(NumbersRoundKind, ThePlayModeDecidesAndAnotherGamesChoiceIsPlayedAgainstTheDevice) {
  using K = NumbersRoundKind;
  using core::Play;
  struct Case {
    core::PlayMode mode;
    K kind;
  };
  const Case cases[] = {
      {{}, K::againstDevice},
      {{.play = Play::freePlay}, K::freePlay},
      {{.play = Play::liveMatch}, K::liveMatch},
      {{.play = Play::postedGame, .postedGame = Game::numbers}, K::postedGame},
      {{.play = Play::postedGame, .postedGame = Game::letters}, K::againstDevice},
      {{.play = Play::dailyChallenge, .challenge = Challenge::supremeNumbers}, K::supremeNumbersChallenge},
      {{.play = Play::dailyChallenge, .challenge = Challenge::advancedSupremeNumbers}, K::advancedSupremeNumbersChallenge},
      {{.play = Play::dailyChallenge, .challenge = Challenge::numbers}, K::numbersChallenge},
      {{.play = Play::dailyChallenge, .challenge = Challenge::advancedCombo}, K::advancedComboChallenge},
      {{.play = Play::dailyChallenge, .challenge = Challenge::advancedLetters}, K::againstDevice},
  };
  for (const Case& c : cases) EXPECT_EQ(numbersRoundKind(c.mode), c.kind);
}

TEST(NumbersClock, SubmitsAtZeroNotAtOne) {
  EXPECT_TRUE(numbersClockRunning(1.0));
  EXPECT_TRUE(numbersClockRunning(0.01));
  EXPECT_FALSE(numbersClockRunning(0.0));
  EXPECT_FALSE(numbersClockRunning(-0.016));
}

}  // namespace
}  // namespace quorvalle::numbers
