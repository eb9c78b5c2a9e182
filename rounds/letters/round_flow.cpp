/*
 * Sorts a round into one kind from the play mode, then maps that kind to a daily table. The kind
 * tests run in a fixed order, the first match wins, and a game against the device is what remains
 * when none applies. Its result feeds the second function, which answers nullopt for kinds without
 * a table.
 */
#include "rounds/letters/round_flow.h"

#include <array>
#include <cmath>

namespace quorvalle::letters {

LettersRoundKind lettersRoundKind(const core::PlayMode& m) {
  if (m.playingMultiplayer()) return LettersRoundKind::liveMatch;
  if (m.postedGamePlayed() == Game::letters) return LettersRoundKind::postedGame;
  if (const auto c = m.dailyChallenge()) {
    switch (*c) {
      case Challenge::letters: return LettersRoundKind::lettersChallenge;
      case Challenge::advancedLetters: return LettersRoundKind::advancedLettersChallenge;
      case Challenge::combo: return LettersRoundKind::comboChallenge;
      case Challenge::advancedCombo: return LettersRoundKind::advancedComboChallenge;
      // Challenge::supremeNumbers, for example, leaves the switch here and goes on to the free
      // play test below.
      default: break;
    }
  }
  if (m.freePlay()) return LettersRoundKind::freePlay;
  return LettersRoundKind::againstDevice;
}

std::optional<DailyLettersMode> dailyLettersMode(LettersRoundKind kind) {
  switch (kind) {
    case LettersRoundKind::lettersChallenge: return DailyLettersMode::lettersChallenge;
    case LettersRoundKind::advancedLettersChallenge: return DailyLettersMode::advancedLettersChallenge;
    case LettersRoundKind::comboChallenge: return DailyLettersMode::comboChallenge;
    case LettersRoundKind::advancedComboChallenge: return DailyLettersMode::advancedComboChallenge;
    default: return std::nullopt;
  }
}

}  // namespace quorvalle::letters
