// The letters round's flow rules that the scene script applies: which kind of round the game-mode
// flags make, the clock (its animation, its label, its end), and the combo schedule that says
// which scene plays each round of a combo match. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rounds/letters/daily_letters.h"
#include "rounds/letters/round_kind.h"

namespace quorvalle::letters {

// The game-mode flags of the shared state that decide the kind of a letters round.
struct LettersModeFlags {
  bool playingMultiplayer = false;
  bool playingPostedLetterGames = false;
  bool playingChallengeLetterGames = false;
  bool playingAdvancedChallengeLetterGames = false;
  bool playingChallengeComboGames = false;
  bool playingAdvancedChallengeComboGames = false;
  bool freePlay = false;
};

// A live match wins over every other flag, then a posted game, then the daily modes (the letters
// challenges before the combo challenges), then free play; with no flag set the round is against
// the device.
LettersRoundKind lettersRoundKind(const LettersModeFlags& flags);

// The daily table a round of that kind draws from; nullopt outside the four daily modes.
std::optional<DailyLettersMode> dailyLettersMode(LettersRoundKind kind);

// The clock animation the round start plays: "clockAnimation" outside free play, and in free play
// "clockAnimation60" for the time text "60" and "clockAnimation180" for "180". nullopt in free
// play without a time limit, which has no clock.
std::optional<std::string_view> clockAnimation(bool freePlay, bool noTimeLimits, std::string_view timerText);

// The time text while the clock runs: the seconds left truncated toward zero (29.7 shows "29").
std::string timerLabel(double timeCounter);

// `comboSchedule`: the scene that plays round `comboRound` (0..10) of a combo match: letters,
// letters, numbers, word mix, letters, letters, numbers, word mix, letters, numbers, conundrum.
// "" after the last round.
std::string_view comboRoundScene(int comboRound);

}  // namespace quorvalle::letters
