/*
 * Feeds sets of mode flags to anagramRoundKind and compares the kind returned, with rows that
 * raise several flags at once so that the precedence between them is pinned.
 */
#include "rounds/anagrams/anagram_kind.h"

#include <gtest/gtest.h>

namespace quorvalle::anagrams {
namespace {

TEST(AnagramRoundKind, FlagsDecideTheKindLiveFirstThenTheDailyCombosThenFreePlay) {
  struct Case {
    AnagramModeFlags flags;
    AnagramRoundKind kind;
  };
  // The empty row leaves the flags at their defaults and must give againstDevice.
  const Case cases[] = {
      {{}, AnagramRoundKind::againstDevice},
      {{.freePlay = true}, AnagramRoundKind::freePlay},
      {{.playingChallengeComboGames = true, .freePlay = true}, AnagramRoundKind::comboChallenge},
      {{.playingChallengeComboGames = true, .playingAdvancedChallengeComboGames = true},
       AnagramRoundKind::advancedComboChallenge},
      {{.playingMultiplayer = true, .playingChallengeComboGames = true, .freePlay = true},
       AnagramRoundKind::liveMatch},
  };
  for (const Case& c : cases) EXPECT_EQ(anagramRoundKind(c.flags), c.kind);
}

}  // namespace
}  // namespace quorvalle::anagrams
