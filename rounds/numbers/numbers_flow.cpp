/*
 * Reduces the mode flags, several of which may be set together, to one round kind. The first set
 * flag returns at once, so the order of the tests is the precedence and moving a line changes
 * which kind wins.
 */
#include "rounds/numbers/numbers_flow.h"

namespace quorvalle::numbers {

NumbersRoundKind numbersRoundKind(const NumbersModeFlags& f) {
  using K = NumbersRoundKind;
  if (f.playingMultiplayer) return K::liveMatch;
  if (f.playingPostedNumberGames) return K::postedGame;
  if (f.playingChallengeNumberGames) return K::numbersChallenge;
  if (f.playingAdvancedChallengeNumberGames) return K::advancedNumbersChallenge;
  if (f.playingSupremeNumberChallenge) return K::supremeNumbersChallenge;
  if (f.playingAdvancedSupremeNumberChallenge) return K::advancedSupremeNumbersChallenge;
  if (f.playingChallengeComboGames) return K::comboChallenge;
  if (f.playingAdvancedChallengeComboGames) return K::advancedComboChallenge;
  if (f.freePlay) return K::freePlay;
  return K::againstDevice;
}

}  // namespace quorvalle::numbers
