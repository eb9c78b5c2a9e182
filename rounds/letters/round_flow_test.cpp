/*
 * Runs a table of play modes through the classification and compares each with its expected kind,
 * then checks one round kind that has a daily table and one that has none.
 */
#include "rounds/letters/round_flow.h"

#include <gtest/gtest.h>

namespace quorvalle::letters {
namespace {

TEST(RoundKind, ThePlayModeDecidesAndAnotherGamesChoiceIsPlayedAgainstTheDevice) {
  using core::Play;
  struct Case {
    core::PlayMode mode;
    LettersRoundKind kind;
  };
  const Case cases[] = {
      {{.play = Play::liveMatch}, LettersRoundKind::liveMatch},
      {{.play = Play::postedGame, .postedGame = Game::letters}, LettersRoundKind::postedGame},
      {{.play = Play::postedGame, .postedGame = Game::numbers}, LettersRoundKind::againstDevice},
      {{.play = Play::dailyChallenge, .challenge = Challenge::letters}, LettersRoundKind::lettersChallenge},
      {{.play = Play::dailyChallenge, .challenge = Challenge::advancedCombo}, LettersRoundKind::advancedComboChallenge},
      {{.play = Play::dailyChallenge, .challenge = Challenge::supremeNumbers}, LettersRoundKind::againstDevice},
      {{.play = Play::freePlay}, LettersRoundKind::freePlay},
      {{}, LettersRoundKind::againstDevice}};
  // The loop reports every row from the same line, so the kind's number is printed to help find a
  // failing row; againstDevice stands in three rows and needs a closer look.
  for (const Case& c : cases) EXPECT_EQ(lettersRoundKind(c.mode), c.kind) << int(c.kind);
  EXPECT_EQ(dailyLettersMode(LettersRoundKind::comboChallenge), DailyLettersMode::comboChallenge);
  EXPECT_EQ(dailyLettersMode(LettersRoundKind::postedGame), std::nullopt);
}

}  // namespace
}  // namespace quorvalle::letters
