/*
 * Checks the precedence of the mode flags with a table of flag sets and expected kinds, then the
 * step from kind to daily table for one daily and one other kind.
 */
#include "rounds/letters/round_flow.h"

#include <gtest/gtest.h>

namespace quorvalle::letters {
namespace {

TEST(RoundKind, TheStrongestFlagDecides) {
  struct Case {
    LettersModeFlags flags;
    LettersRoundKind kind;
  };
  // Three flags at once, so the expected liveMatch proves precedence and not mere recognition.
  // Designated initializers must follow the declaration order of the flags.
  LettersModeFlags live{.playingMultiplayer = true, .playingPostedLetterGames = true, .freePlay = true};
  LettersModeFlags posted{.playingPostedLetterGames = true, .playingChallengeLetterGames = true};
  LettersModeFlags daily{.playingChallengeLetterGames = true, .freePlay = true};
  LettersModeFlags comboDaily{.playingAdvancedChallengeComboGames = true};
  LettersModeFlags free{.freePlay = true};
  const Case cases[] = {{live, LettersRoundKind::liveMatch},
                        {posted, LettersRoundKind::postedGame},
                        {daily, LettersRoundKind::lettersChallenge},
                        {comboDaily, LettersRoundKind::advancedComboChallenge},
                        {free, LettersRoundKind::freePlay},
                        {{}, LettersRoundKind::againstDevice}};
  // The kind is printed as a number on failure because a scoped enum has no stream output of its
  // own.
  for (const Case& c : cases) EXPECT_EQ(lettersRoundKind(c.flags), c.kind) << int(c.kind);
  EXPECT_EQ(dailyLettersMode(LettersRoundKind::comboChallenge), DailyLettersMode::comboChallenge);
  // A posted game has fixed rules of its own but no daily table, so the result must be empty.
  EXPECT_EQ(dailyLettersMode(LettersRoundKind::postedGame), std::nullopt);
}

}  // namespace
}  // namespace quorvalle::letters
