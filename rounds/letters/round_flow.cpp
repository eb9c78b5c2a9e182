/*
 * Reduces the game-mode flags to one round kind, and that kind to its daily table if it has one.
 * Several flags may be set together, so the order of the tests is the rule: the first set flag
 * decides.
 */
#include "rounds/letters/round_flow.h"

#include <array>
#include <cmath>

namespace quorvalle::letters {

LettersRoundKind lettersRoundKind(const LettersModeFlags& f) {
  // With playingMultiplayer and freePlay both set, the round is a live match; moving this test
  // down would change that.
  if (f.playingMultiplayer) return LettersRoundKind::liveMatch;
  if (f.playingPostedLetterGames) return LettersRoundKind::postedGame;
  if (f.playingChallengeLetterGames) return LettersRoundKind::lettersChallenge;
  if (f.playingAdvancedChallengeLetterGames) return LettersRoundKind::advancedLettersChallenge;
  if (f.playingChallengeComboGames) return LettersRoundKind::comboChallenge;
  if (f.playingAdvancedChallengeComboGames) return LettersRoundKind::advancedComboChallenge;
  if (f.freePlay) return LettersRoundKind::freePlay;
  return LettersRoundKind::againstDevice;
}

std::optional<DailyLettersMode> dailyLettersMode(LettersRoundKind kind) {
  switch (kind) {
    case LettersRoundKind::lettersChallenge: return DailyLettersMode::lettersChallenge;
    case LettersRoundKind::advancedLettersChallenge: return DailyLettersMode::advancedLettersChallenge;
    case LettersRoundKind::comboChallenge: return DailyLettersMode::comboChallenge;
    case LettersRoundKind::advancedComboChallenge: return DailyLettersMode::advancedComboChallenge;
    // A kind added later also ends here, so a new daily kind without its own case would get no
    // table.
    default: return std::nullopt;
  }
}

}  // namespace quorvalle::letters
