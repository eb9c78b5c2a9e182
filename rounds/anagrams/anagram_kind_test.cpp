/*
 * Checks the mapping from play mode to round kind as a table of modes and expected kinds, run
 * through anagramRoundKind() in one loop.
 */
#include "rounds/anagrams/anagram_kind.h"

#include <gtest/gtest.h>

namespace quorvalle::anagrams {
namespace {

TEST(AnagramRoundKind, ThePlayModeDecidesAndTheLettersAndNumbersChoicesArePlayedAgainstTheDevice) {
  using core::Play;
  struct Case {
    core::PlayMode mode;
    AnagramRoundKind kind;
  };
  // The empty mode, the daily letters and the posted numbers game reach the function's last
  // return. The live row also sets comboMatch, which must not change the kind.
  const Case cases[] = {
      {{}, AnagramRoundKind::againstDevice},
      {{.play = Play::freePlay}, AnagramRoundKind::freePlay},
      {{.play = Play::dailyChallenge, .challenge = Challenge::combo}, AnagramRoundKind::comboChallenge},
      {{.play = Play::dailyChallenge, .challenge = Challenge::advancedCombo}, AnagramRoundKind::advancedComboChallenge},
      {{.play = Play::dailyChallenge, .challenge = Challenge::letters}, AnagramRoundKind::againstDevice},
      {{.play = Play::postedGame, .postedGame = Game::numbers}, AnagramRoundKind::againstDevice},
      {{.play = Play::liveMatch, .comboMatch = true}, AnagramRoundKind::liveMatch},
  };
  for (const Case& c : cases) EXPECT_EQ(anagramRoundKind(c.mode), c.kind);
}

}  // namespace
}  // namespace quorvalle::anagrams
