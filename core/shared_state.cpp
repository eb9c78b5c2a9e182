/*
 * Resets the game-mode flags in two nested steps: clearing the modes also clears the challenges,
 * while clearing the challenges alone leaves posted games and the combo match untouched.
 */
#include "core/shared_state.h"

namespace quorvalle::core {

void SharedState::clearChallengeFlags() {
  playingChallengeLetterGames = playingAdvancedChallengeLetterGames = false;
  playingChallengeNumberGames = playingAdvancedChallengeNumberGames = false;
  playingSupremeNumberChallenge = playingAdvancedSupremeNumberChallenge = false;
  playingChallengeComboGames = playingAdvancedChallengeComboGames = false;
}

void SharedState::clearModeFlags() {
  clearChallengeFlags();
  playingPostedLetterGames = playingPostedNumberGames = false;
  comboMatch = false;
}

}  // namespace quorvalle::core
