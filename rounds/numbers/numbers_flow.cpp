/*
 * Maps the play mode to the kind of numbers round by asking in a fixed order, the first match
 * winning: live match, posted numbers game, daily challenge, free play. A mode that matches none
 * of them counts as a round against the device.
 */
#include "rounds/numbers/numbers_flow.h"

namespace quorvalle::numbers {

NumbersRoundKind numbersRoundKind(const core::PlayMode& m) {
  using K = NumbersRoundKind;
  if (m.playingMultiplayer()) return K::liveMatch;
  if (m.postedGamePlayed() == Game::numbers) return K::postedGame;
  if (const auto c = m.dailyChallenge()) {
    switch (*c) {
      case Challenge::numbers: return K::numbersChallenge;
      case Challenge::advancedNumbers: return K::advancedNumbersChallenge;
      case Challenge::supremeNumbers: return K::supremeNumbersChallenge;
      case Challenge::advancedSupremeNumbers: return K::advancedSupremeNumbersChallenge;
      case Challenge::combo: return K::comboChallenge;
      case Challenge::advancedCombo: return K::advancedComboChallenge;
      // Any other challenge goes on to the free play question below.
      default: break;
    }
  }
  if (m.freePlay()) return K::freePlay;
  return K::againstDevice;
}

}  // namespace quorvalle::numbers
